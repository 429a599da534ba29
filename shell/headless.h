#pragma once
// Runs without a person: message boxes go to standard error, the scene is dumped on
// SIGUSR1 and at exit.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <string>

namespace orvl::shell {

bool Headless();

// Signals, handled through the event loop: SIGUSR1 writes `dump()` to the file named by
// ORVL_SCENE_DUMP; SIGTERM and SIGINT close the client in order.
class SceneDumper : public QObject {
 public:
  SceneDumper(std::function<std::string()> dump, std::function<void()> close);
  void WriteNow();

 private:
  std::function<std::string()> dump_;
  std::function<void()> close_;
  QSocketNotifier* notifier_ = nullptr;
  QString file_;
};

}  // namespace orvl::shell

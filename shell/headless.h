#pragma once
// Runs without a person: message boxes go to standard error, the scene is dumped on
// SIGUSR1 and at exit.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <string>

namespace orvl::shell {

bool Headless();

// Writes `dump()` to the file named by ORVL_SCENE_DUMP on SIGUSR1 (through the event loop).
class SceneDumper : public QObject {
 public:
  explicit SceneDumper(std::function<std::string()> dump);
  void WriteNow();

 private:
  std::function<std::string()> dump_;
  QSocketNotifier* notifier_ = nullptr;
  QString file_;
};

}  // namespace orvl::shell

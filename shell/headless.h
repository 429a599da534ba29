#pragma once
// Runs without a person: message boxes go to standard error, the scene is dumped on
// SIGUSR1 and at exit, and a script may work the mouse and keyboard.
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QWidget>
#include <functional>
#include <string>

namespace orvl::shell {

bool Headless();

// With ORVL_HAND_DUMPS=FOLDER, a step that writes `dump()` to FOLDER/hand-N.txt for hand N
// (tests compare a live match's hand ends with its replay's); nothing without it.
std::function<void()> HandEndDumper(std::function<std::string()> dump, std::function<int()> hand);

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

// Plays orders from the named pipe ORVL_INPUT as a person's mouse and keyboard, one per line:
//   click X Y    left click at X,Y of the table
//   type TEXT    the characters of TEXT typed where the keyboard focus is
//   key NAME     Return, Backspace, Escape, Alt or F1..F12 pressed and released there
//   dump         the scene written as on SIGUSR1
// The events go through Qt as a person's would, so the widgets and the table see them alike.
class InputScript : public QObject {
 public:
  InputScript(QWidget& table, SceneDumper& dumper);
  ~InputScript() override;
  void Play(const QString& order);

 private:
  void ReadOrders();
  QWidget* KeyTarget() const;
  void SendKey(int key, const QString& text);

  QWidget& table_;
  SceneDumper& dumper_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QByteArray pending_;
};

}  // namespace orvl::shell

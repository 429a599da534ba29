#pragma once
// The control bar of a replay: previous hand, play/pause, one move, next hand, speed, and
// where the replay stands. Its keys: Space play/pause, Right one move, PageDown/PageUp next
// and previous hand, + and - the speed, Escape ends the replay.
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace orvl::replay {
class Driver;
}

namespace orvl::shell {

class ReplayBar : public QWidget {
 public:
  ReplayBar(replay::Driver& driver, QString file, QWidget* parent);
  // Shows the driver's state (playing, speed, hand n of m).
  void Refresh();
  // Where the replay stands, as the caption shows it.
  QString Position() const;
  // A key of the bar; false when the key is not one of its own.
  bool Key(int key);
  // Escape or the bar's own close: the replay ends.
  std::function<void()> close;

 private:
  replay::Driver& driver_;
  QString file_;
  QPushButton *previous_, *play_, *step_, *next_, *slower_, *faster_;
  QLabel *speed_, *where_;
};

}  // namespace orvl::shell

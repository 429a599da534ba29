/*
 * Builds a row of buttons and two labels over a replay::Driver. Every button and every key calls
 * the driver and then Refresh, which rewrites the labels and enables the speed buttons from the
 * driver's state. Key is called from outside with key presses and returns whether the key is one
 * of the bar's own.
 */
#include "replay_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include "replay/driver.h"

namespace orvl::shell {

ReplayBar::ReplayBar(replay::Driver& driver, QString file, QWidget* parent)
    : QWidget(parent), driver_(driver), file_(std::move(file)) {
  setObjectName(QStringLiteral("ReplayBar"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(20, 34, 48, 230));
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 3, 8, 3);
  row->setSpacing(4);
  // Each button runs its driver action and then Refresh, so the labels follow the driver at once.
  auto button = [&](const QString& text, const QString& tip, auto action) {
    auto* b = new QPushButton(text, this);
    b->setToolTip(tip);
    // The keys belong to the bar as a whole, not to the button last clicked.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, action] {
      action();
      Refresh();
    });
    row->addWidget(b);
    return b;
  };
  previous_ = button(QStringLiteral("◂ 上一局"), QStringLiteral("上一局（PageUp）"), [this] { driver_.PreviousHand(); });
  play_ = button(QStringLiteral("▶ 播放"), QStringLiteral("播放／暂停（空格）"),
                 [this] { driver_.SetPlaying(!driver_.Playing()); });
  step_ = button(QStringLiteral("一步 ▸"), QStringLiteral("前进一步（→）"), [this] { driver_.StepMove(); });
  next_ = button(QStringLiteral("下一局 ▸▸"), QStringLiteral("下一局（PageDown）"), [this] { driver_.NextHand(); });
  row->addSpacing(10);
  slower_ = button(QStringLiteral("−"), QStringLiteral("减速（-）"), [this] { driver_.Slower(); });
  speed_ = new QLabel(this);
  speed_->setMinimumWidth(44);
  speed_->setAlignment(Qt::AlignCenter);
  row->addWidget(speed_);
  faster_ = button(QStringLiteral("+"), QStringLiteral("加速（+）"), [this] { driver_.Faster(); });
  row->addSpacing(10);
  where_ = new QLabel(this);
  // Stretch 1 gives the position caption all spare width.
  row->addWidget(where_, 1);
  // Shows the driver's starting state before any click.
  Refresh();
}

QString ReplayBar::Position() const {
  return QStringLiteral("第 %1 局 / 共 %2 局").arg(driver_.Hand()).arg(driver_.Hands());
}

// kMaxSpeed is shown as a word and other speeds as a number with ×, so 1.5 becomes "1.5×". Slower
// stays enabled at max or above kMinSpeed; faster only below kTopSpeed and not at max.
void ReplayBar::Refresh() {
  play_->setText(driver_.Playing() ? QStringLiteral("‖ 暂停") : QStringLiteral("▶ 播放"));
  const double s = driver_.Speed();
  speed_->setText(s == replay::Driver::kMaxSpeed ? QStringLiteral("最快") : QString::number(s) + QStringLiteral("×"));
  slower_->setEnabled(s == replay::Driver::kMaxSpeed || s > replay::Driver::kMinSpeed);
  faster_->setEnabled(s != replay::Driver::kMaxSpeed && s < replay::Driver::kTopSpeed);
  QString state;
  if (driver_.Finished()) state = QStringLiteral("（已到结尾）");
  where_->setText(file_ + QStringLiteral("  ") + Position() + state);
}

bool ReplayBar::Key(int key) {
  // + and = share a key, as do - and _, so the speed keys work with or without Shift. Escape is
  // claimed even when no close is set.
  switch (key) {
    case Qt::Key_Space: driver_.SetPlaying(!driver_.Playing()); break;
    case Qt::Key_Right: driver_.StepMove(); break;
    case Qt::Key_PageDown: driver_.NextHand(); break;
    case Qt::Key_PageUp: driver_.PreviousHand(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: driver_.Faster(); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: driver_.Slower(); break;
    case Qt::Key_Escape:
      if (close) close();
      return true;
    default: return false;
  }
  Refresh();
  return true;
}

}  // namespace orvl::shell

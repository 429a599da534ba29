/*
 * Builds the lobby window around a LobbyHost named orvl-lobby and wires it both ways. The buttons,
 * the watch field and standard-input orders all end in host_.Send, StartClient or Watch. The
 * callbacks set on host_ push the client's reports back into the log list and the state label. The
 * settings passed in are moved into host_ and read back only through host_.settings(), so the
 * hidden and quitWithClient flags are looked up each time a callback runs.
 */
#include "lobby_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LobbyWindow::LobbyWindow(LobbySettings settings)
    : host_(std::move(settings), QStringLiteral("orvl-lobby")) {
  const LobbySettings& s = host_.settings();
  setWindowTitle(s.title);
  auto* layout = new QVBoxLayout(this);
  state_ = new QLabel(QStringLiteral("等待游戏客户端"), this);
  log_ = new QListWidget(this);
  layout->addWidget(state_);
  layout->addWidget(log_);
  auto* buttons = new QHBoxLayout;
  const std::pair<const char*, int> orders[] = {
      {"询问是否在游戏中 (1125)", 1125}, {"请求离桌 (771)", 771},
      {"命令离桌 (1024)", 1024}, {"重新登录 (22)", 22}};
  for (const auto& [label, n] : orders) {
    auto* b = new QPushButton(QString::fromUtf8(label), this);
    // Captured by value because orders is a local array: a reference to n would dangle once the
    // constructor returns, and each button must keep its own number.
    const int message = n;
    connect(b, &QPushButton::clicked, this, [this, message] { host_.Send(message); });
    buttons->addWidget(b);
  }
  auto* start = new QPushButton(QStringLiteral("启动游戏"), this);
  connect(start, &QPushButton::clicked, this, [this] { StartClient(); });
  buttons->addWidget(start);
  layout->addLayout(buttons);
  auto* watchRow = new QHBoxLayout;
  watchUser_ = new QLineEdit(this);
  watchUser_->setPlaceholderText(QStringLiteral("正在游戏的玩家的用户编号"));
  auto* watch = new QPushButton(QStringLiteral("观看"), this);
  // The button and Enter in the field (next line) take the same path, and surrounding spaces are
  // trimmed first, so " 1001 " watches 1001.
  connect(watch, &QPushButton::clicked, this, [this] { Watch(watchUser_->text().trimmed()); });
  connect(watchUser_, &QLineEdit::returnPressed, this, [this] { Watch(watchUser_->text().trimmed()); });
  watchRow->addWidget(watchUser_);
  watchRow->addWidget(watch);
  layout->addLayout(watchRow);
  resize(620, 300);

  host_.log = [this](const QString& line) {
    log_->addItem(line);
    log_->scrollToBottom();
  };
  host_.state = [this](const QString& text) { state_->setText(text); };
  // With hidden set the window is never shown, so restore does nothing rather than bring it up.
  host_.restore = [this] {
    if (host_.settings().hidden) return;
    showNormal();
    raise();
  };
  host_.minimize = [this] {
    if (!host_.settings().hidden) showMinimized();
  };
  // Only the exit code is passed on and the exit status is ignored, so a client ending with 3
  // makes the lobby exit with 3.
  host_.clientEnded = [this](int code, QProcess::ExitStatus) {
    if (host_.settings().quitWithClient) QApplication::exit(code);
  };
}

bool LobbyWindow::Listen() { return host_.Listen(nullptr); }

void LobbyWindow::StartClient() { host_.StartClient(); }

void LobbyWindow::Watch(const QString& userid) { host_.Watch(userid); }

// Each line is matched in a fixed order: quit, start, the "watch " prefix, then a whole integer.
// Anything else is ignored. For example, "watch 1001" passes "1001" to Watch, "771" sends message
// 771, and "hello" does nothing.
void LobbyWindow::ReadOrders() {
  host_.ReadOrders([this](const QString& order) {
    if (order == QLatin1String("quit")) {
      Quit();
    } else if (order == QLatin1String("start")) {
      StartClient();
    } else if (order.startsWith(QLatin1String("watch "))) {
      Watch(order.mid(6).trimmed());
    } else if (bool ok = false; order.toInt(&ok), ok) {
      host_.Send(order.toInt());
    }
  });
}

void LobbyWindow::Quit() {
  host_.EndClients();
  QApplication::exit(0);
}

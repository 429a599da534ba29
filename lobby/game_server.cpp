/*
 * Runs the game server as a child process and reports through one-shot callbacks. Start launches
 * it and arms a start limit. Standard output is scanned until a listening line gives the port,
 * which fires ready. An exit before that line, a failed launch or the limit running out fires
 * failed through Fail instead. Standard error is kept so Said can add the server's last line to
 * each message. Once the server is up, an exit that Stop did not cause goes to ended.
 */
#include "game_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <signal.h>
#include <sys/prctl.h>

namespace {
constexpr int kStartLimitMs = 15000;
constexpr const char kName[] = "orvl-server";
}  // namespace

GameServer::GameServer() {
  startLimit_.setSingleShot(true);
  connect(&startLimit_, &QTimer::timeout, this, [this] {
    Fail(QStringLiteral("游戏服务器没有按时启动。") + Said());
    Stop();
  });
  connect(&process_, &QProcess::readyReadStandardOutput, this, [this] {
    out_ += process_.readAllStandardOutput();
    if (up_) return;
    static const QRegularExpression listening(QStringLiteral("listening on [^\\s]*:(\\d+)"));
    const auto m = listening.match(QString::fromUtf8(out_));
    if (!m.hasMatch()) return;
    up_ = true;
    startLimit_.stop();
    port_ = m.captured(1).toInt();
    // With failed_ cleared, a later exit goes to ended and never to failed, so only one of ready
    // and failed is called.
    failed_ = {};
    // ready_ is emptied before the call, so it fires once even if the callback starts the server
    // again.
    if (auto r = std::exchange(ready_, {})) r(port_);
  });
  connect(&process_, &QProcess::readyReadStandardError, this, [this] {
    err_ += process_.readAllStandardError();
    // Past 64 KiB only the newest 32 KiB are kept; Said needs only the tail.
    if (err_.size() > 64 * 1024) err_ = err_.right(32 * 1024);
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart)
      Fail(QStringLiteral("找不到游戏服务器程序 %1，或无法运行它。").arg(process_.program()));
  });
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
    startLimit_.stop();
    // Fail does nothing when failed_ was already used or cleared, so the limit or a failed launch
    // is not reported twice.
    if (!up_) {
      Fail(QStringLiteral("游戏服务器启动失败（代码 %1）。").arg(code) + Said());
      return;
    }
    up_ = false;
    // stopping_ is set only inside Stop, so ended hears only of exits it did not ask for.
    if (!stopping_ && ended) ended(QStringLiteral("游戏服务器意外停止（代码 %1）。").arg(code) + Said());
  });
}

GameServer::~GameServer() {
  // Stop can emit finished while it waits, so every callback is cleared first and nothing reaches
  // an owner that may be gone.
  ended = {};
  failed_ = {};
  ready_ = {};
  Stop();
}

QString GameServer::FindProgram(const QString& program) {
  if (!program.isEmpty()) return program;
  // Beside this program in the build's and the installed game folder, then on the path.
  const QString here = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kName));
  if (QFileInfo(here).isExecutable()) return here;
  const QString found = QStandardPaths::findExecutable(QLatin1String(kName));
  // When the program is found nowhere, the path beside this program is still returned, so the
  // failure message names it.
  return found.isEmpty() ? here : found;
}

void GameServer::Start(const QString& program, const QStringList& args, std::function<void(int)> ready,
                       std::function<void(const QString&)> failed) {
  Stop();
  out_.clear();
  err_.clear();
  up_ = stopping_ = false;
  ready_ = std::move(ready);
  failed_ = std::move(failed);
  // It goes when the start window goes, however that ends.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  process_.start(program, args);
  startLimit_.start(kStartLimitMs);
}

void GameServer::Stop() {
  startLimit_.stop();
  if (process_.state() == QProcess::NotRunning) return;
  stopping_ = true;
  process_.terminate();
  // The server gets 4 s to close its tables, then it is killed and reaped within 1 s.
  if (!process_.waitForFinished(4000)) {
    process_.kill();
    process_.waitForFinished(1000);
  }
  stopping_ = false;
}

void GameServer::Fail(const QString& why) {
  ready_ = {};
  if (auto f = std::exchange(failed_, {})) f(why);
}

// The server's own last words, for the player to pass on.
QString GameServer::Said() const {
  const QString err = QString::fromUtf8(err_).trimmed();
  if (err.contains(QLatin1String("in use")))
    return QStringLiteral(" 端口已被占用，请换一个端口。");
  if (err.isEmpty()) return {};
  // The message gets only the last line of the trimmed standard error.
  return QStringLiteral("\n") + err.section(QLatin1Char('\n'), -1);
}

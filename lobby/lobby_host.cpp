/*
 * Listens on a local socket named after the title, starts the player's client and a spectator
 * client with '$' command lines, and reads the lines they write. The last socket that is not the
 * watcher's to send a line becomes client_, the one that Send writes to. FromWatcher tells the
 * spectator's socket apart by the peer's process id, so its lines change nothing. Every report
 * goes to standard error under the tag and then to an optional callback.
 */
#include "lobby_host.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "lobby_channel.h"

QString BuildCommandLine(const LobbySettings& s) {
  QStringList f{s.account, s.credential, s.server, QString::number(s.port), s.location};
  if (!s.spectate.isEmpty()) return f.join('$') + '$' + s.spectate;
  f << QString::number(s.proxyMode) << s.proxyHost << QString::number(s.proxyPort)
    << s.proxyUser << s.proxyPassword << QString::number(s.robot ? 1 : 0) << s.title
    << s.caption << QString::number(s.props) << QStringLiteral("0");
  return f.join('$') + '$';
}

// Lines read "spectator name credential …", and any field from the fourth onward may be
// watch=userid. With userid 101, "spectator s1 watch-one watch=101" gives {s1, watch-one}; the
// first match wins, and an empty userid finds nothing.
std::optional<WatchAccount> FindWatchAccount(const QByteArray& accountsText, const QString& userid) {
  if (userid.isEmpty()) return std::nullopt;
  const QByteArray wanted = "watch=" + userid.toLatin1();
  for (const QByteArray& raw : accountsText.split('\n')) {
    const QByteArray line = raw.simplified();  // tabs and runs of spaces become one space
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> f = line.split(' ');
    if (f.size() < 4 || f[0] != "spectator") continue;
    for (qsizetype i = 3; i < f.size(); ++i)
      if (f[i] == wanted) return WatchAccount{QString::fromLatin1(f[1]), QString::fromLatin1(f[2])};
  }
  return std::nullopt;
}

LobbyHost::LobbyHost(LobbySettings settings, QString tag) : s_(std::move(settings)), tag_(std::move(tag)) {
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
      // A new socket is taken as the player's client unless the watcher opened it; OnLine also
      // moves client_ to whichever socket last spoke.
      if (!FromWatcher(s)) client_ = s;
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        while (s->canReadLine()) OnLine(s, s->readLine().trimmed());
      });
      // client_ is a QPointer, so once the socket is deleted it turns null and Send logs that no
      // client is connected.
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    Log(QStringLiteral("客户端已退出 (%1)").arg(code));
    SetState(QStringLiteral("已离开"));
    if (clientEnded) clientEnded(code, status);
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    Log(QStringLiteral("无法启动客户端: ") + process_.errorString());
    if (clientFailed) clientFailed(e);
  });
  connect(&watch_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    Log(QStringLiteral("旁观客户端已退出 (%1)").arg(code));
    if (watchEnded) watchEnded(code, status);
  });
}

LobbyHost::~LobbyHost() {
  // Whoever listened may be gone already.
  log = state = {};
  restore = minimize = {};
  clientEnded = watchEnded = {};
  clientFailed = {};
  posted = {};
  EndClients();
}

bool LobbyHost::Taken(const QString& title) {
  QLocalSocket probe;
  probe.connectToServer(orvl::shell::LobbyServerName(title.toStdString()));
  // A connection within 300 ms means another listener already holds this title's name.
  return probe.waitForConnected(300);
}

bool LobbyHost::Listen(QString* error) {
  const QString name = orvl::shell::LobbyServerName(s_.title.toStdString());
  // A socket name left behind by an earlier process would make listen fail, so it is removed
  // first.
  QLocalServer::removeServer(name);
  if (!server_.listen(name)) {
    if (error) *error = server_.errorString();
    Log(QStringLiteral("无法监听: ") + server_.errorString());
    return false;
  }
  return true;
}

void LobbyHost::StartClient(const QProcessEnvironment& env) {
  if (ClientRunning()) return;
  // loginTries_ counts the login posts of this run only, as shown in the state text.
  loginTries_ = 0;
  process_.setProcessEnvironment(env);
  // The client's output goes straight to this process's own output and error streams.
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  process_.start(s_.client, {BuildCommandLine(s_)});
  Log(QStringLiteral("启动客户端: ") + s_.client);
}

void LobbyHost::Watch(const QString& userid, std::optional<WatchAccount> account) {
  if (Watching()) {
    Log(QStringLiteral("已在观看中"));
    return;
  }
  // The user number must parse as an unsigned integer, or nothing starts.
  bool number = false;
  userid.toULongLong(&number);
  if (!number) {
    Log(QStringLiteral("用户编号无效: ") + userid);
    return;
  }
  if (!account) {
    QFile file(s_.watchAccounts);
    if (!file.open(QIODevice::ReadOnly)) {
      Log(QStringLiteral("无法读取帐号文件: ") + s_.watchAccounts);
      return;
    }
    account = FindWatchAccount(file.readAll(), userid);
    if (!account) {
      Log(QStringLiteral("没有观看用户 %1 的旁观帐号").arg(userid));
      return;
    }
  }
  // A copy of the settings with spectate set, so BuildCommandLine gives the short spectator form.
  LobbySettings w = s_;
  w.account = account->name;
  w.credential = account->credential;
  w.spectate = userid;
  // A folder of its own: one program folder runs one client.
  QDir().mkpath(s_.watchHome);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ORVL_HOME"), s_.watchHome);
  // Test runs script the lobby's own client and read its scene: the spectator's input and
  // scene are files of its own folder.
  const QDir home(s_.watchHome);
  // These are rewritten only when already set, so the two clients never share one input file or
  // one scene file.
  if (env.contains(QStringLiteral("ORVL_INPUT")))
    env.insert(QStringLiteral("ORVL_INPUT"), home.filePath(QStringLiteral("input")));
  if (env.contains(QStringLiteral("ORVL_SCENE_DUMP")))
    env.insert(QStringLiteral("ORVL_SCENE_DUMP"), home.filePath(QStringLiteral("scene.txt")));
  watch_.setProcessEnvironment(env);
  watch_.setProcessChannelMode(QProcess::ForwardedChannels);
  watch_.start(s_.client, {BuildCommandLine(w)});
  Log(QStringLiteral("启动旁观客户端: 用户 %1, 帐号 %2").arg(userid, account->name));
}

// The spectator client finds the lobby under the default title too; its lines must not take
// the lobby's orders away from the player's client.
bool LobbyHost::FromWatcher(QLocalSocket* from) const {
  // While no watcher runs, every socket counts as the player's, and so does any socket whose peer
  // cannot be read.
  if (!from || watch_.state() == QProcess::NotRunning) return false;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(static_cast<int>(from->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return false;
  return peer.pid == watch_.processId();
}

void LobbyHost::Send(int message) {
  if (!client_) {
    Log(QStringLiteral("客户端未连接"));
    return;
  }
  client_->write("MSG " + QByteArray::number(message) + "\n");
  client_->flush();
  Log(QStringLiteral("→ %1").arg(message));
}

void LobbyHost::OnLine(QLocalSocket* from, const QByteArray& line) {
  // The watcher's lines are only logged; they never move client_ or reach a callback.
  if (FromWatcher(from)) {
    if (line.startsWith("POST ")) Log(QStringLiteral("旁观客户端 ← %1").arg(line.mid(5).toInt()));
    return;
  }
  client_ = from;
  if (line == "RESTORE") {
    Log(QStringLiteral("客户端交还大厅窗口"));
    if (restore) restore();
    return;
  }
  if (line == "MINIMIZE") {
    if (minimize) minimize();
    return;
  }
  if (!line.startsWith("POST ")) return;
  // A body that is not a number gives 0, which posted still receives.
  const int n = line.mid(5).toInt();
  if (posted) posted(n);
  switch (n) {
    // Login attempts return early, so they update the state but are not logged.
    case 22: SetState(QStringLiteral("正在登录 (%1)").arg(++loginTries_)); return;
    case 771: SetState(QStringLiteral("已登录")); break;
    case 1024: SetState(QStringLiteral("不在游戏中")); break;
    case 1125: SetState(QStringLiteral("游戏中")); break;
    case 1126: SetState(QStringLiteral("等待登录结果")); break;
    case 1127: SetState(QStringLiteral("新的一局开始")); break;
    default: break;
  }
  Log(QStringLiteral("← %1").arg(n));
}

void LobbyHost::SetState(const QString& text) {
  // Unchanged text writes nothing and calls nothing.
  if (state_ == text) return;
  state_ = text;
  std::fprintf(stderr, "%s: state: %s\n", qPrintable(tag_), text.toUtf8().constData());
  if (state) state(text);
}

void LobbyHost::Log(const QString& text) {
  const QString line = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss ")) + text;
  std::fprintf(stderr, "%s: %s\n", qPrintable(tag_), line.toUtf8().constData());
  if (log) log(line);
}

void LobbyHost::EndClients() {
  // The clients go first, in order, so that nothing is left behind.
  for (QProcess* p : {&watch_, &process_}) {
    if (p->state() == QProcess::NotRunning) continue;
    p->terminate();
    if (!p->waitForFinished(15000)) p->kill();
    p->waitForFinished(1000);
  }
}

void LobbyHost::ReadOrders(std::function<void(const QString&)> order) {
  stdin_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
  connect(stdin_, &QSocketNotifier::activated, this, [this, order = std::move(order)] {
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    // End of input or a read error turns the notifier off for good.
    if (n <= 0) {
      stdin_->setEnabled(false);
      return;
    }
    // A line may arrive in pieces.
    pendingOrders_.append(buf, static_cast<int>(n));
    qsizetype end;
    // Each whole line is handed over trimmed, and the rest waits for the next read: "watch 1"
    // followed by "01\nsend 5\n" gives "watch 101" and "send 5".
    while ((end = pendingOrders_.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pendingOrders_.left(end)).trimmed();
      pendingOrders_.remove(0, end + 1);
      if (!line.isEmpty()) order(line);
    }
  });
}

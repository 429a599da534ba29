#pragma once
// The lobby's side of the lobby channel: it listens under a title, starts the table client
// with its '$' command line (and a spectator client beside it), answers what the client
// posts and sends it the lobby's orders. The stand-in window and the start window both
// own one and show what it reports.
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <optional>

struct LobbySettings {
  QString title = QStringLiteral("Quelmhall");
  QString account, credential, server = QStringLiteral("127.0.0.1"), location;
  int port = 4000;
  int proxyMode = 0;
  QString proxyHost, proxyUser, proxyPassword;
  int proxyPort = 0;
  bool robot = false;
  QString caption;
  int props = 0;
  QString spectate;  // user number to watch; empty for a player
  QString client;    // path of the orvl executable
  // The demo's credentials (the server's accounts file in the clear): its spectator lines
  // name whom each account watches, so a watch order finds the account that watches the
  // user number asked for.
  QString watchAccounts;
  QString watchHome;  // program folder of the spectator client the lobby starts
  bool quitWithClient = false;
  bool hidden = false;  // never shown, even when the client gives the lobby its window back
};

// The client's '$' command line from the settings.
QString BuildCommandLine(const LobbySettings& s);

struct WatchAccount {
  QString name, credential;
};
// The spectator account of an accounts file's text that watches `userid`, if there is one.
std::optional<WatchAccount> FindWatchAccount(const QByteArray& accountsText, const QString& userid);

class LobbyHost : public QObject {
 public:
  // `tag` starts every line written to standard error ("orvl-lobby", "orvl-start").
  LobbyHost(LobbySettings settings, QString tag);
  ~LobbyHost() override;

  LobbySettings& settings() { return s_; }
  bool Listen(QString* error);
  // The lobby of this title answers already (another lobby or start window runs).
  static bool Taken(const QString& title);

  // Starts the player's client with the settings' command line; `env` adds to the
  // environment.
  void StartClient(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
  bool ClientRunning() const { return process_.state() != QProcess::NotRunning; }
  // A spectator client of `userid` with the account that watches it (the accounts file's,
  // when none is given), beside the player's own.
  void Watch(const QString& userid, std::optional<WatchAccount> account = std::nullopt);
  bool Watching() const { return watch_.state() != QProcess::NotRunning; }
  void Send(int message);
  // Ends the clients in order.
  void EndClients();

  // What the host reports; each may be left empty.
  std::function<void(const QString&)> log;    // a line of the log (already on standard error)
  std::function<void(const QString&)> state;  // the client's state changed
  std::function<void()> restore, minimize;    // the client hands the window back, or takes it
  std::function<void(int code, QProcess::ExitStatus)> clientEnded, watchEnded;
  std::function<void(QProcess::ProcessError)> clientFailed;
  // Posts from the player's client, by number.
  std::function<void(int)> posted;

  void Log(const QString& text);

  // Orders on standard input, a line each, for test drivers; reading stops at its end.
  void ReadOrders(std::function<void(const QString&)> order);

 private:
  void OnLine(QLocalSocket* from, const QByteArray& line);
  bool FromWatcher(QLocalSocket* from) const;
  void SetState(const QString& state);

  LobbySettings s_;
  QString tag_;
  QString state_;
  QLocalServer server_;
  QPointer<QLocalSocket> client_;
  QProcess process_;
  QProcess watch_;
  int loginTries_ = 0;
  QSocketNotifier* stdin_ = nullptr;
  QByteArray pendingOrders_;
};

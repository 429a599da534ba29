#pragma once
// The lobby stand-in: owns the lobby channel under a title, starts the client with its
// command line, shows what the client reports and can send it the lobby's orders.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSocketNotifier>
#include <QPointer>
#include <QWidget>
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
  // name whom each account watches, so a
  // watch order finds the account that watches the user number asked for.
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

class LobbyWindow : public QWidget {
 public:
  explicit LobbyWindow(LobbySettings settings);
  bool Listen();
  void StartClient();
  // Orders typed on standard input, one per line: a message number, "start", "watch USERID"
  // or "quit".
  void ReadOrders();
  // Starts a spectator client of the player with that user number, beside the lobby's own.
  void Watch(const QString& userid);
  // Ends the client in order, then the lobby.
  void Quit();

 private:
  void OnLine(QLocalSocket* from, const QByteArray& line);
  bool FromWatcher(QLocalSocket* from) const;
  void Send(int message);
  void Log(const QString& text);
  void SetState(const QString& state);

  LobbySettings s_;
  QLocalServer server_;
  QPointer<QLocalSocket> client_;
  QProcess process_;
  QProcess watch_;
  QLineEdit* watchUser_ = nullptr;
  QLabel* state_;
  QListWidget* log_;
  int loginTries_ = 0;
  QSocketNotifier* stdin_ = nullptr;
};

#pragma once
// What the start window remembers between runs (never a password: those go to the system's
// secret store, and only when the player asks), and the texts it builds from it.
#include <QByteArray>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

struct StartOptions {
  // Play on this computer, and the table hosted for friends.
  QString nickname = QStringLiteral("玩家");
  QString face = QStringLiteral("m1");  // m1..m10, w1..w10
  int robotMs = 700;
  int turnSeconds = 15;
  int stake = 10;
  bool diceDoubling = false;
  bool wealthMultiple = false;
  bool props = true;
  int hands = 0;  // 0: no limit
  // Joining a server.
  QString host = QStringLiteral("127.0.0.1");
  int port = 4000;
  QString account;
  bool rememberPassword = false;
  bool proxy = false;
  QString proxyHost;
  int proxyPort = 1080;
  QString proxyUser;
  // Watching.
  QString watchUser;
  // Hosting for friends.
  QString lanAddress;
  int lanPort = 4000;
  int fillSeconds = 60;

  void Load(QSettings& s);
  void Save(QSettings& s) const;
};

// A nickname fit for the accounts file: no spaces or control characters, at most 16
// characters; the default when nothing is left.
QString CleanNickname(const QString& nick);
// Whether `face` is one of the portraits m1..m10, w1..w10.
bool ValidFace(const QString& face);

// The local server's accounts: the player's own (user number 1001), and for a table hosted
// for friends three guests who log in with `guestCode`.
struct LocalAccount {
  QString name, credential, nick, face;
};
QByteArray AccountsText(const LocalAccount& player, const QString& guestCode);
inline constexpr int kGuests = 3;
QString GuestName(int i);  // 1..kGuests

// A random secret of `n` characters that are easy to read out and type.
QString RandomSecret(int n);

// The player's own words for how the client ended; empty when there is nothing to say.
// `where` names the server (host:port), `proxy` the proxy.
QString EndingText(int code, QProcess::ExitStatus status, const QString& where, const QString& proxy);

// The game server's options for a table on this computer or for friends.
struct ServerPlan {
  QString accounts, data;
  QString bind = QStringLiteral("127.0.0.1");
  int port = 0;
  bool lan = false;  // friends join: no robots until the fill time, video on
};
QStringList ServerArguments(const StartOptions& o, const ServerPlan& plan);

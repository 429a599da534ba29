// orvl-lobby: stands in for the game centre's lobby beside the table client.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "lobby_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Lobby stand-in for the orvl table client"));
  p.addHelpOption();
  // Each value option is registered with the parser as it is made and then returned, so later
  // p.value and p.isSet calls refer to the same option. The value argument is only the placeholder
  // shown in --help.
  auto opt = [&](const char* name, const char* help, const char* value = "value") {
    QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help),
                         QString::fromLatin1(value));
    p.addOption(o);
    return o;
  };
  auto title = opt("title", "Lobby window title");
  auto account = opt("account", "Account name");
  auto credential = opt("credential-env", "Environment variable holding the credential", "name");
  auto server = opt("server", "Game server address");
  auto port = opt("port", "Game server port");
  auto location = opt("location", "Location caption");
  auto proxy = opt("proxy", "SOCKS5 proxy host:port");
  auto proxyUser = opt("proxy-user", "Proxy user");
  auto proxyPass = opt("proxy-password-env", "Environment variable holding the proxy password",
                       "name");
  auto spectate = opt("spectate", "User number to watch");
  auto client = opt("client", "Path of the orvl executable", "path");
  auto watchAccounts = opt("watch-accounts",
                           "Accounts file whose spectator lines the watch order uses, with the "
                           "credentials in the clear (default: demo-credentials.txt beside the "
                           "program folder)",
                           "file");
  auto watchHome = opt("watch-home",
                       "Program folder of the spectator client the lobby starts "
                       "(default: the program folder's name followed by -watch)",
                       "dir");
  // These flags take no value. Each must be added to the parser before p.process, which rejects
  // any option it does not know.
  QCommandLineOption robot(QStringLiteral("robot"), QStringLiteral("Client plays by itself"));
  QCommandLineOption noStart(QStringLiteral("no-start"), QStringLiteral("Do not start the client"));
  QCommandLineOption quit(QStringLiteral("quit-with-client"),
                          QStringLiteral("End when the client ends"));
  QCommandLineOption hidden(QStringLiteral("hidden"), QStringLiteral("Do not show the window"));
  QCommandLineOption props(QStringLiteral("props"), QStringLiteral("Allow the props plug-in (field 14)"));
  p.addOption(props);
  QCommandLineOption orders(QStringLiteral("orders"),
                            QStringLiteral("Read orders from standard input: message numbers, "
                                           "start, watch USERID, quit"));
  p.addOption(orders);
  p.addOption(robot);
  p.addOption(noStart);
  p.addOption(quit);
  p.addOption(hidden);
  p.process(app);

  LobbySettings s;
  if (p.isSet(title)) s.title = p.value(title);
  // An empty --account counts the same as none; both give player1.
  s.account = p.value(account).isEmpty() ? QStringLiteral("player1") : p.value(account);
  // The credential comes from the environment so that it never shows in a process list.
  s.credential = qEnvironmentVariable(
      (p.isSet(credential) ? p.value(credential) : QStringLiteral("ORVL_CREDENTIAL")).toUtf8());
  if (p.isSet(server)) s.server = p.value(server);
  if (p.isSet(port)) s.port = p.value(port).toInt();
  s.location = p.isSet(location) ? p.value(location) : QStringLiteral("本地测试桌");
  // The value is split at ':', so "proxy.lan:1080" gives host proxy.lan and port 1080. Without a
  // colon the port becomes 0. An empty --proxy-user or an unset password variable leaves empty
  // strings.
  if (p.isSet(proxy)) {
    const QStringList hp = p.value(proxy).split(':');
    s.proxyMode = 5;
    s.proxyHost = hp.value(0);
    s.proxyPort = hp.value(1).toInt();
    s.proxyUser = p.value(proxyUser);
    s.proxyPassword = qEnvironmentVariable(
        (p.isSet(proxyPass) ? p.value(proxyPass) : QStringLiteral("ORVL_PROXY_PASSWORD")).toUtf8());
  }
  s.robot = p.isSet(robot);
  s.props = p.isSet(props) ? 1 : 0;
  s.caption = QStringLiteral("orvl - ") + s.account;
  s.spectate = p.value(spectate);
  // Without --client the table client is expected at orvl/orvl under this program's own folder.
  s.client = p.isSet(client) ? p.value(client)
                             : QDir(QCoreApplication::applicationDirPath()).filePath("orvl/orvl");
  // ORVL_HOME, when set, replaces the client's folder as the base for both watch defaults below.
  const QString home =
      qEnvironmentVariable("ORVL_HOME", QFileInfo(s.client).absolutePath());
  s.watchAccounts = p.isSet(watchAccounts) ? p.value(watchAccounts)
                                           : QDir(home).filePath(QStringLiteral("../demo-credentials.txt"));
  // cleanPath drops a trailing slash first, so a home of /opt/orvl/ still gives /opt/orvl-watch
  // rather than /opt/orvl/-watch.
  s.watchHome = p.isSet(watchHome) ? p.value(watchHome)
                                   : QDir::cleanPath(home) + QStringLiteral("-watch");
  s.quitWithClient = p.isSet(quit);
  s.hidden = p.isSet(hidden);

  // Listening comes before showing the window, reading orders or starting the client; if it fails,
  // the program returns 1 with nothing shown. Orders are read before the client starts, so with
  // --no-start the start order or button can start it later.
  LobbyWindow w(s);
  if (!w.Listen()) return 1;
  if (!p.isSet(hidden)) w.show();
  if (p.isSet(orders)) w.ReadOrders();
  if (!p.isSet(noStart)) w.StartClient();
  return app.exec();
}

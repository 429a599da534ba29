// orvl-start: the start window a player opens from the desktop menu.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

#include "art/paint_util.h"
#include "start_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvl"));
  QCommandLineParser p;
  p.setApplicationDescription(QStringLiteral("Start window of the orvl table client"));
  p.addHelpOption();
  auto opt = [&](const char* name, const char* help, const char* value = "value") {
    QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value));
    p.addOption(o);
    return o;
  };
  auto title = opt("title", "Title of the lobby channel (default Quelmhall)");
  auto client = opt("client", "Path of the orvl table client", "path");
  auto server = opt("server", "Path of orvl-server", "path");
  // --server-arg may be repeated. p.values keeps every value in order, and they are later appended
  // after the generated server options.
  auto serverArg = opt("server-arg", "One more option for orvl-server (repeatable)", "arg");
  auto data = opt("data", "The local game server's folder (default ~/.local/share/orvl/server)", "dir");
  auto settings = opt("settings", "The settings file (default ~/.config/orvl/start.ini)", "file");
  QCommandLineOption robot(QStringLiteral("robot"), QStringLiteral("The client plays by itself"));
  QCommandLineOption orders(QStringLiteral("orders"),
                            QStringLiteral("Read orders from standard input: set NAME VALUE, click NAME, "
                                           "tab NAME, shot FILE, quit"));
  p.addOption(robot);
  p.addOption(orders);
  p.process(app);

  StartSetup s;
  if (p.isSet(title)) s.title = p.value(title);
  // The client path and the interface-font folder both default to places under this program's own
  // folder.
  const QString here = QCoreApplication::applicationDirPath();
  s.client = p.isSet(client) ? p.value(client) : QDir(here).filePath(QStringLiteral("orvl/orvl"));
  s.serverProgram = p.value(server);
  s.serverExtra = p.values(serverArg);
  const QString share = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  s.dataDir = p.isSet(data) ? p.value(data) : QDir(share).filePath(QStringLiteral("orvl/server"));
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  s.settingsFile = p.isSet(settings) ? p.value(settings) : QDir(config).filePath(QStringLiteral("orvl/start.ini"));
  s.robot = p.isSet(robot);

  orvl::art::UseInterfaceFont(QDir(here).filePath(QStringLiteral("orvl")));

  // ORVL_HEADLESS must be exactly "1". Then the already-open message goes to standard error
  // instead of a dialog that would wait for a click.
  const bool headless = qEnvironmentVariable("ORVL_HEADLESS") == QLatin1String("1");
  // Checked before the window is built, so a second start window under the same title exits with 1
  // without constructing anything.
  if (LobbyHost::Taken(s.title)) {
    const QString text = QStringLiteral("Orvelle 麻将已经打开。");
    if (headless)
      std::fprintf(stderr, "orvl-start: error: %s\n", text.toUtf8().constData());
    else
      QMessageBox::information(nullptr, QStringLiteral("Orvelle 麻将"), text);
    return 1;
  }
  StartWindow w(s);
  QString error;
  // Listen fills error only when it fails; the program then exits with 1 before the window is
  // shown.
  if (!w.Listen(&error)) {
    std::fprintf(stderr, "orvl-start: cannot listen: %s\n", error.toUtf8().constData());
    return 1;
  }
  w.show();
  if (p.isSet(orders)) w.ReadOrders();
  return app.exec();
}

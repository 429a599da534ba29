// orvl: the table client. The lobby starts it with its '$' command line.
#include <QApplication>
#include <QDir>
#include <QStringList>

#include "client/client.h"
#include "headless.h"
#include "main_window.h"
#include "qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace orvl;
  using namespace orvl::shell;

  const QString home = qEnvironmentVariable("ORVL_HOME", QCoreApplication::applicationDirPath());
  const std::filesystem::path folder = QDir(home).absolutePath().toStdString();

  // The lobby's string is argv[1]; further arguments are joined with single spaces.
  QStringList args = app.arguments().mid(1);
  const std::string line = args.join(QLatin1Char(' ')).toStdString();

  QtScheduler scheduler;
  QtSocket socket(scheduler);
  QtLobby lobby;
  QtSound sound;
  NullVideo video;
  DlPropsLoader props(folder);
  QtWeb web;
  QtRandom random;
  QtSystem system(folder);

  // The window needs the scene, which the client owns; the client needs the window port.
  // A forwarding port breaks the cycle.
  struct WindowForward : Window {
    MainWindow* w = nullptr;
    Answer MessageBox(const std::string& t, const std::string& m, Buttons b) override {
      return w->MessageBox(t, m, b);
    }
    void SetGeometry(const Geometry& g) override { w->SetGeometry(g); }
    void SetCaption(const std::string& c) override { w->SetCaption(c); }
    void Show() override { w->Show(); }
    void Minimize() override { w->Minimize(); }
    void Restore() override { w->Restore(); }
    bool IsMinimized() override { return w->IsMinimized(); }
    void SceneChanged() override { w->SceneChanged(); }
    void Quit(int code) override { w->Quit(code); }
  } window;

  Client client(Ports{scheduler, socket, lobby, window, sound, video, props, web, random, system});
  MainWindow main(client.scene);
  window.w = &main;
  main.client = &client;
  web.window = &main;
  scheduler.client = &client;
  socket.client = &client;
  lobby.channel.onMessage = [&client](int n) { client.OnLobbyMessage(n); };

  SceneDumper dumper([&client] { return client.scene.Dump(); }, [&main] { main.close(); });
  client.Startup(line);
  int code = client.Ended() ? client.ExitCode() : app.exec();
  if (!client.Ended()) client.OnClose();
  dumper.WriteNow();
  return code;
}

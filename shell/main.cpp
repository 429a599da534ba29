// orvl: the table client. The lobby starts it with its '$' command line.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <unistd.h>

#ifdef ORVL_HAVE_ART
#include "art/paint_util.h"
#endif
#include "client/client.h"
#include "headless.h"
#include "main_window.h"
#include "qt_platform.h"
#include "qt_video.h"
#include "replay_session.h"

namespace {

// Milliseconds since the kernel started this process (its start time has a resolution of
// one clock tick), so the loading of the libraries is counted too.
long long MsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command name, which may hold spaces, start at field 3.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 22; ++i) rest >> field;
  unsigned long long startTicks = 0;
  rest >> startTicks;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double start = static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<long long>((now.tv_sec + now.tv_nsec / 1e9 - start) * 1000.0 + 0.5);
}

// Work that waits until the table's first frame is on the screen (or a moment has passed,
// for a window that starts minimised and paints nothing). With ORVL_EXIT_AFTER_FIRST_PAINT=1
// (start-up benchmarks) the first paint instead prints the time since the process started
// and closes the client in order.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget& table, std::function<void()> then, std::function<void()> close)
      : then_(std::move(then)), close_(std::move(close)) {
    exit_ = qEnvironmentVariable("ORVL_EXIT_AFTER_FIRST_PAINT") == QLatin1String("1");
    table.installEventFilter(this);
    if (!exit_) QTimer::singleShot(2000, this, [this] { Run(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // After this paint event has been handled and the frame flushed.
      QTimer::singleShot(0, this, [this] {
        if (!exit_) return Run();
        std::printf("orvl: first paint after %lld ms\n", MsSinceProcessStart());
        std::fflush(stdout);
        close_();
      });
    }
    return false;
  }

 private:
  void Run() {
    if (auto then = std::exchange(then_, nullptr)) then();
  }

  bool exit_ = false;
  std::function<void()> then_, close_;
};

// The lobby hands the credential over as the second '$' field of the command line, and any
// user may read a process's arguments (ps, /proc/PID/cmdline): once the line is read, the
// field is taken out of the arguments' own memory. The other fields stay for the process list.
void HideCredential(int argc, char** argv) {
  int dollars = 0;
  for (int i = 1; i < argc; ++i) {
    char* kept = argv[i];
    char* end = argv[i] + std::strlen(argv[i]);
    for (char* p = argv[i]; p < end; ++p) {
      const bool secret = dollars == 1 && *p != '$';
      if (*p == '$') ++dollars;
      if (!secret) *kept++ = *p;
    }
    std::memset(kept, 0, static_cast<std::size_t>(end - kept));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace orvl;
  using namespace orvl::shell;
#ifdef ORVL_HAVE_ART
  art::UseInterfaceFont(QCoreApplication::applicationDirPath());
#endif

  // orvl --replay FILE: a match log played without a server.
  {
    QString error;
    if (auto replay = ParseReplayArgs(app.arguments().mid(1), error)) {
      if (!error.isEmpty()) {
        std::fprintf(stderr, "orvl: %s\n", error.toUtf8().constData());
        return 2;
      }
      return RunReplay(*replay);
    }
  }

  const QString home = qEnvironmentVariable("ORVL_HOME", QCoreApplication::applicationDirPath());
  const std::filesystem::path folder = QDir(home).absolutePath().toStdString();

  // The lobby's string is argv[1]; further arguments are joined with single spaces.
  QStringList args = app.arguments().mid(1);
  const std::string line = args.join(QLatin1Char(' ')).toStdString();
  HideCredential(argc, argv);

  QtScheduler scheduler(TimeScaleFromEnvironment());
  QtSocket socket(scheduler);
  QtLobby lobby;
  QtSound sound;
  // The camera and the video relay. A run that must open neither takes a NullVideo here.
  QtVideo video;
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
    void BringToTop() override { w->BringToTop(); }
    bool IsMinimized() override { return w->IsMinimized(); }
    bool IsMaximized() override { return w->IsMaximized(); }
    void SceneChanged() override { w->SceneChanged(); }
    void Quit(int code) override { w->Quit(code); }
  } window;

  Client client(Ports{scheduler, socket, lobby, window, sound, video, props, web, random, system});
  MainWindow main(client.scene);
  window.w = &main;
  main.client = &client;
  // The table's pictures are drawn over the table itself.
  video.hostOf = [&main, &client](int index) -> QWidget* {
    if (index <= 2) return &main.table();
    return main.FormWidget(client.video.frmVideo.at(static_cast<std::size_t>(index - 3)));
  };
  // They follow the table's scaling like everything painted on it; the enlarged windows take
  // the table's scale, as the other small windows do.
  video.boxOf = [&main](int index) {
    table::Letterbox box = main.table().Box();
    if (index > 2) box.x = box.y = 0;
    return box;
  };
  video.AttachViews();
  web.window = &main;
  scheduler.client = &client;
  socket.client = &client;
  lobby.channel.onMessage = [&client](int n) { client.OnLobbyMessage(n); };

  if (Headless())
    client.diagnostics.sink = [](const std::string& why) {
      std::fprintf(stderr, "orvl: failure: %s\n", why.c_str());
    };
  client.handEnded = HandEndDumper([&client] { return client.scene.Dump(); }, [&client] { return client.st.juNum; });
  SceneDumper dumper([&client] { return client.scene.Dump() + client.StateDump(); }, [&main] { main.close(); });
  std::unique_ptr<InputScript> script;
  if (Headless()) script = std::make_unique<InputScript>(main.table(), dumper);
  AfterFirstPaint firstPaint(main.table(), [&sound] { sound.Load(); }, [&main] { main.close(); });
  client.Startup(line);
  int code = client.Ended() ? client.ExitCode() : app.exec();
  if (!client.Ended()) client.OnClose();
  dumper.WriteNow();
  return code;
}

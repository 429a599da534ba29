/*
 * Parses the replay options and plays a log file through a real Client drawn in a MainWindow. The
 * ports connect at once and discard what the client sends, so every move comes from the log
 * through replay::Driver. A ReplayBar under or over the table and an application-wide key filter
 * control the driver. A QTimer ticks the driver every 5 ms, or as fast as it can while seeking or
 * at maximum speed, and keeps the caption and the bar current and in place. Headless runs report
 * on stderr and can end by themselves at maximum speed.
 */
#include "replay_session.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "client/client.h"
#include "headless.h"
#include "main_window.h"
#include "qt_platform.h"
#include "replay/driver.h"
#include "replay_bar.h"

namespace orvl::shell {

std::optional<ReplayOptions> ParseReplayArgs(const QStringList& args, QString& error) {
  // Without --replay the normal program runs. Otherwise the options come back with error set for
  // any unknown argument, a bad speed or no file. Any speed implies playing: --replay-speed 2
  // gives speed 2 and play true, and max gives kMaxSpeed.
  if (!args.contains(QStringLiteral("--replay"))) return std::nullopt;
  ReplayOptions o;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // A flag in last place has no value and falls through to the usage error.
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--replay") && hasValue) {
      o.file = args[++i];
    } else if (a == QLatin1String("--replay-speed") && hasValue) {
      const QString v = args[++i];
      o.play = true;
      if (v == QLatin1String("max")) {
        o.speed = replay::Driver::kMaxSpeed;
        continue;
      }
      bool ok = false;
      o.speed = v.toDouble(&ok);
      if (!ok || o.speed < replay::Driver::kMinSpeed || o.speed > replay::Driver::kTopSpeed) {
        error = QStringLiteral("--replay-speed takes a number from 0.5 to 8, or max");
        return o;
      }
    } else {
      error = QStringLiteral("usage: orvl --replay FILE [--replay-speed 0.5..8|max]");
      return o;
    }
  }
  if (o.file.isEmpty()) error = QStringLiteral("usage: orvl --replay FILE [--replay-speed 0.5..8|max]");
  return o;
}

namespace {

constexpr int kTickMs = 5;
constexpr int kBarHeight = 34;

// A socket that is connected whenever the client asks and swallows what it sends: the
// frames come from the log.
class ReplaySocket : public Socket {
 public:
  void SetRemote(const std::string&, std::uint16_t) override {}
  void Connect() override { state_ = SocketState::Connected; }
  void Close() override { state_ = SocketState::Closed; }
  SocketState State() override { return state_; }
  void Send(std::span<const std::uint8_t>) override {}

 private:
  SocketState state_ = SocketState::Closed;
};

// The lobby the live client had, as far as the client can tell; it hears nothing.
class ReplayLobby : public Lobby {
 public:
  // Every lobby window counts as present, and nothing is restored or posted.
  bool Exists(const std::string&) override { return true; }
  void Restore(const std::string&) override {}
  void Minimize(const std::string&) override {}
  void Post(const std::string&, int) override {}
};

class NoWeb : public Web {
 public:
  void Navigate(WebPanel, const std::string&) override {}
  void SetVisible(WebPanel, bool) override {}
  void OpenExternal(const std::string&) override {}
};

class NoProps : public PropsLoader {
 public:
  // Reports no props files and creates nothing.
  bool FilesPresent() override { return false; }
  std::unique_ptr<Varnel> Create() override { return nullptr; }
};

// The main window as a replay uses it: the client's own caption and minimizing (it left
// the table in the live match) do not apply; the caption's minimise button minimises the
// window itself.
struct ReplayWindow : Window {
  MainWindow* w = nullptr;
  Answer MessageBox(const std::string& t, const std::string& m, Buttons b) override {
    return w->MessageBox(t, m, b);
  }
  // Room for the control bar under the table when the window has a frame; a window that
  // fills a small screen has the bar over the table's top edge instead.
  void SetGeometry(const Geometry& g) override {
    // Adds the bar's 34 pixels only when a frame is drawn: windowH 600 becomes 634.
    Geometry withBar = g;
    if (g.frameDrawn) withBar.windowH += kBarHeight;
    w->SetGeometry(withBar);
  }
  void SetCaption(const std::string&) override {}
  void Show() override { w->Show(); }
  void Minimize() override {}
  void Restore() override { w->Restore(); }
  void BringToTop() override {}
  bool IsMinimized() override { return false; }
  bool IsMaximized() override { return false; }
  void SceneChanged() override {
    // Redraws are skipped while painting is false, during a seek.
    if (painting) w->SceneChanged();
  }
  void Quit(int code) override { w->Quit(code); }
  bool painting = true;
};

// The bar's keys come first, wherever the focus is; the table takes no keys in a replay.
class BarKeys : public QObject {
 public:
  BarKeys(ReplayBar& bar, QWidget& window) : bar_(bar), window_(window) {}

 protected:
  bool eventFilter(QObject* to, QEvent* e) override {
    // Consumes a key press only when the bar claims it; other keys and other events go on.
    if (e->type() != QEvent::KeyPress) return false;
    // Only the replay's own windows: a message box keeps its keys.
    auto* w = qobject_cast<QWidget*>(to);
    // The target must sit in the main window or in a window whose parent is the main window.
    if (!w || (w->window() != &window_ && w->window()->parentWidget() != &window_)) return false;
    return bar_.Key(static_cast<QKeyEvent*>(e)->key());
  }

 private:
  ReplayBar& bar_;
  QWidget& window_;
};

void Say(const QString& text) {
  // Headless runs write to stderr and flush at once; otherwise a warning box is shown.
  if (Headless()) {
    std::fprintf(stderr, "orvl: message: 回放: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
  } else {
    QMessageBox::warning(nullptr, QStringLiteral("回放"), text);
  }
}

}  // namespace

int RunReplay(const ReplayOptions& options) {
  replay::Log log;
  try {
    // An unreadable log ends the replay with 1; a notice in the log is shown, but the replay goes
    // on.
    log = replay::ReadLogFile(QFileInfo(options.file).absoluteFilePath().toStdString());
  } catch (const replay::LogError& e) {
    Say(QString::fromStdString(e.what()));
    return 1;
  }
  if (!log.notice.empty()) Say(QString::fromStdString(log.notice));

  // ORVL_HOME, if set, replaces the application's folder as the home folder.
  const QString home = qEnvironmentVariable("ORVL_HOME", QCoreApplication::applicationDirPath());
  const std::filesystem::path folder = QDir(home).absolutePath().toStdString();
  QtScheduler scheduler(1);
  ReplaySocket socket;
  ReplayLobby lobby;
  QtSound sound;
  NullVideo video;
  NoProps props;
  NoWeb web;
  QtRandom random;
  QtSystem system(folder);
  ReplayWindow window;

  // The client holds the ports by reference; declared above it, they outlive it. Main window and
  // scheduler are wired to the client right after.
  Client client(Ports{scheduler, socket, lobby, window, sound, video, props, web, random, system});
  MainWindow main(client.scene);
  window.w = &main;
  main.client = &client;
  main.minimisesItself = true;
  scheduler.client = &client;
  if (Headless())
    client.diagnostics.sink = [](const std::string& why) {
      std::fprintf(stderr, "orvl: failure: %s\n", why.c_str());
    };

  replay::Driver driver(client, std::move(log));
  const QString name = QFileInfo(options.file).fileName();
  ReplayBar bar(driver, name, &main);
  bar.close = [&main] { main.close(); };
  BarKeys keys(bar, main);
  // Installed on the whole application so keys reach the bar whatever widget has focus.
  qApp->installEventFilter(&keys);

  driver.clockScale = [&scheduler](double s) { scheduler.SetScale(s); };
  // While seeking, scene changes are not painted; the end of a seek paints once.
  driver.seeking = [&](bool on) {
    // A jump shows only where it lands.
    window.painting = !on;
    if (!on) main.SceneChanged();
  };
  client.handEnded = HandEndDumper([&client] { return client.scene.Dump(); }, [&client] { return client.st.juNum; });
  SceneDumper dumper([&client] { return client.scene.Dump() + client.StateDump(); }, [&main] { main.close(); });
  std::unique_ptr<InputScript> script;
  // Headless runs are driven by an input script on the table that can dump the scene.
  if (Headless()) script = std::make_unique<InputScript>(main.table(), dumper);

  // Sounds load once the event loop runs.
  QTimer::singleShot(0, &main, [&sound] { sound.Load(); });
  // Start may end the client at once; then the scene is dumped and its exit code returned without
  // entering the event loop.
  driver.Start();
  if (client.Ended()) {
    dumper.WriteNow();
    return client.ExitCode();
  }
  driver.SetSpeed(options.speed);
  driver.SetPlaying(options.play);
  // The bar goes 2 pixels below the table, or over its top edge when no frame is drawn; its height
  // is kBarHeight - 6 = 28.
  auto place = [&] {
    const QRect table = main.table().geometry();
    if (client.geometry.frameDrawn)
      bar.setGeometry(table.x(), table.y() + table.height() + 2, table.width(), kBarHeight - 6);
    else
      bar.setGeometry(table.x(), table.y(), table.width(), kBarHeight - 6);
    bar.raise();
    bar.show();
  };
  place();

  // Only a headless run at maximum speed closes by itself at the end; others wait for the user.
  const bool endByItself = Headless() && options.speed == replay::Driver::kMaxSpeed;
  QString shown;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // No tick while the client has ended or the scheduler is holding.
    if (client.Ended() || scheduler.Holding()) return;
    driver.Tick();
    const bool fast = driver.Seeking() || (driver.Playing() && driver.Speed() == replay::Driver::kMaxSpeed);
    // Interval 0 runs the next tick as soon as the event loop is free.
    tick.setInterval(fast ? 0 : kTickMs);
    if (endByItself && driver.Finished()) {
      tick.stop();
      main.close();
      return;
    }
    const QString caption = QStringLiteral("回放 %1 — %2").arg(name, bar.Position());
    // The caption is set only when it changes.
    if (caption != shown) {
      shown = caption;
      main.setWindowTitle(caption);
      main.SetPaintedCaption(caption);
    }
    // The bar is not refreshed during a seek; the first tick after it shows where the jump landed.
    if (!driver.Seeking()) bar.Refresh();
    place();
  });
  tick.start(kTickMs);

  // If the client ended before the loop, the event loop is skipped; OnClose runs only for a client
  // that had not ended.
  const int code = client.Ended() ? client.ExitCode() : qApp->exec();
  if (!client.Ended()) client.OnClose();
  dumper.WriteNow();
  return code;
}

}  // namespace orvl::shell

#pragma once
// The platform ports implemented with Qt: timers and waits, the TCP socket, the lobby
// channel, message boxes, sound, web panels, the props plug-in, randomness and the machine.
#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QLibrary>
#include <QUrl>
#include <QTcpSocket>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>
#include <memory>
#include <optional>

#include "lobby_channel.h"
#include "platform/null_video.h"
#include "platform/ports.h"

namespace orvl {
class Client;
}

namespace orvl::shell {

class MainWindow;

// How many times faster the shell's clock runs, from ORVL_TIME_SCALE: a positive number.
std::optional<double> ParseTimeScale(const QByteArray& text);
// 1 when ORVL_TIME_SCALE is unset; an invalid value is ignored with one line on standard error.
double TimeScaleFromEnvironment();

// Timers and waits on Qt's event loop. With a time scale above 1 (tests) every timer, wait,
// hold and the clock itself run that many times faster; the core never knows.
class QtScheduler : public Scheduler {
 public:
  explicit QtScheduler(double scale = 1);
  double Now() override { return base_ + (clock_.nsecsElapsed() - mark_) / 1e9 * scale_; }
  void StartTimer(TimerId id, int ms) override;
  void StopTimer(TimerId id) override;
  bool IsTimerRunning(TimerId id) override;
  void WaitWithEvents(double seconds) override;
  void Hold(double seconds) override;
  bool Holding() const { return holding_ > 0; }
  double Scale() const { return scale_; }
  // A new speed from now on (a replay's speed); the clock goes on from where it stands.
  void SetScale(double scale);

  Client* client = nullptr;
  // Called when the last hold ends, so that what arrived during it is handled next.
  std::function<void()> onHoldEnd;
  // Called after each timer event: the pump may have made room for more received bytes.
  std::function<void()> afterTimer;

 private:
  // Real milliseconds of `ms` on the scaled clock.
  int RealMs(double ms) const;

  double scale_;
  QElapsedTimer clock_;
  double base_ = 0;
  qint64 mark_ = 0;
  std::array<std::unique_ptr<QTimer>, static_cast<std::size_t>(TimerId::Count)> timers_;
  int holding_ = 0;
  // Timers that came due during a hold: each fires once as soon as the hold ends, so that a
  // hold never costs a timer a whole period (the reconnection's delay and attempts).
  std::vector<TimerId> missed_;
  void Fire(TimerId id);
};

class QtSocket : public Socket {
 public:
  explicit QtSocket(QtScheduler& sched);
  ~QtSocket() {
    sched_.onHoldEnd = nullptr;
    sched_.afterTimer = nullptr;
  }
  void SetRemote(const std::string& host, std::uint16_t port) override;
  void Connect() override;
  void Close() override;
  SocketState State() override;
  void Send(std::span<const std::uint8_t> bytes) override;
  // Delivers the received bytes that the client's rings can take now; the rest stays in
  // the socket, and TCP flow control holds back the peer.
  void Drain();

  Client* client = nullptr;

 private:
  QtScheduler& sched_;
  QTcpSocket socket_;
  QString host_;
  quint16 port_ = 0;
  bool deferred_ = false;
  // After the peer closed: what it sent last, still to be read. The client sees the link
  // closed only once it has read everything, as a reader of a TCP stream would.
  QByteArray unread_;
  bool peerClosed_ = false;
  bool closing_ = false;  // within Close
};

class QtLobby : public Lobby {
 public:
  bool Exists(const std::string& title) override { return channel.Find(title); }
  void Restore(const std::string& title) override { channel.Send(title, "RESTORE"); }
  void Minimize(const std::string& title) override { channel.Send(title, "MINIMIZE"); }
  void Post(const std::string& title, int message) override {
    channel.Send(title, "POST " + QByteArray::number(message));
  }
  LobbyChannel channel;
};

class SoundOutput;

// Where a sound output can show itself: a PulseAudio server named in the environment, the
// socket of the user's sound server (PulseAudio, or PipeWire's service of it) under the
// runtime folder, or an ALSA playback device that a server can be started on.
struct SoundPlaces {
  QString pulseServer = qEnvironmentVariable("PULSE_SERVER");
  QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  QString devices = QStringLiteral("/dev/snd");
};
bool HasSoundOutput(const SoundPlaces& where = {});

// Sound through the orvlsound module. Until Load() (the client calls it once the first frame
// is on the screen) what is asked for is kept: the effect and the music that should be playing
// start when the module is in. On a machine with no sound output the module, and the sound
// stack it brings, stays out; later requests look again.
class QtSound : public SoundDevice {
 public:
  QtSound();
  ~QtSound() override;
  bool Open() override { return true; }
  void Play(const std::filesystem::path& wav, bool loop, int volume) override;
  void Stop() override;
  void SetVolume(int volume) override;
  void PlayMusic(const std::filesystem::path& wav, int volume) override;
  void StopMusic() override;
  void Close() override {
    Stop();
    StopMusic();
  }
  // Loads the module (once; a module that cannot load leaves the client silent, with one line
  // on standard error) and starts what was asked for meanwhile; without a sound output, only
  // once one shows up.
  void Load();
  // Takes `output` as the sound stack (Load's module, or a test's) and starts what was asked for.
  void Attach(std::unique_ptr<SoundOutput> output);
  bool Loaded() const { return output_ != nullptr; }

 private:
  struct Voice {
    QUrl wav;  // empty: silent
    bool loop = false;
    double volume = 1;
  };
  // Load() was called while no output was there.
  void LoadWhenAnOutputShows();
  Voice effect_, music_;
  bool tried_ = false;
  bool waiting_ = false;
  QElapsedTimer looked_;  // since the folders were last read for an output
  // Never unloaded: a sound still loading on Qt's threads would run code that is gone.
  QLibrary module_;
  std::unique_ptr<SoundOutput> output_;
};

// Loads plugin/tools/Varnel.so from the program folder with dlopen.
class DlPropsLoader : public PropsLoader {
 public:
  explicit DlPropsLoader(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~DlPropsLoader() override;
  bool FilesPresent() override;
  std::unique_ptr<Varnel> Create() override;

 private:
  std::filesystem::path folder_;
  void* handle_ = nullptr;
};

class QtWeb : public Web {
 public:
  void Navigate(WebPanel panel, const std::string& url) override;
  void SetVisible(WebPanel panel, bool visible) override;
  void OpenExternal(const std::string& urlOrFolder) override;
  MainWindow* window = nullptr;
};

class QtRandom : public Random {
 public:
  double Next() override;
};

class QtSystem : public System {
 public:
  explicit QtSystem(std::filesystem::path folder) : folder_(std::move(folder)) {}
  int ScreenWidth() override;
  int ScreenHeight() override;
  bool AcquireInstanceLock(const std::filesystem::path& folder) override;
  std::filesystem::path ProgramFolder() override { return folder_; }
  // The per-user data location with orvl/ (~/.local/share/orvl).
  std::filesystem::path UserFolder() override;
  // What the system says for this user: root may write where the permissions say no.
  bool IsWritable(const std::filesystem::path& folder) override;
  int SecondsOfDay() override;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace orvl::shell

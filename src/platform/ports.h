#pragma once
// Everything the core asks of the platform. The Qt shell implements these with real
// windows, sockets and timers; tests use the fake platform with virtual time.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/props.h"
#include "platform/video.h"

namespace orvl {

enum class TimerId {
  Bong,            // the 50 ms pump
  KeepAlive,       // 5 s keep-alive while waiting for a table
  ChatGate,        // 800 ms chat rate limit
  Props,           // 50 ms props display
  VideoRedraw,     // 30 ms
  VideoZoom,       // 100 ms
  ReconnectTick,   // 1 s reconnection countdown
  ReconnectRetry,  // 3 s reconnection attempt
  Count
};

// Time, timers and the two kinds of wait.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Monotonic seconds; never jumps at midnight.
  virtual double Now() = 0;
  virtual void StartTimer(TimerId id, int ms) = 0;
  virtual void StopTimer(TimerId id) = 0;
  virtual bool IsTimerRunning(TimerId id) = 0;
  // Waits while timers, socket and window events keep being handled.
  virtual void WaitWithEvents(double seconds) = 0;
  // Waits without handling timers, socket or input; the window keeps repainting.
  virtual void Hold(double seconds) = 0;
};

enum class SocketState { Closed, Connecting, Connected, Closing };

// The TCP client link to the game server (or the proxy in front of it). Arrived bytes and
// the peer's close come back as Client::OnSocketData and Client::OnSocketClosed.
class Socket {
 public:
  virtual ~Socket() = default;
  virtual void SetRemote(const std::string& host, std::uint16_t port) = 0;
  virtual void Connect() = 0;
  virtual void Close() = 0;
  virtual SocketState State() = 0;
  virtual void Send(std::span<const std::uint8_t> bytes) = 0;
  bool IsConnected() { return State() == SocketState::Connected; }
};

// The channel to the lobby program, looked up by its exact title. Its messages to the
// client arrive as Client::OnLobbyMessage.
class Lobby {
 public:
  virtual ~Lobby() = default;
  virtual bool Exists(const std::string& title) = 0;
  virtual void Restore(const std::string& title) = 0;
  virtual void Minimize(const std::string& title) = 0;
  virtual void Post(const std::string& title, int message) = 0;
};

enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

struct Geometry {
  int windowX = 0, windowY = 0, windowW = 0, windowH = 0;
  int tableX = 0, tableY = 0, tableW = 0, tableH = 0;
  bool frameDrawn = false;
};

// The main window and message boxes.
class Window {
 public:
  virtual ~Window() = default;
  virtual Answer MessageBox(const std::string& title, const std::string& text,
                            Buttons buttons = Buttons::Ok) = 0;
  virtual void SetGeometry(const Geometry& g) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void Show() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  // Raises the window above the others once, without keeping it there.
  virtual void BringToTop() = 0;
  virtual bool IsMinimized() = 0;
  virtual bool IsMaximized() = 0;
  // The scene changed; repaint when convenient.
  virtual void SceneChanged() = 0;
  // Ends the program after the current event (the shutdown sequence has already run).
  virtual void Quit(int code) = 0;
};

// One WAV sound at a time, once or looped; background music on its own channel.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  virtual bool Open() = 0;
  // volume 0..100, linear; a file that cannot be loaded plays nothing.
  virtual void Play(const std::filesystem::path& wav, bool loop, int volume) = 0;
  virtual void Stop() = 0;
  // Changes the volume (0..100) of the sound that plays now.
  virtual void SetVolume(int volume) = 0;
  virtual void PlayMusic(const std::filesystem::path& wav, int volume) = 0;
  virtual void StopMusic() = 0;
  virtual void Close() = 0;
};

enum class WebPanel { Advert, Shuffle };

// Lightweight page views that never run downloaded code, and the system's URL handler.
// A panel that fails to load reports back through Client::OnWebPanelFailed.
class Web {
 public:
  virtual ~Web() = default;
  virtual void Navigate(WebPanel panel, const std::string& url) = 0;
  virtual void SetVisible(WebPanel panel, bool visible) = 0;
  virtual void OpenExternal(const std::string& urlOrFolder) = 0;
};

class Random {
 public:
  virtual ~Random() = default;
  // Uniform in [0, 1).
  virtual double Next() = 0;
};

// Facts about the machine and the program's place on it.
class System {
 public:
  virtual ~System() = default;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // True when no other client keeps its files in `folder`; the lock lasts for the process.
  virtual bool AcquireInstanceLock(const std::filesystem::path& folder) = 0;
  // Where the program and its read-only files are; the client reads its files from here.
  virtual std::filesystem::path ProgramFolder() = 0;
  // The user's own folder for the files the client writes, used when the program folder is
  // read-only (an installed copy); empty when the system names none.
  virtual std::filesystem::path UserFolder() = 0;
  // Whether the program may create files in `folder`.
  virtual bool IsWritable(const std::filesystem::path& folder) = 0;
  // The local time of day in seconds since midnight, for notices that tell the time.
  virtual int SecondsOfDay() = 0;
};

// All ports together, as the Client receives them.
struct Ports {
  Scheduler& scheduler;
  Socket& socket;
  Lobby& lobby;
  Window& window;
  SoundDevice& sound;
  VideoComponent& video;
  PropsLoader& props;
  Web& web;
  Random& random;
  System& system;
};

}  // namespace orvl

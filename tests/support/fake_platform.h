#pragma once
// A platform for tests: virtual time with ordered timers, a recording socket, lobby, window
// and sound device. Nothing sleeps; a 15-second countdown runs in microseconds.
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "client/client.h"
#include "wire/frame.h"
#include "platform/null_video.h"
#include "platform/ports.h"

namespace orvl::test {

class FakeSocket;

class FakeScheduler : public Scheduler {
 public:
  double Now() override { return now; }
  void StartTimer(TimerId id, int ms) override;
  void StopTimer(TimerId id) override;
  bool IsTimerRunning(TimerId id) override;
  void WaitWithEvents(double seconds) override { Advance(seconds); }
  // Timers stand still, but the outside world does not: arrivals due meanwhile happen.
  void Hold(double seconds) override;

  // Moves virtual time on, firing every due timer and arrival in time order.
  void Advance(double seconds);
  // Something from outside (a lobby message, socket data) happens at virtual time `when`,
  // during a wait or a hold alike.
  void At(double when, std::function<void()> arrival) {
    arrivals_.emplace(when, std::move(arrival));
  }

  // After each timer event the client reads what its rings can take of the socket's
  // unread bytes, as the shell does.
  void ReadInbound();

  Client* client = nullptr;
  FakeSocket* socket = nullptr;
  double now = 1000.0;
  double held = 0;  // total time spent in holds

 private:
  struct Timer {
    int ms = 0;
    double due = 0;
    bool running = false;
    std::uint64_t order = 0;
  };
  // Fires the arrivals due by `end`, in time order; false when the client ended.
  bool Arrivals(double end);

  std::map<TimerId, Timer> timers_;
  std::multimap<double, std::function<void()>> arrivals_;
  std::uint64_t nextOrder_ = 0;
};

class FakeSocket : public Socket {
 public:
  void SetRemote(const std::string& h, std::uint16_t p) override {
    host = h;
    port = p;
  }
  void Connect() override {
    ++connects;
    state = autoConnect ? SocketState::Connected : SocketState::Connecting;
  }
  void Close() override {
    ++closes;
    state = SocketState::Closed;
    inbound.clear();
  }
  SocketState State() override { return state; }
  void Send(std::span<const std::uint8_t> bytes) override {
    raw.insert(raw.end(), bytes.begin(), bytes.end());
  }
  // The whole frames sent so far.
  std::vector<wire::Frame> Frames() const;

  std::string host;
  std::uint16_t port = 0;
  SocketState state = SocketState::Closed;
  bool autoConnect = false;
  int connects = 0, closes = 0;
  std::vector<std::uint8_t> raw;
  // Bytes the peer sent that the client has not read yet, as the kernel keeps them.
  std::vector<std::uint8_t> inbound;
};

class FakeLobby : public Lobby {
 public:
  bool Exists(const std::string& t) override { return exists && (title.empty() || t == title); }
  void Restore(const std::string& t) override { restores.push_back(t); }
  void Minimize(const std::string& t) override { minimizes.push_back(t); }
  void Post(const std::string& t, int m) override { posted.push_back(m); }

  bool exists = true;
  std::string title;  // empty: any title exists
  std::vector<std::string> restores, minimizes;
  std::vector<int> posted;
};

class FakeWindow : public Window {
 public:
  Answer MessageBox(const std::string& title, const std::string& text, Buttons) override {
    boxes.emplace_back(title, text);
    return Answer::Ok;
  }
  void SetGeometry(const Geometry& g) override { geometry = g; }
  void SetCaption(const std::string& c) override { caption = c; }
  void Show() override { shown = true; }
  void Minimize() override { minimized = true; }
  void Restore() override { minimized = maximized = false; }
  void BringToTop() override { ++raised; }
  bool IsMinimized() override { return minimized; }
  bool IsMaximized() override { return maximized; }
  void SceneChanged() override {
    if (failRepaints) throw std::runtime_error("repaint failed");
    ++repaints;
  }
  void Quit(int code) override { quitCode = code; }

  std::vector<std::pair<std::string, std::string>> boxes;
  Geometry geometry;
  std::string caption;
  bool shown = false, minimized = false, maximized = false;
  int repaints = 0;
  int raised = 0;
  bool failRepaints = false;  // every repaint request throws, as a broken window would
  int quitCode = -1;  // -1: never asked to quit
};

class FakeSound : public SoundDevice {
 public:
  bool Open() override { return openOk; }
  void Play(const std::filesystem::path& wav, bool loop, int v) override {
    if (failPlay) throw std::runtime_error("sound buffer failed");
    played.push_back(wav.filename().string() + (loop ? " loop" : ""));
    paths.push_back(wav);
    volume = v;
  }
  void Stop() override { ++stops; }
  void SetVolume(int v) override { volume = v; }
  void PlayMusic(const std::filesystem::path& wav, int) override {
    music.push_back(wav.filename().string());
  }
  void StopMusic() override {}
  void Close() override {}

  bool openOk = true;
  bool failPlay = false;  // every Play throws, as a broken device would
  std::vector<std::string> played, music;
  std::vector<std::filesystem::path> paths;  // full paths of what played
  int stops = 0;
  int volume = -1;  // of the current sound
};

// A scripted video component: records what the client asks of it; links answer with
// `linkAnswer`, the camera with `cameraResult` (no camera unless a test says otherwise).
class FakeVideo : public VideoComponent, public P2PSocket, public VCap {
 public:
  struct FakeView : VShow {
    void ShowFrame(const VideoBytes& f) override { shown.push_back(f); }
    void SetSwitches(bool, bool) override {}
    void Place(const ViewPlace& p) override { place = p; }
    void BringToFront() override {}
    std::vector<VideoBytes> shown;
    ViewPlace place;
  };

  void SetEvents(VideoEvents* e) override { events = e; }
  P2PSocket& Socket() override { return *this; }
  VCap& Camera() override { return *this; }
  VShow& View(int index) override { return views.at(static_cast<std::size_t>(index)); }

  void SetVideoHost(const std::string& h) override { host = h; }
  void SetVideoPort(int p) override { port = p; }
  void SetUserCount(int n) override { users = n; }
  void SetCredential(const std::string& c) override { credential = c; }
  void Login(const std::string& name) override { logins.push_back(name); }
  void Logout() override {
    ++logouts;
    for (int s = 1; s <= 3; ++s) user[static_cast<std::size_t>(s)].clear(), state[static_cast<std::size_t>(s)] = 0;
  }
  void Connect(int slot, const std::string& name) override {
    connects.emplace_back(slot, name);
    user.at(static_cast<std::size_t>(slot)) = name;
    state.at(static_cast<std::size_t>(slot)) = linkAnswer;
  }
  void Disconnect(int slot) override {
    disconnects.push_back(slot);
    user.at(static_cast<std::size_t>(slot)).clear();
    state.at(static_cast<std::size_t>(slot)) = 0;
  }
  std::string UserID(int slot) override { return slot >= 1 && slot <= 3 ? user[static_cast<std::size_t>(slot)] : ""; }
  int LinkState(int slot) override { return slot >= 1 && slot <= 3 ? state[static_cast<std::size_t>(slot)] : 0; }
  void SendFormat(int slot, const VideoBytes&) override { formats.push_back(slot); }
  void SendSetting(int slot, int) override { settings.push_back(slot); }
  void SendVideoFrame(int slot, const VideoBytes& f) override { sent.emplace_back(slot, f); }

  void Prepare() override {}
  void SetSwitches(bool, bool, bool) override {}
  void SetFrameSetting(int) override {}
  int StartCapture() override {
    ++captures;
    capturing = cameraResult == 0;
    return cameraResult;
  }
  void StopCapture() override {
    ++stops;
    capturing = false;
  }
  void Release() override {}
  VideoBytes Format() override { return {1, 2, 3}; }
  void Place(const ViewPlace& p) override { local = p; }
  void BringToFront() override {}

  VideoEvents* events = nullptr;
  std::string host, credential;
  int port = 0, users = 0;
  int linkAnswer = 1;    // the state a new link has at once
  int cameraResult = 1;  // StartCapture's answer: 1 no camera
  std::vector<std::string> logins;
  int logouts = 0, captures = 0, stops = 0;
  bool capturing = false;
  std::array<std::string, 4> user{};
  std::array<int, 4> state{};
  std::vector<std::pair<int, std::string>> connects;
  std::vector<int> disconnects, formats, settings;
  std::vector<std::pair<int, VideoBytes>> sent;
  std::array<FakeView, kViews> views{};
  ViewPlace local;
};

// A props plug-in that records the instruction numbers of the frames and the states it is
// told; with `fail` set a frame makes it throw.
class RecordingVarnel : public Varnel {
 public:
  bool Initdll(const std::string&, const std::string&, const std::string&, std::uintptr_t,
               const std::string&, int, int) override { return true; }
  bool GetBaoInfo(BoxInfo&) override { return false; }
  bool SetUserinfo(const std::string&, const std::string&, int, int, bool, int,
                   const std::string&, const std::string&) override { return true; }
  void ClearUser(int) override {}
  void Ainit(const std::string&) override {}
  void Rec_MSG(const std::array<std::uint8_t, 272>& frame) override {
    if (fail) throw std::runtime_error("plug-in failure");
    received.push_back(frame[wire::off::kNumberLo]);
  }
  void rec_state(int kind, bool flag, int) override { states.emplace_back(kind, flag); }
  int CheckSendBuff() override { return 0; }
  bool GetSendBuff(SendItem&) override { return false; }
  int GetScoreInfo(ScoreInfo&) override { return 0; }
  void InitShowEnd() override {}
  void InitShowNext(bool) override {}
  void ShowGif(int, bool) override {}
  void SetKeyDown(int key) override { keys.push_back(key); }
  void setbankstate(int state) override { bankStates.push_back(state); }
  bool ShowQmVideo(int, bool, int) override { return false; }
  void FixBuffPos() override {}
  void UpdataMyProp(bool) override {}
  void InitExit(int) override {}

  bool fail = false;
  std::vector<int> received;
  std::vector<std::pair<int, bool>> states;
  std::vector<int> keys;  // SetKeyDown
  std::vector<int> bankStates;
};

// No plug-in unless a test gives the files and a way to make one.
class FakeProps : public PropsLoader {
 public:
  bool FilesPresent() override { return files; }
  std::unique_ptr<Varnel> Create() override {
    ++creations;
    return make ? make() : nullptr;
  }
  bool files = false;
  std::function<std::unique_ptr<Varnel>()> make;
  int creations = 0;
};

class FakeWeb : public Web {
 public:
  void Navigate(WebPanel p, const std::string& url) override { pages.emplace_back(p, url); }
  void SetVisible(WebPanel p, bool v) override { visible[p] = v; }
  void OpenExternal(const std::string& url) override { opened.push_back(url); }

  std::vector<std::pair<WebPanel, std::string>> pages;
  std::map<WebPanel, bool> visible;
  std::vector<std::string> opened;
};

class FakeRandom : public Random {
 public:
  double Next() override {
    if (values.empty()) return 0.5;
    double v = values.front();
    values.pop_front();
    return v;
  }
  std::deque<double> values;
};

class FakeSystem : public System {
 public:
  FakeSystem();
  ~FakeSystem() override;
  int ScreenWidth() override { return width; }
  int ScreenHeight() override { return height; }
  bool AcquireInstanceLock(const std::filesystem::path& f) override {
    lockedFolder = f;
    return lockFree;
  }
  std::filesystem::path ProgramFolder() override { return folder; }
  std::filesystem::path UserFolder() override { return userFolder; }
  // Only what the test says: as root, the real folders are all writable.
  bool IsWritable(const std::filesystem::path& f) override { return f != folder || folderWritable; }
  int SecondsOfDay() override { return secondsOfDay; }

  int width = 1280, height = 1024;
  int secondsOfDay = 9 * 3600 + 5 * 60 + 7;
  bool lockFree = true;
  std::filesystem::path lockedFolder;
  std::filesystem::path folder;  // a fresh temporary folder per instance
  bool folderWritable = true;
  // Beside it, not made yet.
  std::filesystem::path userFolder;
};

struct FakePlatform {
  FakePlatform() { scheduler.socket = &socket; }
  FakePlatform(const FakePlatform&) = delete;
  FakeScheduler scheduler;
  FakeSocket socket;
  FakeLobby lobby;
  FakeWindow window;
  FakeSound sound;
  FakeVideo video;
  FakeProps props;
  FakeWeb web;
  FakeRandom random;
  FakeSystem system;

  Ports ports() {
    return Ports{scheduler, socket, lobby, window, sound, video, props, web, random, system};
  }
};

// A client on the fake platform.
struct TestClient {
  FakePlatform fake;
  std::unique_ptr<Client> client;

  TestClient() : client(std::make_unique<Client>(fake.ports())) { fake.scheduler.client = client.get(); }
  // With ORVL_TEST_SCENE_DUMPS naming a folder, the client's last scene and state dumps are
  // written there: a change that must not alter behaviour compares two runs' folders.
  ~TestClient();
  Client* operator->() { return client.get(); }
  Client& operator*() { return *client; }

  // A player's command line with the given account and robot switch.
  static std::string PlayerLine(const std::string& account = "alice", int robot = 0);
  // Starts the client with a connected socket.
  void StartConnected(const std::string& line = PlayerLine());
  // Puts bytes on the wire towards the client.
  void Receive(const wire::Frame& f) { client->OnSocketData(f); }
  // Puts bytes on the wire in one go: the client reads what fits now and the rest as its
  // rings empty.
  void Burst(std::span<const std::uint8_t> bytes) {
    fake.socket.inbound.insert(fake.socket.inbound.end(), bytes.begin(), bytes.end());
    fake.scheduler.ReadInbound();
  }
  // Runs the pump for n ticks of 50 ms.
  void Ticks(int n) { fake.scheduler.Advance(0.05 * n + 1e-9); }
};

}  // namespace orvl::test

/*
 * Starts an orvl-server on loopback with short test timings and reads its real ports from its
 * output, then seats players. Each seat gets a private copy of the game folder, a named pipe for
 * input and a lobby in robot mode that starts the client. Orders are written to that pipe. Scenes
 * come from sending "dump" and waiting for scene.txt to appear. The Server must have found its
 * port, which stays 0 otherwise, before a Seat is built from it.
 */
#include "e2e/table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orvl::e2e {

using namespace std::chrono_literals;

namespace {
// Goes through a stream so that a scale of 20 is written "20" and 2.5 "2.5", without the six
// decimals std::to_string gives a double.
std::string Number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace

Server::Server(ServerOptions o) : timeScale(o.timeScale) {
  // The grace lets a client's own countdown act before the server plays for it; a busy
  // machine slows the clients in real time, so it stays ten real seconds when scaled (up to
  // the server's bound of 60 s on its own clock).
  const int graceMs = o.graceMs >= 0 ? o.graceMs : static_cast<int>(std::min(60000.0, 10000 * o.timeScale));
  // Port 0 and video port 0 let the system pick free ports; the real ones are read from the
  // server's output below.
  std::vector<std::string> args{"--port", "0", "--demo-accounts", dir.string(), "--robots",
                                std::to_string(o.robots), "--robot-ms", std::to_string(o.robotMs), "--turn-seconds",
                                "2", "--grace-ms", std::to_string(graceMs), "--start-seconds", "1",
                                "--continue-seconds", std::to_string(o.continueSeconds),
                                "--hands", std::to_string(o.hands), "--record",
                                (dir / "record.txt").string(), "--video-port", "0"};
  args.insert(args.end(), o.extraArgs.begin(), o.extraArgs.end());
  if (o.reconnectSeconds >= 0) {
    args.push_back("--reconnect-seconds");
    args.push_back(std::to_string(o.reconnectSeconds));
  }
  if (o.timeScale != 1) {
    args.push_back("--time-scale");
    args.push_back(Number(o.timeScale));
  }
  process = std::make_unique<Process>(o.program.empty() ? GameDir() / "orvl-server" : o.program,
                                      std::move(args));
  // If "listening on" does not show within 20 s, port and videoPort stay 0; callers check port
  // before using it.
  if (!process->WaitForOutput("listening on", 20s)) return;
  std::smatch m;
  const std::string out = process->Output();
  if (std::regex_search(out, m, std::regex("listening on [0-9.]+:([0-9]+)")))
    port = std::stoi(m[1]);
  if (std::regex_search(out, m, std::regex("video relay on [0-9.]+:([0-9]+)")))
    videoPort = std::stoi(m[1]);
}

Server::~Server() {
  process->Stop(10s);
  // What the server saw (drops, refusals) explains most failures of a match.
  if (::testing::Test::HasFailure()) std::printf("orvl-server's output:\n%s\n", process->Output().c_str());
}

std::string Server::Credential(const std::string& account) const {
  std::smatch m;
  const std::string all = ReadFile(dir / "demo-credentials.txt");
  // Matches a line such as "player demo1 <hex>". The first match wins, and an unknown account
  // yields an empty string, which a Seat then passes on as ORVL_CREDENTIAL.
  const std::regex line("(?:player|spectator) " + account + " ([0-9a-f]+)");
  if (std::regex_search(all, m, line)) return m[1];
  return {};
}

std::string Server::Record() const { return ReadFile(dir / "record.txt"); }

Seat::Seat(const Server& server, const std::string& account, SeatOptions o) : account(account) {
  const auto game = GameDir() / "orvl";
  std::filesystem::copy(game, home, std::filesystem::copy_options::recursive |
                                        std::filesystem::copy_options::overwrite_existing);
  // Removing the lock and the records file means HandsRecorded counts only this seat's hands.
  std::filesystem::remove(home / "orvl.lock");
  std::filesystem::remove(home / "info.qm");
  // The pipe must exist before the lobby starts, because ORVL_INPUT names it; failure throws.
  if (::mkfifo((home / "input").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
  std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", "offscreen"},
                                         {"ORVL_HEADLESS", "1"},
                                         {"ORVL_HOME", home.string()},
                                         {"XDG_RUNTIME_DIR", home.string()},
                                         {"ORVL_INPUT", (home / "input").string()},
                                         {"ORVL_SCENE_DUMP", (home / "scene.txt").string()},
                                         {"ORVL_CREDENTIAL", server.Credential(account)}};
  // The lobby passes its environment on to the client it starts.
  if (server.timeScale != 1) env["ORVL_TIME_SCALE"] = Number(server.timeScale);
  // Each test's own relay, never another one's on the usual port.
  if (server.videoPort) env["ORVL_VIDEO_PORT"] = std::to_string(server.videoPort);
  // std::map::insert keeps existing keys, so o.env can add variables but never replaces the ones
  // set above.
  env.insert(o.env.begin(), o.env.end());
  std::vector<std::string> args{"--title", "lobby-" + account + "-" + std::to_string(::getpid()),
                                "--account", account, "--port",
                                std::to_string(o.port ? o.port : server.port), "--hidden",
                                "--robot", "--orders", "--client", (game / "orvl").string()};
  args.insert(args.end(), o.lobbyArgs.begin(), o.lobbyArgs.end());
  lobby = std::make_unique<Process>(GameDir() / "orvl-lobby", std::move(args), std::move(env));
}

std::string Seat::Records() const { return ReadFile(home / "info.qm"); }

int Seat::HandsRecorded() const {
  int n = 0;
  while (Records().find("[juNum:" + std::to_string(n + 1) + "]") != std::string::npos) ++n;
  return n;
}

void OrderAt(const std::filesystem::path& home, const std::string& line) {
  // The client holds the pipe open once it runs; until then there is nobody to read.
  const auto end = std::chrono::steady_clock::now() + 30s;
  int fd = -1;
  // A non-blocking open for writing fails on a FIFO that no one has open for reading, so this
  // retries every 50 ms for up to 30 s.
  while ((fd = ::open((home / "input").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if (std::chrono::steady_clock::now() > end) throw std::runtime_error("no client reads");
    std::this_thread::sleep_for(50ms);
  }
  const std::string text = line + "\n";
  // The order is one short write; a partial write is not retried.
  [[maybe_unused]] auto n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

std::string SceneAt(const std::filesystem::path& home) {
  const auto file = home / "scene.txt";
  // The old dump is removed first so the wait below only sees the file written for this order.
  std::filesystem::remove(file);
  OrderAt(home, "dump");
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  return ReadFile(file);
}

void Seat::Order(const std::string& line) { OrderAt(home, line); }

std::string Seat::Scene() { return SceneAt(home); }

std::string Seat::WaitForScene(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Each poll sends a fresh "dump" order and rereads the file; the last scene is returned even
    // on timeout.
    std::string scene = Scene();
    if (scene.find(text) != std::string::npos || std::chrono::steady_clock::now() > end)
      return scene;
    std::this_thread::sleep_for(200ms);
  }
}

std::optional<Box> Seat::RectOf(const std::string& scene, const std::string& name) {
  std::istringstream in(scene);
  for (std::string line; std::getline(in, line);) {
    // The name must be followed by a space, so "Speak" does not match a line starting "Speak(1)".
    // The rest of the line reads "x,y wxh".
    if (line.rfind(name + " ", 0) != 0) continue;
    Box r;
    if (std::sscanf(line.c_str() + name.size(), " %d,%d %dx%d", &r.x, &r.y, &r.w, &r.h) == 4)
      return r;
  }
  return std::nullopt;
}

void Seat::ClickOn(const std::string& name) {
  const auto r = RectOf(Scene(), name);
  if (!r) throw std::runtime_error("no element " + name);
  // Clicks the centre: a box at 100,40 of size 80x30 gives "click 140 55".
  Order("click " + std::to_string(r->x + r->w / 2) + " " + std::to_string(r->y + r->h / 2));
}

}  // namespace orvl::e2e

// The real client program: start-up to the first painted table (goal: under 150 ms) and
// its resident memory at a full table in the middle of a hand (goal: under 40 MB).
// orvl-server runs on 127.0.0.1 with robot seats; the client runs on a 1280 x 1024 screen,
// so it lays out the large 1024 x 768 table: offscreen, and for the start-up also on an X
// server of its own (Xvfb), as a person's window would open.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "launch/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path kGame = ORVL_BENCH_GAME_DIR;

using orvl::launch::Process;
using orvl::launch::ReadFile;

// A scratch folder with a copy of the program folder (and ../common beside it), so runs
// never write into the build; removed at the end.
struct Scratch {
  fs::path dir;
  Scratch() {
    dir = fs::temp_directory_path() / ("orvl-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);  // XDG_RUNTIME_DIR
    for (const char* sub : {"orvl", "common"})
      fs::copy(kGame / sub, dir / sub, fs::copy_options::recursive);
    fs::remove(dir / "orvl" / "orvl");
    // A screen large enough for the 1024 x 768 table.
    std::ofstream(dir / "screen.json")
        << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path Home() const { return dir / "orvl"; }
  // Leftovers of a previous run that ended badly.
  void Tidy() const {
    std::error_code ec;
    fs::remove(Home() / "orvl.lock", ec);
  }
};

// orvl-server on 127.0.0.1 with three robot seats and short waits.
struct Server {
  std::unique_ptr<Process> process;
  fs::path accounts;
  int port = 0;

  explicit Server(const Scratch& s) {
    accounts = s.dir / "accounts";
    fs::create_directories(accounts);
    process = std::make_unique<Process>(
        kGame / "orvl-server",
        std::vector<std::string>{"--port", "0", "--bind", "127.0.0.1", "--demo-accounts",
                                 accounts.string(), "--robots", "3", "--robot-ms", "100",
                                 "--turn-seconds", "3", "--start-seconds", "1",
                                 "--continue-seconds", "2"});
    auto p = process->WaitForLine(std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"), 20s);
    if (!p) throw std::runtime_error("orvl-server did not start: " + process->Output());
    port = std::stoi(*p);
  }
  ~Server() { process->Stop(); }

  std::string Credential(const std::string& account) const {
    std::smatch m;
    const std::string all = ReadFile(accounts / "demo-credentials.txt");
    if (std::regex_search(all, m, std::regex("player " + account + " ([0-9a-f]+)"))) return m[1];
    return {};
  }
  // The client's command line in robot mode, without a lobby.
  std::string CommandLine(const std::string& account) const {
    return account + "$" + Credential(account) + "$127.0.0.1$" + std::to_string(port) +
           "$本地$0$$0$$$1$$基准$0$0$";
  }
};

// Xvfb with a 1280 x 1024 screen on a display number it picks itself.
struct XServer {
  std::unique_ptr<Process> process;
  std::string display;

  XServer() {
    const fs::path xvfb = "/usr/bin/Xvfb";
    if (!fs::exists(xvfb)) throw std::runtime_error("Xvfb is not installed");
    process = std::make_unique<Process>(
        xvfb, std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp"});
    auto n = process->WaitForLine(std::regex("^([0-9]+)$"), 20s);
    if (!n) throw std::runtime_error("Xvfb did not start: " + process->Output());
    display = ":" + *n;
  }
  ~XServer() { process->Stop(); }
};

std::map<std::string, std::string> ClientEnv(const Scratch& s,
                                             std::map<std::string, std::string> extra) {
  if (!extra.count("QT_QPA_PLATFORM"))
    extra["QT_QPA_PLATFORM"] = "offscreen:configfile=" + (s.dir / "screen.json").string();
  extra["ORVL_HEADLESS"] = "1";
  extra["ORVL_HOME"] = s.Home().string();
  extra["XDG_RUNTIME_DIR"] = s.dir.string();
  return extra;
}

// From fork to the client's line at its first painted table frame. The client's own
// figure (measured from the kernel's process start time) is a counter. Arg 0: offscreen;
// arg 1: a window on Xvfb.
void BM_StartupToFirstPaint(benchmark::State& state) {
  Scratch scratch;
  Server server(scratch);
  std::unique_ptr<XServer> x;
  std::map<std::string, std::string> extra = {{"ORVL_EXIT_AFTER_FIRST_PAINT", "1"}};
  if (state.range(0) == 1) {
    try {
      x = std::make_unique<XServer>();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    extra["QT_QPA_PLATFORM"] = "xcb";
    extra["DISPLAY"] = x->display;
  }
  const auto env = ClientEnv(scratch, extra);
  const std::string line = server.CommandLine("demo1");
  double reported = 0, worst = 0;
  for (auto _ : state) {
    scratch.Tidy();
    const auto start = Clock::now();
    Process client(kGame / "orvl" / "orvl", {line}, env);
    auto ms = client.WaitForLine(std::regex("first paint after ([0-9]+) ms"), 20s);
    const std::chrono::duration<double> took = Clock::now() - start;
    if (!ms) {
      state.SkipWithError(("no first paint: " + client.Output()).c_str());
      break;
    }
    state.SetIterationTime(took.count());
    reported += std::stod(*ms);
    worst = std::max(worst, took.count() * 1000);
    if (!client.Wait(20s).has_value()) {
      state.SkipWithError("the client did not exit after its first paint");
      break;
    }
  }
  if (state.iterations() > 0) {
    state.counters["reported_ms"] = reported / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worst;
  }
}
BENCHMARK(BM_StartupToFirstPaint)
    ->ArgName("xvfb")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// A line of /proc/<pid>/status in kB, or -1.
double StatusKb(pid_t pid, const std::string& key) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string l; std::getline(in, l);)
    if (l.rfind(key + ":", 0) == 0) return std::stod(l.substr(key.size() + 1));
  return -1;
}

// A hand is under way when the whole set of 136 tiles is on the table and the own
// concealed row shows its standing faces (tile pictures 345..380).
bool HandInProgress(const std::string& dump) {
  static const std::regex tile(R"(^MJ_Image\(\d+\) \S+ \S+ shown pic=(\d+))");
  int shown = 0, standing = 0;
  std::istringstream in(dump);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (!std::regex_search(l, m, tile)) continue;
    ++shown;
    const int pic = std::stoi(m[1]);
    standing += pic >= 345 && pic <= 380;
  }
  return shown == 136 && standing >= 10;
}

// The scene dump the client writes on SIGUSR1.
std::string Dump(Process& client, const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  client.Signal(SIGUSR1);
  for (int i = 0; i < 100 && !fs::exists(file); ++i) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(50ms);  // let the writer finish
  return ReadFile(file);
}

// One client in robot mode with three server robots: the client's largest VmRSS over a
// dozen looks taken while a hand is under way (a hand may end and the next one continue
// the count), and its peak VmHWM. The time is until the first hand was seen.
void BM_ResidentMemoryMidHand(benchmark::State& state) {
  constexpr int kLooks = 12;
  Scratch scratch;
  const fs::path dumpFile = scratch.dir / "scene.txt";
  const auto env = ClientEnv(scratch, {{"ORVL_SCENE_DUMP", dumpFile.string()}});
  double rssKb = 0, hwmKb = 0;
  for (auto _ : state) {
    Server server(scratch);
    scratch.Tidy();
    const auto start = Clock::now();
    Process client(kGame / "orvl" / "orvl", {server.CommandLine("demo1")}, env);
    int looks = 0;
    std::chrono::duration<double> toHand{};
    while (looks < kLooks && Clock::now() - start < 120s && client.Running()) {
      std::this_thread::sleep_for(250ms);
      if (!HandInProgress(Dump(client, dumpFile))) continue;
      if (looks++ == 0) toHand = Clock::now() - start;
      rssKb = std::max(rssKb, StatusKb(client.pid(), "VmRSS"));
    }
    if (looks < kLooks) {
      state.SkipWithError(("no hand under way: " + client.Output()).c_str());
      break;
    }
    hwmKb = std::max(hwmKb, StatusKb(client.pid(), "VmHWM"));
    state.SetIterationTime(toHand.count());
    client.Stop();
  }
  state.counters["VmRSS_MB"] = rssKb / 1024;
  state.counters["VmHWM_MB"] = hwmKb / 1024;
}
BENCHMARK(BM_ResidentMemoryMidHand)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

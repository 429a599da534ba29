// The real client program: start-up to the first painted table (goal: under 300 ms) and
// its resident memory at a full table in the middle of a hand (goal: under 80 MB).
// orvl-server runs on 127.0.0.1 with robot seats; the client runs offscreen on a
// 1280 x 1024 screen, so it lays out the large 1024 x 768 table.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path kGame = ORVL_BENCH_GAME_DIR;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A started program whose standard output is read through a pipe, so a line is seen the
// moment it is written; standard error goes to a file.
class Child {
 public:
  Child(const fs::path& program, const std::vector<std::string>& args,
        const std::map<std::string, std::string>& env, const fs::path& errFile) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      if (!env.count(kv.substr(0, kv.find('=')))) envs.push_back(kv);
    }
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<std::string> argStore{program.string()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out[1], 1);
      if (err >= 0) ::dup2(err, 2);
      ::close(out[0]);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    if (Running()) {
      ::kill(pid_, SIGKILL);
      Wait(5s);
    }
    ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads standard output until a complete line matches; the first capture group, or
  // nullopt when the program ends or the time runs out first.
  std::optional<std::string> WaitForLine(const std::regex& re, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
      for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        std::smatch m;
        if (std::regex_search(line, m, re)) return m.size() > 1 ? m[1].str() : line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  bool Running() {
    if (ended_) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }
  bool Wait(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Running()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  // Asks for an orderly end, then forces it.
  void Stop() {
    if (!Running()) return;
    ::kill(pid_, SIGTERM);
    if (!Wait(10s)) ::kill(pid_, SIGKILL);
    Wait(5s);
  }
  void Signal(int sig) {
    if (Running()) ::kill(pid_, sig);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::string buffer_;
};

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
  std::unique_ptr<Child> process;
  fs::path accounts;
  int port = 0;

  explicit Server(const Scratch& s) {
    accounts = s.dir / "accounts";
    fs::create_directories(accounts);
    process = std::make_unique<Child>(
        kGame / "orvl-server",
        std::vector<std::string>{"--port", "0", "--bind", "127.0.0.1", "--demo-accounts",
                                 accounts.string(), "--robots", "3", "--robot-ms", "100",
                                 "--turn-seconds", "3", "--start-seconds", "1",
                                 "--continue-seconds", "2"},
        std::map<std::string, std::string>{}, s.dir / "server.err");
    auto p = process->WaitForLine(std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"), 20s);
    if (!p) throw std::runtime_error("orvl-server did not start: " + ReadFile(s.dir / "server.err"));
    port = std::stoi(*p);
  }
  ~Server() { process->Stop(); }

  std::string Credential(const std::string& account) const {
    std::smatch m;
    const std::string all = ReadFile(accounts / "accounts.txt");
    if (std::regex_search(all, m, std::regex("player " + account + " ([0-9a-f]+)"))) return m[1];
    return {};
  }
  // The client's command line in robot mode, without a lobby.
  std::string CommandLine(const std::string& account) const {
    return account + "$" + Credential(account) + "$127.0.0.1$" + std::to_string(port) +
           "$本地$0$$0$$$1$$基准$0$0$";
  }
};

std::map<std::string, std::string> ClientEnv(const Scratch& s,
                                             std::map<std::string, std::string> extra) {
  extra["QT_QPA_PLATFORM"] = "offscreen:configfile=" + (s.dir / "screen.json").string();
  extra["ORVL_HEADLESS"] = "1";
  extra["ORVL_HOME"] = s.Home().string();
  extra["XDG_RUNTIME_DIR"] = s.dir.string();
  return extra;
}

// From fork to the client's line at its first painted table frame. The client's own
// figure (measured from the kernel's process start time) is a counter.
void BM_StartupToFirstPaint(benchmark::State& state) {
  Scratch scratch;
  Server server(scratch);
  const auto env = ClientEnv(scratch, {{"ORVL_EXIT_AFTER_FIRST_PAINT", "1"}});
  const std::string line = server.CommandLine("demo1");
  double reported = 0, worst = 0;
  for (auto _ : state) {
    scratch.Tidy();
    const auto start = Clock::now();
    Child client(kGame / "orvl" / "orvl", {line}, env, scratch.dir / "client.err");
    auto ms = client.WaitForLine(std::regex("first paint after ([0-9]+) ms"), 20s);
    const std::chrono::duration<double> took = Clock::now() - start;
    if (!ms) {
      state.SkipWithError(("no first paint: " + ReadFile(scratch.dir / "client.err")).c_str());
      break;
    }
    state.SetIterationTime(took.count());
    reported += std::stod(*ms);
    worst = std::max(worst, took.count() * 1000);
    if (!client.Wait(20s)) {
      state.SkipWithError("the client did not exit after its first paint");
      break;
    }
  }
  if (state.iterations() > 0) {
    state.counters["reported_ms"] = reported / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worst;
  }
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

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
std::string Dump(Child& client, const fs::path& file) {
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
    Child client(kGame / "orvl" / "orvl", {server.CommandLine("demo1")}, env,
                 scratch.dir / "client.err");
    int looks = 0;
    std::chrono::duration<double> toHand{};
    while (looks < kLooks && Clock::now() - start < 120s && client.Running()) {
      std::this_thread::sleep_for(250ms);
      if (!HandInProgress(Dump(client, dumpFile))) continue;
      if (looks++ == 0) toHand = Clock::now() - start;
      rssKb = std::max(rssKb, StatusKb(client.pid(), "VmRSS"));
    }
    if (looks < kLooks) {
      state.SkipWithError(("no hand under way: " + ReadFile(scratch.dir / "client.err")).c_str());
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

// The video relay under the load of 50 tables of four players, each sending its camera's
// JPEG frames to its three table-mates ten times a second on loopback: frames relayed a
// second and the relay's CPU. Also the bytes of one frame on the wire against its BMP image
// (57,654 bytes), and the cost of the two conversions.
#include <functional>
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <QGuiApplication>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "qt_video.h"
#include "relay/relay.h"

namespace {

using orvl::VideoBytes;
namespace relay = orvl::server::relay;

// Function-local statics give one application object for the whole process, built on the first
// call; argc and argv are static because Qt keeps references to them for the application's
// lifetime. The platform variable only matters before that first construction.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "bench_video";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

// Creates the application before any Qt image work; the fixed arguments give every benchmark the
// same picture.
VideoBytes CameraBmp() {
  App();
  return orvl::shell::ToBmp(orvl::shell::FakeCameraFrame(QStringLiteral("demo1"), 1234));
}

// The last JPEG outlives the loop so its size can be reported against the BMP.
void BM_FrameToJpeg(benchmark::State& state) {
  const VideoBytes bmp = CameraBmp();
  QByteArray jpeg;
  for (auto _ : state) {
    jpeg = orvl::shell::BmpToJpeg(bmp);
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["bmp_bytes"] = static_cast<double>(bmp.size());
  // On the wire: the 4-byte length, the type, the slot and the JPEG.
  state.counters["wire_bytes"] = static_cast<double>(jpeg.size() + 6);
  // For example, a 5,000-byte JPEG gives 5,006 wire bytes and a ratio of 5,006 / 57,654, about
  // 0.087.
  state.counters["ratio"] = static_cast<double>(jpeg.size() + 6) / static_cast<double>(bmp.size());
}
BENCHMARK(BM_FrameToJpeg)->Unit(benchmark::kMicrosecond);

// The JPEG is made once outside the loop, so only decoding is timed.
void BM_JpegToFrame(benchmark::State& state) {
  const QByteArray jpeg = orvl::shell::BmpToJpeg(CameraBmp());
  for (auto _ : state) benchmark::DoNotOptimize(orvl::shell::JpegToBmp(jpeg).data());
}
BENCHMARK(BM_JpegToFrame)->Unit(benchmark::kMicrosecond);

// Names look like "t3p2" (table 3, seat 2); the same-table hook below compares the part before the
// first 'p'.
std::string Name(int table, int seat) { return "t" + std::to_string(table) + "p" + std::to_string(seat); }

// A message is a 4-byte big-endian length counting the type byte and the body, then the type, then
// the body. For example, a 10-byte body gives length 11, sent as 00 00 00 0B.
std::vector<std::uint8_t> Message(std::uint8_t type, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> m;
  const std::size_t len = body.size() + 1;
  for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<std::uint8_t>(len >> s));
  m.push_back(type);
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

// Appends a one-byte length, then the string's bytes.
std::vector<std::uint8_t> Text(std::vector<std::uint8_t> b, const std::string& s) {
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

// One player: logs in, links its three table-mates, then sends a frame to each every 100 ms
// and counts the frames it receives.
struct Player : std::enable_shared_from_this<Player> {
  Player(asio::io_context& io, int table, int seat) : sock(io), timer(io), table(table), seat(seat) {}
  asio::ip::tcp::socket sock;
  asio::steady_timer timer;
  int table, seat;
  // Reads land in rbuf; in keeps bytes across reads, because a message may be split between reads.
  std::array<std::uint8_t, 65536> rbuf{};
  std::vector<std::uint8_t> in;
  // These point at objects owned by the benchmark, which must outlive every pending handler.
  std::atomic<std::uint64_t>* received = nullptr;
  std::atomic<bool>* running = nullptr;
  const std::vector<std::uint8_t>* jpeg = nullptr;

  // Blocking connect and writes, before the client context runs. Table-mates get slots 1..3 in
  // seat order, skipping this seat: seat 2 links seat 0 as slot 1, seat 1 as 2 and seat 3 as 3.
  void Start(unsigned short port) {
    sock.connect({asio::ip::make_address("127.0.0.1"), port});
    sock.set_option(asio::ip::tcp::no_delay(true));
    auto login = Message(relay::kLogin, Text(Text({}, Name(table, seat)), "x"));
    asio::write(sock, asio::buffer(login));
    int slot = 1;
    for (int other = 0; other < 4; ++other) {
      if (other == seat) continue;
      auto link = Message(relay::kLink, Text({static_cast<std::uint8_t>(slot++)}, Name(table, other)));
      asio::write(sock, asio::buffer(link));
    }
    Read();
    Tick();
  }
  // The captured shared pointer keeps the player alive while a read is pending. Any error stops
  // the reading for good.
  void Read() {
    auto self = shared_from_this();
    sock.async_read_some(asio::buffer(rbuf), [this, self](const asio::error_code& ec, std::size_t n) {
      if (ec) return;
      in.insert(in.end(), rbuf.begin(), rbuf.begin() + static_cast<std::ptrdiff_t>(n));
      std::size_t at = 0;
      while (in.size() - at >= 4) {
        const std::size_t len = (std::size_t{in[at]} << 24) | (std::size_t{in[at + 1]} << 16) |
                                (std::size_t{in[at + 2]} << 8) | in[at + 3];
        // The length has arrived but not the whole message, so wait for more bytes.
        if (in.size() - at - 4 < len) break;
        if (in[at + 4] == relay::kFrame) ++*received;
        at += 4 + len;
      }
      // Only whole messages are dropped; a partial tail stays at the front.
      in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
      Read();
    });
  }
  // Sends three frames (30 a second per player), each a slot byte and the JPEG. The message is
  // held by the handler so its buffer lives until the write completes. Once running is false, no
  // new tick is scheduled.
  void Tick() {
    if (!*running) return;
    for (int slot = 1; slot <= 3; ++slot) {
      std::vector<std::uint8_t> body{static_cast<std::uint8_t>(slot)};
      body.insert(body.end(), jpeg->begin(), jpeg->end());
      auto m = std::make_shared<std::vector<std::uint8_t>>(Message(relay::kFrame, body));
      asio::async_write(sock, asio::buffer(*m), [m](const asio::error_code&, std::size_t) {});
    }
    auto self = shared_from_this();
    timer.expires_after(std::chrono::milliseconds(100));
    timer.async_wait([this, self](const asio::error_code& ec) {
      if (!ec) Tick();
    });
  }
};

// CPU seconds the thread has used, read from its own CPU clock; 0 if that clock cannot be
// obtained.
double ThreadCpuSeconds(pthread_t t) {
  clockid_t id;
  if (pthread_getcpuclockid(t, &id) != 0) return 0;
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The relay runs on one thread and all 200 players on another. Every login is admitted as a
// player. Two names share a table when they differ and match before the 'p': "t3p0" and "t3p2"
// match, "t3p0" and "t13p0" do not.
void BM_RelayFiftyTables(benchmark::State& state) {
  const QByteArray q = orvl::shell::BmpToJpeg(CameraBmp());
  const std::vector<std::uint8_t> jpeg(q.begin(), q.end());
  constexpr int kTables = 50;
  for (auto _ : state) {
    asio::io_context relayIo(1), clientIo(1);
    orvl::server::RelayOptions o;
    // Port 0 lets the system pick a free port, which r.Port() reports.
    o.port = 0;
    orvl::server::RelayHooks hooks;
    hooks.login = [](const std::string&, const std::string&, const std::string&,
                     std::function<void(orvl::server::Admission)> done) { done(orvl::server::Admission::Player); };
    hooks.sameTable = [](const std::string& a, const std::string& b) {
      return a != b && a.substr(0, a.find('p')) == b.substr(0, b.find('p'));
    };
    orvl::server::Relay r(relayIo, o, hooks);
    std::string error;
    if (!r.Start(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::thread relayThread([&] { relayIo.run(); });
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> running{true};
    std::vector<std::shared_ptr<Player>> players;
    for (int t = 0; t < kTables; ++t)
      for (int s = 0; s < 4; ++s) {
        auto p = std::make_shared<Player>(clientIo, t, s);
        p->received = &received;
        p->running = &running;
        p->jpeg = &jpeg;
        // The relay thread is already running, so it can accept each connection and read its
        // blocking writes.
        p->Start(r.Port());
        players.push_back(p);
      }
    std::thread clientThread([&] { clientIo.run(); });
    // Links settle, then the measured seconds.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Received counts from the first second, while links settle, are left out by subtracting this.
    const std::uint64_t before = received;
    const double cpuBefore = ThreadCpuSeconds(relayThread.native_handle());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ThreadCpuSeconds(relayThread.native_handle()) - cpuBefore;
    const std::uint64_t frames = received - before;
    // Stops new ticks; the relay is stopped on its own thread through a post, then both contexts
    // are stopped and joined.
    running = false;
    asio::post(relayIo, [&] { r.Stop(); });
    clientIo.stop();
    clientThread.join();
    relayIo.stop();
    relayThread.join();
    state.counters["players"] = kTables * 4;
    state.counters["frames_relayed_per_s"] = static_cast<double>(frames) / wall;
    // 50 tables times 4 players times 3 table-mates times 10 a second: 6,000 frames.
    state.counters["frames_offered_per_s"] = kTables * 4 * 3 * 10;
    state.counters["relay_cpu_percent"] = 100.0 * cpu / wall;
    state.counters["wire_bytes_per_frame"] = static_cast<double>(jpeg.size() + 6);
  }
}
BENCHMARK(BM_RelayFiftyTables)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

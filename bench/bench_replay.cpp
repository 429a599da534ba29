// A recorded robot match (two hands) read and replayed through the core at full speed on the
// fake platform (virtual time: holds and animations cost nothing), in frames per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "replay/driver.h"
#include "support/fake_platform.h"

namespace {

using namespace orvl;

// Both benchmarks read the same recorded match, found through the source directory the build
// passes in ORVL_BENCH_SOURCE_DIR.
const std::filesystem::path kMatch =
    std::filesystem::path(ORVL_BENCH_SOURCE_DIR) / "tests/replay/data/robot_match.orvlog";

// Reads the whole file as binary; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> LogBytes() {
  std::ifstream in(kMatch, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts only the records the client received (each bool adds 0 or 1), so the rate below is in
// received frames.
std::int64_t Received(const replay::Log& log) {
  std::int64_t n = 0;
  for (const auto& r : log.records) n += r.kind == matchlog::Kind::Received;
  return n;
}

// The bytes are read once outside the loop, so only parsing is timed, reported as the file's size
// per iteration.
void BM_ReadLog(benchmark::State& state) {
  const auto bytes = LogBytes();
  for (auto _ : state) benchmark::DoNotOptimize(replay::ReadLog(bytes, "match"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadLog);

// Each iteration builds a fresh client, so no state carries from one replay to the next.
void BM_ReplayMatch(benchmark::State& state) {
  const auto log = replay::ReadLogFile(kMatch);
  for (auto _ : state) {
    test::TestClient t;
    t.fake.socket.autoConnect = true;
    replay::Driver d(*t, log);
    d.Start();
    d.SetSpeed(replay::Driver::kMaxSpeed);
    d.SetPlaying(true);
    // Driver and client advance one tick each, in turn, until the log is exhausted or the client
    // shuts down.
    while (!d.Finished() && !t->Ended()) {
      d.Tick();
      t.Ticks(1);
    }
    // A replay that ends the client fails the benchmark.
    if (t->Ended()) state.SkipWithError("the replay ended the client");
  }
  state.SetItemsProcessed(state.iterations() * Received(log));
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * Received(log)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayMatch)->Unit(benchmark::kMillisecond);

}  // namespace

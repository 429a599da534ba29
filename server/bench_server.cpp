// Robot hands per second, and the hot paths of a hand.
#include <benchmark/benchmark.h>

#include "robots/robot.h"
#include "rules/win.h"
#include "sim/sim.h"

namespace {

using namespace orvl::server;

// Each iteration simulates 100 hands from a fresh seed, so the iterations do not replay one deal;
// the counter is marked as a rate, so the total of hands is divided by the elapsed time to give
// hands per second.
void BM_RobotHands(benchmark::State& state) {
  std::uint64_t seed = 1;
  std::int64_t hands = 0;
  for (auto _ : state) {
    SimOptions o;
    o.hands = 100;
    o.seed = seed++;
    SimResult r = Simulate(o);
    hands += r.hands;
  }
  state.counters["hands_per_second"] = benchmark::Counter(static_cast<double>(hands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RobotHands)->Unit(benchmark::kMillisecond);

// Counts how many tiles of each kind the list holds: a kind listed twice, such as 25, 25, gets a
// count of 2.
Counts HandOf(std::initializer_list<int> kinds) {
  Counts c{};
  for (int k : kinds) ++c[static_cast<std::size_t>(k)];
  return c;
}

void BM_IsWin(benchmark::State& state) {
  Counts c = HandOf({7, 8, 9, 10, 11, 12, 16, 17, 18, 25, 25, 0, 0, 0});
  // DoNotOptimize keeps the result alive, so the call cannot be dropped from the timed loop.
  for (auto _ : state) benchmark::DoNotOptimize(IsWin(MakeShape(c, 30, 0)));
}
BENCHMARK(BM_IsWin);

void BM_ChooseDiscard(benchmark::State& state) {
  Counts c = HandOf({7, 9, 11, 12, 16, 18, 20, 25, 26, 30, 1, 2, 4, 6});
  Counts seen{};
  RobotView v;
  v.hand = &c;
  v.seen = &seen;
  v.wildKind = 33;
  std::uint64_t t = 0;
  // The second argument changes on every call, so each call gets a different value rather than
  // repeating one input.
  for (auto _ : state) benchmark::DoNotOptimize(ChooseDiscard(v, t++));
}
BENCHMARK(BM_ChooseDiscard);

}  // namespace

BENCHMARK_MAIN();

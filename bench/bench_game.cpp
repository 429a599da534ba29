// The robot's discard choice on a full hand of 14 tiles.
#include <benchmark/benchmark.h>

#include "game/evaluator.h"

namespace {

using orvl::Evaluator;
using orvl::SlotState;
using orvl::TablePlayer;
using orvl::TileCounts;

// Arg 0: a loose hand (few melds, many lone tiles); arg 1: a hand close to winning.
void BM_ChooseDiscard(benchmark::State& state) {
  static constexpr int kLoose[] = {0x81, 0x84, 0x87, 0x89, 0x42, 0x45, 0x48,
                                   0x21, 0x23, 0x26, 0x11, 0x13, 0x15, 0x17};
  static constexpr int kNear[] = {0x84, 0x85, 0x86, 0x89, 0x41, 0x42, 0x43,
                                  0x27, 0x28, 0x29, 0x11, 0x11, 0x12, 0x45};
  const int* hand = state.range(0) == 0 ? kLoose : kNear;
  TablePlayer me;
  me.handStart = 4;
  me.meldEnd = 3;
  me.sum = 14;
  for (int i = 0; i < 14; ++i)
    me.tiles.at(static_cast<std::size_t>(4 + i)) = {
        SlotState::Concealed, static_cast<std::int16_t>(hand[i]), static_cast<std::int16_t>(i)};
  TileCounts seen{};
  seen[3][3] = 2;
  seen[2][5] = 1;
  Evaluator ev(me, seen);
  for (auto _ : state) benchmark::DoNotOptimize(ev.ChooseDiscard());
}
BENCHMARK(BM_ChooseDiscard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

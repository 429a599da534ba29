// The frame codec and the pump: frames per second of ParseFrame and SendFrame, and the
// cost of one tick while the receive ring is full.
#include <benchmark/benchmark.h>

#include "support/fake_platform.h"
#include "support/frames.h"

namespace {

using orvl::kRingSize;
using orvl::test::FrameOf;
using orvl::test::TestClient;
namespace wire = orvl::wire;

constexpr std::size_t kFramesInRing = kRingSize / wire::kFrameSize - 1;

// A logged-in client whose receive ring holds as many copies of `f` as fit.
void FillReceiveRing(TestClient& t, const wire::Frame& f) {
  t.StartConnected();
  t.Ticks(4);
  for (std::size_t i = 0; i < kFramesInRing; ++i) t->OnSocketData(f);
}

void SetFrameRate(benchmark::State& state) {
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Arg 0: a plain instruction; arg 1: a chat line (its handler decodes the text).
void BM_ParseFrame(benchmark::State& state) {
  TestClient t;
  const bool chat = state.range(0) == 1;
  wire::Frame f = chat ? FrameOf(19).Seat(2).Gbk(16, "今天手气不错，再来一局吧", 200).frame()
                       : FrameOf(7).Seat(2).Values(1, 0x11, 0x12, 0x13).frame();
  FillReceiveRing(t, f);
  auto& ring = t->link.RecvRing;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t->link.ParseFrame());
    // The same frames again: step back so the ring never runs dry.
    ring.read = (ring.read + kRingSize - wire::kFrameSize) % kRingSize;
  }
  SetFrameRate(state);
}
BENCHMARK(BM_ParseFrame)->Arg(0)->Arg(1);

// Arg 0: a discard; arg 1: a chat line of 100 characters encoded to GBK.
void BM_SendFrame(benchmark::State& state) {
  TestClient t;
  t.StartConnected();
  t.Ticks(4);
  const bool chat = state.range(0) == 1;
  const std::string text = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "好a";
    return s;
  }();
  const wire::Instruction ins{.number = static_cast<std::int16_t>(chat ? 19 : 2),
                              .seat = 4,
                              .value = {0, 0, 0, 0x4000 + 0x15}};
  auto& ring = t->link.SendRing;
  for (auto _ : state) {
    if (chat) t->link.SendText = text;
    t->link.SendFrame(ins);
    ring.read = ring.write;  // taken by the socket
  }
  SetFrameRate(state);
}
BENCHMARK(BM_SendFrame)->Arg(0)->Arg(1);

// One whole pump tick that parses and dispatches a frame while 127 more wait.
void BM_PumpTickFullRing(benchmark::State& state) {
  TestClient t;
  FillReceiveRing(t, FrameOf(44).Tag(0, 1));
  auto& link = t->link;
  link.RecvPending.Set();
  link.RecvPending.counter = 1;  // runs on the next tick
  for (auto _ : state) {
    link.Pump();
    link.RecvRing.read = (link.RecvRing.read + kRingSize - wire::kFrameSize) % kRingSize;
  }
  if (link.LinkTag[1] != 1) state.SkipWithError("the tick dispatched no frame");
  SetFrameRate(state);
}
BENCHMARK(BM_PumpTickFullRing);

}  // namespace

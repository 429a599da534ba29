#pragma once
// Rigged hands for table tests: the wall is laid so that the deal gives each seat the
// tiles named, the next draws come in order, and the indicator lies where it is turned up.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hand_notation.h"
#include "wire/frame.h"
#include "match/frames.h"
#include "match/table.h"

namespace orvl::server::testing {

struct Rig {
  int dealer = 0;
  std::array<int, 4> dice{3, 4, 2, 5};
  std::array<std::string, 4> hands;  // the dealer's with 14 tiles, the others with 13
  std::string front;                 // draws after the deal, in order
  std::string back;                  // the indicator first, then the replacements
};

inline std::array<TileCode, kTiles> BuildRing(const Rig& r) {
  std::array<TileCode, kTiles> ring{};
  std::array<int, kKinds> left;
  left.fill(4);
  auto place = [&](int q, TileCode t) {
    auto& slot = ring[static_cast<std::size_t>(((q % kTiles) + kTiles) % kTiles)];
    if (slot) throw std::logic_error("two tiles on one place");
    int k = KindIndex(t);
    if (--left[static_cast<std::size_t>(k)] < 0) throw std::logic_error("a fifth tile of a kind");
    slot = t;
  };
  const int q0 = RingWallFront(r.dealer, r.dice);
  std::array<std::vector<TileCode>, 4> hands;
  for (int s = 0; s < 4; ++s) hands[static_cast<std::size_t>(s)] = Tiles(r.hands[static_cast<std::size_t>(s)]);
  int q = q0;
  for (int i = 0; i < 4; ++i) {
    auto& h = hands[static_cast<std::size_t>((r.dealer + i) % 4)];
    for (int j = 0; j < 12; ++j) place(q++, h.at(static_cast<std::size_t>(j)));
  }
  for (int i = 0; i < 5; ++i) place(q++, hands[static_cast<std::size_t>((r.dealer + i) % 4)].at(i < 4 ? 12 : 13));
  for (TileCode t : Tiles(r.front)) place(q++, t);
  int b = q0 + 134;
  for (TileCode t : Tiles(r.back)) {
    place(b, t);
    b = NextBack(b % kTiles);
  }
  // Whatever is left fills the empty places.
  int k = 0;
  for (auto& slot : ring) {
    if (slot) continue;
    while (left[static_cast<std::size_t>(k)] == 0) ++k;
    --left[static_cast<std::size_t>(k)];
    slot = KindTile(k);
  }
  return ring;
}

inline wire::Frame ClientFrame(int number, int seat, int v0, int v1 = 0, int v2 = 0, int v3 = 0) {
  wire::Instruction ins;
  ins.number = static_cast<std::int16_t>(number);
  ins.seat = SeatBitOf(seat);
  ins.value = {static_cast<std::int16_t>(v0), static_cast<std::int16_t>(v1), static_cast<std::int16_t>(v2),
               static_cast<std::int16_t>(v3)};
  return wire::PackHeader(ins);
}
inline wire::Frame DiscardFrame(int seat, const char* tile) {
  return ClientFrame(2, seat, 0, 0, 0, 0x4000 + Tiles(tile).at(0));
}
inline wire::Frame ClaimFrame(int seat, int sub, int t1 = 0, int t2 = 0, int t3 = 0) {
  auto mark = [](int t) { return t ? 0x2000 + t : 0; };
  return ClientFrame(7, seat, sub, mark(t1), mark(t2), mark(t3));
}
inline int T(const char* tile) { return Tiles(tile).at(0); }

// Numbers of the frames a seat received.
inline std::vector<int> Numbers(const std::vector<wire::Frame>& frames) {
  std::vector<int> n;
  for (auto& f : frames) n.push_back(f[3]);
  return n;
}

class ServerTable : public ::testing::Test {
 protected:
  void SetUpTable(const Rig& rig, std::array<SeatKind, 4> kinds, RoomRules rules = {}) {
    rules.autoNextHand = false;
    table = std::make_unique<Table>(rules, 5);
    for (int s = 0; s < 4; ++s)
      table->SetSeat(s, kinds[static_cast<std::size_t>(s)], {"p" + std::to_string(s), "", 10000});
    table->RigNextHand(BuildRing(rig), rig.dice, rig.dealer);
    ASSERT_TRUE(table->StartHand());
    CheckTiles();
  }
  void CheckTiles() {
    std::string why;
    EXPECT_TRUE(table->CheckTiles(&why)) << why;
  }
  void Send(int seat, const wire::Frame& f) {
    table->OnFrame(seat, f);
    CheckTiles();
  }
  // Every seat that may claim passes.
  void PassAll() {
    for (int s = 0; s < 4; ++s)
      if (table->CurrentPhase() == Phase::Claims && table->OfferOf(s)) Send(s, ClaimFrame(s, 1));
  }
  void Drain() {
    for (int s = 0; s < 4; ++s) table->TakeFrames(s);
  }
  std::unique_ptr<Table> table;
};

}  // namespace orvl::server::testing

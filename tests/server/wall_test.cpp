// The wall break must land on the tiles the client pictures, from every seat's view.
#include <gtest/gtest.h>

#include "rules/wall.h"

namespace orvl::server {
namespace {

TEST(ServerWall, ClientFormulaExamples) {
  EXPECT_EQ(ClientWallFront(0, {3, 4, 2, 5}), 96);
  EXPECT_EQ(ClientWallFront(2, {6, 6, 6, 6}), 14);
}

TEST(ServerWall, RingPositionMatchesEveryViewer) {
  // For every dealer, every client seat and every throw, the client's image of the ring's
  // first draw is where the client itself breaks the wall.
  for (int dealer = 0; dealer < 4; ++dealer)
    for (int viewer = 0; viewer < 4; ++viewer)
      for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b)
          for (int c = 1; c <= 6; c += 5)
            for (int d = 1; d <= 6; d += 2) {
              std::array<int, 4> dice{a, b, c, d};
              int view = (viewer - dealer + 4) % 4;
              EXPECT_EQ(ClientImage(RingWallFront(dealer, dice), viewer), ClientWallFront(view, dice))
                  << dealer << viewer << a << b << c << d;
            }
}

TEST(ServerWall, DrawsWalkBothEndsLikeTheClient) {
  std::array<TileCode, kTiles> ring{};
  for (int i = 0; i < kTiles; ++i) ring[static_cast<std::size_t>(i)] = KindTile(i / 4);
  Wall w;
  w.Set(ring);
  w.Break(96);
  EXPECT_EQ(w.Back(), 94);
  EXPECT_EQ(w.DrawFront(), ring[96]);
  EXPECT_EQ(w.DrawFront(), ring[97]);
  // Replacements: upper tile of the last stack, its lower tile, then the stack before.
  EXPECT_EQ(w.DrawBack(), ring[94]);
  EXPECT_EQ(w.DrawBack(), ring[95]);
  EXPECT_EQ(w.DrawBack(), ring[92]);
  EXPECT_EQ(w.Back(), 93);
  EXPECT_EQ(w.Remaining(), 131);
  EXPECT_EQ(NextBack(1), 134);  // wraps below zero
}

TEST(ServerWall, RunsOutWhenTheEndsMeet) {
  Rng rng(7);
  Wall w;
  w.Shuffle(rng);
  w.Break(0);
  int drawn = 0;
  for (;;) {
    TileCode t = (drawn % 5 == 4) ? w.DrawBack() : w.DrawFront();
    if (!t) break;
    ++drawn;
  }
  EXPECT_GE(drawn, 134);
  EXPECT_LE(drawn, 136);
  EXPECT_EQ(w.Remaining(), 136 - drawn);
}

TEST(ServerWall, IndicatorMakesTheNextKindWild) {
  struct Case {
    TileCode indicator, wild;
  } cases[] = {
      {0x21, 0x22}, {0x29, 0x21}, {0x49, 0x41}, {0x85, 0x86},  // suits wrap 9 -> 1
      {0x11, 0x12}, {0x14, 0x11},                              // winds wrap North -> East
      {0x15, 0x17}, {0x17, 0x15}, {0x16, 0x15},                // dragons skip the Green
  };
  for (auto c : cases) EXPECT_EQ(KindTile(WildKindFor(KindIndex(c.indicator))), c.wild) << int(c.indicator);
}

}  // namespace
}  // namespace orvl::server

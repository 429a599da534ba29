/*
 * Checks where the table view puts tile images: the wall stacks after the ResetTable phase, the
 * tiles in hands, and the discards, at the large and small scale. It also checks the drawing order
 * that ZOf reports. Each test builds a fresh table with StartedTable(small) and calls view methods
 * directly. Positions are read back through At and Elem, with the corner compared as a Pos and
 * width and height compared on their own.
 */
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace orvl::test {
namespace {

using table::Rect;

// Holds only the corner, so a position mismatch prints as (x,y) through the operator<< below.
struct Pos {
  int x, y;
  bool operator==(const Pos&) const = default;
};
Pos P(const Rect& r) { return {r.x, r.y}; }
std::ostream& operator<<(std::ostream& o, const Pos& p) { return o << "(" << p.x << "," << p.y << ")"; }

TEST(WallLayout, StacksAtBothScales) {
  struct Case {
    bool small;
    int image;
    Pos at;
    int w, h;
  } cases[] = {
      {false, 0, {809, 476}, 36, 50},   {false, 1, {809, 498}, 36, 50},
      {false, 2, {773, 476}, 36, 50},   {false, 32, {233, 476}, 36, 50},
      {false, 34, {164, 476}, 48, 35},  {false, 35, {164, 496}, 48, 35},
      {false, 66, {228, 236}, 48, 35},  {false, 68, {236, 192}, 30, 36},
      {false, 69, {236, 208}, 30, 36},  {false, 100, {716, 192}, 30, 36},
      {false, 102, {748, 192}, 48, 35}, {false, 135, {812, 452}, 48, 35},
      {true, 0, {632, 372}, 28, 39},    {true, 1, {632, 389}, 28, 39},
      {true, 32, {184, 372}, 28, 39},   {true, 66, {178, 184}, 38, 27},
      {true, 67, {178, 200}, 38, 27},   {true, 100, {552, 150}, 23, 28},
      {true, 134, {634, 338}, 38, 27},
  };
  // One table is built per scale, and cases of the other scale are skipped. Each table is checked
  // only against its own numbers.
  for (bool small : {false, true}) {
    auto t = StartedTable(small);
    (*t)->handCycle.Run(HandCycle::Phase::ResetTable);
    for (const auto& c : cases) {
      if (c.small != small) continue;
      const Rect r = At(*t, Tile(c.image));
      // The message names the image and the scale, so one failing case stands out in the loop.
      EXPECT_EQ(P(r), c.at) << "image " << c.image << (small ? " small" : "");
      EXPECT_EQ(r.w, c.w) << c.image;
      EXPECT_EQ(r.h, c.h) << c.image;
    }
  }
}

TEST(WallLayout, ZOrderOfStacks) {
  auto t = StartedTable(false);
  auto& sc = (*t)->scene;
  // Reads the Z of the element behind image i. A larger value is drawn above a smaller one.
  auto z = [&](int i) { return sc.ZOf((*t)->view.MJ_Image[static_cast<std::size_t>(i)]); };
  (*t)->handCycle.Run(HandCycle::Phase::ResetTable);
  EXPECT_GT(z(0), z(1));    // upper over lower
  EXPECT_GT(z(34), z(36));  // nearer stacks of the left wall cover farther ones
  EXPECT_GT(z(34), z(35));
  EXPECT_LT(z(69), z(73));  // 69 and 71 sent back last
  EXPECT_GT(z(104), z(102));  // each right stack over the previous one, upper on top
  EXPECT_GT(z(102), z(103));
}

TEST(HandPlacement, LeftSeatSlot13AndOthers) {
  struct Case {
    bool small;
    int v, n;
    Pos at;
  } cases[] = {
      {false, 1, 13, {98, 420}},   // (163 - 65, 192 + 227.5)
      {true, 1, 13, {76, 326}},    // (76.22, 325.5): the tie goes to the even 326
      {false, 0, 4, {211, 564}},
      {false, 2, 5, {662, 122}},
      {false, 3, 0, {937, 542}},   // (942 - 5, 542.5)
  };
  for (bool small : {false, true}) {
    auto t = StartedTable(small);
    auto& v = (*t)->view;
    // The table and hand state are reset and the hand sizes set before any slot is measured.
    v.ResetTable();
    v.ResetHandState();
    v.SetHandSizes();
    for (const auto& c : cases) {
      if (c.small != small) continue;
      EXPECT_EQ(P(v.HandTileRect(c.v, c.n)), c.at) << c.v << "/" << c.n;
    }
  }
}

// PlaceHandTile reads the slot's state, face code and image number from
// st.custom[seat].tiles[slot]. Image 10 therefore lands on the seat 0, slot 4 spot checked in the
// previous test.
TEST(HandPlacement, PlacesImageWithSpriteAndZ) {
  auto t = StartedTable(false);
  auto& v = (*t)->view;
  auto& sc = (*t)->scene;
  v.ResetTable();
  v.ResetHandState();
  v.SetHandSizes();
  auto& me = (*t)->st.custom[0];
  me.tiles[4] = {SlotState::Concealed, 0x16, 10};
  v.PlaceHandTile(0, 4);
  EXPECT_EQ(P(At(*t, Tile(10))), (Pos{211, 564}));
  EXPECT_EQ(At(*t, Tile(10)).w, 48);
  EXPECT_EQ(Elem(*t, Tile(10)).picture, 345 + 5);  // standing Green dragon
  EXPECT_TRUE(Elem(*t, Tile(10)).visible);
  (*t)->st.custom[3].tiles[4] = {SlotState::Concealed, 0, 11};
  v.PlaceHandTile(3, 4);
  EXPECT_EQ(Elem(*t, Tile(11)).picture, 201 + 36 * 3 + 7);
  EXPECT_EQ(sc.ZOf(v.MJ_Image[11]), 1);  // sent back, above the table surface only
  (*t)->st.custom[1].tiles[5] = {SlotState::Concealed, 0, -1};
  v.PlaceHandTile(1, 5);  // no image: nothing to place
  // A slot index beyond the hand throws instead of being ignored.
  EXPECT_THROW(v.PlaceHandTile(1, 21), std::out_of_range);
}

// Files n discards of seat `seat` and returns where the last one went.
Pos NthDiscard(TestClient& t, int seat, int n) {
  // Resetting first means each call starts with no discards. Images 40..40+n-1 are filed in that
  // order.
  auto& v = t->view;
  v.ResetTable();
  v.ResetHandState();
  for (int i = 0; i < n; ++i) v.FileDiscard(seat, 40 + i);
  return P(At(t, Tile(40 + n - 1)));
}

// For seat 0, discards 1 and 8 sit at x 358 and 610, a step of (610 - 358) / 7 = 36, which is the
// tile width. The ninth returns to x 358, one row up at y 406.
TEST(DiscardPlacement, NinthDiscardStartsNewRowOrColumn) {
  struct Case {
    bool small;
    int seat, n;
    Pos at;
    int w;
  } cases[] = {
      {false, 0, 1, {358, 438}, 36}, {false, 0, 8, {610, 438}, 36}, {false, 0, 9, {358, 406}, 36},
      {false, 1, 8, {252, 364}, 48}, {false, 1, 9, {330, 238}, 48}, {false, 2, 9, {635, 260}, 30},
      {false, 3, 9, {715, 438}, 48}, {true, 0, 9, {280, 317}, 28},  {true, 1, 9, {258, 186}, 38},
  };
  for (const auto& c : cases) {
    // A fresh table per case keeps one seat's discards from shifting another's.
    auto t = StartedTable(c.small);
    EXPECT_EQ(NthDiscard(*t, c.seat, c.n), c.at) << "seat " << c.seat << " n " << c.n
                                                 << (c.small ? " small" : "");
    // Checks the width of the first discard, image 40, not the last one.
    EXPECT_EQ(At(*t, Tile(40)).w, c.w);
  }
}

TEST(DiscardPlacement, RightSeatEarlierTilesCoverLaterOnes) {
  auto t = StartedTable(false);
  auto& sc = (*t)->scene;
  auto& v = (*t)->view;
  NthDiscard(*t, 3, 10);
  auto z = [&](int i) { return sc.ZOf(v.MJ_Image[static_cast<std::size_t>(40 + i)]); };
  // For the right seat, Z falls along the first eight discards and again from the ninth to the
  // tenth.
  for (int i = 0; i + 1 < 8; ++i) EXPECT_GT(z(i), z(i + 1)) << i;
  EXPECT_GT(z(8), z(9));
  // The view keeps the count and the last position, and later discards build on them.
  EXPECT_EQ(v.RightDiscardCount, 10);
  EXPECT_EQ(v.LastDiscardX, 710);  // the tenth went one place up the second column
  EXPECT_EQ(v.LastDiscardY, 420);
}

TEST(DiscardPlacement, SpectatorShowsEnlargedThenFiles) {
  auto t = StartedTable(false);
  auto& v = (*t)->view;
  v.ResetTable();
  v.ResetHandState();
  (*t)->st.custom[2].sum = 13;
  // The scheduler's held total is read before and after the call, and it must grow by exactly 1.0.
  const double held = t->fake.scheduler.held;
  v.SpectatorDiscard(2, 70, true);
  EXPECT_DOUBLE_EQ(t->fake.scheduler.held - held, 1.0);
  EXPECT_EQ(P(At(*t, Tile(70))), (Pos{635, 238}));
  EXPECT_EQ(v.TileW[2], 37);  // the hand size after a discard of the opposite seat
  // Filing the discard takes one from the seat's sum, 13 to 12.
  EXPECT_EQ((*t)->st.custom[2].sum, 12);
}

}  // namespace
}  // namespace orvl::test

// Entering a running table: header, seating around the watched player, each seat's tiles,
// and the table finished by the fourth snapshot.
#include <algorithm>

#include "spectator/spectator_fixture.h"

namespace orvl::test {
namespace {

TEST_F(SpectatorTest, EntrySeatsTheTableAroundTheWatchedPlayer) {
  Header(1, 12, 12, 0x25, 0x24);
  Players(4);
  auto& st = t->st;
  // The watched player is the bottom seat; the others sit as the seat codes say.
  EXPECT_EQ(st.custom[0].seat, 4);
  EXPECT_EQ(st.custom[1].seat, 2);
  EXPECT_EQ(st.custom[2].seat, 1);
  EXPECT_EQ(st.custom[3].seat, 8);
  EXPECT_EQ(st.custom[0].name, "P4");
  EXPECT_EQ(st.custom[2].name, "P1");
  EXPECT_EQ(st.userinfo[0].userid, kWatched);
  EXPECT_EQ(Elem("Nid(0)").caption, "[] n4");
  EXPECT_EQ(Elem("Nid(1)").caption, "[] n2");
  EXPECT_EQ(Elem("Cash(3)").caption, "1008金币");
  EXPECT_TRUE(Elem("ZhiNan").visible);

  // The dealer (seat 1) sits opposite: its mark, and the wall broken as the dice count.
  EXPECT_EQ(Elem("Zhuang").caption, "北");
  EXPECT_TRUE(Elem("Zhuang").visible);
  EXPECT_TRUE(Elem("Host").visible);
  EXPECT_EQ(st.custom[2].isDealer, kTrue);
  EXPECT_EQ(t->hand.WallFront, 14);
  EXPECT_EQ(t->hand.WallBack, 12);
  EXPECT_EQ(t->hand.WildTile, 0x25);

  // Send, chat and start are locked, disabled and lit.
  for (int k = 0; k < 3; ++k) {
    const auto& b = Elem("AnNiu(" + std::to_string(k) + ")");
    EXPECT_TRUE(t->view.AnNiuPressed[static_cast<std::size_t>(k)]) << k;
    EXPECT_FALSE(b.enabled) << k;
    EXPECT_EQ(b.picture, 102 + 2 * k) << k;
  }
}

TEST_F(SpectatorTest, UnknownWatchedPlayerSeatsNobody) {
  Header(1, 2, 2, 0x25, 0x24);
  Players(0);
  for (const auto& p : t->st.custom) EXPECT_EQ(p.seat, 0);
  EXPECT_FALSE(t->Ended());
}

// The entries of each seat: melds by kind nibble 2, concealed by 1, anything else skipped.
class SnapshotTest : public SpectatorTest {
 protected:
  void SetUp() override {
    SpectatorTest::SetUp();
    Header(4, 2, 2, 0x29, 0x28);  // the watched player deals; 9 bamboo is wild
    Players(4);
    front = t->hand.WallFront;
  }
  int front = 0;
};

TEST_F(SnapshotTest, AKongShowsThreeTilesAndTheFourthOnTheMiddle) {
  // Seat 1 sits opposite. 0x25 counts as exposed, 0x00 is no tile.
  SeatTiles opposite{Exposed({0x45, 0x45, 0x45}), 0};
  opposite.entries.emplace_back(0x25, 0x45);
  opposite.entries.emplace_back(0x00, 0x41);
  for (const auto& e : Concealed(10)) opposite.entries.push_back(e);
  Snapshot(1, opposite, 80, 135);
  const auto& p = Player(2);
  EXPECT_EQ(p.meldEnd, 7);
  EXPECT_EQ(p.handStart, 7);
  EXPECT_EQ(p.sum, 10);
  const int faces = 72 + 9 * 2 + 4;  // 5 characters seen from opposite
  for (int n = 2; n <= 4; ++n) {
    EXPECT_EQ(RectOf(SlotImage(2, n)), (table::Rect{842 - 34 * n, 122, 34, 40})) << n;
    EXPECT_EQ(Sprite(SlotImage(2, n)), faces);
  }
  // The fourth tile is the fourth image handed out, laid on the middle one.
  const int fourth = (front + 3) % 136;
  EXPECT_EQ(RectOf(fourth), (table::Rect{842 - 34 * 3, 122 - 17, 34, 40}));
  EXPECT_EQ(Sprite(fourth), faces);
  EXPECT_GT(t->scene.ZOf(t->view.TileImage(fourth)),
            t->scene.ZOf(t->view.TileImage(SlotImage(2, 3))));
  // Concealed tiles follow the melds, standing backs.
  EXPECT_EQ(Sprite(SlotImage(2, 7)), 79);
  EXPECT_EQ(RectOf(SlotImage(2, 7)).x, 842 - 36 * 7);
}

TEST_F(SnapshotTest, GreenDragonsAndWildTilesAreSetAside) {
  // Seat 2 sits left: two Green dragons and a wild tile beside the hand, a peng of East.
  Snapshot(2,
           {[] {
              auto e = Exposed({0x16, 0x11, 0x29, 0x11, 0x16, 0x11});
              for (const auto& c : Concealed(7)) e.push_back(c);
              return e;
            }(),
            0},
           80, 135);
  const auto& p = Player(1);
  const auto& stacks = t->hand.GreenStacks;
  EXPECT_EQ(p.greenGangs, 2);
  EXPECT_EQ(p.wildGangs, 1);
  EXPECT_EQ(RectOf(stacks[0][1]), (table::Rect{163, 192, 45, 35}));
  EXPECT_EQ(RectOf(stacks[1][1]), (table::Rect{163, 192 - 18, 45, 35}));
  EXPECT_EQ(RectOf(stacks[4][1]), (table::Rect{163 - 5, 192 + 35 - 17, 45, 35}));
  EXPECT_EQ(Sprite(stacks[0][1]), 36 + 5);
  EXPECT_EQ(Sprite(stacks[4][1]), 36 + 9 + 8);
  // Only the three Easts are a meld: a peng in slots 2..4.
  EXPECT_EQ(p.meldEnd, 7);
  for (int n = 2; n <= 4; ++n) {
    EXPECT_EQ(p.tiles[static_cast<std::size_t>(n)].state, SlotState::PengMeld);
    EXPECT_EQ(CodeAt(p, n), 0x11);
  }
  EXPECT_EQ(p.handStart, 7);
  EXPECT_EQ(p.sum, 7);
}

TEST_F(SnapshotTest, TheWatchedTilesStayFaceDownWithTheirCodes) {
  std::vector<std::pair<int, int>> mine;
  for (int r = 1; r <= 9; ++r) mine.emplace_back(0x10, 0x80 | r);
  for (int r = 1; r <= 5; ++r) mine.emplace_back(0x10, 0x20 | r);
  Snapshot(4, {mine, 0}, 80, 135);
  const auto& p = Player(0);
  ASSERT_EQ(p.sum, 14);
  for (int n = p.handStart; n < p.handStart + p.sum; ++n) {
    EXPECT_EQ(Sprite(SlotImage(0, n)), 7) << n;
    EXPECT_EQ(RectOf(SlotImage(0, n)), (table::Rect{19 + 48 * n, 564, 48, 78})) << n;
  }
  EXPECT_EQ(CodeAt(p, p.handStart), 0x81);
  EXPECT_EQ(CodeAt(p, p.handStart + 13), 0x25);
}

// On a small screen the side seats of the entry still step by whole 5, 10 and 17 pixels
// along their melds and rows, while the tile sizes follow the table's scale.
class SmallSnapshotTest : public SnapshotTest {
 protected:
  void SetUp() override {
    t.fake.system.width = 800;
    t.fake.system.height = 600;
    SnapshotTest::SetUp();
  }
};

TEST_F(SmallSnapshotTest, SideSeatsStepByWholePixels) {
  ASSERT_EQ(t->TableScale, 0.78125);
  for (const int seat : {2, 8}) {  // left, right
    const int v = seat == 2 ? 1 : 3;
    SCOPED_TRACE(v);
    auto entries = Exposed({0x11, 0x11, 0x11});
    for (const auto& c : Concealed(4)) entries.push_back(c);
    Snapshot(seat, {entries, 0}, 80, 135);
    const auto& p = Player(v);
    ASSERT_EQ(p.handStart, 7);
    const int meldH = table::Round(35 * 0.78125), handW = table::Round(35 * 0.78125);
    for (int n = 2; n <= 4; ++n) {
      const auto r = RectOf(SlotImage(v, n));
      EXPECT_EQ(r.h, meldH);
      if (v == 1)
        EXPECT_EQ((std::pair{r.x, r.y}), (std::pair{p.handX - 5 * n, p.handY + (meldH - 17) * n})) << n;
      else
        EXPECT_EQ((std::pair{r.x, r.y}), (std::pair{p.handX - 5 * n - 10, p.handY - (meldH - 17) * n})) << n;
    }
    for (int n = 7; n < 11; ++n) {
      const auto r = RectOf(SlotImage(v, n));
      EXPECT_EQ(r.w, handW);
      if (v == 1)
        EXPECT_EQ((std::pair{r.x, r.y}), (std::pair{p.handX - 5 * n, table::Round(p.handY + handW * n / 2.0)})) << n;
      else
        EXPECT_EQ((std::pair{r.x, r.y}),
                  (std::pair{p.handX - 5 * (n + 1), table::Round(p.handY - handW * (n + 1) / 2.0)}))
            << n;
    }
  }
}

// The whole entry with the wall's back end after no, two and five replacement draws: the
// tiles out of the wall take exactly the images the draws took, the wall keeps the others.
struct WallCase {
  int backCount;
  int backTaken;  // replacement draws the count stands for
  int finalBack;  // WallBack after the entry, from the first replacement position
  bool upperGone;
};

class FinishedTable : public SnapshotTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(FinishedTable, EveryTileOnceAndTheWallWhereTheDrawsLeftIt) {
  const auto& c = GetParam();
  const int b0 = (front + 134) % 136;
  constexpr int kFront = 60;
  const int discards = kFront + c.backTaken - 52;
  for (int seat : {1, 2, 8})
    Snapshot(seat, {Concealed(13), seat == 2 ? discards : 0}, kFront, c.backCount);
  Snapshot(4, {Concealed(13, 0x81), 0}, kFront, c.backCount);

  const int back = (b0 + c.finalBack + 136) % 136;
  EXPECT_EQ(t->hand.WallBack, back);
  EXPECT_EQ(t->hand.WallFront, (front + kFront) % 136);
  EXPECT_TRUE(t->spectator.EnlargeDiscards);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(Elem("OK(" + std::to_string(k) + ")").visible) << k;
  // Every tile is shown once: 136 images, the wall exactly where the draws left it.
  EXPECT_EQ(Visible().size(), 136u);
  std::set<int> wall;
  for (int i = (front + kFront) % 136;; i = (i + 1) % 136) {
    wall.insert(i);
    if (i == back) break;
  }
  if (c.upperGone)
    wall.erase((back + 135) % 136);
  else
    wall.insert((back + 1) % 136);
  for (int i : wall)
    if (i != back)
      EXPECT_EQ(Sprite(i), (std::array{8, 44, 80, 116}[static_cast<std::size_t>(i / 34)])) << i;
  EXPECT_EQ(t->spectator.ImagesUsed, 136 - static_cast<int>(wall.size()));
  // The indicator: the tile at WallBack turned up, one level above its stack.
  EXPECT_EQ(t->spectator.IndicatorImage, back);
  EXPECT_EQ(Sprite(back), 36 * (back / 34) + 9 + 7);  // 8 bamboo seen from its wall's side
  EXPECT_TRUE(Elem("QM_Image").visible);
  EXPECT_EQ(Elem("QM_Image").picture, 201 + 144 + 9 + 8);
  // The left seat's discards lie face down in its area (right of its wall); it was the last.
  EXPECT_EQ(t->hand.LastDiscarder, 1);
  EXPECT_EQ(Sprite(t->hand.CurrentDiscardImage), 36 + 8);
  int filed = 0;
  for (int i = 0; i < 136; ++i)
    filed += Sprite(i) == 36 + 8 && RectOf(i).x >= 240 && RectOf(i).w == 48;
  EXPECT_EQ(filed, discards);
}

INSTANTIATE_TEST_SUITE_P(BackCounts, FinishedTable,
                         ::testing::Values(WallCase{135, 0, 0, false}, WallCase{133, 2, -2, false},
                                           WallCase{0, 5, -3, true}));

}  // namespace
}  // namespace orvl::test

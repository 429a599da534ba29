#include <gtest/gtest.h>

#include "game_fixture.h"

namespace orvl::test {
namespace {

// Thirteen tiles in dealing order and the same sorted as the hand shows them.
const std::vector<std::uint8_t> kMine = {0x89, 0x11, 0x21, 0x16, 0x45, 0x81, 0x29,
                                         0x17, 0x44, 0x12, 0x88, 0x23, 0x41, 0x85};
const std::vector<int> kSorted13 = {0x16, 0x81, 0x88, 0x89, 0x41, 0x44, 0x45,
                                    0x21, 0x23, 0x29, 0x11, 0x12, 0x17};

using Deal = GameTest;

TEST_F(Deal, TheWallBreaksWhereTheDiceCountAndTheDealerTakesFromThere) {
  struct Case {
    int dealer;
    std::array<int, 4> dice;
    int front, back;
  } cases[] = {{0, {3, 4, 2, 5}, 96, 94}, {2, {6, 6, 6, 6}, 14, 12}, {3, {0, 9, 1, 1}, 76, 74}};  // untrusted dice count as 1
  for (const auto& c : cases) {
    t->handCycle.NextHand();
    HandStart(c.dealer, c.dice);
    EXPECT_EQ(t->hand.WallFront, c.front);
    EXPECT_EQ(t->hand.WallBack, c.back);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(Player(v).isDealer, v == c.dealer ? -1 : 0);

    Batch(c.dealer, std::vector<std::uint8_t>(kMine.begin(), kMine.begin() + 12));
    EXPECT_EQ(ImageOfSlot(c.dealer, 4), c.front);
    EXPECT_EQ(ImageOfSlot(c.dealer, 15), (c.front + 11) % 136);
    EXPECT_EQ(t->hand.WallFront, (c.front + 12) % 136);
    const auto r = t->view.HandTileRect(c.dealer, 4);
    EXPECT_EQ(Tile(c.front).rect, r);
    EXPECT_TRUE(Tile(c.front).visible);
    EXPECT_EQ(Sprite(c.front), c.dealer == 0 ? HandFace(kMine[0]) : 36 * c.dealer + 7);
  }
  // The dealer at the bottom: the first tile stands at slot 4 of the hand row.
  EXPECT_EQ(t->view.HandTileRect(0, 4), (table::Rect{19 + 48 * 4, 564, 48, 78}));
}

TEST_F(Deal, DiceDoublingShowsTheLastTwoDice) {
  HandStart(0, {1, 1, 2, 5}, true);
  EXPECT_EQ(t->hand.DiceMultiple, 7);
  EXPECT_EQ(Elem("lblDifen").caption, "7");
  for (const char* e : {"lblDifen", "imgBeishu", "imgsezi(0)", "imgsezi(1)", "ZhiNan", "Host", "Zhuang"})
    EXPECT_TRUE(Elem(e).visible) << e;
  EXPECT_EQ(Elem("imgsezi(0)").picture, 601);
  EXPECT_EQ(Elem("imgsezi(1)").picture, 604);

  t->handCycle.NextHand();
  HandStart(0, {1, 1, 2, 5}, false);
  for (const char* e : {"lblDifen", "imgBeishu", "imgsezi(0)", "imgsezi(1)", "lbfont(0)"})
    EXPECT_FALSE(Elem(e).visible) << e;
  for (int k = 0; k < 5; ++k) {
    const auto& b = Elem("Operation(" + std::to_string(k) + ")");
    EXPECT_FALSE(b.visible);
    EXPECT_FALSE(b.enabled);
    EXPECT_EQ(b.picture, 141 + 3 * k);
  }
}

TEST_F(Deal, ADealerWhoSitsNowhereEndsTheClient) {
  Feed(FrameOf(4).Seat(3).Values(1, 2, 3, 4));
  ASSERT_FALSE(t.fake.window.boxes.empty());
  EXPECT_EQ(t.fake.window.boxes.back().second, "有玩家退出，游戏结束！");
  EXPECT_FALSE(t.fake.lobby.restores.empty());
  EXPECT_TRUE(t->Ended());
}

TEST_F(Deal, ANonDealerHandTurnsOverAtItsThirteenthTileAndComesBackSorted) {
  HandStart(1, {1, 1, 1, 1});
  for (int v : {1, 0, 3, 2})
    Batch(v, v == 0 ? std::vector<std::uint8_t>(kMine.begin(), kMine.begin() + 12)
                    : std::vector<std::uint8_t>{});
  // Dealt tiles appear in dealing order, face up.
  EXPECT_EQ(Row(), std::vector<int>(kMine.begin(), kMine.begin() + 12));
  EXPECT_EQ(Sprite(ImageOfSlot(0, 4)), HandFace(kMine[0]));
  Single(1);
  const double before = t.fake.scheduler.held;
  Single(0, kMine[12]);
  EXPECT_DOUBLE_EQ(t.fake.scheduler.held - before, 1.0);
  EXPECT_EQ(Row(), kSorted13);
  for (int i = 4; i < 17; ++i) {
    EXPECT_EQ(Sprite(ImageOfSlot(0, i)), HandFace(kSorted13.at(static_cast<std::size_t>(i - 4))));
    EXPECT_EQ(Tile(ImageOfSlot(0, i)).rect, (table::Rect{19 + 48 * i, 564, 48, 78}));
  }
  // The others hold their backs; the dealer's fourteenth stands apart, 10 lower on the left.
  Single(3);
  Single(2);
  const double held = t.fake.scheduler.held;
  Single(1);
  EXPECT_DOUBLE_EQ(t.fake.scheduler.held, held);
  EXPECT_EQ(Player(1).sum, 14);
  const int fourteenth = ImageOfSlot(1, 17);
  auto at = t->view.HandTileRect(1, 17);
  EXPECT_EQ(Tile(fourteenth).rect.y, at.y + 10);
  EXPECT_EQ(Sprite(fourteenth), 43);
  EXPECT_EQ(Tile(ImageOfSlot(1, 16)).rect.y, t->view.HandTileRect(1, 16).y);
  EXPECT_EQ(Row(), kSorted13);  // untouched
}

TEST_F(Deal, AHandStartingBeforeTheTableWasClearedStartsFromEmptyHands) {
  // The server began the next hand before our countdown or the start button cleared the table.
  DealHand(2, kMine);
  t->st.TableCleared = false;
  DealHand(3, kMine);
  EXPECT_EQ(Row(), kSorted13);
  for (int v = 1; v < 4; ++v) EXPECT_EQ(Player(v).sum, v == 3 ? 14 : 13) << v;
  EXPECT_FALSE(t->Ended());
}

TEST_F(Deal, TheDealersHandTurnsOverAtTheFourteenthNotTheThirteenth) {
  HandStart(0, {1, 1, 1, 1});
  for (int v : {0, 3, 2, 1})
    Batch(v, v == 0 ? std::vector<std::uint8_t>(kMine.begin(), kMine.begin() + 12)
                    : std::vector<std::uint8_t>{});
  double held = t.fake.scheduler.held;
  Single(0, kMine[12]);
  EXPECT_DOUBLE_EQ(t.fake.scheduler.held, held);
  EXPECT_EQ(Row(), std::vector<int>(kMine.begin(), kMine.begin() + 13));
  for (int v : {3, 2, 1}) Single(v);
  held = t.fake.scheduler.held;
  Single(0, kMine[13]);
  EXPECT_DOUBLE_EQ(t.fake.scheduler.held - held, 1.0);
  auto sorted = kSorted13;
  sorted.insert(sorted.begin() + 2, 0x85);
  EXPECT_EQ(Row(), sorted);
  // 53 tiles dealt from image 110 on.
  EXPECT_EQ(t->hand.WallFront, 27);
}

class AfterTheDeal : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    DealHand(1, kMine);  // the left player deals and holds 14
    Feed(FrameOf(14).Value(2, 0x25).Value(3, 0x24));
  }
  table::Rect Middle(int w, int h) {
    const auto& g = t->geometry;
    return {table::Round((g.tableW - w) / 2.0), table::Round((g.tableH - h) / 2.0), w, h};
  }
};

TEST_F(AfterTheDeal, TheWildTileIsKeptAndDrawsStandApart) {
  EXPECT_EQ(t->hand.WildTile, 0x25);
  EXPECT_EQ(t->hand.WildIndicator, 0x24);
  Discard(1, 0x83);  // 3 dots, from the dealer
  const int front = t->hand.WallFront;
  Single(0, 0x42);
  EXPECT_EQ(ImageOfSlot(0, 17), front);
  EXPECT_EQ(Tile(front).rect, (table::Rect{19 + 48 * 17 + 24, 564, 48, 78}));
  EXPECT_EQ(Sprite(front), HandFace(0x42));
  EXPECT_EQ(Row().back(), 0x42);  // not sorted in
}

TEST_F(AfterTheDeal, AReplacementAfterAGangComesFromTheBackAndFilesNothing) {
  Discard(1, 0x83);
  const int waiting = t->hand.CurrentDiscardImage;
  const auto middle = Tile(waiting).rect;
  EXPECT_EQ(middle, Middle(48, 35));
  // What the gang announcement leaves behind: the next draw is a replacement.
  t->hand.DrawFromHead = false;
  t->play.SkipDiscardFiling = true;
  const int back = t->hand.WallBack;
  const double held = t.fake.scheduler.held;
  Single(0, 0x42);
  EXPECT_DOUBLE_EQ(t.fake.scheduler.held, held);  // no filing, no wait
  EXPECT_EQ(Tile(waiting).rect, middle);
  EXPECT_EQ(ImageOfSlot(0, 17), back);
  EXPECT_EQ(Tile(back).rect, (table::Rect{19 + 48 * 17 + 24, 564, 48, 78}));
  EXPECT_EQ(Row(), [] {
    auto r = kSorted13;
    r.push_back(0x42);
    return r;
  }());
  EXPECT_TRUE(t->hand.DrawFromHead);
  EXPECT_FALSE(t->play.SkipDiscardFiling);
  // Replacements walk backwards stack by stack, the upper tile first.
  EXPECT_EQ(t->hand.WallBack, back % 2 ? (back + 133) % 136 : back + 1);

  // Another player's replacement stands 10 apart even with no wild tile rule needed.
  t->hand.DrawFromHead = false;
  const int next = t->hand.WallBack;
  Single(2);
  EXPECT_EQ(ImageOfSlot(2, 4 + Player(2).sum - 1), next);
  EXPECT_EQ(Tile(next).rect.x, t->view.HandTileRect(2, 4 + Player(2).sum - 1).x - 10);
}

TEST_F(AfterTheDeal, ADiscardIsFiledByTheNextDrawAndTheLocalOneOnlyByTheRightHandPlayer) {
  // The left player's discard: any draw files it, after a 0.4 s wait.
  Discard(1, 0x83);
  const int left = t->hand.CurrentDiscardImage;
  double held = t.fake.scheduler.held;
  Single(0, 0x42);
  EXPECT_DOUBLE_EQ(t.fake.scheduler.held - held, 0.4);
  EXPECT_EQ(Tile(left).rect, (table::Rect{287, 238, 48, 35}));
  // It blinks a few times, 0.4 s apart, and stays visible.
  EXPECT_GE(t->play.BlinkCount, 2);
  bool blinked = false;
  for (int i = 0; i < 40; ++i, t.Ticks(1)) blinked = blinked || !Tile(left).visible;
  EXPECT_TRUE(blinked);
  EXPECT_EQ(t->play.BlinkCount, 0);
  EXPECT_TRUE(Tile(left).visible);

  // The local discard stays in the middle until the player on the right draws.
  TurnNotice(0, 0, 15);
  const int mine = ImageOfSlot(0, 17);
  Click(mine);
  Discard(0, 0x42);
  EXPECT_EQ(Tile(mine).rect, Middle(36, 50));
  Single(1);
  Single(2);
  EXPECT_EQ(Tile(mine).rect, Middle(36, 50));
  Single(3);
  EXPECT_EQ(Tile(mine).rect, (table::Rect{358, 438, 36, 50}));
  EXPECT_EQ(Sprite(mine), 9 * 2 + 1);  // lying face of 2 characters

  // A discard of no tile leaves nothing to file.
  Discard(3, 0);
  EXPECT_EQ(t->hand.CurrentDiscard, 0);
  held = t.fake.scheduler.held;
  Single(2);
  EXPECT_DOUBLE_EQ(t.fake.scheduler.held, held);
}

TEST_F(AfterTheDeal, ADealBatchForAFullHandStopsWithoutTouchingTheRest) {
  const int front = t->hand.WallFront;
  t->hand.DrawFromHead = false;
  std::vector<std::string> reasons;
  t->diagnostics.sink = [&](const std::string& why) { reasons.push_back(why); };
  Batch(2, {});  // runs past the last slot after four tiles
  EXPECT_FALSE(t->Ended());
  // The step that failed is reported, not swallowed.
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0].rfind("taking tiles: ", 0), 0u) << reasons[0];
  EXPECT_EQ(Player(2).sum, 25);  // counted before the slots ran out
  EXPECT_EQ(t->hand.WallFront, (front + 4) % 136);
  EXPECT_FALSE(t->hand.DrawFromHead);
}

}  // namespace
}  // namespace orvl::test

#include <gtest/gtest.h>

#include "game_fixture.h"

namespace orvl::test {
namespace {

const std::vector<std::uint8_t> kMine = {0x89, 0x11, 0x21, 0x16, 0x45, 0x81, 0x29,
                                         0x17, 0x44, 0x12, 0x88, 0x23, 0x41, 0x85};

class Turn : public GameTest {
 protected:
  // The local player deals and holds 14 after the wild tile is announced.
  void Dealt(int dealer = 0) {
    DealHand(dealer, kMine);
    Feed(FrameOf(14).Value(2, 0x25).Value(3, 0x24));
  }
  // Runs the pump until the turn timer has counted one more second.
  void NextSecond() {
    const int runs = t->play.TurnTimerRuns;
    for (int i = 0; i < 40 && t->play.TurnTimerRuns == runs; ++i) t.Ticks(1);
    ASSERT_EQ(t->play.TurnTimerRuns, runs + 1);
  }
  std::string Shown() { return Elem("Number").caption; }
};

TEST_F(Turn, TheOptionMaskArmsItsButtons) {
  struct Case {
    int mask;
    std::array<int, 5> state;
  } cases[] = {{0x81, {0, 0, 0, 2, 2}}, {0x0D, {2, 2, 0, 0, 2}}, {0x22, {0, 0, 2, 0, 0}}};
  Dealt();
  for (const auto& c : cases) {
    TurnNotice(0, c.mask, 15);
    EXPECT_EQ(t->play.ButtonState, c.state) << c.mask;
    for (int k = 0; k < 5; ++k) {
      const auto& b = Elem("Operation(" + std::to_string(k) + ")");
      const bool on = c.state.at(static_cast<std::size_t>(k)) == 2;
      EXPECT_TRUE(b.visible) << k;
      EXPECT_EQ(b.enabled, on) << k;
      EXPECT_EQ(b.picture, 141 + 3 * k + (on ? 1 : 0)) << k;
    }
    EXPECT_TRUE(t->play.MayDiscard);
    EXPECT_EQ(t->play.ActionState, 0);
    t->play.CloseActionPanel();
  }
  EXPECT_EQ(t->play.OfferMask, 0x22);  // set by the gang offer only
}

TEST_F(Turn, WithNoTilesThePanelShowsOnlyForAGangOrAWin) {
  for (auto [mask, shown] : {std::pair{0x01, false}, {0x04, false}, {0x80, true}, {0x40, true}}) {
    t->play.CloseActionPanel();
    TurnNotice(0, mask, 15);
    EXPECT_EQ(Elem("Operation(4)").visible, shown) << mask;
    EXPECT_FALSE(t->play.MayDiscard);
  }
}

TEST_F(Turn, TheTimerStandsByWhoseTurnItIs) {
  Dealt(1);
  const auto wealth = Elem("Imgwealth").rect;
  TurnNotice(0, 0, 1);  // below 2: the local player still gets 8
  EXPECT_EQ(Shown(), "8");
  EXPECT_EQ(Elem("Time_Img").rect.x, wealth.x);
  EXPECT_EQ(Elem("Time_Img").rect.y, wealth.y + 200);
  EXPECT_EQ(Elem("Number").rect.x, wealth.x + 48);
  EXPECT_EQ(Elem("Number").rect.y, wealth.y + 205);
  EXPECT_TRUE(t->play.MyTurn);

  const auto host = Elem("Host").rect;
  const auto tou = Elem("Tou(2)").rect;
  const auto quelm = Elem("Quelm").rect;
  struct Case {
    int view;
    int x, y;
  } cases[] = {{1, host.x, host.y + host.h + 20}, {2, tou.x - 20, host.y - 40}, {3, quelm.x, quelm.y + quelm.h}};
  for (const auto& c : cases) {
    TurnNotice(c.view, 0, 1);  // another player's 1 stays 1
    EXPECT_EQ(Shown(), "1");
    EXPECT_FALSE(t->play.MyTurn);
    EXPECT_EQ(Elem("Time_Img").rect.x, c.x) << c.view;
    EXPECT_EQ(Elem("Time_Img").rect.y, c.y) << c.view;
    EXPECT_TRUE(Elem("Time_Img").visible);
    EXPECT_TRUE(t->play.TurnBeat.running);
  }
}

TEST_F(Turn, TheTimerTurnsRedAtFiveAndWarnsEverySecondToZero) {
  TurnNotice(2, 0, 8);
  EXPECT_EQ(Elem("Number").foreColor, 0x00FF00u);
  for (int left = 7; left >= 0; --left) {
    NextSecond();
    EXPECT_EQ(Shown(), std::to_string(left));
    if (left > 0) {
      EXPECT_EQ(Elem("Number").foreColor, left < 6 ? 0xFF0000u : 0x00FF00u) << left;
    }
    EXPECT_EQ(Count("tishi.wav"), left < 6 ? 6 - left : 0) << left;
  }
  // Another player's timer at 0 just goes away.
  EXPECT_FALSE(Elem("Number").visible);
  EXPECT_FALSE(Elem("Time_Img").visible);
  EXPECT_FALSE(t->play.TurnBeat.running);
  EXPECT_EQ(t->play.TurnCountdown, t->st.TurnSeconds);
  EXPECT_TRUE(Sent(2).empty());
}

TEST_F(Turn, AHiddenClientGetsOneSecondAndThenPlaysTheDrawnTile) {
  Dealt(1);
  t->st.Hidden = true;
  Single(0, 0x42);
  TurnNotice(0, 0, 15);
  EXPECT_EQ(Shown(), "1");
  const int drawn = ImageOfSlot(0, 17);
  NextSecond();
  EXPECT_EQ(t->play.ActionState, 3);
  EXPECT_EQ(t->st.TimeoutCount, 0);  // hidden timeouts are not counted
  t.Ticks(10);  // the queued frames go out
  const auto discards = Sent(2);
  ASSERT_EQ(discards.size(), 1u);
  EXPECT_EQ(discards[0][wire::off::kValues + 6], 0x40);
  EXPECT_EQ(discards[0][wire::off::kValues + 7], 0x42);
  ASSERT_EQ(Sent(7).size(), 1u);  // the pass that declines the notice goes first
  EXPECT_EQ(Me().sum, 13);
  EXPECT_EQ(t->hand.CurrentDiscardImage, drawn);
  EXPECT_FALSE(Elem("Time_Img").visible);
  // A click while the turn is played automatically does nothing.
  t->play.MayDiscard = true;
  Click(ImageOfSlot(0, 5));
  EXPECT_EQ(Me().sum, 13);
}

TEST_F(Turn, ConsecutiveTimeoutsHideTheClientAtTheLimit) {
  for (int limit : {2, 0}) {
    t->st.TimeoutLimit = limit;
    t->st.TimeoutCount = 0;
    t->st.Hidden = false;
    t.fake.window.minimized = false;
    for (int n = 1; n <= 3; ++n) {
      // A peng offer on someone else's discard, declined by the timer with a pass.
      TurnNotice(0, 0x09, 3);
      for (int s = 0; s < 3; ++s) NextSecond();
      const bool hidden = limit > 0 && n >= limit;
      EXPECT_EQ(t->st.Hidden, hidden) << limit << " " << n;
      EXPECT_EQ(t.fake.window.minimized, hidden) << limit << " " << n;
      if (hidden) break;
      EXPECT_EQ(t->st.TimeoutCount, n);
    }
  }
  t.Ticks(10);  // the queued frames go out
  EXPECT_EQ(Sent(7).size(), 5u);
  EXPECT_TRUE(Sent(2).empty());
}

TEST_F(Turn, AnActionInProgressKeepsTheTimerOnZero) {
  Dealt(1);
  TurnNotice(0, 0x09, 2);
  t->play.ActionState = 2;
  NextSecond();
  NextSecond();
  EXPECT_EQ(Shown(), "0");
  EXPECT_TRUE(Elem("Number").visible);
  EXPECT_EQ(t->play.ActionState, 2);
  t.Ticks(10);  // the queued frames go out
  EXPECT_TRUE(Sent(7).empty());
}

TEST_F(Turn, TheTimeoutNeverThrowsAGreenDragon) {
  Dealt(1);
  Single(0, 0x16);  // a drawn Green dragon
  TurnNotice(0, 0, 2);
  NextSecond();
  NextSecond();
  t.Ticks(10);  // the queued frames go out
  const auto discards = Sent(2);
  ASSERT_EQ(discards.size(), 1u);
  // The tile before it, the last of the sorted row (the White dragon), goes instead.
  EXPECT_EQ(discards[0][wire::off::kValues + 7], 0x17);
  auto row = Row();
  EXPECT_EQ(row.size(), 13u);
  EXPECT_EQ(std::count(row.begin(), row.end(), 0x16), 2);
  EXPECT_EQ(row.front(), 0x16);
}

TEST_F(Turn, AHandOfGreenDragonsLaysTheFirstOneOut) {
  auto& me = t->st.custom[0];
  me.handStart = 16;
  me.meldEnd = 15;
  me.sum = 2;
  me.tiles[16] = {SlotState::Concealed, 0x16, 30};
  me.tiles[17] = {SlotState::Concealed, 0x16, 31};
  TurnNotice(0, 0, 2);
  NextSecond();
  NextSecond();
  t.Ticks(10);  // the queued frames go out
  EXPECT_TRUE(Sent(2).empty());
  const auto claims = Sent(7);
  ASSERT_EQ(claims.size(), 2u);  // the pass, then the gang of its own
  EXPECT_EQ(claims[1][wire::off::kValues + 1], 64);
  EXPECT_EQ(claims[1][wire::off::kValues + 6], 0x20);
  EXPECT_EQ(claims[1][wire::off::kValues + 7], 0x16);
  EXPECT_EQ(me.tiles[13].state, SlotState::SingleGang);
  EXPECT_EQ(me.tiles[13].image, 30);
}

}  // namespace
}  // namespace orvl::test

// Every way of leaving a table in the middle of things ends at the same empty table: no
// marks, bubbles or tiles left over, the hand records cleared, a new match ahead.
#include <gtest/gtest.h>

#include <functional>

#include "game/game_fixture.h"

namespace orvl::test {
namespace {

class Leaving : public GameTest {
 protected:
  // A hand under way: dealt, another player's claim bubble up, a ready mark shown.
  void HandUnderWay() {
    DealHand(0, {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x41, 0x42, 0x43, 0x81, 0x82, 0x83, 0x84, 0x85});
    Feed(FrameOf(7).Seat(SeatOf(1)).Values(8, 0x29, 0x29, 0x29));
    t->scene.SetCaption(t->view.Nid[2], "[] nickb");  // as the profile shows it
    Feed(FrameOf(23).Value(3, 1).Latin1(16, "b", 16));
    // Pictures only a spectator's table shows, and a start pressed earlier in the match.
    for (auto e : {t->view.QM_Image, t->view.imgKoupai[0], t->view.imgKoupai[1]}) t->scene.Show(e);
    t->st.FreshMatch = false;
    ASSERT_GT(Me().sum, 0);
    ASSERT_TRUE(Elem("Speak(0)").visible);
    ASSERT_TRUE(Elem("Words").visible);
    ASSERT_TRUE(Elem("OK(2)").visible);
  }
  // The server asks to continue and shows the seat shuffle (the hand has ended).
  void ShuffleUp() {
    Feed(FrameOf(16).Values(0, 0, 1, 0));
    ASSERT_TRUE(t->betweenHands.ShuffleShown);
    ASSERT_TRUE(Elem("ImgShuffle").visible);
  }
  void Press(table::ElemId id, int form) {
    const auto r = t->scene[id].rect;
    t->OnMouseDown(form, r.x + r.w / 2, r.y + r.h / 2, MouseButton::Left);
  }

  void ExpectEmptyTable() {
    for (const char* name : {"OK(0)", "OK(1)", "OK(2)", "OK(3)", "Speak(0)", "Speak(1)", "Speak(2)",
                             "tsSpeak(0)", "tsSpeak(1)", "tsSpeak(2)", "Words", "QM_Image",
                             "imgKoupai(0)", "imgKoupai(1)", "ImgShuffle", "LblShuffle"})
      EXPECT_FALSE(Elem(name).visible) << name;
    for (int i = 0; i < table::kTileImages; ++i) EXPECT_FALSE(Tile(i).visible) << i;
    for (int v = 0; v < 4; ++v) {
      const auto& p = Player(v);
      EXPECT_EQ(p.sum, 0) << v;
      EXPECT_EQ(p.handStart, 4) << v;
      EXPECT_EQ(p.meldEnd, v == 0 ? 3 : 4) << v;
      for (const auto& slot : p.tiles) {
        EXPECT_EQ(slot.state, SlotState::Empty) << v;
        EXPECT_EQ(slot.image, -1) << v;
      }
    }
    EXPECT_TRUE(t->st.FreshMatch);
    EXPECT_FALSE(t->betweenHands.ShuffleShown);
    EXPECT_FALSE(t->betweenHands.ContinueAsked);
    EXPECT_FALSE(t.fake.web.visible[WebPanel::Shuffle]);
    EXPECT_TRUE(t.fake.window.minimized);
  }
};

TEST_F(Leaving, ConfirmedExitDuringTheSeatShuffle) {
  HandUnderWay();
  ShuffleUp();
  t->OpenExitDialog();
  Press(t->dialog.exitOk, t->frmExit);
  ExpectEmptyTable();
  EXPECT_FALSE(t->Ended());
}

TEST_F(Leaving, GameOverWindowConfirmed) {
  HandUnderWay();
  t->ShowGameOver("x");
  Press(t->dialog.otherOk, t->frmOtherExit);
  ExpectEmptyTable();
}

TEST_F(Leaving, ReceiveWatchdogDuringAHand) {
  HandUnderWay();
  ASSERT_TRUE(t->st.InHand);
  t.Ticks(2 * 5001);  // receive runs without a frame until the watchdog gives the link up
  ExpectEmptyTable();
  EXPECT_FALSE(t->st.InHand);
  EXPECT_FALSE(t->Ended());
}

// The new table's first hover over button 2 offers the start pictures again, whichever
// way the client came to it: leaving, or a new login.
TEST_F(Leaving, ANewTableOffersStartAgain) {
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"login", [&] { Login(); }},
      {"exit", [&] { t->ExitConfirm(); }},
  };
  for (const auto& [name, way] : ways) {
    SCOPED_TRACE(name);
    // A match with hands played and the start pressed.
    t->st.FreshMatch = false;
    t->st.juNum = 2;
    way();
    const auto start = t->view.AnNiu[2];
    t->OnMouseMove(0, 500, 300);
    const auto r = t->scene[start].rect;
    t->OnMouseMove(0, r.x + r.w / 2, r.y + r.h / 2);
    EXPECT_EQ(t->scene[start].picture, t->view.ids.AnNiuIds[5]);
  }
}

}  // namespace
}  // namespace orvl::test

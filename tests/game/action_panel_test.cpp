/*
 * Tests the claim panel that opens after another seat's discard or one's own draw. Each test deals
 * seat 0 a row, feeds a discard and a turn notice, presses a panel button or picture, and then
 * checks the pictures offered, the claims sent to the server, the voice played and the turn clock.
 * The fixture's helpers must run in that order (Dealt, Discard or Single, TurnNotice, then
 * Button), because the panel only reacts to a notice that is already pending.
 */
#include <gtest/gtest.h>

#include "claims_fixture.h"

namespace orvl::test {
namespace {

// Added to each tile code inside a sent claim; passes carry plain zeros instead.
constexpr int kMark = 0x2000;

class Panel : public ClaimsTest {
 protected:
  // True when the fixture's element of that name is visible.
  bool Shown(const std::string& name) { return Elem(name).visible; }
};

TEST_F(Panel, AChiOfFiveBambooOffersThreePairsAsSixPictures) {
  // Sorted: 81 83 85 | 42 44 | 23 24 26 26 27 | 11 12 13 in slots 4..16.
  Dealt({0x26, 0x81, 0x23, 0x11, 0x44, 0x24, 0x83, 0x12, 0x26, 0x85, 0x27, 0x42, 0x13});
  Discard(1, 0x25);
  TurnNotice(0, 0x05, 15);
  Button(0);
  EXPECT_TRUE(Voiced(0, "01.wav"));
  // From the sorted slots above, the three pairs are 23+24 in slots 9,10, then 24+26 in slots
  // 10,12 (the later 26), then 26+27 in slots 12,13. The ranks array lists the six pictures in
  // that same order.
  EXPECT_EQ(t->play.ChiChoices, (std::array<int, 6>{9, 10, 10, 12, 12, 13}));
  const int ranks[6] = {3, 4, 4, 6, 6, 7};
  // Each pair forms a row of two pictures at x 408 and 446. The rows stack upward from y 461 to
  // 399 to 336.
  const table::Rect places[6] = {{408, 461, 38, 62}, {446, 461, 38, 62}, {408, 399, 38, 62},
                                 {446, 399, 38, 62}, {408, 336, 38, 62}, {446, 336, 38, 62}};
  for (int i = 0; i < 6; ++i) {
    const auto& pic = Elem("Chi(" + std::to_string(i) + ")");
    EXPECT_TRUE(pic.visible && pic.enabled) << i;
    EXPECT_EQ(pic.picture, 201 + HandFace(0x20 + ranks[i])) << i;
    EXPECT_EQ(pic.rect, places[i]) << i;
  }
  for (int k = 1; k < 5; ++k) EXPECT_FALSE(Shown("Operation(" + std::to_string(k) + ")")) << k;
  EXPECT_EQ(Elem("Number").caption, "5");
  EXPECT_TRUE(t->play.TurnBeat.running);
  EXPECT_TRUE(ClaimsSent().empty());

  Press("Chi(3)");  // the pair 4, 6 with the last 6条
  // The claim is its kind followed by three tiles: kind 4, the chosen pair 24 and 26, and the
  // taken 25 last.
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{4, kMark + 0x24, kMark + 0x26, kMark + 0x25}}));
  // After the press, the first two choices hold the chosen pair's slots, 10 and 12.
  EXPECT_EQ(t->play.ChiChoices[0], 10);
  EXPECT_EQ(t->play.ChiChoices[1], 12);
  EXPECT_FALSE(t->play.TurnBeat.running);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Shown("Chi(" + std::to_string(i) + ")")) << i;
  // The meld slots wait for the announcement; the row is untouched.
  const auto& me = Me();
  // Meld slots 1 to 3 copy the images of slots 10 and 12 and the discard, while the row count
  // stays 13.
  EXPECT_EQ(me.tiles[1].image, me.tiles[10].image);
  EXPECT_EQ(me.tiles[2].image, me.tiles[12].image);
  EXPECT_EQ(me.tiles[3].image, t->hand.CurrentDiscardImage);
  EXPECT_EQ(me.tiles[3].state, SlotState::ChiMeld);
  EXPECT_EQ(me.sum, 13);
  EXPECT_TRUE(t->play.ResponseSent);
}

TEST_F(Panel, AChiWithOnePairIsSentAtOnce) {
  Dealt({0x42, 0x43, 0x81, 0x82, 0x83, 0x21, 0x22, 0x23, 0x27, 0x11, 0x12, 0x13, 0x14});
  Discard(1, 0x41);
  TurnNotice(0, 0x05, 15);
  Button(0);
  // Only 42 and 43 can pair with 41, so the claim goes out without showing any pictures.
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{4, kMark + 0x42, kMark + 0x43, kMark + 0x41}}));
  EXPECT_FALSE(Shown("Operation(0)"));
  EXPECT_FALSE(Shown("Chi(0)"));
}

TEST_F(Panel, AChiWithoutAUsablePairShowsNothingAndTheTimerPasses) {
  // Bamboo 1 and 9 are no pair for 5 bamboo.
  Dealt({0x21, 0x29, 0x81, 0x82, 0x83, 0x42, 0x43, 0x44, 0x11, 0x11, 0x12, 0x13, 0x14});
  Discard(1, 0x25);
  TurnNotice(0, 0x05, 15);
  Button(0);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Shown("Chi(" + std::to_string(i) + ")")) << i;
  EXPECT_TRUE(ClaimsSent().empty());
  // The clock runs again, as after a peng without its pair, and the timeout answers.
  EXPECT_TRUE(t->play.TurnBeat.running);
  EXPECT_TRUE(Shown("Number"));
  EXPECT_EQ(Elem("Number").caption, "5");
  // The count started at 5, so six seconds run it out and the timeout sends the pass, kind 1 with
  // no tiles.
  Seconds(6);
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{1, 0, 0, 0}}));
  EXPECT_TRUE(Sent(2).empty());
}

TEST_F(Panel, AGreenDragonAndFourNineDotsAreTwoGangPictures) {
  Dealt({0x89, 0x16, 0x42, 0x89, 0x81, 0x43, 0x89, 0x82, 0x21, 0x83, 0x22, 0x44, 0x23});
  Discard(1, 0x11);
  Single(0, 0x89);
  TurnNotice(0, 0x61, 15);
  Button(2);
  EXPECT_EQ(t->play.GangChoiceCount, 2);
  EXPECT_EQ(Elem("Gang(0)").picture, 201 + HandFace(0x16));
  EXPECT_EQ(Elem("Gang(1)").picture, 201 + HandFace(0x89));
  EXPECT_EQ(Elem("Gang(0)").rect, (table::Rect{508, 461, 38, 62}));
  EXPECT_EQ(Elem("Gang(1)").rect, (table::Rect{508, 399, 38, 62}));
  EXPECT_EQ(Elem("Number").caption, "4");  // half of the 8-second turn
  EXPECT_TRUE(ClaimsSent().empty());

  Press("Gang(1)");
  // The gang claim is kind 32 with three copies of the chosen tile, and its slot, 8, is kept as
  // the first choice.
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{32, kMark + 0x89, kMark + 0x89, kMark + 0x89}}));
  EXPECT_EQ(t->play.GangChoices[0], 8);
  EXPECT_TRUE(Voiced(0, "03.wav"));
  EXPECT_FALSE(Shown("Gang(0)"));
}

TEST_F(Panel, AFourthTileForAnExposedPengIsSentAtOnce) {
  Dealt({0x45, 0x45, 0x81, 0x82, 0x83, 0x42, 0x43, 0x21, 0x22, 0x23, 0x27, 0x11, 0x12});
  Discard(1, 0x45);
  TurnNotice(0, 0x09, 15);
  Button(1);
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{8, kMark + 0x45, kMark + 0x45, kMark + 0x45}}));
  EXPECT_TRUE(Voiced(0, "02.wav"));
  Claim(0, 8, 0x45, 0x45, 0x45);
  TurnNotice(0, 0x01, 15);
  Click(ImageOfSlot(0, Me().handStart + Me().sum - 1));  // throws the 12
  Discard(0, 0x12);
  Single(3);
  Discard(3, 0x29);
  Single(2);
  Discard(2, 0x29);
  Single(1);
  Discard(1, 0x29);
  Single(0, 0x45);
  TurnNotice(0, 0x41, 15);
  // Clears the captured socket bytes so that ClaimsSent sees only what the next button sends.
  t.fake.socket.raw.clear();

  Button(2);
  // The drawn fourth tile sits in the row's last slot, and the claim of kind 64 carries only that
  // tile.
  const int gangSlot = Me().handStart + Me().sum - 1;
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{64, 0, 0, kMark + 0x45}}));
  EXPECT_EQ(t->play.GangChoices[0], gangSlot);
  EXPECT_FALSE(Shown("Gang(0)"));
  EXPECT_FALSE(Shown("Operation(2)"));
  EXPECT_TRUE(Voiced(0, "03.wav"));
}

TEST_F(Panel, APassSendsOnlyOnSomeoneElsesDiscardAndASecondClickIsIgnored) {
  Dealt({0x45, 0x45, 0x81, 0x82, 0x83, 0x42, 0x43, 0x21, 0x22, 0x23, 0x27, 0x11, 0x12});
  Discard(1, 0x45);
  TurnNotice(0, 0x09, 15);
  Button(4);
  // A pass on another seat's discard sends kind 1 and sets ActionState to 1. Any later button then
  // sends nothing more.
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{1, 0, 0, 0}}));
  EXPECT_FALSE(Shown("Operation(1)"));
  EXPECT_FALSE(t->play.TurnBeat.running);
  EXPECT_EQ(t->play.ActionState, 1);
  t->play.OnActionButton(1);  // the peng, clicked after the pass
  EXPECT_EQ(ClaimsSent().size(), 1u);

  // The own turn: the pass closes the panel and the discard is still due.
  Single(0, 0x29);
  TurnNotice(0, 0x81, 15);
  t.fake.socket.raw.clear();
  // On the seat's own turn, a pass only closes the panel: no claim is sent, the discard is still
  // allowed, and the clock keeps running.
  Button(4);
  EXPECT_TRUE(ClaimsSent().empty());
  EXPECT_TRUE(t->play.MayDiscard);
  EXPECT_TRUE(t->play.TurnBeat.running);
  EXPECT_FALSE(Shown("Operation(3)"));
}

TEST_F(Panel, APengWithoutAPairSendsNothingAndTheTimerPasses) {
  Dealt({0x45, 0x46, 0x81, 0x82, 0x83, 0x42, 0x43, 0x21, 0x22, 0x23, 0x27, 0x11, 0x12});
  Discard(1, 0x45);
  TurnNotice(0, 0x09, 15);
  const auto before = Me().tiles;
  Button(1);
  EXPECT_TRUE(ClaimsSent().empty());
  EXPECT_FALSE(t->play.ResponseSent);
  EXPECT_EQ(Me().tiles[1].image, before[1].image);  // no meld prepared
  EXPECT_TRUE(t->play.TurnBeat.running);
  Seconds(6);
  EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{1, 0, 0, 0}}));
  EXPECT_TRUE(Sent(2).empty());
}

TEST_F(Panel, TheRightButtonPassesFromTheTableAndFromATileOutsideTheRow) {
  // Runs both cases on a fresh deal each time; NextHand and the cleared socket keep the first
  // run's state out of the second.
  for (bool fromTile : {false, true}) {
    Dealt({0x45, 0x45, 0x81, 0x82, 0x83, 0x42, 0x43, 0x21, 0x22, 0x23, 0x27, 0x11, 0x12});
    Discard(1, 0x45);
    TurnNotice(0, 0x09, 15);
    if (fromTile) {
      Click(t->hand.WallFront, MouseButton::Right);
      // A right click on a tile outside the row leaves ActionState at 0, while one on the bare
      // table sets it to 1. Both send the pass.
      EXPECT_EQ(t->play.ActionState, 0) << fromTile;
    } else {
      t->OnMouseDown(0, 700, 300, MouseButton::Right);  // the bare table
      t->OnMouseUp(0, 700, 300, MouseButton::Right);
      EXPECT_EQ(t->play.ActionState, 1);
    }
    EXPECT_EQ(ClaimsSent(), (std::vector<std::array<int, 4>>{{1, 0, 0, 0}})) << fromTile;
    EXPECT_FALSE(Shown("Operation(4)")) << fromTile;
    t->handCycle.NextHand();
    t.fake.socket.raw.clear();
  }
}

}  // namespace
}  // namespace orvl::test

/*
 * These tests feed claim frames from each seat and check the table they leave. They cover where
 * peng, chi and gang tiles lie and which one faces down, how the rows, hand counts and seen-tile
 * counts change, and the speech bubble, word picture and voice of the claimer. Each test deals
 * through ClaimsTest::Dealt, with the left player as dealer, then calls Claim for any seat. The
 * later tests cover the first hu's record colours, a local win on a discard, single-tile gangs
 * stacked by colour, and a Green dragon the server lays out for the local player.
 */
#include <gtest/gtest.h>

#include "claims_fixture.h"

namespace orvl::test {
namespace {

class Announced : public ClaimsTest {
 protected:
  // Meld slot n of another seat at scale 1: 45 x 35 at the sides, 34 x 40 opposite.
  table::Rect MeldPlace(int m, int n) {
    // The left column steps 5 left and 18 down per slot, so slot 2 lies at (153, 228). The
    // opposite row steps 34 left, and the right column steps 18 up from x 932.
    if (m == 1) return {163 - 5 * n, 192 + 18 * n, 45, 35};
    if (m == 2) return {842 - 34 * n, 122, 34, 40};
    return {942 - 5 * n - 10, 560 - 18 * n, 45, 35};
  }
  // Slot 1 of the local melds lies at x = 19 + 43 * 2 = 105, raised to 593 above the hand row.
  table::Rect LocalMeldPlace(int n) { return {19 + 43 * (n + 1), 593, 45, 60}; }
};

TEST_F(Announced, APengLaysTheTileFromTheDiscarderFaceDown) {
  struct Case {
    int claimer, discarder, down;
  } cases[] = {{1, 2, 0}, {1, 3, 1}, {2, 1, 2}, {3, 1, 1}};
  for (const auto& c : cases) {
    Dealt(kPlain);
    Discard(c.discarder, 0x83);
    const int discard = t->hand.CurrentDiscardImage;
    // Hand slots 4 and 5 become meld slots 2 and 3, and the discard fills slot 4. handStart and
    // meldEnd then both move to 7.
    const int h0 = ImageOfSlot(c.claimer, 4), h1 = ImageOfSlot(c.claimer, 5);
    const int sum = Player(c.claimer).sum;
    const int seenBefore = t->hand.SeenCounts[3][3];
    Claim(c.claimer, 8, 0x83, 0x83, 0x83);

    const int images[3] = {h0, h1, discard};
    const int back[4] = {8, 180, 80, 181};
    for (int k = 0; k < 3; ++k) {
      const auto& slot = Player(c.claimer).tiles.at(static_cast<std::size_t>(2 + k));
      EXPECT_EQ(slot.image, images[k]) << c.claimer << " " << k;
      EXPECT_EQ(slot.state, SlotState::PengMeld);
      EXPECT_EQ(SpriteOf(slot.image), k == c.down ? back[c.claimer] : Face(c.claimer, 0x83)) << c.claimer << " " << k;
      EXPECT_EQ(Tile(slot.image).rect, MeldPlace(c.claimer, 2 + k)) << c.claimer << " " << k;
    }
    EXPECT_EQ(Player(c.claimer).handStart, 7);
    EXPECT_EQ(Player(c.claimer).meldEnd, 7);
    EXPECT_EQ(Player(c.claimer).sum, sum - 2);
    // Only the two tiles from the hand are newly shown, so the seen count grows by 2.
    EXPECT_EQ(t->hand.SeenCounts[3][3], seenBefore + 2);
    // The bubble and word by the claimer, with its voice.
    const auto& bubble = Elem("Speak(" + std::to_string(c.claimer - 1) + ")");
    EXPECT_TRUE(bubble.visible);
    EXPECT_EQ(Elem("Words").picture, 184);
    // The word sits 17 percent of the bubble's width in from its left edge.
    EXPECT_EQ(Elem("Words").rect.x, table::Round(bubble.rect.x + 0.17 * bubble.rect.w));
    EXPECT_TRUE(Voiced(c.claimer, "02.wav"));
    // NextHand clears the table so that each case is dealt fresh.
    t->handCycle.NextHand();
  }
  // The left seat's bubble sits at (8, 280) and goes away after two seconds.
  Dealt(kPlain);
  Discard(2, 0x83);
  Claim(1, 8, 0x83, 0x83, 0x83);
  EXPECT_EQ(Elem("Speak(0)").rect.x, 8);
  EXPECT_EQ(Elem("Speak(0)").rect.y, 280);
  EXPECT_FALSE(Elem("Speak(2)").visible);
  // At 2.5 s, the bubble and its word are past their two seconds and hidden.
  Seconds(2.5);
  EXPECT_FALSE(Elem("Speak(0)").visible);
  EXPECT_FALSE(Elem("Words").visible);
}

TEST_F(Announced, TheLocalChiMovesTheRowBehindTheMeld) {
  Dealt({0x81, 0x42, 0x43, 0x21, 0x22, 0x23, 0x25, 0x26, 0x27, 0x11, 0x12, 0x13, 0x14});
  ASSERT_EQ(Me().tiles[5].code, 0x42);
  ASSERT_EQ(Me().tiles[6].code, 0x43);
  Discard(1, 0x44);
  const int discard = t->hand.CurrentDiscardImage;
  const int i42 = ImageOfSlot(0, 5), i43 = ImageOfSlot(0, 6);
  // The turn notice offers chi (0x05) and Button(0) answers it. Claim then confirms it from the
  // server.
  TurnNotice(0, 0x05, 15);
  Button(0);
  Claim(0, 4, 0x42, 0x43, 0x44);

  const int melds[3] = {i42, i43, discard};
  const int codes[3] = {0x42, 0x43, 0x44};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ImageOfSlot(0, 1 + k), melds[k]) << k;
    EXPECT_EQ(Sprite(melds[k]), Face(0, codes[k])) << k;
    EXPECT_EQ(Tile(melds[k]).rect, LocalMeldPlace(1 + k)) << k;
  }
  EXPECT_EQ(Me().handStart, 7);
  // Unlike the peng above, meldEnd stops at 6 while handStart still moves to 7.
  EXPECT_EQ(Me().meldEnd, 6);
  EXPECT_EQ(Row(), (std::vector<int>{0x81, 0x21, 0x22, 0x23, 0x25, 0x26, 0x27, 0x11, 0x12, 0x13, 0x14}));
  // The 11 remaining tiles keep their usual places, x = 19 + 48 * s, from slot 7 to 17.
  for (int s = 7; s < 18; ++s) EXPECT_EQ(Tile(ImageOfSlot(0, s)).rect, (table::Rect{19 + 48 * s, 564, 48, 78})) << s;
  // Only the click plays the chi voice; the server's confirmation for the local seat adds none.
  EXPECT_EQ(Count(t->sound.VoiceFile(0, "01.wav")), 1);  // the click's voice only
  EXPECT_FALSE(Elem("Speak(0)").visible);
}

TEST_F(Announced, TheRightPlayersConcealedGangShowsSlantedBacksAndItsFourthTile) {
  Dealt(kPlain);
  const auto& p = Player(3);
  const int last = ImageOfSlot(3, p.handStart + p.sum - 1);
  const int row[3] = {ImageOfSlot(3, 4), ImageOfSlot(3, 5), ImageOfSlot(3, 6)};
  const int wallBack = t->hand.WallBack;
  Claim(3, 32, 0x27, 0x27, 0x27);

  // Slots 4, 5, 6 of the row fill the triple from its end.
  EXPECT_EQ(ImageOfSlot(3, 4), row[0]);
  // Slots 4, 5 and 6 go to meld slots 4, 3 and 2 in that order, all showing sprite 181.
  EXPECT_EQ(ImageOfSlot(3, 3), row[1]);
  EXPECT_EQ(ImageOfSlot(3, 2), row[2]);
  for (int n = 2; n <= 4; ++n) {
    EXPECT_EQ(SpriteOf(ImageOfSlot(3, n)), 181) << n;
    EXPECT_EQ(Tile(ImageOfSlot(3, n)).rect, MeldPlace(3, n)) << n;
  }
  // The fourth tile is the last row tile, shown face up 18 above the middle meld slot. It is kept
  // in HiddenGangs with its code and view.
  auto fourth = MeldPlace(3, 3);
  fourth.y -= 18;
  EXPECT_EQ(Tile(last).rect, fourth);
  EXPECT_EQ(Sprite(last), Face(3, 0x27));
  EXPECT_TRUE(Tile(last).visible);
  ASSERT_EQ(t->play.HiddenGangCount, 1);
  EXPECT_EQ(t->play.HiddenGangs[0].image, last);
  EXPECT_EQ(t->play.HiddenGangs[0].code, 0x27);
  EXPECT_EQ(t->play.HiddenGangs[0].view, 3);
  // The non-dealer's 13 tiles lose four to the gang, leaving 9.
  EXPECT_EQ(p.sum, 9);
  EXPECT_EQ(p.handStart, 7);
  EXPECT_EQ(Elem("Words").picture, 186);
  // The replacement comes from the back of the wall and files nothing.
  Single(3);
  EXPECT_EQ(ImageOfSlot(3, p.handStart + p.sum - 1), wallBack);
}

// Each case sets `before` and checks `after`. A chi counts its two hand tiles but not the discard,
// which was counted before. A peng adds 2 and a gang of 0x83 adds 3. A Green dragon gang adds 1,
// while a concealed gang and a hu add nothing.
TEST_F(Announced, ClaimsCountTheTilesTheyShow) {
  struct Case {
    int sub, t1, t2, t3;
    int suit, rank, before, after;
  } cases[] = {
      {4, 0x22, 0x23, 0x24, 1, 2, 0, 1},  {4, 0x22, 0x23, 0x24, 1, 4, 1, 1},
      {8, 0x17, 0x17, 0x17, 0, 7, 1, 3},  {16, 0x83, 0x83, 0x83, 3, 3, 1, 4},
      {64, 0x16, 0x16, 0x16, 0, 6, 2, 3}, {32, 0x29, 0x29, 0x29, 1, 9, 0, 0},
      {128, 0, 0, 0x29, 1, 9, 1, 1},
  };
  Dealt(kPlain);
  for (const auto& c : cases) {
    auto& count = t->hand.SeenCounts.at(static_cast<std::size_t>(c.suit))
                      .at(static_cast<std::size_t>(c.rank));
    count = static_cast<std::int16_t>(c.before);
    Claim(2, c.sub, c.t1, c.t2, c.t3);
    EXPECT_EQ(count, c.after) << c.sub << " " << c.rank;
  }
}

// The first hu fixes WinnerSeat and colours the records: blue for the winner, magenta for seat 0
// and red for seat 3. A second hu changes neither.
TEST_F(Announced, OnlyTheFirstHuColoursTheRecords) {
  Dealt(kPlain);
  const auto& ids = t->results.score.ID;
  Claim(2, 128, 0, 0, 0x21);
  EXPECT_EQ(t->hand.WinnerSeat, 2);
  EXPECT_EQ(t->scene[ids[2]].foreColor, kBoardBlue);
  EXPECT_EQ(t->scene[ids[0]].foreColor, kBoardMagenta);
  EXPECT_EQ(t->scene[ids[3]].foreColor, kBoardRed);
  EXPECT_EQ(Elem("Words").picture, 190);
  EXPECT_TRUE(Voiced(2, "09.wav"));
  Claim(3, 128, 0, 0, 0x21);
  EXPECT_EQ(t->hand.WinnerSeat, 2);
  EXPECT_EQ(t->scene[ids[2]].foreColor, kBoardBlue);
  EXPECT_EQ(t->scene[ids[3]].foreColor, kBoardRed);
}

TEST_F(Announced, ALocalWinOnADiscardSetsTheTileBesideTheRow) {
  Dealt(kPlain);
  Discard(1, 0x24);
  const int discard = t->hand.CurrentDiscardImage;
  const auto lastX = Tile(ImageOfSlot(0, 16)).rect.x;
  Claim(0, 128, 0, 0, 0x24);
  // Through a claim frame, the local winning tile lies 72 past the last slot. This differs from
  // the 48 of the robot test.
  EXPECT_EQ(Tile(discard).rect, (table::Rect{lastX + 72, 564, 48, 78}));
  EXPECT_EQ(Sprite(discard), Face(0, 0x24));
  EXPECT_FALSE(Elem("Speak(0)").visible);  // no bubble for the local player
}

TEST_F(Announced, SingleTileGangsGoOnTheGreenStackThePengOrTheSecondColumn) {
  Dealt(kPlain);
  // Two Green dragons of the left player stack upwards.
  const int g0 = ImageOfSlot(1, 4 + Player(1).sum - 1);
  Claim(1, 64, 0x16, 0x16, 0x16);
  const int g1 = ImageOfSlot(1, 4 + Player(1).sum - 1);
  Claim(1, 64, 0x16, 0x16, 0x16);
  EXPECT_EQ(Tile(g0).rect, (table::Rect{163, 192, 45, 35}));
  EXPECT_EQ(Tile(g1).rect, (table::Rect{163, 175, 45, 35}));
  EXPECT_EQ(Sprite(g1), Face(1, 0x16));
  EXPECT_EQ(t->hand.GreenStacks[1][1], g1);
  EXPECT_EQ(Player(1).greenGangs, 2);
  // The dealer's 14 tiles lose two Greens. CurrentDiscardImage points at the newest one, and
  // DrawFromHead turns false so the replacement comes from the wall's back.
  EXPECT_EQ(Player(1).sum, 12);  // the dealer's fourteen less two
  EXPECT_EQ(Elem("Words").picture, 187);
  EXPECT_EQ(t->hand.CurrentDiscardImage, g1);
  EXPECT_FALSE(t->hand.DrawFromHead);

  // The opposite player's fourth tile goes on the middle of its peng.
  Discard(1, 0x81);
  Claim(2, 8, 0x81, 0x81, 0x81);
  const int fourth = ImageOfSlot(2, Player(2).handStart + Player(2).sum - 1);
  // The opposite player's fourth 0x81 sits 18 above the middle of its peng, at meld slot 3.
  Claim(2, 64, 0x81, 0x81, 0x81);
  EXPECT_EQ(Tile(fourth).rect, (table::Rect{842 - 34 * 3, 104, 34, 40}));
  EXPECT_EQ(Sprite(fourth), Face(2, 0x81));
  EXPECT_EQ(Elem("Words").picture, 189);

  // A wild tile has no peng: the right player stacks it beside its Green stack.
  const int wild = ImageOfSlot(3, 4 + Player(3).sum - 1);
  // The wild tile 0x17 has no peng to join, so it goes into GreenStacks[4] for view 3 and raises
  // wildGangs.
  Claim(3, 64, 0x17, 0x17, 0x17);
  EXPECT_EQ(Tile(wild).rect, (table::Rect{927, 542, 45, 35}));
  EXPECT_TRUE(Tile(wild).visible);
  EXPECT_EQ(t->hand.GreenStacks[4][3], wild);
  EXPECT_EQ(Player(3).wildGangs, 1);
}

TEST_F(Announced, AGreenTheServerLaysOutForUsLeavesTheRow) {
  // Our answer came late: the server laid our drawn Green dragon out itself.
  Dealt(kPlain);
  Discard(1, 0x29);
  Single(0, 0x16);
  const int green = ImageOfSlot(0, Me().handStart + Me().sum - 1);
  // The server laid out our drawn Green dragon itself. It leaves the row, the hand drops to 13
  // tiles, the dragon goes to the first Green stack and the timer image hides.
  Claim(0, 64, 0x16, 0x16, 0x16);
  EXPECT_EQ(Me().sum, 13);
  EXPECT_EQ(Me().greenGangs, 1);
  EXPECT_EQ(t->hand.GreenStacks[0][0], green);
  for (int code : Row()) EXPECT_NE(code, 0x16);
  EXPECT_EQ(Sprite(green), Face(0, 0x16));
  EXPECT_FALSE(Elem("Time_Img").visible);
}

}  // namespace
}  // namespace orvl::test

/*
 * Checks how the table is returned to its start-of-hand state and how a hand opens: the three
 * reset phases, the once-only reset, the dealer label, wall building, the seat-wind draw, the dice
 * roll and the compass. The tests drive HandCycle phases or view methods on a started table. Fake
 * scheduler, random, lobby and sound objects record time, posts and sounds, so durations and side
 * effects are compared exactly.
 */
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace orvl::test {
namespace {

// A table in the middle of a hand: wall built, a few tiles dealt, discards filed.
void MidHand(TestClient& t) {
  auto& v = t->view;
  t->handCycle.NextHand();
  t->handCycle.Run(HandCycle::Phase::BuildWall);
  auto& me = t->st.custom[0];
  // Each value set here differs from the value the reset must restore, so a field the reset misses
  // fails its check.
  me.sum = 2;
  me.tiles[4] = {SlotState::Concealed, 0x21, 5};
  me.tiles[5] = {SlotState::Concealed, 0x16, 6};
  me.meldEnd = 6;
  t->st.custom[2].tiles[7] = {SlotState::PengMeld, 0x33, 70};
  v.SetHandSizes();
  v.PlaceHandTile(0, 4);
  v.PlaceHandTile(0, 5);
  v.FileDiscard(3, 110);
  v.FileDiscard(1, 50);
  t->hand.CurrentDiscardImage = 50;
  t->hand.WildTile = 0x25;
  t->hand.DrawFromHead = false;  // a gang waits for its replacement
  t->hand.WinnerSeat = 2;
  // -1 differs from both 0 and any positive value, so only the reset's 0 passes.
  t->st.custom[1].isDealer = -1;
  t->st.custom[1].result = 300;
  t->st.InHand = true;
  t->st.SeatNames[3] = "bob";
  for (auto id : v.Operation) t->scene.Show(id);
  t->scene.Show(v.Speak[1]);
  t->scene.Show(v.Time_Img);
}

TEST(TableReset, EveryTileHiddenWithoutPictureAndRecordsCleared) {
  auto t = StartedTable(false);
  MidHand(*t);
  auto& v = (*t)->view;
  (*t)->handCycle.Run(HandCycle::Phase::ClearTable);
  (*t)->handCycle.Run(HandCycle::Phase::ResetTable);
  (*t)->handCycle.Run(HandCycle::Phase::ResetHandState);
  // All 136 tiles end up hidden with picture 0, including those placed and filed above.
  for (int i = 0; i < 136; ++i) {
    const auto& e = Elem(*t, Tile(i));
    EXPECT_FALSE(e.visible) << i;
    EXPECT_EQ(e.picture, 0) << i;
  }
  // The wall is laid out again, hidden.
  EXPECT_EQ(At(*t, Tile(32)).x, 233);
  EXPECT_EQ(At(*t, Tile(50)).w, 48);
  for (int s = 0; s < 4; ++s) {
    const auto& p = (*t)->st.custom[static_cast<std::size_t>(s)];
    for (const auto& slot : p.tiles) {
      EXPECT_EQ(slot.state, SlotState::Empty);
      EXPECT_EQ(slot.code, 0);
      EXPECT_EQ(slot.image, -1);
    }
    EXPECT_EQ(p.handStart, 4);
    EXPECT_EQ(p.sum, 0);
    // Seat 0's meld boundary resets to 3 and every other seat's to 4.
    EXPECT_EQ(p.meldEnd, s == 0 ? 3 : 4);
    EXPECT_EQ(p.isDealer, 0);
    EXPECT_EQ(p.result, 0);
    // The discard cursor returns to the row start, so seat 1's filed discard no longer shifts it.
    EXPECT_EQ(p.discardX, p.discardRowX);
  }
  EXPECT_EQ((*t)->st.custom[1].discardX, 287);
  EXPECT_EQ((*t)->st.custom[3].handY, 560);
  EXPECT_EQ((*t)->hand.CurrentDiscardImage, -1);
  EXPECT_EQ((*t)->hand.WildTile, -1);
  EXPECT_TRUE((*t)->hand.DrawFromHead);
  EXPECT_EQ((*t)->hand.WinnerSeat, -1);
  EXPECT_FALSE((*t)->st.InHand);
  EXPECT_EQ((*t)->st.SeatNames[3], "");
  EXPECT_EQ(v.RightDiscardCount, 0);
  EXPECT_EQ(v.TileW[1], 48);  // wall size again
  for (const char* n : {"Operation(0)", "Operation(4)", "Speak(1)", "Time_Img", "Number", "ZhiNan"})
    EXPECT_FALSE(Elem(*t, n).visible) << n;
  EXPECT_FALSE(Elem(*t, "Operation(2)").enabled);
  EXPECT_EQ(At(*t, "Speak(2)").y, 280);
  EXPECT_TRUE(Elem(*t, "Bank").visible);
  // Bank ends at the opposite end of ZOrder from Pic1.
  EXPECT_EQ((*t)->scene.ZOrder().back(), v.Bank);
}

TEST(TableReset, WealthDisplayKeptOnlyWithWealthMultiple) {
  // With a multiple of 0 the wealth display is hidden; with 3 it stays.
  for (int multiple : {0, 3}) {
    auto t = StartedTable(false);
    auto& v = (*t)->view;
    auto& sc = (*t)->scene;
    (*t)->st.WealthMultiple = multiple;
    sc.SetCaption(v.lbwealth, "5");
    v.ShowWealth(true);
    // The caption is set again after ShowWealth, so "5" is what the reset either keeps or replaces
    // with "1".
    sc.SetCaption(v.lbwealth, "5");
    sc.Show(v.imgBeishu);
    sc.SetCaption(v.lblDifen, "9");
    // Two hands confirm that the result holds over repeated resets.
    for (int hand = 0; hand < 2; ++hand) (*t)->handCycle.NextHand();
    EXPECT_EQ(Elem(*t, "lbwealth").visible, multiple != 0);
    EXPECT_EQ(Elem(*t, "Imgwealth").visible, multiple != 0);
    EXPECT_EQ(Elem(*t, "lbwealth").caption, multiple ? "5" : "1");
    EXPECT_EQ(Elem(*t, "lblDifen").caption, "1");
    EXPECT_FALSE(Elem(*t, "lblDifen").visible);
    EXPECT_FALSE(Elem(*t, "imgBeishu").visible);
  }
}

TEST(TableReset, OnceSkipsWhenAlreadyCleared) {
  auto t = StartedTable(false);
  EXPECT_TRUE((*t)->handCycle.NextHandOnce());
  EXPECT_TRUE((*t)->st.TableCleared);
  (*t)->st.custom[0].sum = 5;
  // The second call finds TableCleared set, returns false and leaves the changed sum alone.
  EXPECT_FALSE((*t)->handCycle.NextHandOnce());
  EXPECT_EQ((*t)->st.custom[0].sum, 5);
  (*t)->handCycle.Leave();
  EXPECT_FALSE((*t)->st.TableCleared);
  EXPECT_EQ((*t)->st.custom[0].sum, 0);
}

TEST(TableReset, ClearTableEmptiesDealerLabelOnlyForPlayers) {
  for (bool spectator : {false, true}) {
    auto t = StartedTable(false);
    (*t)->st.IsSpectator = spectator;
    (*t)->scene.SetCaption((*t)->view.Zhuang, "东");
    (*t)->handCycle.Run(HandCycle::Phase::ClearTable);
    // Only a spectator's table keeps the caption.
    EXPECT_EQ(Elem(*t, "Zhuang").caption, spectator ? "东" : "");
  }
}

TEST(BuildWall, ShowsLyingBacksAndTellsLobby) {
  auto t = StartedTable(false);
  (*t)->handCycle.NextHand();
  t->fake.lobby.posted.clear();
  const double start = t->fake.scheduler.now;
  (*t)->handCycle.Run(HandCycle::Phase::BuildWall);
  for (int i = 0; i < 136; ++i) {
    const auto& e = Elem(*t, Tile(i));
    EXPECT_TRUE(e.visible) << i;
    // i / 34 selects the wall, so tiles 0..33 show 209, tiles 34..67 show 245, and tile 135 shows
    // 201 + 108 + 8 = 317.
    EXPECT_EQ(e.picture, 201 + 36 * (i / 34) + 8) << i;
  }
  // Building the wall advances the fake clock by exactly 0.16 s and posts one message to the
  // lobby.
  EXPECT_NEAR(t->fake.scheduler.now - start, 0.16, 1e-9);
  EXPECT_EQ(t->fake.lobby.posted, std::vector<int>{1127});
  EXPECT_EQ(t->fake.sound.played, std::vector<std::string>{"xipai.wav"});
}

TEST(DrawSeatWind, EndsOnOwnWindWhicheverTileTurns) {
  // Seat index 0..3 shows North, West, South, East (own-hand faces 147..144).
  for (int seat = 0; seat < 4; ++seat) {
    for (double r : {0.0, 0.3, 0.99}) {
      // Odd seats use the small scale, so both scales are covered.
      auto t = StartedTable(seat % 2 == 1);
      auto& v = (*t)->view;
      (*t)->handCycle.NextHand();
      t->fake.random.values = {r};
      const double held = t->fake.scheduler.held;
      v.DrawSeatWind(seat);
      // The tile turned is int(4 r): 0 turns tile 0, 0.3 turns tile 1 and 0.99 turns tile 3.
      const int turned = static_cast<int>(4 * r);
      for (int i = 0; i < 4; ++i) {
        const auto& e = Elem(*t, Tile(i));
        EXPECT_FALSE(e.visible);
        // Only the turned tile shows the seat's wind face; seat 0 gives 348 and seat 3 gives 345.
        EXPECT_EQ(e.picture, i == turned ? 201 + 147 - seat : 208) << seat << " " << r;
      }
      EXPECT_DOUBLE_EQ(t->fake.scheduler.held - held, 1.0);
    }
  }
  auto t = StartedTable(false);
  (*t)->handCycle.NextHand();
  (*t)->view.DrawSeatWind(0);
  // The row sits in the middle of the surface in the wall size.
  EXPECT_EQ(At(*t, Tile(0)).x, 512 - 72);
  EXPECT_EQ(At(*t, Tile(3)).x, 512 + 36);
  EXPECT_EQ(At(*t, Tile(0)).y, 384 - 50);
  EXPECT_EQ(Elem(*t, Tile(0)).picture, 208);  // the default random value turns tile 2
  EXPECT_EQ(Elem(*t, Tile(2)).picture, 201 + 147);
}

TEST(RollDice, EndsOnThrownFacesAndHidesDice) {
  auto t = StartedTable(false);
  auto& v = (*t)->view;
  t->fake.random.values = {0.99, 0.0, 0.95};  // 25 frames; first tumbling pictures 167, 176
  const double start = t->fake.scheduler.now;
  v.RollDice(3, 0, 6, 9);
  const auto& d0 = Elem(*t, "Sai_Image(0)");
  const auto& d1 = Elem(*t, "Sai_Image(1)");
  EXPECT_FALSE(d0.visible);
  EXPECT_FALSE(d1.visible);
  EXPECT_EQ(d0.picture, 166);  // six
  EXPECT_EQ(d1.picture, 161);  // 9 is no die value: shown as one
  // The two resting dice lie 160 apart.
  EXPECT_EQ(d0.rect.x, 400);
  EXPECT_EQ(d1.rect.x, 560);
  EXPECT_EQ(d0.rect.w, 50);  // a resting die at its own size
  // 25 frames, then 23 (random 0.5), with the three 0.6 s waits.
  EXPECT_NEAR(t->fake.scheduler.now - start, (25 + 23) * 0.002 + 3 * 0.6, 1e-9);
  EXPECT_EQ(t->fake.sound.played, (std::vector<std::string>{"zhise.wav", "zhise.wav"}));
}

TEST(Compass, ShowsOwnSeatAndDefaultsToNorth) {
  struct Case {
    int seat, seatAfter, picture;
  } cases[] = {{0, 1, 126}, {1, 1, 126}, {4, 4, 128}, {8, 8, 129}, {0x28, 0x28, 129}};
  // Seat 0 is rewritten to 1 and shows picture 126, while other values are kept as they are.
  for (const auto& c : cases) {
    auto t = StartedTable(false);
    (*t)->st.custom[0].seat = static_cast<std::uint8_t>(c.seat);
    (*t)->view.ShowCompass();
    EXPECT_EQ((*t)->st.custom[0].seat, c.seatAfter);
    EXPECT_EQ(Elem(*t, "ZhiNan").picture, c.picture) << c.seat;
    EXPECT_TRUE(Elem(*t, "ZhiNan").visible);
  }
}

}  // namespace
}  // namespace orvl::test

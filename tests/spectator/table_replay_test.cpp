// A spectator entering a hand of the development server's table in the middle, fed what the
// table gives a spectator, shows at every turn the wall the table still holds, each seat's
// tile count and every tile exactly once, and follows the hand to its end without ending.
// Built only when the server's table library is part of the build.
#if __has_include("match/table.h")
#include <map>

#include "match/frames.h"
#include "match/table.h"
#include "rules/wall.h"
#include "spectator/spectator_fixture.h"

namespace orvl::test {
namespace {

constexpr int kWatchedSeat = 2;  // table seat index of the watched robot

class RealTable : public SpectatorTest {
 protected:
  std::unique_ptr<server::Table> MakeTable(unsigned seed) {
    server::RoomRules rules;
    rules.autoNextHand = false;
    rules.robotDelayMs = 500;
    auto table = std::make_unique<server::Table>(rules, seed);
    for (int s = 0; s < 4; ++s)
      table->SetSeat(s, server::SeatKind::Robot, {"r" + std::to_string(s), "", 100000});
    return table;
  }

  void Enter(server::Table& table) {
    Feed(table.SpectatorHeader());
    // The wall as the header's reset lays it out, before any tile moves.
    for (int i = 0; i < 136; ++i) home[i] = RectOf(i);
    for (int k = 0; k < 4; ++k) {
      FrameOf f = Profile(
          {.seat = 1 << k, .account = "r" + std::to_string(k), .name = "r" + std::to_string(k)});
      f.LE(226, 8, k == kWatchedSeat ? kWatched : 900 + static_cast<std::uint64_t>(k));
      Feed(f);
    }
    for (int k = 0; k < 4; ++k) Feed(table.Snapshot(k, k == kWatchedSeat));
    table.SetWatched(kWatchedSeat, true);
  }

  // What the spectator shows against what the table holds.
  void Check(const server::Table& table, const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_FALSE(t->Ended());
    std::set<int> wall, shownWall;
    const auto& ring = table.WallState();
    for (int q = 0; q < 136; ++q)
      if (ring.At(q) != 0) wall.insert(server::ClientImage(q, kWatchedSeat));
    for (int i = 0; i < 136; ++i)
      if (Tile(i).visible && RectOf(i) == home[i]) shownWall.insert(i);
    if (t->spectator.IndicatorImage >= 0) shownWall.insert(t->spectator.IndicatorImage);
    EXPECT_EQ(shownWall, wall);
    EXPECT_EQ(Visible().size(), 136u);  // every tile somewhere, none twice
    for (int s = 0; s < 4; ++s) {
      const int v = t->st.ViewSeat(1 << s);
      EXPECT_EQ(Player(v).sum, server::Total(*table.ViewOf(s).hand)) << "seat " << s;
    }
    // The watched row keeps the codes of the watched hand, face down.
    std::multiset<int> row, hand;
    const auto& me = Player(0);
    for (int n = me.handStart; n < me.handStart + me.sum; ++n) {
      row.insert(CodeAt(me, n));
      EXPECT_EQ(Sprite(SlotImage(0, n)), 7);
    }
    const auto& counts = *table.ViewOf(kWatchedSeat).hand;
    for (int k = 0; k < server::kKinds; ++k)
      for (int c = 0; c < counts[static_cast<std::size_t>(k)]; ++c) hand.insert(KindTile(k));
    EXPECT_EQ(row, hand);
  }

  // Plays the hand on from wherever it stands: each step the robots act, the spectator gets
  // the watched seat's frames, and every turn is checked.
  void PlayOn(server::Table& table) {
    for (int step = 0; step < 4000 && !HasFatalFailure(); ++step) {
      table.Advance(500);
      for (const auto& f : table.TakeWatchFrames(kWatchedSeat)) {
        if (f[3] == 4) Feed(server::MakeGameStart(table.Dealer(), 0));
        Feed(f);
      }
      if (table.CurrentPhase() == server::Phase::Continue) {
        // The hands are laid open: the watched row turns face up at last.
        const auto& me = Player(0);
        for (int n = me.handStart; n < me.handStart + me.sum; ++n)
          EXPECT_EQ(Sprite(SlotImage(0, n)), table::FaceSprite(4, CodeAt(me, n))) << n;
        return;
      }
      if (table.CurrentPhase() == server::Phase::Turn)
        Check(table, "discard " + std::to_string(table.DiscardsThisHand()));
    }
    FAIL() << "the hand did not end";
  }

  std::map<int, table::Rect> home;
};

TEST_F(RealTable, EntryAfterReplacementDrawsShowsTheWallWhereTheyLeftIt) {
  // The first table whose first hand sees a replacement draw while play goes on.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    auto table = MakeTable(seed);
    ASSERT_TRUE(table->StartHand());
    const int firstBack = table->WallState().Back();
    bool entered = false;
    for (int step = 0; step < 4000 && !entered; ++step) {
      table->Advance(500);
      if (table->CurrentPhase() == server::Phase::Continue) break;
      entered =
          table->CurrentPhase() == server::Phase::Turn && table->WallState().Back() != firstBack;
    }
    if (!entered) continue;
    Enter(*table);
    Check(*table, "entry");
    PlayOn(*table);
    EXPECT_GT(Count("dapai.wav"), 0);
    return;
  }
  FAIL() << "no replacement draw in 40 tables";
}

TEST_F(RealTable, EntryInTheMiddleOfAPlainHandAndTheNextHand) {
  auto table = MakeTable(3);
  ASSERT_TRUE(table->StartHand());
  for (int step = 0; step < 4000; ++step) {
    table->Advance(500);
    if (table->CurrentPhase() == server::Phase::Turn && table->DiscardsThisHand() >= 12) break;
  }
  ASSERT_EQ(table->CurrentPhase(), server::Phase::Turn);
  Enter(*table);
  Check(*table, "entry");
  PlayOn(*table);
  // The next hand is followed from its deal.
  ASSERT_TRUE(table->StartHand());
  PlayOn(*table);
  EXPECT_FALSE(t->Ended());
}

}  // namespace
}  // namespace orvl::test
#endif

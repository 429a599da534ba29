// The table state machine: frames of a hand, claim priorities, validation, timeouts.
#include <gtest/gtest.h>

#include <algorithm>

#include "table_fixture.h"

namespace orvl::server {
namespace {

using namespace orvl::server::testing;
constexpr auto H = SeatKind::Human;
constexpr auto R = SeatKind::Robot;

// Dealer 0 throws 5c; seat 1 may chi it (4c 6c), seat 2 peng it, seat 3 wins on it.
Rig ClaimRig() {
  Rig r;
  r.hands = {"5c 2378b 2389c 2378d 4z", "46c 19b 129d 1234z 57z", "55c 28b 37d 1234z 577z",
             "123b 456b 789d 11z 46c"};
  r.front = "9c";
  r.back = "5d";  // 6d is wild, held by nobody
  return r;
}

TEST_F(ServerTable, DealFramesOfAHumanSeat) {
  Rig rig = ClaimRig();
  RoomRules rules;
  rules.diceDoubling = true;
  rules.turnSeconds = 12;
  SetUpTable(rig, {H, H, H, H}, rules);
  auto f = table->TakeFrames(1);
  EXPECT_EQ(Numbers(f), (std::vector<int>{4, 1, 1, 1, 1, 5, 5, 5, 5, 5, 14, 6}));
  wire::Instruction start = wire::DecodeReceived(f[0]);
  EXPECT_EQ(start.seat, 1);  // the dealer's SeatBit
  EXPECT_EQ(start.value, (std::array<std::int16_t, 4>{3, 4, 2, 5}));
  EXPECT_EQ(f[0][18], 1);
  // Batches in dealing order from the dealer; only the receiver's own faces are shown.
  auto own = Tiles(rig.hands[1]);
  for (int i = 0; i < 4; ++i) {
    const auto& b = f[static_cast<std::size_t>(1 + i)];
    EXPECT_EQ(b[6], SeatBitOf(i));
    for (int j = 0; j < 12; ++j) EXPECT_EQ(b[16 + static_cast<std::size_t>(j)], i == 1 ? own[static_cast<std::size_t>(j)] : 0);
  }
  EXPECT_EQ(wire::DecodeReceived(f[6]).value[3], own[12]);  // seat 1's single tile
  EXPECT_EQ(wire::DecodeReceived(f[5]).value[3], 0);        // the dealer's, hidden
  wire::Instruction wild = wire::DecodeReceived(f[10]);
  EXPECT_EQ(wild.value[2], T("6d"));
  EXPECT_EQ(wild.value[3], T("5d"));
  wire::Instruction turn = wire::DecodeReceived(f[11]);
  EXPECT_EQ(turn.seat, 1);
  EXPECT_EQ(turn.value[0], 0);  // someone else's turn carries no options
  EXPECT_EQ(f[11][100], 12);
  EXPECT_EQ(table->TurnSeat(), 0);
}

struct PriorityCase {
  const char* name;
  int answers[3];  // sub-codes of seats 1, 2, 3 (1 = pass)
  int claimer;     // -1: nobody, seat 1 draws
  int subCode;
};

TEST_F(ServerTable, ClaimPriorities) {
  const PriorityCase cases[] = {
      {"hu beats peng and chi", {4, 8, 128}, 3, 128},
      {"peng beats chi", {4, 8, 1}, 2, 8},
      {"chi when nobody else claims", {4, 1, 1}, 1, 4},
      {"everyone passes: the next seat draws", {1, 1, 1}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpTable(ClaimRig(), {H, H, H, H});
    Drain();
    Send(0, DiscardFrame(0, "5c"));
    ASSERT_EQ(table->CurrentPhase(), Phase::Claims);
    EXPECT_EQ(table->OfferOf(1), 4 | 1);
    EXPECT_EQ(table->OfferOf(2), 8 | 1);
    EXPECT_EQ(table->OfferOf(3), 128 | 1);
    // Each offered seat got its own turn notice with its mask.
    auto f3 = table->TakeFrames(3);
    ASSERT_EQ(Numbers(f3), (std::vector<int>{2, 6}));
    EXPECT_EQ(wire::DecodeReceived(f3[1]).value[0], 129);
    Drain();
    for (int s = 1; s <= 3; ++s) {
      int sub = c.answers[s - 1];
      if (sub == 4) Send(s, ClaimFrame(s, 4, T("4c"), T("6c"), T("5c")));
      else if (sub == 8) Send(s, ClaimFrame(s, 8, T("5c"), T("5c"), T("5c")));
      else Send(s, ClaimFrame(s, sub));
    }
    auto f0 = table->TakeFrames(0);
    ASSERT_FALSE(f0.empty());
    wire::Instruction first = wire::DecodeReceived(f0[0]);
    if (c.claimer < 0) {
      EXPECT_EQ(first.number, 5);
      EXPECT_EQ(first.seat, SeatBitOf(1));
    } else {
      EXPECT_EQ(first.number, 7);
      EXPECT_EQ(first.seat, SeatBitOf(c.claimer));
      EXPECT_EQ(first.value[0], c.subCode);
    }
    if (c.subCode == 4) {
      EXPECT_EQ(first.value[1], T("4c"));
      EXPECT_EQ(first.value[2], T("6c"));
      EXPECT_EQ(first.value[3], T("5c"));
    }
    if (c.subCode == 128) {
      EXPECT_EQ(table->LastOutcome().end, EndKind::Discard);
      EXPECT_EQ(table->LastOutcome().payer, 0);
    }
  }
}

TEST_F(ServerTable, TwoWinnersOnOneDiscardTheNearestWins) {
  Rig r = ClaimRig();
  r.hands[1] = "46c 123b 456d 789d 11z";  // seat 1 also waits on 5c
  r.hands[3] = "123b 456b 789d 11z 46c";
  r.hands[0] = "5c 789b 2389c 23d 2345z";
  r.hands[2] = "55c 28b 37d 234z 5777z";
  SetUpTable(r, {H, H, H, H});
  Send(0, DiscardFrame(0, "5c"));
  EXPECT_EQ(table->OfferOf(1) & 128, 128);
  Send(3, ClaimFrame(3, 128));
  Send(2, ClaimFrame(2, 1));
  EXPECT_EQ(table->CurrentPhase(), Phase::Claims);  // seat 1 has not answered yet
  Send(1, ClaimFrame(1, 128));
  EXPECT_EQ(table->LastOutcome().winner, 1);
}

TEST_F(ServerTable, RefusesWhatTheRulesDoNotAllow) {
  SetUpTable(ClaimRig(), {H, H, H, H});
  Drain();
  const std::int64_t coins0 = table->Coins(0);
  Send(1, DiscardFrame(1, "4c"));                 // not seat 1's turn
  Send(0, DiscardFrame(0, "9b"));                 // not in the dealer's hand
  Send(0, ClaimFrame(0, 8, T("5c"), T("5c"), T("5c")));  // a peng on one's own turn
  Send(0, ClaimFrame(0, 128));                    // not a winning hand
  Send(0, ClaimFrame(0, 32, T("2b"), T("2b"), T("2b")));
  wire::Frame wrongSeat = DiscardFrame(0, "5c");
  wrongSeat[6] = 2;                               // claims to be seat 1
  Send(0, wrongSeat);
  wire::Frame junk{};
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 37 + 11);
  Send(0, junk);
  for (int s = 0; s < 4; ++s) EXPECT_TRUE(table->TakeFrames(s).empty()) << s;
  EXPECT_EQ(table->CurrentPhase(), Phase::Turn);
  EXPECT_EQ(table->TurnSeat(), 0);

  Send(0, DiscardFrame(0, "5c"));
  Send(2, ClaimFrame(2, 4, T("4c"), T("6c"), T("5c")));  // chi only from the seat before
  Send(1, ClaimFrame(1, 4, T("3c"), T("4c"), T("5c")));  // 3c is not in seat 1's hand
  Send(1, ClaimFrame(1, 8, T("5c"), T("5c"), T("5c")));  // peng was not offered
  Send(3, ClaimFrame(3, 16, T("5c"), T("5c"), T("5c")));
  EXPECT_EQ(table->OfferOf(1), 5);
  EXPECT_EQ(table->OfferOf(2), 9);
  EXPECT_EQ(table->OfferOf(3), 129);
  EXPECT_EQ(table->Coins(0), coins0);
}

TEST_F(ServerTable, GreenDragonIsLaidOutNeverThrown) {
  Rig r = ClaimRig();
  r.hands[0] = "6z 2378b 2389c 2378d 4z";  // the Green dragon in place of 5c
  r.back = "5d 9d";
  SetUpTable(r, {H, H, H, H});
  Drain();
  EXPECT_EQ(table->OfferOf(0), 64 | 1);
  Send(0, DiscardFrame(0, "6z"));
  EXPECT_TRUE(table->TakeFrames(0).empty());
  Send(0, ClaimFrame(0, 64, 0, 0, T("6z")));
  auto f = table->TakeFrames(1);
  ASSERT_EQ(Numbers(f), (std::vector<int>{7, 5, 6}));
  EXPECT_EQ(wire::DecodeReceived(f[0]).value[0], 64);
  EXPECT_EQ(wire::DecodeReceived(f[0]).value[3], T("6z"));
  // The replacement comes from the back of the wall: first the turned-up indicator itself.
  auto own = table->TakeFrames(0);
  EXPECT_EQ(wire::DecodeReceived(own[1]).value[3], T("5d"));
  EXPECT_EQ(table->TurnSeat(), 0);
}

TEST_F(ServerTable, TimedOutSeatsArePlayedByTheTable) {
  RoomRules rules;
  rules.turnSeconds = 10;
  SetUpTable(ClaimRig(), {H, H, H, H}, rules);
  Drain();
  table->Advance(9999);
  EXPECT_EQ(table->CurrentPhase(), Phase::Turn);
  table->Advance(1);
  // The dealer's last tile (its fourteenth, 4z) goes; nobody can claim it.
  auto f = table->TakeFrames(2);
  ASSERT_GE(f.size(), 1u);
  EXPECT_EQ(wire::DecodeReceived(f[0]).number, 2);
  EXPECT_EQ(wire::DecodeReceived(f[0]).value[3], T("4z"));
  EXPECT_EQ(table->TurnSeat(), 1);
  // Seat 1 drew 9c and times out too; a claim offer that times out is a pass.
  table->Advance(10000);
  CheckTiles();
  EXPECT_EQ(table->TurnSeat(), 2);
}

TEST_F(ServerTable, RobotsFillSeatsAndAnswerAtOnce) {
  SetUpTable(ClaimRig(), {H, R, R, R});
  Send(0, DiscardFrame(0, "5c"));
  // The robot at seat 3 wins on the discard at once.
  EXPECT_EQ(table->CurrentPhase(), Phase::Continue);
  EXPECT_EQ(table->LastOutcome().winner, 3);
}

TEST_F(ServerTable, RobbingAKong) {
  Rig r;
  r.hands = {"3b 789b 2389c 2378d 45z", "33b 5c 19b 129d 1234z 7z", "12b 456c 789c 111d 99d",
             "45b 67c 45d 2345z 777z"};
  r.front = "4z 6b 6d 3b";
  r.back = "5d 1c 1c";
  SetUpTable(r, {H, H, H, H});
  Send(0, DiscardFrame(0, "3b"));
  ASSERT_EQ(table->OfferOf(2) & 128, 128);  // seat 2 could win but waits for more
  Send(2, ClaimFrame(2, 1));
  Send(1, ClaimFrame(1, 8, T("3b"), T("3b"), T("3b")));
  PassAll();
  ASSERT_EQ(table->TurnSeat(), 1);
  Send(1, DiscardFrame(1, "5c"));
  PassAll();
  for (int s : {2, 3, 0}) {
    ASSERT_EQ(table->TurnSeat(), s);
    int drawn = table->ViewOf(s).lastDrawn;
    Send(s, ClientFrame(2, s, 0, 0, 0, 0x4000 + KindTile(drawn)));
    PassAll();
  }
  ASSERT_EQ(table->TurnSeat(), 1);
  EXPECT_EQ(table->OfferOf(1) & 64, 64);
  Send(1, ClaimFrame(1, 64, 0, 0, T("3b")));
  ASSERT_EQ(table->CurrentPhase(), Phase::RobKong);
  EXPECT_EQ(table->OfferOf(2), 129);
  Send(2, ClaimFrame(2, 128));
  const HandOutcome& o = table->LastOutcome();
  EXPECT_EQ(o.end, EndKind::RobbedKong);
  EXPECT_EQ(o.winner, 2);
  EXPECT_EQ(o.payer, 1);
  EXPECT_LT(o.settle.result[1], 0);
  EXPECT_EQ(o.settle.result[0], 0);
  CheckTiles();
}

TEST_F(ServerTable, FollowTheDealer) {
  Rig r;
  r.hands = {"1z 789b 2389c 2378d 45z", "1z 5c 139b 129d 234z 57z", "1z 12b 456c 789c 11d 99d",
             "1z 45b 67c 45d 235z 777z"};
  r.front = "2d 3d 4d";
  r.back = "5d";
  SetUpTable(r, {H, H, H, H});
  std::vector<int> marks;
  for (int s = 0; s < 4; ++s) {
    ASSERT_EQ(table->TurnSeat(), s);
    Send(s, DiscardFrame(s, "1z"));
    PassAll();
    auto f = table->TakeFrames(0);
    for (auto& fr : f)
      if (fr[3] == 2) marks.push_back(wire::DecodeReceived(fr).value[0]);
  }
  EXPECT_EQ(marks, (std::vector<int>{0, 0, 0, 3}));
}

TEST_F(ServerTable, SettlementFramesMatchTheCoins) {
  RoomRules rules;
  rules.feePercent = 10;
  rules.baseStake = 20;
  SetUpTable(ClaimRig(), {H, H, H, H}, rules);
  std::array<std::int64_t, 4> before{};
  for (int s = 0; s < 4; ++s) before[static_cast<std::size_t>(s)] = table->Coins(s);
  Send(0, DiscardFrame(0, "5c"));
  Drain();
  Send(1, ClaimFrame(1, 1));
  Send(2, ClaimFrame(2, 1));
  Send(3, ClaimFrame(3, 128));
  auto f = table->TakeFrames(0);
  std::vector<int> n = Numbers(f);
  ASSERT_EQ(n.front(), 7);
  ASSERT_EQ(n.back(), 16);
  int results = 0, settlements = 0, reveals = 0;
  for (auto& fr : f) {
    int seat = BitIndex(fr[6] & 15);
    auto si = static_cast<std::size_t>(seat);
    std::int64_t delta = table->Coins(seat) - before[si];
    if (fr[3] == 15) ++reveals;
    if (fr[3] == 9) {
      ++results;
      auto amount = static_cast<std::int64_t>(wire::GetLE(fr, 16, 8));
      EXPECT_EQ(wire::DecodeReceived(fr).value[1] ? amount : -amount, delta) << seat;
    }
    if (fr[3] == 17) {
      ++settlements;
      wire::Instruction ins = wire::DecodeReceived(fr);
      EXPECT_EQ(ins.value[1], 20);  // base stake
      EXPECT_EQ(ins.value[3], 1);   // coins
      auto score = static_cast<std::int64_t>(wire::GetLE(fr, 36, 8));
      EXPECT_EQ(fr[44] == 2 ? -score : score, delta);
      EXPECT_EQ(fr[86], 10);
      EXPECT_EQ(fr[28], seat == 0 ? 1 : 0);  // the dealer
      if (seat == 0) {
        EXPECT_EQ(fr[30], 1);  // threw the winning tile
      }
      if (seat == 3) {
        EXPECT_EQ(fr[30], 0);  // won on a discard
        EXPECT_NE(fr[18], 0);
        EXPECT_GT(wire::GetLE(fr, 78, 8), 0u);
      }
    }
  }
  EXPECT_EQ(results, 4);
  EXPECT_EQ(settlements, 4);
  // Three other hands of 13 tiles (four frames each) and the winner's 13 (the won tile apart).
  EXPECT_EQ(reveals, 16);
  EXPECT_GT(table->Coins(3), before[3]);
  EXPECT_EQ(table->FeesCollected() + (table->Coins(3) - before[3]) + (table->Coins(0) - before[0]), 0);
}

}  // namespace
}  // namespace orvl::server

namespace orvl::server {
namespace {

using namespace orvl::server::testing;

TEST_F(ServerTable, APlayerWhoLeavesIsPlayedByARobot) {
  SetUpTable(ClaimRig(), {SeatKind::Human, SeatKind::Human, SeatKind::Human, SeatKind::Human});
  Drain();
  Send(0, ClientFrame(16, 0, 0, 0, 0, 0));  // the dealer leaves on its own turn
  EXPECT_EQ(table->KindOf(0), SeatKind::Robot);
  EXPECT_TRUE(table->TakeFrames(0).empty());  // a robot seat gets no frames
  // The robot discarded at once; the table now waits for the humans.
  EXPECT_FALSE(table->CurrentPhase() == Phase::Turn && table->TurnSeat() == 0);
  auto f = table->TakeFrames(1);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0][3], 2);
  EXPECT_EQ(f[0][6], 1);
}

}  // namespace
}  // namespace orvl::server

namespace orvl::server {
namespace {

using namespace orvl::server::testing;

TEST_F(ServerTable, WallRunsOutIntoADrawnHand) {
  // Four absent humans: the table throws every drawn tile for them and never wins for them.
  RoomRules rules;
  rules.turnSeconds = 5;
  SetUpTable(ClaimRig(), {SeatKind::Human, SeatKind::Human, SeatKind::Human, SeatKind::Human}, rules);
  std::vector<wire::Frame> seen;
  for (int i = 0; i < 400 && table->CurrentPhase() != Phase::Continue; ++i) {
    table->Advance(5000);
    CheckTiles();
    for (auto& f : table->TakeFrames(0)) seen.push_back(f);
  }
  ASSERT_EQ(table->CurrentPhase(), Phase::Continue);
  EXPECT_EQ(table->LastOutcome().end, EndKind::Drawn);
  EXPECT_LE(table->WallRemaining(), 1);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(table->Coins(s), 10000);
  std::vector<int> n = Numbers(seen);
  EXPECT_EQ(std::count(n.begin(), n.end(), 9), 4);
  EXPECT_EQ(std::count(n.begin(), n.end(), 17), 0);  // no settlement detail after a drawn hand
  EXPECT_EQ(n.back(), 16);
  for (auto& f : seen) {
    if (f[3] == 9) {
      EXPECT_EQ(wire::GetLE(f, 16, 8), 0u);
    }
  }
  // The dealer deals again.
  table->RigNextHand(BuildRing(ClaimRig()), {1, 2, 3, 4}, 0);
  ASSERT_TRUE(table->StartHand());
  EXPECT_EQ(table->LastOutcome().streak, 2);
}

}  // namespace
}  // namespace orvl::server

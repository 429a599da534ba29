// Scoring items of winning hands and the movement of coins.
#include <gtest/gtest.h>

#include <numeric>

#include "hand_notation.h"
#include "rules/scoring.h"

namespace orvl::server {
namespace {

using testing::CountsOf;
using testing::K;

// Builds a meld of `kind` on the tile K(tile), with its third field always 1.
Meld M(MeldKind kind, const char* tile) { return {kind, static_cast<std::int8_t>(K(tile)), 1}; }

// One winning hand: the fields down to `chain` fill a WinFacts, and the five ints after the
// comment are compared with the WinItems that ScoreWin returns.
struct ScoreCase {
  const char* name;
  const char* concealed;
  const char* wild;
  std::vector<Meld> melds;
  int greenGangs;
  const char* winning;
  bool selfDrawn, kongReplacement;
  int chain;
  // expected
  int sevenPairs, patterns, singleWait, concealedState, points;
};

TEST(ServerScoring, WinItemsTable) {
  using MK = MeldKind;
  // `points` are written as sums so each case shows its parts, and `patterns` is compared as a
  // plain int whose expected value may combine values with |, e.g. 8 | 1 gives 9.
  const ScoreCase cases[] = {
      {"plain concealed on a discard", "123b 456b 789c 234d 55z", "", {}, 0, "4d", false, false, 0,
       0, 64, 0, 1, 1 + 3},
      {"plain concealed self-drawn", "123b 456b 789c 234d 55z", "", {}, 0, "4d", true, false, 0,
       0, 64, 0, 1, 1 + 3 + 2},
      {"all triplets with a wind peng", "333c 777d 22z", "", {M(MK::Peng, "1z"), M(MK::Peng, "5b")}, 0,
       "3c", false, false, 0, 0, 128, 0, 0, 3 + 1},
      {"one suit with a straight", "123b 456b 789b 111b 55b", "", {}, 0, "9b", false, false, 0,
       0, 8 | 1, 0, 1, 5 + 5 + 3},
      {"mixed one suit", "123c 345c 678c 555z 77z", "", {}, 0, "8c", false, false, 0,
       0, 4, 0, 1, 3 + 3},
      {"seven pairs", "1133557799b 1122c", "", {}, 0, "1c", false, false, 0, 1, 0, 0, 0, 5},
      {"luxury seven pairs in one suit, self-drawn", "11113355779922b", "", {}, 0, "9b", true, false, 0,
       2, 8, 0, 0, 10 + 5 + 2},
      {"kongs of every kind and a chained kong win", "55d", "",
       {M(MK::ExposedGang, "1z"), M(MK::ConcealedGang, "3z"), M(MK::ExposedGang, "5b"),
        M(MK::ConcealedGang, "7c")},
       2, "5d", true, true, 2, 0, 128, 64, 0, 3 + 2 + 4 + 1 + 2 + 2 + (3 * 2 + 2) + 3},
      {"wild tile drawn", "123b 456b 789c 11d 55z 7z", "7z", {}, 0, "7z", true, false, 0,
       0, 64, 0, 1, 1 + 3 + 2},
      {"all melds claimed", "77z", "",
       {M(MK::Chi, "1b"), M(MK::Peng, "5c"), M(MK::Chi, "4d"), M(MK::Peng, "2z")}, 0, "7z", false, false,
       0, 0, 64, 64, 2, 5 + 3 + 1 + 1},
  };
  // Each case gets a fresh WinFacts, so nothing carries over from one case to the next. Only the
  // first meldCount entries of `melds` are filled, and the rest keep their defaults.
  for (const auto& c : cases) {
    WinFacts f;
    f.concealed = CountsOf(c.concealed);
    // A case with no wild tile writes "". Its first char is zero, so the hand gets kNoKind and K
    // is never called on it.
    f.wildKind = c.wild[0] ? K(c.wild) : kNoKind;
    for (std::size_t i = 0; i < c.melds.size(); ++i) f.melds[i] = c.melds[i];
    f.meldCount = static_cast<int>(c.melds.size());
    f.greenGangs = c.greenGangs;
    f.winningKind = K(c.winning);
    f.selfDrawn = c.selfDrawn;
    f.kongReplacement = c.kongReplacement;
    f.consecutiveKongs = c.chain;
    WinItems it = ScoreWin(f);
    // The trace is set before the checks, so a failing EXPECT names its case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(it.sevenPairs, c.sevenPairs);
    EXPECT_EQ(it.patterns, c.patterns);
    EXPECT_EQ(it.singleWait, c.singleWait);
    EXPECT_EQ(it.concealedState, c.concealedState);
    EXPECT_EQ(it.points, c.points);
  }
}

// Three gangs with greenGangs 3, one concealed South triplet and a pair: each kong and triplet
// counter is checked on its own.
TEST(ServerScoring, KongAndTripletCounts) {
  WinFacts f;
  f.concealed = CountsOf("55d 222z");
  f.melds[0] = M(MeldKind::ExposedGang, "1z");
  f.melds[1] = M(MeldKind::ConcealedGang, "3z");
  f.melds[2] = M(MeldKind::AddedGang, "5b");
  f.meldCount = 3;
  f.greenGangs = 3;
  f.winningKind = K("5d");
  WinItems it = ScoreWin(f);
  EXPECT_EQ(it.exposedWindKongs, 1);
  EXPECT_EQ(it.concealedWindKongs, 1);
  EXPECT_EQ(it.exposedKongs, 1);  // an added gang counts as exposed
  EXPECT_EQ(it.concealedKongs, 0);
  EXPECT_EQ(it.windTriplets, 1);  // the concealed South triplet
  EXPECT_EQ(it.greenKongs, 3);
}

// Shared settle input: base 10, four seats of 1000 coins, 10 hand points, dealer on seat 3. Each
// case then overrides only what it tests.
SettleInput Base() {
  SettleInput in;
  in.base = 10;
  in.coins = {1000, 1000, 1000, 1000};
  in.handPoints = 10;
  in.dealer = 3;
  return in;
}

// Results plus fees sum to zero, so coins only move between seats and the fee. No seat may end
// below zero.
void ExpectConserved(const SettleOutput& o, const SettleInput& in) {
  std::int64_t sum = 0;
  for (std::size_t p = 0; p < 4; ++p) {
    sum += o.result[p] + o.fee[p];
    EXPECT_GE(in.coins[p] + o.result[p], 0);
  }
  EXPECT_EQ(sum, 0);
}

TEST(ServerScoring, SettleTable) {
  struct Case {
    const char* name;
    SettleInput in;
    std::array<std::int64_t, 4> result;
    std::array<bool, 4> capped;
  };
  std::vector<Case> cases;
  {
    SettleInput in = Base();
    // The discarder pays 100. The winner keeps 90, and the remaining 10 is the fee, so the sum
    // stays zero.
    in.winner = 0, in.discarder = 2, in.feePercent = 10;
    cases.push_back({"discard win: the discarder alone pays; fee off the gain", in, {90, 0, -100, 0}, {}});
  }
  {
    SettleInput in = Base();
    // Each of the three others pays 130, and the dealer gains 3 × 130 = 390.
    in.winner = 3, in.dealer = 3, in.streak = 3, in.handPoints = 4;
    cases.push_back({"self-drawn dealer with a streak of three", in, {-130, -130, -130, 390}, {}});
  }
  {
    SettleInput in = Base();
    in.winner = 1, in.dealer = 0, in.handPoints = 4;
    cases.push_back({"the dealer pays the dealer points", in, {-70, 150, -40, -40}, {}});
  }
  {
    SettleInput in = Base();
    in.winner = 1, in.responsible = 2, in.handPoints = 4;
    cases.push_back({"responsibility: one player pays every share", in, {0, 150, -150, 0}, {}});
  }
  {
    SettleInput in = Base();
    // The capped flags mark both the winner and the payer, each held at 300.
    in.winner = 0, in.discarder = 1, in.multiplier = 5, in.cap = 300;
    cases.push_back({"multiples, then the cap", in, {300, -300, 0, 0}, {true, true, false, false}});
  }
  {
    SettleInput in = Base();
    // Seat 1 can pay only its 30 coins. The winner's 260 is 30 + 100 + 130, and the total is 0.
    in.winner = 0, in.coins = {1000, 30, 1000, 1000};
    cases.push_back({"a payer never goes below zero", in, {260, -30, -100, -130}, {true, true, false, false}});
  }
  {
    SettleInput in = Base();
    // The four results, 110 − 90 − 30 + 10, sum to zero.
    in.winner = 0, in.discarder = 1, in.dealer = 2, in.followDealer = true;
    cases.push_back({"follow the dealer: the dealer pays one stake each", in, {110, -90, -30, 10}, {}});
  }
  {
    SettleInput in = Base();
    // Base sets no winner, so no coins move.
    cases.push_back({"drawn hand", in, {0, 0, 0, 0}, {}});
  }
  // `result` and `capped` are compared as whole arrays, then the conservation check runs on the
  // same input.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettleOutput o = Settle(c.in);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.capped, c.capped);
    ExpectConserved(o, c.in);
  }
}

}  // namespace
}  // namespace orvl::server

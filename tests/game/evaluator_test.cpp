// The hand evaluator on small hands whose scores are worked out by hand from its weights.
#include "game/evaluator.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvl {
namespace {

class EvaluatorTest : public ::testing::Test {
 protected:
  // The concealed row from slot 4 on, as a dealt hand lies before any meld.
  void Hold(const std::vector<int>& codes) {
    me = {};
    me.handStart = 4;
    me.meldEnd = 3;
    me.sum = static_cast<std::int16_t>(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i)
      me.tiles.at(4 + i) = {SlotState::Concealed, static_cast<std::int16_t>(codes[i]),
                            static_cast<std::int16_t>(i)};
  }
  int Suit(int mode, TileCode t) {
    ev.BuildHandCounts();
    return ev.EvaluateSuit(mode, t);
  }

  TablePlayer me;
  TileCounts seen{};
  Evaluator ev{me, seen};
};

TEST_F(EvaluatorTest, CountsTheConcealedRowMaskedAndOnlyRealRanks) {
  Hold({0x2041, 0x41, 0x16, 0x85, 0x1A, 0x40});
  ev.RemovedMelds[1][1] = 3;
  ev.BuildHandCounts();
  EXPECT_EQ(ev.HandCounts[2][1], 2);
  EXPECT_EQ(ev.HandCounts[0][6], 1);
  EXPECT_EQ(ev.HandCounts[3][5], 1);
  EXPECT_EQ(ev.RemovedMelds[1][1], 0);
  int total = 0;
  for (const auto& suit : ev.HandCounts)
    for (auto c : suit) total += c;
  EXPECT_EQ(total, 4);                // ranks 10 and 0 are not counted
  EXPECT_EQ(me.tiles[4].code, 0x41);  // the claim mark is masked off in the row
}

TEST_F(EvaluatorTest, ARunIsTakenOutAsAMeld) {
  Hold({0x41, 0x42, 0x43, 0x85, 0x85, 0x11});
  EXPECT_EQ(Suit(0, 0x41), 1000);
  for (int r : {1, 2, 3}) {
    EXPECT_EQ(ev.RemovedMelds[2][r], 1) << r;
    EXPECT_EQ(ev.HandCounts[2][r], 0) << r;
  }
  EXPECT_EQ(Suit(4, 0x41), 0);  // mode 4 gives nothing for the meld
  EXPECT_EQ(Suit(3, 0x41), 1000);
}

TEST_F(EvaluatorTest, ALoneHonourLosesMoreForEachCopySeen) {
  Hold({0x11, 0x41});
  EXPECT_EQ(Suit(0, 0x11), -100);
  seen[0][1] = 2;
  EXPECT_EQ(Suit(0, 0x11), -104);
  Hold({0x11, 0x11, 0x15, 0x15, 0x15});
  // The pair pays its place and the two seen; the Red triplet is a meld and leaves nothing.
  EXPECT_EQ(Suit(0, 0x11), 1000 - 4 - 30);
  // Four of a kind: the triplet out, the fourth gains 50 for each tile of it.
  Hold({0x17, 0x17, 0x17, 0x17});
  EXPECT_EQ(Suit(0, 0x17), 1000 + 150 - 70 - 30);
}

TEST_F(EvaluatorTest, TheLeftTilesOfASuitAreScoredByTheirWeights) {
  struct Case {
    const char* what;
    std::vector<int> hand;
    int seenRank, seenCount;
    TileCode suit;
    int score;
  } cases[] = {
      // -60, +10 lone 2-5-8, +8 only one of them, +1 place, +15 itself.
      {"lone 2 bamboo", {0x22}, 0, 0, 0x21, -26},
      // 1: -62 +0 +15 +2 (d 3); 4: -60 +3 +15 +2.
      {"1 and 4 dots, one 1 seen", {0x81, 0x84}, 1, 1, 0x81, -85},
      // 1: -60 +0 +15 +2 (d 4); 5: -60 +10 +8 +4 +15 +2.
      {"1 and 5 characters", {0x41, 0x45}, 0, 0, 0x41, -64},
      // 5: -60 +54 pair +4 +30 +2 (d 3); 8: -60 +54 +1 +4 (d 3) +15.
      {"5 5 8 dots", {0x85, 0x85, 0x88}, 0, 0, 0x81, 44},
      // Triplet of 3 out; 4: -60 +3 +13 (meld d 1) +15 +4 (6 at d 2); 6: -60 +3 +4 +15.
      {"3 3 3 4 6 characters", {0x43, 0x43, 0x43, 0x44, 0x46}, 0, 0, 0x41, 937},
      // Run 1-2-3 first (least linked tile first); 4: -60 +3 +4 +4 (meld tiles at d 2, 1) +15.
      {"1 2 3 4 bamboo", {0x21, 0x22, 0x23, 0x24}, 0, 0, 0x21, 966},
      // 5 has the fewest links and closes 3-4-5 from above; 1: -60 +0 +15 +4 (meld d 2).
      {"1 3 4 5 characters", {0x41, 0x43, 0x44, 0x45}, 0, 0, 0x41, 959},
      // A pair of 8 pays 54 on both ranks: 2: -60 +54 +1 +15; 8: -60 +54 +1 +30.
      {"2 8 8 bamboo", {0x22, 0x28, 0x28}, 0, 0, 0x21, 35},
      // The other suits do not count.
      {"other suits only", {0x11, 0x85, 0x22}, 0, 0, 0x41, 0},
  };
  for (const auto& c : cases) {
    Hold(c.hand);
    seen = {};
    seen[SuitIndex(c.suit)][static_cast<std::size_t>(c.seenRank)] =
        static_cast<std::int16_t>(c.seenCount);
    EXPECT_EQ(Suit(0, c.suit), c.score) << c.what;
  }
}

TEST_F(EvaluatorTest, ModeOneLeavesOneCopyOutAndPutsItBack) {
  Hold({0x85, 0x85, 0x88});
  ev.BuildHandCounts();
  // Without one 5: 5: -60 +10 +4 +15 +2; 8: -60 +10 +1 +2 +15.
  EXPECT_EQ(ev.EvaluateSuit(1, 0x85), -29 + -32);
  EXPECT_EQ(ev.HandCounts[3][5], 2);
  // A tile that is not held changes nothing.
  ev.BuildHandCounts();
  EXPECT_EQ(ev.EvaluateSuit(1, 0x87), 44);
}

TEST_F(EvaluatorTest, TheDiscardIsTheTileThatHelpsLeast) {
  // Runs in three suits, a pair of East winds, a lone South wind and a stray 9 dots.
  Hold({0x84, 0x85, 0x86, 0x89, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x12, 0x45});
  EXPECT_EQ(ev.ChooseDiscard(), 0x12);
  // Without honours the stray terminal goes before the tile beside a run.
  Hold({0x84, 0x85, 0x86, 0x89, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x45});
  EXPECT_EQ(ev.ChooseDiscard(), 0x89);
}

TEST_F(EvaluatorTest, ThePengIsTakenOnlyWhenItImprovesTheSuit) {
  // A pair and nothing else in dots: 1000 against 28.
  Hold({0x85, 0x85, 0x41, 0x42, 0x43});
  EXPECT_TRUE(ev.WantsClaim(2, 0x85));
  EXPECT_EQ(ev.ClaimTiles[0], 0x85);
  // The pair inside a run: 942 against 971.
  Hold({0x83, 0x84, 0x84, 0x85});
  EXPECT_FALSE(ev.WantsClaim(2, 0x84));
}

TEST_F(EvaluatorTest, APengWithoutAPairIsDeclined) {
  for (const auto& hand : {std::vector<int>{0x85, 0x41}, std::vector<int>{}}) {
    Hold(hand);
    EXPECT_FALSE(ev.WantsClaim(2, 0x85));
    EXPECT_EQ(ev.ClaimTiles[0], -1);
  }
  Hold({0x85, 0x85});
  EXPECT_FALSE(ev.WantsClaim(2, 0));  // no tile
}

TEST_F(EvaluatorTest, TheChiTakesTheBestPairAndNamesItsSlots) {
  // The first best pair wins: discard 3 with 1 2 4 5 9 scores 1-2 at 920, 2-4 at 895 and
  // 4-5 at 910; its mirror, discard 7 with 1 5 6 8 9, 910, 895 and 920.
  struct Case {
    std::vector<int> hand;
    TileCode discard;
    std::array<int, 2> slots;
  } cases[] = {{{0x41, 0x42, 0x44, 0x45, 0x49}, 0x43, {4, 5}},
               {{0x41, 0x45, 0x46, 0x48, 0x49}, 0x47, {7, 8}}};
  for (const auto& c : cases) {
    Hold(c.hand);
    EXPECT_TRUE(ev.WantsClaim(1, c.discard));
    EXPECT_EQ(ev.ClaimTiles, c.slots);
  }
  // Discard 1 with 2 2 3: 974 against 22; the first slot holding a 2 is used.
  Hold({0x42, 0x42, 0x43});
  EXPECT_TRUE(ev.WantsClaim(1, 0x41));
  EXPECT_EQ(ev.ClaimTiles, (std::array<int, 2>{4, 6}));
}

TEST_F(EvaluatorTest, AChiThatBreaksAMeldOrHasNoPairIsDeclined) {
  Hold({0x42, 0x43, 0x44});
  EXPECT_FALSE(ev.WantsClaim(1, 0x41));  // the run already scores
  Hold({0x42, 0x44, 0x49});
  EXPECT_FALSE(ev.WantsClaim(1, 0x47));  // nothing beside 7
  EXPECT_EQ(ev.ClaimTiles, (std::array<int, 2>{-1, -1}));
}

TEST_F(EvaluatorTest, TheGangWantsAWholeHandOfAtLeastMinus99) {
  struct Case {
    std::vector<int> hand;
    bool wanted;
  } cases[] = {
      {{0x41, 0x42, 0x43, 0x85, 0x85}, true},  // 0 + 28
      {{0x11, 0x85, 0x85}, true},              // -100 + 28
      {{0x11, 0x24, 0x24, 0x85, 0x85}, true},  // -100 - 27 + 28
      {{0x11}, false},                         // -100
      {{0x41, 0x45, 0x49}, false},             // -105
  };
  for (const auto& c : cases) {
    Hold(c.hand);
    EXPECT_EQ(ev.WantsGang(), c.wanted) << c.hand.size();
  }
}

TEST_F(EvaluatorTest, ARowPastTheSlotsThrowsInsteadOfReadingOutside) {
  Hold({0x41});
  me.handStart = 20;
  me.sum = 3;
  EXPECT_THROW(ev.BuildHandCounts(), std::out_of_range);
  EXPECT_THROW(ev.ChooseDiscard(), std::out_of_range);
}

}  // namespace
}  // namespace orvl

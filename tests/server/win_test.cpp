// Win detection, with wild tiles and seven pairs, and the hand distance the robots use.
#include <gtest/gtest.h>

#include "hand_notation.h"
#include "rules/win.h"

namespace orvl::server {
namespace {

using testing::CountsOf;
using testing::K;

struct WinCase {
  const char* hand;
  const char* wild;  // the wild kind, "" for none
  int meldsLaid;
  bool win;
  bool sevenPairs;
};

TEST(ServerWin, Table) {
  const WinCase cases[] = {
      {"123b 456b 789c 111d 55z", "", 0, true, false},
      {"123b 456b 789c 111d 5z 7z", "", 0, false, false},       // no pair
      {"11223344556677b", "", 0, true, true},                      // both forms
      {"1133557799b 1122c", "", 0, true, true},                    // seven pairs only
      {"1111b 3355c 7799d 22z", "", 0, true, true},                // four of a kind as two pairs
      {"1133557799b 1123c", "", 0, false, false},
      {"123b 456b 789c 11d 55z 7z", "7z", 0, true, false},       // wild finishes the set
      {"13b 456b 789c 111d 22z 7z", "7z", 0, true, false},         // wild fills the gap 1_3
      {"147b 147c 147d 123z 77z", "7z", 0, false, false},        // two wilds are not enough
      {"1133557799b 112c 9d", "9d", 0, true, true},                // wild pairs a single
      {"123b 55z", "", 3, true, false},                            // three melds laid out
      {"55z", "", 4, true, false},
      {"5z 7z", "7z", 4, true, false},
      {"123b 456b 789c 111d 66z", "", 0, false, false},            // Green dragons never win
      {"123b 456b 789c 111d 5z", "", 0, false, false},             // wrong number of tiles
      {"1z 1z 1z 2z 2z 2z 3z 3z 3z 4z 4z 4z 5z 5z", "", 0, true, false},
      {"1z 2z 3z 4z 5z 7z 1b 9b 1c 9c 1d 9d 99d", "", 0, false, false},
  };
  for (const auto& c : cases) {
    int wild = c.wild[0] ? K(c.wild) : kNoKind;
    HandShape h = MakeShape(CountsOf(c.hand), wild, c.meldsLaid);
    EXPECT_EQ(IsWin(h), c.win) << c.hand;
    EXPECT_EQ(IsSevenPairs(h), c.sevenPairs) << c.hand;
  }
}

TEST(ServerWin, LuxurySevenPairs) {
  struct Case {
    const char* hand;
    const char* wild;
    int luxury;
  } cases[] = {
      {"1133557799b 1122c", "", 0},
      {"1111b 3355c 7799d 22z", "", 1},
      {"1111b 3333c 7799d 22z", "", 2},
      {"1111b 3333c 7777d 22z", "", 3},
      {"111b 3355c 7799d 22z 8d", "8d", 1},   // the wild makes the fourth 1b
      {"1133557799b 11c 9d9d", "9d", 1},       // two spare wilds turn a pair into four
  };
  for (const auto& c : cases) {
    int wild = c.wild[0] ? K(c.wild) : kNoKind;
    EXPECT_EQ(LuxuryCount(MakeShape(CountsOf(c.hand), wild, 0)), c.luxury) << c.hand;
  }
}

TEST(ServerWin, PatternsOfTheSplit) {
  EXPECT_TRUE(IsAllTripletsSplit(MakeShape(CountsOf("111b 333c 555d 777d 22z"), kNoKind, 0)));
  EXPECT_TRUE(IsAllTripletsSplit(MakeShape(CountsOf("11b 333c 555d 777d 22z 9d"), K("9d"), 0)));
  EXPECT_FALSE(IsAllTripletsSplit(MakeShape(CountsOf("123b 333c 555d 777d 22z"), kNoKind, 0)));
  EXPECT_TRUE(HasStraight(MakeShape(CountsOf("123456789b 111d 22z"), kNoKind, 0), 1, 0));
  EXPECT_TRUE(HasStraight(MakeShape(CountsOf("12345689b 111d 22z 9d"), K("9d"), 0), 1, 0));
  EXPECT_FALSE(HasStraight(MakeShape(CountsOf("123456789c 111d 22z"), kNoKind, 0), 1, 0));
  // One run of the straight already laid out as a chi.
  EXPECT_TRUE(HasStraight(MakeShape(CountsOf("456789b 111d 22z"), kNoKind, 1), 1, 1));
}

TEST(ServerWin, ShantenCountsTilesAway) {
  EXPECT_EQ(Shanten(MakeShape(CountsOf("123b 456b 789c 111d 55z"), kNoKind, 0)), -1);
  EXPECT_EQ(Shanten(MakeShape(CountsOf("123b 456b 789c 111d 5z"), kNoKind, 0)), 0);
  EXPECT_EQ(Shanten(MakeShape(CountsOf("123b 456b 789c 11d 5z 7z"), kNoKind, 0)), 1);
  EXPECT_EQ(Shanten(MakeShape(CountsOf("1133557799b 112c"), kNoKind, 0)), 0);  // seven pairs
  EXPECT_EQ(Shanten(MakeShape(CountsOf("123b 456b 789c 11d 5z 9d"), K("9d"), 0)), 0);
  EXPECT_GE(Shanten(MakeShape(CountsOf("1b 5b 9b 1c 5c 9c 1d 5d 9d 1z 2z 3z 4z"), kNoKind, 0)), 5);
}

}  // namespace
}  // namespace orvl::server

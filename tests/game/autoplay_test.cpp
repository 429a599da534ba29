// The robot playing timed-out turns through the turn timer: wins, Green dragons, gangs,
// pengs, chis, passes and the discard it chooses.
#include <gtest/gtest.h>

#include <cctype>

#include "game_fixture.h"

namespace orvl::test {
namespace {

using Claim = std::array<int, 4>;
constexpr Claim kPass = {1, 0, 0, 0};

class Robot : public GameTest {
 protected:
  // A non-dealer in robot mode holding `mine` (13 tiles); the dealer has thrown `thrown`.
  void Deal(const std::vector<std::uint8_t>& mine, int thrown) {
    // Robot mode has to be on before the deal. Frame 14 carries 0x25 and 0x24, which the deal
    // tests read back as the wild tile and its indicator.
    t->st.RobotMode = true;
    DealHand(1, mine);
    Feed(FrameOf(14).Value(2, 0x25).Value(3, 0x24));
    Discard(1, thrown);
    // Emptying the fake socket here means Claims() and Discards() later see only what the
    // timed-out turn sent.
    t.fake.socket.raw.clear();
  }
  // The local turn with `mask`, left to run out.
  void TimedOut(int mask) {
    TurnNotice(0, mask, 2);
    // This waits at most 200 ticks for ActionState 3, the state every test expects once the robot
    // has acted. The assert then fails the test instead of letting it hang.
    for (int i = 0; i < 200 && t->play.ActionState != 3; ++i) t.Ticks(1);
    ASSERT_EQ(t->play.ActionState, 3);
    t.Ticks(10);  // the queued frames go out
  }
  // Each value is two bytes, high byte first, starting at kValues. For example, the bytes 0x20 and
  // 0x85 give 0x2085.
  static int Value(const wire::Frame& f, int k) {
    return f[wire::off::kValues + 2 * k] << 8 | f[wire::off::kValues + 2 * k + 1];
  }
  // This reads every type-7 frame the robot sent as four values. Unlike ClaimsSent in the claims
  // fixture, it does not tick first, so TimedOut must run before it.
  std::vector<Claim> Claims() {
    std::vector<Claim> out;
    for (const auto& f : Sent(7))
      out.push_back({Value(f, 0), Value(f, 1), Value(f, 2), Value(f, 3)});
    return out;
  }
  // Only the fourth value of each type-2 frame is kept. Its low byte is the thrown tile, as in
  // 0x4014 for the lone 0x14.
  std::vector<int> Discards() {
    std::vector<int> out;
    for (const auto& f : Sent(2)) out.push_back(Value(f, 3));
    return out;
  }
  int Voices(const std::string& tail) {
    int n = 0;
    // A file counts only when it is longer than `tail` and ends with it. The tests then expect
    // exactly one match.
    for (const auto& p : Played()) n += p.size() > tail.size() && p.ends_with(tail);
    return n;
  }
};

// Runs in three suits, a pair of East winds and a lone South wind.
const std::vector<std::uint8_t> kLoneSouth = {0x84, 0x85, 0x86, 0x89, 0x41, 0x42, 0x43,
                                              0x27, 0x28, 0x29, 0x11, 0x11, 0x12};

// After drawing 0x45, the robot passes on the offer and throws the lone 0x12. The row comes back
// sorted, with 0x45 after 0x43 and 0x12 gone.
TEST_F(Robot, ThrowsTheTileThatHelpsLeastAndClosesTheRow) {
  Deal(kLoneSouth, 0x83);
  Single(0, 0x45);
  // The thirteen sorted tiles fill slots 4 to 16, so slot 16 holds the lone 0x12 before the turn.
  const int south = ImageOfSlot(0, 16);
  TimedOut(0x01);
  EXPECT_EQ(Claims(), std::vector<Claim>{kPass});
  EXPECT_EQ(Discards(), std::vector<int>{0x4012});
  EXPECT_EQ(Row(), (std::vector<int>{0x84, 0x85, 0x86, 0x89, 0x41, 0x42, 0x43, 0x45, 0x27, 0x28,
                                     0x29, 0x11, 0x11}));
  // Every slot from handStart on must sit at x = 19 + 48 * i, so slot 7 sits at 355.
  for (int i = Me().handStart; i < Me().handStart + Me().sum; ++i) {
    const int image = ImageOfSlot(0, i);
    EXPECT_EQ(Tile(image).rect, (table::Rect{19 + 48 * i, 564, 48, 78})) << i;
    EXPECT_EQ(Sprite(image), HandFace(Me().tiles.at(static_cast<std::size_t>(i)).code)) << i;
  }
  const auto& g = t->geometry;
  // The thrown tile waits in the middle of the table at 36 x 50, rounded after halving.
  EXPECT_EQ(Tile(south).rect, (table::Rect{table::Round((g.tableW - 36) / 2.0),
                                           table::Round((g.tableH - 50) / 2.0), 36, 50}));
  EXPECT_EQ(Sprite(south), 1);  // lying South wind
  EXPECT_EQ(t->hand.CurrentDiscardImage, south);
  EXPECT_FALSE(t->play.MayDiscard);
}

// Although the mask offers nothing but the pass bit, the drawn 0x16 is still laid out with claim
// 64. No discard follows, and the hand stays at 14 tiles.
TEST_F(Robot, LaysOutAGreenDragonEvenWhenNoGangWasOffered) {
  Deal({0x89, 0x11, 0x21, 0x16, 0x45, 0x81, 0x29, 0x17, 0x44, 0x12, 0x88, 0x23, 0x41}, 0x83);
  Single(0, 0x42);
  TimedOut(0x01);
  EXPECT_EQ(Claims(), (std::vector<Claim>{{64, 0, 0, 0x2016}}));
  EXPECT_TRUE(Discards().empty());
  EXPECT_EQ(Me().sum, 14);
  EXPECT_EQ(t->play.ActionState, 3);
}

TEST_F(Robot, WinsWhenHuIsOffered) {
  Deal(kLoneSouth, 0x83);
  Single(0, 0x45);
  // Mask bit 0x80 matches the claim value 128 that the robot answers with.
  TimedOut(0x81);
  EXPECT_EQ(Claims(), (std::vector<Claim>{{128, 0, 0, 0}}));
  EXPECT_TRUE(Discards().empty());
  EXPECT_EQ(Voices("09.wav"), 1);
}

TEST_F(Robot, AWinOnADiscardPutsTheDiscardAtTheEndOfTheRow) {
  Deal(kLoneSouth, 0x83);
  // With no draw, the dealer's discard is the winning tile. It moves from the middle to 48 past
  // the last hand slot, on the row's baseline.
  const int image = t->hand.CurrentDiscardImage;
  const auto last = Tile(ImageOfSlot(0, 16)).rect;
  TimedOut(0x81);
  EXPECT_EQ(Claims(), (std::vector<Claim>{{128, 0, 0, 0}}));
  EXPECT_EQ(Tile(image).rect, (table::Rect{last.x + 48, 564, 48, 78}));
  EXPECT_EQ(Sprite(image), 9 * 3 + 2);  // lying 3 dots
}

struct ClaimCase {
  const char* what;
  std::vector<std::uint8_t> hand;
  int discard, mask;
  std::vector<Claim> claims;
  const char* voice;
  // PrintTo makes gtest show the case text instead of the struct's bytes.
  friend void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.what; }
};

class RobotClaims : public Robot, public ::testing::WithParamInterface<ClaimCase> {};

// Each case only answers the offer. The hand keeps its 13 tiles and the game goes on, whether the
// robot claims or passes.
TEST_P(RobotClaims, ClaimTheDiscardOnlyWhenTheHandGainsEnough) {
  const auto& c = GetParam();
  Deal(c.hand, c.discard);
  TimedOut(c.mask);
  EXPECT_EQ(Claims(), c.claims);
  EXPECT_TRUE(Discards().empty());
  if (c.voice) {
    EXPECT_EQ(Voices(c.voice), 1);
  }
  EXPECT_EQ(Me().sum, 13);
  EXPECT_FALSE(t->Ended());
}

// In these cases, mask 0x09 offers peng, 0x05 offers chi, 0x0D offers both and 0x11 offers gang. A
// claimed tile is sent as 0x2000 plus its code.
INSTANTIATE_TEST_SUITE_P(
    Cases, RobotClaims,
    ::testing::Values(
        ClaimCase{"peng of a lone pair",
                  {0x85, 0x85, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11, 0x13, 0x13},
                  0x85,
                  0x09,
                  {{8, 0x2085, 0x2085, 0x2085}},
                  "02.wav"},
        ClaimCase{"peng breaking a run",
                  {0x83, 0x84, 0x84, 0x85, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11},
                  0x84,
                  0x09,
                  {kPass},
                  nullptr},
        ClaimCase{"peng offered without a pair",
                  {0x85, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11, 0x13, 0x13, 0x13},
                  0x85,
                  0x09,
                  {kPass},
                  nullptr},
        ClaimCase{"chi of a lone pair",
                  {0x42, 0x43, 0x85, 0x85, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11, 0x13, 0x13, 0x13},
                  0x41,
                  0x05,
                  {{4, 0x2042, 0x2043, 0x2041}},
                  "01.wav"},
        ClaimCase{"chi breaking a run",
                  {0x42, 0x43, 0x44, 0x85, 0x85, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11, 0x13, 0x13},
                  0x41,
                  0x05,
                  {kPass},
                  nullptr},
        ClaimCase{"peng and chi offered, both breaking a run",
                  {0x83, 0x84, 0x84, 0x85, 0x46, 0x47, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11, 0x13},
                  0x84,
                  0x0D,
                  {kPass},
                  nullptr},
        // A wanted gang with nothing to lay out is no answer: the robot still passes.
        ClaimCase{"gang offered without three in hand",
                  {0x85, 0x85, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11, 0x13, 0x13},
                  0x85,
                  0x11,
                  {kPass},
                  nullptr}),
    [](const auto& info) {
      std::string name;
      // Only letters and digits are kept, so "peng of a lone pair" becomes the test name
      // "pengofalonepair".
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// With four 0x89 held, the robot sends claim 32 with three 0x2089. The second slot then turns into
// ConcealedGang.
TEST_F(Robot, TakesAConcealedGangOnlyWhenTheHandStaysGood) {
  // Four 9 dots beside a lone 5 dots: the whole hand scores -49.
  Deal({0x89, 0x89, 0x89, 0x85, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11}, 0x83);
  Single(0, 0x89);
  TimedOut(0x21);
  EXPECT_EQ(Claims(), (std::vector<Claim>{{32, 0x2089, 0x2089, 0x2089}}));
  EXPECT_TRUE(Discards().empty());
  EXPECT_EQ(Me().tiles.at(1).state, SlotState::ConcealedGang);
}

// The same gang with a lone 0x14 leaves the hand too poor. The robot passes and throws the 0x14
// instead.
TEST_F(Robot, DeclinesAGangThatLeavesAPoorHandAndThrowsInstead) {
  // A lone North wind beside the four 9 dots: -130.
  Deal({0x89, 0x89, 0x89, 0x14, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11}, 0x83);
  Single(0, 0x89);
  TimedOut(0x21);
  EXPECT_EQ(Claims(), std::vector<Claim>{kPass});
  EXPECT_EQ(Discards(), std::vector<int>{0x4014});
}

TEST_F(Robot, AWantedGangWithNothingToLayOutIsNoClaimAndTheRobotDiscards) {
  // The same good hand, offered only a single-tile gang it has no tile for (the wild tile's).
  Deal({0x89, 0x89, 0x89, 0x85, 0x41, 0x42, 0x43, 0x27, 0x28, 0x29, 0x11, 0x11, 0x11}, 0x83);
  Single(0, 0x89);
  // Mask 0x41 offers only the single-tile gang. Without the tile for it, the robot passes and
  // still throws one tile.
  TimedOut(0x41);
  EXPECT_EQ(Claims(), std::vector<Claim>{kPass});
  ASSERT_EQ(Discards().size(), 1u);
  EXPECT_EQ(Me().sum, 13);
  EXPECT_FALSE(t->play.MayDiscard);
}

TEST_F(Robot, AFailureWhilePlayingGivesTheLobbyItsWindowAndEnds) {
  Deal(kLoneSouth, 0x85);
  // Raising sum to 19 makes laying out the offered peng fail. The failure must end the game, give
  // the lobby its window back and quit with code 1.
  t->st.custom[0].sum = 19;  // the row would run past the last slot
  TimedOut(0x09);
  EXPECT_TRUE(t->Ended());
  EXPECT_FALSE(t.fake.lobby.restores.empty());
  EXPECT_EQ(t.fake.window.quitCode, 1);
}

}  // namespace
}  // namespace orvl::test

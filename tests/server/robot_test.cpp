// The sensible robot plays better than a seat that only throws what it draws.
#include <gtest/gtest.h>

#include "hand_notation.h"
#include "robots/robot.h"
#include "match/table.h"

namespace orvl::server {
namespace {

using testing::CountsOf;
using testing::K;

// Wins when it may, lays out Green dragons, claims nothing, throws the tile it drew.
class DrawThrower final : public Robot {
 public:
  Action OnTurn(const RobotView& v, int mask) override {
    if (mask & opt::kHu) return {ActionKind::Hu};
    if ((*v.hand)[kGreenKind]) return {ActionKind::SingleGang, kGreenKind};
    if (v.lastDrawn >= 0 && v.lastDrawn != kGreenKind) return {ActionKind::Discard, v.lastDrawn};
    for (int k = kKinds - 1; k >= 0; --k)
      if ((*v.hand)[static_cast<std::size_t>(k)] && k != kGreenKind) return {ActionKind::Discard, k};
    return {ActionKind::Pass};
  }
  Action OnClaim(const RobotView&, int, int, int mask) override {
    return {mask & opt::kHu ? ActionKind::Hu : ActionKind::Pass};
  }
};

TEST(ServerRobot, BeatsASeatThatOnlyThrowsWhatItDraws) {
  RoomRules rules;
  rules.autoNextHand = false;
  Table t(rules, 42);
  for (int s = 0; s < 4; ++s) {
    t.SetSeat(s, SeatKind::Robot, {"r", "", 1'000'000'000});
    if (s % 2) t.SetRobot(s, std::make_unique<DrawThrower>());
    else t.SetRobot(s, MakeSensibleRobot(static_cast<std::uint64_t>(s) + 1));
  }
  std::array<int, 4> wins{};
  for (int h = 0; h < 400; ++h) {
    ASSERT_TRUE(t.StartHand());
    int w = t.LastOutcome().winner;
    if (w >= 0) ++wins[static_cast<std::size_t>(w)];
  }
  EXPECT_GT(wins[0] + wins[2], 4 * (wins[1] + wins[3]));
  EXPECT_GT(t.Coins(0) + t.Coins(2), t.Coins(1) + t.Coins(3));
}

RobotView ViewOf(const Counts& hand, const Counts& seen, int wild = kNoKind) {
  RobotView v;
  v.hand = &hand;
  v.seen = &seen;
  v.wildKind = wild;
  return v;
}

TEST(ServerRobot, Decisions) {
  Counts seen{};
  auto robot = MakeSensibleRobot(1);
  {
    // One tile does not belong: the lone North wind goes.
    Counts h = CountsOf("123b 456b 789c 11d 23d 4z");
    EXPECT_EQ(ChooseDiscard(ViewOf(h, seen), 0), K("4z"));
  }
  {
    // Wild tiles are kept even when they look lonely.
    Counts h = CountsOf("123b 456b 789c 11d 23d 9d");
    EXPECT_NE(ChooseDiscard(ViewOf(h, seen, K("9d")), 0), K("9d"));
  }
  {
    // A Green dragon is laid out before anything else.
    Counts h = CountsOf("123b 456b 789c 11d 23d 6z");
    Action a = robot->OnTurn(ViewOf(h, seen), opt::kSingleGang | opt::kPass);
    EXPECT_EQ(a.kind, ActionKind::SingleGang);
    EXPECT_EQ(a.tile, kGreenKind);
  }
  {
    // A peng that brings the hand closer is taken; one that gains nothing is not.
    Counts h = CountsOf("123b 456b 789c 55d 1z 2z");
    EXPECT_EQ(robot->OnClaim(ViewOf(h, seen), K("5d"), 0, opt::kPeng | opt::kPass).kind, ActionKind::Peng);
    Counts done = CountsOf("123b 456b 789c 23d 55z");  // already waiting
    EXPECT_EQ(robot->OnClaim(ViewOf(done, seen), K("5z"), 0, opt::kPeng | opt::kPass).kind, ActionKind::Pass);
  }
  {
    Counts h = CountsOf("123b 456b 789c 46d 1z 2z");
    Action a = robot->OnClaim(ViewOf(h, seen), K("5d"), 3, opt::kChi | opt::kPass);
    EXPECT_EQ(a.kind, ActionKind::Chi);
    EXPECT_EQ(a.a, K("4d"));
    EXPECT_EQ(a.b, K("6d"));
  }
  {
    Counts h = CountsOf("123b 456b 789c 111d 5d");
    EXPECT_EQ(robot->OnClaim(ViewOf(h, seen), K("5d"), 0, opt::kHu | opt::kPass).kind, ActionKind::Hu);
  }
}

}  // namespace
}  // namespace orvl::server

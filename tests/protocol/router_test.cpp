#include <gtest/gtest.h>

#include "protocol_fixture.h"

namespace orvl::test {
namespace {

class Dispatch : public ProtocolTest {
 protected:
  RecordingVarnel& Plugin(int state) {
    auto p = std::make_unique<RecordingVarnel>();
    auto& ref = *p;
    t->props.UsePlugin(std::move(p), state);
    return ref;
  }
  std::array<std::uint8_t, 2> Tag() { return t->link.LinkTag; }
};

TEST_F(Dispatch, LinkTagFollowsEveryFrameButTheReconnectionReply) {
  Feed(FrameOf(44).Tag(1, 2));
  EXPECT_EQ(Tag(), (std::array<std::uint8_t, 2>{1, 2}));
  Feed(FrameOf(29).Tag(7, 7).Byte(15, 1));
  EXPECT_EQ(Tag(), (std::array<std::uint8_t, 2>{1, 2}));
  Feed(FrameOf(23).Tag(0, 9));
  EXPECT_EQ(Tag(), (std::array<std::uint8_t, 2>{0, 9}));
}

TEST_F(Dispatch, ASeatCodeOfSeveralSeatsIsRefusedWhereOneSeatIsNamed) {
  std::vector<std::string> reasons;
  t->diagnostics.sink = [&](const std::string& why) { reasons.push_back(why); };
  Login();
  // A seat name for seats 2 and 4 at once names neither.
  Feed(FrameOf(3).Seat(6).Latin1(16, "Q", 16));
  EXPECT_EQ(t->st.EntryCount, 0);
  for (const auto& name : t->st.SeatNames) EXPECT_EQ(name, "");
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_NE(reasons[0].find("several seats"), std::string::npos) << reasons[0];
  // A chat line from seats 1 and 8 is not shown.
  Seated(1, {"L", "Q", "P", "R"});
  const auto lines = t->scene[t->chat.History].lines.size();
  Feed(FrameOf(19).Seat(9).Gbk(16, "hi", 200));
  EXPECT_EQ(t->scene[t->chat.History].lines.size(), lines);
  Feed(FrameOf(19).Seat(8).Gbk(16, "hi", 200));
  EXPECT_GT(t->scene[t->chat.History].lines.size(), lines);
  // One seat is handled as before, and where the code is a set of seats it stays one.
  Feed(FrameOf(3).Seat(4).Latin1(16, "Q", 16));
  EXPECT_EQ(t->st.SeatNames[2], "Q");
  EXPECT_EQ(reasons.size(), 2u);
}

TEST_F(Dispatch, PropsFramesGoToAnActivePluginOrAreDropped) {
  auto& inactive = Plugin(0);
  Feed(FrameOf(44).Tag(0, 1));
  Feed(FrameOf(46));
  Feed(FrameOf(200));
  EXPECT_TRUE(inactive.received.empty());
  EXPECT_FALSE(t->Ended());

  auto& active = Plugin(1);
  for (int n : {44, 45, 46, 99}) Feed(FrameOf(n));
  // Listed instructions never reach the plug-in, even with numbers it does not know.
  Feed(FrameOf(40));
  EXPECT_EQ(active.received, (std::vector<int>{44, 45, 46, 99}));
}

// Calls into the plug-in are best effort: one that throws loses its frame, not the game (a
// failing handler's orderly exit is in the client's failure tests).
TEST_F(Dispatch, APluginThatThrowsLosesTheFrameNotTheGame) {
  auto& plugin = Plugin(1);
  plugin.fail = true;
  std::vector<std::string> reasons;
  t->diagnostics.sink = [&](const std::string& why) { reasons.push_back(why); };
  t.fake.lobby.restores.clear();
  Feed(FrameOf(45));
  EXPECT_FALSE(t->Ended());
  EXPECT_TRUE(t.fake.lobby.restores.empty());
  EXPECT_EQ(reasons, std::vector<std::string>{"step skipped: plug-in failure"});
  plugin.fail = false;
  Feed(FrameOf(44));
  EXPECT_EQ(plugin.received, std::vector<int>{44});
}

TEST_F(Dispatch, ProgramEndFromAHandlerIsNotTurnedIntoAFailure) {
  Login();
  Seated(1, {"L", "R", "M", "Q"});
  t.fake.lobby.restores.clear();
  Feed(FrameOf(21).Latin1(16, "L", 16));
  EXPECT_TRUE(t->Ended());
  EXPECT_EQ(t->ExitCode(), 0);
  EXPECT_TRUE(t.fake.lobby.restores.empty());
}

TEST_F(Dispatch, HandStartDutiesReleaseHeldPropsFrames) {
  Login();
  Seated(4, {"L", "R", "M", "Q"});
  auto& props = t->props;
  props.HeldSmoke = FrameOf(45).Value(0, 0x0409);
  props.HoldSmoke = true;
  t->scene.form(t->frmExit).visible = true;
  t->st.GameOverShown = true;
  const int hands = t->st.juNum;
  Feed(FrameOf(4).Seat(1).Values(1, 2, 3, 4));
  // Still holding: the frame stays; the flag is cleared for the next hand.
  EXPECT_TRUE(Sent(45).empty());
  EXPECT_EQ(props.HeldSmoke[wire::off::kNumberLo], 45);
  EXPECT_FALSE(props.HoldSmoke);
  EXPECT_TRUE(t->st.InHand);
  EXPECT_TRUE(t->st.HasPlayed);
  EXPECT_TRUE(t->betweenHands.PropsReinitArmed);
  EXPECT_EQ(t->st.juNum, hands + 1);
  EXPECT_FALSE(t->scene.form(t->frmExit).visible);
  EXPECT_FALSE(t->st.GameOverShown);
  EXPECT_TRUE(t->play.BlinkOn.on);

  t->link.LinkTag = {0, 0};
  Feed(FrameOf(4).Seat(1).Tag(3, 4));
  t.Ticks(2);
  const auto sent = Sent(45);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][wire::off::kSeat], 4);
  EXPECT_EQ(sent[0][wire::off::kLinkTag + 1], 4);
  EXPECT_EQ(props.HeldSmoke[wire::off::kNumberLo], 0);
}

TEST_F(Dispatch, SingleTileStopsTheContinueCountdown) {
  Login();
  t->betweenHands.ContinueBeat.running = true;
  Feed(FrameOf(5).Seat(1));
  EXPECT_FALSE(t->betweenHands.ContinueBeat.running);
}

}  // namespace
}  // namespace orvl::test

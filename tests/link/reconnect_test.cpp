// Getting the seat back after the link dropped, and bursts of any size absorbed in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_fixture.h"

namespace orvl::test {
namespace {

constexpr std::uint32_t kKey = 0xA1B2C3D4;

class Reconnect : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    DispatchNow(FrameOf(18).Value(3, 1).Tag(0, 1));  // logged in: reconnection allowed
    DispatchNow(FrameOf(16).Seat(1).Value(3, 2).LE(wire::off::kReconnectKey, 4, kKey).Tag(0, 2));
    t.fake.socket.raw.clear();
    t.fake.window.boxes.clear();
  }
  // The link drops; the watch notices at the next tick.
  void Drop() {
    t.fake.socket.state = SocketState::Closed;
    t->OnSocketClosed();
    t.Ticks(1);
  }
  std::string Status() { return t->scene[t->view.Sysmsg[0]].lines.back(); }
  void Reply(bool accepted) { t.Receive(FrameOf(29).Value(3, accepted ? 1 : 0).Tag(9, 9)); }
};

TEST_F(Reconnect, AttemptsAfterOneAndEveryThreeSecondsWithTheReconnectionFrame) {
  const wire::Frame login = link().LoginFrame;
  t.fake.socket.autoConnect = false;
  Drop();
  EXPECT_FALSE(t->st.LoggedIn);
  t.fake.scheduler.Advance(0.9);
  EXPECT_EQ(t.fake.socket.connects, 1);  // the start-up's only
  t.fake.scheduler.Advance(0.2);          // the 1 s delay: the first attempt
  EXPECT_EQ(t.fake.socket.connects, 2);
  EXPECT_EQ(Status(), "正在重新连接服务器...");
  t.fake.scheduler.Advance(2.8);
  EXPECT_EQ(t.fake.socket.connects, 2);
  t.fake.scheduler.Advance(0.2);  // three seconds later, the second
  EXPECT_EQ(t.fake.socket.connects, 3);
  t.fake.socket.state = SocketState::Connected;
  t.Ticks(4);  // the login task sends it once connected
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const wire::Frame& f = sent[0];
  for (std::size_t i = 0; i < wire::kFrameSize; ++i) {
    SCOPED_TRACE(i);
    if (i == wire::off::kNumberLo)
      EXPECT_EQ(f[i], 28);
    else if (i == wire::off::kLinkTag || i == wire::off::kLinkTag + 1)
      EXPECT_EQ(f[i], i == wire::off::kLinkTag ? 0 : 2);  // the last frame received
    else if (i >= wire::off::kReconnectKey && i < wire::off::kReconnectKey + 4)
      EXPECT_EQ(f[i], (kKey >> (8 * (i - wire::off::kReconnectKey))) & 0xFF);
    else
      EXPECT_EQ(f[i], login[i]);
  }
}

TEST_F(Reconnect, AcceptedReplyResumesAndSendsWhatWaited) {
  Drop();
  t->link.SendFrame(wire::Instruction{.number = 7, .seat = 1});  // queued while down
  t.fake.scheduler.Advance(4.1);
  t.Ticks(4);
  t.fake.socket.raw.clear();
  Reply(true);
  t.Ticks(4);
  EXPECT_EQ(Status(), "正在重连服务器，请等待...！");
  EXPECT_TRUE(t->st.LoggedIn);
  EXPECT_TRUE(t->st.Reconnected);
  EXPECT_EQ(LastDispatched(), 2);  // the reply's tag is not taken
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0][wire::off::kNumberLo], 7);
  // The next drop counts its attempts afresh.
  Drop();
  t.fake.scheduler.Advance(4.1);
  EXPECT_EQ(t->reconnection.attempts(), 1);
}

// Back after an absence, the replay of what was missed is handled several frames a tick and
// without the pauses that are only there to be watched; live play then has both again.
TEST_F(Reconnect, AReplayIsCaughtUpAtOnceThenPlayHasItsPaceAgain) {
  auto discard = [](int tag) { return FrameOf(2).Seat(4).Value(3, 0x21).Tag(0, static_cast<std::uint8_t>(tag)); };
  Drop();
  t.fake.scheduler.Advance(1.1);
  t.Ticks(4);
  std::vector<wire::Frame> replay{FrameOf(29).Value(3, 1)};
  for (int tag = 3; tag < 100; ++tag) replay.push_back(discard(tag));
  t.Burst(Stream(replay));
  const double heldBefore = t.fake.scheduler.held;
  int ticks = 0;
  for (; ticks < 20 && LastDispatched() != 99; ++ticks) t.Ticks(1);
  EXPECT_LE(ticks, 6);  // 97 frames, 32 a run
  EXPECT_EQ(t.fake.scheduler.held, heldBefore);
  EXPECT_TRUE(t->Behind());
  t.Ticks(10);  // the ring stays empty: caught up
  EXPECT_FALSE(t->Behind());
  t.Burst(Stream({discard(100), discard(101), discard(102)}));
  for (int tick = 0, last = 99; tick < 8; ++tick, last = LastDispatched()) {
    t.Ticks(1);
    EXPECT_LE(LastDispatched() - last, 1);  // one frame a tick
  }
  EXPECT_EQ(LastDispatched(), 102);
  EXPECT_GT(t.fake.scheduler.held, heldBefore);  // the pause before each discard's voice
}

TEST_F(Reconnect, RefusedReplyEndsWithTheLobbyRestored) {
  Drop();
  t.fake.scheduler.Advance(4.1);
  t.Ticks(4);
  t.fake.lobby.restores.clear();
  Reply(false);
  t.Ticks(4);
  ASSERT_EQ(t.fake.window.boxes.size(), 1u);
  EXPECT_EQ(t.fake.window.boxes[0].second, "重连服务器失败，退出后请重新入座！");
  EXPECT_FALSE(t.fake.lobby.restores.empty());
  EXPECT_TRUE(t->Ended());
}

TEST_F(Reconnect, TwentyOneAttemptsThenTheEnd) {
  t.fake.socket.autoConnect = false;
  Drop();
  t.fake.scheduler.Advance(1 + 20 * 3 + 0.1);
  EXPECT_EQ(t.fake.socket.connects, 1 + 21);
  EXPECT_FALSE(t->Ended());
  t.fake.lobby.restores.clear();
  t.fake.scheduler.Advance(3);
  ASSERT_EQ(t.fake.window.boxes.size(), 1u);
  EXPECT_EQ(t.fake.window.boxes[0].second, "重连失败，请检查您的网络！");
  EXPECT_FALSE(t.fake.lobby.restores.empty());
  EXPECT_TRUE(t->Ended());
}

TEST_F(Reconnect, LinkBackBeforeTheFirstAttemptEndsIt) {
  Drop();
  t.fake.socket.state = SocketState::Connected;
  t.fake.scheduler.Advance(10);
  EXPECT_EQ(t.fake.socket.connects, 1);
  EXPECT_FALSE(t.fake.scheduler.IsTimerRunning(TimerId::ReconnectRetry));
}

TEST_F(Reconnect, NoneBeforeLoginOrAfterLeaving) {
  t->st.g_bCanRecon = false;
  Drop();
  t.fake.scheduler.Advance(10);
  EXPECT_EQ(t.fake.socket.connects, 1);
  EXPECT_FALSE(t->Ended());
}

TEST_F(Reconnect, TagOfTheNewestWholeFrameReceivedAndNoCutFrame) {
  // Two frames not handled yet and half of a third when the link dropped.
  auto bytes = Stream({Tagged(44, 3), Tagged(44, 4), Tagged(44, 5)});
  link().OnData(std::span(bytes).first(2 * wire::kFrameSize + 100));
  Drop();
  t.fake.scheduler.Advance(4.5);  // the whole frames are handled first
  t.Ticks(4);
  ASSERT_FALSE(Sent().empty());
  EXPECT_EQ(TagOf(Sent().back()), 4);
  // The frames that were whole are still handled, once each, then the server's resent one.
  t.Receive(Tagged(44, 5));
  t.Ticks(10);
  EXPECT_EQ(LastDispatched(), 5);
  EXPECT_EQ(link().RecvRing.Waiting(), 0u);
}

// The old link's socket can hand over what it still held while the new link is being made
// (part of a frame cut by the drop): it must not shift the frames of the new link.
TEST_F(Reconnect, BytesOfTheOldLinkArrivingLateAreDroppedBeforeTheReconnectionFrame) {
  DispatchNow(Tagged(44, 3));
  Drop();
  t.fake.scheduler.Advance(1.1);  // the attempt: the socket connects at once
  auto late = Stream({Tagged(44, 4)});
  link().OnData(std::span(late).first(100));
  t.Ticks(4);
  ASSERT_FALSE(Sent().empty());
  EXPECT_EQ(Sent().back()[wire::off::kNumberLo], 28);
  EXPECT_EQ(TagOf(Sent().back()), 3);
  t.Burst(Stream({FrameOf(29).Value(3, 1), Tagged(44, 4), Tagged(44, 5)}));
  t.Ticks(10);
  EXPECT_EQ(LastDispatched(), 5);
  EXPECT_EQ(link().RecvRing.Waiting(), 0u);
}

// The server's close follows its last frames at once; a client that is behind (a busy machine)
// still holds them. A game-over among them means the table is gone: no reconnection.
TEST_F(Reconnect, FramesStillWaitingAreHandledBeforeTheLinkIsGivenUp) {
  std::vector<wire::Frame> frames;
  for (int tag = 3; tag < 63; ++tag) frames.push_back(Tagged(44, tag));  // six seconds of handling
  frames.push_back(FrameOf(22).Gbk(16, "本桌已打完2局，游戏结束！", 200).Tag(0, 63));
  link().OnData(Stream(frames));
  Drop();
  t.fake.scheduler.Advance(30);
  EXPECT_EQ(LastDispatched(), 63);
  EXPECT_EQ(t.fake.socket.connects, 1);
  EXPECT_TRUE(t->scene.form(t->frmOtherExit).visible);
  EXPECT_FALSE(t->Ended());
}

// A frame that stays unhandled does not keep the link from being given up for long.
TEST_F(Reconnect, AStuckRingStillEndsInAnAttempt) {
  t->HoldDepartures = true;  // a departure waits for a sheet that never comes
  link().OnData(Stream({FrameOf(21).Value(3, 1).Latin1(16, "R", 16).Tag(0, 3)}));
  Drop();
  t.fake.scheduler.Advance(5);
  EXPECT_EQ(t.fake.socket.connects, 1);
  t.fake.scheduler.Advance(10);
  EXPECT_EQ(t.fake.socket.connects, 2);
}

TEST_F(Reconnect, ThroughTheProxyTheRingsSurvive) {
  t->params.ProxyMode = 5;
  t->params.ProxyHost = "proxy.test";
  t->params.ProxyPort = 1080;
  auto bytes = Stream({Tagged(44, 3)});
  link().OnData(bytes);
  Drop();
  t.fake.scheduler.Advance(4.1);
  EXPECT_EQ(t.fake.socket.host, "proxy.test");
  t->OnSocketData(std::vector<std::uint8_t>{5, 0});
  t->OnSocketData(std::vector<std::uint8_t>{5, 0, 0, 1, 1, 2, 3, 4, 0, 80});
  // The reconnection frame follows the greeting and the connect request.
  ASSERT_GE(t.fake.socket.raw.size(), wire::kFrameSize);
  wire::Frame frame;
  std::copy_n(t.fake.socket.raw.end() - wire::kFrameSize, wire::kFrameSize, frame.begin());
  EXPECT_EQ(frame[wire::off::kNumberLo], 28);
  EXPECT_EQ(TagOf(frame), 3);
  t.Ticks(4);
  EXPECT_EQ(LastDispatched(), 3);
}

TEST_F(Reconnect, LeavingTheTableStopsIt) {
  Drop();
  t->ResetClient();
  t.fake.scheduler.Advance(100);
  EXPECT_FALSE(t->Ended());
  EXPECT_TRUE(t.fake.window.boxes.empty());
}

TEST_F(LinkTest, ABurstOfAnySizeIsHandledWholeAndInOrder) {
  std::vector<wire::Frame> frames;
  for (int i = 1; i <= 300; ++i) frames.push_back(Tagged(44, i));
  t.Burst(Stream(frames));
  EXPECT_LT(link().RecvRing.Waiting(), kRingSize);
  int last = 0;
  for (int tick = 0; tick < 700 && last < 300; ++tick) {
    t.Ticks(1);
    const int now = LastDispatched();
    ASSERT_TRUE(now == last || now == last + 1) << last << " then " << now;
    last = now;
  }
  EXPECT_EQ(last, 300);
  EXPECT_FALSE(t->Ended());
}

}  // namespace
}  // namespace orvl::test

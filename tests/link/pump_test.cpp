// The rings and the 50 ms pump: arrival, pacing, held frames, login, clocks and exits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/link_fixture.h"

namespace orvl::test {
namespace {

// Each chunk size gets its own round of three frames, with two ticks after every chunk, so the
// checks run after each partial arrival; with one-byte chunks most checks come before any frame is
// whole.
TEST_F(LinkTest, ArrivedChunksBecomeWholeFramesInOrder) {
  int dispatched = 0;
  for (std::size_t chunk : {std::size_t{1}, std::size_t{271}, std::size_t{545}}) {
    SCOPED_TRACE(chunk);
    // Tags carry on from the previous round, so LastDispatched() minus first counts this round's
    // frames; in the round of 271-byte chunks first is 3 and the tags are 4, 5 and 6.
    const int first = dispatched;
    auto bytes = Stream({Tagged(44, first + 1), Tagged(44, first + 2), Tagged(44, first + 3)});
    std::size_t arrived = 0;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      const std::size_t n = std::min(chunk, bytes.size() - at);
      t->OnSocketData(std::span(bytes).subspan(at, n));
      arrived += n;
      t.Ticks(2);
      // Never a frame before its last byte is there, never one skipped.
      const int now = LastDispatched() - first;
      EXPECT_LE(now, static_cast<int>(arrived / wire::kFrameSize));
      EXPECT_GE(now, std::min(static_cast<int>(arrived / wire::kFrameSize), 1));
    }
    // Four more ticks let any whole frames still waiting go out, after which all three tags are
    // dispatched and the receive ring is empty.
    t.Ticks(4);
    EXPECT_EQ(LastDispatched(), first + 3);
    EXPECT_EQ(link().RecvRing.Waiting(), 0u);
    dispatched = first + 3;
  }
}

TEST_F(LinkTest, ThreeFramesArrivingTogetherGoOnThreeConsecutiveTicks) {
  t->OnSocketData(Stream({Tagged(44, 1), Tagged(44, 2), Tagged(44, 3)}));
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    t.Ticks(1);
    seen.push_back(LastDispatched());
  }
  // The first tick after arrival dispatches nothing, then one frame goes per tick, and once all
  // three are out the last tag stays at 3.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 3, 3}));
}

TEST_F(LinkTest, AByteEveryTickDoesNotStarveTheReceiveTask) {
  // A peer that keeps sending (a busy table) must not postpone dispatch forever.
  auto bytes = Stream({Tagged(44, 1), Tagged(44, 2)});
  // The first frame arrives whole at once; the second then comes one byte per tick, so bytes keep
  // arriving on every tick while the first frame waits.
  t->OnSocketData(std::span(bytes).first(wire::kFrameSize));
  for (std::size_t at = wire::kFrameSize; at < bytes.size(); ++at) {
    t->OnSocketData(std::span(bytes).subspan(at, 1));
    t.Ticks(1);
    // The loop stops after twelve single bytes, short of a whole second frame, so tag 1 is the
    // only one that can be dispatched.
    if (at - wire::kFrameSize > 10) break;
  }
  EXPECT_EQ(LastDispatched(), 1);
}

// Two batches of 100 frames go through the same receive ring one after the other, each given 102
// ticks: the idle first tick, one per frame and one spare.
TEST_F(LinkTest, FramesKeepTheirOrderAcrossTheRingEnd) {
  std::vector<int> seen;
  for (int batch = 0; batch < 2; ++batch) {
    std::vector<wire::Frame> frames;
    for (int i = 1; i <= 100; ++i) frames.push_back(Tagged(44, batch * 100 + i));
    t->OnSocketData(Stream(frames));
    for (int i = 0; i < 102; ++i) {
      t.Ticks(1);
      // Only changes of the last tag are recorded, starting with the 0 seen before anything is
      // dispatched, so a skipped or out-of-order tag makes seen differ from 0 to 200.
      if (seen.empty() || seen.back() != LastDispatched()) seen.push_back(LastDispatched());
    }
  }
  std::vector<int> expected;
  for (int i = 0; i <= 200; ++i) expected.push_back(i);
  EXPECT_EQ(seen, expected);
}

TEST_F(LinkTest, HeldDepartureWaitsWithTheFramesBehindIt) {
  struct Case {
    int ownSeat, leaverSeat;
    bool keepAlive;
  } cases[] = {{1, 2, true}, {2, 2, false}};
  int tag = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaverSeat);
    // The keep-alive timer is stopped first, so the later check shows whether it runs again while
    // the departure is held: it does for a leaver in another seat (1 and 2) and not for the own
    // seat (2 and 2).
    t.fake.scheduler.StopTimer(TimerId::KeepAlive);
    t->st.custom[0].seat = static_cast<std::uint8_t>(c.ownSeat);
    t->HoldDepartures = true;
    wire::Frame left = FrameOf(21).Seat(c.leaverSeat).Latin1(16, "carol", 16).Tag(0, static_cast<std::uint8_t>(tag + 1));
    t->OnSocketData(Stream({left, Tagged(44, tag + 2)}));
    t.Ticks(10);
    EXPECT_EQ(LastDispatched(), tag);
    // The departure waits at the head of the ring.
    wire::Frame head;
    link().RecvRing.Peek(head);
    EXPECT_EQ(head[wire::off::kNumberLo], 21);
    EXPECT_EQ(link().RecvRing.Waiting(), 2 * wire::kFrameSize);
    EXPECT_EQ(t.fake.scheduler.IsTimerRunning(TimerId::KeepAlive), c.keepAlive);

    // With the hold lifted, the departure and then the frame behind it go out on two consecutive
    // ticks; tags then move on by two for the next case.
    t->HoldDepartures = false;
    t.Ticks(1);
    EXPECT_EQ(LastDispatched(), tag + 1);
    t.Ticks(1);
    EXPECT_EQ(LastDispatched(), tag + 2);
    tag += 2;
  }
}

// Byte 200 of each frame carries a marker, so the two held buffers show which one, if either, kept
// the frame.
TEST_F(LinkTest, HeldPropsFramesAreKeptAndOthersSent) {
  enum Outcome { kSent, kHeld, kHeldFx };
  struct Case {
    int number;
    std::uint8_t hi, lo;
    bool smoke, smokeFx, inHand;
    Outcome outcome;
  } cases[] = {
      {45, 4, 9, true, false, false, kHeld},      {45, 4, 8, true, false, false, kHeld},
      {45, 4, 15, true, false, false, kHeld},     {45, 4, 16, true, false, false, kSent},
      {45, 4, 7, true, false, false, kSent},      {45, 4, 9, false, true, false, kSent},
      {44, 4, 9, true, false, false, kSent},      {45, 12, 16, false, true, false, kHeldFx},
      {45, 12, 23, false, true, true, kSent},     {45, 12, 23, false, true, false, kHeldFx},
      {45, 12, 24, false, true, false, kSent},    {45, 12, 16, true, false, false, kSent},
  };
  auto& props = t->props;
  // For example, 45 with bytes 12 and 23 under HoldSmokeFx is held when not in hand but sent when
  // InHand is set, and 45 with 4 and 9 is held under HoldSmoke but sent under HoldSmokeFx.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + std::to_string(c.hi) + " " + std::to_string(c.lo));
    props.HoldSmoke = c.smoke;
    props.HoldSmokeFx = c.smokeFx;
    props.HeldSmoke = props.HeldSmokeFx = {};
    t->st.InHand = c.inHand;
    t.fake.socket.raw.clear();
    wire::Frame f = FrameOf(c.number).Byte(8, c.hi).Byte(9, c.lo).Byte(200, 0x5A);
    link().SendRawFrame(f);
    t.Ticks(1);
    t->st.InHand = false;
    EXPECT_EQ(Sent().size(), c.outcome == kSent ? 1u : 0u);
    EXPECT_EQ(props.HeldSmoke[200], c.outcome == kHeld ? 0x5A : 0);
    EXPECT_EQ(props.HeldSmokeFx[200], c.outcome == kHeldFx ? 0x5A : 0);
    // A flag holds one frame only.
    EXPECT_EQ(props.HoldSmoke, c.smoke && c.outcome != kHeld);
    EXPECT_EQ(props.HoldSmokeFx, c.smokeFx && c.outcome != kHeldFx);
  }
}

TEST(LinkLogin, RetriedEvery200msWithMessage22UntilConnected) {
  TestClient t;
  t->Startup(TestClient::PlayerLine());
  ASSERT_EQ(t.fake.socket.state, SocketState::Connecting);
  auto posts = [&] { return std::count(t.fake.lobby.posted.begin(), t.fake.lobby.posted.end(), 22); };
  std::vector<long> seen;
  for (int i = 0; i < 12; ++i) {
    t.Ticks(1);
    seen.push_back(posts());
  }
  // Posts at ticks 4, 8 and 12 show the retry period as four ticks; nothing has been written to
  // the socket and no login is awaited yet.
  EXPECT_EQ(seen, (std::vector<long>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
  EXPECT_TRUE(t.fake.socket.raw.empty());
  EXPECT_FALSE(t->st.AwaitingLogin);

  t.fake.socket.state = SocketState::Connected;
  // In the next four-tick run after connecting, the fourth post goes out with the single login
  // frame; the link watch is switched on and the pending login off.
  t.Ticks(4);
  EXPECT_EQ(posts(), 4);
  auto sent = t.fake.socket.Frames();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], t->link.LoginFrame);
  EXPECT_TRUE(t->st.AwaitingLogin);
  EXPECT_TRUE(t->link.WatchLink.on);
  EXPECT_FALSE(t->link.LoginPending.on);

  t.Ticks(20);
  EXPECT_EQ(posts(), 4);
  EXPECT_EQ(t.fake.socket.Frames().size(), 1u);
}

TEST_F(LinkTest, CountdownsRunAtMostOncePerSecondOfClockTime) {
  struct Case {
    const char* name;
    std::function<SecondBeat&(Client&)> beat;
    std::function<int(Client&)> runs;
  } cases[] = {
      {"turn", [](Client& c) -> SecondBeat& { return c.play.TurnBeat; },
       [](Client& c) { return c.play.TurnTimerRuns; }},
      // The continue tick counts the shown countdown down.
      {"continue", [](Client& c) -> SecondBeat& { return c.betweenHands.ContinueBeat; },
       [](Client& c) { return 1000 - c.betweenHands.ContinueCountdown; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Client& cl = *t;
    cl.st.LoggedIn = true;
    cl.play.TurnCountdown = cl.betweenHands.ContinueCountdown = 1000;
    // Runs are counted from this base because both cases share the fixture client.
    const int base = c.runs(cl);
    auto runs = [&] { return c.runs(cl) - base; };

    c.beat(cl).Start(t.fake.scheduler.Now());
    // With the clock started now, 19 ticks give no run and the 20th gives the first; after that,
    // one run every 20 ticks.
    t.Ticks(19);
    EXPECT_EQ(runs(), 0);
    t.Ticks(1);
    EXPECT_EQ(runs(), 1);
    t.Ticks(20);
    EXPECT_EQ(runs(), 2);

    // Ticks held up for 3.5 s: one run at the late tick, none to catch up.
    t.fake.scheduler.Hold(3.5);
    t.Ticks(1);  // the late tick and the next one
    EXPECT_EQ(runs(), 3);
    // After the late run, the next one waits a full second of ticks from it instead of keeping the
    // earlier schedule.
    t.Ticks(18);
    EXPECT_EQ(runs(), 3);
    t.Ticks(1);
    EXPECT_EQ(runs(), 4);

    // Not logged in, or the flag off: nothing runs.
    cl.st.LoggedIn = false;
    t.Ticks(40);
    cl.st.LoggedIn = true;
    c.beat(cl).running = false;
    t.Ticks(40);
    EXPECT_EQ(runs(), 4);

    // A flag switched on directly starts its clock at the next tick.
    c.beat(cl).running = true;
    t.Ticks(20);
    EXPECT_EQ(runs(), 4);
    t.Ticks(1);
    EXPECT_EQ(runs(), 5);
    c.beat(cl).running = false;
  }
}

// Direct mode ends at kRingSize bytes and the other mode at 1024, while one byte fewer is kept;
// each ending restores the lobby exactly once.
TEST(LinkRings, AFullRingRestoresTheLobbyAndEnds) {
  struct Case {
    bool direct;
    std::size_t bytes;
    bool ends;
  } cases[] = {
      {true, kRingSize - 1, false},
      {true, kRingSize, true},
      {false, 1023, false},
      {false, 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.direct) + " " + std::to_string(c.bytes));
    TestClient t;
    t.StartConnected();
    t->link.DirectMode = c.direct;
    const auto restores = t.fake.lobby.restores.size();
    std::vector<std::uint8_t> bytes(c.bytes, 0x44);
    t->OnSocketData(bytes);
    EXPECT_EQ(t->Ended(), c.ends);
    EXPECT_EQ(t.fake.lobby.restores.size(), restores + (c.ends ? 1 : 0));
  }
}

TEST(LinkPump, WatchdogResetsTheTableAfter5000RunsWithoutAFrame) {
  for (bool lobby : {true, false}) {
    SCOPED_TRACE(lobby);
    TestClient t;
    t.StartConnected();
    t.Ticks(4);
    t->st.InHand = true;
    t.Receive(Tagged(44, 1));
    t.Ticks(2);  // receive run 1 dispatches the frame
    ASSERT_EQ(t->link.LinkTag[1], 1);
    t.Ticks(2 * 4999);  // runs 2..5000: 4999 runs without a frame
    // After 4999 empty runs nothing has reacted: the window is not minimized and the Bong timer
    // still runs.
    EXPECT_FALSE(t.fake.window.minimized);
    EXPECT_TRUE(t.fake.scheduler.IsTimerRunning(TimerId::Bong));

    t.fake.lobby.exists = lobby;
    const auto restores = t.fake.lobby.restores.size();
    // The next run trips the watchdog: without a lobby the client ends; with one it minimizes the
    // window, restores the lobby once, leaves the hand, stops Bong and closes the socket.
    t.Ticks(2);  // run 5001
    EXPECT_EQ(t->Ended(), !lobby);
    if (lobby) {
      EXPECT_TRUE(t.fake.window.minimized);
      EXPECT_EQ(t.fake.lobby.restores.size(), restores + 1);
      EXPECT_FALSE(t->st.InHand);
      EXPECT_FALSE(t.fake.scheduler.IsTimerRunning(TimerId::Bong));
      EXPECT_EQ(t.fake.socket.state, SocketState::Closed);
    }
  }
}

// Seat 4 and LinkTag {0, 7} are copied into the keep-alive frame; none goes out in the first 98
// ticks, one within the next four, and one more within the following 100.
TEST_F(LinkTest, KeepAliveSendsInstruction24WithTheOwnSeat) {
  t->st.custom[0].seat = 4;
  link().LinkTag = {0, 7};
  link().StartKeepAlive();
  t.Ticks(98);
  EXPECT_TRUE(Sent().empty());
  t.Ticks(4);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  auto expected = FrameOf(24).Seat(4).Tag(0, 7).frame();
  EXPECT_EQ(sent[0], expected);
  t.Ticks(100);
  EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(LinkTest, QueuedFramesWaitForTheConnectionAndTheNextSend) {
  t.fake.socket.state = SocketState::Connecting;
  for (int i = 0; i < 130; ++i) link().SendFrame({.number = 2, .value = {0, 0, 0, static_cast<std::int16_t>(i)}});
  t.Ticks(3);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(link().SendPending.on);
  // 127 frames fit; the waiting count would wrap with more.
  EXPECT_EQ(link().SendRing.Waiting(), 127 * wire::kFrameSize);

  t.fake.socket.state = SocketState::Connected;
  t.Ticks(3);
  EXPECT_TRUE(Sent().empty());
  link().SendFrame({.number = 2, .value = {0, 0, 0, 999}});  // no room yet: dropped
  // The dropped call still starts sending, and the 127 queued frames leave one per tick with
  // indices 0 to 126 in order; 127 to 129 and 999 never go out.
  t.Ticks(128);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 127u);
  for (int i = 0; i < 127; ++i) EXPECT_EQ(wire::DecodeSent(sent[static_cast<std::size_t>(i)]).value[3], i);
  link().SendFrame({.number = 2, .value = {0, 0, 0, 1000}});
  t.Ticks(1);
  EXPECT_EQ(wire::DecodeSent(Sent().back()).value[3], 1000);
}

TEST(LinkPump, LinkWatchAfterThePeerClosesMidFrame) {
  struct Case {
    bool lobby, canRecon;
    bool ends, loggedIn, watching;
  } cases[] = {
      {true, false, false, true, true},
      {true, true, false, false, false},
      {false, true, true, true, true},
  };
  // The peer closes after 100 bytes of a frame: with a lobby and no reconnection the client stays
  // logged in and watching, with reconnection allowed it logs out and stops watching, and with no
  // lobby it ends still logged in and watching.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lobby) + std::to_string(c.canRecon));
    TestClient t;
    t.StartConnected();
    t.Ticks(4);
    t->st.LoggedIn = true;
    t->st.g_bCanRecon = c.canRecon;
    auto f = Tagged(44, 1);
    t->OnSocketData(std::span(f).first(100));
    t->OnSocketClosed();
    EXPECT_EQ(t.fake.socket.state, SocketState::Closed);
    t.fake.lobby.exists = c.lobby;
    t.Ticks(10);
    EXPECT_EQ(t->Ended(), c.ends);
    EXPECT_EQ(t->link.LinkTag[1], 0);  // the partial frame is never dispatched
    EXPECT_EQ(t->st.LoggedIn, c.loggedIn);
    EXPECT_EQ(t->link.WatchLink.on, c.watching);
  }
}

}  // namespace
}  // namespace orvl::test

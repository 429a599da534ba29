// The room without sockets: the numbered frames of a seat, what is kept of them, and the
// reconnection from a tag.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "net/accounts.h"
#include "net/room.h"
#include "rules/wall.h"
#include "net_client.h"

namespace orvl::server {
namespace {

using namespace orvl::server::testing;

struct FakePeer : Peer {
  std::vector<Frame> live, resent;
  bool released = false;
  void Deliver(const Frame& f) override { live.push_back(f); }
  void Resend(const Frame& f) override { resent.push_back(f); }
  void Released() override { released = true; }
};

RoomOptions Quick() {
  RoomOptions o;
  o.startSeconds = 0;
  o.rules.robotDelayMs = 1000;  // nothing happens between two calls without a tick
  return o;
}

// p1 on seat 0 with three robots, the first hand dealt and waiting for p1 or its timeout.
struct OneHuman {
  explicit OneHuman(RoomOptions o = Quick()) : room(1, std::move(o), 5, 0) {
    account.name = "p1";
    room.Open({{&peer, &account}}, 0);
  }
  // A line of table chat from the seat's link: one more frame to the seat.
  void Chat(FakePeer* from = nullptr) {
    Frame f = MakeFrame(19, 1);
    f[16] = 'h';
    room.OnFrame(from ? from : &peer, f, 0);
  }
  std::uint16_t Newest() const { return TagOf(peer.live.back()); }

  Account account;
  FakePeer peer;
  Room room;
};

void ExpectConsecutive(const std::vector<Frame>& frames, std::uint16_t after) {
  for (const Frame& f : frames) {
    ASSERT_EQ(TagOf(f), NextTag(after));
    after = TagOf(f);
  }
}

TEST(RoomTags, CountFromOneRoundPast65535AndReplayAcrossTheRound) {
  auto o = Quick();
  o.missedLimit = 300;  // nothing is acknowledged: a connected seat keeps the newest 300
  OneHuman t(o);
  for (int i = 0; i < 65600; ++i) t.Chat();
  ASSERT_GT(t.peer.live.size(), 65600u);
  ExpectConsecutive(t.peer.live, 0);  // 1, 2, ... 65535, 1, 2, never 0
  EXPECT_FALSE(t.peer.released);

  t.room.OnDrop(&t.peer, 0);
  const std::size_t n = t.peer.live.size();
  const std::uint16_t gone = TagOf(t.peer.live[n - 301]);
  const std::uint16_t kept = TagOf(t.peer.live[n - 200]);  // before the round
  ASSERT_GT(kept, 65000);
  FakePeer late, back;
  EXPECT_FALSE(t.room.Reconnect(&late, t.account, t.room.KeyOf(0), gone, 0));
  EXPECT_TRUE(late.live.empty() && late.resent.empty());
  ASSERT_TRUE(t.room.Reconnect(&back, t.account, t.room.KeyOf(0), kept, 0));
  ASSERT_EQ(back.resent.size(), 199u);
  ExpectConsecutive(back.resent, kept);
  EXPECT_EQ(back.resent, std::vector<Frame>(t.peer.live.end() - 199, t.peer.live.end()));
}

TEST(RoomTags, AcknowledgementsTrimAndOnlyKeptTagsReconnect) {
  // The client acknowledges tag A in a keep-alive, one more chat line follows, the link
  // drops and, in most cases, the robot plays the seat for a minute.
  enum Base { kAcked, kDelivered, kZero };
  struct Case {
    const char* name;
    bool away;
    Base base;
    int step;  // from the base tag
    bool rightKey, accepted;
  };
  const Case cases[] = {
      {"the acknowledged frame", true, kAcked, 0, true, true},
      {"a frame after it", true, kAcked, 1, true, true},
      {"the newest delivered", true, kDelivered, 0, true, true},
      {"the newest, nothing missed", false, kDelivered, 0, true, true},
      {"before the acknowledgement", true, kAcked, -1, true, false},
      {"zero", true, kZero, 0, true, false},
      {"never sent", false, kDelivered, 1, true, false},
      {"a wrong key", true, kAcked, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneHuman t;
    ASSERT_GT(t.peer.live.size(), 20u);
    const std::uint16_t acked = TagOf(t.peer.live[10]);
    Frame ack = MakeFrame(24, 1);
    wire::PutLE(ack, wire::off::kLinkTag, 2, acked);
    t.room.OnFrame(&t.peer, ack, 0);
    wire::PutLE(ack, wire::off::kLinkTag, 2, 60000);  // never sent: changes nothing
    t.room.OnFrame(&t.peer, ack, 0);
    t.Chat();
    const std::uint16_t delivered = t.Newest();
    t.room.OnDrop(&t.peer, 0);
    if (c.away) t.room.Tick(60'000);
    ASSERT_FALSE(t.room.Closed());

    FakePeer back;
    const std::uint16_t tag =
        c.base == kZero ? 0 : static_cast<std::uint16_t>((c.base == kAcked ? acked : delivered) + c.step);
    const std::uint32_t key = t.room.KeyOf(0) + (c.rightKey ? 0 : 1);
    ASSERT_EQ(t.room.Reconnect(&back, t.account, key, tag, 60'000), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(back.live.empty() && back.resent.empty());
      // The seat is still there for the right tag.
      EXPECT_TRUE(t.room.Reconnect(&back, t.account, t.room.KeyOf(0), acked, 60'000));
      continue;
    }
    ASSERT_EQ(back.live.size(), 1u);
    EXPECT_EQ(Num(back.live[0]), 29);
    EXPECT_EQ(back.live[0][15], 1);
    // Every frame after the tag once and in order, up to the newest: the next frame sent
    // continues the count.
    ExpectConsecutive(back.resent, tag);
    EXPECT_EQ(back.resent.empty(), !c.away && tag == delivered);
    t.Chat(&back);
    ASSERT_EQ(back.live.size(), 2u);
    EXPECT_EQ(TagOf(back.live[1]), NextTag(back.resent.empty() ? tag : TagOf(back.resent.back())));
  }
}

TEST(RoomTags, AwayPastTheLimitTheSeatIsGivenUp) {
  auto o = Quick();
  o.missedLimit = 50;
  o.reconnectSeconds = 3600;
  OneHuman t(o);
  const std::uint16_t newest = t.Newest();
  t.room.OnDrop(&t.peer, 0);
  t.room.Tick(60'000);  // the robot plays the seat: more than 50 frames
  FakePeer back;
  EXPECT_FALSE(t.room.Reconnect(&back, t.account, t.room.KeyOf(0), newest, 60'000));
  t.room.Tick(60'020);
  EXPECT_FALSE(t.room.Seats(t.account));
}

// Plays on until the game is over, event by event; the table clock reached.
std::int64_t PlayToTheEnd(Room& room, std::int64_t now) {
  for (int step = 0; step < 200000 && !room.Finished(); ++step) {
    const std::int64_t next = room.Engine().NextEventAt();
    if (next < 0) break;
    now = std::max(now, next);
    room.Tick(now);
  }
  return now;
}

// A player cut off in the last hand, or just as the game ended, still gets every frame up to
// the game over within its keep time, as often as its link is cut; then the table is gone.
TEST(RoomTags, AFinishedTableKeepsEachSeatsFramesForItsKeepTime) {
  for (const bool away : {true, false}) {
    SCOPED_TRACE(away ? "cut in the last hand" : "cut at the game over");
    auto o = Quick();
    o.hands = 1;
    o.reconnectSeconds = 600;  // longer than the hand
    OneHuman t(o);
    const std::uint16_t before = t.Newest();
    if (away) t.room.OnDrop(&t.peer, 0);
    const std::int64_t end = PlayToTheEnd(t.room, 0);
    ASSERT_TRUE(t.room.Finished());
    ASSERT_FALSE(t.room.Closed());
    EXPECT_EQ(t.peer.released, !away);  // a link still there ends with the game

    FakePeer back;
    ASSERT_TRUE(t.room.Reconnect(&back, t.account, t.room.KeyOf(0), before, end + 1000));
    ASSERT_EQ(back.live.size(), 1u);
    EXPECT_EQ(back.live[0][15], 1);
    ASSERT_FALSE(back.resent.empty());
    ExpectConsecutive(back.resent, before);
    EXPECT_EQ(Num(back.resent.back()), 22);
    EXPECT_TRUE(back.released);  // the link ends as after a game over
    if (!away) {
      // What the link got before the game over ended it, again.
      const auto tail = static_cast<std::ptrdiff_t>(t.peer.live.size() - back.resent.size());
      EXPECT_EQ(back.resent, std::vector<Frame>(t.peer.live.begin() + tail, t.peer.live.end()));
    }

    // Cut again during that replay: the rest comes from where it stopped.
    FakePeer third;
    const std::uint16_t mid = TagOf(back.resent[back.resent.size() / 2]);
    ASSERT_TRUE(t.room.Reconnect(&third, t.account, t.room.KeyOf(0), mid, end + 2000));
    ExpectConsecutive(third.resent, mid);
    EXPECT_EQ(Num(third.resent.back()), 22);

    // The keep time runs from the drop, or from the game over for a seat still connected.
    const std::int64_t keptUntil = (away ? 0 : end) + 600'000;
    ASSERT_GT(keptUntil, end + 2000);
    t.room.Tick(keptUntil - 1);
    EXPECT_FALSE(t.room.Closed());
    t.room.Tick(keptUntil);
    EXPECT_TRUE(t.room.Closed());
    FakePeer late;
    EXPECT_FALSE(t.room.Reconnect(&late, t.account, t.room.KeyOf(0), before, keptUntil + 1000));
  }
}

TEST(RoomTags, AFreshLoginGivesUpWhatAFinishedTableKept) {
  auto o = Quick();
  o.hands = 1;
  OneHuman t(o);
  PlayToTheEnd(t.room, 0);
  ASSERT_TRUE(t.room.Seats(t.account));
  t.room.Forfeit(t.account);
  EXPECT_TRUE(t.room.Closed());
}

TEST(RoomTags, SpectatorsGetNoTags) {
  OneHuman t;
  FakePeer watcher;
  t.room.Watch(&watcher, 0, 0);
  t.Chat();
  t.room.Tick(60'000);
  ASSERT_GT(watcher.live.size(), 20u);
  for (const Frame& f : watcher.live) ASSERT_EQ(TagOf(f), 0);
}

// Tiles out of the wall by a spectator's snapshots (entries and discards), and by their
// front and back counts read with the client's arithmetic: equal when no tile is in flight.
std::pair<int, int> SnapshotTiles(const std::vector<Frame>& entry) {
  int placed = 0;
  for (std::size_t i = 5; i < 9; ++i) {
    const Frame& snap = entry.at(i);
    placed += snap[7];
    for (std::size_t e = 16; e < 64; e += 2) placed += (snap[e] >> 4) == 1 || (snap[e] >> 4) == 2;
  }
  const int front = V(entry.at(5), 1), back = V(entry.at(5), 3);
  const int end = (134 + back + ((135 - back) % 2 ? -3 : 1) + kTiles) % kTiles;
  int fromBack = 0;
  for (int q = 134; q != end && fromBack < kTiles; q = NextBack(q)) ++fromBack;
  return {placed, front + fromBack};
}

TEST(RoomSpectators, EnterOnATurnWithEveryTileInTheirSnapshot) {
  OneHuman t;
  std::vector<std::unique_ptr<FakePeer>> watchers;
  int duringClaims = 0;
  for (int step = 0; step < 20000 && duringClaims < 3; ++step) {
    if (t.room.Engine().CurrentPhase() == Phase::Claims) {
      watchers.push_back(std::make_unique<FakePeer>());
      t.room.Watch(watchers.back().get(), 0, 0);
      EXPECT_TRUE(watchers.back()->live.empty()) << "entered while a discard waits for claims";
      ++duringClaims;
    }
    const std::int64_t next = t.room.Engine().NextEventAt();
    ASSERT_GE(next, 0);
    t.room.Tick(next);
  }
  ASSERT_EQ(duringClaims, 3);
  for (int step = 0; step < 20000 && watchers.back()->live.size() < 9; ++step) t.room.Tick(t.room.Engine().NextEventAt());
  for (const auto& w : watchers) {
    ASSERT_GE(w->live.size(), 9u);
    ASSERT_EQ(Num(w->live[0]), 41);
    const auto [placed, taken] = SnapshotTiles(w->live);
    EXPECT_EQ(placed, taken);
  }
}

TEST(RoomSpectators, TheLastPlayerLeavingIsToldBeforeTheWatchEnds) {
  OneHuman t;
  FakePeer watcher;
  t.room.Watch(&watcher, 0, 0);
  ASSERT_FALSE(watcher.live.empty());
  t.room.OnFrame(&t.peer, MakeFrame(16, 1), 0);  // leave
  EXPECT_TRUE(t.room.Closed());
  EXPECT_TRUE(watcher.released);
  ASSERT_EQ(Num(watcher.live.back()), 21);
  EXPECT_EQ(Text(watcher.live.back(), 16, 16), "p1");
}

}  // namespace
}  // namespace orvl::server

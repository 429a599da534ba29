// Server-to-client streams of whole hands from the development server's table, recorded as a
// fresh connection receives them: table entry as the room sends it, then each hand's game
// start and the table's frames. They seed fuzz/fuzz_stream, so each one must take a fresh
// client through entry and its hands without the client ending. With ORVL_STREAM_SEEDS naming
// a folder the streams are written there, each after the two control bytes fuzz_stream reads.
// Built only when the server's table library is part of the build.
#if __has_include("match/table.h")
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "game_fixture.h"
#include "match/frames.h"
#include "match/table.h"

namespace orvl::test {
namespace {

// fuzz_stream's first control byte: robot switch, spectator, the local player acts.
constexpr std::uint8_t kRobot = 1, kSpectator = 2, kActs = 4;
// Its second: ticks per frame (3 or 30), the local player clicks tiles to discard, time runs
// until the local player answered.
constexpr std::uint8_t kThreeTicks = 0x10, kThirtyTicks = 0x30, kClicksTiles = 8, kServerWaits = 0x80;
constexpr const char* kWatcherLine = "L$secret$127.0.0.1$4000$Room$77";
const std::array<std::string, 4> kNames = {"L", "r1", "r2", "r3"};

struct Recording {
  std::uint8_t mode = 0;
  std::vector<std::uint8_t> bytes;
  int localClaims = 0;
};

// A client, and every byte it was given, frame by frame.
class Recorder {
 public:
  explicit Recorder(std::uint8_t mode) {
    s.mode = mode;
    t.StartConnected((mode & kSpectator) ? kWatcherLine : TestClient::PlayerLine("L", mode & kRobot));
    t.Ticks(4);
  }
  void Deliver(const wire::Frame& f) {
    s.bytes.insert(s.bytes.end(), f.begin(), f.end());
    t.Receive(f);
    t.Ticks(3);
  }
  void Login() { Deliver(FrameOf(18).Values(3, 3, 0, 1)); }  // 3 timeouts, turns of 3 s, accepted
  // Seat names, the own profile, the others as newcomers in view order.
  void EnterAsPlayer() {
    Login();
    for (int k = 0; k < 4; ++k) Deliver(FrameOf(3).Seat(1 << k).Latin1(16, kNames[k], 16));
    Deliver(Profile({.seat = 15, .account = "L", .name = "L", .coins = 100000}));
    for (int k : {3, 2, 1}) Deliver(Profile({.seat = 0, .account = kNames[k], .name = kNames[k], .coins = 100000}));
  }

  TestClient t;
  Recording s;
};

// Table seat 0 is the local player's, or a robot the spectator watches; the others are robots,
// or absent players whose tiles the table throws when their time is up (never winning).
std::unique_ptr<server::Table> MakeTable(unsigned seed, bool watched, bool absentOthers = false) {
  server::RoomRules rules;
  rules.turnSeconds = 3;
  rules.autoNextHand = false;
  if (watched) rules.robotDelayMs = 500;  // else four robots play the hand out at its start
  auto table = std::make_unique<server::Table>(rules, seed);
  table->SetSeat(0, watched ? server::SeatKind::Robot : server::SeatKind::Human, {"L", "", 100000});
  for (int k = 1; k < 4; ++k)
    table->SetSeat(k, absentOthers ? server::SeatKind::Human : server::SeatKind::Robot, {kNames[k], "", 100000});
  return table;
}

// One hand from its start to the question to continue, the frames of table seat 0 (the local
// player's, or its spectator's) delivered as the room would. The local turns are left to the
// client's timer unless `claims`.
void PlayHand(Recorder& r, server::Table& table, bool claims) {
  auto& t = r.t;
  const bool watching = (r.s.mode & kSpectator) != 0;
  ASSERT_TRUE(table.StartHand());
  if (watching) {
    for (int k = 0; k < 4; ++k) table.TakeFrames(k);
    r.Deliver(table.SpectatorHeader());
    for (int k = 0; k < 4; ++k)
      r.Deliver(Profile({.seat = 1 << k, .account = kNames[k], .name = kNames[k], .coins = 100000}));
    for (int k = 0; k < 4; ++k) r.Deliver(table.Snapshot(k, k == 0));
    table.SetWatched(0, true);
  }
  std::size_t sent = t.fake.socket.Frames().size();
  for (int step = 0; step < 4000; ++step) {
    table.Advance(0);  // robots act now
    std::vector<wire::Frame> in = table.TakeFrames(0);
    if (watching) in = table.TakeWatchFrames(0);
    for (const auto& f : in) {
      const auto info = wire::DecodeReceived(f);
      if (info.number == 4) r.Deliver(server::MakeGameStart(table.Dealer(), watching ? 0 : 0x5A5A));
      r.Deliver(f);
      const bool local = !watching && t->st.ViewSeat(info.seat) == 0;
      if (local && info.number == 7 && (info.value[0] & 0xFF) > 1 && (info.value[0] & 0xFF) != 128)
        ++r.s.localClaims;
      if (claims && local && info.number == 6) ClaimEverything(r.t, info.value[0] & 0xFF);
      ASSERT_FALSE(t->Ended()) << "frame " << r.s.bytes.size() / wire::kFrameSize;
    }
    if (in.empty()) {
      if (table.CurrentPhase() == server::Phase::Continue) return;
      // The local timer plays the turn; the server's deadline passes only if it did not.
      t.fake.scheduler.Advance(1);
      table.Advance(1000);
    }
    t.Ticks(10);
    const auto out = t.fake.socket.Frames();
    for (; sent < out.size(); ++sent)
      if (!watching) table.OnFrame(0, out[sent]);
  }
  FAIL() << "the hand did not end";
}

// A fresh client given the stream frame by frame, three ticks each, as fuzz_stream gives a
// seed (the receive ring holds less than a hand, so not all at once).
void ExpectReplayKeepsTheClient(const Recording& s) {
  TestClient t;
  t.StartConnected((s.mode & kSpectator) ? kWatcherLine : TestClient::PlayerLine("L", s.mode & kRobot));
  t.Ticks(4);
  for (std::size_t at = 0; at < s.bytes.size() && !t->Ended(); at += wire::kFrameSize) {
    t->OnSocketData(std::span(s.bytes).subspan(at, wire::kFrameSize));
    t.Ticks(3);
  }
  EXPECT_FALSE(t->Ended());
  if (!(s.mode & kSpectator)) {
    EXPECT_EQ(t->st.custom[0].seat, 1);
  }
}

// The player acts when armed; `choice` is fuzz_stream's second control byte.
void WriteSeed(const std::string& name, const Recording& s, std::uint8_t choice) {
  const char* dir = std::getenv("ORVL_STREAM_SEEDS");
  if (!dir || !*dir) return;
  std::filesystem::create_directories(dir);
  std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
  const std::uint8_t control[2] = {static_cast<std::uint8_t>(s.mode | ((s.mode & kSpectator) ? 0 : kActs)),
                                   choice};
  out.write(reinterpret_cast<const char*>(control), 2);
  out.write(reinterpret_cast<const char*>(s.bytes.data()), static_cast<std::streamsize>(s.bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

struct Case {
  const char* name;
  std::uint8_t mode;
  unsigned tableSeed;
  int hands;
  bool claims;
  std::uint8_t choice;
};

TEST(StreamSeeds, RecordedHandsTakeAFreshClientThroughEntryAndPlay) {
  const Case cases[] = {
      {"first_hand", 0, 7, 1, false, kThreeTicks | kClicksTiles | kServerWaits},
      {"local_claims", 0, 11, 1, true, kThreeTicks | kServerWaits},
      {"two_hands", 0, 23, 2, false, kThirtyTicks},
      {"robot_hand", kRobot, 31, 1, false, kThreeTicks},
      {"watcher", kSpectator, 41, 1, false, kThreeTicks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r(c.mode);
    auto table = MakeTable(c.tableSeed, c.mode & kSpectator);
    if (c.mode & kSpectator) r.Login();
    else r.EnterAsPlayer();
    for (int h = 0; h < c.hands && !testing::Test::HasFailure(); ++h) PlayHand(r, *table, c.claims);
    if (testing::Test::HasFailure()) return;
    if (c.claims) {
      EXPECT_GT(r.s.localClaims, 0);
    }
    ExpectReplayKeepsTheClient(r.s);
    WriteSeed(c.name, r.s, c.choice);
  }
}

TEST(StreamSeeds, ADrawnHandRunsTheWallOutWithTheClientSeated) {
  // The first table whose first hand runs the wall out: only the local player could win.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Recorder r(0);
    auto table = MakeTable(seed, false, true);
    r.EnterAsPlayer();
    PlayHand(r, *table, false);
    if (HasFailure()) return;
    if (table->LastOutcome().end != server::EndKind::Drawn) continue;
    ExpectReplayKeepsTheClient(r.s);
    WriteSeed("drawn_hand", r.s, kThreeTicks | kServerWaits);
    return;
  }
  FAIL() << "no drawn hand in 20 tables";
}

}  // namespace
}  // namespace orvl::test
#endif

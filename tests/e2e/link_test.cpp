// Links that break and come back: a SOCKS5 proxy in front of orvl-server, and a relay that
// cuts the link at chosen moments, holds it or releases a backlog in one burst. Each match
// must finish with nothing lost: every frame handled once, the hand as the server holds it
// after each reconnection, and the records agreeing with what the server settled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/relay.h"
#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Slower than the plain matches: the hand must be caught at rest after each reconnection.
constexpr double kScale = 5;
constexpr int kHands = 2;

using Words = std::map<std::string, std::string>;

// The key=value words of the record lines of one kind.
std::vector<Words> RecordLines(const std::string& record, const std::string& kind) {
  std::vector<Words> out;
  std::istringstream in(record);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first != kind) continue;
    Words w;
    for (std::string word; words >> word;) {
      const auto eq = word.find('=');
      if (eq != std::string::npos) w[word.substr(0, eq)] = word.substr(eq + 1);
    }
    out.push_back(std::move(w));
  }
  return out;
}

struct ClientState {
  long tag = -1, frames = -1, waiting = -1;
  bool busy = false;  // inside a handler: the hand may be half changed
  std::string concealed;
};

ClientState StateOf(const std::string& scene) {
  ClientState s;
  std::smatch m;
  if (std::regex_search(scene, m, std::regex("link tag=([0-9]+) frames=([0-9]+) busy=([01])"))) {
    s.tag = std::stol(m[1]);
    s.frames = std::stol(m[2]);
    s.busy = m[3] == "1";
  }
  if (std::regex_search(scene, m, std::regex("waiting=([0-9]+)"))) s.waiting = std::stol(m[1]);
  if (std::regex_search(scene, m, std::regex("hand concealed=([0-9,]*)"))) s.concealed = m[1];
  return s;
}

bool ClientEnded(const Seat& s) { return s.lobby->Output().find("客户端已退出") != std::string::npos; }

// Compares the client's hand with the server's whenever the client rests on a tag at which
// the server wrote the seat's hand, for `during` and on until the first comparison (a slow
// client, as under the sanitizers, rests less often between samples). Returns how many
// comparisons were made.
int CompareHands(const Server& server, Seat& seat, Clock::duration during) {
  int compared = 0;
  const auto end = Clock::now() + during;
  const auto latest = end + 20s;
  while ((Clock::now() < end || (compared == 0 && Clock::now() < latest)) && !ClientEnded(seat)) {
    const ClientState c = StateOf(seat.Scene());
    if (c.busy) continue;
    for (const auto& w : RecordLines(server.Record(), "hand")) {
      if (w.at("account") != seat.account || std::stol(w.at("tag")) != c.tag) continue;
      EXPECT_EQ(c.concealed, w.at("concealed")) << "at tag " << c.tag;
      ++compared;
    }
    std::this_thread::sleep_for(30ms);
  }
  return compared;
}

// The amounts the server settled, hand by hand, appear on the client's records in order.
void ExpectRecordsAgree(const Server& server, const Seat& seat, int hands) {
  const std::string records = seat.Records();
  for (int n = 1; n <= hands; ++n) {
    SCOPED_TRACE("hand " + std::to_string(n));
    const auto at = records.find("[juNum:" + std::to_string(n) + "]");
    ASSERT_NE(at, std::string::npos) << records;
    const auto next = records.find("[juNum:", at + 1);
    const std::string section = records.substr(at, next == std::string::npos ? std::string::npos : next - at);
    for (const auto& w : RecordLines(server.Record(), "settle")) {
      if (std::stoi(w.at("hand")) != n) continue;
      // The amount as a whole number, not a piece of a longer one.
      const std::regex amount("(^|[^0-9-])" + w.at("amount") + "([^0-9]|$)");
      EXPECT_TRUE(std::regex_search(section, amount))
          << "seat " << w.at("seat") << " amount " << w.at("amount") << "\n" << section;
    }
  }
}

// Waits until the seat has recorded `hands` hands or its client ended.
void WaitForHands(Seat& s, int hands, Clock::duration timeout) {
  const auto end = Clock::now() + timeout;
  while (s.HandsRecorded() < hands && !ClientEnded(s) && Clock::now() < end) std::this_thread::sleep_for(100ms);
}

int Number(const wire::Frame& f) { return f[wire::off::kNumberLo]; }

struct Fault {
  const char* name;
  bool cut;  // else a stall
  // Arms the relay; runs on the test's thread while the match goes on, until it returns.
  std::function<void(Relay&)> apply;
  int hands = kHands;
  int graceMs = -1;  // the server's (see ServerOptions)
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class Faults : public ::testing::TestWithParam<Fault> {};

TEST_P(Faults, MatchFinishesWithNothingLost) {
  const int hands = GetParam().hands;
  Server server({.robots = 3, .hands = hands, .timeScale = kScale, .graceMs = GetParam().graceMs});
  ASSERT_NE(server.port, 0) << server.process->Output();
  Relay relay(server.port);
  Seat seat(server, "demo1", {.port = relay.port()});
  std::thread fault([&] { GetParam().apply(relay); });
  int compared = 0;  // hands compared after reconnections
  for (int cutsSeen = 0; seat.HandsRecorded() < hands && !ClientEnded(seat);) {
    if (relay.cuts() > cutsSeen) {
      cutsSeen = relay.cuts();
      compared += CompareHands(server, seat, 3s);
    }
    std::this_thread::sleep_for(50ms);
  }
  WaitForHands(seat, hands, 5min);
  fault.join();
  ASSERT_EQ(seat.HandsRecorded(), hands) << seat.lobby->Output();
  EXPECT_FALSE(ClientEnded(seat)) << seat.lobby->Output();
  if (!GetParam().cut) {
    // More than the client's receive ring holds, in one write.
    EXPECT_GT(relay.largestRelease(), 128);
  } else {
    EXPECT_EQ(relay.cuts(), 1);
    EXPECT_GE(relay.links(), 2);
    EXPECT_GT(compared, 0) << server.Record();
    const auto back = RecordLines(server.Record(), "reconnect");
    ASSERT_FALSE(back.empty()) << server.Record();
    std::printf("reconnected; %s frames replayed\n", back.back().at("replayed").c_str());
  }
  // Every frame the server numbered reached the client once: as many handled as the last tag.
  const ClientState end = StateOf(seat.Scene());
  EXPECT_GT(end.tag, 0);
  EXPECT_EQ(end.frames, end.tag);
  ExpectRecordsAgree(server, seat, hands);
  seat.lobby->Write("quit\n");
  EXPECT_TRUE(seat.lobby->Wait(30s).has_value());
}

// Waits until the relay has passed on `n` frames of an instruction.
void WaitSeen(Relay& r, int number, int n) {
  const auto end = Clock::now() + 3min;
  while (r.Seen(number) < n && Clock::now() < end) std::this_thread::sleep_for(10ms);
}

INSTANTIATE_TEST_SUITE_P(
    Link, Faults,
    ::testing::Values(
        Fault{"CutDuringTheDeal", true,
              [](Relay& r) {
                // The second deal batch of the first hand is lost with the link.
                r.CutAt([n = 0](const wire::Frame& f) mutable { return Number(f) == 1 && ++n == 2; });
              }},
        Fault{"CutWhileThePanelWaitsForAClaim", true,
              [](Relay& r) {
                // A turn notice that offers this client chi, peng, gang or hu, then the link goes.
                r.CutAt([](const wire::Frame& f) { return Number(f) == 6 && (f[9] & 0x9C) != 0; }, true);
              }},
        Fault{"CutDuringTheSettlement", true, [](Relay& r) { r.CutAt([](const wire::Frame& f) { return Number(f) == 17; }); }},
        Fault{"CutDuringTheContinueCountdown", true,
              [](Relay& r) {
                WaitSeen(r, 17, 1);
                std::this_thread::sleep_for(300ms);
                r.Cut();
              }},
        Fault{"CutForThirtySecondsOfPlay", true,
              [](Relay& r) {
                // The server plays the seat for a third of its keep time, hands go on.
                WaitSeen(r, 4, 1);
                r.RefuseUntil(Clock::now() + std::chrono::milliseconds(static_cast<int>(30'000 / kScale)));
                r.Cut();
              },
              3},
        Fault{"StallReleasedAsOneBurst", false,
              [](Relay& r) {
                // The server plays for the silent seat, so the backlog outgrows the ring.
                WaitSeen(r, 4, 1);
                r.Stall();
                std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(40'000 / kScale)));
                r.Release();
              },
              kHands, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- abrupt cuts at real speed ------------------------------------------------------------

// Hands the server settled that the client's records lack or show with other amounts.
int HandsLost(const Server& server, const Seat& seat, int hands) {
  const std::string records = seat.Records();
  int lost = 0;
  for (int n = 1; n <= hands; ++n) {
    const auto at = records.find("[juNum:" + std::to_string(n) + "]");
    if (at == std::string::npos) {
      ++lost;
      continue;
    }
    const auto next = records.find("[juNum:", at + 1);
    const std::string section = records.substr(at, next == std::string::npos ? std::string::npos : next - at);
    bool agree = true;
    for (const auto& w : RecordLines(server.Record(), "settle"))
      if (std::stoi(w.at("hand")) == n)
        agree = agree && std::regex_search(section, std::regex("(^|[^0-9-])" + w.at("amount") + "([^0-9]|$)"));
    lost += agree ? 0 : 1;
  }
  return lost;
}

struct CutGame {
  int cuts = 0, handsLost = 0;
  bool gameOver = false;
  std::string trace;  // the cuts made, for a failure's message
};

// One limited game at the table's real speed (a turn of 2 s, robots of 150 ms, a grace of
// 1 s, 3 s to continue) through a relay that cuts the link abruptly `cuts` times at moments
// drawn from `seed`: at once, or at the next frame the server sends, with the client getting
// any part of a frame before the reset. `lastHandEnd` adds a cut just after the last hand's
// settlement, as the table closes.
CutGame PlayWithCuts(unsigned seed, int cuts, bool lastHandEnd = false) {
  constexpr int kGameHands = 2;
  Server server({.robots = 3, .hands = kGameHands, .timeScale = 1, .graceMs = 1000, .continueSeconds = 3,
                 .robotMs = 150});
  CutGame out;
  if (server.port == 0) {
    out.trace = server.process->Output();
    return out;
  }
  Relay relay(server.port);
  Seat seat(server, "demo1", {.port = relay.port()});
  std::mt19937 rnd(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rnd); };
  if (lastHandEnd) {
    // The first frame after the last hand's sheet: a ready mark, or the game over.
    relay.CutAbruptlyAt(
        [hands = 0](const wire::Frame& f) mutable {
          hands += Number(f) == 4 ? 1 : 0;
          return hands == kGameHands && (Number(f) == 23 || Number(f) == 22);
        },
        static_cast<std::size_t>(uniform(0, 271)));
  }
  const auto deadline = Clock::now() + 4min;
  auto done = [&] { return seat.HandsRecorded() >= kGameHands || ClientEnded(seat) || Clock::now() > deadline; };
  for (int k = 0; k < cuts && !done(); ++k) {
    // After the link is back (or at the start), a while of play, then the cut.
    const auto at = Clock::now() + std::chrono::milliseconds(uniform(2000, 20000));
    while (Clock::now() < at && !done()) std::this_thread::sleep_for(20ms);
    if (done()) break;
    const auto partial = static_cast<std::size_t>(uniform(0, 271));
    const int linksBefore = relay.links();
    if (uniform(0, 1) == 0) {
      relay.CutAbruptly(partial);
      out.trace += " now/" + std::to_string(partial);
    } else {
      relay.CutAbruptlyAt([](const wire::Frame&) { return true; }, partial);
      out.trace += " next/" + std::to_string(partial);
    }
    // The next cut waits until the client is linked again.
    while (relay.links() == linksBefore && !done()) std::this_thread::sleep_for(20ms);
  }
  WaitForHands(seat, kGameHands, deadline - Clock::now());
  try {
    out.gameOver = seat.WaitForScene("本桌已打完2局，游戏结束！", 20s).find("本桌已打完2局，游戏结束！") != std::string::npos;
  } catch (const std::exception& e) {
    out.trace += std::string(" (no scene: ") + e.what() + ")";
  }
  out.handsLost = HandsLost(server, seat, kGameHands);
  if (out.handsLost || !out.gameOver)
    out.trace += "\n" + seat.lobby->Output() + "\n" + server.Record() + "\n" + seat.Records();
  out.cuts = relay.cuts();
  seat.lobby->Write("quit\n");
  seat.lobby->Wait(30s);
  return out;
}

class AbruptCuts : public ::testing::TestWithParam<unsigned> {};

TEST_P(AbruptCuts, AGameAtRealSpeedLosesNoHand) {
  const CutGame g = PlayWithCuts(GetParam(), 3);
  EXPECT_GT(g.cuts, 0) << g.trace;
  EXPECT_EQ(g.handsLost, 0) << "cuts:" << g.trace;
  EXPECT_TRUE(g.gameOver) << "cuts:" << g.trace;
}

INSTANTIATE_TEST_SUITE_P(Link, AbruptCuts, ::testing::Values(11u, 23u, 37u));

TEST(Link, ACutAsTheLastHandIsSettledLosesNothing) {
  const CutGame g = PlayWithCuts(5, 0, true);
  EXPECT_EQ(g.cuts, 1) << g.trace;
  EXPECT_EQ(g.handsLost, 0) << g.trace;
  EXPECT_TRUE(g.gameOver) << g.trace;
}

// Many seeds, for a long run by hand: ORVL_SOAK=1 (ORVL_SOAK_SEEDS games, 20 by default).
TEST(Link, SoakOfAbruptCuts) {
  if (!std::getenv("ORVL_SOAK")) GTEST_SKIP() << "set ORVL_SOAK=1 to run";
  const int seeds = std::getenv("ORVL_SOAK_SEEDS") ? std::atoi(std::getenv("ORVL_SOAK_SEEDS")) : 20;
  int cuts = 0, lost = 0, endings = 0;
  for (int s = 0; s < seeds; ++s) {
    const CutGame g = PlayWithCuts(1000 + static_cast<unsigned>(s), 3, s % 4 == 0);
    cuts += g.cuts;
    lost += g.handsLost;
    endings += g.gameOver ? 1 : 0;
    EXPECT_EQ(g.handsLost, 0) << "seed " << 1000 + s << " cuts:" << g.trace;
    EXPECT_TRUE(g.gameOver) << "seed " << 1000 + s << " cuts:" << g.trace;
    std::printf("soak: seed %d cuts %d lost %d game over %d\n", 1000 + s, g.cuts, g.handsLost, g.gameOver ? 1 : 0);
  }
  std::printf("soak: %d seeds, %d cuts survived, %d hands lost, %d ended on the game over\n", seeds, cuts, lost,
              endings);
}

// The figure of catching up (ORVL_SOAK=1): a client away for 30 s of real play comes back and
// is in step with the table (its hand as the server's record holds it at the newest tag)
// how long after the reconnection reply reached it.
TEST(Link, CatchingUpAfterThirtySecondsAway) {
  if (!std::getenv("ORVL_SOAK")) GTEST_SKIP() << "set ORVL_SOAK=1 to run";
  for (int round = 0; round < 3; ++round) {
    // Enough hands that the game goes on past the absence.
    Server server({.robots = 3, .hands = 20, .timeScale = 1, .graceMs = 1000, .continueSeconds = 3, .robotMs = 150});
    ASSERT_NE(server.port, 0) << server.process->Output();
    Relay relay(server.port);
    Seat seat(server, "demo1", {.port = relay.port()});
    WaitSeen(relay, 4, 1);
    std::this_thread::sleep_for(std::chrono::seconds(3 + 4 * round));
    relay.RefuseUntil(Clock::now() + 30s);
    relay.CutAbruptly(0);
    const int replies = relay.Seen(29);
    const auto latest = Clock::now() + 60s;
    while (relay.Seen(29) == replies && Clock::now() < latest) std::this_thread::sleep_for(2ms);
    const auto back = Clock::now();
    double inStep = -1;
    std::string last;
    while (Clock::now() < back + 30s && inStep < 0) {
      const std::string scene = seat.Scene();
      const ClientState c = StateOf(scene);
      const auto hands = RecordLines(server.Record(), "hand");
      long newest = -1;
      std::string concealed;
      for (const auto& w : hands)
        if (w.at("account") == "demo1") newest = std::stol(w.at("tag")), concealed = w.at("concealed");
      // Every frame that changed the hand handled, none waiting, the same tiles.
      if (!c.busy && c.waiting == 0 && c.tag >= newest && newest > 0 && c.concealed == concealed)
        inStep = std::chrono::duration<double>(Clock::now() - back).count();
      last = "client tag " + std::to_string(c.tag) + " busy " + std::to_string(c.busy) + " waiting " +
             std::to_string(c.waiting) + " hand " + c.concealed + "; server tag " + std::to_string(newest) +
             " hand " + concealed;
    }
    const auto again = RecordLines(server.Record(), "reconnect");
    std::printf("catch-up: %s frames replayed, in step %.2f s after the reply\n",
                again.empty() ? "?" : again.back().at("replayed").c_str(), inStep);
    EXPECT_GE(inStep, 0) << last;
    seat.lobby->Write("quit\n");
    seat.lobby->Wait(30s);
  }
}

TEST(Link, ACutThatOutlastsEveryAttemptEndsWithTheLobbyBack) {
  Server server({.robots = 3, .hands = kHands, .timeScale = kScale});
  ASSERT_NE(server.port, 0) << server.process->Output();
  Relay relay(server.port);
  Seat seat(server, "demo1", {.port = relay.port()});
  WaitSeen(relay, 4, 1);
  relay.RefuseUntil(Clock::now() + 10min);
  relay.Cut();
  // 21 attempts 3 s apart from 1 s on, then the end: 64 s of the client's clock.
  EXPECT_TRUE(seat.lobby->WaitForOutput("客户端已退出", 60s)) << seat.lobby->Output();
  const std::string out = seat.lobby->Output();
  EXPECT_NE(out.find("重连失败，请检查您的网络！"), std::string::npos) << out;
  EXPECT_NE(out.find("客户端交还大厅窗口"), std::string::npos) << out;
  seat.lobby->Write("quit\n");
  seat.lobby->Wait(30s);
}

TEST(Link, AWholeHandThroughASocks5Proxy) {
  Server server({.robots = 3, .hands = 1, .timeScale = kScale});
  ASSERT_NE(server.port, 0) << server.process->Output();
  const int port = FreePort();
  Process proxy("/usr/bin/microsocks", {"-i", "127.0.0.1", "-p", std::to_string(port), "-u", "tablegoer", "-P", "s3cret"});
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(proxy.Running()) << proxy.Output();
  auto through = [&](const std::string& password) {
    return SeatOptions{.lobbyArgs = {"--proxy", "127.0.0.1:" + std::to_string(port), "--proxy-user", "tablegoer"},
                       .env = {{"ORVL_PROXY_PASSWORD", password}}};
  };
  {
    Seat wrong(server, "demo2", through("guess"));
    EXPECT_TRUE(wrong.lobby->WaitForOutput("代理服务器用户验证失败！", 30s)) << wrong.lobby->Output();
    EXPECT_EQ(wrong.lobby->Output().find("guess"), std::string::npos);
    wrong.lobby->Write("quit\n");
    wrong.lobby->Wait(30s);
  }
  Seat seat(server, "demo1", through("s3cret"));
  WaitForHands(seat, 1, 5min);
  ASSERT_EQ(seat.HandsRecorded(), 1) << seat.lobby->Output();
  EXPECT_NE(seat.lobby->Output().find("← 771"), std::string::npos);
  ExpectRecordsAgree(server, seat, 1);
  EXPECT_EQ(seat.lobby->Output().find("s3cret"), std::string::npos);
  seat.lobby->Write("quit\n");
  EXPECT_TRUE(seat.lobby->Wait(30s).has_value());
}

}  // namespace
}  // namespace orvl::e2e

// Links that break and come back: a SOCKS5 proxy in front of orvl-server, and a relay that
// cuts the link at chosen moments, holds it or releases a backlog in one burst. Each match
// must finish with nothing lost: every frame handled once, the hand as the server holds it
// after each reconnection, and the records agreeing with what the server settled.
#include <gtest/gtest.h>

#include <map>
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
  long tag = -1, frames = -1;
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

TEST(Link, ACutThatOutlastsEveryAttemptEndsWithTheLobbyBack) {
  Server server({.robots = 3, .hands = kHands, .timeScale = kScale});
  ASSERT_NE(server.port, 0) << server.process->Output();
  Relay relay(server.port);
  Seat seat(server, "demo1", {.port = relay.port()});
  WaitSeen(relay, 4, 1);
  relay.RefuseUntil(Clock::now() + 10min);
  relay.Cut();
  // 1 s, then 21 attempts 3 s apart, then the end: 67 s of the client's clock.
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

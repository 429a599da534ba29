// Whole matches: orvl-server on loopback, lobby stand-ins and clients in robot mode.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

// The matches run ten times faster than a person plays, two hands each; one hand is played
// in real time so that the unscaled timing stays covered.
constexpr double kFast = 20;
constexpr int kHands = 2;

// Waits until every seat's records file holds the whole match of `hands` hands.
void WaitForMatch(std::vector<std::unique_ptr<Seat>>& seats, int hands) {
  const auto end = std::chrono::steady_clock::now() + 10min;
  for (;;) {
    bool all = true;
    for (auto& s : seats) all = all && s->HandsRecorded() >= hands;
    if (all || std::chrono::steady_clock::now() > end) break;
    for (auto& s : seats) {
      ASSERT_TRUE(s->lobby->Running()) << s->lobby->Output();
      // The lobby says so when its client ends before the match does.
      ASSERT_EQ(s->lobby->Output().find("客户端已退出"), std::string::npos) << s->lobby->Output();
    }
    std::this_thread::sleep_for(200ms);
  }
  for (auto& s : seats) EXPECT_GE(s->HandsRecorded(), hands) << s->lobby->Output();
}

// The lobby asks the client to leave, then ends it: both answer and exit cleanly.
void LeaveAndQuit(Seat& s) {
  s.lobby->Write("771\n");
  EXPECT_TRUE(s.lobby->WaitForOutput("← 1024", 30s)) << s.lobby->Output();
  s.lobby->Write("quit\n");
  auto code = s.lobby->Wait(30s);
  ASSERT_TRUE(code.has_value()) << s.lobby->Output();
  EXPECT_EQ(*code, 0);
  EXPECT_NE(s.lobby->Output().find("客户端已退出 (0)"), std::string::npos) << s.lobby->Output();
}

// One client at a table with three robots plays the match, then leaves and quits.
void OneClientMatch(int hands, double timeScale) {
  Server server({.robots = 3, .hands = hands, .timeScale = timeScale});
  ASSERT_NE(server.port, 0) << server.process->Output();
  std::vector<std::unique_ptr<Seat>> seats;
  seats.push_back(std::make_unique<Seat>(server, "demo1"));
  WaitForMatch(seats, hands);
  LeaveAndQuit(*seats[0]);
  EXPECT_TRUE(server.process->Running()) << server.process->Output();
}

TEST(Match, OneClientAndThreeServerRobots) { OneClientMatch(kHands, kFast); }

TEST(Match, OneHandInRealTime) { OneClientMatch(1, 1); }

TEST(Match, FourClientsAtOneTable) {
  Server server({.robots = 0, .hands = kHands, .timeScale = kFast});
  ASSERT_NE(server.port, 0) << server.process->Output();
  std::vector<std::unique_ptr<Seat>> seats;
  for (int i = 1; i <= 4; ++i)
    seats.push_back(std::make_unique<Seat>(server, "demo" + std::to_string(i)));
  WaitForMatch(seats, kHands);
  for (auto& s : seats) LeaveAndQuit(*s);
  EXPECT_TRUE(server.process->Running()) << server.process->Output();
}

}  // namespace
}  // namespace orvl::e2e

// Whole matches: orvl-server on loopback, lobby stand-ins and clients in robot mode.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kHands = 8;

// Waits until every seat's records file holds the whole match.
void WaitForMatch(std::vector<std::unique_ptr<Seat>>& seats) {
  const auto end = std::chrono::steady_clock::now() + 25min;
  for (;;) {
    bool all = true;
    for (auto& s : seats) all = all && s->HandsRecorded() >= kHands;
    if (all || std::chrono::steady_clock::now() > end) break;
    for (auto& s : seats) {
      ASSERT_TRUE(s->lobby->Running()) << s->lobby->Output();
      // The lobby says so when its client ends before the match does.
      ASSERT_EQ(s->lobby->Output().find("客户端已退出"), std::string::npos) << s->lobby->Output();
    }
    std::this_thread::sleep_for(1s);
  }
  for (auto& s : seats) EXPECT_GE(s->HandsRecorded(), kHands) << s->lobby->Output();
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

TEST(Match, OneClientAndThreeServerRobots) {
  Server server({.robots = 3, .hands = kHands});
  ASSERT_NE(server.port, 0) << server.process->Output();
  std::vector<std::unique_ptr<Seat>> seats;
  seats.push_back(std::make_unique<Seat>(server, "demo1"));
  WaitForMatch(seats);
  LeaveAndQuit(*seats[0]);
  EXPECT_TRUE(server.process->Running()) << server.process->Output();
}

TEST(Match, FourClientsAtOneTable) {
  Server server({.robots = 0, .hands = kHands});
  ASSERT_NE(server.port, 0) << server.process->Output();
  std::vector<std::unique_ptr<Seat>> seats;
  for (int i = 1; i <= 4; ++i)
    seats.push_back(std::make_unique<Seat>(server, "demo" + std::to_string(i)));
  WaitForMatch(seats);
  for (auto& s : seats) LeaveAndQuit(*s);
  EXPECT_TRUE(server.process->Running()) << server.process->Output();
}

}  // namespace
}  // namespace orvl::e2e

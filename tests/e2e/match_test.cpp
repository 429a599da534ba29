// Whole matches: orvl-server on loopback, lobby stand-ins and clients in robot mode.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "e2e/process.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kHands = 8;

struct Server {
  std::filesystem::path dir = TempDir("server");
  std::unique_ptr<Process> process;
  int port = 0;

  explicit Server(int robots) {
    process = std::make_unique<Process>(
        GameDir() / "orvl-server",
        std::vector<std::string>{"--port", "0", "--demo-accounts", dir.string(), "--robots",
                                 std::to_string(robots), "--robot-ms", "400", "--turn-seconds", "2", "--grace-ms", "10000", "--start-seconds", "1", "--continue-seconds", "2",
                                 "--hands", std::to_string(kHands)});
    if (!process->WaitForOutput("listening on", 20s)) return;
    std::smatch m;
    const std::string out = process->Output();
    if (std::regex_search(out, m, std::regex("listening on [0-9.]+:([0-9]+)")))
      port = std::stoi(m[1]);
  }
  std::string Credential(const std::string& account) const {
    std::smatch m;
    const std::string all = ReadFile(dir / "accounts.txt");
    if (std::regex_search(all, m, std::regex("player " + account + " ([0-9a-f]+)")))
      return m[1];
    return {};
  }
};

// A lobby stand-in with its client, in its own program folder.
struct Seat {
  std::filesystem::path home = TempDir("home");
  std::unique_ptr<Process> lobby;

  Seat(const Server& server, const std::string& account) {
    const auto game = GameDir() / "orvl";
    std::filesystem::copy(game, home, std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(home / "orvl.lock");
    std::filesystem::remove(home / "info.qm");
    lobby = std::make_unique<Process>(
        GameDir() / "orvl-lobby",
        std::vector<std::string>{"--title", "lobby-" + account + "-" + std::to_string(::getpid()),
                                 "--account", account, "--port", std::to_string(server.port),
                                 "--hidden", "--robot", "--orders", "--client",
                                 (game / "orvl").string()},
        std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"},
                                           {"ORVL_HEADLESS", "1"},
                                           {"ORVL_HOME", home.string()},
                                           {"XDG_RUNTIME_DIR", home.string()},
                                           {"ORVL_CREDENTIAL", server.Credential(account)}});
  }
  std::string Records() const { return ReadFile(home / "info.qm"); }
  int HandsRecorded() const {
    int n = 0;
    while (Records().find("[juNum:" + std::to_string(n + 1) + "]") != std::string::npos) ++n;
    return n;
  }
};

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
  Server server(3);
  ASSERT_NE(server.port, 0) << server.process->Output();
  std::vector<std::unique_ptr<Seat>> seats;
  seats.push_back(std::make_unique<Seat>(server, "demo1"));
  WaitForMatch(seats);
  LeaveAndQuit(*seats[0]);
  EXPECT_TRUE(server.process->Running()) << server.process->Output();
}

TEST(Match, FourClientsAtOneTable) {
  Server server(0);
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

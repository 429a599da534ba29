// The real client and lobby stand-in, without a game server.
#include <gtest/gtest.h>

#include "e2e/process.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

std::map<std::string, std::string> Headless(const std::filesystem::path& home) {
  return {{"QT_QPA_PLATFORM", "offscreen"}, {"ORVL_HEADLESS", "1"}, {"ORVL_HOME", home.string()},
          {"XDG_RUNTIME_DIR", home.string()}};
}

std::filesystem::path Client() { return GameDir() / "orvl" / "orvl"; }

TEST(ClientProgram, RefusesAnEmptyCommandLine) {
  auto home = TempDir("home");
  Process orvl(Client(), {}, Headless(home));
  auto code = orvl.Wait(20s);
  ASSERT_TRUE(code.has_value()) << orvl.Output();
  EXPECT_NE(*code, 0);
  EXPECT_NE(orvl.Output().find("orvl: message: 警告: 本游戏需从游戏大厅中启动！"),
            std::string::npos)
      << orvl.Output();
}

TEST(ClientProgram, RefusesASecondInstance) {
  auto home = TempDir("home");
  const int port = FreePort();
  const std::string line =
      "a$b$127.0.0.1$" + std::to_string(port) + "$loc$0$$0$$$0$$$0$0$";
  Process first(Client(), {line}, Headless(home));
  ASSERT_TRUE(first.WaitForOutput("", 1s));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(first.Running()) << first.Output();
  Process second(Client(), {line}, Headless(home));
  auto code = second.Wait(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(second.Output().find("Orvelle游戏已经运行！"), std::string::npos) << second.Output();
}

// Any user may read a process's arguments: the credential leaves them once the client has
// read its command line, and the other fields stay.
TEST(ClientProgram, TakesTheCredentialOutOfItsArguments) {
  auto home = TempDir("home");
  const int port = FreePort();
  const std::string line = "tester$Ticket-7f3a9c$127.0.0.1$" + std::to_string(port) + "$loc$0$$0$$$0$$$0$0$";
  Process orvl(Client(), {line}, Headless(home));
  std::string cmdline;
  for (int i = 0; i < 100; ++i) {
    cmdline = ReadFile("/proc/" + std::to_string(orvl.pid()) + "/cmdline");
    if (cmdline.find("tester$") != std::string::npos && cmdline.find("Ticket-7f3a9c") == std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(orvl.Running()) << orvl.Output();
  EXPECT_EQ(cmdline.find("Ticket-7f3a9c"), std::string::npos);
  EXPECT_NE(cmdline.find("tester$$127.0.0.1$" + std::to_string(port) + "$loc$"), std::string::npos) << cmdline;
}

TEST(ClientProgram, TellsTheLobbyOfEveryLoginTry) {
  auto home = TempDir("home");
  const int port = FreePort();  // nobody listens: the login is retried
  const auto title = "orvl-e2e-" + std::to_string(::getpid());
  auto env = Headless(home);
  env["ORVL_TIME_SCALE"] = "10";  // the lobby passes it on to the client
  Process lobby(GameDir() / "orvl-lobby",
                {"--title", title, "--server", "127.0.0.1", "--port", std::to_string(port),
                 "--account", "tester", "--hidden", "--robot", "--client", Client().string()},
                env);
  // The lobby hears 22 every 200 ms of the client's clock while it tries to connect.
  ASSERT_TRUE(lobby.WaitForOutput("state: 正在登录 (3)", 30s)) << lobby.Output();
  // The lobby orders the client to leave; without a lobby the client ends at its next look.
  lobby.Kill();
  lobby.Wait(10s);
}

}  // namespace
}  // namespace orvl::e2e

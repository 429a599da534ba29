// The start window driven as a person would: its controls by name through its order script,
// what it tells the player read from its output (each message it shows is a line there).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "e2e/table.h"
#include "wire/gbk.h"

namespace orvl::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A start window with a player's folders of its own and the client in robot mode.
struct StartWindow {
  explicit StartWindow(std::vector<std::string> extra = {}, std::map<std::string, std::string> moreEnv = {}) {
    fs::copy(GameDir() / "orvl", program, fs::copy_options::recursive);
    fs::remove(program / "orvl.lock");
    fs::remove(program / "info.qm");
    std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", "offscreen"},
                                           {"ORVL_HEADLESS", "1"},
                                           {"ORVL_HOME", program.string()},
                                           {"HOME", home.string()},
                                           {"XDG_DATA_HOME", (home / "share").string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"XDG_RUNTIME_DIR", home.string()}};
    env.insert(moreEnv.begin(), moreEnv.end());
    static int count = 0;
    std::vector<std::string> args{"--title", "start-" + std::to_string(::getpid()) + "-" + std::to_string(++count),
                                  "--robot", "--orders", "--client", (program / "orvl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    process = std::make_unique<Process>(GameDir() / "orvl-start", std::move(args), std::move(env));
  }
  void Order(const std::string& line) { process->Write(line + "\n"); }
  // The next message the window shows ("error" or "message"), or empty.
  std::string Said(const std::string& kind, std::chrono::milliseconds timeout) {
    return process->WaitForLine(std::regex("orvl-start: " + kind + ": (.*)"), timeout).value_or("");
  }
  bool HandRecorded() const { return ReadFile(program / "info.qm").find("[juNum:1]") != std::string::npos; }
  bool WaitForHand(std::chrono::minutes limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!HandRecorded()) {
      if (std::chrono::steady_clock::now() > end || !process->Running()) return false;
      std::this_thread::sleep_for(200ms);
    }
    return true;
  }
  fs::path serverData() const { return home / "share/orvl/server"; }

  fs::path home = TempDir("start");
  fs::path program = home / "orvl";
  std::unique_ptr<Process> process;
};

// The default way in, at real speed: one click against three robots on this computer.
// The server is the player's own, with its accounts in a private file; the choices are
// there again next time.
TEST(Start, PlaysOnThisComputerThroughOneHand) {
  StartWindow w;
  // A robot client passes an offered claim only when the turn's time is up: short turns.
  for (const char* order : {"set nickname 小明", "set face w3", "set robotSpeed 快", "set turnSeconds 5",
                            "set hands 1", "set props 0", "click playHere"})
    w.Order(order);
  ASSERT_TRUE(w.WaitForHand(4min)) << w.process->Output();
  const fs::path accounts = w.serverData() / "accounts.txt";
  struct stat st {};
  ASSERT_EQ(::stat(accounts.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = ReadFile(accounts);
  EXPECT_NE(text.find("nick=小明 face=w3 sex=0"), std::string::npos) << text;
  // The server stored only a hash of the credential the window made up.
  EXPECT_NE(text.find("$argon2id$"), std::string::npos) << text;
  // The records file is GBK.
  EXPECT_NE(ReadFile(w.program / "info.qm").find(text::Utf8ToGbkString("小明")), std::string::npos);
  w.Order("quit");
  EXPECT_EQ(w.process->Wait(30s), 0) << w.process->Output();
  const std::string kept = ReadFile(w.home / "config/orvl/start.ini");
  EXPECT_NE(kept.find("hands=1"), std::string::npos) << kept;
  EXPECT_NE(kept.find("robotMs=400"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("password"), std::string::npos) << kept;
}

// What goes wrong when joining a server is said in the window, in plain words, and the
// window is ready for another try.
TEST(Start, JoiningFailuresAreToldInTheWindow) {
  Server server({.robots = 3, .hands = 1});
  ASSERT_NE(server.port, 0) << server.process->Output();
  const int proxyPort = FreePort();
  Process proxy("/usr/bin/microsocks",
                {"-i", "127.0.0.1", "-p", std::to_string(proxyPort), "-u", "tablegoer", "-P", "s3cret"});
  const std::string port = std::to_string(server.port), nobody = std::to_string(FreePort());
  struct Case {
    const char* name;
    std::vector<std::string> orders;
    std::string said;
  } cases[] = {
      {"wrong password", {"set port " + port, "set account demo1", "set password wrong"},
       "登录被拒绝：帐号或密码错误。"},
      {"nobody listens", {"set port " + nobody, "set account demo1", "set password x"},
       "无法连接服务器 127.0.0.1:" + nobody + "，请检查地址、端口和网络。"},
      {"proxy refuses the user",
       {"set port " + port, "set account demo1", "set password " + server.Credential("demo1"), "set proxy 1",
        "set proxyHost 127.0.0.1", "set proxyPort " + std::to_string(proxyPort), "set proxyUser tablegoer",
        "set proxyPassword guess"},
       "代理服务器 127.0.0.1:" + std::to_string(proxyPort) + " 拒绝了用户名或密码。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartWindow w;
    w.Order("set host 127.0.0.1");
    for (const auto& o : c.orders) w.Order(o);
    w.Order("click join");
    const std::string said = w.Said("error", 90s);
    EXPECT_EQ(said.substr(0, c.said.size()), c.said) << w.process->Output();
    EXPECT_EQ(w.process->Output().find("guess"), std::string::npos);
    w.Order("quit");
    EXPECT_TRUE(w.process->Wait(30s).has_value());
  }
}

// A table hosted for friends: a friend's start window joins it with the address, port and
// password the host's window shows, and both play the hand at one table.
TEST(Start, ATableForFriendsIsJoinedByASecondClient) {
  const int port = FreePort();
  StartWindow host;
  for (const std::string& o : {std::string("set nickname 主人"), std::string("set robotSpeed 快"),
                               std::string("set turnSeconds 5"),
                               std::string("set hands 1"), std::string("set props 0"),
                               std::string("set lanAddress 127.0.0.1"), "set lanPort " + std::to_string(port),
                               std::string("set fillSeconds 20"), std::string("click hostTable")})
    host.Order(o);
  const auto table = host.process->WaitForLine(std::regex("orvl-start: table: (.*)"), 30s);
  ASSERT_TRUE(table) << host.process->Output();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(*table, m, std::regex("127\\.0\\.0\\.1:(\\d+) (\\w+)")));
  ASSERT_EQ(m[1], std::to_string(port));
  StartWindow guest;
  for (const std::string& o : {std::string("set host 127.0.0.1"), "set port " + std::to_string(port),
                               std::string("set account guest1"), "set password " + m[2].str(),
                               std::string("click join")})
    guest.Order(o);
  ASSERT_TRUE(host.WaitForHand(4min)) << host.process->Output();
  ASSERT_TRUE(guest.WaitForHand(2min)) << guest.process->Output();
  EXPECT_NE(ReadFile(host.program / "info.qm").find(text::Utf8ToGbkString("好友1")), std::string::npos);
  EXPECT_NE(ReadFile(guest.program / "info.qm").find(text::Utf8ToGbkString("主人")), std::string::npos);
  for (auto* w : {&guest, &host}) {
    w->Order("quit");
    EXPECT_EQ(w->process->Wait(30s), 0) << w->process->Output();
  }
}

// Errors of the window's own server: the program missing, the port already taken.
TEST(Start, AServerThatCannotStartIsToldInTheWindow) {
  {
    StartWindow w({"--server", "/nonexistent/orvl-server"});
    w.Order("click playHere");
    EXPECT_NE(w.Said("error", 30s).find("找不到游戏服务器程序 /nonexistent/orvl-server"), std::string::npos)
        << w.process->Output();
  }
  Server other({.robots = 3, .hands = 1});
  StartWindow w;
  for (const std::string& o : {std::string("set lanAddress 127.0.0.1"), "set lanPort " + std::to_string(other.port),
                               std::string("click hostTable")})
    w.Order(o);
  EXPECT_NE(w.Said("error", 30s).find("端口已被占用"), std::string::npos) << w.process->Output();
}

}  // namespace
}  // namespace orvl::e2e

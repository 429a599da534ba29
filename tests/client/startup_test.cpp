/*
 * Tests the start of the client: splitting the lobby's $-separated command line, fitting the
 * window and table scale to the screen, building the login frame, and connecting. Each test builds
 * its own client on a fake platform and calls Startup with a line, then reads what reached the
 * fake window, socket, scheduler and lobby. Other tests cover the ways start refuses to run, the
 * video setting file, and the pure seat and wealth helpers of TableState.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "state/command_line.h"
#include "support/fake_platform.h"

namespace orvl {
namespace {

using test::TestClient;

TEST(CommandLine, PlayerSpectatorAndDefaults) {
  // Fields are split at $, and the blanks around the whole line are trimmed. The proxy user and
  // password lengths count characters, not bytes: 用户 gives 2.
  auto full = ParseCommandLine(
      "  bob$tk$10.0.0.2$4100$上海$5$10.0.0.9$1080$用户$pw$1$Hall$Caption$1$2$  ");
  EXPECT_FALSE(full.IsSpectator);
  EXPECT_EQ(full.LoginName, "bob");
  EXPECT_EQ(full.LoginTicket, "tk");
  EXPECT_EQ(full.ServerHost, "10.0.0.2");
  EXPECT_EQ(full.ServerPort, 4100);
  EXPECT_EQ(full.LocationText, "上海");
  EXPECT_EQ(full.ProxyMode, 5);
  EXPECT_EQ(full.ProxyHost, "10.0.0.9");
  EXPECT_EQ(full.ProxyPort, 1080);
  EXPECT_EQ(full.ProxyUser, "用户");
  EXPECT_EQ(full.ProxyUserLen, 2);
  EXPECT_EQ(full.ProxyPasswordLen, 2);
  EXPECT_TRUE(full.RobotMode);
  EXPECT_EQ(full.LobbyTitle, "Hall");
  EXPECT_EQ(full.WindowCaption, "Caption");
  EXPECT_EQ(full.PropsSwitch, 1);
  EXPECT_EQ(full.PropsArg, 2);

  // A sixth field holding a number marks a spectator, with that number as the watched user id.
  auto spectator = ParseCommandLine("bob$tk$h$1$loc$123");
  EXPECT_TRUE(spectator.IsSpectator);
  EXPECT_EQ(spectator.SpectatedUserId, 123u);
  EXPECT_EQ(spectator.ProxyMode, 0);

  // An empty sixth field leaves a player. Every later field keeps its zero or empty default.
  auto five = ParseCommandLine("bob$tk$h$1$loc$");
  EXPECT_FALSE(five.IsSpectator);
  EXPECT_EQ(five.SpectatedUserId, 0u);
  EXPECT_EQ(five.ProxyMode, 0);
  EXPECT_FALSE(five.RobotMode);
  EXPECT_EQ(five.PropsSwitch, 0);
  EXPECT_TRUE(five.LobbyTitle.empty());

  // Unparsable numbers are 0: no proxy, no robot mode, props off.
  auto junk = ParseCommandLine("a$b$h$port?$l$five$$x$$$yes$$$on$$");
  EXPECT_EQ(junk.ServerPort, 0);
  EXPECT_EQ(junk.ProxyMode, 0);
  EXPECT_FALSE(junk.RobotMode);
  EXPECT_EQ(junk.PropsSwitch, 0);

  // A line of blanks alone parses as empty.
  EXPECT_TRUE(ParseCommandLine("   ").empty);
}

TEST(Startup, GeometryAndScale) {
  struct Case {
    int sw, sh;
    Geometry g;
    double scale;
  } cases[] = {
      {1920, 1080, {0, 0, 1040, 796, 8, 20, 1024, 768, true}, 1.0},
      {1024, 768, {0, 0, 1024, 768, 0, 0, 1024, 768, false}, 1.0},
      {800, 600, {0, 0, 800, 600, 0, 0, 800, 600, false}, 0.78125},
      {1280, 720, {0, 0, 1040, 720, 8, 0, 1024, 720, true}, 0.78125},
      {1280, 768, {0, 0, 1040, 768, 8, 0, 1024, 768, true}, 1.0},
      {1024, 900, {0, 0, 1024, 796, 0, 20, 1024, 768, true}, 1.0},
  };
  for (const auto& c : cases) {
    TestClient t;
    t.fake.system.width = c.sw;
    t.fake.system.height = c.sh;
    t->Startup(TestClient::PlayerLine());
    const auto& g = t.fake.window.geometry;
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh));
    EXPECT_EQ(g.windowW, c.g.windowW);
    EXPECT_EQ(g.windowH, c.g.windowH);
    EXPECT_EQ(g.tableX, c.g.tableX);
    EXPECT_EQ(g.tableY, c.g.tableY);
    EXPECT_EQ(g.tableW, c.g.tableW);
    EXPECT_EQ(g.tableH, c.g.tableH);
    EXPECT_EQ(g.frameDrawn, c.g.frameDrawn);
    // Comparing exactly is sound here because 0.78125 is exact in binary.
    EXPECT_EQ(t->TableScale, c.scale);
  }
}

// The 11-character location drops to font 8 only on the small screen. At full scale, or with 3
// characters, it stays at 10.
TEST(Startup, LocationFontFollowsScaleAndLength) {
  struct Case {
    int sw, sh;
    const char* loc;
    int font;
  } cases[] = {{800, 600, "一二三四五六七八九十壹", 8},
               {800, 600, "一二三", 10},
               {1280, 1024, "一二三四五六七八九十壹", 10}};
  for (const auto& c : cases) {
    TestClient t;
    t.fake.system.width = c.sw;
    t.fake.system.height = c.sh;
    t->Startup(std::string("a$b$h$1$") + c.loc + "$");
    const auto& e = t->scene[t->view.Location];
    EXPECT_EQ(e.caption, c.loc);
    EXPECT_EQ(e.fontSize, c.font) << c.loc;
  }
}

TEST(Startup, LoginFrameBytes) {
  TestClient t;
  t->Startup("alice$s3cret$127.0.0.1$4000$x$");
  const auto& f = t->link.LoginFrame;
  // Expects byte 3 to be 18 and byte 14 to be 1, the name from byte 16 and the ticket from byte
  // 32, and every other byte zero.
  wire::Frame want{};
  want[3] = 18;
  want[14] = 1;
  const std::string name = "alice", ticket = "s3cret";
  std::copy(name.begin(), name.end(), want.begin() + 16);
  std::copy(ticket.begin(), ticket.end(), want.begin() + 32);
  EXPECT_EQ(f, want);
}

TEST(Startup, DirectConnectionStartsPumpAndLogin) {
  TestClient t;
  t->Startup(TestClient::PlayerLine());
  EXPECT_EQ(t.fake.socket.host, "127.0.0.1");
  EXPECT_EQ(t.fake.socket.port, 4000);
  EXPECT_EQ(t.fake.socket.connects, 1);
  EXPECT_TRUE(t.fake.scheduler.IsTimerRunning(TimerId::Bong));
  EXPECT_TRUE(t->link.LoginPending.on);
  EXPECT_EQ(t->scene[t->view.Sysmsg[0]].lines, std::vector<std::string>{"正在连接服务器..."});
  EXPECT_TRUE(t.fake.window.shown);
  // Not in robot mode: the lobby is looked for under field 12 first, then "Quelmhall".
  EXPECT_EQ(t.fake.lobby.restores, std::vector<std::string>{"Lobby"});
  // The lobby looked for first is Lobby, yet the title kept afterwards is Quelmhall.
  EXPECT_EQ(t->LobbyTitle, "Quelmhall");
}

TEST(Startup, OtherProxyModesConnectNothing) {
  TestClient t;
  // Proxy mode 3 neither connects nor starts the pump, yet the connecting message is still shown.
  t->Startup("a$b$h$1$loc$3$$$$$0$$$0$0$");
  EXPECT_EQ(t.fake.socket.connects, 0);
  EXPECT_FALSE(t.fake.scheduler.IsTimerRunning(TimerId::Bong));
  EXPECT_EQ(t->scene[t->view.Sysmsg[0]].lines, std::vector<std::string>{"正在连接服务器..."});
}

// A first login keeps trying while the server cannot be reached, connecting again after a
// refusal, and gives up after ten seconds with a message, the lobby's window and a code
// that says why.
TEST(Startup, AServerThatCannotBeReachedIsGivenUp) {
  TestClient t;
  t.fake.socket.autoConnect = false;
  t->Startup(TestClient::PlayerLine());
  // The closed state makes the pump connect again: 2 connects after 4 ticks.
  t.fake.socket.state = SocketState::Closed;  // refused at once
  t.Ticks(4);
  EXPECT_EQ(t.fake.socket.connects, 2);
  // 9 s into the wait nothing has ended and no box has appeared. The restores are cleared so the
  // count below is only the give-up's.
  t.fake.scheduler.Advance(9);
  EXPECT_FALSE(t->Ended());
  EXPECT_TRUE(t.fake.window.boxes.empty());
  t.fake.lobby.restores.clear();
  t.fake.scheduler.Advance(1.2);
  ASSERT_TRUE(t->Ended());
  EXPECT_EQ(t.fake.window.quitCode, 5);
  ASSERT_EQ(t.fake.window.boxes.size(), 1u);
  EXPECT_EQ(t.fake.window.boxes[0].second, "连接服务器失败，请检查服务器地址和您的网络！");
  EXPECT_EQ(t.fake.lobby.restores.size(), 1u);
  // The lobby is told 22 at least 49 times while the attempts go on.
  EXPECT_GE(std::count(t.fake.lobby.posted.begin(), t.fake.lobby.posted.end(), 22), 49);

  // A server that answers late but within the time is logged in to as before.
  TestClient late;
  late.fake.socket.autoConnect = false;
  late->Startup(TestClient::PlayerLine());
  late.fake.scheduler.Advance(8);
  late.fake.socket.state = SocketState::Connected;
  late.fake.scheduler.Advance(5);
  EXPECT_FALSE(late->Ended());
  // Connected at 8 s, within the limit: exactly one frame, the login, is written.
  EXPECT_EQ(late.fake.socket.raw.size(), wire::kFrameSize);
}

TEST(Startup, RobotModeCaptionTurnTimeAndLobbyTitle) {
  TestClient t;
  t->Startup(TestClient::PlayerLine("bot", 1));
  EXPECT_TRUE(t->st.RobotMode);
  EXPECT_EQ(t->st.TurnSeconds, 1);
  EXPECT_EQ(t.fake.window.caption, "Table");
  // In robot mode the turn lasts 1 s, and the lobby title stays the one named in the line.
  EXPECT_EQ(t->LobbyTitle, "Lobby");
}

TEST(Startup, RefusalsEndTheProgram) {
  {
    TestClient t;
    t->Startup("   ");
    EXPECT_EQ(t.fake.window.boxes.at(0),
              std::make_pair(std::string("警告"), std::string("本游戏需从游戏大厅中启动！")));
    EXPECT_TRUE(t->Ended());
    // Any quit code counts here, as long as one was set.
    EXPECT_NE(t.fake.window.quitCode, -1);
    EXPECT_EQ(t.fake.socket.connects, 0);
  }
  {
    TestClient t;
    t.fake.system.lockFree = false;
    t->Startup(TestClient::PlayerLine());
    EXPECT_EQ(t.fake.window.boxes.at(0).second, "Orvelle游戏已经运行！");
    EXPECT_TRUE(t->Ended());
    // When the lock is already held, the message box shows and nothing is posted to the lobby.
    EXPECT_TRUE(t.fake.lobby.posted.empty());
  }
  {
    // Field 12 names a lobby that does not exist: end without a message.
    TestClient t;
    t.fake.lobby.title = "Other";
    t->Startup(TestClient::PlayerLine());
    EXPECT_TRUE(t->Ended());
    EXPECT_TRUE(t.fake.window.boxes.empty());
  }
}

TEST(Startup, VideoSettingFile) {
  {
    TestClient t;  // missing file: created with video on
    t->Startup(TestClient::PlayerLine());
    EXPECT_TRUE(t->VideoEnabled);
    IniFile ini;
    ini.INIFileName = t.fake.system.folder / "vidiosetting.ini";
    EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "1");
    // The video setup is given port 8888 and 3 users.
    EXPECT_EQ(t.fake.video.port, 8888);
    EXPECT_EQ(t.fake.video.users, 3);
  }
  for (const char* value : {"0", "", "off"}) {
    TestClient t;
    IniFile ini;
    ini.INIFileName = t.fake.system.folder / "vidiosetting.ini";
    // For the empty value the key is written under another name, so vidiovalue is missing. "0", a
    // missing key and "off" all turn video off.
    ini.WriteIniKey("vidiosetting", value[0] ? "vidiovalue" : "other", value);
    t->Startup(TestClient::PlayerLine());
    EXPECT_FALSE(t->VideoEnabled) << value;
  }
}

TEST(Seats, ViewSeatConversions) {
  TableState st;
  // Before the local seat is known every seat maps as if the local index were 0.
  EXPECT_EQ(st.ViewSeat(1), 0);
  EXPECT_EQ(st.ViewSeat(8), 1);
  st.custom[0].seat = 4;
  // The view index is the local seat's bit index minus the other seat's, mod 4. With local seat 4
  // (index 2), seat 2 (index 1) gives 1, seat 8 (index 3) gives (2 - 3) mod 4 = 3, and seat 1
  // gives 2.
  EXPECT_EQ(st.ViewSeat(2), 1);
  EXPECT_EQ(st.ViewSeat(8), 3);
  EXPECT_EQ(st.ViewSeat(1), 2);
  EXPECT_EQ(st.ViewSeat(4), 0);
  EXPECT_EQ(st.ViewSeat(0x24), 0);  // masked with 15
  // SeatAtView undoes ViewSeat for every view index.
  for (int v = 0; v < 4; ++v) EXPECT_EQ(st.ViewSeat(st.SeatAtView(v)), v);
  EXPECT_EQ(BitIndex(0), 0);
  EXPECT_EQ(BitIndex(8), 3);
  EXPECT_EQ(BitValue(3), 8);
  EXPECT_STREQ(WindChar(SeatIndex(8)), "东");
  EXPECT_STREQ(WindChar(SeatIndex(1)), "北");
}

TEST(Seats, WealthMin) {
  TableState st;
  // All bases are zero at first, so the minimum is 0.
  EXPECT_EQ(st.WealthMin(), 0);
  st.WealthBase = {50, 0, 20, 30};
  // Zero entries are skipped: the smallest of 50, 20 and 30 is 20.
  EXPECT_EQ(st.WealthMin(), 20);
  st.WealthBase = {10, 0, 20, 30};
  EXPECT_EQ(st.WealthMin(), 10);
}

}  // namespace
}  // namespace orvl

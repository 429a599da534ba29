/*
 * Drives one client through table entry: the frame-18 login answer, the frame-3 seat names and the
 * profile frames, then checks the client's state, its scene elements and the fake platform's
 * record of pages, timers, lobby posts and window changes. Tests that need their own start-up line
 * build a TestClient, call StartConnected, tick it, Receive a frame and tick again before
 * checking. The rest use the fixture's client t with Feed, Login and SeatNames. FullEntry adds the
 * run of four profiles that completes entry.
 */
#include <gtest/gtest.h>

#include "wire/gbk.h"
#include "protocol_fixture.h"

namespace orvl::test {
namespace {

using TableEntry = ProtocolTest;

// Each case builds a fresh client, so pages opened by an earlier address cannot count toward a
// later one.
TEST_F(TableEntry, AcceptedLoginTakesTurnTimeAndOpensOnlyWebAddresses) {
  struct Case {
    const char* ad;
    bool opened;
  } cases[] = {
      {"http://ads.example/p", true},  {"HTTPS://ads.example/p", true},
      {"file:///etc/passwd", false},   {"c:\\windows\\calc.exe", false},
      {"http://a b", false},           {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ad);
    TestClient fresh;
    fresh.StartConnected(TestClient::PlayerLine("L"));
    fresh.Ticks(4);
    // Value(3, ...) carries the login result, which RejectedLogin sets to 2, 0 and 3. Here it is
    // 1, the accepted case. The advert address goes as Latin-1 into a 100-byte field at offset 16.
    fresh.Receive(FrameOf(18).Value(3, 1).Value(1, 0x1C).Value(0, 0x0307).Latin1(16, c.ad, 100));
    fresh.Ticks(2);
    EXPECT_TRUE(fresh->st.LoggedIn);
    EXPECT_EQ(fresh->st.TurnSeconds, 12);
    EXPECT_EQ(fresh->st.TimeoutLimit, 7);
    EXPECT_TRUE(fresh->st.g_bCanRecon);
    EXPECT_FALSE(fresh->st.AwaitingLogin);
    EXPECT_TRUE(fresh->betweenHands.PromptArmed);
    EXPECT_TRUE(fresh.fake.scheduler.IsTimerRunning(TimerId::KeepAlive));
    EXPECT_EQ(fresh.fake.lobby.posted.back(), 771);
    const auto& pages = fresh.fake.web.pages;
    // Only the http and HTTPS addresses open, so the scheme is matched in any letter case. A file
    // address, a drive path, an address with a space and an empty string open nothing and leave
    // AdPage empty. An opened one sets AdPage to the address plus ".gamead".
    if (c.opened) {
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_EQ(pages[0].second, c.ad);
      EXPECT_EQ(fresh->tableEntry.AdPage, std::string(c.ad) + ".gamead");
    } else {
      EXPECT_TRUE(pages.empty());
      EXPECT_TRUE(fresh->tableEntry.AdPage.empty());
    }
  }
}

// The advertisement panel comes up when its page has loaded; after a failed page it never
// does again.
TEST_F(TableEntry, AdvertShowsOnlyOnceItsPageHasLoaded) {
  auto& web = t.fake.web;
  Feed(FrameOf(18).Value(3, 1).Latin1(16, "http://ads.example/p", 100));
  ASSERT_EQ(web.pages.size(), 1u);
  EXPECT_FALSE(web.visible[WebPanel::Advert]);
  t->OnWebPanelLoaded(WebPanel::Advert);
  EXPECT_TRUE(web.visible[WebPanel::Advert]);
  const auto bird = Elem("Bird").rect;
  // The advert browser is placed 2 pixels right of and below the corner of the "Bird" element.
  EXPECT_EQ(Elem("WebBrowser1").rect.x, bird.x + 2);
  EXPECT_EQ(Elem("WebBrowser1").rect.y, bird.y + 2);

  t->OnWebPanelFailed(WebPanel::Advert);
  EXPECT_FALSE(web.visible[WebPanel::Advert]);
  // AdFailed stays set, so the later load of a different advert page at the lines below still
  // leaves the panel hidden.
  EXPECT_TRUE(t->windowShell.AdFailed);
  Feed(FrameOf(18).Value(3, 1).Latin1(16, "http://ads.example/q", 100));
  t->OnWebPanelLoaded(WebPanel::Advert);
  EXPECT_FALSE(web.visible[WebPanel::Advert]);
  // The shuffle page only hides when it fails.
  t->OnWebPanelFailed(WebPanel::Shuffle);
  EXPECT_FALSE(web.visible[WebPanel::Shuffle]);
}

// The same login frame that gave TurnSeconds 12 above gives 1 here. The only difference is the
// second argument, 1, to PlayerLine.
TEST_F(TableEntry, RobotModeTurnsLastOneSecond) {
  TestClient robot;
  robot.StartConnected(TestClient::PlayerLine("L", 1));
  robot.Ticks(4);
  robot.Receive(FrameOf(18).Value(3, 1).Value(1, 0x1C));
  robot.Ticks(2);
  EXPECT_EQ(robot->st.TurnSeconds, 1);
}

TEST_F(TableEntry, RejectedLoginShowsReasonRestoresLobbyAndEnds) {
  struct Case {
    int result;
    const char* text;
    int exitCode;  // what the start window tells the player from
  } cases[] = {{2, "启动游戏失败，请重新在大厅就座后进入游戏！", 4},
               {0, "验证错误，请重新登陆游戏！", 3},
               {3, "验证错误，请重新登陆游戏！", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    TestClient fresh;
    fresh.StartConnected(TestClient::PlayerLine("L"));
    fresh.Ticks(4);
    // The restore list is cleared after start-up, so the single restore expected below is the one
    // the rejection makes.
    fresh.fake.lobby.restores.clear();
    fresh.Receive(FrameOf(18).Value(3, c.result));
    fresh.Ticks(2);
    // Result 2 ends the client with quit code 4. Results 0 and 3 share one message and code 3. The
    // message becomes the last line of "Sysmsg(0)".
    EXPECT_TRUE(fresh->Ended());
    EXPECT_EQ(fresh.fake.window.quitCode, c.exitCode);
    EXPECT_FALSE(fresh->st.LoggedIn);
    EXPECT_EQ(fresh.fake.lobby.posted.back(), 22);
    EXPECT_EQ(fresh.fake.lobby.restores.size(), 1u);
    const auto& line = fresh->scene[fresh->scene.Find("Sysmsg(0)")].lines;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), c.text);
  }
}

// Worked example: "L" is name 2 of P, Q, L, R, so view 0 is index 2 (seat 4). Then view 1 is index
// 1 (seat 2), view 2 is index 0 (seat 1) and view 3 wraps to index 3 (seat 8). Seats are 1, 2, 4
// and 8 by index, and views step down through the indices.
TEST_F(TableEntry, FourthSeatNameSeatsEveryPlayerAroundTheLocalOne) {
  Login();
  SeatNames({"P", "Q", "L", "R"});
  const auto& c = t->st.custom;
  EXPECT_EQ(c[0].seat, 4);
  EXPECT_EQ(c[1].seat, 2);
  EXPECT_EQ(c[2].seat, 1);
  EXPECT_EQ(c[3].seat, 8);
  EXPECT_EQ(c[0].name, "L");
  EXPECT_EQ(c[1].name, "Q");
  EXPECT_EQ(c[2].name, "P");
  EXPECT_EQ(c[3].name, "R");
  EXPECT_EQ(t->st.EntryCount, 0);
  EXPECT_TRUE(t->tableEntry.EntryMark);
  EXPECT_TRUE(t->view.AnNiuPressed[2]);
  // Seat names stop the keep-alive: the player is now seated.
  EXPECT_FALSE(t.fake.scheduler.IsTimerRunning(TimerId::KeepAlive));
}

TEST_F(TableEntry, SeatNamesStopGrowingAtTheirFieldSize) {
  Login();
  // Names are appended as they come; repeats of one seat fill it up to 16 characters.
  Feed(FrameOf(3).Seat(1).Latin1(16, "P", 16));
  // The 17-letter name is cut to its 16-byte field and then appended to "P". The 17-character
  // result is held to 16.
  Feed(FrameOf(3).Seat(1).Latin1(16, "abcdefghijklmnopq", 16));
  EXPECT_EQ(t->st.SeatNames[0], "Pabcdefghijklmno");
  // Once a name is full, 50 further appends to seat 2 add nothing.
  for (int i = 0; i < 50; ++i) Feed(FrameOf(3).Seat(2).Latin1(16, "0123456789abcdef", 16));
  EXPECT_EQ(t->st.SeatNames[1], "0123456789abcdef");
}

// The lobby's leave order empties every name, ours too, and leaves the last table's seat
// names; its order to log in again must still find our seat at the next table (it did
// not: every seat stayed 0, and the first hand ended the client with "a player left").
TEST_F(TableEntry, NewTableAfterLeavingSeatsThePlayerAgain) {
  Login();
  SeatNames({"P", "Q", "L", "R"});
  // 771 from the lobby clears the names. 22 and the ticks that follow let the second Login run as
  // on a fresh table.
  t->OnLobbyMessage(771);
  EXPECT_TRUE(t->st.custom[0].name.empty());
  t->OnLobbyMessage(22);
  t.Ticks(4);
  Login();
  // With "L" now at index 0, view 0 is seat 1 and view 1 wraps to index 3, "Z".
  SeatNames({"L", "X", "Y", "Z"});
  EXPECT_EQ(t->st.custom[0].name, "L");
  EXPECT_EQ(t->st.custom[0].seat, 1);
  EXPECT_EQ(t->st.custom[1].name, "Z");
}

TEST_F(TableEntry, OwnNameMissingLeavesSeatsAsTheyWere) {
  Login();
  // Without the own account among the names, view 0 keeps name "L" but no seat (0), and the other
  // views get no names.
  SeatNames({"P", "Q", "X", "R"});
  EXPECT_EQ(t->st.custom[0].seat, 0);
  EXPECT_EQ(t->st.custom[0].name, "L");
  EXPECT_TRUE(t->st.custom[1].name.empty());
}

TEST_F(TableEntry, ProfileFillsRecordAndSeatBox) {
  Login();
  SeatNames({"P", "Q", "L", "R"});
  // A nickname whose lead byte sits at the field's last offset takes its trail byte from
  // offset 48, the face code's first byte.
  std::string nick(31, 'a');
  // Coins of five billion need more than 32 bits. The all-ones four-byte value at offset 164 must
  // still leave losses non-negative. Offsets 210 and 218 carry the two voice codes.
  auto f = Profile({.seat = 2,
                            .account = "Q",
                            .face = "w3",
                            .sex = 1,
                            .coins = 5'000'000'000ull,
                            .title = "雀圣",
                            .tag = "东方",
                            .ready = true})
               .Latin1(16, nick, 32)
               .Byte(47, 0xC4)
               .Gbk(72, "上海", 8)
               .LE(80, 8, 1234)
               .LE(88, 8, 99)
               .LE(152, 4, 7)
               .LE(164, 4, 0xFFFFFFFF)
               .Latin1(210, "27", 8)
               .Latin1(218, "..", 8)
               .LE(226, 8, 42);
  Feed(f);
  const auto& u = t->st.userinfo[1];
  // The name field ends with lead byte 0xC4 at offset 47, so its pair is completed by 'w' at
  // offset 48. The expected name is the 31 letters plus that decoded pair.
  const std::string last = text::GbkToUtf8(std::string_view("\xC4w"));
  EXPECT_EQ(u.name, nick + last);
  EXPECT_EQ(u.face, "w3");
  EXPECT_EQ(u.sex, 1);
  EXPECT_EQ(u.location, "上海");
  EXPECT_EQ(u.points, 1234u);
  EXPECT_EQ(u.credit, 99u);
  EXPECT_EQ(u.coins, 5'000'000'000u);
  EXPECT_EQ(u.title, "雀圣");
  EXPECT_EQ(u.logins, 7);
  EXPECT_GE(u.losses, 0);
  EXPECT_EQ(u.account, "Q");
  EXPECT_EQ(u.tag, "东方");
  EXPECT_EQ(u.voice1, "27");
  EXPECT_EQ(u.voice2, "10");  // ".." is no voice code: it would become part of a file name
  EXPECT_EQ(u.userid, 42u);
  EXPECT_EQ(Elem("Nid(1)").caption, "[东方] " + nick + last);
  EXPECT_EQ(Elem("Cash(1)").caption, "5000000000金币");
  EXPECT_EQ(Elem("Level(1)").caption, "雀圣");
  EXPECT_TRUE(Elem("OK(1)").visible);
  // A single profile raises EntryCount from 0 to 1. FullEntry shows four raising it to 5.
  EXPECT_EQ(t->st.EntryCount, 1);
}

TEST_F(TableEntry, ShorterTextsDoNotKeepOlderCharacters) {
  Login();
  SeatNames({"P", "Q", "L", "R"});
  // The second profile's shorter texts replace the first's whole, with no tail of "longname" or
  // the longer title left behind.
  Feed(Profile({.seat = 2, .account = "Q", .name = "longname", .title = "大师大师"}));
  Feed(Profile({.seat = 2, .account = "Q", .name = "ab", .title = "新"}));
  EXPECT_EQ(t->st.userinfo[1].name, "ab");
  EXPECT_EQ(t->st.userinfo[1].title, "新");
}

// Seat 15 is the own profile, so each case rewrites view 0. w3 gives portrait 12, m10 gives 9, w1
// gives 10, and m12 gives 0. An empty code, a path and a bare "m" are replaced by "m1" with
// portrait 0. The Tou(0) picture is the TouIds entry at that index.
TEST_F(TableEntry, PortraitIndexFollowsFaceCode) {
  struct Case {
    const char* face;
    const char* kept;
    int portrait;
  } cases[] = {{"w3", "w3", 12},   {"m10", "m10", 9}, {"m12", "m12", 0}, {"w1", "w1", 10},
               {"", "m1", 0},      {"../../x", "m1", 0}, {"m", "m1", 0}};
  Login();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    Feed(Profile({.seat = 15, .account = "L", .face = c.face}));
    EXPECT_EQ(t->st.userinfo[0].face, c.kept);
    EXPECT_EQ(t->results.BoardPlayer[0].PicIndex, std::to_string(c.portrait));
    EXPECT_EQ(Elem("Tou(0)").picture, t->view.ids.TouIds.at(static_cast<std::size_t>(c.portrait)));
  }
}

// Seat names, then the four profiles: the own one (15), the own seat's and two others.
class FullEntry : public ProtocolTest {
 protected:
  // sexByView gives the sex of views 0 to 3 in feed order: the own profile (15), then seats 2, 1
  // and 8, which are views 1, 2 and 3 for "L" at index 2.
  void Enter(const std::array<int, 4>& sexByView) {
    Login();
    SeatNames({"P", "Q", "L", "R"});
    Feed(Profile({.seat = 15, .account = "L", .sex = sexByView[0]}));
    Feed(Profile({.seat = 2, .account = "Q", .sex = sexByView[1]}));
    Feed(Profile({.seat = 1, .account = "P", .sex = sexByView[2]}));
    Feed(Profile({.seat = 8, .account = "R", .sex = sexByView[3]}));
  }
};

// With every random draw at 0.0 and sexes 0, 0, 1, 1, all four get voice1 "00". Their voice2 codes
// are 10, 20, 10 and 30, copied into SavedVoice. voiceSex is 2 for the first pair and 3 for the
// second.
TEST_F(FullEntry, FourthProfileCompletesEntryAndGivesDistinctVoices) {
  // Every draw repeats the first number: the second player of a sex gets the lowest free one.
  for (int i = 0; i < 16; ++i) t.fake.random.values.push_back(0.0);
  Enter({0, 0, 1, 1});
  EXPECT_EQ(t->st.EntryCount, 5);
  EXPECT_FALSE(t->tableEntry.EntryMark);
  EXPECT_FALSE(t->view.AnNiuPressed[5]);
  EXPECT_FALSE(t->view.AnNiuPressed[6]);
  const auto& u = t->st.userinfo;
  const std::array<std::string, 4> voice2 = {"10", "20", "10", "30"};
  for (std::size_t v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(u[v].voice1, "00");
    EXPECT_EQ(u[v].voice2, voice2[v]);
    EXPECT_EQ(t->tableEntry.SavedVoice[v], voice2[v]);
    EXPECT_EQ(u[v].voiceSex, v < 2 ? 2 : 3);
  }
}

// A profile with sex 2 keeps the voice codes it was sent (27 and 44) instead of drawn ones, and
// gets voiceSex 3.
TEST_F(FullEntry, OtherSexKeepsItsVoiceCodes) {
  Login();
  SeatNames({"P", "Q", "L", "R"});
  Feed(Profile({.seat = 15, .account = "L", .sex = 2}).Latin1(210, "27", 8).Latin1(218, "44", 8));
  Feed(Profile({.seat = 2, .account = "Q"}));
  Feed(Profile({.seat = 1, .account = "P"}));
  Feed(Profile({.seat = 8, .account = "R"}));
  EXPECT_EQ(t->st.EntryCount, 5);
  EXPECT_EQ(t->st.userinfo[0].voice1, "27");
  EXPECT_EQ(t->st.userinfo[0].voice2, "44");
  EXPECT_EQ(t->st.userinfo[0].voiceSex, 3);
}

// The label shows the smallest multiple so far. The own profile's 150 sets font size 12, a smaller
// 40 sets 16, and the own seat's 30 changes only the base. Wealth 0 hides the label and its image.
TEST_F(TableEntry, WealthMultipleShowsSmallestBase) {
  Login();
  SeatNames({"P", "Q", "L", "R"});
  Feed(Profile({.seat = 15, .account = "L", .wealth = 150}));
  EXPECT_EQ(t->st.WealthMultiple, 150);
  EXPECT_EQ(Elem("lbwealth").caption, "150");
  EXPECT_EQ(Elem("lbwealth").fontSize, 12);
  EXPECT_TRUE(Elem("Imgwealth").visible);
  EXPECT_TRUE(Elem("lbfont(1)").visible);
  Feed(Profile({.seat = 2, .account = "Q", .wealth = 40}));
  EXPECT_EQ(Elem("lbwealth").caption, "40");
  EXPECT_EQ(Elem("lbwealth").fontSize, 16);
  // The own seat's profile only sets the local base, fonts unchanged.
  Feed(Profile({.seat = 4, .account = "L", .wealth = 30}));
  EXPECT_EQ(t->st.WealthBase[0], 30);
  EXPECT_EQ(Elem("lbwealth").caption, "30");
  EXPECT_EQ(Elem("lbwealth").fontSize, 16);
  Feed(Profile({.seat = 1, .account = "P", .wealth = 0}));
  EXPECT_FALSE(Elem("lbwealth").visible);
  EXPECT_FALSE(Elem("Imgwealth").visible);
}

// Profiles with seat 0 fill free views 1, 2 and 3 in order. The third sets OthersSeated to 3 and
// TableCleared, and posts the start-wait status line. It also restores the minimized window,
// minimizes the lobby once and raises the window once.
TEST_F(TableEntry, NewcomersFillFreeSeatBoxesAndTheThirdStartsTheWait) {
  Login();
  t.fake.window.minimized = true;
  Feed(Profile({.seat = 0, .account = "A", .name = "甲"}));
  Feed(Profile({.seat = 0, .account = "B", .name = "乙"}));
  EXPECT_EQ(t->st.custom[1].name, "A");
  EXPECT_EQ(t->st.custom[2].name, "B");
  EXPECT_EQ(t->st.OthersSeated, 2);
  EXPECT_FALSE(t->st.TableCleared);
  t.fake.lobby.minimizes.clear();
  Feed(Profile({.seat = 0, .account = "C", .name = "丙"}));
  EXPECT_EQ(t->st.custom[3].name, "C");
  EXPECT_EQ(Elem("Nid(3)").caption, "[] 丙");
  EXPECT_EQ(t->st.OthersSeated, 3);
  EXPECT_TRUE(t->st.TableCleared);
  EXPECT_EQ(StatusLine(0), "游戏将在15秒内开始");
  EXPECT_FALSE(t.fake.window.minimized);
  EXPECT_EQ(t.fake.lobby.minimizes.size(), 1u);
  EXPECT_EQ(t.fake.window.raised, 1);
}

// The start line turns PropsSwitch on. A nonzero byte 255 in the own profile then switches props
// off, giving state -1.
TEST_F(TableEntry, PropsSwitchedOffByProfileByte255) {
  TestClient propsOn;
  propsOn.StartConnected("L$secret$127.0.0.1$4000$Room$0$$0$$$0$Lobby$Table$1$0$");
  ASSERT_EQ(propsOn->params.PropsSwitch, 1);
  propsOn.Ticks(4);
  propsOn.Receive(Profile({.seat = 15, .account = "L"}).Byte(255, 1));
  propsOn.Ticks(2);
  EXPECT_EQ(propsOn->props.State(), -1);
}

// A start line with a watched number makes a spectator. The three profiles for seats 1, 2 and 4
// leave every userinfo name empty. They are kept in SpectatorSlots by the bit position of their
// seat: slot 2 holds the third profile, whose number byte reads 20, and slot 3 is still empty.
TEST_F(TableEntry, SpectatorKeepsProfilesUntilTheFourth) {
  TestClient watcher;
  watcher.StartConnected("L$secret$127.0.0.1$4000$Room$77");
  ASSERT_TRUE(watcher->st.IsSpectator);
  watcher.Ticks(4);
  for (int k = 0; k < 3; ++k) {
    watcher.Receive(Profile({.seat = 1 << k, .account = "P" + std::to_string(k), .name = "n"}));
    watcher.Ticks(2);
  }
  for (const auto& u : watcher->st.userinfo) EXPECT_TRUE(u.name.empty());
  EXPECT_EQ(watcher->tableEntry.SpectatorSlots[2][wire::off::kNumberLo], 20);
  EXPECT_EQ(watcher->tableEntry.SpectatorSlots[3][wire::off::kNumberLo], 0);
}

}  // namespace
}  // namespace orvl::test

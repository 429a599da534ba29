/*
 * Drives the between-hands part of the client protocol by feeding whole server frames to a fake
 * client: departures (frames 16 and 21), coin shortages, the continue countdown and seat shuffle,
 * game start, server game over (frame 22) and ready marks (frame 23). Most tests place players
 * with Seated, which sets the local seat and fills the other views from SeatAtView. They then feed
 * frames and check state in st and betweenHands, scene elements, and what the fake socket,
 * scheduler, window and lobby recorded. Some tests build their own TestClient and start and log it
 * in by hand, with Ticks between the steps.
 */
#include <gtest/gtest.h>

#include <regex>

#include "protocol_fixture.h"

namespace orvl::test {
namespace {

// Adds a login on top of ProtocolTest's connect, so every test starts logged in and with the
// socket's recorded bytes cleared.
class Departures : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    Login();
  }
};

TEST_F(Departures, PlayersLeftEndsTheGameForTheOthers) {
  // Local seat 1: ViewSeat 1 is seat 8, 2 is seat 4, 3 is seat 2.
  Seated(1, {"L", "R", "M", "Q"});
  ASSERT_EQ(t->st.custom[1].seat, 8);
  // In these frames the seat code is a mask of the seats still at the table. Mask 7 is seats 1, 2
  // and 4, so seat 8 (view 1, R) has gone while the local seat 1 stays, and the game ends for the
  // rest without ending the program.
  Feed(FrameOf(16).Seat(7).Value(3, 1));
  EXPECT_FALSE(t->Ended());
  EXPECT_EQ(t->st.OthersSeated, 2);
  EXPECT_TRUE(t->st.GameOverShown);
  EXPECT_FALSE(t->st.InHand);
  EXPECT_TRUE(std::regex_match(StatusLine(0),
                               std::regex("nickR,退出了游戏！ \\d{1,2}:\\d{1,2}:\\d{1,2}")))
      << StatusLine(0);
  EXPECT_EQ(StatusLine(1), "nickR,请退出重新开始游戏.");
  EXPECT_TRUE(OtherExit().visible);
  EXPECT_EQ(OtherExitText(), "玩家nickR,退出了游戏！游戏结束！");
  // All three seat boxes are emptied; the socket is closed before leaving, so no leave frame.
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(t->st.custom[static_cast<std::size_t>(k)].name.empty());
  EXPECT_EQ(t.fake.socket.state, SocketState::Closed);
  EXPECT_TRUE(Sent(16).empty());
  EXPECT_FALSE(t->st.g_bCanRecon);
}

TEST_F(Departures, PlayersLeftWithEveryoneStillThereOrTheLocalPlayerGone) {
  Seated(1, {"L", "R", "M", "Q"});
  // Mask 15 holds all four seats, so nobody has left and nothing changes.
  Feed(FrameOf(16).Seat(15).Value(3, 1));
  EXPECT_FALSE(t->st.GameOverShown);
  EXPECT_EQ(t->st.OthersSeated, 3);
  EXPECT_FALSE(t->Ended());
  // Seats 2 and 8 remain: seat 1 (local) and seat 4 left; the highest is seat 4, not local.
  Feed(FrameOf(16).Seat(10).Value(3, 1));
  EXPECT_FALSE(t->Ended());
  EXPECT_EQ(t->st.OthersSeated, 1);

  // A separate client is needed because its local seat is forced to 8, which mask 7 leaves out;
  // losing the local player ends the program itself, and no message box is shown.
  TestClient gone;
  gone.StartConnected(TestClient::PlayerLine("L"));
  gone.Ticks(4);
  gone->st.custom[0].seat = 8;
  gone.Receive(FrameOf(16).Seat(7).Value(3, 1));
  gone.Ticks(2);
  EXPECT_TRUE(gone->Ended());
  EXPECT_TRUE(gone.fake.window.boxes.empty());
}

TEST_F(Departures, CoinsShortageNamesWhoLacksCoins) {
  struct Case {
    int seat;
    int byte11;
    const char* line;
    const char* window;  // null: the local player stays
  } cases[] = {
      {14, 1, "L金币不够，退出游戏！", "您的金币不够，请更换房间或充值后继续游戏！"},
      {14, 2, "L金币不够，退出游戏！", "您的金币不够，请领取低保或充值后继续游戏！"},
      {13, 0, "玩家nickQ金币不够，退出游戏！", nullptr},
      {12, 0, "玩家nickQ，L金币不够，退出游戏！", "您的金币不够，请领取低保或充值后继续游戏！"},
  };
  // Each case gets a fresh client because a shortage that includes the local player closes that
  // client's socket and ends its game.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TestClient fresh;
    fresh.StartConnected(TestClient::PlayerLine("L"));
    fresh.Ticks(4);
    // Logged in with frame 18 alone and the local seat then forced to 1 by hand, which gives views
    // 1 to 3 the seats 8, 4 and 2.
    fresh.Receive(FrameOf(18).Value(3, 1));
    fresh.Ticks(2);
    auto& st = fresh->st;
    st.custom[0].seat = 1;
    const std::array<std::string, 4> names = {"L", "R", "M", "Q"};
    for (std::size_t v = 0; v < 4; ++v) {
      st.custom[v].seat = static_cast<std::uint8_t>(st.SeatAtView(static_cast<int>(v)));
      st.custom[v].name = names[v];
      st.userinfo[v].name = "nick" + names[v];
    }
    st.OthersSeated = 3;
    st.InHand = true;
    // Mask 14 leaves out seat 1 (local L), and 13 leaves out seat 2, which is view 3 (Q). Mask 12
    // leaves out both, so both names appear in the line. Byte 11 picks the window wording: 1 gives
    // the first text, while 0 and 2 give the second.
    fresh.Receive(FrameOf(16).Seat(c.seat).Value(3, 3).Byte(11, static_cast<std::uint8_t>(c.byte11)));
    fresh.Ticks(2);
    const auto& lines = fresh->scene[fresh->scene.Find("Sysmsg(0)")].lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.line);
    EXPECT_FALSE(st.InHand);
    EXPECT_FALSE(fresh->betweenHands.ContinueBeat.running);
    const auto& form = fresh->scene.form(fresh->frmOtherExit);
    // Only a shortage that includes the local player shows the window, closes the socket, stops
    // Bong and zeroes OthersSeated. A shortage of others alone keeps Bong running and the count at
    // 3.
    if (c.window) {
      EXPECT_TRUE(form.visible);
      EXPECT_EQ(fresh->scene[fresh->scene.Find("frmOtherExit.Label1")].caption, c.window);
      EXPECT_TRUE(st.GameOverShown);
      EXPECT_FALSE(st.g_bCanRecon);
      EXPECT_FALSE(fresh.fake.scheduler.IsTimerRunning(TimerId::Bong));
      EXPECT_EQ(fresh.fake.socket.state, SocketState::Closed);
      EXPECT_EQ(st.OthersSeated, 0);
    } else {
      EXPECT_FALSE(form.visible);
      EXPECT_TRUE(fresh.fake.scheduler.IsTimerRunning(TimerId::Bong));
      EXPECT_EQ(st.OthersSeated, 3);
    }
  }
}

TEST_F(Departures, LeaverNameDecodedWithTheOneTooHighRule) {
  Seated(1, {"L", "R", "Ab", "Q"});
  // With byte 8 set to 1, the name bytes "Bb" match view 2's account "Ab", so that player is
  // cleared from both custom and userinfo while view 1 keeps its name.
  Feed(FrameOf(21).Byte(8, 1).Latin1(16, "Bb", 16));
  EXPECT_TRUE(t->st.custom[2].name.empty());
  EXPECT_TRUE(t->st.userinfo[2].name.empty());
  EXPECT_EQ(t->st.custom[1].name, "R");
  EXPECT_EQ(t->st.OthersSeated, 2);
  EXPECT_TRUE(std::regex_match(StatusLine(0), std::regex("nickAb退出了游戏 \\d+:\\d+:\\d+")));
  // After the departure, the seat of every view is reset to 0.
  for (const auto& p : t->st.custom) EXPECT_EQ(p.seat, 0);
  // Without the rule the same bytes name nobody at the table.
  Feed(FrameOf(21).Latin1(16, "Bb", 16));
  EXPECT_EQ(t->st.OthersSeated, 2);
}

TEST_F(Departures, DepartureStartsCountdownOnlyWhenArmed) {
  struct Case {
    bool armed;
    int byte11;
    bool running;
    int countdown;
  } cases[] = {{true, 0, true, 15}, {true, 1, true, 10}, {false, 0, false, 0}};
  for (const auto& c : cases) {
    // The fixture's client is shared by all cases, so the countdown, the beat and the button flag
    // are reset before each one.
    SCOPED_TRACE(c.byte11 + 10 * c.armed);
    auto& d = t->betweenHands;
    d.PromptArmed = c.armed;
    d.ContinueCountdown = 0;
    t->betweenHands.ContinueBeat.running = false;
    Seated(1, {"L", "R", "M", "Q"});
    t->view.AnNiuPressed[2] = true;
    // An armed departure starts the beat at 15 when byte 11 is 0 and at 10 when it is 1, and
    // clears AnNiuPressed[2]. An unarmed one leaves all three as they were.
    Feed(FrameOf(21).Byte(11, static_cast<std::uint8_t>(c.byte11)).Latin1(16, "M", 16));
    EXPECT_EQ(t->betweenHands.ContinueBeat.running, c.running);
    EXPECT_EQ(d.ContinueCountdown, c.countdown);
    EXPECT_EQ(t->view.AnNiuPressed[2], !c.armed);
    if (c.running) {
      EXPECT_TRUE(Elem("Number").visible);
      EXPECT_TRUE(Elem("Time_Img").visible);
    }
    // Every departure arms the next one.
    EXPECT_TRUE(d.PromptArmed);
    EXPECT_TRUE(t.fake.scheduler.IsTimerRunning(TimerId::KeepAlive));
  }
}

TEST_F(Departures, OwnNameInDepartureEndsTheProgram) {
  Seated(1, {"L", "R", "M", "Q"});
  Feed(FrameOf(21).Latin1(16, "L", 16));
  EXPECT_TRUE(t->Ended());
}

TEST_F(Departures, CountdownContinuesAutomaticallyAfterFifteenSeconds) {
  Seated(4, {"L", "R", "M", "Q"});
  t->betweenHands.ContinueCountdown = 15;
  t->betweenHands.ContinueBeat.running = true;
  // Fourteen seconds counted down from 15 have not reached the end, so nothing is sent yet and the
  // Number caption shows at most 2.
  t.fake.scheduler.Advance(14);
  EXPECT_TRUE(Sent(16).empty());
  // Counted down once a second, red below 6.
  EXPECT_LE(std::stoi(Elem("Number").caption), 2);
  EXPECT_EQ(Elem("Number").foreColor, 0xFF0000u);
  // Three more seconds pass the end of the count, so exactly one frame 16 goes out, carrying local
  // seat 4 and values {0,0,0,1}.
  t.fake.scheduler.Advance(3);
  const auto sent = Sent(16);
  ASSERT_EQ(sent.size(), 1u);
  const auto ins = wire::DecodeSent(sent[0]);
  EXPECT_EQ(ins.seat, 4);
  EXPECT_EQ(ins.value, (std::array<std::int16_t, 4>{0, 0, 0, 1}));
  EXPECT_FALSE(t->betweenHands.ContinueBeat.running);
  EXPECT_TRUE(t->st.TableCleared);
  EXPECT_TRUE(t->view.AnNiuPressed[2]);
  EXPECT_FALSE(Elem("Number").visible);
  // Seats stay: no shuffle was asked for.
  EXPECT_EQ(t->st.custom[0].seat, 4);
}

TEST_F(Departures, AskToContinueWithShuffleEmptiesSeatsAtTheAutomaticContinue) {
  Seated(4, {"L", "R", "M", "Q"});
  t->betweenHands.PromptArmed = true;
  // Value 3 at 0 with byte 11 at 1 asks to continue with a shuffle, and the same frame disarms the
  // prompt.
  Feed(FrameOf(16).Value(3, 0).Byte(11, 1));
  EXPECT_TRUE(t->betweenHands.ContinueAsked);
  EXPECT_TRUE(t->betweenHands.ShuffleSeats);
  EXPECT_FALSE(t->betweenHands.PromptArmed);
  EXPECT_FALSE(Elem("ImgShuffle").visible);
  // With the countdown already at 0 and the beat running, the next beat within 2.5 seconds sends
  // the continue frame. Only then are the seats emptied and the shuffle banner shown.
  t->betweenHands.ContinueCountdown = 0;
  t->betweenHands.ContinueBeat.running = true;
  t.fake.scheduler.Advance(2.5);
  ASSERT_EQ(Sent(16).size(), 1u);
  for (const auto& p : t->st.custom) EXPECT_EQ(p.seat, 0);
  EXPECT_TRUE(Elem("ImgShuffle").visible);
  EXPECT_EQ(Elem("LblShuffle").caption, "正在随机换座中..");
  EXPECT_TRUE(t->betweenHands.ShuffleShown);
  EXPECT_FALSE(t->betweenHands.ContinueAsked);
  // The next profile takes the shuffle notice down.
  Feed(Profile({.seat = 15, .account = "L"}));
  EXPECT_FALSE(Elem("ImgShuffle").visible);
  EXPECT_FALSE(t->betweenHands.ShuffleShown);
}

// The page under the shuffle banner is a table element, so the shell can place its panel:
// right under the banner, as wide as it and twice as high, and gone when the game starts.
TEST_F(Departures, TheShufflePageSitsUnderTheBanner) {
  Seated(4, {"L", "R", "M", "Q"});
  t->betweenHands.SetShufflePage("http://ads.test/page");
  t->betweenHands.PromptArmed = true;
  // Frame 16 with value 3 at 0 and value 2 at 1 places the page. Frame 16 with value 3 at 2, the
  // game-start frame used below, takes it down again.
  Feed(FrameOf(16).Value(3, 0).Value(2, 1));
  const auto banner = Elem("ImgShuffle").rect;
  EXPECT_EQ(banner.x, 136);
  EXPECT_EQ(banner.y, 520);
  const auto& page = Elem("WebBrowser2");
  EXPECT_TRUE(page.visible);
  EXPECT_EQ(page.rect, (table::Rect{banner.x, banner.y + banner.h, banner.w, 2 * banner.h}));
  EXPECT_TRUE(t.fake.web.visible[WebPanel::Shuffle]);
  Feed(FrameOf(16).Seat(4).Value(3, 2));
  EXPECT_FALSE(Elem("WebBrowser2").visible);
  EXPECT_FALSE(t.fake.web.visible[WebPanel::Shuffle]);
}

TEST_F(Departures, AskToContinueUpdatesWealthMultiple) {
  struct Case {
    int before, now;
    const char* caption;
    int font, x, y;
    bool shown;
  } cases[] = {{5, 40, "40", 18, 56, 329, true},
               {5, 120, "120", 13, 54, 332, true},
               {0, 40, "", 0, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    t->st.WealthMultiple = c.before;
    // The multiple arrives as a 4-byte little-endian value at offset 16. Two-digit 40 keeps font
    // 18 at (56,329), and three-digit 120 drops to font 13 at (54,332). With a previous multiple
    // of 0, the label stays hidden and nothing else is checked.
    Feed(FrameOf(16).Value(3, 0).LE(16, 4, static_cast<std::uint64_t>(c.now)));
    const auto& e = Elem("lbwealth");
    EXPECT_EQ(e.visible, c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(t->st.WealthMultiple, c.now);
    EXPECT_EQ(e.caption, c.caption);
    EXPECT_EQ(e.fontSize, c.font);
    EXPECT_EQ(e.rect.x, c.x);
    EXPECT_EQ(e.rect.y, c.y);
  }
}

TEST_F(Departures, GameStartMarksDealerAndKeepsReconnectKey) {
  Seated(1, {"L", "R", "M", "Q"});
  t.fake.window.minimized = true;
  t->betweenHands.PromptArmed = false;
  // Seat code 4 with value 3 at 2 starts a hand. For local seat 1, seat 4 is view 2, so custom[2]
  // is marked as dealer. The reconnect key is read as a 4-byte little-endian value at offset 268.
  Feed(FrameOf(16).Seat(4).Value(3, 2).LE(268, 4, 0x01020304));
  EXPECT_EQ(Elem("Zhuang").caption, "南");
  EXPECT_EQ(t->st.custom[2].isDealer, kTrue);
  EXPECT_EQ(t->st.custom[0].isDealer, 0);
  // PrevNames keeps the other three names in view order 1 to 3.
  EXPECT_EQ(t->st.PrevNames, (std::array<std::string, 3>{"R", "M", "Q"}));
  EXPECT_EQ(t->betweenHands.ReconnectKey, 0x01020304u);
  EXPECT_TRUE(t->betweenHands.PromptArmed);
  EXPECT_FALSE(t.fake.window.minimized);
  EXPECT_EQ(t.fake.window.raised, 1);
}

// A minimized or maximized window comes back to its normal size with the lobby minimized; a
// normal window and a hidden client are left as they are.
TEST_F(Departures, GameStartRestoresTheWindowUnlessNormalOrHidden) {
  Seated(1, {"L", "R", "M", "Q"});
  struct Case {
    bool minimized, maximized, hidden, restored;
  } cases[] = {{true, false, false, true},
               {false, true, false, true},
               {false, false, false, false},
               {false, true, true, false}};
  // One client runs all cases, so the window flags, raise count and lobby minimizes are reset each
  // time. A restore clears both flags, minimizes the lobby once and raises the window once.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.minimized) + std::to_string(c.maximized) + std::to_string(c.hidden));
    auto& w = t.fake.window;
    w.minimized = c.minimized;
    w.maximized = c.maximized;
    w.raised = 0;
    t->st.Hidden = c.hidden;
    t.fake.lobby.minimizes.clear();
    Feed(FrameOf(16).Seat(4).Value(3, 2));
    EXPECT_EQ(w.maximized, c.maximized && !c.restored);
    EXPECT_EQ(w.minimized, c.minimized && !c.restored);
    EXPECT_EQ(t.fake.lobby.minimizes.size(), c.restored ? 1u : 0u);
    EXPECT_EQ(w.raised, c.restored ? 1 : 0);
  }
}

TEST_F(Departures, GameOverShowsServerTextAndLeaves) {
  Seated(2, {"L", "R", "M", "Q"});
  t->betweenHands.ContinueBeat.running = true;
  t->st.InHand = true;
  // The scheduler's held total must grow by at least 2.0 while frame 22 is handled.
  const double heldBefore = t.fake.scheduler.held;
  Feed(FrameOf(22).Gbk(16, "服务器维护，游戏结束", 200));
  EXPECT_GE(t.fake.scheduler.held - heldBefore, 2.0);
  EXPECT_TRUE(OtherExit().visible);
  EXPECT_EQ(OtherExitText(), "服务器维护，游戏结束");
  EXPECT_TRUE(t->st.GameOverShown);
  EXPECT_FALSE(t->betweenHands.ContinueBeat.running);
  EXPECT_FALSE(t->link.WatchLink.on);
  // Unlike the players-left case, a leave frame is sent here: one frame 16 carrying the local seat
  // 2 and value 3 at 0.
  const auto leave = Sent(16);
  ASSERT_EQ(leave.size(), 1u);
  EXPECT_EQ(leave[0][wire::off::kSeat], 2);
  EXPECT_EQ(wire::DecodeSent(leave[0]).value[3], 0);
}

TEST_F(Departures, ReadyMarksResetTheTableOnceAllOthersAreReady) {
  Seated(1, {"L", "R", "M", "Q"});
  for (int k = 0; k < 4; ++k) t->scene.SetCaption(t->scene.Find("Nid(" + std::to_string(k) + ")"), "x");
  t->st.HasPlayed = true;
  // Value 3 at 1 marks the named player as ready. The table resets only when all three others, R,
  // M and Q, are marked, and Q's frame with value 0 shows no mark.
  Feed(FrameOf(23).Value(3, 1).Latin1(16, "R", 16));
  Feed(FrameOf(23).Value(3, 1).Latin1(16, "M", 16));
  EXPECT_TRUE(Elem("OK(1)").visible);
  EXPECT_TRUE(Elem("OK(2)").visible);
  EXPECT_FALSE(t->st.TableCleared);
  Feed(FrameOf(23).Value(3, 0).Latin1(16, "Q", 16));
  EXPECT_FALSE(Elem("OK(3)").visible);
  Feed(FrameOf(23).Value(3, 1).Latin1(16, "Q", 16));
  EXPECT_TRUE(Elem("OK(3)").visible);
  EXPECT_TRUE(t->st.TableCleared);
  // After the reset, button 2 shows the picture at index 6 of AnNiuIds.
  EXPECT_EQ(Elem("AnNiu(2)").picture, t->view.ids.AnNiuIds.at(6));
}

TEST_F(Departures, SpectatorEndsOnAnyDeparture) {
  TestClient watcher;
  // Started from this longer line instead of PlayerLine, the client is a watcher. A departure
  // naming someone who is not at the table still ends it, with exactly one message box.
  watcher.StartConnected("L$secret$127.0.0.1$4000$Room$77");
  watcher.Ticks(4);
  watcher.Receive(FrameOf(21).Latin1(16, "Z", 16));
  watcher.Ticks(2);
  EXPECT_TRUE(watcher->Ended());
  ASSERT_EQ(watcher.fake.window.boxes.size(), 1u);
  EXPECT_EQ(watcher.fake.window.boxes[0].second, "有用户退出，旁观结束！");
}

}  // namespace
}  // namespace orvl::test

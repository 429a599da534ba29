/*
 * Tests how the client answers numbered lobby messages, leaves a table, logs in again, and drives
 * the exit and game-over dialogs. The fixture starts a connected client and drops whatever was
 * posted to the lobby during start, so each test sees only its own posts. It gives view 0 seat 4
 * and view 1 seat 2, so the tests can see seats cleared to 0 or kept. LeaveFrames picks the leave
 * frame out of everything written to the socket by its bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_platform.h"

namespace orvl {
namespace {

using test::TestClient;

class Lobby : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    // Start posts its own messages to the lobby, so they are cleared here and Posted shows only
    // the test's replies.
    t.fake.lobby.posted.clear();
    t->st.custom[0].seat = 4;
    t->st.custom[1].seat = 2;
  }
  std::vector<int> Posted() { return t.fake.lobby.posted; }
  // Frames written to the socket that are the leave frame.
  int LeaveFrames() {
    int n = 0;
    // Counts a frame as a leave frame when byte 3 is 16 and bytes 8, 14 and 15 are zero. The login
    // frame carries 18 in byte 3, so it is never counted.
    for (const auto& f : t.fake.socket.Frames())
      if (f[3] == 16 && f[8] == 0 && f[14] == 0 && f[15] == 0) ++n;
    return n;
  }
  TestClient t;
};

TEST_F(Lobby, AsksWhetherAHandIsInProgress) {
  t->st.InHand = true;
  t->OnLobbyMessage(1125);
  t->st.InHand = false;
  t->OnLobbyMessage(1125);
  // The same message 1125 is answered with 1125 during a hand and with 1024 otherwise.
  EXPECT_EQ(Posted(), (std::vector<int>{1125, 1024}));
}

TEST_F(Lobby, LeaveRequestWhileWaitingForTheLoginReply) {
  t->st.AwaitingLogin = true;
  t->OnLobbyMessage(771);
  // While the login reply is awaited, the client refuses with 1126. It writes nothing and keeps
  // its seat.
  EXPECT_EQ(Posted(), std::vector<int>{1126});
  EXPECT_EQ(LeaveFrames(), 0);
  EXPECT_EQ(t->st.custom[0].seat, 4);
}

TEST_F(Lobby, LeaveRequestBetweenHandsLeavesAndResets) {
  t->st.juNum = 3;
  t->OnLobbyMessage(771);
  EXPECT_EQ(Posted(), std::vector<int>{1024});
  // Between hands the client writes exactly one leave frame, clears all four seats and the hand
  // count, minimizes, and stops the Bong timer.
  EXPECT_EQ(LeaveFrames(), 1);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(t->st.custom[static_cast<std::size_t>(v)].seat, 0);
  EXPECT_EQ(t->st.juNum, 0);
  EXPECT_TRUE(t.fake.window.minimized);
  EXPECT_FALSE(t.fake.scheduler.IsTimerRunning(TimerId::Bong));
}

TEST_F(Lobby, LeaveFrameBytes) {
  t->OnLobbyMessage(1024);
  auto frames = t.fake.socket.Frames();
  ASSERT_FALSE(frames.empty());
  wire::Frame want{};
  want[3] = 16;
  want[6] = 4;
  // The login frame went first; the leave frame is written straight to the socket.
  EXPECT_EQ(frames.back(), want);
  // Nothing is posted back to the lobby for 1024.
  EXPECT_TRUE(Posted().empty());
}

TEST_F(Lobby, LoginAgainKeepsReconnectionBytes) {
  t->link.LoginFrame[3] = 28;
  t->link.LoginFrame[260] = 0xAB;
  t->link.LoginFrame[268] = 0x12;
  // ResetClient runs first, so the test checks the login bytes that survive a reset.
  t->ResetClient();
  const int connects = t.fake.socket.connects;
  t->OnLobbyMessage(22);
  // Byte 3 goes back from 28 to 18, while bytes 260 and 268 keep their values.
  EXPECT_EQ(t->link.LoginFrame[3], 18);
  EXPECT_EQ(t->link.LoginFrame[260], 0xAB);
  EXPECT_EQ(t->link.LoginFrame[268], 0x12);
  EXPECT_EQ(t.fake.socket.connects, connects + 1);
  EXPECT_TRUE(t->st.AwaitingLogin);
  EXPECT_TRUE(t.fake.scheduler.IsTimerRunning(TimerId::Bong));
  EXPECT_FALSE(t->view.AnNiuPressed[2]);
  // The pump sends the login again and the lobby hears of it.
  t.fake.socket.raw.clear();
  t.Ticks(4);
  ASSERT_EQ(t.fake.socket.Frames().size(), 1u);
  EXPECT_EQ(t.fake.socket.Frames()[0][3], 18);
  // The lobby is told with 22 once the login is resent.
  EXPECT_EQ(Posted(), std::vector<int>{22});
}

// Through the proxy too: after a reconnection the lobby's login order logs in afresh, not
// with the reconnection's instruction.
TEST_F(Lobby, LoginAgainThroughTheProxyIsAnOrdinaryLogin) {
  t->params.ProxyMode = 5;
  t->params.ProxyHost = "proxy.test";
  t->params.ProxyPort = 1080;
  t->link.LoginFrame[3] = 28;
  t->link.LoginFrame[260] = 0xAB;
  t->link.LoginFrame[268] = 0x12;
  t->ResetClient();
  t->OnLobbyMessage(22);
  EXPECT_EQ(t.fake.socket.host, "proxy.test");
  t.fake.socket.raw.clear();
  // The proxy's two replies come in order. The login frame is the last frame-sized block written
  // after them.
  t->OnSocketData(std::vector<std::uint8_t>{5, 0});
  t->OnSocketData(std::vector<std::uint8_t>{5, 0, 0, 1, 127, 0, 0, 1, 0x0F, 0xA0});
  ASSERT_GE(t.fake.socket.raw.size(), wire::kFrameSize);
  wire::Frame login;
  std::copy_n(t.fake.socket.raw.end() - wire::kFrameSize, wire::kFrameSize, login.begin());
  EXPECT_EQ(login[3], 18);
  EXPECT_EQ(login[260], 0xAB);
  EXPECT_EQ(login[268], 0x12);
}

TEST_F(Lobby, ExitDialogWarnsOnlyDuringAHand) {
  auto& sc = t->scene;
  t->st.InHand = true;
  t->OpenExitDialog();
  EXPECT_TRUE(sc.form(t->frmExit).visible);
  EXPECT_TRUE(sc[t->dialog.exitWarning].visible);
  EXPECT_EQ(sc[t->dialog.exitWarning].caption, "游戏正在进行，逃跑会扣分！");
  // The form is closed before reopening, so the second open starts from a hidden warning.
  t->CloseForm(t->frmExit);
  t->st.InHand = false;
  t->OpenExitDialog();
  EXPECT_FALSE(sc[t->dialog.exitWarning].visible);
}

TEST_F(Lobby, ConfirmedExitWithTheLinkDown) {
  t.fake.socket.state = SocketState::Closed;
  t->OpenExitDialog();
  // The confirm button is a real element of the dialog: click it.
  const auto& r = t->scene[t->dialog.exitOk].rect;
  t->OnMouseDown(t->frmExit, r.x + 1, r.y + 1, MouseButton::Left);
  // With the socket closed, no leave frame is written, yet the seat is still cleared and the lobby
  // window restored.
  EXPECT_EQ(LeaveFrames(), 0);
  EXPECT_FALSE(t->scene.form(t->frmExit).visible);
  EXPECT_EQ(t->st.custom[0].seat, 0);
  EXPECT_EQ(t.fake.lobby.restores.back(), "Quelmhall");
  EXPECT_FALSE(t->Ended());
}

TEST_F(Lobby, ExitWithoutALobbyEndsTheProgram) {
  t.fake.lobby.exists = false;
  t->OpenExitDialog();
  const auto& r = t->scene[t->dialog.exitOk].rect;
  t->OnMouseDown(t->frmExit, r.x + 1, r.y + 1, MouseButton::Left);
  EXPECT_TRUE(t->Ended());
  // With no lobby to go back to, the program ends with quit code 0.
  EXPECT_EQ(t.fake.window.quitCode, 0);
}

TEST_F(Lobby, GameOverWindow) {
  t->ShowGameOver("桌上玩家已离开");
  EXPECT_TRUE(t->scene.form(t->frmOtherExit).visible);
  EXPECT_EQ(t->scene[t->dialog.otherText].caption, "桌上玩家已离开");
  t->st.InHand = true;
  t->GameOverCancel();
  // Cancel only marks the game over as shown and ends the hand. The seat is cleared only by Ok.
  EXPECT_TRUE(t->st.GameOverShown);
  EXPECT_FALSE(t->st.InHand);
  EXPECT_EQ(t->st.custom[0].seat, 4);  // stays at the table until the lobby acts
  t->ShowGameOver("x");
  t->GameOverOk();
  EXPECT_EQ(t->st.custom[0].seat, 0);
  EXPECT_TRUE(t.fake.window.minimized);
}

}  // namespace
}  // namespace orvl

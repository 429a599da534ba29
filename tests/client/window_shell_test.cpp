#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace orvl {
namespace {

using test::TestClient;

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    t.Ticks(4);  // the login goes out first
    t->st.custom[0].seat = 2;
    t->windowShell.toggleHero = [this] { ++heroToggles; };
    t->windowShell.showChat = [this] { ++chatShown; };
  }
  // Moves the pointer to the middle of an element.
  void PointAt(table::ElemId id) {
    const auto& r = t->scene[id].rect;
    t->OnMouseMove(0, r.x + r.w / 2, r.y + r.h / 2);
  }
  void Click(table::ElemId id) {
    const auto& r = t->scene[id].rect;
    t->OnMouseDown(0, r.x + r.w / 2, r.y + r.h / 2, MouseButton::Left);
  }
  int Picture(table::ElemId id) { return t->scene[id].picture; }
  // A point of the table surface that no other element covers.
  void PointAtSurface() { t->OnMouseMove(0, 500, 300); }

  TestClient t;
  int heroToggles = 0, chatShown = 0;
};

TEST_F(Shell, BarButtonsLightUpAndGoOut) {
  auto chat = t->view.AnNiu[1];
  const int normal = Picture(chat);
  PointAt(chat);
  EXPECT_EQ(Picture(chat), t->view.ids.AnNiuIds[3]);
  EXPECT_TRUE(t->view.AnNiuLit[1]);
  EXPECT_EQ(t->scene[chat].tooltip, "点击打开聊天窗口");
  PointAtSurface();
  EXPECT_EQ(Picture(chat), normal);
  EXPECT_FALSE(t->view.AnNiuLit[1]);
}

TEST_F(Shell, StartButtonPicturesFollowTheMatch) {
  auto start = t->view.AnNiu[2];
  t->view.AnNiuPressed[2] = false;
  PointAt(start);
  EXPECT_EQ(Picture(start), t->view.ids.AnNiuIds[5]);  // start, highlighted
  t.fake.socket.raw.clear();
  Click(start);
  EXPECT_TRUE(t->view.AnNiuPressed[2]);
  EXPECT_FALSE(t->st.FreshMatch);
  PointAtSurface();
  EXPECT_EQ(Picture(start), t->view.ids.AnNiuIds[6]);  // continue from now on
  PointAt(start);
  EXPECT_EQ(Picture(start), t->view.ids.AnNiuIds[7]);
  // The press queued the continue instruction; the pump sends it.
  t.Ticks(2);
  auto frames = t.fake.socket.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][3], 16);
  EXPECT_EQ(frames[0][6], 2);
  EXPECT_EQ(frames[0][15], 1);
  // Locked now: a second press sends nothing.
  Click(start);
  t.Ticks(2);
  EXPECT_EQ(t.fake.socket.Frames().size(), 1u);
}

TEST_F(Shell, CloseButtonTogglesHistoryThenOpensExit) {
  auto plugin = std::make_unique<test::RecordingVarnel>();
  auto& bank = plugin->bankStates;
  t->props.UsePlugin(std::move(plugin), 1);
  t->OnCaption(Client::Caption::CloseReleased);
  EXPECT_EQ(heroToggles, 1);
  EXPECT_EQ(bank, std::vector<int>{2});  // as the history button tells the plug-in
  t->OnCaption(Client::Caption::CloseClicked);
  EXPECT_TRUE(t->scene.form(t->frmExit).visible);
  EXPECT_EQ(bank, (std::vector<int>{2, 2}));
}

TEST_F(Shell, EscapeTogglesTheExitDialog) {
  t->st.InHand = true;
  t->OnKeyDown(kKeyEscape, false);
  EXPECT_TRUE(t->scene.form(t->frmExit).visible);
  EXPECT_TRUE(t->scene[t->dialog.exitWarning].visible);
  t->OnKeyDown(kKeyEscape, false);
  EXPECT_FALSE(t->scene.form(t->frmExit).visible);
}

TEST_F(Shell, AltAndCOpenTheChatHistory) {
  t->OnKeyDown(kKeyAlt, true);
  t->OnKeyDown('C', true);
  EXPECT_EQ(chatShown, 1);
  t->OnKeyDown(kKeyAlt, true);
  t->OnKeyDown('X', false);
  t->OnKeyDown('C', false);
  EXPECT_EQ(chatShown, 1);
  // C first, then Alt: each key sets its own flag, and the pair is complete.
  t->OnKeyDown(kKeyEscape, false);
  t->OnKeyDown('C', false);
  t->OnKeyDown(kKeyAlt, true);
  EXPECT_EQ(chatShown, 2);
  // The pair was used up: Alt alone again opens nothing.
  t->OnKeyDown(kKeyAlt, true);
  EXPECT_EQ(chatShown, 2);
}

// F1 on the window (nothing has the keyboard, or the chat line has it) hides the client but
// leaves the turn's clock alone; F1 on the table also plays the turn out.
TEST_F(Shell, F1OnTheWindowAndOnTheTable) {
  for (auto place : {Input::KeyPlace::Window, Input::KeyPlace::Surface}) {
    SCOPED_TRACE(place == Input::KeyPlace::Window ? "window" : "table");
    const bool table = place == Input::KeyPlace::Surface;
    t->st.Hidden = false;
    t->st.TurnSeconds = 15;
    t.fake.window.minimized = false;
    t.fake.lobby.minimizes.clear();
    t->scene.form(t->chat.frmPhrase).visible = true;
    t->scene.form(t->sound.frmSetting).visible = true;
    t->OnKeyDown(kKeyF1, false, place);
    EXPECT_TRUE(t->st.Hidden);
    EXPECT_TRUE(t.fake.window.minimized);
    EXPECT_FALSE(t.fake.lobby.minimizes.empty());
    // Each hides its own set of small windows.
    EXPECT_EQ(t->scene.form(t->chat.frmPhrase).visible, table);
    EXPECT_EQ(t->scene.form(t->sound.frmSetting).visible, !table);
    EXPECT_EQ(t->st.TurnSeconds, table ? 0 : 15);
  }
}

TEST_F(Shell, F1HidesAndRestoringEndsIt) {
  t->OnKeyDown(kKeyF1, false);
  EXPECT_TRUE(t->st.Hidden);
  EXPECT_EQ(t->st.TurnSeconds, 0);
  EXPECT_TRUE(t.fake.window.minimized);
  EXPECT_FALSE(t.fake.lobby.minimizes.empty());
  t->st.TimeoutCount = 2;
  const auto focusRequests = t->scene.focusRequests();
  t->OnWindowRestored();
  EXPECT_FALSE(t->st.Hidden);
  EXPECT_EQ(t->st.TurnSeconds, 8);
  EXPECT_EQ(t->st.TimeoutCount, 0);
  EXPECT_EQ(t.fake.window.raised, 1);
  // The chat line takes the keyboard.
  EXPECT_EQ(t->scene.focusRequests(), focusRequests + 1);
  EXPECT_EQ(t->scene.focusRequested(), t->view.Chat);
  // Without a lobby, restoring the window ends the client.
  t.fake.lobby.exists = false;
  t->OnWindowRestored();
  EXPECT_TRUE(t->Ended());
}

TEST_F(Shell, WealthMultipleTellsItsValueOnlyAtAWealthTable) {
  auto& v = t->view;
  v.SetShownWealth(3);
  v.ShowWealth(true);
  for (auto id : {v.Imgwealth, v.lbwealth}) {
    PointAtSurface();
    PointAt(id);
    EXPECT_EQ(t->scene[v.Imgwealth].tooltip, "");
  }
  t->st.WealthMultiple = 3;
  for (auto id : {v.lbwealth, v.Imgwealth}) {
    t->scene[v.Imgwealth].tooltip = t->scene[v.lbwealth].tooltip = "";
    PointAtSurface();
    PointAt(id);
    EXPECT_EQ(t->scene[v.Imgwealth].tooltip, "财富加倍 ×3");
    EXPECT_EQ(t->scene[v.lbwealth].tooltip, "财富加倍 ×3");
  }
}

TEST_F(Shell, TheHideButtonTellsThePluginF1) {
  auto plugin = std::make_unique<test::RecordingVarnel>();
  auto& keys = plugin->keys;
  t->props.UsePlugin(std::move(plugin), 1);
  Click(t->view.AnNiu[4]);
  EXPECT_EQ(keys, std::vector<int>{kKeyF1});
  EXPECT_TRUE(t->st.Hidden);
  EXPECT_TRUE(t.fake.window.minimized);
}

TEST_F(Shell, RulesPageOpensWithTheSystemHandler) {
  Click(t->view.AnNiu[7]);
  ASSERT_EQ(t.fake.web.opened.size(), 1u);
  EXPECT_EQ(t.fake.web.opened[0], "http://127.0.0.1/gameinfo/orvl/index.php");
}

}  // namespace
}  // namespace orvl

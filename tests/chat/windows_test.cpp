// The history and quick-phrase windows, chat.ini and the key chain.
#include "chat/chat_fixture.h"

namespace orvl::test {
namespace {

// Both screens place the window as a share of the table. At 1280 x 1024 the table sits at 8, 20
// and is 1024 x 768, so 30 % gives 307.2 and 66 % gives 506.88. The expected 307 and 507 show the
// position is rounded, not truncated. The 800 x 600 case fills the screen, so its shares are taken
// straight from 800 and 600.
TEST(ChatWindows, HistoryOpensTopmostAtItsPlaceForBothScales) {
  struct Case {
    int screenW, screenH, x, y;
  } cases[] = {
      {1280, 1024, 8 + 307, 20 + 507},  // table left + 30 % of 1024, top + 66 % of 768
      {800, 600, 176, 360},             // small: 22 % and 60 % of the 800 x 600 window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenW);
    // A fresh client for each case, because the screen size must be set on the fake system before
    // StartConnected reads it.
    TestClient t;
    t.fake.system.width = c.screenW;
    t.fake.system.height = c.screenH;
    t.StartConnected();
    auto& chat = t->chat;
    const auto& form = t->scene.form(chat.frmChat);
    EXPECT_EQ(form.caption, "聊天");
    // The chat form exists from the start but stays hidden until the first toggle.
    EXPECT_FALSE(form.visible);
    chat.ToggleHistory();
    EXPECT_TRUE(form.visible);
    EXPECT_TRUE(form.topmost);
    EXPECT_EQ(form.opacity, 200);
    EXPECT_EQ(form.rect.x, c.x);
    EXPECT_EQ(form.rect.y, c.y);
    // The list under a close strip.
    const auto& list = t->scene[chat.History].rect;
    // The list has the same 305 x 158 size at both scales.
    EXPECT_EQ(list.w, 305);
    EXPECT_EQ(list.h, 158);
    // The list starts below y 0, leaving room for the close strip above it. The form ends exactly
    // at the list's bottom edge.
    EXPECT_GT(list.y, 0);
    EXPECT_EQ(form.rect.h, list.y + list.h);
    // A second toggle of an open window hides it again.
    chat.ToggleHistory();
    EXPECT_FALSE(form.visible);
  }
}

TEST_F(ChatTest, CloseStripAndAltCHideTheHistory) {
  const auto& form = t->scene.form(chat().frmChat);
  chat().ShowHistory();
  const auto& strip = El(chat().HistoryClose).rect;
  // Clicks 2 px inside the strip's corner, in the chat form's own coordinates.
  t->OnMouseDown(chat().frmChat, strip.x + 2, strip.y + 2, MouseButton::Left);
  EXPECT_FALSE(form.visible);

  chat().ShowHistory();
  const auto list = chat().History;
  // Alt followed directly by C in the history list is the close pair. The X between them resets
  // it, so this C alone does nothing.
  t->OnListKey(list, kKeyAlt, true);
  t->OnListKey(list, 'X', false);  // another key breaks the pair
  t->OnListKey(list, 'C', false);
  EXPECT_TRUE(form.visible);
  // Alt pressed in List1 does not arm the pair for the history list.
  t->OnListKey(chat().List1, kKeyAlt, true);  // keys in another list are not the history's
  t->OnListKey(list, 'C', false);
  EXPECT_TRUE(form.visible);
  t->OnListKey(list, kKeyAlt, true);
  t->OnListKey(list, 'C', true);
  EXPECT_FALSE(form.visible);
}

TEST_F(ChatTest, PhraseImagesShowSwitchAndHideTheLists) {
  const auto& form = t->scene.form(chat().frmPhrase);
  // Checks the form's visibility, and which of the two lists it shows only while it is open.
  auto shows = [&](bool visible, bool list1, bool list2) {
    EXPECT_EQ(form.visible, visible);
    if (visible) {
      EXPECT_EQ(El(chat().List1).visible, list1);
      EXPECT_EQ(El(chat().List2).visible, list2);
    }
  };
  chat().ShowHistory();
  chat().TogglePhrases(1);
  shows(true, true, false);
  // Opening the phrase window hides the history window, so only one of the two is up at a time.
  EXPECT_FALSE(t->scene.form(chat().frmChat).visible);
  // The phrase window takes the history window's place from the 1280 x 1024 case.
  EXPECT_EQ(form.rect.x, 8 + 307);
  EXPECT_EQ(form.rect.y, 20 + 507);
  // Asking for the other list while the window is open switches lists instead of closing.
  chat().TogglePhrases(2);
  shows(true, false, true);
  EXPECT_EQ(El(chat().List2).tooltip, "双击后发送你想说的话");
  // Asking again for the list already shown closes the window.
  chat().TogglePhrases(2);
  shows(false, false, false);
  chat().TogglePhrases(1);
  const auto& strip = El(chat().PhraseClose).rect;
  t->OnMouseDown(chat().frmPhrase, strip.x + 2, strip.y + 2, MouseButton::Left);
  shows(false, false, false);
}

TEST_F(ChatTest, DoubleClickInTheVoiceListSendsAndCloses) {
  chat().TogglePhrases(2);
  // Row 1 is the second voice line, 出牌呀, so rows count from 0. The text goes out with the
  // speaker's name and 说道 in front of it.
  t->OnListDoubleClick(chat().List2, 1);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(TextOf(sent[0]), "小明说道: 出牌呀");
  EXPECT_EQ(ValueOf(sent[0], 3), 2);
  // Sending a phrase also closes the phrase window.
  EXPECT_FALSE(t->scene.form(chat().frmPhrase).visible);
}

// The two lists a client reads from this chat.ini (nullptr: no file).
std::pair<std::vector<std::string>, std::vector<std::string>> ListsFrom(const char* ini) {
  TestClient t;
  // The file must be in the fake folder before StartConnected, because the lists are filled at
  // start.
  if (ini) WriteChatIni(t.fake.system.folder, ini);
  t.StartConnected();
  return {t->scene[t->chat.List1].lines, t->scene[t->chat.List2].lines};
}

TEST(ChatIni, PhraseCountsAndTheirFallbacks) {
  using L = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* ini;
    L list1, list2;
  } cases[] = {
      {"no file", nullptr, {}, {}},
      {"both lists in order", kTwoLists, {"大家好", "快点吧"}, {"你好！", "出牌呀", "再见了"}},
      {"an unreadable voice count falls back to the plain count",
       "[Phrase1]\nnum=2\n1=a\n2=b\n[Phrase2]\nnum=x\n1=c\n2=d\n3=e\n", {"a", "b"}, {"c", "d"}},
      {"an unreadable plain count reads as 0", "[Phrase1]\nnum=abc\n1=a\n[Phrase2]\n1=c\n", {}, {}},
      // Phrase2 is missing: its count falls back to 3, its phrases are empty.
      {"a count beyond the keys leaves empty places", "[Phrase1]\nnum=3\n1=a\n3=c\n", {"a", "", "c"}, {"", "", ""}},
      {"a negative count is none", "[phrase1]\nNUM=-4\n1=a\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts its own client through ListsFrom, so no file leaks between cases.
    auto [l1, l2] = ListsFrom(c.ini);
    EXPECT_EQ(l1, c.list1);
    EXPECT_EQ(l2, c.list2);
  }
}

TEST(ChatIni, HugeCountsAreBounded) {
  // 2000000000 fits an int but is cut to 200 lines. The second count does not fit a 32-bit int at
  // all.
  auto [l1, l2] = ListsFrom("[Phrase1]\nnum=2000000000\n1=a\n[Phrase2]\nnum=99999999999999\n");
  EXPECT_EQ(l1.size(), 200u);
  // Only key 1 exists, so the first line is a and the other 199 are empty.
  EXPECT_EQ(l1.front(), "a");
  EXPECT_EQ(l2.size(), 200u);  // out of range is unreadable: the plain count again
}

TEST(ChatIni, ShippedDefaultsReadAsChineseWithNoGaps) {
  const auto shipped = std::filesystem::path(ORVL_SOURCE_DIR) / "resources/chat.ini";
  ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
  TestClient t;
  // The shipped file is copied under the name the client looks for, before start.
  std::filesystem::copy_file(shipped, t.fake.system.folder / "chat.ini");
  t.StartConnected();
  for (auto id : {t->chat.List1, t->chat.List2}) {
    const auto& lines = t->scene[id].lines;
    // Each list must hold at least five lines, none of them empty.
    EXPECT_GE(lines.size(), 5u);
    for (const auto& l : lines) {
      EXPECT_FALSE(l.empty());
      EXPECT_EQ(l.find("\xEF\xBF\xBD"), std::string::npos) << l;  // no undecodable bytes
      EXPECT_GT(text::Columns(l), static_cast<int>(text::CharCount(l))) << l;  // Chinese
    }
  }
}

TEST(ChatKeys, ChatChainsBeforeAnEarlierKeyHandler) {
  TestClient t;
  std::vector<int> passedOn;
  // Installed before StartConnected, so the chat handler chains in front of this one. Every key
  // chat does not take reaches it.
  t->input.key = [&](int key, bool) {
    passedOn.push_back(key);
    return true;
  };
  t.StartConnected();
  t->st.userinfo[0].name = "me";
  t->OnTextChanged(t->view.Chat, "hello");
  // Without focus the box keeps its text and Enter goes down the chain.
  t->OnKeyDown(kKeyReturn, false);  // the box has no focus: Enter is the table's
  EXPECT_EQ(t->scene[t->view.Chat].caption, "hello");
  t->OnTextFocus(t->view.Chat, true);
  // With focus this Enter is chat's. passedOn holds only the first Enter.
  t->OnKeyDown(kKeyReturn, false);
  t->OnKeyDown(kKeyEscape, false);
  t->OnKeyDown(kKeyBackspace, false);  // no whisper: the key is not chat's
  EXPECT_EQ(passedOn, (std::vector<int>{kKeyReturn, kKeyEscape, kKeyBackspace}));
  EXPECT_EQ(t->scene[t->view.Chat].caption, "");
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// A left click in the middle of a table element.
void Click(TestClient& t, table::ElemId id) {
  const auto& r = t->scene[id].rect;
  // Form 0 is the table itself. Down then up at the element's centre makes a full click.
  t->OnMouseDown(0, r.x + r.w / 2, r.y + r.h / 2, MouseButton::Left);
  t->OnMouseUp(0, r.x + r.w / 2, r.y + r.h / 2, MouseButton::Left);
}

TEST_F(ChatTest, TableElementsOpenTheWindowsAndStartWhispers) {
  const auto& v = t->view;
  // Clicking seat 3's head picture starts a whisper to that player by filling the box.
  Click(t, v.Tou[3]);
  EXPECT_EQ(Box(), "你对Lily说: ");
  Click(t, v.imgword2);
  EXPECT_TRUE(t->scene.form(chat().frmPhrase).visible);
  EXPECT_TRUE(El(chat().List2).visible);
  Click(t, v.Lbchat);
  EXPECT_TRUE(t->scene.form(chat().frmChat).visible);
  Click(t, v.AnNiu[1]);  // the bar's chat button toggles it back
  EXPECT_FALSE(t->scene.form(chat().frmChat).visible);
  // The box's 你 is sent with the local player's name, 小明, in its place.
  Type("你对Lily说: 嗨");
  Click(t, v.AnNiu[0]);  // the send button
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(TextOf(sent[0]), "小明对Lily说: 嗨");
}

}  // namespace
}  // namespace orvl::test

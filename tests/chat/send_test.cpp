// Sending: the Enter gate, whispers and their cancelling, quick phrases, and the frames.
#include "chat/chat_fixture.h"

namespace orvl::test {
namespace {

// After Enter the box is emptied. The frame carries the own seat, all four values 0, and the text
// with the own-name prefix in GBK from offset 16, zero-padded through 200 bytes.
TEST_F(ChatTest, TableMessageFrameIsExactlyTheInstruction) {
  Type("你好 abc");
  Enter();
  EXPECT_EQ(Box(), "");
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  // Own seat, all four values 0, the text from offset 16 in GBK, zeros after it.
  const wire::Frame want = FrameOf(19).Seat(kOwnSeat).Gbk(16, "小明说道: 你好 abc", 200);
  EXPECT_EQ(sent[0], want);
}

TEST_F(ChatTest, WhisperCarriesTheAddresseeSeatAndShortPrefix) {
  chat().StartWhisper(2);
  // The box shows the short "你" prefix, while the frame carries the own name and the addressee's
  // seat code in value(1).
  EXPECT_EQ(Box(), "你对老王说: ");
  Type("你对老王说: 出牌吧");
  Enter();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const wire::Frame want = FrameOf(19).Seat(kOwnSeat).Value(1, SeatOf(2)).Gbk(16, "小明对老王说: 出牌吧", 200);
  EXPECT_EQ(sent[0], want);

  // The whisper ends with the send: the next message goes to the table.
  t.fake.scheduler.Advance(1);
  Type("大家好");
  Enter();
  sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ValueOf(sent[0], 1), 0);
  EXPECT_EQ(TextOf(sent[0]), "小明说道: 大家好");
}

// The prefix alone is sent; an empty table message sends nothing.
TEST_F(ChatTest, WhisperWithNoWordsIsStillSent) {
  chat().StartWhisper(1);
  Enter();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(TextOf(sent[0]), "小明对阿强说: ");
  EXPECT_EQ(ValueOf(sent[0], 1), SeatOf(1));
}

// The typed text replaced the whole box, prefix included, so the whisper is dropped.
TEST_F(ChatTest, WhisperPrefixRemovedByTheUserMakesATableMessage) {
  chat().StartWhisper(3);
  Type("算了 hello");
  Enter();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ValueOf(sent[0], 1), 0);
  EXPECT_EQ(TextOf(sent[0]), "小明说道: 算了 hello");
  EXPECT_EQ(chat().WhisperPrefix, "");
}

// Called while the box is unfocused, StartWhisper keeps the words, puts the prefix before them or
// swaps the old one, and requests focus for the box.
TEST_F(ChatTest, StartWhisperKeepsTheWordsAndSwapsAnOldPrefix) {
  t->OnTextFocus(t->view.Chat, false);
  Type("hi 你");
  chat().StartWhisper(1);
  EXPECT_EQ(Box(), "你对阿强说: hi 你");
  chat().StartWhisper(3);
  EXPECT_EQ(Box(), "你对Lily说: hi 你");
  EXPECT_EQ(chat().WhisperSeat, SeatOf(3));
  EXPECT_TRUE(chat().ChatHasFocus);
  EXPECT_EQ(t->scene.focusRequested(), t->view.Chat);
}

TEST_F(ChatTest, LeavingTheTableDropsAWhisperBeingTyped) {
  chat().StartWhisper(2);
  Type(chat().WhisperPrefix + "明天见");
  t->ResetClient();
  EXPECT_EQ(Box(), "");
  EXPECT_EQ(chat().WhisperPrefix, "");
  EXPECT_EQ(chat().WhisperSeat, 0);
}

// Each case restores the login flag and the name, so the cases do not affect each other.
TEST_F(ChatTest, StartWhisperIgnoresSeatsItCannotAddress) {
  struct Case {
    const char* what;
    int v;
    bool loggedIn;
    bool emptyName;
  } cases[] = {{"own seat", 0, true, false},
               {"beyond the table", 4, true, false},
               {"negative", -1, true, false},
               {"seat without a player", 2, true, true},
               {"before the login is confirmed", 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t->st.LoggedIn = c.loggedIn;
    if (c.emptyName) t->st.userinfo[2].name.clear();
    Type("words");
    chat().StartWhisper(c.v);
    EXPECT_EQ(Box(), "words");
    EXPECT_EQ(chat().WhisperPrefix, "");
    EXPECT_EQ(chat().WhisperSeat, 0);
    t->st.LoggedIn = true;
    t->st.userinfo[2].name = kNames[2];
  }
}

// "你对老王说: " is 7 characters. A caret from 0 to 7 lies in or right after the prefix and cancels the
// whisper, keeping the words. Caret 8, or a caret at the end with words typed, leaves the key to
// the box.
TEST_F(ChatTest, BackspaceInsideThePrefixCancelsTheWhisper) {
  struct Case {
    const char* what;
    std::string typed;  // after the prefix
    int caret;          // -1: at the end
    bool cancels;
    std::string box;    // what the box shows when the whisper is cancelled
  } cases[] = {{"only the prefix, caret at the end", "", -1, true, ""},
               {"words, caret at the end", "出牌", -1, false, ""},
               {"words, caret inside the prefix", "出牌", 3, true, "出牌"},
               {"words, caret right after the prefix", "出牌", 7, true, "出牌"},
               {"words, caret one past the prefix", "出牌", 8, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    chat().StartWhisper(2);
    const std::string before = chat().WhisperPrefix + c.typed;
    Type(before);
    chat().ChatCaret = c.caret;
    const bool used = chat().OnKey(kKeyBackspace, false);
    EXPECT_EQ(used, c.cancels);
    if (c.cancels) {
      EXPECT_EQ(Box(), c.box);
      EXPECT_EQ(chat().WhisperPrefix, "");
      EXPECT_EQ(chat().WhisperSeat, 0);
    } else {
      EXPECT_EQ(Box(), before);  // the key is left to the box
      EXPECT_EQ(chat().WhisperPrefix, "你对老王说: ");
    }
    // Clearing the box and the whisper resets the state for the next case.
    Type("");
    chat().WhisperPrefix.clear();
    chat().WhisperSeat = 0;
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ChatTest, EmptyEnterSendsNothingButBlocksEnterFor800ms) {
  Enter();
  EXPECT_TRUE(Sent().empty());  // 0.2 s pass while the pump sends
  t.fake.scheduler.Advance(0.55);
  Type("太快");
  Enter();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Box(), "");
  ASSERT_FALSE(History().empty());
  EXPECT_EQ(History().back(), "（发送消息太快！）");
  // The refused Enter does not restart the gate: it opens 800 ms after the first.
  t.fake.scheduler.Advance(0.1);
  Type("现在");
  Enter();
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(TextOf(sent[0]), "小明说道: 现在");
}

// The first send has emptied the box, so the refused second Enter has nothing to warn about.
TEST_F(ChatTest, ClosedGateWithAnEmptyBoxAddsNoWarning) {
  Type("一");
  Enter();
  Enter();
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(Sent().size(), 1u);
}

// SendChat(false), the button path, sends at once inside the gate without the warning.
TEST_F(ChatTest, SendButtonIgnoresTheGate) {
  Type("一");
  Enter();
  Type("二");
  chat().SendChat(false);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(TextOf(sent[1]), "小明说道: 二");
  EXPECT_TRUE(History().empty());
}

// A spectator's Enter sends nothing, but a phrase goes out.
TEST_F(ChatTest, SpectatorCannotSendWithEnterButCanSendPhrases) {
  t->st.IsSpectator = true;
  Type("看客");
  Enter();
  EXPECT_TRUE(Sent().empty());
  chat().SendPhrase(1, 0);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(TextOf(sent[0]), "小明说道: 大家好");
}

// 100 lines survive a keystroke; at 101 the next text change clears them.
TEST_F(ChatTest, HistoryOverAHundredLinesIsClearedByTheNextKey) {
  auto& lines = El(chat().History).lines;
  lines.assign(100, " x");
  Type("a");
  EXPECT_EQ(History().size(), 100u);
  lines.push_back(" y");
  Type("ab");
  EXPECT_TRUE(History().empty());
}

// A list 2 phrase sets value(0) = 1 (voice), value(2) = 97 ('a') and value(3) = row + 1, the
// layout the receive tests read back. List 1 leaves all values 0.
TEST_F(ChatTest, PhraseFramesForBothLists) {
  struct Case {
    int list, index;
    std::string text;
    int v0, v2, v3;
  } cases[] = {{1, 1, "小明说道: 快点吧", 0, 0, 0},
               {2, 0, "小明说道: 你好！", 1, 97, 1},
               {2, 2, "小明说道: 再见了", 1, 97, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Type("unsent");
    chat().SendPhrase(c.list, c.index);
    EXPECT_EQ(Box(), "");
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][6], kOwnSeat);
    EXPECT_EQ(TextOf(sent[0]), c.text);
    EXPECT_EQ(ValueOf(sent[0], 0), c.v0);
    EXPECT_EQ(ValueOf(sent[0], 1), 0);
    EXPECT_EQ(ValueOf(sent[0], 2), c.v2);
    EXPECT_EQ(ValueOf(sent[0], 3), c.v3);
  }
}

// Row 2 is number 3. With the own codes the name is v + 00 + 20 + 0 + 2 + a3.
TEST_F(ChatTest, VoicePhrasePlaysTheOwnVoiceAndHidesTheWindow) {
  chat().TogglePhrases(2);
  t->OnTextFocus(t->view.Chat, false);
  const auto asked = t->scene.focusRequests();
  t.fake.sound.played.clear();
  chat().SendPhrase(2, 2);
  // v + voice1 + voice2 + sex + voiceSex + "a" + number
  EXPECT_EQ(t.fake.sound.played, (std::vector<std::string>{"v002002a3.wav"}));
  EXPECT_FALSE(t->scene.form(chat().frmPhrase).visible);
  EXPECT_TRUE(chat().ChatHasFocus);
  // Exactly one focus request is added, aimed at the chat box.
  EXPECT_EQ(t->scene.focusRequests(), asked + 1);
  EXPECT_EQ(t->scene.focusRequested(), t->view.Chat);
}

// The whisper prefix is used, value(1) becomes the addressee, value(3) is row 1 + 1, and the
// whisper ends.
TEST_F(ChatTest, PhraseDuringAWhisperGoesToTheAddressee) {
  chat().StartWhisper(1);
  chat().SendPhrase(2, 1);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(TextOf(sent[0]), "小明对阿强说: 出牌呀");
  EXPECT_EQ(ValueOf(sent[0], 1), SeatOf(1));
  EXPECT_EQ(ValueOf(sent[0], 3), 2);
  EXPECT_EQ(chat().WhisperPrefix, "");
}

// The fixture's chat.ini gives list 1 two rows and list 2 three rows. Lists 0 and 3 do not exist.
TEST_F(ChatTest, PhraseRowsOutsideTheListSendNothing) {
  for (auto [list, row] : {std::pair{1, -1}, {1, 2}, {2, 3}, {3, 0}, {0, 0}})
    chat().SendPhrase(list, row);
  for (int row : {-1, 3, 1000}) t->OnListDoubleClick(chat().List2, row);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace orvl::test

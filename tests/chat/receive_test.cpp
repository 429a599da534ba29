// Receiving: the own name, the filter, the history, the status lines, voices and the blink.
#include <random>

#include "chat/chat_fixture.h"

namespace orvl::test {
namespace {

TEST_F(ChatTest, OwnMessageComesBackAsYou) {
  Type("你好");
  Enter();
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_TRUE(History().empty());  // nothing is shown before the server relays it
  Said(kOwnSeat, "小明说道: 你好");
  EXPECT_EQ(History(), (std::vector<std::string>{" 你说道: 你好"}));
  EXPECT_EQ(Status(0), "你说道: 你好");
  EXPECT_EQ(chat().ChatBlink, 0);
}

// Own name "小明" and tag "7" come from the fixture; a tag other than the own one falls back to the
// plain rule, so the name after "[8]" is still replaced.
TEST_F(ChatTest, OwnNameIsReplacedByYou) {
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"阿强对小明说: 小明好", "阿强对你说: 小明好"},           // only the first plain one
      {"[7]小明赢了，[7]小明好运", "你赢了，你好运"},            // every tagged one
      {"系统提示：小明离开", "系统提示：小明离开"},              // notices keep the name
      {"系统提示：[7]小明获得道具", "系统提示：你获得道具"},
      {"[8]小明是别人", "[8]你是别人"},                        // another tag: plain rule
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Seat code of view 1, so each line counts as another player's.
    Said(SeatOf(1), c.in);
    ASSERT_FALSE(History().empty());
    // History lines carry one leading space; status lines do not.
    EXPECT_EQ(History().back(), " " + c.shown);
  }
}

// Each double-byte character counts 2 columns. At 46 columns a line holds 23 of them, so 60
// characters split 23 + 23 + 14.
TEST_F(ChatTest, SixtyDoubleByteCharactersWrapAt46Columns) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += i % 2 ? "牌" : "麻";
  Said(SeatOf(2), sixty);
  const auto lines = History();
  ASSERT_EQ(lines.size(), 3u);
  std::vector<std::size_t> chars;
  for (const auto& l : lines) {
    EXPECT_EQ(l.front(), ' ');
    // Minus 1 for the leading space.
    chars.push_back(text::CharCount(l) - 1);
  }
  EXPECT_EQ(chars, (std::vector<std::size_t>{23, 23, 14}));
  EXPECT_EQ(lines[0].substr(1) + lines[1].substr(1) + lines[2].substr(1), sixty);
  // The status line keeps only the first 45 characters.
  EXPECT_EQ(Status(0), text::LeftChars(sixty, 45));
}

// "ab中cd" at width 3: a=1, b=2, 中 brings the count to 4, which passes 3, so the cut comes after 中
// and that line runs over. "中文" at width 4 reaches 4 exactly and makes no empty second line.
TEST(WrapLines, CutsWhereTheCountReachesOrPassesTheWidth) {
  struct Case {
    const char* what;
    std::string text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"single-byte characters", "abcdefg", 3, {" abc", " def", " g"}},
      {"a double-byte character passing the width", "ab中cd", 3, {" ab中", " cd"}},
      {"exactly the width", "中文", 4, {" 中文"}},
      {"ends at the first NUL", std::string("ab\0cd", 5), 10, {" ab"}},
      {"empty text", "", 46, {}},
      {"width 1 keeps every character", "a中", 1, {" a", " 中"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WrapLines(c.text, c.width), c.lines);
  }
}

TEST_F(ChatTest, ThirdStatusMessagePushesTheFirstOut) {
  Said(SeatOf(1), "一");
  EXPECT_EQ(Status(0), "一");
  EXPECT_EQ(Status(1), "");
  Said(SeatOf(1), "二");
  EXPECT_EQ(Status(0), "一");
  EXPECT_EQ(Status(1), "二");
  Said(SeatOf(1), "三");
  EXPECT_EQ(Status(0), "二");
  EXPECT_EQ(Status(1), "三");
}

// A string of 50 ASCII characters shows the cut to 45 and what happens when the cut is turned off.
TEST_F(ChatTest, AddSysLinePlacesAndCutsItsText) {
  // Line 0 holds a notice of the client, line 1 is still empty: the text goes below it.
  t->view.SetStatusLine(0, "请继续");
  chat().AddSysLine(std::string(50, 'x'));
  EXPECT_EQ(Status(0), "请继续");
  EXPECT_EQ(Status(1), std::string(45, 'x'));
  // Without the cut both lines still move up.
  chat().AddSysLine(std::string(50, 'y'), false);
  EXPECT_EQ(Status(0), std::string(45, 'x'));
  EXPECT_EQ(Status(1), std::string(50, 'y'));
  // Line 1 holding text while line 0 is empty still moves it up.
  t->view.SetStatusLine(0, "");
  chat().AddSysLine("z");
  EXPECT_EQ(Status(0), std::string(50, 'y'));
  EXPECT_EQ(Status(1), "z");
}

// Words are removed in list order in a single pass, case-sensitively. In the 法轮功 case, removing
// the inner word closes the text up into a new match, which stays.
TEST(FilterChat, RemovesBannedWordsExactlyAndInOrder) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"毛泽东和胡锦涛说fuck混蛋", "和说"},
      {"你这王八羔子", "你这"},        // the long insult goes whole, not just its stem
      {"王八蛋", "蛋"},
      {"混x蛋 f-uck", "混x蛋 f-uck"},  // split words stay
      {"FUCK Shit shit", "FUCK Shit "},   // case-sensitive
      {"法法轮功轮功", "法轮功"},       // one pass: the closed-up text is not searched again
      {"淫淫", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterChat(c.in), c.out) << c.in;
}

// Because removal follows list order, a short word listed before a longer word that contains it
// would cut the longer word apart and leave its remainder behind.
TEST(FilterChat, WordListHasLongWordsBeforeTheWordsTheyContain) {
  ASSERT_EQ(kBannedWords.size(), 15u);
  for (std::size_t i = 0; i < kBannedWords.size(); ++i) {
    EXPECT_FALSE(kBannedWords[i].empty());
    for (std::size_t j = i + 1; j < kBannedWords.size(); ++j)
      EXPECT_EQ(kBannedWords[j].find(kBannedWords[i]), std::string_view::npos)
          << kBannedWords[j] << " would lose " << kBannedWords[i] << " first";
  }
}

// Filtering happens before both the history and the status line get the text.
TEST_F(ChatTest, ReceivedTextIsFilteredBeforeItIsShown) {
  Said(SeatOf(3), "Lily说道: 你个王八羔子，shit");
  EXPECT_EQ(History().back(), " Lily说道: 你个，");
  EXPECT_EQ(Status(0), "Lily说道: 你个，");
}

// The values are (flag, 0, letter, number). The file name is v + voice1 + voice2 + sex + voiceSex
// + letter + number; for view 1 that is "00" + "31" + "1" + "3" + "a5".
TEST_F(ChatTest, VoiceLinesOfOtherPlayersOnly) {
  struct Case {
    const char* what;
    int view, flag, letter, number;
    std::vector<std::string> played;
  } cases[] = {
      {"another player's phrase", 1, 1, 'a', 5, {"v003113a5.wav"}},
      {"the own phrase coming back", 0, 1, 'a', 5, {}},
      {"no voice flag", 2, 0, 'a', 5, {}},
      {"a letter that is not a letter", 2, 1, '/', 5, {}},
      {"number 255", 3, 1, 'a', 255, {"v003313a255.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t.fake.sound.played.clear();
    t.Receive(FrameOf(19).Seat(SeatOf(c.view)).Values(c.flag, 0, c.letter, c.number).Gbk(16, "你好！", 200));
    t.Ticks(2);
    EXPECT_EQ(t.fake.sound.played, c.played);
  }
}

// Both damaged codes come out as "00" in the name, giving v + 00 + 00 + 1 + 3 + a2.
TEST_F(ChatTest, DamagedVoiceCodesNeverReachTheFileName) {
  t->st.userinfo[1].voice1 = "../";
  t->st.userinfo[1].voice2 = "x";
  t.Receive(FrameOf(19).Seat(SeatOf(1)).Values(1, 0, 'a', 2).Gbk(16, "hi", 200));
  t.Ticks(2);
  EXPECT_EQ(t.fake.sound.played, (std::vector<std::string>{"v000013a2.wav"}));
}

// Only a line from another seat sets the blink counter, here to 8.
TEST_F(ChatTest, OtherPlayersMessageStartsTheChatButtonBlink) {
  Said(kOwnSeat, "小明说道: 1");
  EXPECT_EQ(chat().ChatBlink, 0);
  Said(SeatOf(2), "老王说道: 2");
  EXPECT_EQ(chat().ChatBlink, 8);
}

TEST_F(ChatTest, ArbitraryChatFramesNeverCrash) {
  // A fixed seed keeps the 300 random frames the same on every run.
  std::mt19937 rng(11);
  for (int n = 0; n < 300; ++n) {
    FrameOf f(19);
    // Offsets 236..239 stay zero, so every frame remains a chat line and never a props message.
    // The other bytes from the seat byte to 259 are random.
    for (std::size_t i = 6; i < 260; ++i)
      if (i < 236 || i > 239) f.Byte(i, static_cast<std::uint8_t>(rng()));
    t.Receive(f);
    t.Ticks(2);
  }
  t.Ticks(4);
  EXPECT_FALSE(t->Ended());
  EXPECT_FALSE(History().empty());
  // However much random text arrives, the status line stays within 45 characters.
  EXPECT_LE(text::CharCount(Status(1)), 45u);
}

}  // namespace
}  // namespace orvl::test

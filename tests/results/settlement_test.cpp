#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "results/results.h"
#include "results_fixture.h"

namespace orvl::test {
namespace {

using Lines = std::vector<std::string>;
const std::string kSep = "--------------------------";

class Settlement : public ResultsTest {};

// A self-drawn win with the 201 pattern, a dealer on a streak of 12 who pays, and a
// responsibility: the whole sheet of the winner and of the dealer, line by line.
TEST_F(Settlement, SelfDrawnWinSheetLineByLine) {
  SettleSpec win{.items = {{4, 201}, {16, 1}}, .handScore = 300, .huTotal = 30};
  // Title "雀圣" as lead/trail byte pairs at items 31..34.
  win.items.insert({{31, 0xC8}, {32, 0xB8}, {33, 0xCA}, {34, 0xA5}});
  SettleSpec other{.handScore = -100, .huTotal = -10};
  SettleSpec dealer = other;
  dealer.items = {{14, 1}, {17, 12}};
  SettleSpec bao = other;
  bao.items = {{13, 2}};
  dealer.feePercent = 9;  // only the fourth frame's percentage counts
  t->st.userinfo[2].coins = 1000;
  Hand(0, {win, other, dealer, bao});

  EXPECT_EQ(Sheet(0), (Lines{"   房间底金:  10", " ", "初始：1000金币", " ",
                             "  碰  碰  胡   + 3", "  清  一  色   + 5", "  一  条  龙   + 5",
                             "  屁      胡   + 1", " ", " ", kSep, "  自      摸   + 2", kSep,
                             " ", "胡牌总分：30金币", " ", "=======================", " ",
                             "总分：30金币", "服务费5%", " ", " ", "最终分：300金币"}));
  EXPECT_EQ(Sheet(2), (Lines{"   房间底金:  10", " ", "初始：1000金币", " ",
                             "  连  庄12次   + 36", " ", " ", " ", " ", " ", kSep, "  ", kSep,
                             " ", "胡牌总分：-10金币", " ", "=======================", " ",
                             "总分：-10金币", " ", " ", " ", "最终分：-100金币"}));
  EXPECT_TRUE(Has(3, "  反      包"));
  EXPECT_EQ(Sheet(4), Lines{"最终分：300金币"});
  EXPECT_EQ(Sheet(6), Lines{"最终分：-100金币"});

  const auto& st = t->st;
  EXPECT_EQ(st.userinfo[0].coins, 1300u);
  EXPECT_EQ(st.userinfo[2].coins, 900u);
  EXPECT_EQ(st.userinfo[0].wins, 1);
  EXPECT_EQ(st.userinfo[0].losses, 0);
  EXPECT_EQ(st.userinfo[1].losses, 1);
  EXPECT_EQ(st.userinfo[0].title, "雀圣");
  EXPECT_EQ(Elem("Level(0)").caption, "雀圣");
  EXPECT_EQ(Elem("Cash(2)").caption, "900金币");
  EXPECT_EQ(Elem("frmHero.Num").lines, Lines{"           1"});
  EXPECT_EQ(Elem("frmHero.Grade(0)").lines, Lines{"      300金币"});
  EXPECT_EQ(Elem("frmHero.Grade(1)").lines, Lines{"     -100金币"});
  EXPECT_EQ(Elem("frmHero.sumScore(1)").caption, "-100金币");
  // Shown centred over the table, local player magenta, the winner blue in its place.
  EXPECT_TRUE(ScoreForm().visible);
  const auto& g = t->geometry;
  EXPECT_EQ(ScoreForm().rect.x, g.windowX + g.tableX + (g.tableW - 640) / 2);
  EXPECT_EQ(Elem("frmScore.State(0)").foreColor, kBoardBlue);
  EXPECT_EQ(Elem("frmScore.ID(1)").foreColor, kBoardRed);
  // The continue prompt and its countdown.
  EXPECT_EQ(StatusLine(0), "请点击【继续】按钮继续游戏！");
  EXPECT_EQ(StatusLine(1), "游戏将在15秒内开始");
  EXPECT_TRUE(t->betweenHands.ContinueBeat.running);
  EXPECT_TRUE(Elem("Number").visible);
  EXPECT_FALSE(t->view.AnNiuPressed[2]);
  EXPECT_FALSE(t->st.InHand);
}

TEST_F(Settlement, ConsecutiveKongReplacementWin) {
  SettleSpec win{.items = {{11, 1}, {18, 3}}, .handScore = 90, .huTotal = 9};
  SettleSpec dealer{.items = {{14, 1}}, .handScore = -30, .huTotal = -3};
  SettleSpec other{.handScore = -30, .huTotal = -3};
  Hand(1, {other, win, dealer, other});
  EXPECT_TRUE(Has(1, "  3连杠 杠开   + 11"));
  EXPECT_FALSE(Has(1, "  自      摸   + 2"));
  EXPECT_FALSE(Has(1, "  吃      炮"));
  for (int v = 0; v < 4; ++v) EXPECT_TRUE(Has(v, "  赢  家  杠  开")) << v;
  // A kong replacement win makes the dealer pay: the dealer line carries points.
  EXPECT_TRUE(Has(2, "  庄      家   + 3"));
}

TEST_F(Settlement, RobbingAKongAndWinningOnADiscard) {
  // The winner robbed the kong of the player at ViewSeat 2.
  SettleSpec win{.items = {{10, SeatOf(2)}}, .handScore = 60, .huTotal = 6};
  SettleSpec robbed{.items = {{16, 1}}, .handScore = -60, .huTotal = -6};
  SettleSpec none{};
  Hand(3, {none, none, robbed, win});
  EXPECT_TRUE(Has(3, "  抢      杠 "));
  EXPECT_FALSE(Has(3, "  吃      炮"));
  EXPECT_TRUE(Has(2, "  坐  飞  机"));
  EXPECT_TRUE(Has(2, "  点      炮"));
  EXPECT_FALSE(Has(0, "  坐  飞  机"));

  // The next hand: a plain win on a discard.
  t->st.juNum = 2;
  Hand(0, {SettleSpec{.handScore = 5, .huTotal = 1}, SettleSpec{.items = {{16, 1}}, .handScore = -5},
           none, none});
  EXPECT_TRUE(Has(0, "  吃      炮"));
  EXPECT_TRUE(Has(1, "  点      炮"));
}

TEST_F(Settlement, CoinsStopAtZeroAndPointsAtOne) {
  t->st.userinfo[1].coins = 50;
  t->st.userinfo[1].points = 20;
  t->st.userinfo[2].points = 100;
  Hand(0, {SettleSpec{.handScore = 300, .huTotal = 30}, SettleSpec{.handScore = -100},
           SettleSpec{.handScore = -100}, SettleSpec{.handScore = -100}});
  EXPECT_EQ(t->st.userinfo[1].coins, 0u);
  EXPECT_EQ(t->st.userinfo[1].points, 1u);
  EXPECT_EQ(t->st.userinfo[2].points, 0u);  // a sum of exactly 0 is not negative
}

// The multipliers come from the hand start (dice and their doubling flag) and the table's
// wealth multiple on the profile; the sheet shows and applies them, and the records file
// keeps the same lines.
TEST_F(Settlement, MultipliersFromTheHandStartReachTheSheetAndTheRecords) {
  struct Case {
    int wealth;              // 0: the table plays without it
    std::array<int, 4> dice;
    bool doubling;
    int capItem;
    bool allZero;
    Lines expectedTail;  // the winner's lines from "=======================" on
  };
  const Case cases[] = {
      {2, {3, 4, 2, 5}, true, 1, false,
       {"=======================", "  小计:30金币", "  骰子加倍 ×7", "  财富加倍 ×2", " ",
        "总分：420金币", "服务费5%", " ", "  封顶", "最终分：300金币"}},
      // Dice alone: a subtotal, but no cap without the wealth multiple.
      {0, {1, 1, 6, 6}, true, 1, false,
       {"=======================", "  小计:30金币", "  骰子加倍 ×12", " ", "总分：360金币",
        "服务费5%", " ", " ", "最终分：300金币"}},
      {2, {1, 2, 3, 4}, false, 1, false,
       {"=======================", "  小计:30金币", "  财富加倍 ×2", " ", "总分：60金币",
        "服务费5%", " ", " ", "最终分：300金币"}},
      {0, {1, 2, 3, 4}, false, 1, false,
       {"=======================", " ", "总分：30金币", "服务费5%", " ", " ", "最终分：300金币"}},
      {2, {3, 4, 2, 5}, true, 0, true, {"=======================", " ", " ", " ", "最终分：0金币"}},
  };
  for (const auto& c : cases) {
    const int hand = t->st.juNum + 1;
    SCOPED_TRACE(hand);
    const int score = c.allZero ? 0 : 300;
    const int before = t->st.userinfo[2].losses;
    PlayedHand(c.wealth, c.dice, c.doubling, 0,
               {SettleSpec{.items = {{63, c.capItem}}, .handScore = score, .huTotal = c.allZero ? 0 : 30},
                SettleSpec{.handScore = -score}, SettleSpec{.handScore = -score},
                SettleSpec{.handScore = -score}});
    ASSERT_EQ(t->st.juNum, hand);
    const auto& l = Sheet(0);
    auto at = std::find(l.begin(), l.end(), "=======================");
    ASSERT_NE(at, l.end());
    EXPECT_EQ(Lines(at, l.end()), c.expectedTail);
    EXPECT_EQ(Recorded(hand, 0), l);
    // Even an all-zero hand counts a loss for everybody but the winner.
    EXPECT_EQ(t->st.userinfo[2].losses, before + 1);
  }
}

TEST_F(Settlement, PropsRewardLinesAndTheirColour) {
  struct Case {
    std::string text;
    Lines shown;
    std::uint32_t colour;  // scene colour of the list afterwards
  };
  const Case cases[] = {
      {"12345", {"12345"}, sheet::SwapRB(12345)},           // short: whole, still a colour
      {"宝箱奖励00000255|再来", {"宝箱奖励", "再来"}, 0xFF0000},  // Windows red
      {"abc", {"abc"}, kBoardBlue},                           // no colour: the winner's blue
      {"礼物xxxxxxxx", {"礼物xxxxxxxx"}, kBoardBlue},         // a tail that is no number stays
  };
  int hand = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    t->st.juNum = ++hand;
    t->results.PropScoreText[0] = c.text;
    t->results.PropScore[0] = 50;
    const double total = t->results.MatchTotal[0];
    Hand(0, {SettleSpec{.handScore = 10, .huTotal = 1}, SettleSpec{.handScore = -10},
             SettleSpec{}, SettleSpec{}});
    const auto& l = Sheet(0);
    auto at = std::find(l.begin(), l.end(), "最终分：10金币");
    ASSERT_NE(at, l.end());
    Lines after(at + 1, l.end());
    Lines expected{" "};
    expected.insert(expected.end(), c.shown.begin(), c.shown.end());
    expected.push_back(" ");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Elem("frmScore.State(0)").foreColor, c.colour);
    EXPECT_EQ(Sheet(4), Lines{"最终分：60金币"});
    EXPECT_EQ(t->results.MatchTotal[0], total + 60);
    EXPECT_TRUE(t->results.PropScoreText[0].empty());
    EXPECT_EQ(t->results.PropScore[0], 0);
  }
}

TEST_F(Settlement, NoWinnerMeansNoWinKindLinesAndNoCounters) {
  SettleSpec a{.items = {{11, 1}, {14, 1}}, .handScore = 20, .huTotal = 2};
  SettleSpec b{.items = {{10, 4}, {16, 1}}, .handScore = -20};
  Hand(-1, {a, b, SettleSpec{}, SettleSpec{}});
  for (int v = 0; v < 4; ++v) {
    for (const char* kind : {"  自      摸   + 2", "  吃      炮", "  点      炮", "  赢  家  杠  开",
                             "  抢      杠 ", "  坐  飞  机", "  杠      开   + 5"})
      EXPECT_FALSE(Has(v, kind)) << v << kind;
    EXPECT_EQ(t->st.userinfo[static_cast<std::size_t>(v)].wins, 0);
    EXPECT_EQ(t->st.userinfo[static_cast<std::size_t>(v)].losses, 0);
  }
  EXPECT_TRUE(Has(0, "  庄      家"));  // a dealer without a winner earns nothing
  EXPECT_EQ(t->st.userinfo[0].coins, 1020u);
}

TEST_F(Settlement, DrawnHandFromInstructionNine) {
  t->results.SetBoardPlayer(1, "nickR", 12);
  const auto before = t->st.userinfo;
  HandResults({0, 0, 0, 0});
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(Sheet(v), Lines{"      黄  庄"});
    EXPECT_EQ(Sheet(v + 4), Lines{"最终分：0金币"});
    EXPECT_EQ(Elem("frmHero.Grade(" + std::to_string(v) + ")").lines, Lines{"        0金币"});
    EXPECT_EQ(t->st.userinfo[static_cast<std::size_t>(v)].coins, before[static_cast<std::size_t>(v)].coins);
    EXPECT_EQ(t->st.userinfo[static_cast<std::size_t>(v)].losses, 0);
  }
  EXPECT_EQ(Elem("frmScore.ID(1)").caption, "nickR");
  EXPECT_EQ(Elem("frmScore.ID(1)").foreColor, kBoardRed);
  EXPECT_NE(Elem("frmScore.Tou(1)").picture, 0);
  EXPECT_TRUE(ScoreForm().visible);
  EXPECT_FALSE(t->HoldDepartures);
  EXPECT_TRUE(t->betweenHands.ContinueBeat.running);
}

TEST_F(Settlement, UntrustedFramesNeverReadOutside) {
  // A seat code that is no seat, a kong robbed from "seat" 0x30, absurd amounts.
  Feed(FrameOf(9).Seat(0).Value(1, 0).LE(16, 8, 0x8000000000000000ull));
  SettleSpec wild{.items = {{10, 0x30}, {3, 255}, {4, 255}, {17, 255}, {18, 255}, {13, 200}},
                  .handScore = std::numeric_limits<std::int64_t>::min()};
  t->hand.WinnerSeat = 7;  // out of range: treated as nobody
  // Codes of several seats (3, 15) are refused; the four others make the settlement.
  for (int seat : {0, 3, 15, 8, 1, 2}) Feed(SettlementFrame(seat, wild));
  EXPECT_FALSE(t->Ended());
  EXPECT_EQ(t->st.userinfo[0].coins, 0u);
}

}  // namespace
}  // namespace orvl::test

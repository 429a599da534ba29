/*
 * Exercises the result boards on a ResultsTest client. The Hero list grows one row per hand, and
 * its lists select rows together. A row opens that hand's record in the Score window. The Score
 * window opens and closes by button and by its close image, and the Information window is placed
 * by seat. Player profiles fill the seat boxes, and leaving the table clears the boards and
 * removes info.qm. WonHand and DrawnHand set juNum before feeding a hand, and the boards and the
 * records file take the hand number from it.
 */
#include <gtest/gtest.h>

#include "results_fixture.h"

namespace orvl::test {
namespace {

using Lines = std::vector<std::string>;

class Boards : public ResultsTest {
 protected:
  // View 0 wins score and view 1 loses the same amount, while views 2 and 3 get empty settlements.
  // The hand is fed with winner seat 0.
  void WonHand(int n, std::int64_t score) {
    t->st.juNum = n;
    Hand(0, {SettleSpec{.handScore = score, .huTotal = 1}, SettleSpec{.handScore = -score},
             SettleSpec{}, SettleSpec{}});
  }
  // Feeds only the results frames, all zero, with no settlement frames.
  void DrawnHand(int n) {
    t->st.juNum = n;
    HandResults({0, 0, 0, 0});
  }
  table::ElemId Id(const std::string& name) { return t->scene.Find(name); }
};

TEST_F(Boards, HeroListsGrowOneRowPerHandAndOpenTheirHand) {
  WonHand(1, 40);
  EXPECT_EQ(Elem("frmHero.Num").lines.size(), 1u);
  DrawnHand(2);
  EXPECT_EQ(Elem("frmHero.Num").lines.size(), 2u);
  WonHand(3, 70);
  // Hand numbers and scores are right-aligned in 12-character lines. The drawn hand shows 0 coins,
  // and the totals add up to 40 + 70 = 110 for view 0 and -110 for view 1.
  EXPECT_EQ(Elem("frmHero.Num").lines, (Lines{"           1", "           2", "           3"}));
  EXPECT_EQ(Elem("frmHero.Grade(0)").lines, (Lines{"       40金币", "        0金币", "       70金币"}));
  for (int k = 1; k < 4; ++k)
    EXPECT_EQ(Elem("frmHero.Grade(" + std::to_string(k) + ")").lines.size(), 3u);
  EXPECT_EQ(Elem("frmHero.sumScore(0)").caption, "110金币");
  EXPECT_EQ(Elem("frmHero.sumScore(1)").caption, "-110金币");

  // A row chosen in one list is chosen in all five.
  t->OnListSelect(Id("frmHero.Grade(2)"), 1);
  for (const char* l : {"frmHero.Num", "frmHero.Grade(0)", "frmHero.Grade(3)"})
    EXPECT_EQ(Elem(l).selected, 1) << l;

  // Double-clicking a row opens that hand in the Score window.
  t->results.HideScoreBoard();
  // Row 0 is hand 1 (40 coins), row 1 is the drawn hand 2, and row 2 is hand 3 (70 coins).
  // Double-clicking any of the five lists opens the hand of that row.
  t->OnListDoubleClick(Id("frmHero.Num"), 0);
  EXPECT_TRUE(ScoreForm().visible);
  EXPECT_EQ(Elem("frmScore.State(4)").lines, Lines{"最终分：40金币"});
  t->OnListDoubleClick(Id("frmHero.Grade(1)"), 1);
  EXPECT_EQ(Elem("frmScore.State(0)").lines, Lines{"      黄  庄"});
  t->OnListDoubleClick(Id("frmHero.Grade(3)"), 2);
  EXPECT_EQ(Elem("frmScore.State(4)").lines, Lines{"最终分：70金币"});
}

TEST_F(Boards, ScoreButtonShowsTheLastHandWithAResult) {
  WonHand(1, 40);
  t->results.HideScoreBoard();
  // Hand 2 has started; its result has not arrived: the button shows hand 1.
  t->st.juNum = 2;
  t->scene[t->results.score.State[4]].lines = {"stale"};
  t->results.ToggleScoreBoard();
  EXPECT_TRUE(ScoreForm().visible);
  EXPECT_EQ(Elem("frmScore.State(4)").lines, Lines{"最终分：40金币"});
  t->results.ToggleScoreBoard();
  EXPECT_FALSE(ScoreForm().visible);

  // The close image hides it; it lights up under the pointer.
  t->results.ToggleScoreBoard();
  const auto& close = Elem("frmScore.imgClose");
  const int form = t->results.score.form;
  // Hover swaps the close image to its lit design, and a left press on it hides the form.
  t->OnMouseMove(form, close.rect.x + 2, close.rect.y + 2);
  EXPECT_EQ(Elem("frmScore.imgClose").design, "board_close_lit");
  t->OnMouseDown(form, close.rect.x + 2, close.rect.y + 2, MouseButton::Left);
  EXPECT_FALSE(ScoreForm().visible);

  t->results.ToggleHeroBoard();
  EXPECT_TRUE(HeroForm().visible);
  EXPECT_EQ(HeroForm().caption, "英雄榜");
  // The Hero form carries its caption and opacity 200 when toggled on, and a second toggle hides
  // it.
  EXPECT_EQ(HeroForm().opacity, 200);
  t->results.ToggleHeroBoard();
  EXPECT_FALSE(HeroForm().visible);
}

// The Hero window moves by its background, captions, names and avatars; a press on a list
// or on the close image is theirs.
TEST_F(Boards, HeroWindowDragsByItsWordsAndFaces) {
  const int form = t->results.hero.form;
  auto drags = [&](const std::string& name) {
    const auto r = Elem(name).rect;
    return t->scene.DragsForm(r.x + r.w / 2, r.y + r.h / 2, form);
  };
  // A press at 640, 440 on the Hero form lands on its background, which drags the form.
  EXPECT_TRUE(t->scene.DragsForm(640, 440, form));  // the background
  for (const char* name : {"frmHero.lblDetail", "frmHero.lblTotal", "frmHero.ID(0)", "frmHero.ID(3)",
                           "frmHero.Tou(1)", "frmHero.Tou(2)"})
    EXPECT_TRUE(drags(name)) << name;
  for (const char* name : {"frmHero.Num", "frmHero.Grade(0)", "frmHero.imgClose"}) EXPECT_FALSE(drags(name)) << name;
  // The Score window's lists and names are its own.
  const auto id = Elem("frmScore.ID(0)").rect;
  EXPECT_FALSE(t->scene.DragsForm(id.x + 1, id.y + 1, t->results.score.form));
}

TEST_F(Boards, InformationWindowForASeat) {
  auto& u = t->st.userinfo[2];
  u.sex = 1;
  u.location = "杭州";
  u.points = 77;
  u.credit = 5;
  u.logins = 12;
  u.disconnects = 1;
  u.wins = 3;
  u.losses = 4;
  const int form = t->results.information.form;
  t->results.ShowInformation(2);
  const auto& f = t->scene.form(form);
  ASSERT_TRUE(f.visible);
  const auto& g = t->geometry;
  // For seat 2 the form sits at the window and table origin plus a third of the table width, and
  // 0.11 of the table height down. Seat 0 uses 0.42 instead, as checked at the end.
  EXPECT_EQ(f.rect.x, g.windowX + g.tableX + table::Round(g.tableW / 3.0));
  EXPECT_EQ(f.rect.y, g.windowY + g.tableY + table::Round(0.11 * g.tableH));
  Lines values;
  for (int r = 0; r < 9; ++r) values.push_back(Elem("frmInformation.Value(" + std::to_string(r) + ")").caption);
  // The nine values run in order: nickname, sex (1 shown as 男), location, points, credit, logins,
  // disconnects, wins and losses.
  EXPECT_EQ(values, (Lines{"nickM", "男", "杭州", "77", "5", "12", "1", "3", "4"}));
  EXPECT_EQ(Elem("frmInformation.Caption(1)").caption, "性    别");

  // While shown, another seat changes nothing; a seat without a nickname never shows.
  t->results.ShowInformation(1);
  EXPECT_EQ(Elem("frmInformation.Value(0)").caption, "nickM");
  t->results.HideInformation();
  t->st.userinfo[3].name.clear();
  t->results.ShowInformation(3);
  EXPECT_FALSE(t->scene.form(form).visible);
  t->results.ShowInformation(0);
  EXPECT_EQ(t->scene.form(form).rect.y, g.windowY + g.tableY + table::Round(0.42 * g.tableH));
}

TEST_F(Boards, ProfilesAndLeavingTheTable) {
  auto& u = t->st.userinfo[1];
  u.face = "w3";
  u.tag = "VIP";
  u.coins = 88;
  u.title = "高手";
  t->results.ShowPlayer(1);
  EXPECT_EQ(Elem("Nid(1)").caption, "[VIP] nickR");
  EXPECT_EQ(Elem("Cash(1)").caption, "88金币");
  EXPECT_EQ(Elem("Level(1)").caption, "高手");
  EXPECT_EQ(Elem("frmHero.ID(1)").caption, "nickR");
  // Face "w3" gives TouIds index 12 on both the Score and Hero avatars, as in the portrait test.
  EXPECT_EQ(Elem("frmScore.Tou(1)").picture, t->view.ids.TouIds[12]);
  EXPECT_EQ(Elem("frmHero.Tou(1)").picture, t->view.ids.TouIds[12]);

  WonHand(1, 40);
  t->results.ShowHeroBoard();
  ASSERT_TRUE(std::filesystem::exists(t->ProgramFile("info.qm")));
  // ResetClient empties the lists and captions, hides the Hero form and deletes the info.qm that
  // ShowHeroBoard left after the hand.
  t->ResetClient();
  EXPECT_TRUE(Elem("frmHero.Num").lines.empty());
  EXPECT_TRUE(Elem("frmScore.State(0)").lines.empty());
  EXPECT_EQ(Elem("frmScore.ID(1)").caption, "");
  EXPECT_FALSE(HeroForm().visible);
  EXPECT_FALSE(std::filesystem::exists(t->ProgramFile("info.qm")));
}

}  // namespace
}  // namespace orvl::test

/*
 * Checks the per-hand record file info.qm, an INI file read back as GBK. Each hand is section
 * "juNum:n". It holds player names and portrait indexes, a line count per list, each line wrapped
 * in "@", and each list's colour. Saving then loading must restore the sheets exactly. Nicknames
 * with line breaks must not add sections or keys. Damaged or missing entries load as far as they
 * can. SetSheet writes straight into a Score list so that SaveHandRecord has known lines to store.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "results_fixture.h"
#include "wire/gbk.h"

namespace orvl::test {
namespace {

using Lines = std::vector<std::string>;

class Records : public ResultsTest {
 protected:
  void SetSheet(int list, Lines lines) {
    t->scene[t->results.score.State[static_cast<std::size_t>(list)]].lines = std::move(lines);
  }
  // The file is read as bytes and converted from GBK, so the finds below can use UTF-8 text.
  std::string FileText() {
    std::ifstream in(t->ProgramFile("info.qm"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return text::GbkToUtf8(s.str());
  }
};

TEST_F(Records, RoundTripKeepsSpacesDropsAtSignsAndShortensLists) {
  auto& r = t->results;
  r.SetBoardPlayer(0, "甲 乙", 3);
  r.SetBoardPlayer(2, "丙", 14);
  SetSheet(0, {"  padded  ", "a@b", " ", "最终分：-5金币"});
  SetSheet(2, Lines(15, "x"));
  SetSheet(5, {"最终分：0金币"});
  t->scene[r.score.State[1]].foreColor = 0xFF0000;  // red in the scene
  r.SaveHandRecord(3);

  const std::string file = FileText();
  EXPECT_NE(file.find("[juNum:3]"), std::string::npos);
  EXPECT_NE(file.find("name( 0 )=甲 乙"), std::string::npos);
  EXPECT_NE(file.find("PicIndex( 2 )=14"), std::string::npos);
  // The "@" wrapping keeps the leading and trailing spaces. An "@" inside a line is dropped on
  // load, so "a@b" comes back as "ab".
  EXPECT_NE(file.find("count( 0 )( 0 )=@  padded  @"), std::string::npos);
  EXPECT_NE(file.find("count( 2 )=15"), std::string::npos);
  EXPECT_NE(file.find("count( 2 )( 14 )=@x@"), std::string::npos);
  // The colour is stored with its bytes reversed: scene 0xFF0000 is written as 0x0000FF = 255 and
  // loads back as 0xFF0000.
  EXPECT_NE(file.find("count( 1 ) ForeColor=255"), std::string::npos);  // Windows red

  // Hand 4 has shorter lists; loading hand 4 after hand 3 leaves exactly its lines.
  SetSheet(2, {"one", "two", "three"});
  t->scene[r.score.State[1]].foreColor = 0;
  r.SaveHandRecord(4);
  r.ClearBoards();
  r.LoadHandRecord(3);
  // Loading hand 4 after hand 3 replaces list 2's 15 lines with exactly 3, and its colour 0
  // replaces hand 3's red.
  EXPECT_EQ(Elem("frmScore.State(0)").lines, (Lines{"  padded  ", "ab", " ", "最终分：-5金币"}));
  EXPECT_EQ(Elem("frmScore.State(2)").lines.size(), 15u);
  EXPECT_EQ(Elem("frmScore.ID(0)").caption, "甲 乙");
  EXPECT_EQ(Elem("frmScore.Tou(2)").picture, t->view.ids.TouIds[14]);
  EXPECT_EQ(Elem("frmScore.State(1)").foreColor, 0xFF0000u);
  r.LoadHandRecord(4);
  EXPECT_EQ(Elem("frmScore.State(2)").lines, (Lines{"one", "two", "three"}));
  EXPECT_EQ(Elem("frmScore.State(1)").foreColor, 0u);
  EXPECT_EQ(Elem("frmScore.State(5)").lines, Lines{"最终分：0金币"});
}

TEST_F(Records, ANameWithLineBreaksForgesNothing) {
  // A nickname made to add a section and a key to the records file.
  Feed(Profile({.seat = SeatOf(1), .name = "坏\r\n[juNum:9]\r\nname( 0 )=伪"}));
  PlayedHand(0, {1, 2, 3, 4}, false, 0, {});
  const std::string file = FileText();
  // Each CR and each LF becomes a space, so the forged section and key stay inside the value of
  // name( 1 ) on a single line.
  EXPECT_NE(file.find("name( 1 )=坏  [juNum:9]  name( 0 )=伪\r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("\n[juNum:9]"), std::string::npos) << file;
  EXPECT_EQ(file.find("\nname( 0 )=伪"), std::string::npos) << file;
}

TEST_F(Records, DamagedFilesLoadWhatTheyCan) {
  auto& r = t->results;
  IniFile ini;
  ini.INIFileName = t->ProgramFile("info.qm");
  ini.WriteIniKey("juNum:7", "name( 1 )", "乙");
  ini.WriteIniKey("juNum:7", "PicIndex( 0 )", "12");
  ini.WriteIniKey("juNum:7", "PicIndex( 1 )", "x");  // keeps the index before: 12
  ini.WriteIniKey("juNum:7", "count( 0 )", "3");
  ini.WriteIniKey("juNum:7", "count( 0 )( 1 )", "@@");
  ini.WriteIniKey("juNum:7", "count( 1 )", "99999999999");
  ini.WriteIniKey("juNum:7", "count( 0 ) ForeColor", "red");
  // count( 2 ) is missing: loading stops there, lists 2..7 and the colours stay.
  SetSheet(3, {"kept"});
  t->scene[r.score.State[0]].foreColor = 0x123456;

  r.LoadHandRecord(7);
  EXPECT_EQ(Elem("frmScore.ID(1)").caption, "乙");
  EXPECT_EQ(Elem("frmScore.ID(0)").caption, "");
  EXPECT_EQ(Elem("frmScore.Tou(1)").picture, t->view.ids.TouIds[12]);
  EXPECT_EQ(Elem("frmScore.State(0)").lines, (Lines{" ", "", " "}));
  EXPECT_LE(Elem("frmScore.State(1)").lines.size(), 2000u);
  // count( 2 ) is missing, so lists 2 onward keep their lines and no colour is read. That leaves
  // list 0's colour 0x123456 despite "red".
  EXPECT_EQ(Elem("frmScore.State(3)").lines, Lines{"kept"});
  EXPECT_EQ(Elem("frmScore.State(0)").foreColor, 0x123456u);

  // Hand 0 and a hand that was never written change nothing.
  r.LoadHandRecord(0);
  r.LoadHandRecord(42);
  EXPECT_EQ(Elem("frmScore.State(3)").lines, Lines{"kept"});
}

}  // namespace
}  // namespace orvl::test

/*
 * Checks that the table scene is built with every named element, that elements sit at their
 * expected coordinates at both the large and small table scales, and that the button bar and tile
 * images start up as expected. Each test starts its own table through StartedTable, reads elements
 * by name through Elem or At, and compares rectangles, pictures and z-order. Control arrays are
 * addressed as "base(index)", so a missing index shows up as an unknown name.
 */
#include <gtest/gtest.h>

#include "table_fixture.h"

namespace orvl::test {
namespace {

using table::Rect;

struct XY {
  int x, y;
};

// Compares only the top-left corner and streams the name into both checks, so a failure tells
// which element moved.
void ExpectAt(TestClient& t, const std::string& name, XY p) {
  const Rect r = At(t, name);
  EXPECT_EQ(r.x, p.x) << name;
  EXPECT_EQ(r.y, p.y) << name;
}

TEST(TableLayout, EveryNamedElementExists) {
  auto t = StartedTable(false);
  std::vector<std::string> names = {
      "Pic1",     "Quelm",     "QM_Image",  "Time_Img",  "Number",     "ZhiNan",   "Words",
      "Host",     "Zhuang",    "imgBeishu", "lblDifen",  "Imgwealth",  "lbwealth", "Lbchat",
      "Chat",     "imgLocation", "Location", "imgword1", "imgword2",   "Bank",     "Bird",
      "WebBrowser1", "WebBrowser2", "ImgShuffle", "LblShuffle"};
  // Adds "base(from)" through "base(to)" inclusive, so ("Tou", 0, 3) adds four names.
  auto array = [&](const char* base, int from, int to) {
    for (int i = from; i <= to; ++i) names.push_back(std::string(base) + "(" + std::to_string(i) + ")");
  };
  // MJ_Image 0..135 gives the 136 tile images, while ImgKuang below starts at 1 and has no index
  // 0.
  array("MJ_Image", 0, 135), array("Tou", 0, 3), array("Nid", 0, 3), array("Cash", 0, 3);
  array("Level", 0, 3), array("OK", 0, 3), array("AnNiu", 0, 8), array("Operation", 0, 4);
  array("Chi", 0, 5), array("Gang", 0, 4), array("Speak", 0, 2), array("tsSpeak", 0, 2);
  array("Sai_Image", 0, 1), array("imgsezi", 0, 1), array("lbfont", 0, 2), array("Sysmsg", 0, 1);
  array("ImgKuang", 1, 3), array("PicLocal", 0, 3), array("ImgShow", 0, 3), array("imgKoupai", 0, 1);
  array("DiceCache", 0, 15);
  // Every listed name must resolve in the scene, and the name is streamed so the missing one is
  // reported.
  for (const auto& n : names) EXPECT_NE((*t)->scene.Find(n), table::kNoElem) << n;
  // Dice cache holds the sixteen dice pictures.
  EXPECT_EQ(Elem(*t, "DiceCache(0)").picture, 161);
  // The sixteen cache pictures run consecutively: 161 + 15 = 176.
  EXPECT_EQ(Elem(*t, "DiceCache(15)").picture, 176);
  EXPECT_EQ(Elem(*t, "Quelm").design, "wild_tile_box");
  EXPECT_EQ(Elem(*t, "Time_Img").design, "clock");
}

TEST(TableLayout, ElementsSitInTheirPlacesAtBothScales) {
  // Each case is checked only at the scale its small flag names, so one table can hold both
  // scales' expectations.
  struct Case {
    bool small;
    const char* name;
    XY at;
  } cases[] = {
      // Dice multiple and first small die; the small-scale values are ties or near-ties.
      {false, "lblDifen", {956, 136}},
      {false, "imgsezi(0)", {918, 105}},
      {false, "imgsezi(1)", {948, 105}},
      {true, "lblDifen", {755, 112}},  // (754.875, 112.5)
      {true, "imgsezi(0)", {717, 82}},  // (717.1875, 81.9375)
      {true, "imgsezi(1)", {744, 82}},
      {false, "Imgwealth", {6, 328}},
      {true, "Imgwealth", {5, 138}},
      {true, "lbwealth", {54, 262}},
      {true, "lbfont(2)", {321, 269}},
      // Button bar: send alone, two rows of four 70 apart.
      {false, "AnNiu(0)", {573, 730}},
      {false, "AnNiu(1)", {648, 699}},
      {false, "AnNiu(4)", {858, 699}},
      {false, "AnNiu(5)", {648, 731}},
      {false, "AnNiu(8)", {858, 731}},
      {true, "AnNiu(8)", {670, 571}},
      // Seat boxes and centre.
      {false, "Tou(2)", {350, 15}},
      {false, "ImgKuang(3)", {685, 3}},
      {true, "ImgKuang(3)", {535, 3}},
      {false, "PicLocal(1)", {-19, 88}},
      {false, "OK(3)", {900, 280}},
      {false, "Operation(4)", {558, 461}},
      {true, "Operation(4)", {436, 360}},
      {false, "QM_Image", {952, 169}},
      {false, "Time_Img", {922, 260}},
      {false, "Number", {970, 265}},
      {true, "Number", {768, 236}},
      {true, "Host", {6, 200}},
      {true, "Zhuang", {45, 200}},
      {false, "Host", {24, 208}},
      {false, "Gang(4)", {280, 464}},
      {true, "Sysmsg(1)", {244, 554}},
      {false, "Bird", {936, 680}},
      {false, "WebBrowser1", {938, 682}},
  };
  // A fresh table per scale, because the scale is fixed when the client starts.
  for (bool small : {false, true}) {
    auto t = StartedTable(small);
    for (const auto& c : cases)
      if (c.small == small) ExpectAt(*t, c.name, c.at);
  }
}

TEST(TableLayout, ButtonBarTakesPictureSizesAndLocksStart) {
  for (bool small : {false, true}) {
    auto t = StartedTable(small);
    const auto& send = Elem(*t, "AnNiu(0)");
    const auto& exit = Elem(*t, "AnNiu(8)");
    // The send button keeps picture 101 and width 48 at both scales, while the other buttons
    // change with the scale.
    EXPECT_EQ(send.picture, 101);
    EXPECT_EQ(send.rect.w, 48);
    EXPECT_EQ(Elem(*t, "AnNiu(2)").picture, small ? 383 : 105);  // start, not continue
    EXPECT_EQ(exit.picture, small ? 397 : 119);
    EXPECT_EQ(exit.rect.w, small ? 43 : 55);
    EXPECT_EQ(exit.rect.h, small ? 24 : 31);
    // Only the start button is in the pressed state after start-up.
    EXPECT_TRUE((*t)->view.AnNiuPressed[2]);
    EXPECT_FALSE((*t)->view.AnNiuPressed[1]);
  }
}

TEST(TableLayout, TileImagesOrderAndBackdrop) {
  auto t = StartedTable(false);
  auto& sc = (*t)->scene;
  auto& v = (*t)->view;
  // Created in index order in front of the rest, image 0 last.
  EXPECT_GT(sc.ZOf(v.MJ_Image[0]), sc.ZOf(v.MJ_Image[135]));
  EXPECT_LT(sc.ZOf(v.MJ_Image[1]), sc.ZOf(v.MJ_Image[2]));
  // Tile images sit above Bird, which was created before them.
  EXPECT_GT(sc.ZOf(v.MJ_Image[1]), sc.ZOf(v.Bird));
  // Sending a tile back keeps it on the table surface, where the pointer still finds it.
  v.ResetTable();
  v.BuildWall();
  // After the reset and the rebuilt wall, the backdrop Pic1 is at the front of ZOrder, with the
  // tiles after it.
  EXPECT_EQ(sc.ZOrder().front(), v.Pic1);
  const Rect lower = sc[v.MJ_Image[33]].rect;
  // The point just inside the bottom-left corner of tile 33 must hit that tile and not anything
  // stacked over it.
  EXPECT_EQ(sc.HitTest(lower.x + 1, lower.y + lower.h - 1), v.MJ_Image[33]);
}

}  // namespace
}  // namespace orvl::test

/*
 * Tests the sheet helpers directly: FanLines turns the four seats' item arrays into per-seat text
 * lines, and Num, RightAlign, PadColumns and SwapRB format numbers, widths and colours. Items
 * builds an item array in which only one seat holds values, and Fans trims the winner's output to
 * its fan lines. Each case pairs item values with the exact lines expected, so a change in a name,
 * its spacing or its points shows up as a line mismatch.
 */
#include <gtest/gtest.h>

#include <map>

#include "results/results.h"
#include "wire/gbk.h"

namespace orvl::test {
namespace {

using Lines = std::vector<std::string>;

// Starts from four empty item sets and writes the given pairs into seat w only; each key is used
// directly as an index into HuItems.
std::array<HuItems, 4> Items(const std::map<int, int>& winner, int w = 0) {
  std::array<HuItems, 4> items{};
  for (const auto& [k, v] : winner) items[static_cast<std::size_t>(w)][static_cast<std::size_t>(k)] = v;
  return items;
}

// The winner's fan lines (without the dealer and responsibility lines after them).
Lines Fans(const std::map<int, int>& winner) {
  auto items = Items(winner);
  auto out = sheet::FanLines(items, 0)[0];
  // The last two lines of a seat's output are its dealer line and its responsibility line (see
  // DealerAndResponsibilityLines), so dropping them leaves the fan lines.
  out.resize(out.size() - 2);
  return out;
}

TEST(FanLines, EachItemWithItsNameAndPoints) {
  struct Case {
    std::map<int, int> items;
    Lines lines;
  };
  // Item 4 can yield several fans at once: 201 gives four lines, 12 gives two, and 3 gives none.
  const Case cases[] = {
      {{{3, 8}}, {"  三豪华七对   + 20"}},
      {{{3, 0x14}}, {"  超豪华七对   + 15"}},  // only the low nibble counts
      {{{3, 2}}, {"  豪华  七对   + 10"}},
      {{{3, 1}}, {"  七      对   + 5"}},
      {{{4, 201}}, {"  碰  碰  胡   + 3", "  清  一  色   + 5", "  一  条  龙   + 5", "  屁      胡   + 1"}},
      {{{4, 3}}, {}},
      {{{4, 12}}, {"  清  一  色   + 5", "  凑  一  色   + 3"}},
      {{{4, 64}}, {"  屁      胡   + 1"}},
      {{{19, 1}}, {"  门  前  清   + 3"}},
      {{{19, 2}}, {"  全  求  人   + 5"}},
      {{{6, 2}, {7, 1}, {15, 3}, {12, 2}, {8, 1}, {9, 2}},
       {"  风明杠 2次   + 4", "  风暗杠 1次   + 4", "  发财杠 3次   + 3", "  风  刻 2个   + 2",
        "  明  杠 1次   + 1", "  暗  杠 2次   + 4"}},
      {{{6, 12}}, {"  风明杠 12次   + 24"}},  // wider than ten columns: nothing added
      {{{11, 1}, {18, 1}}, {"  杠      开   + 5"}},
      {{{11, 1}, {18, 3}}, {"  3连杠 杠开   + 11"}},
      {{{5, 64}}, {"  单      占   + 3"}},
      {{{5, 63}}, {}},
  };
  // The name part before "   + " must fill at least 12 display columns, with wide characters
  // counted by text::Columns.
  for (const auto& c : cases) {
    EXPECT_EQ(Fans(c.items), c.lines) << c.lines.size();
    for (const auto& l : c.lines) {
      const auto plus = l.find("   + ");
      EXPECT_GE(text::Columns(l.substr(0, plus)), 12) << l;  // indent + ten columns
    }
  }
}

TEST(FanLines, KongReplacementMarksTheWinner) {
  auto items = Items({{11, 1}, {18, 0}}, 2);
  // FanLines writes into the items it is given: item 11 on the winner at seat 2 sets that seat's
  // item 16 to 2, even with item 18 at 0.
  sheet::FanLines(items, 2);
  EXPECT_EQ(items[2][16], 2);
}

TEST(FanLines, DealerAndResponsibilityLines) {
  struct Case {
    std::map<int, int> dealer;  // items of ViewSeat 1, the dealer
    int winnerHow;              // item 16 of the winner (ViewSeat 0)
    std::string dealerLine, duty;
  };
  const Case cases[] = {
      {{{14, 1}}, 0, "  庄      家", " "},
      {{{14, 1}}, 1, "  庄      家   + 3", " "},
      {{{14, 1}, {17, 2}}, 1, "  连  庄 2次   + 6", " "},
      {{{14, 1}, {17, 12}, {16, 1}}, 0, "  连  庄12次   + 36", " "},
      {{{14, 1}, {13, 1}}, 0, "  庄      家   + 3", "  顺      包"},
      {{{13, 3}}, 0, " ", "  顺  反  包"},
  };
  // Seat 1's whole output is compared, with " " standing for an absent line; for example, a streak
  // of 12 gives 12 × 3 = 36 points.
  for (const auto& c : cases) {
    auto items = Items({{16, c.winnerHow}});
    for (const auto& [k, v] : c.dealer) items[1][static_cast<std::size_t>(k)] = v;
    const auto out = sheet::FanLines(items, 0)[1];
    EXPECT_EQ(out, (Lines{c.dealerLine, c.duty}));
  }
  // A responsibility value outside 0..3 adds no line at all; the winner as dealer earns.
  auto items = Items({{14, 1}, {13, 9}});
  EXPECT_EQ(sheet::FanLines(items, 0)[0], Lines{"  庄      家   + 3"});
}

TEST(SheetText, NumbersAndAlignment) {
  EXPECT_EQ(sheet::Num(-120), "-120");
  EXPECT_EQ(sheet::Num(-0.0), "0");
  // The largest 64-bit value rounds to 2^64 as a double, so Num prints 18446744073709551616.
  EXPECT_EQ(sheet::Num(18446744073709551615.0), "18446744073709551616");
  // RightAlign never truncates: text as wide as the width, or wider, comes back unchanged.
  EXPECT_EQ(sheet::RightAlign("12", 2), "12");
  EXPECT_EQ(sheet::RightAlign("1234567890123", 12), "1234567890123");
  EXPECT_EQ(sheet::PadColumns("七对", 10), "七对      ");
  // The low and high bytes swap places, so 0x0000FF becomes 0xFF0000.
  EXPECT_EQ(sheet::SwapRB(0x0000FF), 0xFF0000u);
}

}  // namespace
}  // namespace orvl::test

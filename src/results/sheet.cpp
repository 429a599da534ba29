// The labelled lines of the settlement sheet: the server sends item counts, the sheet turns
// them into names with their fixed points.
#include <cmath>
#include <cstdio>

#include "results/results.h"
#include "wire/gbk.h"

namespace orvl::sheet {

// Zero, NaN and both infinities give "0"; any other value is printed rounded to a whole number
// with no decimals, e.g. 12.6 gives "13". The 400-byte buffer holds the widest finite double,
// about 309 digits.
std::string Num(double v) {
  if (!std::isfinite(v) || v == 0) return "0";
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Pads with trailing spaces up to the display width that text::Columns measures; a string already
// at or past the width comes back unchanged, never cut.
std::string PadColumns(const std::string& s, int columns) {
  const int have = text::Columns(s);
  return have >= columns ? s : s + std::string(static_cast<std::size_t>(columns - have), ' ');
}

// Counts characters, not display columns; e.g. "7" at width 2 becomes " 7", while "12" stays as it
// is.
std::string RightAlign(const std::string& s, std::size_t width) {
  const std::size_t n = text::CharCount(s);
  return n >= width ? s : std::string(width - n, ' ') + s;
}

namespace {

constexpr const char* kIndent = "  ";
constexpr int kNameColumns = 10;

std::string Named(const std::string& name) { return kIndent + PadColumns(name, kNameColumns); }
std::string Scored(const std::string& name, long long points) {
  return Named(name) + "   + " + std::to_string(points);
}

}  // namespace

// Builds each seat's lines by item index. items is non-const because a kong draw sets the winner's
// item 16 to 2, which the dealer step then reads, so step a must run before step b. A winner
// outside 0..3 skips step a.
std::array<std::vector<std::string>, 4> FanLines(std::array<HuItems, 4>& items, int winner) {
  std::array<std::vector<std::string>, 4> out;
  const bool hasWinner = winner >= 0 && winner < 4;
  auto it = [&](int i, int k) -> int& {
    return items.at(static_cast<std::size_t>(i)).at(static_cast<std::size_t>(k));
  };

  // a) the winner's scoring items, in the table's order.
  if (hasWinner) {
    auto& w = out.at(static_cast<std::size_t>(winner));
    const int w_ = winner;
    // Only the exact values 8, 4, 2 and 1 after mod 16 add a line; any other value, e.g. 12, adds
    // none.
    switch (it(w_, 3) % 16) {
      case 8: w.push_back(Scored("三豪华七对", 20)); break;
      case 4: w.push_back(Scored("超豪华七对", 15)); break;
      case 2: w.push_back(Scored("豪华  七对", 10)); break;
      case 1: w.push_back(Scored("七      对", 5)); break;
      default: break;
    }
    int pattern = it(w_, 4);
    if (pattern > 127) {
      w.push_back(Scored("碰  碰  胡", 3));
      pattern -= 128;
    }
    // The bits are read from the top down: 128, then 8 and 4 of the low nibble, then a remainder
    // of exactly 1. E.g. 137 gives 碰碰胡, leaves 9, then gives 清一色 and 一条龙.
    int n = pattern % 16;
    if (n > 7) {
      w.push_back(Scored("清  一  色", 5));
      n -= 8;
    }
    if (n > 3) {
      w.push_back(Scored("凑  一  色", 3));
      n -= 4;
    }
    if (n == 1) w.push_back(Scored("一  条  龙", 5));
    if (it(w_, 19) == 1) w.push_back(Scored("门  前  清", 3));
    if (it(w_, 19) == 2) w.push_back(Scored("全  求  人", 5));
    // A zero count adds nothing; otherwise the count goes into the name and multiplies the points,
    // e.g. 2 concealed wind kongs give "风暗杠 2次" worth 8.
    auto counted = [&](int k, const char* name, const char* unit, int per) {
      const int c = it(w_, k);
      if (c != 0)
        w.push_back(Scored(std::string(name) + " " + std::to_string(c) + unit,
                           static_cast<long long>(per) * c));
    };
    counted(6, "风明杠", "次", 2);
    counted(7, "风暗杠", "次", 4);
    counted(15, "发财杠", "次", 1);
    counted(12, "风  刻", "个", 1);
    counted(8, "明  杠", "次", 1);
    counted(9, "暗  杠", "次", 2);
    // A chain of 3 scores 3*3+2 = 11.
    if (it(w_, 11) == 1) {
      const int chain = it(w_, 18);
      if (chain < 2)
        w.push_back(Scored("杠      开", 5));
      else
        w.push_back(Scored(std::to_string(chain) + "连杠 杠开", 3LL * chain + 2));
      it(w_, 16) = 2;
    }
    if (it(w_, 5) == 64) w.push_back(Scored("单      占", 3));
    // Tests the pattern after 128 is removed, not the low nibble; e.g. 200 gives 碰碰胡 and, with 72
    // left, 屁胡.
    if (pattern > 63) w.push_back(Scored("屁      胡", 1));
  }

  // b) the dealer line; it carries points when the dealer pays or wins.
  for (int i = 0; i < 4; ++i) {
    auto& l = out.at(static_cast<std::size_t>(i));
    // A non-dealer gets a one-space line instead.
    if (it(i, 14) != 1) {
      l.emplace_back(" ");
      continue;
    }
    const int winnerHow = hasWinner ? it(winner, 16) : -1;
    const bool points = i == winner || it(i, 16) == 1 || winnerHow == 1 || winnerHow == 2 ||
                        it(i, 13) != 0;
    if (!points) {
      l.push_back(Named("庄      家"));
      continue;
    }
    const int streak = it(i, 17);
    // E.g. a streak of 4 gives "连  庄 4次" worth 12.
    if (streak < 2)
      l.push_back(Scored("庄      家", 3));
    else
      l.push_back(Scored("连  庄" + RightAlign(std::to_string(streak), 2) + "次", 3LL * streak));
  }

  // c) responsibility.
  for (int i = 0; i < 4; ++i) {
    auto& l = out.at(static_cast<std::size_t>(i));
    // Values above 3 add no line, which leaves that seat one line shorter.
    switch (it(i, 13)) {
      case 0: l.emplace_back(" "); break;
      case 1: l.push_back(Named("顺      包")); break;
      case 2: l.push_back(Named("反      包")); break;
      case 3: l.push_back(Named("顺  反  包")); break;
      default: break;
    }
  }
  return out;
}

}  // namespace orvl::sheet

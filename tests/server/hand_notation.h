#pragma once
// Hands written the short way: digits then a suit letter, b bamboo, c characters, d dots,
// z honours (1-4 the winds East..North, 5 Red, 6 Green, 7 White). "123b 55z".
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/tiles.h"

namespace orvl::server::testing {

inline std::vector<TileCode> Tiles(const std::string& s) {
  std::vector<TileCode> out;
  std::string digits;
  for (char ch : s) {
    if (ch >= '1' && ch <= '9') {
      digits += ch;
    } else if (ch == 'b' || ch == 'c' || ch == 'd' || ch == 'z') {
      int suit = ch == 'b' ? kBamboo : ch == 'c' ? kCharacters : ch == 'd' ? kDots : kHonours;
      for (char d : digits) out.push_back(MakeTile(suit, d - '0'));
      digits.clear();
    } else if (ch != ' ') {
      throw std::invalid_argument("bad hand notation");
    }
  }
  if (!digits.empty()) throw std::invalid_argument("digits without a suit");
  return out;
}

inline Counts CountsOf(const std::string& s) {
  Counts c{};
  for (TileCode t : Tiles(s)) ++c[static_cast<std::size_t>(KindIndex(t))];
  return c;
}

inline int K(const std::string& one) { return KindIndex(Tiles(one).at(0)); }

}  // namespace orvl::server::testing

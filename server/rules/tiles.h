#pragma once
// Tile kinds, counts and the wild tile of the server's rules. Tiles travel as TileCodes;
// inside the engine a hand is a count per kind (0..33).
#include <array>
#include <cstdint>

#include "wire/tilecode.h"

namespace orvl::server {

inline constexpr int kKinds = 34;
inline constexpr int kTiles = 136;
using Counts = std::array<std::uint8_t, kKinds>;

inline constexpr int kGreenKind = KindIndex(kGreenDragon);  // 5
inline constexpr int kNoKind = -1;

constexpr bool IsWindKind(int k) { return k >= 0 && k < 4; }
constexpr bool IsHonourKind(int k) { return k >= 0 && k < 7; }
constexpr bool IsSuitedKind(int k) { return k >= 7 && k < kKinds; }
// 0 honours, 1 bamboo, 2 characters, 3 dots.
constexpr int GroupOf(int k) { return k < 7 ? 0 : 1 + (k - 7) / 9; }
constexpr int RankIndex(int k) { return k < 7 ? k : (k - 7) % 9; }  // 0-based
constexpr int GroupStart(int g) { return g == 0 ? 0 : 7 + 9 * (g - 1); }
constexpr int GroupSize(int g) { return g == 0 ? 7 : 9; }

// Kind of a received tile byte, or kNoKind when the byte is not a tile.
constexpr int KindOfCode(int code) {
  if (code < 0 || code > 0xFF) return kNoKind;
  auto t = static_cast<TileCode>(code);
  return IsValidTile(t) ? KindIndex(t) : kNoKind;
}

// The kind made wild by an indicator: the next rank of its suit (9 wraps to 1), the next
// wind (North wraps to East); Red and White make each other wild, and a Green indicator makes
// Red wild, so the Green dragon is never wild.
constexpr int WildKindFor(int indicatorKind) {
  if (indicatorKind < 0 || indicatorKind >= kKinds) return kNoKind;
  if (indicatorKind < 4) return (indicatorKind + 1) % 4;
  if (indicatorKind == 4) return 6;   // Red -> White
  if (indicatorKind == 5) return 4;   // Green -> Red
  if (indicatorKind == 6) return 4;   // White -> Red
  int g = GroupOf(indicatorKind), r = RankIndex(indicatorKind);
  return GroupStart(g) + (r + 1) % 9;
}

inline int Total(const Counts& c) {
  int n = 0;
  for (auto v : c) n += v;
  return n;
}

}  // namespace orvl::server

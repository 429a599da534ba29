#pragma once
// A tile is one byte: the high nibble is the suit's bit, the low nibble the rank.
#include <cstdint>

namespace orvl {

using TileCode = std::uint8_t;

enum SuitBit : std::uint8_t { kHonours = 1, kBamboo = 2, kCharacters = 4, kDots = 8 };

inline constexpr TileCode kGreenDragon = 0x16;
inline constexpr TileCode kRedDragon = 0x15;
inline constexpr TileCode kWhiteDragon = 0x17;

constexpr int BitIndex(int b) {
  int i = 0;
  while (b > 1) {
    b /= 2;
    ++i;
  }
  return i;
}
constexpr int BitValue(int i) { return 1 << i; }

constexpr int SuitOf(TileCode t) { return t >> 4; }
constexpr int RankOf(TileCode t) { return t & 0x0F; }
constexpr int SuitIndex(TileCode t) { return BitIndex(SuitOf(t)); }
constexpr TileCode MakeTile(int suitBit, int rank) {
  return static_cast<TileCode>(suitBit << 4 | rank);
}
constexpr bool IsValidTile(TileCode t) {
  int s = SuitOf(t), r = RankOf(t);
  if (s == kHonours) return r >= 1 && r <= 7;
  return (s == kBamboo || s == kCharacters || s == kDots) && r >= 1 && r <= 9;
}
// 0..33, the kind's position in suit order (honours, bamboo, characters, dots).
constexpr int KindIndex(TileCode t) {
  int s = SuitIndex(t);
  return s == 0 ? RankOf(t) - 1 : 7 + 9 * (s - 1) + RankOf(t) - 1;
}
constexpr TileCode KindTile(int kind) {
  return kind < 7 ? MakeTile(kHonours, kind + 1)
                  : MakeTile(BitValue(1 + (kind - 7) / 9), (kind - 7) % 9 + 1);
}

}  // namespace orvl

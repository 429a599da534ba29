/*
 * Turns tile codes into display names, voice-file digits and per-suit counts, and pads text to a
 * character width; each tile function returns empty or does nothing when IsValidTile rejects the
 * code.
 */
#include "game/tiles.h"

#include "wire/gbk.h"

namespace orvl {

std::string TileName(TileCode t) {
  if (!IsValidTile(t)) return {};
  static constexpr std::array<const char*, 7> kHonourNames = {"东风", "南风", "西风", "北风",
                                                          "红中", "发财", "白板"};
  const int rank = RankOf(t);
  switch (SuitOf(t)) {
    // Honour ranks run from 1, so rank 1 picks the first name.
    case kHonours: return kHonourNames.at(static_cast<std::size_t>(rank - 1));
    case kBamboo: return std::to_string(rank) + "条";
    case kCharacters: return std::to_string(rank) + "万";
    // Every suit not matched above is written with 筒.
    default: return std::to_string(rank) + "筒";
  }
}

void CountTile(TileCounts& counts, TileCode t) {
  if (!IsValidTile(t)) return;
  ++counts.at(static_cast<std::size_t>(SuitIndex(t))).at(static_cast<std::size_t>(RankOf(t)));
}

std::string VoiceDigits(TileCode t) {
  if (!IsValidTile(t)) return {};
  int suit = SuitOf(t);
  // Only characters and dots trade suits; other suits keep their own value.
  if (suit == kCharacters)
    suit = kDots;
  else if (suit == kDots)
    suit = kCharacters;
  return std::to_string(suit) + std::to_string(RankOf(t));
}

std::string PadText(std::string_view text, int width) {
  std::string out(text);
  // Width is measured with text::CharCount, not the byte size, so width 6 with a count of 2
  // appends 4 spaces.
  const auto have = static_cast<int>(text::CharCount(text));
  if (have < width) out.append(static_cast<std::size_t>(width - have), ' ');
  return out;
}

}  // namespace orvl

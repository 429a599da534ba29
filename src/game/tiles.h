#pragma once
// Tile vocabulary shared by the hand handlers, the action panel and the automatic player.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/hand_state.h"  // TileCounts
#include "state/state.h"
#include "wire/tilecode.h"

namespace orvl {

// The name of a tile as the table writes it: "东风", "发财", "3条", "7筒"; empty for no tile.
std::string TileName(TileCode t);

// Adds one to the count of a tile; codes that are no tile are ignored.
void CountTile(TileCounts& counts, TileCode t);

// The two digits that name a tile in a voice file: the suit digit (characters and dots swap
// their suit bits) and the rank. Empty for no tile.
std::string VoiceDigits(TileCode t);

// `text` followed by spaces up to `width` characters; longer texts come back unchanged.
std::string PadText(std::string_view text, int width);

// Another seat's chi or peng in its slots: its first two concealed tiles and the discard's
// image become the meld (marked as a peng's), the third concealed tile moves to the row's end,
// and the row is two tiles shorter. The tiles' images are not moved here.
inline void TakeChiPengSlots(TablePlayer& p, bool peng, const std::array<TileCode, 3>& t, int discardImage) {
  const int hs = p.handStart, me = p.meldEnd;
  const TileSlot first = Slot(p, hs), second = Slot(p, hs + 1), third = Slot(p, hs + 2);
  Slot(p, me - 2) = first;
  Slot(p, me - 1) = second;
  Slot(p, me).image = static_cast<std::int16_t>(discardImage);
  if (peng)
    for (int k = 0; k < 3; ++k)
      Slot(p, me - 2 + k) = {SlotState::PengMeld, t.at(static_cast<std::size_t>(k)), Slot(p, me - 2 + k).image};
  Slot(p, hs + p.sum) = third;
  p.sum = static_cast<std::int16_t>(p.sum - 2);
}

// A player holding 3k + 2 tiles (14, 11, 8, 5 or 2) is due to discard.
constexpr bool DiscardDue(int sum) { return sum >= 2 && (sum - 2) % 3 == 0; }

}  // namespace orvl

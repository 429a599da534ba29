#pragma once
// Tile vocabulary shared by the hand handlers, the action panel and the automatic player.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/hand_state.h"  // TileCounts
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

// A player holding 3k + 2 tiles (14, 11, 8, 5 or 2) is due to discard.
constexpr bool DiscardDue(int sum) { return sum >= 2 && (sum - 2) % 3 == 0; }

}  // namespace orvl

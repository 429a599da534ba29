#pragma once
// The values of the hand in play that the player side, the spectator and the settlement all
// read: the wild tile, the last discard, the wall's two ends, the winner. Owned by the Client
// beside the table state; the play and the spectator move them, the settlement reads them.
#include <array>
#include <cstdint>

namespace orvl {

// Counts of tiles by SuitIndex (0..3) and rank (1..9); rank 0 is unused.
using TileCounts = std::array<std::array<std::int16_t, 10>, 4>;

struct HandState {
  int WildTile = -1;             // TileCode of the wild tile, -1 until announced
  int WildIndicator = 0;         // the tile turned up to fix it
  int CurrentDiscard = 0;        // TileCode of the last discard, 0 when none
  int CurrentDiscardImage = -1;  // its tile image, or the one a claim moved last; -1 none
  int LastDiscarder = -1;        // ViewSeat
  int WinnerSeat = -1;           // ViewSeat of the first winner, -1 while none
  bool DrawFromHead = true;      // false: the next single tile is a replacement from WallBack
  int WallFront = 0;             // image of the next ordinary draw
  int WallBack = 0;              // image of the next replacement draw
  int DiceDoubling = 0, DiceMultiple = 0;
  TileCounts SeenCounts{};  // tiles seen on the table this hand
  // Images of single gangs stacked beside each hand, [row][ViewSeat]: rows 0-3 the Green
  // dragons, rows 4-7 any other single tile without a peng to go on.
  std::array<std::array<int, 4>, 8> GreenStacks{};
  // The discard image that blinked last; the pump's blink shows it again when a newer one
  // takes its place.
  int PrevBlinkImage = -1;

  // The table is cleared: no discard lies in the middle and none blinks.
  void ForgetDiscard() {
    CurrentDiscardImage = -1;
    PrevBlinkImage = -1;
  }
  // The values a new hand starts from; the discard, the wall ends and the counts are set by
  // the hand's own instructions.
  void Reset() {
    WildTile = -1;
    DrawFromHead = true;
    WinnerSeat = -1;
  }
};

}  // namespace orvl

#pragma once
// The robot's hand evaluator: scores the local concealed row suit by suit, picks the tile to
// throw and decides whether a chi, a peng or a gang is worth taking.
#include <array>

#include "state/state.h"
#include "game/tiles.h"

namespace orvl {

class Evaluator {
 public:
  // `me` is the local player's record (its codes are masked in place); `seen` the tiles
  // seen on the table this hand.
  Evaluator(TablePlayer& me, const TileCounts& seen) : me_(me), seen_(seen) {}

  // The concealed row by SuitIndex and rank; the evaluation takes melds out of it.
  TileCounts HandCounts{};
  // Tiles taken out of HandCounts as melds by the current evaluation, one per tile.
  TileCounts RemovedMelds{};
  // Scratch: how well each held tile is connected to its neighbours (0 when it makes no meld).
  TileCounts LinkScore{};
  // What WantsClaim chose: a peng's tile in [0]; a chi's two concealed slots, lower rank
  // first. -1 where nothing was chosen.
  std::array<int, 2> ClaimTiles{-1, -1};

  // Clears HandCounts and RemovedMelds and counts the concealed row into HandCounts.
  void BuildHandCounts();
  // Score of the hand's tiles in the suit of `tile`. Mode 1 leaves one copy of `tile` out;
  // modes 0 to 3 add 1000 for each meld found, mode 4 does not.
  int EvaluateSuit(int mode, TileCode tile);
  // The tile whose removal leaves the best hand (the last tile when nothing scores).
  TileCode ChooseDiscard();
  // Whether a chi (kind 1) or a peng (kind 2) of the discard `tile` improves the hand
  // enough; fills ClaimTiles. A peng without a pair in hand is never wanted.
  bool WantsClaim(int kind, TileCode tile);
  // Whether the whole hand scores well enough to take a gang.
  bool WantsGang();

 private:
  int FirstSlotOf(TileCode t) const;

  TablePlayer& me_;
  const TileCounts& seen_;
};

}  // namespace orvl

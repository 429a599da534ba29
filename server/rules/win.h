#pragma once
// Win detection and hand distance. A hand is split into its natural tiles (counts by kind,
// the wild kind removed) and its number of wild tiles, which stand for any tile.
#include "rules/tiles.h"

namespace orvl::server {

// The concealed part of a hand as the analysis sees it.
struct HandShape {
  Counts natural{};  // concealed tiles except the wild ones
  int wilds = 0;     // concealed wild tiles
  int meldsNeeded = 4;  // 4 minus the melds laid out (single-tile gangs do not count)
};

HandShape MakeShape(const Counts& concealed, int wildKind, int meldsLaid);

// Fewest wild tiles that complete the natural tiles of one group (a suit or the honours)
// into melds, without and with the pair. 15 means "not possible".
struct GroupNeed {
  int none;
  int pair;
};
GroupNeed NeedOfGroup(const Counts& natural, int group);

// Four melds and a pair (fewer melds when some are laid out). The hand must hold
// 3 * meldsNeeded + 2 tiles and no Green dragon.
bool IsStandardWin(const HandShape& h);
// Seven pairs: fourteen concealed tiles, nothing laid out; four of a kind counts as two pairs.
bool IsSevenPairs(const HandShape& h);
// Either kind of win.
bool IsWin(const HandShape& h);
// Number of four-of-a-kinds (0..3) a seven-pairs hand can show, wild tiles used to best effect.
int LuxuryCount(const HandShape& h);
// Whether every meld of some winning split is a triplet (wild tiles may help).
bool IsAllTripletsSplit(const HandShape& h);
// Whether the hand wins with the runs 1-2-3, 4-5-6 and 7-8-9 of suit group g among its
// melds; `laidRuns` has bit r set when the run starting at rank index 3r is already laid out.
bool HasStraight(const HandShape& h, int group, int laidRuns);

// Distance to a winning hand (−1 = complete, 0 = one tile away, ...), used by the robots.
// Green dragons are ignored (they are laid out, never kept).
int Shanten(const HandShape& h);

}  // namespace orvl::server

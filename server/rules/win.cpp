/*
 * Decides whether a concealed hand wins and how far it is from winning. It splits the hand into
 * the honours and three suits and combines answers for each group. Each group's counts, capped at
 * 4 and read as base-5 digits, index tables that are filled lazily: one table holds the fewest
 * wilds needed for melds without or with the pair, the other the most partial blocks per meld
 * count and pair flag. The solvers recurse through these lookups on the lowest nonempty rank,
 * changing the group in place and restoring it before they return.
 */
#include "rules/win.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace orvl::server {

namespace {

// Place values of nine base-5 digits; 5^9 and 5^7 size the suit and honour tables.
constexpr int kPow5[10] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};
constexpr int kImpossible = 15;

// Memo tables by group contents (base-5 digits, one per rank). Filled lazily; the values are
// deterministic, so threads may race to write the same value.
std::atomic<std::uint16_t> gNeedSuit[1953125];
std::atomic<std::uint16_t> gNeedHonour[78125];
std::atomic<std::uint32_t> gBlocksSuit[1953125];
std::atomic<std::uint32_t> gBlocksHonour[78125];

struct Group {
  int c[9];
  int n;
  bool suited;
  int Encode() const {
    int e = 0;
    // Counts 2, 1 and then zeros encode as 2 + 1 * 5 = 7.
    for (int i = 0; i < n; ++i) e += c[i] * kPow5[i];
    return e;
  }
};

Group Extract(const Counts& natural, int g) {
  Group gr{};
  gr.n = GroupSize(g);
  gr.suited = g != 0;
  for (int i = 0; i < gr.n; ++i) gr.c[i] = std::min<int>(natural[static_cast<std::size_t>(GroupStart(g) + i)], 4);
  return gr;
}

GroupNeed LookupNeed(Group& gr);

int SolveNeed(Group& g, bool pair) {
  int i = 0;
  while (i < g.n && g.c[i] == 0) ++i;
  if (i == g.n) return pair ? 2 : 0;
  int best = kImpossible;
  auto sub = [&](bool p) {
    GroupNeed r = LookupNeed(g);
    return p ? r.pair : r.none;
  };
  // Each option removes at least one tile of rank i, so the recursion ends. k tiles plus 3 - k
  // wilds make a triplet, and any tiles of rank i left over stay for the rest.
  for (int k = 1; k <= std::min(3, g.c[i]); ++k) {
    g.c[i] -= k;
    best = std::min(best, 3 - k + sub(pair));
    g.c[i] += k;
  }
  if (pair)
    for (int k = 1; k <= std::min(2, g.c[i]); ++k) {
      g.c[i] -= k;
      best = std::min(best, 2 - k + sub(false));
      g.c[i] += k;
    }
  if (g.suited)
    for (int s = std::max(0, i - 2); s <= i && s + 2 < g.n; ++s) {
      int cost = 0;
      bool took[3] = {false, false, false};
      for (int j = s; j < s + 3; ++j) {
        if (j >= i && g.c[j] > 0) {
          --g.c[j];
          took[j - s] = true;
        } else {
          ++cost;
        }
      }
      best = std::min(best, cost + sub(pair));
      for (int j = s; j < s + 3; ++j)
        if (took[j - s]) ++g.c[j];
    }
  return std::min(best, kImpossible);
}

GroupNeed LookupNeed(Group& gr) {
  auto& slot = gr.suited ? gNeedSuit[gr.Encode()] : gNeedHonour[gr.Encode()];
  std::uint16_t v = slot.load(std::memory_order_relaxed);
  if (!(v & 0x8000)) {
    int none = SolveNeed(gr, false);
    int pair = SolveNeed(gr, true);
    v = static_cast<std::uint16_t>(0x8000 | none | pair << 4);
    slot.store(v, std::memory_order_relaxed);
  }
  return {v & 15, (v >> 4) & 15};
}

// Blocks of a group: for pair flag p and meld count m (0..4), the most partial blocks
// (pairs and two-tile runs, 0..4) of a split, 7 when no split has that shape.
using Blocks = std::uint32_t;
constexpr int kNoSplit = 7;
// The field for (p, m) sits at bit 3 * (5p + m), so the ten fields fill bits 0-29.
int BlockAt(Blocks b, int p, int m) { return static_cast<int>(b >> (3 * (5 * p + m)) & 7); }
void SetBlock(Blocks& b, int p, int m, int v) {
  int sh = 3 * (5 * p + m);
  b = (b & ~(Blocks{7} << sh)) | static_cast<Blocks>(v) << sh;
}
Blocks EmptyBlocks() {
  Blocks b = 0;
  for (int p = 0; p < 2; ++p)
    for (int m = 0; m < 5; ++m) SetBlock(b, p, m, kNoSplit);
  return b;
}

Blocks LookupBlocks(Group& gr);

// Adds one choice's melds and partials to each split of the rest, both capped at 4, and keeps the
// most partials for each meld count.
void Merge(Blocks& into, Blocks from, int pFrom, int pInto, int addM, int addP) {
  for (int m = 0; m < 5; ++m) {
    int v = BlockAt(from, pFrom, m);
    if (v == kNoSplit) continue;
    int nm = std::min(4, m + addM), np = std::min(4, v + addP);
    int cur = BlockAt(into, pInto, nm);
    if (cur == kNoSplit || np > cur) SetBlock(into, pInto, nm, np);
  }
}

Blocks SolveBlocks(Group& g) {
  int i = 0;
  while (i < g.n && g.c[i] == 0) ++i;
  Blocks out = EmptyBlocks();
  if (i == g.n) {
    SetBlock(out, 0, 0, 0);
    return out;
  }
  auto take = [&](std::initializer_list<int> ranks, int addM, int addP, bool head) {
    for (int r : ranks) --g.c[r];
    Blocks sub = LookupBlocks(g);
    for (int r : ranks) ++g.c[r];
    // A head taken here may join only splits of the rest that have no head; the other choices keep
    // the rest's pair flag.
    if (head) {
      Merge(out, sub, 0, 1, addM, addP);
    } else {
      Merge(out, sub, 0, 0, addM, addP);
      Merge(out, sub, 1, 1, addM, addP);
    }
  };
  // Drops one tile of rank i from every block, so a lone tile costs nothing and counts as nothing.
  take({i}, 0, 0, false);  // left alone
  if (g.c[i] >= 3) take({i, i, i}, 1, 0, false);
  if (g.c[i] >= 2) {
    take({i, i}, 0, 1, false);
    take({i, i}, 0, 0, true);
  }
  if (g.suited) {
    if (i + 2 < g.n && g.c[i + 1] > 0 && g.c[i + 2] > 0) take({i, i + 1, i + 2}, 1, 0, false);
    if (i + 1 < g.n && g.c[i + 1] > 0) take({i, i + 1}, 0, 1, false);
    if (i + 2 < g.n && g.c[i + 2] > 0) take({i, i + 2}, 0, 1, false);
  }
  return out;
}

Blocks LookupBlocks(Group& gr) {
  auto& slot = gr.suited ? gBlocksSuit[gr.Encode()] : gBlocksHonour[gr.Encode()];
  Blocks v = slot.load(std::memory_order_relaxed);
  if (!(v & 0x80000000u)) {
    v = SolveBlocks(gr) | 0x80000000u;
    slot.store(v, std::memory_order_relaxed);
  }
  return v;
}

bool HasGreen(const HandShape& h) { return h.natural[kGreenKind] > 0; }

int NaturalTotal(const HandShape& h) { return Total(h.natural); }

}  // namespace

HandShape MakeShape(const Counts& concealed, int wildKind, int meldsLaid) {
  HandShape h;
  h.natural = concealed;
  // An out-of-range wildKind, kNoKind included, leaves every tile natural.
  if (wildKind >= 0 && wildKind < kKinds) {
    h.wilds = concealed[static_cast<std::size_t>(wildKind)];
    h.natural[static_cast<std::size_t>(wildKind)] = 0;
  }
  h.meldsNeeded = std::max(0, 4 - meldsLaid);
  return h;
}

GroupNeed NeedOfGroup(const Counts& natural, int group) {
  Group g = Extract(natural, group);
  return LookupNeed(g);
}

bool IsStandardWin(const HandShape& h) {
  if (HasGreen(h) || h.wilds < 0) return false;
  // With this count fixed, the wilds left after completing k melds and the pair number 3 *
  // (meldsNeeded - k), so they form whole melds on their own.
  if (NaturalTotal(h) + h.wilds != 3 * h.meldsNeeded + 2) return false;
  GroupNeed need[4];
  int sumNone = 0;
  for (int g = 0; g < 4; ++g) {
    need[g] = NeedOfGroup(h.natural, g);
    sumNone += need[g].none;
  }
  // Each group in turn holds the pair while the others need none. No natural tiles, two wilds and
  // meldsNeeded 0 give 2 <= 2.
  for (int g = 0; g < 4; ++g)
    if (sumNone - need[g].none + need[g].pair <= h.wilds) return true;
  return false;
}

bool IsSevenPairs(const HandShape& h) {
  if (HasGreen(h) || h.meldsNeeded != 4) return false;
  if (NaturalTotal(h) + h.wilds != 14) return false;
  int odd = 0;
  // An odd count takes one wild, and four of a kind counts as two pairs. Because the total is 14,
  // the wilds left over are even in number and pair among themselves.
  for (auto c : h.natural) odd += c % 2;
  return odd <= h.wilds;
}

bool IsWin(const HandShape& h) { return IsStandardWin(h) || IsSevenPairs(h); }

int LuxuryCount(const HandShape& h) {
  if (!IsSevenPairs(h)) return 0;
  int left = h.wilds, quads = 0, pairs = 0;
  for (auto c : h.natural) {
    if (c == 0) continue;
    int full = c + c % 2;  // an odd count takes one wild
    left -= c % 2;
    if (full == 4) ++quads;
    else ++pairs;
  }
  // Two spare wilds turn a pair into four of a kind; four spare wilds are one on their own.
  int upgrade = std::min(pairs, left / 2);
  // Four wilds with natural counts 4, 2, 2, 2 give one quad and three pairs; two upgrades make 3.
  quads += upgrade;
  left -= 2 * upgrade;
  quads += left / 4;
  return std::min(quads, 3);
}

bool IsAllTripletsSplit(const HandShape& h) {
  if (HasGreen(h) || NaturalTotal(h) + h.wilds != 3 * h.meldsNeeded + 2) return false;
  // Every kind becomes triplets, and one kind (or two wilds) the pair.
  int sumTriplet = 0;
  int bestPairGain = -100;
  // Wilds needed by c tiles of one kind as triplets only, and as triplets plus the pair.
  static constexpr int kAsTriplets[5] = {0, 2, 1, 0, 2};
  static constexpr int kAsPair[5] = {0, 1, 0, 2, 1};
  for (auto c : h.natural) {
    if (c == 0) continue;
    int n = std::min<int>(c, 4);
    sumTriplet += kAsTriplets[n];
    bestPairGain = std::max(bestPairGain, kAsTriplets[n] - kAsPair[n]);
  }
  // Either two wilds form the pair, or the kind whose pair saves the most wilds takes it. Counts
  // 2, 2, 3 with one wild and two melds needed give sumTriplet 2 and best gain 1, so one wild is
  // enough.
  int withWildPair = sumTriplet + 2;
  int withKindPair = bestPairGain > -100 ? sumTriplet - bestPairGain : 1000;
  return std::min(withWildPair, withKindPair) <= h.wilds;
}

bool HasStraight(const HandShape& h, int group, int laidRuns) {
  if (group < 1 || group > 3 || HasGreen(h)) return false;
  HandShape rest = h;
  int runsNeeded = 0;
  // Each run that is not laid out takes its three ranks from the natural tiles, with a wild for
  // any missing rank. The rest must then win with that many fewer melds.
  for (int r = 0; r < 3; ++r) {
    if (laidRuns & (1 << r)) continue;
    ++runsNeeded;
    for (int j = 0; j < 3; ++j) {
      auto k = static_cast<std::size_t>(GroupStart(group) + 3 * r + j);
      if (rest.natural[k] > 0) --rest.natural[k];
      else --rest.wilds;
    }
  }
  if (rest.wilds < 0 || runsNeeded > rest.meldsNeeded) return false;
  rest.meldsNeeded -= runsNeeded;
  return IsStandardWin(rest);
}

int Shanten(const HandShape& hIn) {
  HandShape h = hIn;
  h.natural[kGreenKind] = 0;
  const int m = h.meldsNeeded;
  // Standard form: combine the groups' block tables.
  // best[p][M] = most partials with M melds (capped at m) and p = pair found.
  int best[2][5];
  for (auto& row : best)
    for (int& v : row) v = -1;
  best[0][0] = 0;
  for (int g = 0; g < 4; ++g) {
    Group gr = Extract(h.natural, g);
    Blocks b = LookupBlocks(gr);
    int next[2][5];
    for (auto& row : next)
      for (int& v : row) v = -1;
    for (int p = 0; p < 2; ++p)
      for (int M = 0; M < 5; ++M) {
        if (best[p][M] < 0) continue;
        // The condition q + p < 2 lets at most one group hold the pair.
        for (int q = 0; q + p < 2; ++q)
          for (int gm = 0; gm < 5; ++gm) {
            int gp = BlockAt(b, q, gm);
            if (gp == kNoSplit) continue;
            int nm = std::min(4, M + gm);
            int np = std::min(4, best[p][M] + gp);
            int& cell = next[p + q][nm];
            cell = std::max(cell, np);
          }
      }
    std::copy(&next[0][0], &next[0][0] + 10, &best[0][0]);
  }
  int sh = 99;
  for (int p = 0; p < 2; ++p)
    for (int M = 0; M < 5; ++M) {
      if (best[p][M] < 0) continue;
      // Melds beyond m, and partials beyond the open meld slots, do not count. With m = 4, four
      // melds and the pair give 2 * 0 - 0 - 1 = -1.
      int mm = std::min(M, m);
      int pp = std::min(best[p][M], m - mm);
      sh = std::min(sh, 2 * (m - mm) - pp - p);
    }
  if (m == 4) {
    int pairs = 0;
    for (auto c : h.natural) pairs += c / 2;
    sh = std::min(sh, 6 - pairs);
  }
  // Each wild lowers the distance by one, down to -1.
  return std::max(-1, sh - h.wilds);
}

}  // namespace orvl::server

// The robot's hand evaluator. Melds are taken out of a suit greedily, starting with the
// tile that has the fewest links to its neighbours; what is left is scored by how useful
// each tile still is.
#include "game/evaluator.h"

#include <cstdlib>

namespace orvl {
namespace {

// Added once for each meld a suit evaluation takes out, in modes 0 to 3, so one more meld
// outweighs any leftover difference of less than 1000.
constexpr int kMeldBonus = 1000;
// No more than five melds are taken out of one suit per evaluation.
constexpr int kMeldPasses = 5;
// Starting cost for the meld choice, above any sum of two link scores.
constexpr int kNoCost = 20000;
// Starting best score; a candidate must beat it strictly to be chosen.
constexpr int kWorst = -20000;

constexpr bool RankInRange(int r) {
  return r >= 1 && r <= 9;
}

}  // namespace

void Evaluator::BuildHandCounts() {
  HandCounts = {};
  RemovedMelds = {};
  for (int i = me_.handStart; i < me_.handStart + me_.sum; ++i) {
    auto& slot = me_.tiles.at(static_cast<std::size_t>(i));
    slot.code = static_cast<std::int16_t>(slot.code & 0xFF);
    const auto t = static_cast<TileCode>(slot.code);
    // SuitIndex of a byte is always 0..3; only the rank needs checking.
    if (RankInRange(RankOf(t)))
      ++HandCounts[static_cast<std::size_t>(SuitIndex(t))][static_cast<std::size_t>(RankOf(t))];
  }
}

namespace {

// What the tiles left after the melds are worth: honours by their pairs and how many are out,
// suited tiles by the 2-5-8 pairs, their distance from the middle and their neighbours.
template <typename Counts, typename Removed, typename Seen>
int LeftoverScore(const Counts& h, const Removed& removed, const Seen& seen, bool suited) {
  int score = 0;
  if (!suited) {
    for (std::size_t i = 1; i <= 7; ++i) {
      if (h[i] <= 0) continue;
      // Each removed tile of this honour counts, so a taken triplet adds 150 when a copy is still
      // held.
      score += 50 * removed[i];
      if (h[i] == 1) score -= 70;
      score -= 2 * seen[i] + 30;
    }
  } else {
    // Any pair among 2, 5 and 8 makes each of those ranks worth 54 instead of 10.
    const bool pair258 = h[2] > 1 || h[5] > 1 || h[8] > 1;
    const bool lone258 = h[2] + h[5] + h[8] <= 1;
    for (int i = 1; i <= 9; ++i) {
      if (h[static_cast<std::size_t>(i)] <= 0) continue;
      score -= 2 * seen[static_cast<std::size_t>(i)] + 60;
      if (i == 2 || i == 5 || i == 8) {
        score += pair258 ? 50 + 4 : 10;
        if (lone258) score += 8;
      }
      // Rank 5 gains 4, ranks 4 and 6 gain 3, ranks 1 and 9 gain nothing.
      score += 4 - std::abs(5 - i);
      // k == i is included: the tile's own copies add 15 each at distance 0, and a single
      // neighbour at distance 1 adds 3*9/2 = 13.
      for (int k = 1; k <= 9; ++k) {
        const int d = std::abs(k - i);
        const int c = h[static_cast<std::size_t>(k)];
        if (c > 0) {
          if (d <= 1)
            score += 3 * c * (10 - d) / 2;
          else if (d == 2)
            score += c * (10 - d) / 2;
          else if (d <= 4)
            score += c * (10 - d) / 3;
        }
        const int m = removed[static_cast<std::size_t>(k)];
        // Tiles already taken into melds within two ranks still add value, at half weight.
        if (m > 0 && d < 3) score += m * (10 - d) / 2;
      }
    }
  }
  return score;
}

}  // namespace

int Evaluator::EvaluateSuit(int mode, TileCode tile) {
  const auto s = static_cast<std::size_t>(SuitIndex(tile));
  const int r = RankOf(tile);
  auto& h = HandCounts[s];
  auto& removed = RemovedMelds[s];
  auto& link = LinkScore[s];
  const auto& seen = seen_[s];
  const bool suited = s > 0;
  int score = 0;

  // A tile that was not counted cannot be left out.
  const bool leftOut = mode == 1 && RankInRange(r) && h[static_cast<std::size_t>(r)] > 0;
  // The copy is put back at the end, so HandCounts keeps this tile; meld removals below are not
  // undone, so callers rebuild counts before the next call.
  if (leftOut) --h[static_cast<std::size_t>(r)];

  for (int pass = 0; pass < kMeldPasses; ++pass) {
    std::array<int, 10> patterns{};
    for (std::size_t i = 1; i <= 9; ++i) {
      link[i] = 0;
      if (h[i] <= 0) continue;
      // Worked example for ranks 3, 4 and 5 held once each: link[3] = 3+2+1 = 6 (run up, bit 4),
      // link[4] = 3+2+2 = 7 (bit 2), link[5] = 3+1+2 = 6 (bit 1).
      int ls = 3 * h[i];
      int p = 0;
      if (suited) {
        if (i > 2) ls += h[i - 2];
        if (i > 1) ls += 2 * h[i - 1];
        if (i < 9) ls += 2 * h[i + 1];
        if (i < 8) ls += h[i + 2];
        if (i > 2 && h[i - 2] > 0 && h[i - 1] > 0) p |= 1;
        if (i > 1 && i < 9 && h[i - 1] > 0 && h[i + 1] > 0) p |= 2;
        if (i < 8 && h[i + 1] > 0 && h[i + 2] > 0) p |= 4;
      }
      if (h[i] >= 3) p |= 8;
      patterns[i] = p;
      // A tile that fits no meld gets 0 and so is never picked.
      link[i] = static_cast<std::int16_t>(p != 0 ? ls : 0);
    }

    // The least connected tile that still makes a meld goes first.
    std::size_t pick = 0;
    // On equal links the lower rank wins; in the 3-4-5 example rank 3 is picked, and bit 4 takes
    // 3-4-5 at cost 7+6 = 13.
    for (std::size_t i = 1; i <= 9; ++i)
      if (link[i] > 0 && (pick == 0 || link[i] < link[pick])) pick = i;
    if (pick == 0) break;

    const std::size_t i = pick;
    const int p = patterns[i];
    int best = kNoCost;
    std::array<std::size_t, 3> meld{};
    // A triplet costs twice its own link; on equal cost the first checked shape (triplet, then
    // upward, middle, downward run) stays.
    if ((p & 8) && 2 * link[i] < best) {
      best = 2 * link[i];
      meld = {i, i, i};
    }
    if ((p & 4) && link[i + 1] + link[i + 2] < best) {
      best = link[i + 1] + link[i + 2];
      meld = {i, i + 1, i + 2};
    }
    if ((p & 2) && link[i - 1] + link[i + 1] < best) {
      best = link[i - 1] + link[i + 1];
      meld = {i - 1, i, i + 1};
    }
    if ((p & 1) && link[i - 2] + link[i - 1] < best) {
      best = link[i - 2] + link[i - 1];
      meld = {i - 2, i - 1, i};
    }
    for (auto k : meld) {
      --h[k];
      ++removed[k];
    }
    // Mode 4 scores melds only through the leftover and so stays near the leftover scale that
    // WantsGang tests.
    if (mode < 4) score += kMeldBonus;
  }

  score += LeftoverScore(h, removed, seen, suited);

  if (leftOut) ++h[static_cast<std::size_t>(r)];
  return score;
}

TileCode Evaluator::ChooseDiscard() {
  if (me_.sum <= 0) return 0;
  const int last = me_.handStart + me_.sum - 1;
  int best = kWorst;
  // With an empty row 0 is returned above; if no total beats kWorst the last tile is kept.
  int choice = last;
  for (int i = me_.handStart; i <= last; ++i) {
    const TileCode t = CodeAt(me_, i);
    const int d = SuitIndex(t);
    int total = 0;
    for (int k = 0; k < 4; ++k) {
      if (k == d) continue;
      BuildHandCounts();
      // A rank-1 tile of suit k stands for its whole suit; mode 0 leaves nothing out.
      total += EvaluateSuit(0, MakeTile(BitValue(k), 1));
    }
    BuildHandCounts();
    total += EvaluateSuit(1, t);
    // Strict comparison keeps the earliest slot among equal totals.
    if (total > best) {
      best = total;
      choice = i;
    }
  }
  return CodeAt(me_, choice);
}

int Evaluator::FirstSlotOf(TileCode t) const {
  for (int i = me_.handStart; i < me_.handStart + me_.sum; ++i)
    if (CodeAt(me_, i) == t) return i;
  return -1;
}

bool Evaluator::WantsClaim(int kind, TileCode tile) {
  const auto s = static_cast<std::size_t>(SuitIndex(tile));
  const int r = RankOf(tile);
  ClaimTiles = {-1, -1};
  if (!RankInRange(r)) return false;
  int best = kWorst;

  if (kind == 2) {
    BuildHandCounts();
    auto& held = HandCounts[s][static_cast<std::size_t>(r)];
    // The server offers a peng only with a pair; without one the offer is declined.
    if (held < 2) return false;
    // The pair leaves the counts, so the evaluation scores what remains beside the claimed meld.
    held = static_cast<std::int16_t>(held - 2);
    ClaimTiles[0] = tile;
    best = EvaluateSuit(3, tile) + kMeldBonus;
  } else if (kind == 1) {
    struct Pair {
      bool usable;
      int lo, hi;
    };
    // The runs that can hold rank r: the two tiles below it, one each side, or the two above; e.g.
    // r = 1 allows only 2-3.
    const Pair pairs[] = {
        {r > 2, r - 2, r - 1}, {r > 1 && r < 9, r - 1, r + 1}, {r < 8, r + 1, r + 2}};
    std::array<TileCode, 2> codes{};
    for (const auto& p : pairs) {
      if (!p.usable) continue;
      BuildHandCounts();
      auto& lo = HandCounts[s][static_cast<std::size_t>(p.lo)];
      auto& hi = HandCounts[s][static_cast<std::size_t>(p.hi)];
      if (lo <= 0 || hi <= 0) continue;
      --lo;
      --hi;
      // Counts are rebuilt for every pair so that one pair's removal does not affect the next.
      const int score = EvaluateSuit(2, tile) + kMeldBonus;
      if (score > best) {
        best = score;
        codes = {MakeTile(SuitOf(tile), p.lo), MakeTile(SuitOf(tile), p.hi)};
      }
    }
    if (best == kWorst) return false;
    // The chosen ranks are mapped back to the first slot holding each code.
    ClaimTiles = {FirstSlotOf(codes[0]), FirstSlotOf(codes[1])};
    if (ClaimTiles[0] < 0 || ClaimTiles[1] < 0) return false;
  } else {
    return false;
  }

  BuildHandCounts();
  // The claim is wanted only when it beats the unclaimed suit by more than 150.
  return best - EvaluateSuit(0, tile) > 150;
}

bool Evaluator::WantsGang() {
  int total = 0;
  for (int k = 0; k < 4; ++k) {
    BuildHandCounts();
    total += EvaluateSuit(4, MakeTile(BitValue(k), 1));
  }
  // The sum of all four suits, without meld bonuses, must reach -99.
  return total >= -99;
}

}  // namespace orvl

/*
 * Implements the sensible robot, which judges every choice by the Shanten of the shape MakeShape
 * builds, counting laid melds so that a claim can be modelled as one more meld. OnTurn and OnClaim
 * both rely on BestDiscard, which tries each possible discard, keeps the one with the lowest
 * Shanten, and breaks ties by KeepValue plus a few random bits drawn from rng_. Green dragons are
 * never discarded, and wild tiles are discarded only when nothing else can be.
 */
#include <algorithm>
#include <cstdlib>

#include "robots/robot.h"
#include "rules/wall.h"
#include "rules/win.h"

namespace orvl::server {

namespace {

int LaidMelds(const RobotView& v) { return v.meldCount; }

int ShantenOf(const Counts& hand, const RobotView& v, int meldsLaid) {
  return Shanten(MakeShape(hand, v.wildKind, meldsLaid));
}

// Lower is a better tile to let go: lone honours first, then lone terminals, then the rest;
// tiles many others already showed are safer to throw and less likely to be completed.
int KeepValue(const Counts& hand, const Counts& seen, int k) {
  auto at = [&](int kind) { return static_cast<int>(hand[static_cast<std::size_t>(kind)]); };
  // Each copy held weighs 8, and the tile itself is counted. For example, a single tile at rank
  // index 4 with one rank-5 neighbour held and one copy seen scores 8 + 5 + 3 - 2 = 14, while a
  // lone unseen honour scores 8 - 4 = 4 and goes first.
  int value = 8 * at(k);
  if (IsHonourKind(k)) {
    value -= 4;
  } else {
    int r = RankIndex(k), g0 = GroupStart(GroupOf(k));
    for (int d = -2; d <= 2; ++d) {
      int rr = r + d;
      if (d == 0 || rr < 0 || rr > 8) continue;
      value += (std::abs(d) == 1 ? 5 : 3) * at(g0 + rr);
    }
    // This is the centre bonus: rank index 4 adds 3, indices 1 to 3 and 5 to 7 add 2 or 3, and
    // indices 0 and 8 add only 1, so terminals score below middle tiles.
    value += 3 - std::abs(4 - r) / 2;
  }
  value -= 2 * seen[static_cast<std::size_t>(k)];
  return value;
}

struct DiscardChoice {
  int kind = kNoKind;
  int shanten = 99;
};

DiscardChoice BestDiscard(Counts hand, const RobotView& v, int meldsLaid, std::uint64_t tieBreak) {
  DiscardChoice best;
  // This starts above any real keep score, so the first candidate always replaces the empty
  // choice, whose shanten is 99.
  int bestKeep = 1 << 30;
  static const Counts kNone{};
  const Counts& seen = v.seen ? *v.seen : kNone;
  // The second pass runs only when the first found nothing, that is, when every non-Green tile
  // held is wild. If the hand holds only Green dragons, the result stays kNoKind with shanten 99.
  for (int pass = 0; pass < 2 && best.kind == kNoKind; ++pass) {
    for (int k = 0; k < kKinds; ++k) {
      auto ks = static_cast<std::size_t>(k);
      if (!hand[ks] || k == kGreenKind) continue;
      if (pass == 0 && k == v.wildKind) continue;  // wild tiles go only when nothing else can
      // hand is a by-value copy, so taking a tile out and putting it back leaves the caller's
      // counts untouched, and KeepValue then sees the tile included.
      --hand[ks];
      int sh = ShantenOf(hand, v, meldsLaid);
      ++hand[ks];
      // Multiplying by 16 keeps the 3-bit tie-break (0 to 7) below one step of KeepValue. The
      // random bits therefore only decide between tiles of equal shanten and equal keep value.
      int keep = KeepValue(hand, seen, k) * 16 + static_cast<int>((tieBreak >> (k % 60)) & 7);
      if (sh < best.shanten || (sh == best.shanten && keep < bestKeep)) {
        best = {k, sh};
        bestKeep = keep;
      }
    }
  }
  return best;
}

class SensibleRobot final : public Robot {
 public:
  explicit SensibleRobot(std::uint64_t seed) : rng_(seed) {}

  Action OnTurn(const RobotView& v, int mask) override {
    const Counts& hand = *v.hand;
    // The order of preference is a win, then laying out any Green dragon held, then adding a held
    // tile to a non-wild peng, then a concealed gang, and finally the best discard.
    if (mask & opt::kHu) return {ActionKind::Hu};
    if (hand[kGreenKind] > 0) return {ActionKind::SingleGang, kGreenKind};
    if (mask & opt::kSingleGang)
      for (int i = 0; i < v.meldCount; ++i) {
        const Meld& m = v.melds[i];
        if (m.kind == MeldKind::Peng && hand[static_cast<std::size_t>(m.tile)] > 0 && m.tile != v.wildKind)
          return {ActionKind::SingleGang, m.tile};
      }
    DiscardChoice d = BestDiscard(hand, v, LaidMelds(v), rng_.Next());
    if (mask & opt::kConcealedGang)
      for (int k = 0; k < kKinds; ++k) {
        auto ks = static_cast<std::size_t>(k);
        if (hand[ks] < 4 || k == v.wildKind || k == kGreenKind) continue;
        Counts after = hand;
        after[ks] = 0;
        // The gang removes all four tiles and counts one more laid meld. It is taken when that
        // leaves the hand no farther from a win than the best discard would.
        if (ShantenOf(after, v, LaidMelds(v) + 1) <= d.shanten) return {ActionKind::ConcealedGang, k};
      }
    if (d.kind == kNoKind) {
      // Nothing but Green dragons or wild tiles: lay out or throw what is there.
      for (int k = 0; k < kKinds; ++k)
        if (hand[static_cast<std::size_t>(k)]) return {ActionKind::Discard, k};
    }
    return {ActionKind::Discard, d.kind};
  }

  Action OnClaim(const RobotView& v, int kind, int fromSeat, int mask) override {
    if (mask & opt::kHu) return {ActionKind::Hu, kind};
    const Counts& hand = *v.hand;
    auto ks = static_cast<std::size_t>(kind);
    const int laid = LaidMelds(v);
    const int now = ShantenOf(hand, v, laid);
    if (mask & opt::kGang) {
      Counts after = hand;
      // Three tiles from the hand plus the discard make the gang, which is accepted if it does not
      // raise the distance. A peng below must strictly lower it, measured after the discard the
      // peng forces.
      after[ks] = static_cast<std::uint8_t>(after[ks] - 3);
      if (ShantenOf(after, v, laid + 1) <= now) return {ActionKind::Gang, kind};
    }
    if (mask & opt::kPeng) {
      Counts after = hand;
      after[ks] = static_cast<std::uint8_t>(after[ks] - 2);
      if (BestDiscard(after, v, laid + 1, rng_.Next()).shanten < now) return {ActionKind::Peng, kind};
    }
    if (mask & opt::kChi) {
      int r = RankIndex(kind);
      // The claimed tile is tried as the highest, middle or lowest tile of the run. Offsets that
      // leave ranks 0 to 8 are skipped, and wild tiles are never spent on a run.
      const int pairs[3][2] = {{-2, -1}, {-1, 1}, {1, 2}};
      int bestSh = now;
      Action best{ActionKind::Pass};
      for (auto& p : pairs) {
        int ra = r + p[0], rb = r + p[1];
        if (ra < 0 || rb > 8) continue;
        int a = kind + p[0], b = kind + p[1];
        auto as = static_cast<std::size_t>(a), bs = static_cast<std::size_t>(b);
        if (!hand[as] || !hand[bs] || a == v.wildKind || b == v.wildKind) continue;
        Counts after = hand;
        --after[as];
        --after[bs];
        int sh = BestDiscard(after, v, laid + 1, rng_.Next()).shanten;
        // Only a run that strictly beats the current distance can be taken, and among equal runs
        // the first one found is kept.
        if (sh < bestSh) {
          bestSh = sh;
          best = {ActionKind::Chi, kind, a, b};
        }
      }
      if (best.kind == ActionKind::Chi) return best;
    }
    (void)fromSeat;
    return {ActionKind::Pass};
  }

 private:
  Rng rng_;
};

}  // namespace

std::unique_ptr<Robot> MakeSensibleRobot(std::uint64_t seed) {
  return std::make_unique<SensibleRobot>(seed);
}

int ChooseDiscard(const RobotView& v, std::uint64_t tieBreak) {
  // This uses the caller's tie-break instead of rng_, so a test can fix it, and it returns kNoKind
  // when only Green dragons are held.
  return BestDiscard(*v.hand, v, v.meldCount, tieBreak).kind;
}

}  // namespace orvl::server

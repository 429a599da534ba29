/*
 * Scores a finished hand and settles the coins it moves. ScoreWin reads the hand through
 * MakeShape; when it fits both a standard win and seven pairs, it scores both readings with
 * ScoreAs and keeps the higher total, preferring the standard one on a tie. ScoreAs fills WinItems
 * from the concealed shape and laid melds, then sums their points. Settle turns hand points into
 * payments among four seats, limited by a per-payment cap and by what each payer holds, then takes
 * a fee from each gain.
 */
#include "rules/scoring.h"

#include <algorithm>

#include "rules/win.h"

namespace orvl::server {

namespace {

// Only a concealed gang leaves the hand closed; added and exposed gangs, pengs and chis all count
// as claimed for concealedState below.
bool IsClaimed(MeldKind k) { return k != MeldKind::ConcealedGang; }

}  // namespace

static WinItems ScoreAs(const WinFacts& f, bool asSeven) {
  WinItems it;
  const HandShape shape = MakeShape(f.concealed, f.wildKind, f.meldCount);
  it.selfDrawn = f.selfDrawn;

  // Suits used by every tile that counts (Green gangs stand aside, wild tiles fit anything).
  bool groups[4] = {false, false, false, false};
  for (int k = 0; k < kKinds; ++k)
    if (shape.natural[static_cast<std::size_t>(k)]) groups[GroupOf(k)] = true;
  bool anyChi = false;
  // Each group gets one bit per chi laid at rank index 0, 3 or 6 (bits 0, 1 and 2). HasStraight
  // receives these so that laid runs can help complete a straight.
  int laidRuns[4] = {0, 0, 0, 0};
  for (int i = 0; i < f.meldCount; ++i) {
    const Meld& m = f.melds[static_cast<std::size_t>(i)];
    groups[GroupOf(m.tile)] = true;
    if (m.kind == MeldKind::Chi) {
      anyChi = true;
      int r = RankIndex(m.tile);
      if (r % 3 == 0) laidRuns[GroupOf(m.tile)] |= 1 << (r / 3);
    }
    bool wind = IsWindKind(m.tile);
    switch (m.kind) {
      case MeldKind::ExposedGang:
      case MeldKind::AddedGang: ++(wind ? it.exposedWindKongs : it.exposedKongs); break;
      case MeldKind::ConcealedGang: ++(wind ? it.concealedWindKongs : it.concealedKongs); break;
      case MeldKind::Peng: if (wind) ++it.windTriplets; break;
      case MeldKind::Chi: break;
    }
  }
  it.greenKongs = static_cast<std::uint8_t>(f.greenGangs);
  // Group 0 is left out of this count. With exactly one of groups 1 to 3 used, bit 8 marks that
  // group alone and bit 4 marks it mixed with group 0 tiles.
  int suitedUsed = groups[1] + groups[2] + groups[3];

  if (asSeven) {
    static constexpr std::uint8_t kKind[4] = {1, 2, 4, 8};
    // LuxuryCount 0 to 3 maps to 1, 2, 4 or 8, which kSevenPoints turns into 5, 10, 15 or 20
    // points.
    it.sevenPairs = kKind[LuxuryCount(shape)];
  }
  if (!it.sevenPairs) {
    if (!anyChi && IsAllTripletsSplit(shape)) it.patterns |= 128;
    for (int g = 1; g <= 3; ++g)
      if (HasStraight(shape, g, laidRuns[g])) it.patterns |= 1;
    for (int w = 0; w < 4; ++w)
      if (shape.natural[static_cast<std::size_t>(w)] >= 3) ++it.windTriplets;
  }
  if (suitedUsed == 1) it.patterns |= groups[0] ? 4 : 8;
  // Bit 64 is set only when the hand is not seven pairs and earned none of bits 128, 8, 4 or 1; it
  // is worth one point.
  if (!it.sevenPairs && !(it.patterns & (128 | 8 | 4 | 1))) it.patterns |= 64;

  // Concealed hand, or every meld claimed and the pair completed on a discard.
  int claimed = 0;
  for (int i = 0; i < f.meldCount; ++i) claimed += IsClaimed(f.melds[static_cast<std::size_t>(i)].kind);
  if (asSeven) {
    // seven pairs is concealed and waits on one tile by nature; neither earns more
  } else if (claimed == 0) it.concealedState = 1;
  else if (claimed == 4 && !f.selfDrawn) it.concealedState = 2;

  // Single wait: without the winning tile only one kind completes the hand.
  Counts before = f.concealed;
  // The winning tile is taken back out and each kind except Green is tried in its place. The loop
  // stops at a second completing kind, so waits ends at 0, 1 or 2, and only exactly 1 earns the
  // single wait.
  if (!asSeven && f.winningKind >= 0 && f.winningKind < kKinds &&
      before[static_cast<std::size_t>(f.winningKind)] > 0) {
    --before[static_cast<std::size_t>(f.winningKind)];
    int waits = 0;
    for (int k = 0; k < kKinds && waits < 2; ++k) {
      if (k == kGreenKind) continue;
      Counts c = before;
      ++c[static_cast<std::size_t>(k)];
      if (IsWin(MakeShape(c, f.wildKind, f.meldCount))) ++waits;
    }
    if (waits == 1) it.singleWait = 64;
  }

  if (f.kongReplacement) {
    it.kongWin = 1;
    it.kongChain = static_cast<std::uint8_t>(f.consecutiveKongs);
  }

  int p = 0;
  static constexpr int kSevenPoints[9] = {0, 5, 10, 0, 15, 0, 0, 0, 20};
  p += kSevenPoints[it.sevenPairs];
  if (it.patterns & 128) p += 3;
  if (it.patterns & 8) p += 5;
  else if (it.patterns & 4) p += 3;
  if (it.patterns & 1) p += 5;
  if (it.concealedState == 1) p += 3;
  if (it.concealedState == 2) p += 5;
  p += 2 * it.exposedWindKongs + 4 * it.concealedWindKongs + it.greenKongs + it.windTriplets +
       it.exposedKongs + 2 * it.concealedKongs;
  // A chain of 2 or more pays 3 per gang plus 2, so 3 gangs in a row give 11; a shorter chain
  // gives 5.
  if (it.kongWin) p += it.kongChain >= 2 ? 3 * it.kongChain + 2 : 5;
  if (it.singleWait) p += 3;
  if (it.patterns & 64) p += 1;
  // A win on a gang replacement tile already scored above, so it gets no self-drawn bonus.
  if (f.selfDrawn && !f.kongReplacement) p += 2;
  it.points = p;
  return it;
}

WinItems ScoreWin(const WinFacts& f) {
  const HandShape shape = MakeShape(f.concealed, f.wildKind, f.meldCount);
  bool standard = IsStandardWin(shape), seven = IsSevenPairs(shape);
  if (standard && seven) {
    WinItems a = ScoreAs(f, false), b = ScoreAs(f, true);
    return b.points > a.points ? b : a;
  }
  return ScoreAs(f, seven && !standard);
}

SettleOutput Settle(const SettleInput& in) {
  SettleOutput out;
  // An out-of-range winner returns an empty settlement with nothing paid.
  if (in.winner < 0 || in.winner > 3) return out;
  std::array<std::int64_t, 4> coins = in.coins;
  // Negative balances count as zero, so a seat in debt pays nothing.
  for (auto& c : coins) c = std::max<std::int64_t>(c, 0);
  // capRoom applies the cap only to hand payments, while every payment is also limited to what the
  // payer still holds; either limit marks both seats as capped. For example, 6 points at base 10
  // is 60, times multiplier 2 is 120, cut to 100 by the cap, then to the payer's 80 coins.
  auto pay = [&](int from, int to, std::int64_t amount, bool capRoom) {
    std::int64_t a = amount;
    if (capRoom && in.cap > 0 && a > in.cap) {
      a = in.cap;
      out.capped[static_cast<std::size_t>(from)] = out.capped[static_cast<std::size_t>(to)] = true;
    }
    if (a > coins[static_cast<std::size_t>(from)]) {
      a = coins[static_cast<std::size_t>(from)];
      out.capped[static_cast<std::size_t>(from)] = out.capped[static_cast<std::size_t>(to)] = true;
    }
    coins[static_cast<std::size_t>(from)] -= a;
    coins[static_cast<std::size_t>(to)] += a;
    out.result[static_cast<std::size_t>(from)] -= a;
    out.result[static_cast<std::size_t>(to)] += a;
  };
  const int w = in.winner;
  const bool selfDrawn = in.discarder < 0;
  for (int p = 0; p < 4; ++p) {
    if (p == w) continue;
    if (!selfDrawn && p != in.discarder) continue;
    // Dealer points are added to a share only when the dealer is the winner or is that share's
    // seat p.
    int points = in.handPoints + ((in.dealer == w || in.dealer == p) ? DealerPoints(in.streak) : 0);
    std::int64_t amount = points * in.base;
    // On a self-drawn win, a responsible seat other than the winner pays every share. huTotal
    // records the amount before the multiplier and limits, while result records what actually
    // moved.
    int payer = (selfDrawn && in.responsible >= 0 && in.responsible != w) ? in.responsible : p;
    out.huTotal[static_cast<std::size_t>(w)] += amount;
    out.huTotal[static_cast<std::size_t>(payer)] -= amount;
    out.paid[static_cast<std::size_t>(payer)] = true;
    pay(payer, w, amount * std::max<std::int64_t>(1, in.multiplier), true);
  }
  // The dealer pays one base to each other seat, with no cap but still limited by its own coins.
  if (in.followDealer)
    for (int p = 0; p < 4; ++p)
      if (p != in.dealer) pay(in.dealer, p, in.base, false);
  for (std::size_t p = 0; p < 4; ++p)
    if (out.result[p] > 0 && in.feePercent > 0) {
      // The fee is taken only from gains, with the percentage clamped to 0 to 100 and the amount
      // truncated. A gain of 80 at 10 percent leaves a fee of 8 and a result of 72.
      out.fee[p] = out.result[p] * std::clamp(in.feePercent, 0, 100) / 100;
      out.result[p] -= out.fee[p];
    }
  return out;
}

}  // namespace orvl::server

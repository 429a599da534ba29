/*
 * Deals from a ring of 136 positions. Shuffle or Set fills the ring and clears the taken flags,
 * and Break then places both ends. DrawFront and DrawBack take tiles from opposite ends, and the
 * taken flags keep the two ends from drawing the same position twice.
 */
#include "rules/wall.h"

namespace orvl::server {

namespace {
int Mod(int a, int m) { return ((a % m) + m) % m; }
// Dice below 1 count as 1.
int Die(int d) { return d < 1 ? 1 : d; }
}  // namespace

int ClientWallFront(int dealerView, const std::array<int, 4>& dice) {
  int d0 = Die(dice[0]), d1 = Die(dice[1]), d2 = Die(dice[2]), d3 = Die(dice[3]);
  // Picks one of four walls of 17 stacks, then counts the dice total along it in stacks of two
  // tiles. Dealer view 0 with dice 1,1,1,1 gives wall (0 - 2 + 13) mod 4 = 3 and front (51 + 4) *
  // 2 = 110.
  int wall = Mod(dealerView - d0 - d1 + 13, 4);
  return (wall * 17 + d0 + d1 + d2 + d3) * 2 % kTiles;
}

int RingWallFront(int dealerSeat, const std::array<int, 4>& dice) {
  // The client at seat k sees the dealer at view (k - dealer) mod 4 and ring position q at
  // image q + 34k; solving for q removes k.
  return ClientWallFront(Mod(-dealerSeat, 4), dice);
}

void Wall::Shuffle(Rng& rng) {
  int i = 0;
  for (int k = 0; k < kKinds; ++k)
    for (int c = 0; c < 4; ++c) ring_[static_cast<std::size_t>(i++)] = KindTile(k);
  // Fisher-Yates shuffle over the sorted ring. front_ and back_ keep their old values, so Break
  // must follow.
  for (int j = kTiles - 1; j > 0; --j) {
    int r = rng.Below(j + 1);
    std::swap(ring_[static_cast<std::size_t>(j)], ring_[static_cast<std::size_t>(r)]);
  }
  taken_.fill(false);
  remaining_ = kTiles;
}

void Wall::Set(const std::array<TileCode, kTiles>& ring) {
  ring_ = ring;
  taken_.fill(false);
  remaining_ = kTiles;
}

void Wall::Break(int front) {
  front_ = Mod(front, kTiles);
  // 134 is front - 2 mod 136, the stack just before the front.
  back_ = (front_ + 134) % kTiles;
}

TileCode Wall::DrawFront() {
  if (!CanDrawFront()) return 0;
  auto q = static_cast<std::size_t>(front_);
  taken_[q] = true;
  --remaining_;
  front_ = (front_ + 1) % kTiles;
  return ring_[q];
}

TileCode Wall::DrawBack() {
  if (!CanDrawBack()) return 0;
  auto q = static_cast<std::size_t>(back_);
  taken_[q] = true;
  --remaining_;
  back_ = NextBack(back_);
  return ring_[q];
}

TileCode Wall::At(int q) const {
  auto i = static_cast<std::size_t>(Mod(q, kTiles));
  return taken_[i] ? 0 : ring_[i];
}

TileCode Wall::PeekFront(int n) const { return At(front_ + n); }

TileCode Wall::PeekBack(int n) const {
  int q = back_;
  for (int i = 0; i < n; ++i) q = NextBack(q);
  return At(q);
}

Counts Wall::RemainingCounts() const {
  Counts c{};
  for (std::size_t i = 0; i < kTiles; ++i)
    if (!taken_[i]) {
      int k = KindOfCode(ring_[i]);
      if (k >= 0) ++c[static_cast<std::size_t>(k)];
    }
  return c;
}

}  // namespace orvl::server

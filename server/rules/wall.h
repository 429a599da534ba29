#pragma once
// The wall: 136 tiles on a ring of positions. Position q of the ring is the tile image
// (q + 34 * k) mod 136 of the client sitting at seat index k, so every client's picture of
// the wall shows the tiles the server deals.
#include <array>
#include <cstdint>

#include "rules/tiles.h"

namespace orvl::server {

class Rng;

// Where the client breaks the wall: the image of the first draw, for the dealer at view
// seat j (0 = the client itself) and the four dice.
int ClientWallFront(int dealerView, const std::array<int, 4>& dice);
// The same place as a ring position, from the dealer's seat index; independent of the viewer.
int RingWallFront(int dealerSeat, const std::array<int, 4>& dice);
// The client's image index of ring position q, seen from seat index k.
constexpr int ClientImage(int q, int seat) { return ((q + 34 * seat) % kTiles + kTiles) % kTiles; }
// Next replacement position after q: the upper tile of a stack before the lower, then the
// stack before it.
constexpr int NextBack(int q) { return q % 2 ? (q + 133) % kTiles : (q + 1) % kTiles; }

class Wall {
 public:
  // Shuffles all 136 tiles onto the ring.
  void Shuffle(Rng& rng);
  // Puts the given tiles on the ring (tests); 136 codes.
  void Set(const std::array<TileCode, kTiles>& ring);
  // Breaks the wall: ordinary draws start at `front`, replacements at front + 134.
  void Break(int front);

  // Number of tiles still on the wall.
  int Remaining() const { return remaining_; }
  // Takes the next ordinary / replacement tile; 0 when that position is already empty
  // (the wall has run out).
  TileCode DrawFront();
  TileCode DrawBack();
  // Whether the next draw of that end is still possible.
  bool CanDrawFront() const { return remaining_ > 0 && !taken_[static_cast<std::size_t>(front_)]; }
  bool CanDrawBack() const { return remaining_ > 0 && !taken_[static_cast<std::size_t>(back_)]; }
  int Front() const { return front_; }
  int Back() const { return back_; }
  // The tile at a ring position (0 once taken).
  TileCode At(int q) const;
  // The next n tiles of the front or back end without taking them (0 past the end).
  TileCode PeekFront(int n) const;
  TileCode PeekBack(int n) const;
  // Counts of the tiles still on the wall, by kind.
  Counts RemainingCounts() const;

 private:
  std::array<TileCode, kTiles> ring_{};
  std::array<bool, kTiles> taken_{};
  int front_ = 0, back_ = 134, remaining_ = kTiles;
};

// Small deterministic generator (splitmix64) so that a seed gives the same games everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed = 0) : s_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t s_;
};

}  // namespace orvl::server

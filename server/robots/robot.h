#pragma once
// Robot players: they see what their seat may see and answer the table's questions.
#include <cstdint>
#include <memory>

#include "rules/action.h"
#include "rules/scoring.h"

namespace orvl::server {

// What a seat knows: its own tiles, its melds, and every tile shown on the table.
struct RobotView {
  int seat = 0;
  int dealer = 0;
  const Counts* hand = nullptr;  // concealed tiles
  const Meld* melds = nullptr;
  int meldCount = 0;
  int greenGangs = 0;
  int wildKind = kNoKind;
  const Counts* seen = nullptr;  // discards and laid-out tiles of every seat
  int wallRemaining = 0;
  int lastDrawn = kNoKind;  // kind just drawn, or kNoKind after a claim
};

class Robot {
 public:
  virtual ~Robot() = default;
  // The robot's own turn; `mask` holds the options the rules allow besides a discard.
  virtual Action OnTurn(const RobotView& v, int mask) = 0;
  // Another seat discarded (or added to a peng) tile `kind`; `mask` holds what may be claimed.
  virtual Action OnClaim(const RobotView& v, int kind, int fromSeat, int mask) = 0;
};

// Plays by hand distance: keeps the tiles that bring the hand closest to a win, claims when a
// claim brings it closer, always wins and lays out Green dragons at once.
std::unique_ptr<Robot> MakeSensibleRobot(std::uint64_t seed);

// The discard the sensible robot would choose (exposed for tests and benchmarks).
int ChooseDiscard(const RobotView& v, std::uint64_t tieBreak);

}  // namespace orvl::server

#pragma once
// Plays hands with four robots in memory, for speed measurements and invariant checks.
#include <array>
#include <cstdint>
#include <string>

#include "match/table.h"

namespace orvl::server {

struct SimOptions {
  int hands = 1000;
  std::uint64_t seed = 1;
  bool checkInvariants = false;  // tiles after every step, coins after every hand
  bool buildFrames = false;      // also build every seat's frames
  std::int64_t startCoins = 1'000'000;
  RoomRules rules;
};

struct SimResult {
  int hands = 0;
  double seconds = 0;
  std::array<int, 6> byEnd{};  // indexed by EndKind
  int sevenPairs = 0;
  int followDealer = 0;
  std::int64_t fees = 0;
  std::int64_t discards = 0;  // over all hands
  std::uint64_t frames = 0;
  std::string error;  // first broken invariant, empty when none
};

SimResult Simulate(const SimOptions& options);
const char* EndKindName(EndKind k);

}  // namespace orvl::server

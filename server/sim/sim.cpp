/*
 * Runs a table of four robots, one hand per StartHand call, and tallies how each hand ended. With
 * checkInvariants set, a step hook checks the tiles, and each hand is checked for negative coins
 * and for conservation. The loop stops at the first error.
 */
#include "sim/sim.h"

#include <chrono>

namespace orvl::server {

const char* EndKindName(EndKind k) {
  switch (k) {
    case EndKind::None: return "none";
    case EndKind::Drawn: return "drawn";
    case EndKind::Discard: return "won on a discard";
    case EndKind::SelfDrawn: return "self-drawn";
    case EndKind::KongReplacement: return "kong replacement";
    case EndKind::RobbedKong: return "robbing a kong";
  }
  // Reached only for a value outside the enum.
  return "?";
}

SimResult Simulate(const SimOptions& o) {
  SimResult r;
  RoomRules rules = o.rules;
  // Turns off the automatic next hand, so the loop starts each hand itself.
  rules.autoNextHand = false;
  rules.robotDelayMs = 0;
  rules.framesForRobots = o.buildFrames;
  Table t(rules, o.seed);
  for (int s = 0; s < 4; ++s) {
    t.SetSeat(s, SeatKind::Robot, {"robot" + std::to_string(s + 1), "", o.startCoins});
    // Each seat's robot gets its own seed, derived from the table seed.
    t.SetRobot(s, MakeSensibleRobot(o.seed * 4 + static_cast<std::uint64_t>(s) + 1));
  }
  if (o.checkInvariants)
    t.SetStepHook([&] {
      std::string why;
      // Only the first failure is kept. r.hands does not yet count the hand being played, hence
      // the + 1.
      if (r.error.empty() && !t.CheckTiles(&why)) r.error = "hand " + std::to_string(r.hands + 1) + ": " + why;
    });
  auto start = std::chrono::steady_clock::now();
  for (int h = 0; h < o.hands && r.error.empty(); ++h) {
    std::array<std::int64_t, 4> before{};
    std::int64_t feesBefore = t.FeesCollected();
    for (int s = 0; s < 4; ++s) before[static_cast<std::size_t>(s)] = t.Coins(s);
    if (!t.StartHand()) {
      r.error = "a hand did not start";
      break;
    }
    // A finished hand is expected to leave the table in Continue; any other phase counts as
    // unfinished.
    if (t.CurrentPhase() != Phase::Continue) {
      r.error = "hand " + std::to_string(h + 1) + " did not finish";
      break;
    }
    const HandOutcome& out = t.LastOutcome();
    ++r.hands;
    r.discards += t.DiscardsThisHand();
    ++r.byEnd[static_cast<std::size_t>(out.end)];
    if (out.items.sevenPairs) ++r.sevenPairs;
    if (out.followDealer) ++r.followDealer;
    if (o.buildFrames)
      for (int s = 0; s < 4; ++s) r.frames += t.TakeFrames(s).size();
    if (o.checkInvariants && r.error.empty()) {
      std::int64_t moved = 0;
      for (int s = 0; s < 4; ++s) {
        if (t.Coins(s) < 0) r.error = "coins below zero";
        moved += t.Coins(s) - before[static_cast<std::size_t>(s)];
      }
      // The players' net change plus the fees taken this hand must be zero.
      if (moved + (t.FeesCollected() - feesBefore) != 0)
        r.error = "hand " + std::to_string(r.hands) + ": coins not conserved";
    }
    // Keep the robots able to pay: refill a table whose poorest player runs low.
    for (int s = 0; s < 4; ++s)
      if (t.Coins(s) < o.startCoins / 10) t.SetCoins(s, o.startCoins);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.fees = t.FeesCollected();
  return r;
}

}  // namespace orvl::server

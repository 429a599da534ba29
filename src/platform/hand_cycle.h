#pragma once
// The moments of the table between hands, and the steps each owner registers for them. The
// table is cleared, reset and its hand state reset, always in that order, before a hand; on
// leaving only the last two run, hand state first. Steps of a moment run in the order they
// were registered, so the wiring that registers them fixes the order.
#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/failure.h"

namespace orvl {

class HandCycle {
 public:
  enum class Phase {
    ClearTable,      // the tiles of the last hand forgotten
    ResetTable,      // every element back to its start-of-hand state, the wall laid out
    ResetHandState,  // the per-hand records and values cleared
    NextHand,        // after the three above, before the table counts as cleared
    Leave,           // leaving the table, before the hand state and table resets
    BuildWall,       // the wall shown at the start of a hand
  };
  // A plain step's failure stops the moment and goes on to the caller; a best-effort step's
  // is reported and the next step runs.
  enum class Failure { Stops, Skipped };

  // `cleared` is the table state's TableCleared: set once the table is ready for the coming
  // hand, taken off when the table is left.
  HandCycle(bool& cleared, const Diagnostics& diagnostics)
      : cleared_(cleared), diagnostics_(diagnostics) {}

  void On(Phase phase, std::function<void()> step, Failure failure = Failure::Stops) {
    steps_.at(static_cast<std::size_t>(phase)).push_back({std::move(step), failure});
  }

  // The steps of one moment.
  void Run(Phase phase) const {
    for (const auto& s : steps_.at(static_cast<std::size_t>(phase))) {
      if (s.failure == Failure::Skipped)
        diagnostics_.BestEffort(s.step);
      else
        s.step();
    }
  }

  // The table between hands: cleared, reset, its hand state reset, then marked cleared.
  void NextHand() const {
    Run(Phase::ClearTable);
    Run(Phase::ResetTable);
    Run(Phase::ResetHandState);
    Run(Phase::NextHand);
    cleared_ = true;
  }
  // NextHand unless the table is already cleared for the coming hand; whether it ran.
  bool NextHandOnce() const {
    if (cleared_) return false;
    NextHand();
    return true;
  }
  // Leaving the table: no longer cleared for a hand, then the leave steps, the hand state
  // and the table.
  void Leave() const {
    cleared_ = false;
    Run(Phase::Leave);
    Run(Phase::ResetHandState);
    Run(Phase::ResetTable);
  }

 private:
  struct Step {
    std::function<void()> step;
    Failure failure;
  };
  static constexpr std::size_t kPhases = static_cast<std::size_t>(Phase::BuildWall) + 1;
  std::array<std::vector<Step>, kPhases> steps_{};
  bool& cleared_;
  const Diagnostics& diagnostics_;
};

}  // namespace orvl

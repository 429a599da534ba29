// The hand cycle's moments run their owners' steps in a fixed order, and a failing step either
// stops its moment or is reported and skipped.
#include "platform/hand_cycle.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace orvl {
namespace {

using P = HandCycle::Phase;

struct Cycle {
  bool cleared = false;
  Diagnostics diagnostics;
  std::vector<std::string> reports, ran;
  HandCycle cycle{cleared, diagnostics};
  Cycle() {
    diagnostics.sink = [this](const std::string& what) { reports.push_back(what); };
    // Two owners a moment, joined in turn, so that order within a moment shows too.
    for (const char* owner : {"a", "b"})
      for (auto [phase, name] : {std::pair{P::ClearTable, "clear"}, {P::ResetTable, "table"},
                                 {P::ResetHandState, "hand"}, {P::NextHand, "next"},
                                 {P::Leave, "leave"}, {P::BuildWall, "wall"}})
        cycle.On(phase, [this, n = std::string(name) + "." + owner] { ran.push_back(n); });
  }
};

TEST(HandCycle, MomentsRunTheirStepsInOrder) {
  using V = std::vector<std::string>;
  Cycle c;
  c.cycle.NextHand();
  EXPECT_EQ(c.ran, (V{"clear.a", "clear.b", "table.a", "table.b", "hand.a", "hand.b", "next.a",
                      "next.b"}));
  EXPECT_TRUE(c.cleared);

  c.ran.clear();
  EXPECT_FALSE(c.cycle.NextHandOnce());
  EXPECT_TRUE(c.ran.empty());

  // Leaving takes the mark off first, so that a leave step already sees the table uncleared,
  // and resets the hand state before the table.
  bool clearedSeen = true;
  c.cycle.On(P::Leave, [&] { clearedSeen = c.cleared; });
  c.cycle.Leave();
  EXPECT_FALSE(clearedSeen);
  EXPECT_EQ(c.ran, (V{"leave.a", "leave.b", "hand.a", "hand.b", "table.a", "table.b"}));

  c.ran.clear();
  EXPECT_TRUE(c.cycle.NextHandOnce());
  EXPECT_EQ(c.ran.size(), 8u);

  c.ran.clear();
  c.cycle.Run(P::BuildWall);
  EXPECT_EQ(c.ran, (V{"wall.a", "wall.b"}));
}

TEST(HandCycle, APlainFailureStopsTheMomentAndLeavesTheTableUncleared) {
  Cycle c;
  c.cycle.On(P::ResetTable, [] { throw std::runtime_error("no wall"); });
  c.cycle.On(P::ResetTable, [&] { c.ran.push_back("after"); });
  EXPECT_THROW(c.cycle.NextHand(), std::runtime_error);
  EXPECT_EQ(c.ran.back(), "table.b");
  EXPECT_FALSE(c.cleared);  // the next request runs the whole reset again
  EXPECT_TRUE(c.reports.empty());
}

TEST(HandCycle, ASkippedFailureIsReportedAndTheNextStepsRun) {
  Cycle c;
  c.cycle.On(P::ResetTable, [] { throw std::runtime_error("history"); },
             HandCycle::Failure::Skipped);
  c.cycle.NextHand();
  EXPECT_EQ(c.reports, (std::vector<std::string>{"step skipped: history"}));
  EXPECT_EQ(c.ran.back(), "next.b");
  EXPECT_TRUE(c.cleared);

  // The end of the program and a table gone meanwhile are no failures: they still unwind.
  Cycle ending;
  ending.cycle.On(P::BuildWall, [] { throw ProgramEnd{3}; }, HandCycle::Failure::Skipped);
  EXPECT_THROW(ending.cycle.Run(P::BuildWall), ProgramEnd);
  Cycle gone;
  gone.cycle.On(P::ClearTable, [] { throw TableGone{}; }, HandCycle::Failure::Skipped);
  EXPECT_THROW(gone.cycle.NextHand(), TableGone);
  EXPECT_FALSE(gone.cleared);
  EXPECT_TRUE(ending.reports.empty() && gone.reports.empty());
}

}  // namespace
}  // namespace orvl

// Whatever goes wrong inside an entry point ends in the orderly exit; best-effort steps report
// what they skip and go on.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support/fake_platform.h"
#include "support/frames.h"

namespace orvl {
namespace {

using test::TestClient;

TEST(Failure, AnythingThrownFromAnEntryPointEndsInTheOrderlyExit) {
  const std::pair<const char*, std::function<void(Client&)>> entries[] = {
      {"timer", [](Client& c) { c.OnTimer(TimerId::Bong); }},
      {"mouse", [](Client& c) { c.OnMouseDown(0, 10, 10, MouseButton::Left); }},
      {"key", [](Client& c) { c.OnKeyDown(27, false); }},
      {"lobby", [](Client& c) { c.OnLobbyMessage(1125); }},
  };
  for (const auto& [name, enter] : entries) {
    SCOPED_TRACE(name);
    TestClient t;
    t.StartConnected();
    std::vector<std::string> reasons;
    t->diagnostics.sink = [&](const std::string& why) { reasons.push_back(why); };
    const auto restores = t.fake.lobby.restores.size();
    t.fake.window.failRepaints = true;
    enter(*t);
    EXPECT_TRUE(t->Ended());
    EXPECT_EQ(t.fake.window.quitCode, 1);
    EXPECT_EQ(t.fake.lobby.restores.size(), restores + 1);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], "repaint failed");
  }
}

TEST(Failure, AWallThatCannotBeBuiltEndsInTheOrderlyExit) {
  TestClient t;
  t.StartConnected();
  t.Ticks(4);
  for (std::size_t v = 0; v < 4; ++v) t->st.custom[v].seat = static_cast<std::uint8_t>(1 << v);
  std::vector<std::string> reasons;
  t->diagnostics.sink = [&](const std::string& why) { reasons.push_back(why); };
  const auto restores = t.fake.lobby.restores.size();
  t.Receive(test::FrameOf(4).Seat(1).Values(1, 2, 3, 4));
  t.Ticks(1);
  // The next tick takes the hand start, and the wall is the first thing it paints.
  t.fake.window.failRepaints = true;
  t.Ticks(1);
  EXPECT_TRUE(t->Ended());
  EXPECT_EQ(t.fake.window.quitCode, 1);
  EXPECT_EQ(t.fake.lobby.restores.size(), restores + 1);
  ASSERT_FALSE(reasons.empty());
  EXPECT_EQ(reasons[0], "instruction 4: repaint failed");
}

TEST(Failure, ABestEffortStepReportsWhatItSkippedAndTheCallerGoesOn) {
  TestClient t;
  std::vector<std::string> reasons;
  t->diagnostics.sink = [&](const std::string& why) { reasons.push_back(why); };
  bool after = false;
  t->BestEffort([] { throw std::runtime_error("no sound card"); });
  after = true;
  EXPECT_TRUE(after);
  EXPECT_EQ(reasons, std::vector<std::string>{"step skipped: no sound card"});
  // The end of the program is never swallowed.
  EXPECT_THROW(t->BestEffort([&] { t->EndProgram(0); }), ProgramEnd);
}

}  // namespace
}  // namespace orvl

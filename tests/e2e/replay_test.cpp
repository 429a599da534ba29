// A robot match writes its match log; the log replayed at full speed reaches, at every hand
// end, the scene the live client had, and writes the same records.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

// What differs between a live table and its replay for reasons of wall time only.
std::string Masked(std::string dump) {
  // The continue countdown's figure: it starts with the settlement in both, but a busy
  // live client may have run a tick of it before the dump.
  dump = std::regex_replace(dump, std::regex("(\\nNumber [^\\n]*?\"?)[0-9]+(\"?\\n)"), "$1#$2");
  return dump;
}

std::string HandDump(const std::filesystem::path& folder, int hand) {
  return ReadFile(folder / ("hand-" + std::to_string(hand) + ".txt"));
}

TEST(Replay, RobotMatchReplaysToTheSameHandEndsAndRecords) {
  constexpr int kHands = 2;
  Server server({.robots = 3, .hands = kHands, .timeScale = 20});
  ASSERT_NE(server.port, 0) << server.process->Output();
  // The lobby passes its environment on to the client.
  const auto liveHands = TempDir("live") / "hands";
  Seat seat(server, "demo1", {.env = {{"ORVL_HAND_DUMPS", liveHands.string()}}});
  const auto end = std::chrono::steady_clock::now() + 5min;
  while (seat.HandsRecorded() < kHands && std::chrono::steady_clock::now() < end) {
    ASSERT_TRUE(seat.lobby->Running()) << seat.lobby->Output();
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_GE(seat.HandsRecorded(), kHands) << seat.lobby->Output();
  const std::string records = seat.Records();
  seat.lobby->Write("771\n");
  EXPECT_TRUE(seat.lobby->WaitForOutput("← 1024", 30s)) << seat.lobby->Output();
  seat.lobby->Write("quit\n");
  ASSERT_TRUE(seat.lobby->Wait(30s).has_value());

  const auto log = seat.home / "logs" / "match-000001.orvlog";
  ASSERT_TRUE(std::filesystem::exists(log));
  // The credential the client logged in with is nowhere in the log.
  EXPECT_EQ(ReadFile(log).find(server.Credential("demo1")), std::string::npos);

  const auto home = TempDir("replay");
  std::filesystem::copy(GameDir() / "orvl", home, std::filesystem::copy_options::recursive);
  std::filesystem::remove(home / "orvl.lock");
  Process replay(GameDir() / "orvl" / "orvl", {"--replay", log.string(), "--replay-speed", "max"},
                 {{"QT_QPA_PLATFORM", "offscreen"},
                  {"ORVL_HEADLESS", "1"},
                  {"ORVL_HOME", home.string()},
                  {"XDG_RUNTIME_DIR", home.string()},
                  {"ORVL_HAND_DUMPS", (home / "hands").string()},
                  {"ORVL_SCENE_DUMP", (home / "scene.txt").string()}});
  const auto code = replay.Wait(120s);
  ASSERT_TRUE(code.has_value()) << replay.Output();
  EXPECT_EQ(*code, 0) << replay.Output();
  EXPECT_FALSE(ReadFile(home / "scene.txt").empty());

  for (int hand = 1; hand <= kHands; ++hand) {
    const std::string live = HandDump(liveHands, hand);
    SCOPED_TRACE("hand " + std::to_string(hand));
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(Masked(HandDump(home / "hands", hand)), Masked(live));
  }
  EXPECT_EQ(ReadFile(home / "logs" / "replay" / "info.qm"), records);
}

}  // namespace
}  // namespace orvl::e2e

// A robot match writes its match log; the log replayed at full speed reaches, at every hand
// end, the scene the live client had, and writes the same records.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

// What may differ between a live table and its replay for reasons of time alone: a claim's
// speech bubble (Speak, with its word picture Words) hides 40 pump ticks after it showed,
// and whether those have passed when the hand ends depends on how fast each client ran
// (the replay runs its clock far ahead). Only the bubbles' visibility is masked.
std::string Masked(const std::string& dump) {
  // Stacking order too (positions and the order of lines): the live client's camera
  // component stacks its pictures in at a hand start and the replay's null one does not.
  std::istringstream in(std::regex_replace(dump, std::regex(" z=[0-9]+"), ""));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string unstacked;
  for (const auto& line : lines) unstacked += line + "\n";
  return std::regex_replace(unstacked, std::regex("^((?:Speak\\([0-9]\\)|Words) [^ ]+ [^ ]+) (?:shown|hidden) ",
                                             std::regex::multiline),
                            "$1 ? ");
}

// The lines of one dump that the other lacks, each marked with the side it is on.
std::string Difference(const std::string& live, const std::string& replay) {
  auto lines = [](const std::string& s) {
    std::multiset<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
  };
  const auto a = lines(live), b = lines(replay);
  std::string out;
  for (const auto& l : a)
    if (a.count(l) > b.count(l)) out += "live:   " + l + "\n";
  for (const auto& l : b)
    if (b.count(l) > a.count(l)) out += "replay: " + l + "\n";
  return out;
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
  // The player leaves; when the server has closed the finished table first, the client
  // is busy reconnecting and stays until the lobby ends it. Either way the log ends.
  seat.lobby->Write("771\n");
  seat.lobby->WaitForOutput("← 1024", 10s);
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
    const std::string replayed = HandDump(home / "hands", hand);
    EXPECT_TRUE(Masked(replayed) == Masked(live)) << Difference(Masked(live), Masked(replayed));
  }
  EXPECT_EQ(ReadFile(home / "logs" / "replay" / "info.qm"), records);
}

// A file that is not a log, or one of a newer format, ends the replay with its message and
// exit code 1; a log cut short plays what it holds after saying so.
TEST(Replay, ABadLogIsAMessageNotACrash) {
  const auto home = TempDir("replay-bad");
  std::filesystem::copy(GameDir() / "orvl", home, std::filesystem::copy_options::recursive);
  std::filesystem::remove(home / "orvl.lock");
  const std::string good = ReadFile(std::filesystem::path(ORVL_E2E_SOURCE_DIR) / "tests/replay/data/robot_match.orvlog");
  ASSERT_GT(good.size(), 3000u);
  struct Case {
    std::string bytes, message;
    int code;
  } cases[] = {
      {"hello\n", "不是对局记录文件", 1},
      {std::string("ORVLOG\r\n\x02\x00\x00\x00\x00\x00", 14), "格式版本为 2", 1},
      {good.substr(0, 3000), "不完整", 0},
  };
  for (const auto& c : cases) {
    const auto file = home / "test.orvlog";
    std::ofstream(file, std::ios::binary) << c.bytes;
    Process replay(GameDir() / "orvl" / "orvl", {"--replay", file.string(), "--replay-speed", "max"},
                   {{"QT_QPA_PLATFORM", "offscreen"}, {"ORVL_HEADLESS", "1"},
                    {"ORVL_HOME", home.string()}, {"XDG_RUNTIME_DIR", home.string()}});
    const auto code = replay.Wait(60s);
    ASSERT_TRUE(code.has_value()) << replay.Output();
    EXPECT_EQ(*code, c.code) << replay.Output();
    EXPECT_NE(replay.Output().find("orvl: message: 回放: "), std::string::npos) << replay.Output();
    EXPECT_NE(replay.Output().find(c.message), std::string::npos) << replay.Output();
  }
}

}  // namespace
}  // namespace orvl::e2e

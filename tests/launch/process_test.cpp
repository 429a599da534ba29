// The launcher itself, on the shell: what the end-to-end tests and benchmarks rely on.
#include "launch/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

namespace orvl::launch {
namespace {

using namespace std::chrono_literals;

Process Shell(const std::string& script, std::map<std::string, std::string> env = {}) {
  return Process("/bin/sh", {"-c", script}, std::move(env));
}

TEST(Process, ExitCodes) {
  struct Case {
    std::string script;
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const auto& c : cases) {
    auto p = Shell(c.script);
    EXPECT_EQ(p.Wait(10s), c.code) << c.script;
    EXPECT_FALSE(p.Running());
  }
  Process missing("/nonexistent/program", {});
  EXPECT_EQ(missing.Wait(10s), 127);
  // The last words of a program that has ended are there as soon as its end is seen.
  for (int i = 0; i < 20; ++i) {
    auto last = Shell("seq 1 20000; echo done >&2; exit 4");
    ASSERT_EQ(last.Wait(10s), 4);
    const std::string out = last.Output();
    ASSERT_EQ(out.substr(out.size() - 11), "20000\ndone\n");
  }
}

TEST(Process, OutputLinesInputAndEnvironment) {
  auto p = Shell("echo one; echo \"two $ORVL_LAUNCH_TEST\" >&2; read x; echo \"got $x\"; printf tail",
                 {{"ORVL_LAUNCH_TEST", "set"}});
  // Standard error joins standard output; a line is taken with the ones before it.
  EXPECT_EQ(p.WaitForLine(std::regex("two (.*)"), 10s), "set");
  p.Write("hello\n");
  EXPECT_EQ(p.WaitForLine(std::regex("got"), 10s), "got hello");
  EXPECT_TRUE(p.WaitForOutput("tail", 10s));
  EXPECT_EQ(p.Wait(10s), 0);
  // Taken lines are not seen again, and an unfinished last line is no line.
  EXPECT_EQ(p.WaitForLine(std::regex("one|tail"), 1s), std::nullopt);
  EXPECT_EQ(p.Output(), "one\ntwo set\ngot hello\ntail");
  EXPECT_FALSE(p.WaitForOutput("never", 1s));
}

// Whether a process is gone or only waits to be reaped by someone else.
bool Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string skip, state;
  return !(stat >> skip >> skip >> state) || state == "Z";
}

TEST(Process, KillEndsWhatTheProgramStarted) {
  auto p = Shell("sleep 600 & echo $!; wait");
  const auto child = p.WaitForLine(std::regex("^([0-9]+)$"), 10s);
  ASSERT_TRUE(child);
  const int pid = std::stoi(*child);
  EXPECT_FALSE(Ended(pid));
  p.Kill();
  EXPECT_EQ(p.Wait(10s), 128 + SIGKILL);
  for (int i = 0; i < 500 && !Ended(pid); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(Ended(pid));
}

TEST(Process, StopAsksThenForces) {
  auto polite = Shell("trap 'exit 5' TERM; echo ready; while :; do sleep 0.05; done");
  ASSERT_TRUE(polite.WaitForLine(std::regex("ready"), 10s));
  EXPECT_EQ(polite.Stop(10s), 5);
  auto stubborn = Shell("trap '' TERM; echo ready; while :; do sleep 0.05; done");
  ASSERT_TRUE(stubborn.WaitForLine(std::regex("ready"), 10s));
  EXPECT_EQ(stubborn.Stop(300ms), 128 + SIGKILL);
}

}  // namespace
}  // namespace orvl::launch

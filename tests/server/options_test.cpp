// orvl-server's command line, run for real: every option is in --help and in the README,
// and a mistake is explained with exit code 2 before anything starts.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "launch/process.h"

namespace orvl::server {
namespace {

using namespace std::chrono_literals;

// Outcome of one server run: the exit code, or -1 when Wait yields no code, together with the text
// Process::Output returns.
struct Ran {
  int code = -1;
  std::string output;
};

// Starts the server binary with exactly these arguments and blocks for at most 30 seconds. A run
// that does not end in time comes back with code -1, so a test expecting 0 or 2 fails rather than
// hanging.
Ran Server(std::vector<std::string> args) {
  launch::Process p(ORVL_SERVER_BINARY, std::move(args));
  const auto code = p.Wait(30s);
  return {code.value_or(-1), p.Output()};
}

// Gathers the first capture group of every match in the text. Because the result is a set, an
// option that appears twice counts once.
std::set<std::string> OptionsIn(const std::string& text, const std::regex& re) {
  std::set<std::string> names;
  for (std::sregex_iterator i(text.begin(), text.end(), re), end; i != end; ++i) names.insert((*i)[1]);
  return names;
}

TEST(ServerOptions, HelpListsEveryDocumentedOption) {
  const Ran help = Server({"--help"});
  EXPECT_EQ(help.code, 0) << help.output;
  // Matches an indented line that starts with an optional short flag and then a long option. For
  // example, "  -p, --port N" yields "--port". Long options mentioned later on the same line are
  // not counted.
  const auto listed = OptionsIn(help.output, std::regex(R"(^\s+(?:-[a-z],)?(--[a-z-]+))", std::regex::multiline));
  // In the README, an option counts only when it is written in backticks, so `--port` yields
  // "--port".
  const auto documented = OptionsIn(launch::ReadFile(ORVL_SOURCE_DIR "/server/README.md"),
                                    std::regex("`(--[a-z-]+)"));
  ASSERT_GE(documented.size(), 29u);  // the README was read
  for (const auto& name : documented) EXPECT_TRUE(listed.count(name)) << name << " is not in --help";
  // --help is the one option that may appear in the help text without being in the README.
  for (const auto& name : listed)
    EXPECT_TRUE(name == "--help" || documented.count(name)) << name << " is not in the README";
}

TEST(ServerOptions, MistakesExitWithTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--bogus", "--port", "0", "--demo-accounts", "/tmp"}, "--bogus"},
      {{"--port", "0", "--demo-accounts", "/tmp", "stray"}, "stray"},
      {{"--port"}, "--port"},
      {{"--port", "abc", "--demo-accounts", "/tmp"}, "'abc' is not a whole decimal number"},
      {{"--port", "0x10", "--demo-accounts", "/tmp"}, "'0x10' is not a whole decimal number"},
      {{"--port", "-1", "--demo-accounts", "/tmp"}, "--port"},
      {{"--port", "65536", "--demo-accounts", "/tmp"}, "--port: Value 65536 not in range 0 to 65535"},
      {{"--port", "0", "--demo-accounts", "/tmp", "--robots", "4"}, "--robots"},
      {{"--port", "0", "--demo-accounts", "/tmp", "--turn-seconds", "0"}, "--turn-seconds"},
      {{"--port", "0", "--demo-accounts", "/tmp", "--time-scale", "0"}, "--time-scale"},
      {{"--port", "0", "--demo-accounts", "/tmp", "--time-scale", "inf"}, "--time-scale"},
      {{"--port", "0", "--demo-accounts", "/tmp", "--ad-text", std::string(101, 'x')}, "--ad-text"},
      {{"--port", "0", "--demo-accounts", "/tmp", "--accounts", "/tmp/a"}, "excludes"},
      {{"--port", "0"}, "--accounts or --demo-accounts"},
      {{"--demo-accounts", "/tmp"}, "--port"},
      {{}, "--port"},
      {{"--simulate", "many"}, "--simulate"},
  };
  // Each mistake must exit with 2, name the offending word, point to --help, and never reach
  // "listening". That shows it was refused before the server began serving.
  for (const auto& c : cases) {
    const Ran r = Server(c.args);
    std::string line;
    // Rebuilds the command line so a failure message shows which case broke.
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.code, 2) << line << "\n" << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << line << "\n" << r.output;
    EXPECT_NE(r.output.find("--help"), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(r.output.find("listening"), std::string::npos) << line;
  }
}

// Numbers are decimal ("010" is ten, not eight) and a repeated option takes its last value.
TEST(ServerOptions, ValuesKeepTheirMeaning) {
  // --simulate prints "hands: N ". A leading zero must still read as decimal, giving 10. When
  // --simulate is repeated, the later 2 wins over the earlier 3.
  EXPECT_NE(Server({"--simulate", "010"}).output.find("hands: 10 "), std::string::npos);
  EXPECT_NE(Server({"--simulate", "3", "--seed", "7", "--simulate", "2"}).output.find("hands: 2 "),
            std::string::npos);
}

}  // namespace
}  // namespace orvl::server

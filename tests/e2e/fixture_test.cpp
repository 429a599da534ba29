// The fixture itself: what a started program leaves behind and what the sanitizers say.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "e2e/process.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

// Built beside this test program (a path in a definition would defeat the compiler cache).
std::filesystem::path Faulty() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "e2e_faulty"; }

// Running, not a zombie waiting for whoever adopted it to reap it.
bool Alive(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

TEST(Fixture, AProgramsChildrenGoWithIt) {
  pid_t child = 0;
  {
    Process p(Faulty(), {"child"});
    auto line = p.WaitForLine(std::regex("child ([0-9]+)"), 10s);
    ASSERT_TRUE(line) << p.Output();
    child = std::stoi(*line);
    ASSERT_EQ(p.Wait(10s), 0);
    ASSERT_TRUE(Alive(child)) << "the child ended with its parent";
  }
  for (int i = 0; i < 100 && Alive(child); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(Alive(child));
}

#ifdef ORVL_E2E_SANITIZED
// Each kind of report a sanitized program gives fails the test that started it; a clean
// run fails nothing. The runs use the options the sanitized stage gives every program.
TEST(Fixture, ASanitizerReportFailsTheTest) {
  const struct {
    const char* fault;
    const char* says;
  } cases[] = {{"overflow", "heap-buffer-overflow"},
               {"use-after-free", "heap-use-after-free"},
               {"leak", "detected memory leaks"},
               {"signed-overflow", "signed integer overflow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    EXPECT_NONFATAL_FAILURE(
        {
          Process p(Faulty(), {c.fault});
          EXPECT_NE(p.Wait(30s).value_or(0), 0);
        },
        c.says);
  }
  Process clean(Faulty(), {});
  EXPECT_EQ(clean.Wait(30s), 0);
  EXPECT_EQ(SanitizerReport(clean.Output()), "");
}
#endif

}  // namespace
}  // namespace orvl::e2e

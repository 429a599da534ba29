// The shell's time scale: ORVL_TIME_SCALE read from the environment, and a scheduler whose
// clock, waits and holds all run that many times faster.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include "app.h"
#include "qt_platform.h"
#include "support/fake_platform.h"

namespace orvl::shell {
namespace {

using test::App;

TEST(TimeScale, ParsesPositiveNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<double> scale;
  };
  const Case cases[] = {
      {"10", 10},     {"2.5", 2.5},       {" 4 ", 4},         {"0.5", 0.5},  {"1e2", 100},
      {"0", {}},      {"-3", {}},         {"", {}},           {"fast", {}},  {"10x", {}},
      {"nan", {}},    {"inf", {}},        {"0x10", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTimeScale(c.text), c.scale);
  }
}

TEST(TimeScale, TheEnvironmentGivesTheScaleAndAnInvalidValueOneLine) {
  struct Case {
    const char* value;  // nullptr: unset
    double scale;
    bool complains;
  };
  const Case cases[] = {{nullptr, 1, false}, {"20", 20, false}, {"-1", 1, true}, {"soon", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value) ::setenv("ORVL_TIME_SCALE", c.value, 1);
    else ::unsetenv("ORVL_TIME_SCALE");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TimeScaleFromEnvironment(), c.scale);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.complains) {
      EXPECT_NE(err.find("ORVL_TIME_SCALE"), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
  ::unsetenv("ORVL_TIME_SCALE");
}

// A wait and a hold of two seconds on a clock twenty times faster: the scaled clock moves on
// by the two seconds while far less passes in real time.
TEST(TimeScale, WaitsAndHoldsRunOnTheScaledClock) {
  App();
  QtScheduler sched(20);
  int holdEnds = 0;
  sched.onHoldEnd = [&] { ++holdEnds; };
  for (bool hold : {false, true}) {
    SCOPED_TRACE(hold ? "hold" : "wait with events");
    QElapsedTimer real;
    real.start();
    const double start = sched.Now();
    if (hold) sched.Hold(2.0);
    else sched.WaitWithEvents(2.0);
    EXPECT_GE(sched.Now() - start, 2.0 * 0.99);
    EXPECT_LT(real.elapsed(), 1000);
  }
  EXPECT_EQ(holdEnds, 1);
  EXPECT_FALSE(sched.Holding());
}

// A timer that comes due while a handler holds fires as soon as the hold is over, not a whole
// period later (a reconnection attempt would wait three more seconds).
TEST(TimeScale, ATimerDueDuringAHoldFiresWhenItEnds) {
  App();
  orvl::test::TestClient t;
  t.StartConnected();
  QtScheduler sched(1);
  sched.client = &*t;
  int fired = 0;
  sched.afterTimer = [&] { ++fired; };
  sched.StartTimer(TimerId::KeepAlive, 1000);
  sched.Hold(1.4);
  EXPECT_EQ(fired, 0);
  QCoreApplication::processEvents();  // what is due now, nothing later
  EXPECT_EQ(fired, 1);
  sched.StopTimer(TimerId::KeepAlive);
  sched.client = nullptr;
}

TEST(TimeScale, AnInvalidScaleIsRealTime) {
  for (double s : {0.0, -2.0}) EXPECT_EQ(QtScheduler(s).Scale(), 1);
}

}  // namespace
}  // namespace orvl::shell

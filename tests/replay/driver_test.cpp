// Replaying a recorded robot match (two hands) through a client on the fake platform.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "replay/driver.h"
#include "support/fake_platform.h"

namespace orvl::replay {
namespace {

namespace fs = std::filesystem;
using test::TestClient;

const fs::path kMatch = fs::path(ORVL_SOURCE_DIR) / "tests/replay/data/robot_match.orvlog";

int Number(const Record& r) { return r.frame[wire::off::kNumberLo]; }

class ReplayDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    t.fake.socket.autoConnect = true;
    d = std::make_unique<Driver>(*t, ReadLogFile(kMatch));
    d->Start();
    ASSERT_FALSE(t->Ended());
  }
  // Runs the pump and the driver until `done` or a long while has passed.
  template <typename F>
  void RunUntil(F done) {
    for (int i = 0; i < 200000 && !done() && !t->Ended(); ++i) {
      d->Tick();
      t.Ticks(1);
    }
    ASSERT_FALSE(t->Ended());
    ASSERT_TRUE(done());
  }
  void Settle() {
    RunUntil([&] { return !d->Seeking(); });
  }
  void PlayToTheEnd() {
    d->SetSpeed(Driver::kMaxSpeed);
    d->SetPlaying(true);
    RunUntil([&] { return d->Finished(); });
  }
  TestClient t;
  std::unique_ptr<Driver> d;
};

TEST_F(ReplayDriver, PlaysTheMatchWithoutLoggingOrSendingAnything) {
  EXPECT_EQ(d->Hands(), 2);
  EXPECT_EQ(d->Hand(), 0);
  PlayToTheEnd();
  EXPECT_EQ(d->Hand(), 2);
  EXPECT_TRUE(t->Replaying);
  EXPECT_FALSE(t->VideoEnabled);
  // Both hands were settled and recorded, in the replay's own folder.
  const fs::path records = t.fake.system.folder / "logs" / "replay" / "info.qm";
  std::ifstream in(records);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("[juNum:2]"), std::string::npos);
  EXPECT_FALSE(fs::exists(t.fake.system.folder / "info.qm"));
  // A replay writes no match log of its own.
  EXPECT_FALSE(fs::exists(t.fake.system.folder / "logs" / "match-000001.orvlog"));
  EXPECT_FALSE(fs::exists(t.fake.system.folder / "logs" / "replay" / "logs"));
}

TEST_F(ReplayDriver, GoingBackShowsWhatGoingForwardShowed) {
  d->NextHand();
  Settle();
  d->NextHand();
  Settle();
  ASSERT_EQ(d->Hand(), 2);
  const std::size_t at = d->Position();
  const std::string forward = t->scene.Dump();

  PlayToTheEnd();
  d->PreviousHand();
  Settle();
  EXPECT_EQ(d->Hand(), 2);
  EXPECT_EQ(d->Position(), at);
  EXPECT_EQ(t->scene.Dump(), forward);
  EXPECT_EQ(t->st.juNum, 2);

  // At the start of a hand, back means the hand before.
  d->PreviousHand();
  Settle();
  EXPECT_EQ(d->Hand(), 1);
  EXPECT_EQ(t->st.juNum, 1);
  // It was playing, and plays on from there.
  EXPECT_TRUE(d->Playing());
}

TEST_F(ReplayDriver, OneMoveStopsRightAfterTheNextMove) {
  d->NextHand();
  Settle();
  const auto& records = d->log().records;
  for (int step = 0; step < 3; ++step) {
    const std::size_t from = d->Position();
    d->StepMove();
    Settle();
    const std::size_t to = d->Position();
    ASSERT_GT(to, from);
    const int n = Number(records[to - 1]);
    EXPECT_TRUE(n == 2 || n == 5 || n == 7 || n == 9) << n;
    for (std::size_t i = from; i + 1 < to; ++i)
      if (records[i].kind == matchlog::Kind::Received) EXPECT_FALSE(Number(records[i]) == 2 || Number(records[i]) == 5) << i;
    EXPECT_FALSE(d->Playing());
  }
}

TEST_F(ReplayDriver, PlaysFramesAtTheirLoggedTimes) {
  d->SetPlaying(true);
  const double start = t.fake.scheduler.now;
  RunUntil([&] { return d->Position() >= 40; });
  const double elapsedMs = (t.fake.scheduler.now - start) * 1000;
  const auto& records = d->log().records;
  for (std::size_t i = 0; i < d->Position(); ++i) EXPECT_LE(records[i].ms, elapsedMs + 1) << i;
  // The next frame was not due yet at the last step (a tick of 50 ms).
  std::size_t next = d->Position();
  while (next < records.size() && records[next].kind != matchlog::Kind::Received) ++next;
  ASSERT_LT(next, records.size());
  EXPECT_GT(records[next].ms + 100, elapsedMs);
}

}  // namespace
}  // namespace orvl::replay

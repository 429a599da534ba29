// Waits in the middle of a handler: what arrives meanwhile, and what happens when the table or
// the program is gone by the time the wait ends.
#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace orvl::test {
namespace {

const std::vector<std::uint8_t> kThirteen = {0x89, 0x11, 0x21, 0x16, 0x45, 0x81, 0x29,
                                             0x17, 0x44, 0x12, 0x88, 0x23, 0x41};

class Waits : public GameTest {
 protected:
  // The local player (not the dealer) has twelve tiles; its thirteenth starts the deal's hold.
  void DealUpToTheLastTile() {
    HandStart(1, {1, 1, 1, 1});
    for (int k = 0; k < 4; ++k) {
      const int v = (1 + 4 - k) % 4;
      Batch(v, v == 0 ? std::vector<std::uint8_t>(kThirteen.begin(), kThirteen.begin() + 12)
                      : std::vector<std::uint8_t>{});
    }
  }
};

TEST_F(Waits, ALeaveOrderDuringTheDealsHoldWaitsForItThenTheDealStops) {
  DealUpToTheLastTile();
  auto& sched = t.fake.scheduler;
  bool seatedWhenItArrived = false;
  sched.At(sched.now + 0.1, [&] {
    t->OnLobbyMessage(1024);
    seatedWhenItArrived = t.fake.socket.IsConnected() && !t->st.custom[1].name.empty();
  });
  const double held = sched.held;
  Single(0, kThirteen[12]);

  EXPECT_TRUE(seatedWhenItArrived) << "the order ran inside the hold";
  EXPECT_DOUBLE_EQ(sched.held - held, 1.0);
  // After the hold the client left: the leave frame went out and the link is closed.
  ASSERT_FALSE(t.fake.socket.Frames().empty());
  EXPECT_EQ(t.fake.socket.Frames().back()[wire::off::kNumberLo], 16);
  EXPECT_FALSE(t.fake.socket.IsConnected());
  EXPECT_TRUE(t->st.custom[1].name.empty());
  EXPECT_FALSE(t->Ended());
  // The deal did not go on to turn the hand up on a table that is no longer ours.
  EXPECT_EQ(Sprite(ImageOfSlot(0, 4)), 7);
}

TEST_F(Waits, TheProgramEndingDuringTheDiceRollUnwindsTheHandStart) {
  auto& sched = t.fake.scheduler;
  sched.At(sched.now + 0.3, [&] { t->OnClose(); });
  const int wallFront = t->hand.WallFront;
  HandStart(2, {3, 4, 2, 5});

  EXPECT_TRUE(t->Ended());
  // The wall break after the dice never happened.
  EXPECT_EQ(t->hand.WallFront, wallFront);
}

}  // namespace
}  // namespace orvl::test

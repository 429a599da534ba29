// A spectator's snapshot of a seat, read back with the client's arithmetic, must show the
// wall and the tiles the table really holds, also after replacement draws.
#include <gtest/gtest.h>

#include "match/table.h"

namespace orvl::server {
namespace {

TEST(SpectatorSnapshot, ClientArithmeticFindsTheWallEnds) {
  RoomRules rules;
  rules.autoNextHand = false;
  Table table(rules, 11);
  for (int s = 0; s < 4; ++s) table.SetSeat(s, SeatKind::Robot, {"r" + std::to_string(s), "", 100000});
  int checked = 0, afterReplacements = 0;
  table.SetStepHook([&] {
    if (!table.InHand()) return;
    const HandOutcome& h = table.LastOutcome();
    const int front0 = RingWallFront(h.dealer, h.dice);
    const Wall& wall = table.WallState();
    for (int viewer = 0; viewer < 4; ++viewer) {
      for (int seat = 0; seat < 4; ++seat) {
        const wire::Frame snap = table.Snapshot(seat, seat == viewer);
        const wire::Instruction in = wire::DecodeReceived(snap);
        // The client's steps: WallFront + FrontCount, and WallBack moved by BackCount.
        const int wallFront = ClientImage(front0, viewer);
        const int b = in.value[3];
        const int back = ((wallFront + 134 + b + (b % 2 == 0 ? -3 : 1)) % kTiles + kTiles) % kTiles;
        ASSERT_EQ((wallFront + in.value[1]) % kTiles, ClientImage(wall.Front(), viewer));
        ASSERT_EQ(back, ClientImage(wall.Back(), viewer));
        // Concealed entries: as many as the seat holds, faces only for the seat itself.
        const RobotView v = table.ViewOf(seat);
        int concealed = 0, exposed = 0, faces = 0;
        for (std::size_t e = 16; e < 64; e += 2) {
          if ((snap[e] >> 4) == 1) ++concealed, faces += snap[e + 1] != 0;
          if ((snap[e] >> 4) == 2) ++exposed;
        }
        ASSERT_EQ(concealed, Total(*v.hand));
        ASSERT_EQ(faces, seat == viewer ? concealed : 0);
        int meldTiles = v.greenGangs;
        for (int m = 0; m < v.meldCount; ++m) meldTiles += v.melds[m].kind == MeldKind::Chi || v.melds[m].kind == MeldKind::Peng ? 3 : 4;
        ASSERT_EQ(exposed, meldTiles);
        ++checked;
      }
    }
    if (wall.Back() != (front0 + 134) % kTiles) ++afterReplacements;
  });
  for (int hand = 0; hand < 60; ++hand) {
    ASSERT_TRUE(table.StartHand());
    table.Advance(3'600'000);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(afterReplacements, 10);
}

}  // namespace
}  // namespace orvl::server

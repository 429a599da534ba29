#pragma once
// A logged-in player at seat 1 (SeatBit 1) with three others, fed hand frames by ViewSeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "protocol/protocol_fixture.h"

namespace orvl::test {

// The local player claims whatever it is offered (`mask`, as instruction 6 offers it), the
// biggest claim first, and takes the first choice picture.
inline void ClaimEverything(TestClient& t, int mask) {
  auto press = [&](const std::string& name) {
    const auto id = t->scene.Find(name);
    if (id == table::kNoElem || !t->scene[id].visible || !t->scene[id].enabled) return;
    const auto r = t->scene[id].rect;
    t->OnMouseDown(0, r.x + r.w / 2, r.y + r.h / 2, MouseButton::Left);
  };
  if (mask & 128) press("Operation(3)");
  else if (mask & (16 | 32 | 64)) press("Operation(2)");
  else if (mask & 8) press("Operation(1)");
  else if (mask & 4) press("Operation(0)");
  press("Gang(0)");
  press("Chi(0)");
}

class GameTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    Login();
    Seated(1, {"L", "a", "b", "c"});
    t->handCycle.NextHand();  // as table entry leaves the table
  }

  int SeatOf(int view) { return t->st.custom.at(static_cast<std::size_t>(view)).seat; }

  void HandStart(int dealerView, std::array<int, 4> dice, bool doubling = false) {
    Feed(FrameOf(4)
             .Seat(SeatOf(dealerView))
             .Values(dice[0], dice[1], dice[2], dice[3])
             .Byte(18, doubling ? 1 : 0));
  }
  void Batch(int view, const std::vector<std::uint8_t>& tiles) {
    std::vector<std::uint8_t> twelve(tiles);
    twelve.resize(12);
    Feed(FrameOf(1).Seat(SeatOf(view)).Bytes(16, twelve));
  }
  void Single(int view, int tile = 0) { Feed(FrameOf(5).Seat(SeatOf(view)).Value(3, tile)); }
  void TurnNotice(int view, int mask, int seconds) {
    Feed(FrameOf(6).Seat(SeatOf(view)).Value(0, mask).Byte(100, static_cast<std::uint8_t>(seconds)));
  }
  void Discard(int view, int tile, int follow = 0) {
    Feed(FrameOf(2).Seat(SeatOf(view)).Value(0, follow).Value(3, tile));
  }

  // A dealt hand: the dealer at `dealerView`, the local player's thirteen (and the dealer's
  // fourteenth) tiles as given, the others' tiles hidden, no wild tile yet.
  void DealHand(int dealerView, const std::vector<std::uint8_t>& mine) {
    HandStart(dealerView, {1, 1, 1, 1});
    for (int k = 0; k < 4; ++k) {
      const int v = (dealerView + 4 - k) % 4;  // play goes to the right: ViewSeat 3 next
      Batch(v, v == 0 ? std::vector<std::uint8_t>(mine.begin(), mine.begin() + 12)
                      : std::vector<std::uint8_t>{});
    }
    for (int k = 0; k < 4; ++k) {
      const int v = (dealerView + 4 - k) % 4;
      Single(v, v == 0 ? mine.at(12) : 0);
    }
    Single(dealerView, dealerView == 0 ? mine.at(13) : 0);
  }

  const TablePlayer& Me() { return t->st.custom[0]; }
  const TablePlayer& Player(int v) { return t->st.custom.at(static_cast<std::size_t>(v)); }
  // The local concealed row's codes, in slot order.
  std::vector<int> Row() {
    std::vector<int> out;
    for (int i = Me().handStart; i < Me().handStart + Me().sum; ++i)
      out.push_back(Me().tiles.at(static_cast<std::size_t>(i)).code);
    return out;
  }
  int ImageOfSlot(int v, int slot) {
    return Player(v).tiles.at(static_cast<std::size_t>(slot)).image;
  }
  const table::Element& Tile(int image) { return t->scene[t->view.TileImage(image)]; }
  // The sprite index a tile image shows (its picture minus the first tile picture).
  int Sprite(int image) { return Tile(image).picture - 201; }
  static int HandFace(int code) { return 144 + 9 * SuitIndex(static_cast<TileCode>(code)) + RankOf(static_cast<TileCode>(code)) - 1; }

  // A click through the window's hit test, in the middle of the tile image.
  void Click(int image, MouseButton b = MouseButton::Left) {
    const auto r = Tile(image).rect;
    ASSERT_EQ(t->scene.HitTest(r.x + r.w / 2, r.y + r.h / 2), t->view.TileImage(image));
    t->OnMouseDown(0, r.x + r.w / 2, r.y + r.h / 2, b);
  }
  void Hover(int image) {
    const auto r = Tile(image).rect;
    t->OnMouseMove(0, r.x + r.w / 2, r.y + r.h / 2);
  }
  // Seconds of virtual time with the pump running.
  void Seconds(double s) { t.fake.scheduler.Advance(s); }
  std::vector<std::string> Played() { return t.fake.sound.played; }
  int Count(const std::string& file) {
    const auto& p = t.fake.sound.played;
    return static_cast<int>(std::count(p.begin(), p.end(), file));
  }
};

}  // namespace orvl::test

#pragma once
// A dealt hand with the local player beside the dealer on the left, and helpers to click the
// panel, to announce claims and to read the claims sent.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace orvl::test {

// Thirteen different tiles, no pair among them.
inline const std::vector<std::uint8_t> kPlain = {0x81, 0x42, 0x43, 0x21, 0x22, 0x23, 0x25,
                                                 0x26, 0x27, 0x11, 0x12, 0x13, 0x14};

class ClaimsTest : public GameTest {
 protected:
  // The left player deals; the local player holds `mine` (13 tiles) sorted, the wild tile
  // (White dragon) is known.
  void Dealt(const std::vector<std::uint8_t>& mine) {
    DealHand(1, mine);
    Feed(FrameOf(14).Value(2, 0x17).Value(3, 0x15));
    t.Ticks(10);
    t.fake.socket.raw.clear();
  }
  void Claim(int view, int sub, int t1, int t2, int t3) {
    Feed(FrameOf(7).Seat(SeatOf(view)).Values(sub, t1, t2, t3));
  }
  // A mouse button on the visible middle of an element, through the hit test.
  void Press(const std::string& name, MouseButton b = MouseButton::Left) {
    const auto id = t->scene.Find(name);
    ASSERT_NE(id, table::kNoElem) << name;
    const auto r = t->scene[id].rect;
    ASSERT_EQ(t->scene.HitTest(r.x + r.w / 2, r.y + r.h / 2), id) << name;
    t->OnMouseDown(0, r.x + r.w / 2, r.y + r.h / 2, b);
    t->OnMouseUp(0, r.x + r.w / 2, r.y + r.h / 2, b);
  }
  void Button(int k) { Press("Operation(" + std::to_string(k) + ")"); }
  // The claims sent so far as their four values.
  std::vector<std::array<int, 4>> ClaimsSent() {
    t.Ticks(10);
    std::vector<std::array<int, 4>> out;
    for (const auto& f : Sent(7)) {
      std::array<int, 4> v{};
      for (std::size_t k = 0; k < 4; ++k)
        v.at(k) = f[wire::off::kValues + 2 * k] << 8 | f[wire::off::kValues + 2 * k + 1];
      out.push_back(v);
    }
    return out;
  }
  bool Voiced(int view, const std::string& tail) {
    return Count(t->sound.VoiceFile(view, tail)) > 0;
  }
  // The sprite index a tile image shows, the slanted backs included.
  int SpriteOf(int image) {
    const auto& ids = t->view.ids.TileIds;
    const auto it = std::find(ids.begin(), ids.end(), Tile(image).picture);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
  }
  static int Face(int view, int code) {
    return 36 * view + 9 * SuitIndex(static_cast<TileCode>(code)) + RankOf(static_cast<TileCode>(code)) - 1;
  }
};

}  // namespace orvl::test

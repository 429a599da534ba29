/*
 * Tests that reveal frames (number 15) turn the other seats' hands and the peeked wall tiles face
 * up. The fixture feeds each seat's tiles as frames and reads back the slot codes. It computes the
 * expected sorted row and clicks wall tiles at points only they cover. Seat 1 must keep its backs
 * until all three other seats have sent their tiles. A self-drawn winner's fourteenth tile stays
 * apart, and peeked wall tiles turn over on a click only after a win.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "claims_fixture.h"

namespace orvl::test {
namespace {

class Reveal : public ClaimsTest {
 protected:
  // A player's tiles four to a frame, the first in value(3).
  void RevealHand(int view, const std::vector<int>& tiles, std::vector<std::uint8_t> peek = {}) {
    // The `|| i == 0` sends one frame even for an empty list, so a peek can travel alone. Thirteen
    // tiles take frames at i = 0, 4, 8 and 12, and the last frame carries one tile in value(3)
    // with zeros elsewhere.
    for (std::size_t i = 0; i < tiles.size() || i == 0; i += 4) {
      int v[4] = {};
      for (std::size_t k = 0; k < 4 && i + k < tiles.size(); ++k) v[3 - k] = tiles[i + k];
      auto f = FrameOf(15).Seat(SeatOf(view)).Values(v[0], v[1], v[2], v[3]);
      // Peek bytes ride on the first frame only.
      if (i == 0 && !peek.empty()) f.Bytes(16, peek);
      Feed(f);
    }
  }
  // A point of a tile image that no other element covers, for clicks on the wall.
  void PressAt(int image, int dy) {
    const auto r = Tile(image).rect;
    // Asserting the hit test first makes sure the click reaches this tile and not a neighbour
    // overlapping it.
    ASSERT_EQ(t->scene.HitTest(r.x + r.w / 2, r.y + dy), t->view.TileImage(image));
    t->OnMouseDown(0, r.x + r.w / 2, r.y + dy, MouseButton::Left);
  }
  std::vector<int> Codes(int v, int from, int n) {
    std::vector<int> out;
    for (int s = from; s < from + n; ++s) out.push_back(Player(v).tiles.at(static_cast<std::size_t>(s)).code);
    return out;
  }
  static std::vector<int> RowOrder(std::vector<int> tiles) {
    // Green dragons first, then dots, characters, bamboo, honours, ranks ascending.
    std::stable_sort(tiles.begin(), tiles.end(), [](int a, int b) {
      // Higher high nibbles sort first. For example, 0x16 gives -1, 0x83 gives (15-8)*16+3 = 115,
      // 0x45 gives 181 and 0x11 gives 225. The stable sort keeps equal codes in arrival order.
      auto key = [](int c) { return c == 0x16 ? -1 : (15 - (c >> 4)) * 16 + (c & 15); };
      return key(a) < key(b);
    });
    return tiles;
  }
};

const std::vector<int> kLeft = {0x27, 0x11, 0x45, 0x83, 0x21, 0x16, 0x49, 0x12, 0x88, 0x23, 0x42, 0x14, 0x81};
const std::vector<int> kTop = {0x21, 0x22, 0x24, 0x26, 0x28, 0x41, 0x43, 0x47, 0x82, 0x84, 0x86, 0x15, 0x13};
const std::vector<int> kRight = {0x29, 0x29, 0x29, 0x44, 0x44, 0x46, 0x48, 0x85, 0x87, 0x89, 0x17, 0x17, 0x11};

TEST_F(Reveal, ThirteenTilesArriveInOrderAndTheHandsOpenOnlyWhenAllAreKnown) {
  Dealt(kPlain);
  Discard(1, 0x29);
  std::array<table::Rect, 13> before{};
  for (int k = 0; k < 13; ++k) before.at(static_cast<std::size_t>(k)) = Tile(ImageOfSlot(1, 4 + k)).rect;
  const auto localRect = Tile(ImageOfSlot(0, 4)).rect;

  RevealHand(2, kTop);
  RevealHand(1, kLeft);
  EXPECT_EQ(Sprite(ImageOfSlot(1, 4)), 36 + 7);  // still standing backs
  EXPECT_EQ(Sprite(ImageOfSlot(0, 4)), HandFace(0x81));
  RevealHand(3, kRight);

  const auto& hand = t->play.RevealedHands[1];
  EXPECT_EQ(std::vector<int>(hand.begin(), hand.begin() + 13), kLeft);
  // The fourteenth entry is the zero padding of the fourth frame.
  EXPECT_EQ(hand[13], 0);
  EXPECT_EQ(Codes(1, 4, 13), RowOrder(kLeft));
  EXPECT_EQ(Codes(3, 4, 13), RowOrder(kRight));
  for (int k = 0; k < 13; ++k) {
    const int image = ImageOfSlot(1, 4 + k);
    EXPECT_EQ(Sprite(image), Face(1, Player(1).tiles.at(static_cast<std::size_t>(4 + k)).code)) << k;
    const auto b = before.at(static_cast<std::size_t>(k));
    // Each revealed side tile keeps its x and y and takes the size 45 x 35.
    EXPECT_EQ(Tile(image).rect, (table::Rect{b.x, b.y, 45, 35})) << k;
  }
  // The local row lies down where it stands.
  EXPECT_EQ(Sprite(ImageOfSlot(0, 4)), Face(0, 0x81));
  EXPECT_EQ(Tile(ImageOfSlot(0, 4)).rect, localRect);
}

TEST_F(Reveal, ASelfDrawnWinnerKeepsItsFourteenthTileApartFaceUp) {
  Dealt(kPlain);
  Discard(1, 0x29);
  Single(2);
  const int drawn = ImageOfSlot(2, 17);
  const auto apart = Tile(drawn).rect;
  Claim(2, 128, 0, 0, 0x25);
  std::vector<int> top = kTop;
  top.push_back(0x25);
  RevealHand(1, kLeft);
  RevealHand(2, top);
  RevealHand(3, kRight);
  EXPECT_EQ(Codes(2, 4, 13), RowOrder(kTop));
  // The drawn tile's image stays in slot 17 and is not sorted into the row.
  EXPECT_EQ(ImageOfSlot(2, 17), drawn);
  EXPECT_EQ(Player(2).tiles[17].code, 0x25);
  EXPECT_EQ(Sprite(drawn), Face(2, 0x25));
  EXPECT_EQ(Tile(drawn).rect, (table::Rect{apart.x, apart.y, 36, 39}));
}

TEST_F(Reveal, TheWallPeekTurnsOverOnlyAfterAWin) {
  // The same deal runs once after a win and once without one. NextHand ends each pass so the next
  // one starts fresh.
  for (bool won : {true, false}) {
    Dealt(kPlain);
    const int back = t->hand.WallBack;
    ASSERT_EQ(back % 2, 0);  // the upper tile of its stack: the next one lies under it
    if (won) Claim(2, 128, 0, 0, 0x25);
    RevealHand(0, {}, {0x11, 0x22, 0, 0, 0});
    RevealHand(1, kLeft, {0x33, 0x33, 0x33, 0, 0});  // later peeks change nothing
    ASSERT_EQ(t->play.WallPeekCount, 2);
    EXPECT_EQ(t->play.WallPeek[0].image, back);
    EXPECT_EQ(t->play.WallPeek[1].image, back + 1);
    EXPECT_EQ(t->play.WallPeek[1].code, 0x22);

    const auto upper = Tile(back), lower = Tile(back + 1);
    PressAt(back + 1, lower.rect.h - 4);  // the edge of the lower tile below the upper one
    if (!won) {
      EXPECT_EQ(Tile(back).rect, upper.rect);
      EXPECT_EQ(Tile(back + 1).rect, lower.rect);
      EXPECT_EQ(Tile(back + 1).picture, lower.picture);
      t->handCycle.NextHand();
      continue;
    }
    EXPECT_EQ(Tile(back + 1).rect, (table::Rect{445, 340, 45, 60}));
    EXPECT_EQ(Sprite(back + 1), Face(0, 0x22));
    EXPECT_EQ(Tile(back).rect, lower.rect);  // the upper tile dropped into its place
    // The upper tile, now lying where the lower one was, is clicked near its top. It turns over as
    // well, and the first peek entry is cleared to -1.
    PressAt(back, 10);
    EXPECT_EQ(Tile(back).rect, (table::Rect{400, 340, 45, 60}));
    EXPECT_EQ(Sprite(back), Face(0, 0x11));
    EXPECT_EQ(t->play.WallPeek[0].image, -1);
    t->handCycle.NextHand();
  }
}

}  // namespace
}  // namespace orvl::test

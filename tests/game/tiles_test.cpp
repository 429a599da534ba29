/*
 * Checks the tile helpers: names and character-based padding of tile codes, counting of seen
 * tiles, and SortHand on the local concealed row with its image lookups, which SortHandTest builds
 * directly in shared state through Hold before each call.
 */
#include <gtest/gtest.h>

#include "game_fixture.h"

namespace orvl::test {
namespace {

TEST(TileText, NamesAndPadding) {
  const std::pair<int, const char*> names[] = {
      {0x11, "东风"}, {0x16, "发财"}, {0x17, "白板"}, {0x23, "3条"},
      {0x45, "5万"},  {0x87, "7筒"},  {0x18, ""},     {0x8A, ""}, {0x00, ""}};
  for (auto [code, name] : names) EXPECT_EQ(TileName(static_cast<TileCode>(code)), name) << code;

  EXPECT_EQ(PadText("abc", 2), "abc");
  EXPECT_EQ(PadText("", 3), "   ");
  EXPECT_EQ(PadText("东风", 4), "东风  ");  // characters, not bytes
}

TEST(TileText, SeenCountsIgnoreWhatIsNoTile) {
  TileCounts counts{};
  // Only the two 0x87 and the one 0x29 are counted, so the total below is 3; 0x8A, 0x3A, 0x00 and
  // 0xFF leave every count at zero.
  for (int code : {0x87, 0x87, 0x29, 0x8A, 0x3A, 0x00, 0xFF}) CountTile(counts, static_cast<TileCode>(code));
  EXPECT_EQ(counts[3][7], 2);
  EXPECT_EQ(counts[1][9], 1);
  int total = 0;
  for (const auto& suit : counts)
    for (int n : suit) total += n;
  EXPECT_EQ(total, 3);
}

class SortHandTest : public GameTest {
 protected:
  // Puts codes into the local row from slot 4 on, with images 40, 41, ...
  void Hold(const std::vector<int>& codes) {
    auto& me = t->st.custom[0];
    me.handStart = 4;
    me.sum = static_cast<std::int16_t>(codes.size());
    for (std::size_t k = 0; k < codes.size(); ++k)
      me.tiles.at(4 + k) = {SlotState::Concealed, static_cast<std::int16_t>(codes[k]),
                            static_cast<std::int16_t>(40 + k)};
  }
};

TEST_F(SortHandTest, GreenDragonsLeadThenDotsCharactersBambooHonours) {
  struct Case {
    std::vector<int> in, out;
    // SortHand counts the 0x16 codes into greenCount; the third case holds two.
    int greens;
  } cases[] = {
      {{0x42, 0x16, 0x85, 0x11, 0x43}, {0x16, 0x85, 0x42, 0x43, 0x11}, 1},
      {{0x29, 0x11, 0x81, 0x41, 0x21}, {0x81, 0x41, 0x21, 0x29, 0x11}, 0},
      {{0x17, 0x16, 0x89, 0x16, 0x15}, {0x16, 0x16, 0x89, 0x15, 0x17}, 2},
  };
  for (const auto& c : cases) {
    Hold(c.in);
    t->play.SortHand(0, static_cast<int>(c.in.size()));
    // Expected order: 0x16, then 0x8_, 0x4_, 0x2_, and the other 0x1_ codes last.
    EXPECT_EQ(Row(), c.out);
    EXPECT_EQ(Me().greenCount, c.greens);
    // Each image shows the standing face of its slot's new code.
    for (std::size_t k = 0; k < c.out.size(); ++k) {
      EXPECT_EQ(ImageOfSlot(0, static_cast<int>(4 + k)), static_cast<int>(40 + k));
      EXPECT_EQ(Sprite(static_cast<int>(40 + k)), HandFace(c.out[k])) << k;
      EXPECT_TRUE(Tile(static_cast<int>(40 + k)).visible);
    }
  }
}

TEST_F(SortHandTest, AllButTheLastLeavesTheDrawnTileAlone) {
  Hold({0x43, 0x41, 0x16, 0x11});
  t->view.SetTileSprite(43, 7);  // whatever the drawn tile shows stays
  // Sorting sum - 1 tiles leaves the last slot out: 0x11 stays at slot 7 and image 43 keeps sprite
  // 7.
  t->play.SortHand(0, Me().sum - 1);
  EXPECT_EQ(Row(), (std::vector<int>{0x16, 0x41, 0x43, 0x11}));
  EXPECT_EQ(Sprite(43), 7);
}

TEST_F(SortHandTest, WithAWildTileASlotWhoseCodeStaysKeepsItsPicture) {
  Hold({0x81, 0x45, 0x42});
  t->view.SetTileSprite(40, 7);
  // With a wild tile set only slots whose code changed get a new face, so the unmoved 0x81 keeps
  // sprite 7.
  t->hand.WildTile = 0x25;
  t->play.SortHand(0, 3);
  EXPECT_EQ(Row(), (std::vector<int>{0x81, 0x42, 0x45}));
  EXPECT_EQ(Sprite(40), 7);  // 0x81 did not move
  EXPECT_EQ(Sprite(41), HandFace(0x42));
  t->hand.WildTile = -1;
  t->play.SortHand(0, 3);
  EXPECT_EQ(Sprite(40), HandFace(0x81));
}

TEST_F(SortHandTest, FindsOnlyImagesOfTheConcealedRow) {
  Hold({0x81, 0x45, 0x42});
  EXPECT_EQ(t->play.SlotOfImage(41), 5);
  EXPECT_TRUE(t->play.IsInHand(42));
  t->st.custom[0].tiles[7] = {SlotState::Concealed, 0x11, 43};  // just past the row
  t->st.custom[0].tiles[3] = {SlotState::PengMeld, 0x11, 44};   // a meld slot
  // With sum 3 the row ends at slot 6, so slot 7 is outside it, and a PengMeld slot never counts
  // as hand.
  EXPECT_EQ(t->play.SlotOfImage(43), -1);
  EXPECT_FALSE(t->play.IsInHand(44));
  EXPECT_FALSE(t->play.IsInHand(-1));
}

}  // namespace
}  // namespace orvl::test

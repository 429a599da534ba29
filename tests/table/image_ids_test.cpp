/*
 * Checks the picture-id tables ImageIds fills for a scale and the fixed set of known resource ids
 * and their sizes. It also checks how face codes map to portrait indexes and sprites. Two view
 * setters are tested too: the image loader keeps the old picture on an unknown id but throws on a
 * bad handle, and the tile sprite setter ignores out-of-range indexes without changing the scene.
 */
#include <gtest/gtest.h>
#include <stdexcept>

#include "table/image_ids.h"
#include "table_fixture.h"

namespace orvl::table {
namespace {

TEST(ImageIds, TableEntriesAtBothScales) {
  // The large tables are filled at scale 1.0 and the small ones at 0.78125.
  ImageIds big, small;
  big.Fill(1.0);
  small.Fill(0.78125);
  struct Case {
    const char* what;
    const std::vector<int>& table;
    int index, id;
  } cases[] = {
      {"send stays at small scale", small.AnNiuIds, 0, 101},
      {"send lit", small.AnNiuIds, 1, 102},
      {"chat small", small.AnNiuIds, 2, 381},
      {"exit lit small", small.AnNiuIds, 19, 398},
      {"chat large", big.AnNiuIds, 2, 103},
      {"exit lit large", big.AnNiuIds, 19, 120},
      {"first face", big.TileIds, 0, 201},
      {"last own-hand face", big.TileIds, 179, 380},
      {"slanted back", big.TileIds, 180, 501},
      {"mirrored slanted back", big.TileIds, 181, 502},
      {"beyond the last action", big.OperationIds, 17, 158},
      {"first tumbling frame", big.DiceIds, 6, 167},
      {"hu word", big.WordsIds, 7, 190},
      {"last male portrait", big.TouIds, 9, 200},
      {"first female portrait", big.TouIds, 10, 401},
      {"last female portrait", big.TouIds, 19, 410},
      {"east compass", big.ZhiNanIds, 3, 129},
      {"right bubble", big.FollowIds, 2, 420},
      {"small video frame", big.VideoFrameIds, 5, 875},
      {"last toolbar icon", big.VideoIconIds, 12, 862},
      {"six pips", big.SeziIds, 5, 605},
      {"out of range", big.SeziIds, 6, 0},
      {"negative", big.TileIds, -1, 0},
  };
  // ImageIds::At gives 0 for an index outside the table, as the last two cases expect. Within the
  // table, entries 2..19 of the button table run in step at both scales: 381 + 17 = 398 small and
  // 103 + 17 = 120 large.
  for (const auto& c : cases) EXPECT_EQ(ImageIds::At(c.table, c.index), c.id) << c.what;
  EXPECT_EQ(big.TileIds.size(), 182u);
  EXPECT_EQ(big.OperationIds.size(), 18u);
  EXPECT_EQ(big.DialogButtonIds.size(), 8u);
}

TEST(ImageIds, KnownResourceSet) {
  // 333 pictures without 123..125 and 411..417, which nothing shows.
  EXPECT_EQ(ResourceIdList().size(), 323u);
  // Zero and negative ids are not resources, and neither are the gaps between ranges.
  for (int id : {156, 157, 158, 121, 123, 411, 417, 503, 876, 0, -5}) EXPECT_FALSE(ResourceExists(id)) << id;
  for (int id : {101, 120, 155, 176, 380, 398, 451, 605, 864, 870, 875}) EXPECT_TRUE(ResourceExists(id)) << id;
  EXPECT_EQ(ResourceSize(101), (PictureSize{48, 30}));
  EXPECT_EQ(ResourceSize(381), (PictureSize{43, 24}));
  EXPECT_EQ(ResourceSize(201 + 7), (PictureSize{50, 77}));   // standing back, view 0
  EXPECT_EQ(ResourceSize(237 + 8), (PictureSize{50, 44}));   // lying back, view 1
  EXPECT_EQ(ResourceSize(345 + 10), (PictureSize{50, 77}));  // own standing face
  EXPECT_EQ(ResourceSize(872), (PictureSize{434, 341}));
}

TEST(ImageIds, PortraitIndexOfFaceCodes) {
  struct Case {
    const char* face;
    int index;
  } cases[] = {{"m1", 0},  {"m10", 9},  {"w1", 10}, {"w10", 19}, {"m11", 0},  {"w11", 10},
               {"x3", 2},  {"m0", 0},   {"", 0},    {"w", 10},   {"m123", 0}, {"w7a", 10}};
  // m1..m10 map to 0..9 and w1..w10 to 10..19. Numbers out of range or followed by other
  // characters fall back to 0 or 10, as m11 and w7a do, while x3 gives 2.
  for (const auto& c : cases) EXPECT_EQ(PortraitIndex(c.face), c.index) << c.face;
}

TEST(ImageIds, FaceSpritesByView) {
  // FaceSprite(view, code) gives -1 for a face code or a view it has no sprite for.
  EXPECT_EQ(FaceSprite(0, 0x11), 0);
  EXPECT_EQ(FaceSprite(4, 0x16), 149);
  EXPECT_EQ(FaceSprite(1, 0x89), 36 + 27 + 8);
  EXPECT_EQ(FaceSprite(4, 0x2016), 149);  // the claim mark in the high byte is ignored
  EXPECT_EQ(FaceSprite(0, 0x18), -1);
  EXPECT_EQ(FaceSprite(5, 0x11), -1);
}

TEST(ImageIds, LoaderKeepsOldPictureOnMissingId) {
  auto t = test::StartedTable(false);
  auto& v = (*t)->view;
  const ElemId op = v.Operation[0];
  // After start-up, the first action button shows picture 141.
  ASSERT_EQ((*t)->scene[op].picture, 141);
  // 156 is not in the resource set, so the load reports 0 and leaves the picture alone.
  EXPECT_EQ(v.LoadResourceImage(156, op), 0);
  EXPECT_EQ((*t)->scene[op].picture, 141);
  EXPECT_EQ(v.LoadResourceImage(873, op), 1);  // a video frame (JPEG data) loads like the rest
  EXPECT_EQ((*t)->scene[op].picture, 873);
  // A handle the layout never made is a programming error, not a failed load.
  EXPECT_THROW(v.LoadResourceImage(101, kNoElem), std::logic_error);
  // An index far past any scene's size is refused like kNoElem.
  EXPECT_THROW(v.LoadResourceImage(101, ElemId(1 << 20)), std::logic_error);
}

TEST(ImageIds, TileSpriteSetterChecksBothIndexes) {
  auto t = test::StartedTable(false);
  auto& v = (*t)->view;
  // The first argument is the image (0..135) and the second indexes the tile table (0..181). Each
  // of the four calls below has one index out of range and must leave the dump unchanged.
  const std::string before = (*t)->scene.Dump();
  v.SetTileSprite(136, 0);
  v.SetTileSprite(0, 182);
  v.SetTileSprite(-1, 0);
  v.SetTileSprite(3, -1);
  EXPECT_EQ((*t)->scene.Dump(), before);
  // Both indexes at their upper ends are accepted. Entry 181 of the tile table is 502, and setting
  // it also shows the image.
  v.SetTileSprite(135, 181);
  EXPECT_EQ(test::Elem(*t, "MJ_Image(135)").picture, 502);
  EXPECT_TRUE(test::Elem(*t, "MJ_Image(135)").visible);
}

}  // namespace
}  // namespace orvl::table

// The table in a window of any size: one scale, centred, and pointer positions mapped back.
#include <gtest/gtest.h>

#include "table/letterbox.h"

namespace orvl::table {
namespace {

TEST(Letterbox, FitsTheWindowWithItsAspectKept) {
  struct Case {
    int tw, th, aw, ah;
    double scale;
    int x, y, w, h;
  } cases[] = {
      // The table's own sizes: the identity.
      {1024, 768, 1024, 768, 1, 0, 0, 1024, 768},
      {800, 600, 800, 600, 1, 0, 0, 800, 600},
      // Twice as large both ways: no bars.
      {1024, 768, 2048, 1536, 2, 0, 0, 2048, 1536},
      // A maximised 1920 x 1080 window less the painted frame: bars left and right.
      {1024, 768, 1904, 1052, 1052.0 / 768, 250, 0, 1403, 1052},
      // Tall window: bars above and below.
      {1024, 768, 1024, 1000, 1, 0, 116, 1024, 768},
      // Smaller than the table.
      {1024, 768, 512, 500, 0.5, 0, 58, 512, 384},
      // Nothing to fit: the identity.
      {1024, 768, 0, 0, 1, 0, 0, 1024, 768},
      {0, 0, 640, 480, 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto b = FitTable(c.tw, c.th, c.aw, c.ah);
    SCOPED_TRACE(testing::Message() << c.aw << " x " << c.ah);
    EXPECT_DOUBLE_EQ(b.scale, c.scale);
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    EXPECT_EQ(b.w, c.w);
    EXPECT_EQ(b.h, c.h);
  }
  EXPECT_TRUE(FitTable(1024, 768, 1024, 768).Identity());
  EXPECT_FALSE(FitTable(1024, 768, 1024, 800).Identity());
}

TEST(Letterbox, PointerPositionsComeBackToTheTablePixelShown) {
  for (auto [aw, ah] : {std::pair{1024, 768}, {1904, 1052}, {2048, 1536}, {700, 700}}) {
    const auto b = FitTable(1024, 768, aw, ah);
    SCOPED_TRACE(testing::Message() << aw << " x " << ah);
    // Every table pixel's middle maps back to it, corners included.
    for (int tx : {0, 1, 511, 1022, 1023})
      EXPECT_EQ(b.ToTableX(b.ToWindowX(tx + 0.5)), tx);
    for (int ty : {0, 1, 383, 767})
      EXPECT_EQ(b.ToTableY(b.ToWindowY(ty + 0.5)), ty);
    // The bars lie outside the table.
    if (b.x > 0) EXPECT_LT(b.ToTableX(b.x - 1), 0);
    if (b.y > 0) EXPECT_LT(b.ToTableY(b.y - 1), 0);
    EXPECT_GE(b.ToTableX(b.x + b.w), 1023);
  }
  const auto two = FitTable(1024, 768, 2048, 1536);
  EXPECT_EQ(two.ToTableX(1), 0);
  EXPECT_EQ(two.ToTableX(2), 1);
  EXPECT_EQ(two.ToTableY(1535), 767);
}

}  // namespace
}  // namespace orvl::table

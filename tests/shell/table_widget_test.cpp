// The table widget at any size: at the table's own sizes it paints exactly the frame it
// always painted, larger it fills the window with its aspect kept, and the pointer reaches
// the element under it through the same transform.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "app.h"
#include "client/client.h"
#include "scene_painter.h"
#include "support/fake_platform.h"
#include "table_widget.h"

namespace orvl::shell {
namespace {

using orvl::test::TestClient;

std::unique_ptr<TestClient> BusyTable(bool small) {
  auto t = std::make_unique<TestClient>();
  if (small) {
    t->fake.system.width = 800;
    t->fake.system.height = 600;
  }
  (*t)->Startup(TestClient::PlayerLine());
  auto& v = (*t)->view;
  v.ResetTable();
  v.BuildWall();
  for (int s = 0; s < 4; ++s) {
    v.ShowPortrait(s, s % 2 ? "w2" : "m1");
    (*t)->scene.SetCaption(v.Nid[s], "玩家" + std::to_string(s + 1));
  }
  v.SetStatusLine(0, "东家 玩家1 打出 三万");
  return t;
}

// The widget's own paint event, children (the chat line) left out.
QImage Painted(TableWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::magenta);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  return img;
}

TEST(TableWidget, AtTheTablesOwnSizesPaintsExactlyTheSceneUntransformed) {
  test::App();
  for (bool small : {false, true}) {
    SCOPED_TRACE(small ? "800 x 600" : "1024 x 768");
    auto t = BusyTable(small);
    const auto& g = (*t)->geometry;
    ScenePainter painter;
    TableWidget w((*t)->scene, painter, nullptr);
    w.SetSmallBackground(small);
    w.resize(g.tableW, g.tableH);
    w.SetDesign(QSize(g.tableW, g.tableH));
    EXPECT_TRUE(w.Box().Identity());
    QImage direct(g.tableW, g.tableH, QImage::Format_ARGB32_Premultiplied);
    {
      QPainter p(&direct);
      w.PaintScene(p);
    }
    EXPECT_TRUE(Painted(w) == direct);
  }
}

TEST(TableWidget, LargerWindowsAreFilledWithBarsOnTheSpareSides) {
  test::App();
  auto t = BusyTable(false);
  ScenePainter painter;
  TableWidget w((*t)->scene, painter, nullptr);
  w.SetDesign(QSize(1024, 768));
  w.resize(1904, 1052);
  const auto b = w.Box();
  EXPECT_EQ(b.x, 250);
  EXPECT_EQ(b.h, 1052);
  const QImage img = Painted(w);
  const QColor bar = img.pixelColor(10, 500), felt = img.pixelColor(b.x + 5, 500);
  EXPECT_EQ(bar, img.pixelColor(1900, 10));
  EXPECT_NE(bar, felt);
  EXPECT_NE(bar, QColor(Qt::magenta));
  // Twice the table: the table's pixel (x, y) covers the window's 2x2 block at (2x, 2y).
  w.resize(2048, 1536);
  EXPECT_EQ(w.ToTable(QPointF(1023.9, 767.2)), QPoint(511, 383));
  EXPECT_EQ(w.FromTable(QPoint(511, 383)), QPoint(1023, 767));
}

// Smaller than the table: the frame is the table's own frame scaled down, the background
// included (it was drawn at full size under the scaled scene).
TEST(TableWidget, SmallerWindowsShowTheWholeTableScaledDown) {
  test::App();
  auto t = BusyTable(false);
  ScenePainter painter;
  TableWidget w((*t)->scene, painter, nullptr);
  w.SetSmallBackground(false);
  w.SetDesign(QSize(1024, 768));
  w.resize(1024, 768);
  const QImage full = Painted(w).scaled(640, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  w.resize(640, 480);
  const QImage small = Painted(w);
  ASSERT_EQ(small.size(), full.size());
  long long diff = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const QColor a = small.pixelColor(x, y), b = full.pixelColor(x, y);
      diff += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
  // Smoothing differs a little; a picture out of place differs by tens per channel.
  EXPECT_LT(diff / (small.width() * small.height() * 3), 6);
}

TEST(TableWidget, ThePointerReachesTheElementUnderItAtAnySize) {
  test::App();
  auto t = std::make_unique<TestClient>();
  t->StartConnected();
  t->Ticks(4);
  ScenePainter painter;
  TableWidget w((*t)->scene, painter, nullptr);
  w.client = &**t;
  w.SetDesign(QSize(1024, 768));
  const auto chat = (*t)->view.AnNiu[1];
  const auto r = (*t)->scene[chat].rect;
  const int normal = (*t)->scene[chat].picture;
  for (QSize size : {QSize(1024, 768), QSize(1904, 1052), QSize(700, 700)}) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    w.resize(size);
    const auto move = [&](QPoint at) {
      QMouseEvent e(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(&w, &e);
    };
    // The bar's chat button lights up under the pointer and goes out off it.
    move(w.FromTable(QPoint(r.x + r.w / 2, r.y + r.h / 2)));
    EXPECT_NE((*t)->scene[chat].picture, normal);
    move(w.FromTable(QPoint(500, 300)));
    EXPECT_EQ((*t)->scene[chat].picture, normal);
    // Its first and last pixels are still on it; the pixels beside them are not (a smaller
    // window has fewer pixels than the table, so there only the middle is checked).
    if (w.Box().scale < 1) continue;
    move(w.FromTable(QPoint(r.x, r.y)));
    EXPECT_NE((*t)->scene[chat].picture, normal);
    move(w.FromTable(QPoint(r.x - 1, r.y + r.h / 2)));
    EXPECT_EQ((*t)->scene[chat].picture, normal);
    move(w.FromTable(QPoint(r.x + r.w - 1, r.y + r.h - 1)));
    EXPECT_NE((*t)->scene[chat].picture, normal);
    move(w.FromTable(QPoint(r.x + r.w, r.y + r.h - 1)));
    EXPECT_EQ((*t)->scene[chat].picture, normal);
  }
}

}  // namespace
}  // namespace orvl::shell

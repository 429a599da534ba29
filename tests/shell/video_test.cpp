// The video component's own pieces: frames as BMP images of the picture size, the JPEG they
// travel as, the generated camera, and a machine without a camera.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "qt_video.h"

namespace orvl::shell {
namespace {

// Pictures with text and the views need a widget application; run alone (as CTest runs each test), the test
// makes one. Beside another test's non-GUI application it cannot.
bool App() {
  if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  static int argc = 1;
  static char name[] = "test_shell";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: tearing the application down at exit after a widget was shown crashes
  // in Qt's input devices.
  [[maybe_unused]] static auto* app = new QApplication(argc, argv);
  return true;
}
#define NEEDS_GUI() \
  if (!App()) GTEST_SKIP() << "a non-GUI application exists in this process"

int Le16(const VideoBytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }

TEST(VideoFrames, AnyPictureBecomesABmpOfThePictureSize) {
  NEEDS_GUI();
  for (QSize size : {QSize(640, 480), QSize(160, 120), QSize(33, 17)}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const VideoBytes bmp = ToBmp(image);
    ASSERT_EQ(bmp.size(), 57654u) << size.width();
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le16(bmp, 18), 160);
    EXPECT_EQ(Le16(bmp, 22), 120);
    EXPECT_EQ(Le16(bmp, 28), 24) << "bits a pixel";
  }
}

TEST(VideoFrames, TheWireCarriesAJpegThatComesBackAsTheSameSizeOfBmp) {
  NEEDS_GUI();
  const VideoBytes bmp = ToBmp(FakeCameraFrame(QStringLiteral("demo1"), 1000));
  const QByteArray jpeg = BmpToJpeg(bmp);
  ASSERT_FALSE(jpeg.isEmpty());
  EXPECT_LT(jpeg.size(), 57654 / 5) << "far smaller than the BMP";
  const VideoBytes back = JpegToBmp(jpeg);
  ASSERT_EQ(back.size(), bmp.size());
  // Lossy, but the picture is the same: pixels stay close on average.
  long long diff = 0;
  for (std::size_t i = 54; i < bmp.size(); ++i) diff += std::abs(int(bmp[i]) - int(back[i]));
  EXPECT_LT(diff / static_cast<long long>(bmp.size() - 54), 12);
  EXPECT_TRUE(JpegToBmp(QByteArray("not a picture")).empty());
  EXPECT_TRUE(BmpToJpeg(VideoBytes{1, 2, 3}).isEmpty());
}

TEST(VideoFrames, TheGeneratedCameraMoves) {
  NEEDS_GUI();
  const QImage a = FakeCameraFrame(QStringLiteral("demo1"), 1000);
  const QImage b = FakeCameraFrame(QStringLiteral("demo1"), 1500);
  EXPECT_EQ(a.size(), QSize(160, 120));
  EXPECT_NE(a, b);
}

class CountingEvents : public VideoEvents {
 public:
  void OnServerState(int) override {}
  void OnLinked(int, int) override {}
  void OnData(int, const VideoBytes&) override {}
  void OnFrame(const VideoBytes& bmp) override { frames.push_back(bmp); }
  void OnMouseMove(int, int, int, int, int) override {}
  std::vector<VideoBytes> frames;
};

TEST(VideoComponent, TheGeneratedCameraCapturesAndAMachineWithoutOneFails) {
  NEEDS_GUI();
  CountingEvents events;
  {
    qputenv("ORVL_FAKE_CAMERA", "none");
    QtVideo video;
    video.SetEvents(&events);
    EXPECT_NE(video.StartCapture(), 0);
  }
  qputenv("ORVL_FAKE_CAMERA", "1");
  QtVideo video;
  video.SetEvents(&events);
  ASSERT_EQ(video.StartCapture(), 0);
  QEventLoop loop;
  QTimer::singleShot(450, &loop, &QEventLoop::quit);
  loop.exec();
  video.StopCapture();
  ASSERT_GE(events.frames.size(), 2u);
  EXPECT_EQ(events.frames.front().size(), 57654u);
  EXPECT_NE(events.frames.front(), events.frames.back());
  const auto seen = events.frames.size();
  QTimer::singleShot(250, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(events.frames.size(), seen) << "nothing after StopCapture";
  qunsetenv("ORVL_FAKE_CAMERA");
}

class PointerEvents : public CountingEvents {
 public:
  void OnMouseMove(int index, int, int, int x, int y) override { moves.push_back({index, x, y}); }
  std::vector<std::array<int, 3>> moves;
};

// The pictures lie in the table's pixels; a window of another size shows the table through
// one letterbox, and the pictures, their enlarged windows and the pointer over them follow it.
TEST(VideoComponent, PicturesFollowTheTablesScalingAndThePointerComesBack) {
  NEEDS_GUI();
  QWidget table, window;
  table.resize(1024, 768);
  QtVideo video;
  PointerEvents events;
  video.SetEvents(&events);
  video.hostOf = [&](int index) { return index <= 2 ? &table : &window; };
  video.boxOf = [&](int index) {
    auto b = table::FitTable(1024, 768, table.width(), table.height());
    if (index > 2) b.x = b.y = 0;
    return b;
  };
  video.AttachViews();
  table.show();  // a hidden widget hears of its resize only when shown
  const ViewPlace seat{660, 90, 150, 101, true}, enlarged{10, 16, 256, 192, true};
  video.View(1).Place(seat);
  video.View(4).Place(enlarged);
  const auto shown = [](QWidget& host) -> VideoView* {
    for (auto* v : host.findChildren<VideoView*>())
      if (v->isVisibleTo(&host)) return v;
    return nullptr;
  };
  VideoView *onTable = shown(table), *inWindow = shown(window);
  ASSERT_TRUE(onTable && inWindow);

  struct Size {
    QSize area;
    QRect seat, enlarged;
  };
  // The table's own size changes nothing; maximised (1904 x 1052 inside the frame) the table
  // is 1.37 times as big with bars left and right; a narrow window puts bars above and below.
  const Size sizes[] = {
      {{1024, 768}, {660, 90, 150, 101}, {10, 16, 256, 192}},
      {{1904, 1052}, {1154, 123, 206, 139}, {14, 22, 350, 263}},
      {{512, 600}, {330, 153, 75, 51}, {5, 8, 128, 96}},
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.area.width() << " x " << s.area.height());
    table.resize(s.area);  // the views follow the resize itself
    EXPECT_EQ(onTable->geometry(), s.seat);
    EXPECT_EQ(inWindow->geometry(), s.enlarged);
    // The picture's last pixel is still inside it in the core's fifteenths of a pixel.
    events.moves.clear();
    for (QPoint at : {QPoint(0, 0), QPoint(s.seat.width() - 1, s.seat.height() - 1)}) {
      QMouseEvent e(QEvent::MouseMove, at, onTable->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(onTable, &e);
    }
    ASSERT_EQ(events.moves.size(), 2u);
    EXPECT_EQ(events.moves[0], (std::array<int, 3>{1, 0, 0}));
    EXPECT_LT(events.moves[1][1], seat.w * 15);
    EXPECT_LT(events.moves[1][2], seat.h * 15);
    EXPECT_GE(events.moves[1][1], (seat.w - 2) * 15);
    EXPECT_GE(events.moves[1][2], (seat.h - 2) * 15);
  }
}

// Only a capture node's name counts as a camera; anything else leaves the camera stack unloaded.
TEST(VideoComponent, ACameraIsLookedForOnlyWhereACaptureNodeExists) {
  const struct {
    QStringList entries;
    bool camera;
  } cases[] = {
      {{}, false},
      {{"video0"}, true},
      {{"tty0", "video12"}, true},
      {{"video", "videox", "video0.bak", "myvideo0", "media0"}, false},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& e : c.entries) QFile(dir.filePath(e)).open(QIODevice::WriteOnly);
    EXPECT_EQ(HasVideoNode(dir.path()), c.camera) << c.entries.join(' ').toStdString();
  }
  EXPECT_FALSE(HasVideoNode(QStringLiteral("/nonexistent-orvl-dev")));
}

}  // namespace
}  // namespace orvl::shell

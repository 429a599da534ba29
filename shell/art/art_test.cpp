#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QPainter>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "image_store.h"
#include "paint_util.h"
#include "tile_art.h"

using orvl::art::ImageStore;
using orvl::art::Piece;

namespace {

// Text needs a font database, hence an application; offscreen needs no display.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_art";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc, argv);
  }

 private:
  QGuiApplication* app_ = nullptr;
};
[[maybe_unused]] auto* const kQtEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

size_t Digest(const QImage& img) {
  const QImage c = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return qHashBits(c.constBits(), size_t(c.sizeInBytes())) ^ qHash(c.width()) ^ (qHash(c.height()) << 1);
}

// Share of pixels in `r` that carry ink: dark or strongly coloured, not the
// ivory of a tile face nor transparent.
double Ink(const QImage& img, const QRect& r) {
  const QImage c = img.convertToFormat(QImage::Format_ARGB32);
  int ink = 0, all = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor px = QColor::fromRgba(c.pixel(x, y));
      ++all;
      if (px.alpha() > 128 && (px.value() < 150 || px.saturation() > 110)) ++ink;
    }
  return all ? double(ink) / all : 0;
}

// The face area of a face sprite of view v (inside the body and above the side band).
QRect FaceArea(int view) {
  switch (view) {
    case 0: return {6, 5, 38, 34};
    case 1: return {5, 4, 49, 26};
    case 2: return {4, 3, 26, 22};
    case 3: return {5, 4, 49, 26};
    default: return {6, 14, 38, 58};
  }
}

struct Range {
  int first, last;
  QSize size;
};

// The listed sizes of every picture the client shows.
const Range kListed[] = {
    {101, 102, {48, 30}},  {103, 120, {55, 31}},  {126, 129, {77, 77}},  {130, 133, {70, 29}},
    {134, 137, {64, 26}},  {141, 155, {50, 71}},  {161, 166, {50, 56}},  {191, 200, {85, 90}},
    {381, 398, {43, 24}},  {401, 410, {85, 90}},  {418, 418, {131, 102}}, {419, 419, {129, 100}},
    {420, 420, {131, 102}}, {450, 451, {55, 31}}, {501, 502, {59, 46}},  {600, 605, {24, 24}},
    {870, 870, {175, 138}}, {871, 871, {276, 215}}, {872, 872, {434, 341}}, {873, 873, {137, 108}},
    {874, 874, {216, 168}}, {875, 875, {339, 266}},
};

// Sizes of the tile sprites: faces per view, then slot 7 (standing back) and 8 (lying back).
const QSize kFace[5] = {{50, 58}, {59, 46}, {34, 37}, {59, 46}, {50, 77}};
const QSize kStanding[5] = {{50, 77}, {33, 66}, {34, 50}, {34, 66}, {50, 77}};
const QSize kLying[5] = {{38, 56}, {50, 44}, {33, 37}, {50, 44}, {38, 56}};

TEST(ImageStore, EveryShownIdExistsWithItsListedSize) {
  ImageStore store;
  QHash<int, QSize> expected;
  for (const Range& r : kListed)
    for (int id = r.first; id <= r.last; ++id) expected[id] = r.size;
  for (int v = 0; v < 5; ++v)
    for (int k = 0; k < 36; ++k) expected[201 + 36 * v + k] = k == 7 ? kStanding[v] : k == 8 ? kLying[v] : kFace[v];
  // Sizes given only as a span: tumbling dice, claim words, video icons.
  for (int id = 167; id <= 176; ++id) expected[id] = QSize();
  for (int id = 183; id <= 190; ++id) expected[id] = QSize();
  for (int id = 850; id <= 864; ++id) expected[id] = QSize();
  EXPECT_EQ(expected.size(), 323);  // 333 less 123-125 and 411-417
  EXPECT_EQ(ImageStore::Ids().size(), size_t(expected.size()));

  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    const int id = it.key();
    SCOPED_TRACE(id);
    ASSERT_TRUE(store.Has(id));
    const QImage& img = store.Image(id);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), store.Size(id));
    if (it.value().isValid()) {
      EXPECT_EQ(img.size(), it.value());
    } else if (id <= 176) {  // tumbling die: square, about 45 to 58
      EXPECT_EQ(img.width(), img.height());
      EXPECT_GE(img.width(), 45);
      EXPECT_LE(img.width(), 58);
    } else if (id <= 190) {  // claim words between 56 x 56 and 84 x 27
      EXPECT_GE(img.width(), 56);
      EXPECT_LE(img.width(), 84);
      EXPECT_GE(img.height(), 27);
      EXPECT_LE(img.height(), 56);
    } else {
      EXPECT_TRUE(img.size() == QSize(16, 14) || img.size() == QSize(17, 16)) << img.width() << "x" << img.height();
    }
  }
}

TEST(ImageStore, IdsOutsideTheShownSetDoNotExist) {
  ImageStore store;
  for (int id : {156, 157, 158, 412, 123, 124, 125, 411, 417, 100, 121, 876, 0, -1, 200000}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(store.Has(id));
    EXPECT_TRUE(store.Image(id).isNull());
    EXPECT_FALSE(store.Size(id).isValid());
  }
}

TEST(ImageStore, ASecondRequestReturnsTheSamePictureAndEarlierReferencesStayValid) {
  ImageStore store;
  const QImage& first = store.Image(345);
  const qint64 key = first.cacheKey();
  for (int id : ImageStore::Ids()) store.Image(id);
  EXPECT_EQ(&store.Image(345), &first);
  EXPECT_EQ(first.cacheKey(), key);
}

// Every face of a view is drawn, and no two of the 34 tiles look alike.
void ExpectDistinctInkedFaces(ImageStore& store) {
  for (int v = 0; v < 5; ++v) {
    QHash<size_t, int> seen;
    for (int suit = 0; suit < 4; ++suit)
      for (int rank = 1; rank <= (suit == 0 ? 7 : 9); ++rank) {
        const int sprite = 36 * v + 9 * suit + rank - 1;
        SCOPED_TRACE(testing::Message() << "sprite " << sprite);
        const QImage& img = store.Image(201 + sprite);
        EXPECT_GT(Ink(img, FaceArea(v)), 0.02);
        const size_t d = Digest(img);
        EXPECT_FALSE(seen.contains(d)) << "same picture as sprite " << seen.value(d);
        seen.insert(d, sprite);
      }
  }
}

TEST(TileArt, FacesFromTheTilesetAreDrawnAndDistinct) {
  ImageStore store;
  if (!store.UsesTileset()) GTEST_SKIP() << "no KDE tileset installed";
  ExpectDistinctInkedFaces(store);
}

TEST(TileArt, GlyphFacesStandInWhenTheTilesetIsMissingOrBroken) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString broken = dir.filePath(QStringLiteral("broken.svgz"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not an svg");
  f.close();
  for (const QString& path : {dir.filePath(QStringLiteral("missing.svgz")), broken, QString()}) {
    SCOPED_TRACE(path.toStdString());
    ImageStore glyphs(path);
    EXPECT_FALSE(glyphs.UsesTileset());
    ExpectDistinctInkedFaces(glyphs);
    for (int sprite : {7, 8, 43, 44, 79, 80, 115, 116, 151, 152})
      EXPECT_EQ(glyphs.Image(201 + sprite).size(), glyphs.Size(201 + sprite));
  }
  ImageStore svg;
  if (svg.UsesTileset()) {
    ImageStore glyphs(dir.filePath(QStringLiteral("missing.svgz")));
    EXPECT_NE(Digest(glyphs.Image(345)), Digest(svg.Image(345)));
  }
}

// Between batches of pictures the parsed tileset is dropped: faces drawn after that come out
// as before (the White dragon's added frame included), and a tileset gone meanwhile leaves
// glyph faces.
TEST(TileArt, FacesAfterTheTilesetWasReleasedAreUnchanged) {
  const QString path = ImageStore::DefaultTilesetPath();
  orvl::art::TileArt fresh(path), released(path);
  if (!fresh.UsesTileset()) GTEST_SKIP() << "no KDE tileset installed";
  for (int sprite : {6, 0, 42, 150, 179}) {
    EXPECT_TRUE(released.Release());
    EXPECT_FALSE(released.Release());
    EXPECT_EQ(Digest(released.Sprite(sprite)), Digest(fresh.Sprite(sprite))) << sprite;
  }
  EXPECT_TRUE(released.UsesTileset());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString copy = dir.filePath(QStringLiteral("tiles.svgz"));
  ASSERT_TRUE(QFile::copy(path, copy));
  orvl::art::TileArt gone(copy);
  ASSERT_TRUE(gone.Release());
  ASSERT_TRUE(QFile::remove(copy));
  const QImage glyph = gone.Sprite(3);
  EXPECT_EQ(glyph.size(), fresh.Sprite(3).size());
  EXPECT_GT(Ink(glyph, FaceArea(0)), 0.02);
}

// KDE tilesets number winds North, South, East, West and dragons White,
// Green, Red; our honour ranks run East, South, West, North, Red, Green, White.
TEST(TileArt, HonourRanksTakeTheMatchingTilesetFaces) {
  const QString path = ImageStore::DefaultTilesetPath();
  QSvgRenderer svg(path);
  if (!svg.isValid()) GTEST_SKIP() << "no KDE tileset installed";
  orvl::art::TileArt tiles(path);
  const char* const expected[8] = {"", "WIND_3", "WIND_2", "WIND_4", "WIND_1", "DRAGON_3", "DRAGON_2", "DRAGON_1"};
  const QSize size(69, 89);
  for (int rank = 1; rank <= 6; ++rank) {  // White may get our frame added
    QImage direct(size, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    QPainter p(&direct);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QString::fromLatin1(expected[rank]), QRectF(0, 0, 69, 89));
    p.end();
    EXPECT_EQ(Digest(tiles.Face(0, rank, size)), Digest(direct)) << "rank " << rank;
  }
  QImage face = tiles.Face(2, 3, size);  // three of characters
  QImage direct(size, QImage::Format_ARGB32_Premultiplied);
  direct.fill(Qt::transparent);
  QPainter p(&direct);
  p.setRenderHint(QPainter::Antialiasing);
  svg.render(&p, QStringLiteral("CHARACTER_3"), QRectF(0, 0, 69, 89));
  p.end();
  EXPECT_EQ(Digest(face), Digest(direct));
}

TEST(TileArt, GlyphDragonsHaveTheirColours) {
  orvl::art::TileArt glyphs{QString()};
  // Glyph faces: East is drawn dark, Red red, Green green, White blue.
  auto dominant = [&](int rank) {
    const QImage f = glyphs.Face(0, rank, QSize(60, 80)).convertToFormat(QImage::Format_ARGB32);
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < f.height(); ++y)
      for (int x = 0; x < f.width(); ++x) {
        const QRgb px = f.pixel(x, y);
        if (qAlpha(px) < 128) continue;
        r += qRed(px);
        g += qGreen(px);
        b += qBlue(px);
      }
    return r > g && r > b ? 'r' : g > r && g > b ? 'g' : b > r && b > g ? 'b' : '?';
  };
  EXPECT_EQ(dominant(5), 'r');
  EXPECT_EQ(dominant(6), 'g');
  EXPECT_EQ(dominant(7), 'b');
}

TEST(TileArt, BacksAreGreenAndTheSlantedBacksAreMirrorImages) {
  ImageStore store;
  for (int sprite : {7, 8, 44, 79, 80, 116, 151, 152, 180, 181}) {
    SCOPED_TRACE(sprite);
    const QImage img = store.Image(sprite < 180 ? 201 + sprite : 501 + sprite - 180).convertToFormat(QImage::Format_ARGB32);
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb px = img.pixel(x, y);
        if (qAlpha(px) < 200) continue;
        r += qRed(px);
        g += qGreen(px);
        b += qBlue(px);
      }
    EXPECT_GT(g, r);
    EXPECT_GT(g, b);
  }
  // The side seats' standing backs show their green on opposite sides.
  const QImage left = store.Image(201 + 43).convertToFormat(QImage::Format_ARGB32);
  const QImage right = store.Image(201 + 115).convertToFormat(QImage::Format_ARGB32);
  EXPECT_GT(qGreen(left.pixel(26, 33)) - qRed(left.pixel(26, 33)), 60);
  EXPECT_GT(qGreen(right.pixel(7, 33)) - qRed(right.pixel(7, 33)), 60);
  EXPECT_LT(qGreen(left.pixel(5, 33)) - qRed(left.pixel(5, 33)), 20);
  EXPECT_EQ(store.Image(502).convertToFormat(QImage::Format_ARGB32),
            store.Image(501).convertToFormat(QImage::Format_ARGB32).mirrored(true, false));
}

TEST(ImageStore, PicturesThatMustBeToldApartDiffer) {
  ImageStore store;
  struct Group {
    const char* what;
    QList<int> ids;
  };
  QList<int> portraits, barLarge, barSmall, actions, dialog;
  for (int id = 191; id <= 200; ++id) portraits << id << id + 210;
  for (int id = 101; id <= 120; ++id) barLarge << id;
  for (int id = 381; id <= 398; ++id) barSmall << id;
  for (int id = 141; id <= 155; ++id) actions << id;
  for (int id = 130; id <= 137; ++id) dialog << id;
  const Group groups[] = {
      {"portraits", portraits},
      {"bar", barLarge},
      {"small bar", barSmall},
      {"action buttons", actions},
      {"dialog buttons", dialog},
      {"compasses", {126, 127, 128, 129}},
      {"dice", {161, 162, 163, 164, 165, 166}},
      {"small dice", {600, 601, 602, 603, 604, 605}},
      {"tumbling dice", {167, 168, 169, 170, 171, 172, 173, 174, 175, 176}},
      {"claim words", {183, 184, 185, 186, 187, 188, 189, 190}},
      {"bubbles", {418, 419, 420}},
      {"store button", {450, 451}},
      {"video icons", {850, 851, 852, 853, 854, 855, 856, 857, 858, 859, 860, 861, 862, 863, 864}},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.what);
    QHash<size_t, int> seen;
    for (int id : g.ids) {
      const size_t d = Digest(store.Image(id));
      EXPECT_FALSE(seen.contains(d)) << id << " looks like " << seen.value(d);
      seen.insert(d, id);
    }
  }
}

TEST(ImageStore, VideoFramesCarryNoAlpha) {
  // They travel as JPEG pictures: opaque, no transparency to blend.
  ImageStore store;
  for (int id = 870; id <= 875; ++id) EXPECT_FALSE(store.Image(id).hasAlphaChannel()) << id;
}

TEST(ImageStore, BackgroundsAndDesignPieces) {
  ImageStore store;
  EXPECT_EQ(store.TableBackground(false).size(), QSize(1024, 768));
  EXPECT_EQ(store.TableBackground(true).size(), QSize(804, 604));
  // The small table is the large one scaled: the felt's centre is the same green.
  EXPECT_EQ(store.TableBackground(false).pixelColor(512, 200).green() / 16,
            store.TableBackground(true).pixelColor(400, 156).green() / 16);

  const QHash<Piece, QSize> sizes = {
      {Piece::WindowSkin, {46, 220}},   {Piece::CloseNormal, {16, 16}},  {Piece::MinimisePressed, {16, 16}},
      {Piece::ExitDialog, {320, 180}},  {Piece::GameOverDialog, {320, 180}}, {Piece::ScoreWindow, {640, 480}},
      {Piece::HeroWindow, {655, 454}},  {Piece::InfoWindow, {220, 330}}, {Piece::ChatWindow, {315, 182}},
      {Piece::WildTileBox, {74, 130}},  {Piece::Clock, {81, 38}},       {Piece::VideoBox, {126, 105}},
      {Piece::AdFrame, {82, 80}},       {Piece::LocationStrip, {394, 39}}, {Piece::PhraseButton1, {57, 13}},
      {Piece::ClaimBubble, {81, 81}},   {Piece::ShuffleBanner, {185, 35}}, {Piece::ChatButton, {25, 33}},
      {Piece::VideoClose, {15, 16}},
  };
  QSet<QString> names;
  for (int i = 0; i < int(Piece::Count_); ++i) {
    const Piece piece = Piece(i);
    const QString name = orvl::art::PieceName(piece);
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(store.PieceImage(piece).isNull());
    EXPECT_EQ(&store.PieceImage(name), &store.PieceImage(piece));
    EXPECT_FALSE(names.contains(name));
    names.insert(name);
    if (sizes.contains(piece)) {
      EXPECT_EQ(store.PieceImage(piece).size(), sizes[piece]);
    }
  }
  EXPECT_TRUE(store.PieceImage(QStringLiteral("no_such_piece")).isNull());
  EXPECT_NE(Digest(store.PieceImage(Piece::CloseNormal)), Digest(store.PieceImage(Piece::CloseLit)));
  EXPECT_NE(Digest(store.PieceImage(Piece::MinimiseLit)), Digest(store.PieceImage(Piece::MinimisePressed)));
}

// The background drawn on its own thread, while the store makes other pictures, is the one
// drawn in place, pixel for pixel; a new scale meanwhile gives the picture of the new scale.
TEST(ImageStore, TheBackgroundDrawnOnAThreadIsTheSame) {
  for (const bool small : {false, true}) {
    SCOPED_TRACE(small ? "small" : "large");
    ImageStore inPlace, threaded;
    const QImage expected = inPlace.TableBackground(small);
    threaded.PrepareBackground(small);
    EXPECT_TRUE(threaded.BackgroundPending(small));
    for (int id : {101, 126, 190, 345}) EXPECT_FALSE(threaded.Image(id).isNull()) << id;
    EXPECT_EQ(threaded.TableBackground(small), expected);
    EXPECT_FALSE(threaded.BackgroundPending(small));
  }
  ImageStore store;
  store.PrepareBackground(false);
  store.SetScale(2);
  EXPECT_FALSE(store.BackgroundPending(false));
  EXPECT_EQ(store.TableBackground(false).size(), QSize(2048, 1536));
  EXPECT_EQ(store.TableBackground(false).deviceIndependentSize(), QSizeF(1024, 768));
  // Started at a scale, drawn at that scale on the thread too.
  store.PrepareBackground(true);
  EXPECT_EQ(store.TableBackground(true).size(), QSize(1608, 1208));
}

}  // namespace

// The interface font beside the program: the client's own words come from it, and a
// character it leaves out still shows, drawn from the system's fonts.
TEST(InterfaceFont, CarriesTheClientsTextsAndFallsBackForOthers) {
  QTemporaryDir empty;
  const QFont before = QGuiApplication::font();
  EXPECT_FALSE(orvl::art::UseInterfaceFont(empty.path()));
  EXPECT_EQ(QGuiApplication::font(), before);

  const QString dir = QStringLiteral(ORVL_UI_FONT_DIR);
  if (!QFile::exists(dir + QLatin1Char('/') + QLatin1String(orvl::art::kUiFontFile)))
    GTEST_SKIP() << "no interface font was built";
  ASSERT_TRUE(orvl::art::UseInterfaceFont(dir));
  EXPECT_EQ(QFontInfo(QGuiApplication::font()).family(), QLatin1String(orvl::art::kUiFamily));

  const QRawFont own = QRawFont::fromFont(orvl::art::CjkFont(20));
  EXPECT_EQ(own.familyName(), QLatin1String(orvl::art::kUiFamily));
  for (QChar c : QStringLiteral("玩家金币等级聊天继续退出東0aZ"))
    EXPECT_TRUE(own.supportsCharacter(c)) << QString(c).toStdString();
  const QString rare = QStringLiteral("龘");  // outside everyday text
  EXPECT_FALSE(own.supportsCharacter(rare.at(0)));

  // Drawn as the system font draws it, not as a missing-glyph box.
  const auto draw = [&rare](const QFont& font) {
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, rare);
    return img;
  };
  QFont system(QString::fromLatin1(orvl::art::kCjkFamily));
  system.setPixelSize(30);
  const QImage shown = draw(orvl::art::CjkFont(30));
  EXPECT_GT(Ink(shown, shown.rect()), 0.05);
  EXPECT_EQ(Digest(shown), Digest(draw(system)));
}

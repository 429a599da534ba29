// orvl-render-art OUTDIR [TILESET|none]
//
// Writes every picture of the image store as OUTDIR/<id>.png, the two table
// backgrounds, the window-design pieces by name, and contact sheets for
// looking at them all at once.
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

#include "image_store.h"
#include "paint_util.h"

using orvl::art::ImageStore;
using orvl::art::Piece;

namespace {

// Pairs the text printed under a picture on a contact sheet with the picture itself; main fills
// three lists of these, one per sheet.
struct Entry {
  QString label;
  QImage image;
};

// Flow layout: pictures left to right with their label under each, wrapping
// at `width`; `zoom` enlarges small art so details can be judged.
QImage ContactSheet(const QList<Entry>& entries, int width, qreal zoom) {
  // pad is both the gap between cells and the margin around the sheet; labelH is the height kept
  // free under every row for the labels.
  const int pad = 8, labelH = 14;
  QList<QRect> places;
  // (x, y) is where the next cell starts; rowH tracks the tallest scaled picture in the current
  // row, since the next row must start below it.
  int x = pad, y = pad, rowH = 0;
  for (const Entry& e : entries) {
    // Only the target size is scaled here; drawImage stretches the picture into this rect later.
    // Example: a 36 x 50 picture at zoom 1.5 gets a 54 x 75 cell.
    const QSize s = (QSizeF(e.image.size()) * zoom).toSize();
    // Cells are at least 40 wide so a label under a narrow picture still has room; the label rect
    // below uses the same minimum.
    const int cellW = qMax(s.width(), 40);
    // A cell wraps when it would cross the right edge, but never when it is first in its row (x >
    // pad), so an over-wide picture gets its own row rather than an empty one. Example at width
    // 1400: with x = 1350, a 54-wide cell needs 1350 + 54 + 8 = 1412 > 1400 and moves down.
    if (x + cellW + pad > width && x > pad) {
      x = pad;
      y += rowH + labelH + pad;
      rowH = 0;
    }
    places.append(QRect(QPoint(x, y), s));
    x += cellW + pad;
    rowH = qMax(rowH, s.height());
  }
  // The height is known only after the layout loop, which is why layout and painting are separate
  // passes. RGB32 has no alpha, so transparent parts of the art show the fill colour.
  QImage sheet(width, y + rowH + labelH + pad, QImage::Format_RGB32);
  sheet.fill(QColor(58, 74, 66));
  QPainter p(&sheet);
  // Smooth transform makes zoomed pictures interpolated instead of blocky.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setFont(orvl::art::CjkFont(11));
  for (int i = 0; i < entries.size(); ++i) {
    const QRect r = places[i];
    p.drawImage(r, entries[i].image);
    p.setPen(QColor(230, 230, 210));
    // The label starts just below the picture (bottom() is the last row inside it) and is as wide
    // as its cell.
    p.drawText(QRect(r.left(), r.bottom() + 1, qMax(r.width(), 40), labelH), Qt::AlignLeft | Qt::AlignTop,
               entries[i].label);
  }
  return sheet;
}

// Reports a failed write on stderr but lets main carry on, so one bad file does not stop the rest;
// the result feeds main's exit code.
bool Save(const QImage& img, const QString& path) {
  if (img.save(path)) return true;
  std::fprintf(stderr, "orvl-render-art: cannot write %s\n", qPrintable(path));
  return false;
}

// The main window as the shell will compose it: the skin's nine pieces
// around the table, caption buttons, a full wall, a hand and the bar. Only
// for judging the pictures together; positions are the table's scale-1 ones.
QImage WindowPreview(ImageStore& store) {
  // 1040 x 796 is the 1024 x 768 table plus the skin: 8 + 1024 + 8 wide, 20 caption + 768 + 8
  // bottom border high.
  const int W = 1040, H = 796;
  QImage win(W, H, QImage::Format_RGB32);
  QPainter p(&win);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The skin is cut as nine slices: source columns x 0..8 and 38..46 are the edges and x 8..16 is
  // stretched across the middle; rows 0..20 are the caption, 20..212 the sides and 212..220 the
  // bottom.
  const QImage& skin = store.PieceImage(Piece::WindowSkin);
  p.drawImage(QRect(0, 0, 8, 20), skin, QRect(0, 0, 8, 20));
  // The 8-pixel middle of the caption is stretched to W - 16 = 1024.
  p.drawImage(QRect(8, 0, W - 16, 20), skin, QRect(8, 0, 8, 20));
  p.drawImage(QRect(W - 8, 0, 8, 20), skin, QRect(38, 0, 8, 20));
  // 192 source rows of side border are stretched to H - 28 = 768.
  p.drawImage(QRect(0, 20, 8, H - 28), skin, QRect(0, 20, 8, 192));
  p.drawImage(QRect(W - 8, 20, 8, H - 28), skin, QRect(38, 20, 8, 192));
  p.drawImage(QRect(0, H - 8, 8, 8), skin, QRect(0, 212, 8, 8));
  p.drawImage(QRect(8, H - 8, W - 16, 8), skin, QRect(8, 212, 8, 8));
  p.drawImage(QRect(W - 8, H - 8, 8, 8), skin, QRect(38, 212, 8, 8));
  p.drawImage(QRect(3, 3, 16, 16), store.PieceImage(Piece::AppIcon));
  // The close button sits at W - 21 and the minimise button 18 pixels to its left, shown in its
  // lit state.
  p.drawImage(QPoint(W - 21, 2), store.PieceImage(Piece::CloseNormal));
  p.drawImage(QPoint(W - 39, 2), store.PieceImage(Piece::MinimiseLit));
  p.setPen(Qt::white);
  p.setFont(orvl::art::CjkFont(12));
  p.drawText(QPoint(22, 15), QStringLiteral("Orvelle"));
  // From here on coordinates are the table's: (8, 20) is the inner top-left of the frame, where
  // the scale-1 background is drawn.
  p.translate(8, 20);
  p.drawImage(0, 0, store.TableBackground(false));
  // Draws picture id stretched into r; the ids below are used as they stand.
  auto put = [&](int id, QRect r) { p.drawImage(r, store.Image(id)); };
  // Walls: opposite and left/right first so the bottom wall covers them.
  for (int k = 16; k >= 0; --k) {
    // Each stack is two layers: the one offset 16 down is drawn first and the one at y over it.
    put(201 + 36 * 2 + 8, QRect(236 + 30 * k, 192 + 16, 30, 36));
    put(201 + 36 * 2 + 8, QRect(236 + 30 * k, 192, 30, 36));
  }
  for (int k = 16; k >= 0; --k) {
    // This wall steps 4 right and 15 up per k; running k from 16 down to 0 draws the stacks lowest
    // on screen last, so nearer stacks cover those behind. Layers are 20 apart here.
    put(201 + 36 + 8, QRect(164 + 4 * k, 476 - 15 * k + 20, 48, 35));
    put(201 + 36 + 8, QRect(164 + 4 * k, 476 - 15 * k, 48, 35));
  }
  for (int k = 0; k <= 16; ++k) {
    // This wall goes down 15 per k, so counting k upward again ends with the lowest stack.
    put(201 + 108 + 8, QRect(748 + 4 * k, 192 + 15 * k + 20, 48, 35));
    put(201 + 108 + 8, QRect(748 + 4 * k, 192 + 15 * k, 48, 35));
  }
  for (int k = 0; k <= 16; ++k) {
    // 17 stacks 36 apart run leftward from x 809, the lower layer 22 pixels down; drawn after the
    // other walls as their comment requires.
    put(201 + 8, QRect(809 - 36 * k, 476 + 22, 36, 50));
    put(201 + 8, QRect(809 - 36 * k, 476, 36, 50));
  }
  // Hands of the other seats and the own hand.
  for (int n = 0; n < 13; ++n) put(201 + 36 + 7, QRect(163 - 5 * n, 192 + 35 * n / 2, 35, 66));
  // 13 pictures 36 apart, so they abut, running leftward from x 842.
  for (int n = 0; n < 13; ++n) put(201 + 72 + 7, QRect(842 - 36 * n, 122, 36, 50));
  // n counts down so y grows as drawing goes on and lower pictures overlap upper ones. Example: n
  // = 12 gives x 877, y 560 - 455/2 = 333; n = 0 gives x 937, y 543.
  for (int n = 12; n >= 0; --n) put(201 + 108 + 7, QRect(942 - 5 * (n + 1), 560 - 35 * (n + 1) / 2, 35, 66));
  // Offsets added to 345 for the own hand's 14 pictures.
  const int hand[14] = {0, 0, 5, 9, 10, 11, 21, 22, 23, 29, 30, 31, 35, 13};
  // The 14th picture is set 12 pixels apart: n = 13 lands at x 19 + 624 + 12 = 655.
  for (int n = 0; n < 14; ++n) put(345 + hand[n], QRect(19 + 48 * n + (n == 13 ? 12 : 0), 564, 48, 78));
  // A few discards per seat.
  for (int n = 0; n < 6; ++n) put(201 + (n * 7) % 34, QRect(358 + 36 * n, 438, 36, 50));
  // (35 - 17) is an 18-pixel step per discard; the modulo keeps each seat's ids within 34 of its
  // base id.
  for (int n = 0; n < 5; ++n) put(237 + (n * 5 + 3) % 34, QRect(287 - 5 * n, 238 + (35 - 17) * n, 48, 35));
  for (int n = 0; n < 5; ++n) put(273 + (n * 11 + 2) % 34, QRect(635 - 30 * n, 238, 30, 36));
  // Counting n down draws the upper discards first, so lower ones overlap them.
  for (int n = 4; n >= 0; --n) put(309 + (n * 13 + 4) % 34, QRect(758 - 5 * n, 438 - (35 - 17) * n, 48, 35));
  // Seats, compass, dice, wild tile, bar, action panel.
  put(191, QRect(10, 668, 85, 90));
  put(402, QRect(7, 15, 70, 62));
  put(195, QRect(350, 15, 70, 62));
  put(406, QRect(693, 15, 70, 62));
  put(126, QRect(22, 121, 77, 77));
  p.drawImage(QPoint(932, 110), store.PieceImage(Piece::WildTileBox));
  put(201 + 9 + 4, QRect(952, 169, 36, 56));
  p.drawImage(QPoint(922, 260), store.PieceImage(Piece::Clock));
  p.drawImage(QPoint(24, 208), store.PieceImage(Piece::DealerMarker));
  put(163, QRect(400, 344, 50, 56));
  put(165, QRect(560, 344, 50, 56));
  // The offset term picks ids 141, 146, 147, 150 and 154 for a = 0..4.
  for (int a = 0; a < 5; ++a) put(141 + 3 * a + (a == 1 ? 2 : a == 4 ? 1 : 0), QRect(358 + 50 * a, 461, 50, 71));
  p.drawImage(QPoint(632, 654), store.PieceImage(Piece::LocationStrip));
  p.drawImage(QPoint(640, 659), store.PieceImage(Piece::PhraseButton1));
  p.drawImage(QPoint(640, 675), store.PieceImage(Piece::PhraseButton2));
  put(450, QRect(699, 658, 55, 31));
  p.drawImage(QPoint(936, 680), store.PieceImage(Piece::AdFrame));
  p.drawImage(QPoint(594, 694), store.PieceImage(Piece::ChatButton));
  put(101, QRect(573, 730, 48, 30));
  const int bar[8] = {103, 105, 109, 111, 113, 115, 117, 119};
  // Two rows of four, 70 apart at y 699 and 731; the second entry is raised by one, giving 106
  // instead of 105.
  for (int k = 0; k < 8; ++k) put(bar[k] + (k == 1 ? 1 : 0), QRect(648 + 70 * (k % 4), k < 4 ? 699 : 731, 55, 31));
  put(419, QRect(378, 70, 129, 100));
  return win;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets the tool run without a display; a value the caller already set is
  // kept. It must happen before the QGuiApplication below is built, since that picks the platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A QGuiApplication (not just a core one) is needed before fonts and text can be painted.
  QGuiApplication app(argc, argv);
  // Exit codes: 2 for wrong usage, 1 when any output could not be written, 0 otherwise.
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvl-render-art OUTDIR [TILESET|none]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QString tileset = ImageStore::DefaultTilesetPath();
  // The word none becomes an empty path for ImageStore; any other second argument is taken as the
  // tileset path.
  if (argc > 2) tileset = QString::fromLocal8Bit(argv[2]) == QLatin1String("none") ? QString() : QString::fromLocal8Bit(argv[2]);
  // mkpath also succeeds when the directory exists, so a rerun writes over earlier output.
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "orvl-render-art: cannot create %s\n", qPrintable(out));
    return 1;
  }
  ImageStore store(tileset);
  bool ok = true;
  QList<Entry> other, tiles, pieces;
  for (int id : ImageStore::Ids()) {
    const QImage& img = store.Image(id);
    // A failed save is remembered in ok but does not stop the loop.
    ok &= Save(img, QStringLiteral("%1/%2.png").arg(out).arg(id));
    ((id >= 201 && id <= 380) || id == 501 || id == 502 ? tiles : other).append({QString::number(id), img});
  }
  ok &= Save(store.TableBackground(false), out + QStringLiteral("/table_1024x768.png"));
  ok &= Save(store.TableBackground(true), out + QStringLiteral("/table_804x604.png"));
  // Casting each integer below Count_ back to Piece visits every piece only if the enum runs from
  // 0 to Count_ - 1 without gaps.
  for (int i = 0; i < int(Piece::Count_); ++i) {
    const Piece piece = Piece(i);
    const QImage& img = store.PieceImage(piece);
    // The two-argument arg fills both placeholders in one pass, so a % sequence in the directory
    // name is not read again as a placeholder.
    ok &= Save(img, QStringLiteral("%1/%2.png").arg(out, orvl::art::PieceName(piece)));
    pieces.append({orvl::art::PieceName(piece), img});
  }
  ok &= Save(WindowPreview(store), out + QStringLiteral("/window_preview.png"));
  ok &= Save(ContactSheet(other, 1400, 1.0), out + QStringLiteral("/sheet_pictures.png"));
  // Only the tile sheet is zoomed (1.5) so small faces can be judged; the other sheets show
  // pictures at real size.
  ok &= Save(ContactSheet(tiles, 1400, 1.5), out + QStringLiteral("/sheet_tiles.png"));
  ok &= Save(ContactSheet(pieces, 1400, 1.0), out + QStringLiteral("/sheet_pieces.png"));
  std::printf("%zu pictures, tile faces from %s\n", ImageStore::Ids().size(),
              store.UsesTileset() ? qPrintable(tileset) : "glyphs");
  return ok ? 0 : 1;
}

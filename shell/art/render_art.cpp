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

struct Entry {
  QString label;
  QImage image;
};

// Flow layout: pictures left to right with their label under each, wrapping
// at `width`; `zoom` enlarges small art so details can be judged.
QImage ContactSheet(const QList<Entry>& entries, int width, qreal zoom) {
  const int pad = 8, labelH = 14;
  QList<QRect> places;
  int x = pad, y = pad, rowH = 0;
  for (const Entry& e : entries) {
    const QSize s = (QSizeF(e.image.size()) * zoom).toSize();
    const int cellW = qMax(s.width(), 40);
    if (x + cellW + pad > width && x > pad) {
      x = pad;
      y += rowH + labelH + pad;
      rowH = 0;
    }
    places.append(QRect(QPoint(x, y), s));
    x += cellW + pad;
    rowH = qMax(rowH, s.height());
  }
  QImage sheet(width, y + rowH + labelH + pad, QImage::Format_RGB32);
  sheet.fill(QColor(58, 74, 66));
  QPainter p(&sheet);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setFont(orvl::art::CjkFont(11));
  for (int i = 0; i < entries.size(); ++i) {
    const QRect r = places[i];
    p.drawImage(r, entries[i].image);
    p.setPen(QColor(230, 230, 210));
    p.drawText(QRect(r.left(), r.bottom() + 1, qMax(r.width(), 40), labelH), Qt::AlignLeft | Qt::AlignTop,
               entries[i].label);
  }
  return sheet;
}

bool Save(const QImage& img, const QString& path) {
  if (img.save(path)) return true;
  std::fprintf(stderr, "orvl-render-art: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvl-render-art OUTDIR [TILESET|none]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QString tileset = ImageStore::DefaultTilesetPath();
  if (argc > 2) tileset = QString::fromLocal8Bit(argv[2]) == QLatin1String("none") ? QString() : QString::fromLocal8Bit(argv[2]);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "orvl-render-art: cannot create %s\n", qPrintable(out));
    return 1;
  }
  ImageStore store(tileset);
  bool ok = true;
  QList<Entry> other, tiles, pieces;
  for (int id : ImageStore::Ids()) {
    const QImage& img = store.Image(id);
    ok &= Save(img, QStringLiteral("%1/%2.png").arg(out).arg(id));
    ((id >= 201 && id <= 380) || id == 501 || id == 502 ? tiles : other).append({QString::number(id), img});
  }
  ok &= Save(store.TableBackground(false), out + QStringLiteral("/table_1024x768.png"));
  ok &= Save(store.TableBackground(true), out + QStringLiteral("/table_804x604.png"));
  for (int i = 0; i < int(Piece::Count_); ++i) {
    const Piece piece = Piece(i);
    const QImage& img = store.PieceImage(piece);
    ok &= Save(img, QStringLiteral("%1/%2.png").arg(out, orvl::art::PieceName(piece)));
    pieces.append({orvl::art::PieceName(piece), img});
  }
  ok &= Save(ContactSheet(other, 1400, 1.0), out + QStringLiteral("/sheet_pictures.png"));
  ok &= Save(ContactSheet(tiles, 1400, 1.5), out + QStringLiteral("/sheet_tiles.png"));
  ok &= Save(ContactSheet(pieces, 1400, 1.0), out + QStringLiteral("/sheet_pieces.png"));
  std::printf("%zu pictures, tile faces from %s\n", ImageStore::Ids().size(),
              store.UsesTileset() ? qPrintable(tileset) : "glyphs");
  return ok ? 0 : 1;
}

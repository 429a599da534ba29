/*
 * Reads the props' two text data files from a folder and paints item pictures. `LoadItems` turns
 * each "code name price" line into an `Item` and falls back to a built-in list of four when no
 * line is usable. `LoadBoxPace` reads "frames" and "interval" settings over fixed defaults.
 * `ItemPicture` paints a 48 x 48 picture for each code it knows and a gift box for the rest.
 */
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>

#include "parts.h"

namespace orvl::props {

std::vector<Item> LoadItems(const QString& folder) {
  std::vector<Item> items;
  QFile f(folder + QStringLiteral("/QMSHOW.dat"));
  if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&f);
    while (!in.atEnd()) {
      const QString line = in.readLine().trimmed();
      // Blank lines and lines starting with '#' are skipped.
      if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
      const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      bool codeOk = false, priceOk = false;
      if (parts.size() < 3) continue;
      // The code is hex and the name is one word, since the line splits on spaces: "0101 X 10"
      // gives code 257, name X, price 10. Fields after the third are ignored, and lines failing
      // any check are dropped without notice.
      const int code = parts[0].toInt(&codeOk, 16);
      const qlonglong price = parts[2].toLongLong(&priceOk);
      if (codeOk && priceOk && code > 0 && code <= 0xFFFF && price >= 0) items.push_back({code, parts[1], price});
    }
  }
  // The built-in list is also used when the file opens but none of its lines pass the checks.
  if (items.empty())
    items = {{0x0101, QStringLiteral("鲜花"), 10}, {0x0102, QStringLiteral("鸡蛋"), 10},
             {0x0408, QStringLiteral("烟雾"), 50}, {0x0C10, QStringLiteral("烟花"), 100}};
  return items;
}

void LoadBoxPace(const QString& folder, int& frames, int& intervalMs) {
  // Set before the file is opened so that a missing file leaves these defaults.
  frames = 20;
  intervalMs = 50;
  QFile f(folder + QStringLiteral("/Pellix.dat"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QStringList parts = in.readLine().trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2) continue;
    bool ok = false;
    const int v = parts[1].toInt(&ok);
    // Non-numbers and values outside 1..1000 leave the earlier value; for a repeated key the last
    // valid line wins, so "frames 30" then "frames 40" gives 40. Unknown keys are ignored.
    if (!ok || v < 1 || v > 1000) continue;
    if (parts[0] == QLatin1String("frames")) frames = v;
    if (parts[0] == QLatin1String("interval")) intervalMs = v;
  }
}

QImage ItemPicture(int code) {
  // Filled transparent so that everything left unpainted stays see-through.
  QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (code) {
    case 0x0101: {  // a flower: petals round a yellow heart, on a stem
      p.setPen(QPen(QColor(40, 130, 40), 3));
      p.drawLine(QPointF(24, 26), QPointF(24, 46));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(60, 160, 60));
      p.drawEllipse(QRectF(25, 34, 12, 6));
      p.setBrush(QColor(235, 60, 110));
      for (int i = 0; i < 6; ++i) {
        // Six petals 60 degrees apart, each centred 9 px from the heart at (24, 17); the heart is
        // painted afterwards so it covers where they overlap.
        const double a = i * M_PI / 3;
        p.drawEllipse(QPointF(24 + 9 * std::cos(a), 17 + 9 * std::sin(a)), 7, 7);
      }
      p.setBrush(QColor(255, 215, 60));
      p.drawEllipse(QPointF(24, 17), 6, 6);
      break;
    }
    case 0x0102: {  // an egg, cracked
      p.setPen(QPen(QColor(150, 120, 80), 1.5));
      p.setBrush(QColor(250, 240, 215));
      p.drawEllipse(QRectF(11, 5, 26, 36));
      p.drawPolyline(QPolygonF({{13, 24}, {19, 20}, {23, 26}, {28, 19}, {35, 24}}));
      break;
    }
    case 0x0408: {  // a puff of smoke
      p.setPen(Qt::NoPen);
      // Each tuple is centre x, centre y, radius and grey level; the higher puffs are lighter, and
      // alpha 220 lets them show through one another.
      for (auto [x, y, r, g] : {std::tuple{16.0, 28.0, 11.0, 150}, {30.0, 26.0, 12.0, 170}, {23.0, 17.0, 11.0, 190},
                                {34.0, 14.0, 8.0, 210}})
        p.setBrush(QColor(g, g, g, 220)), p.drawEllipse(QPointF(x, y), r, r);
      break;
    }
    case 0x0C10: {  // fireworks: rays of colour from a centre
      const QColor colours[] = {QColor(255, 80, 60), QColor(255, 210, 60), QColor(80, 200, 255), QColor(160, 255, 120)};
      // Twelve rays 30 degrees apart, running from 5 to 20 px off the centre, with colours cycling
      // through the four.
      for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        p.setPen(QPen(colours[i % 4], 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24 + 5 * std::cos(a), 24 + 5 * std::sin(a)),
                   QPointF(24 + 20 * std::cos(a), 24 + 20 * std::sin(a)));
      }
      break;
    }
    // The lid band, 36 px wide, is painted last and sticks out 2 px past each side of the 32 px
    // body.
    default: {  // any other item: a gift box
      p.setPen(QPen(QColor(120, 20, 20), 1.5));
      p.setBrush(QColor(220, 50, 50));
      p.drawRect(QRectF(8, 16, 32, 26));
      p.setBrush(QColor(255, 210, 60));
      p.drawRect(QRectF(21, 16, 6, 26));
      p.drawRect(QRectF(6, 12, 36, 6));
      break;
    }
  }
  return img;
}

}  // namespace orvl::props

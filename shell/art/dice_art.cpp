// Dice: the big die at rest, its tumbling frames and the small dice.
#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

#include "paint_util.h"
#include "pictures.h"

namespace orvl::art {
namespace {

// Pip centres on a unit face (0..1), per value.
QList<QPointF> Pips(int n) {
  const qreal a = 0.25, b = 0.5, c = 0.75;
  switch (n) {
    case 1:
      return {{b, b}};
    case 2:
      return {{a, a}, {c, c}};
    case 3:
      return {{a, a}, {b, b}, {c, c}};
    case 4:
      return {{a, a}, {c, a}, {a, c}, {c, c}};
    case 5:
      return {{a, a}, {c, a}, {b, b}, {a, c}, {c, c}};
    case 6:
      return {{a, a}, {c, a}, {a, b}, {c, b}, {a, c}, {c, c}};
  }
  return {};
}

// Pips painted into `face`; one and four are red, as on Chinese dice.
void PaintPips(QPainter& p, const QRectF& face, int n) {
  const bool red = n == 1 || n == 4;
  const qreal base = face.width() * (n == 1 ? 0.13 : 0.085);
  for (const QPointF& u : Pips(n)) {
    const QPointF c(face.left() + u.x() * face.width(), face.top() + u.y() * face.height());
    QRadialGradient g(c - QPointF(base * 0.3, base * 0.3), base * 1.3);
    if (red) {
      g.setColorAt(0, QColor(250, 80, 70));
      g.setColorAt(1, QColor(150, 0, 0));
    } else {
      g.setColorAt(0, QColor(80, 80, 100));
      g.setColorAt(1, QColor(10, 10, 24));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, base, base);
  }
}

void FlatFace(QPainter& p, const QRectF& r, int n) {
  const qreal rad = r.width() * 0.2;
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor(255, 255, 255));
  g.setColorAt(1, QColor(214, 212, 204));
  p.setPen(QPen(QColor(110, 106, 96), qMax<qreal>(0.8, r.width() * 0.03)));
  p.setBrush(g);
  p.drawRoundedRect(r, rad, rad);
  PaintPips(p, r, n);
}

}  // namespace

QImage DieFace(int pips) {
  QImage img = Blank(50, 56);
  QPainter p;
  BeginPaint(p, img);
  // A shadow on the felt, the top of the cube, then its front face.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawEllipse(QRectF(4, 46, 44, 9));
  const QPolygonF top({{8, 1}, {48, 1}, {44, 11}, {3, 11}});
  QLinearGradient tg(0, 1, 0, 11);
  tg.setColorAt(0, QColor(238, 236, 228));
  tg.setColorAt(1, QColor(205, 202, 192));
  p.setPen(QPen(QColor(110, 106, 96), 1));
  p.setBrush(tg);
  p.drawPolygon(top);
  const QPolygonF side({{44, 11}, {48, 1}, {48.5, 43}, {45, 51}});
  p.setBrush(QColor(186, 182, 170));
  p.drawPolygon(side);
  FlatFace(p, QRectF(2, 9, 43, 43), pips);
  p.end();
  return img;
}

QImage TumblingDie(int frame, int side) {
  QImage img = Blank(side, side);
  QPainter p;
  BeginPaint(p, img);
  const qreal s = side;
  const qreal angle = frame * 37.0 + 12;
  const int shown = frame % 6 + 1;
  // Motion streaks trail the die.
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(QColor(255, 255, 255, 90 - i * 25), 1.6, Qt::SolidLine, Qt::RoundCap));
    const qreal rr = s * (0.36 + i * 0.05);
    p.drawArc(QRectF(s / 2 - rr, s / 2 - rr, rr * 2, rr * 2), int((angle + 140) * 16), 70 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  p.drawEllipse(QRectF(s * 0.2, s * 0.78, s * 0.6, s * 0.14));
  p.save();
  p.translate(s / 2, s / 2);
  p.rotate(angle);
  const qreal d = s * 0.6;
  // An edge of the next face shows on the leading side while it rolls.
  const qreal edge = d * (0.12 + 0.1 * (frame % 3));
  p.setPen(QPen(QColor(110, 106, 96), 1));
  p.setBrush(QColor(196, 192, 180));
  p.drawRoundedRect(QRectF(-d / 2, -d / 2 - edge, d, d + edge), d * 0.2, d * 0.2);
  FlatFace(p, QRectF(-d / 2, -d / 2, d, d), shown);
  p.restore();
  p.end();
  return img;
}

QImage SmallDie(int pips) {
  QImage img = Blank(24, 24);
  QPainter p;
  BeginPaint(p, img);
  FlatFace(p, QRectF(1, 1, 22, 22), pips);
  p.end();
  return img;
}

}  // namespace orvl::art

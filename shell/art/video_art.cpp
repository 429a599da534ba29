// Video toolbar icons and the backgrounds of the enlarged video windows.
//
// Icon ids: 850..857 the local toolbar in normal/highlighted pairs (album,
// enlarge, photo, video off); 858..861 the other seats' toolbar (block,
// enlarge, photo, add friend); 862 the other seats' "打开视频" icon; 863/864
// the own "打开视频" icon, normal and highlighted.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "paint_util.h"
#include "pictures.h"

namespace orvl::art {
namespace {

// Close and Shrink appear only in VideoWindowIcon, and Camera only in the open-video icons.
enum class Glyph { Album, Enlarge, Photo, VideoOff, Block, AddFriend, Camera, Close, Shrink };

// The body is the left 64% of the width at half the height, vertically centred. The lens is a
// triangle from the body's right middle flaring out to the rect's right edge.
void Camcorder(QPainter& p, const QRectF& r, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  const QRectF body(r.left(), r.top() + r.height() * 0.25, r.width() * 0.64, r.height() * 0.5);
  p.drawRoundedRect(body, 1.2, 1.2);
  p.drawPolygon(QPolygonF({QPointF(body.right() + 0.5, body.center().y()),
                           QPointF(r.right(), body.top() - 0.5), QPointF(r.right(), body.bottom() + 0.5)}));
}

void PaintGlyph(QPainter& p, Glyph g, const QRectF& r, const QColor& c) {
  p.save();
  const qreal w = r.width(), h = r.height();
  const QPointF m = r.center();
  // The shared stroke pen is at least 1.2 px, or 13% of the width, with round caps and joins.
  QPen pen(c, qMax<qreal>(1.2, w * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (g) {
    case Glyph::Album:
      p.setPen(QPen(c, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.12, w * 0.8, h * 0.76));
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      // A small mountain-and-sun picture inside the album.
      p.drawPolygon(QPolygonF({QPointF(r.left() + w * 0.18, r.top() + h * 0.8), QPointF(m.x() - w * 0.08, m.y()),
                               QPointF(m.x() + w * 0.1, r.top() + h * 0.8)}));
      p.drawEllipse(QPointF(r.left() + w * 0.68, r.top() + h * 0.36), w * 0.1, w * 0.1);
      break;
    case Glyph::Enlarge:
    case Glyph::Shrink:
      // Enlarge and Shrink share a magnifier: a lens circle offset up-left, a handle to the
      // bottom-right, and a horizontal bar. Enlarge adds the vertical bar to make a plus, while
      // Shrink keeps a minus.
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(m.x() - w * 0.08, m.y() - h * 0.08), w * 0.28, h * 0.28);
      p.drawLine(QPointF(m.x() + w * 0.14, m.y() + h * 0.14), QPointF(r.right() - w * 0.06, r.bottom() - h * 0.06));
      p.setPen(QPen(c, qMax<qreal>(1, w * 0.09)));
      p.drawLine(QPointF(m.x() - w * 0.22, m.y() - h * 0.08), QPointF(m.x() + w * 0.06, m.y() - h * 0.08));
      if (g == Glyph::Enlarge)
        p.drawLine(QPointF(m.x() - w * 0.08, m.y() - h * 0.22), QPointF(m.x() - w * 0.08, m.y() + h * 0.06));
      break;
    case Glyph::Photo:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(QRectF(r.left() + w * 0.05, r.top() + h * 0.3, w * 0.9, h * 0.56), 1.5, 1.5);
      p.drawRect(QRectF(m.x() - w * 0.16, r.top() + h * 0.16, w * 0.32, h * 0.16));
      // A translucent black lens is painted over the filled camera body.
      p.setBrush(QColor(0, 0, 0, 150));
      p.drawEllipse(QPointF(m.x(), r.top() + h * 0.58), w * 0.17, w * 0.17);
      break;
    case Glyph::VideoOff:
      Camcorder(p, r.adjusted(0, 0, 0, 0), c);
      // The slash is always red, whatever colour the glyph itself is given.
      p.setPen(QPen(QColor(230, 40, 30), qMax<qreal>(1.4, w * 0.12), Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(r.left() + w * 0.1, r.top() + h * 0.1), QPointF(r.right() - w * 0.1, r.bottom() - h * 0.1));
      break;
    case Glyph::Camera:
      Camcorder(p, r, c);
      break;
    case Glyph::Block:
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(m, w * 0.36, h * 0.36);
      p.drawLine(QPointF(m.x() - w * 0.25, m.y() - h * 0.25), QPointF(m.x() + w * 0.25, m.y() + h * 0.25));
      break;
    case Glyph::AddFriend:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QPointF(r.left() + w * 0.36, r.top() + h * 0.3), w * 0.17, h * 0.19);
      // Chord angles are in sixteenths of a degree, so 0..180*16 is the upper half of the ellipse,
      // forming the shoulders under the head.
      p.drawChord(QRectF(r.left() + w * 0.06, r.top() + h * 0.55, w * 0.6, h * 0.7), 0, 180 * 16);
      p.setPen(QPen(c, qMax<qreal>(1.2, w * 0.1)));
      // These two lines draw the plus sign at the right of the figure.
      p.drawLine(QPointF(r.right() - w * 0.2, r.top() + h * 0.25), QPointF(r.right() - w * 0.2, r.top() + h * 0.65));
      p.drawLine(QPointF(r.right() - w * 0.4, r.top() + h * 0.45), QPointF(r.right(), r.top() + h * 0.45));
      break;
    case Glyph::Close:
      p.setPen(pen);
      p.drawLine(QPointF(m.x() - w * 0.25, m.y() - h * 0.25), QPointF(m.x() + w * 0.25, m.y() + h * 0.25));
      p.drawLine(QPointF(m.x() + w * 0.25, m.y() - h * 0.25), QPointF(m.x() - w * 0.25, m.y() + h * 0.25));
      break;
  }
  p.restore();
}

// Icon backgrounds: slate for the own toolbar, blue for the other seats,
// green for "打开视频", gold when highlighted.
enum class Tint { Own, Others, Open, Lit };

QImage Icon(Glyph g, QSize size, Tint tint) {
  QImage img = Blank(size.width(), size.height());
  QPainter p;
  BeginPaint(p, img);
  const QRectF r(0, 0, size.width(), size.height());
  switch (tint) {
    case Tint::Lit:
      GlossyPanel(p, r, 3, QColor(255, 214, 110), QColor(220, 120, 20), QColor(110, 50, 0), 1);
      break;
    case Tint::Own:
      GlossyPanel(p, r, 3, QColor(96, 110, 124), QColor(36, 44, 54), QColor(10, 14, 20), 1);
      break;
    case Tint::Others:
      GlossyPanel(p, r, 3, QColor(90, 140, 210), QColor(24, 60, 120), QColor(8, 20, 50), 1);
      break;
    case Tint::Open:
      GlossyPanel(p, r, 3, QColor(110, 200, 120), QColor(30, 110, 50), QColor(8, 40, 16), 1);
      break;
  }
  // The glyph is always white and inset 2.5 px from every edge of the panel.
  PaintGlyph(p, g, r.adjusted(2.5, 2.5, -2.5, -2.5), Qt::white);
  p.end();
  return img;
}

}  // namespace

QImage VideoIcon(int id, QSize size) {
  static const Glyph kLocal[4] = {Glyph::Album, Glyph::Enlarge, Glyph::Photo, Glyph::VideoOff};
  static const Glyph kRemote[4] = {Glyph::Block, Glyph::Enlarge, Glyph::Photo, Glyph::AddFriend};
  // (id-850)/2 picks the glyph and odd ids are lit; for example, 853 gives index 1, Enlarge,
  // highlighted.
  if (id >= 850 && id <= 857) return Icon(kLocal[(id - 850) / 2], size, (id - 850) % 2 ? Tint::Lit : Tint::Own);
  if (id >= 858 && id <= 861) return Icon(kRemote[id - 858], size, Tint::Others);
  if (id == 862) return Icon(Glyph::Camera, size, Tint::Others);
  // 864 is the highlighted version and 863 is the normal green one.
  if (id == 863 || id == 864) return Icon(Glyph::Camera, size, id == 864 ? Tint::Lit : Tint::Open);
  return {};
}

QImage VideoWindowIcon(int kind, bool lit) {
  static const Glyph kKinds[3] = {Glyph::Close, Glyph::Enlarge, Glyph::Shrink};
  // kind is clamped to 0..2, so out-of-range values give Close or Shrink; the size is always
  // 15x16.
  return Icon(kKinds[qBound(0, kind, 2)], QSize(15, 16), lit ? Tint::Lit : Tint::Own);
}

QImage VideoFrame(QSize size, qreal scale) {
  // The frame is an opaque RGB32 image filled dark before any painting.
  QImage img = Canvas(size.width(), size.height(), QImage::Format_RGB32);
  img.fill(QColor(20, 24, 30));
  QPainter p;
  BeginPaint(p, img);
  // Picture area of each window size at full scale.
  const qreal w = size.width() / scale;
  QRectF pic;
  if (w < 220)
    pic = QRectF(7, 15, 160, 120);
  else if (w < 350)
    pic = QRectF(10, 16, 256, 192);
  else
    pic = QRectF(16, 32, 400, 300);
  pic = QRectF(pic.topLeft() * scale, pic.size() * scale);
  const QRectF all(0, 0, size.width(), size.height());
  // Brushed dark metal with a lighter rim.
  QLinearGradient metal(all.topLeft(), all.bottomRight());
  metal.setColorAt(0, QColor(92, 106, 122));
  metal.setColorAt(0.5, QColor(50, 60, 72));
  metal.setColorAt(1, QColor(28, 34, 42));
  p.fillRect(all, metal);
  // A fixed seed makes the brushed lines identical on every call. Every second row gets a white
  // line whose alpha is rng.Unit() times 14.
  Rng rng(4242);
  for (int y = 0; y < size.height(); y += 2) {
    p.setPen(QPen(QColor(255, 255, 255, int(rng.Unit() * 14)), 1));
    p.drawLine(QPointF(0, y), QPointF(size.width(), y));
  }
  p.setPen(QPen(QColor(226, 186, 96), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(all.adjusted(1, 1, -1, -1));
  // Caption in the strip above the picture.
  TextStyle st;
  st.fill = QColor(255, 236, 170);
  st.outline = QColor(0, 0, 0, 180);
  st.outlineWidth = 1;
  // The caption size is bounded to 9..18 px by the strip above the picture, and its box spans 30%
  // of the picture's width.
  st.maxPixelSize = qBound<qreal>(9, pic.top() - 3, 18);
  DrawCaption(p, QRectF(pic.left(), 1, pic.width() * 0.3, pic.top() - 1), QStringLiteral("视频"), st);
  // The picture well: dark, with a faint camera until the first frame arrives.
  QRadialGradient well(pic.center(), pic.width() * 0.7);
  well.setColorAt(0, QColor(30, 40, 52));
  well.setColorAt(1, QColor(4, 6, 10));
  p.setPen(QPen(QColor(0, 0, 0), 1));
  p.setBrush(well);
  // The well's border sits half a pixel outside the picture rect.
  p.drawRect(pic.adjusted(-0.5, -0.5, 0.5, 0.5));
  // The faint camera is 28% of the picture's width and 0.8 of that tall, centred in the picture at
  // alpha 40.
  const qreal cw = pic.width() * 0.28;
  Camcorder(p, QRectF(pic.center().x() - cw / 2, pic.center().y() - cw * 0.4, cw, cw * 0.8),
            QColor(255, 255, 255, 40));
  p.end();
  return img;
}

}  // namespace orvl::art

// The table itself: its background at both scales, the compass roses, the
// follow-the-dealer bubbles and the small design pictures laid on the table.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include "paint_util.h"
#include "pictures.h"

namespace orvl::art {
namespace {

// The gold tones match those of the window skin.
const QColor kGold(226, 186, 96);
const QColor kGoldDark(140, 98, 30);
const QColor kPanelTop(30, 70, 84);
const QColor kPanelBottom(12, 34, 44);
// Alpha 210 lets the panel under a field show through slightly.
const QColor kFieldFill(6, 18, 24, 210);

// A framed panel of the table's trim: dark teal with a gold edge.
void TrimPanel(QPainter& p, const QRectF& r, qreal radius = 8) {
  // save/restore keep the caller's pen and brush, since panels, fields and labels are drawn one
  // after another on the same painter.
  p.save();
  p.setPen(QPen(kGoldDark, 2));
  p.setBrush(VGradient(r, kPanelTop, kPanelBottom));
  p.drawRoundedRect(r, radius, radius);
  p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 150), 1));
  p.setBrush(Qt::NoBrush);
  // Inset 3 with a radius 2 smaller keeps the inner line's corners parallel to the outer ones.
  p.drawRoundedRect(r.adjusted(3, 3, -3, -3), radius - 2, radius - 2);
  p.restore();
}

// A recessed field where a label's text goes.
void Field(QPainter& p, const QRectF& r) {
  p.save();
  p.setPen(QPen(QColor(0, 0, 0, 160), 1));
  p.setBrush(kFieldFill);
  p.drawRoundedRect(r, 3, 3);
  p.setPen(QPen(QColor(255, 255, 255, 40), 1));
  p.drawLine(r.bottomLeft() + QPointF(3, 0.5), r.bottomRight() + QPointF(-3, 0.5));
  p.restore();
}

void Label(QPainter& p, const QRectF& r, const QString& text, qreal px = 13) {
  TextStyle st;
  st.fill = QColor(250, 226, 150);
  st.outline = QColor(0, 0, 0, 160);
  st.outlineWidth = 1;
  st.maxPixelSize = px;
  DrawCaption(p, r, text, st);
}

// Portrait frame: a bevelled gold rim around a dark well.
void PortraitWell(QPainter& p, const QRectF& r) {
  p.save();
  p.setPen(QPen(kGoldDark, 2));
  p.setBrush(QColor(8, 20, 26));
  p.drawRoundedRect(r, 6, 6);
  p.setPen(QPen(kGold, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 5, 5);
  p.restore();
}

// Info box of a seat along the top edge: portrait well and three fields
// (player, coins, title), with the fields where Nid/Cash/Level sit.
void TopSeatBox(QPainter& p, qreal x) {
  // A 336 x 106 panel from x + 1; at x = 0, 342 and 685 the three boxes leave gaps of 6 and 7
  // pixels. Fields end at x + 331, inside the panel's edge.
  TrimPanel(p, QRectF(x + 1, 1, 336, 106));
  PortraitWell(p, QRectF(x + 4, 11, 77, 69));
  const char16_t* const captions[3] = {u"玩家", u"金币", u"等级"};
  const qreal ys[3] = {12, 37, 61};
  for (int i = 0; i < 3; ++i) {
    Label(p, QRectF(x + 126, ys[i], 34, 22), QString::fromUtf16(captions[i]));
    Field(p, QRectF(x + 161, ys[i], 170, 22));
  }
}

// Felt trapezoid corners at scale 1.
const QPointF kFeltTL(112, 110), kFeltTR(912, 110), kFeltBR(1018, 652), kFeltBL(6, 652);

void Backdrop(QPainter& p, const QRectF& all) {
  // The gradient reaches 0.75 of the width from the centre, so the corners darken but are not
  // flat.
  QRadialGradient g(all.center(), all.width() * 0.75);
  g.setColorAt(0, QColor(86, 40, 26));
  g.setColorAt(1, QColor(30, 12, 8));
  p.fillRect(all, g);
  // A faint lattice, as on a carved wooden screen.
  p.setPen(QPen(QColor(255, 200, 140, 16), 1));
  // Diagonals both ways over a fixed 780 x 780 span, independent of all; starting at x = -800 lets
  // lines that begin left of the picture still cross it.
  for (int x = -800; x < 1100; x += 24) {
    p.drawLine(QPointF(x, 0), QPointF(x + 780, 780));
    p.drawLine(QPointF(x + 780, 0), QPointF(x, 780));
  }
}

void Felt(QPainter& p) {
  // Drawing order matters: front edge, rim, felt, specks, inlay line and centre ring, each over
  // the one before.
  const QPolygonF felt({kFeltTL, kFeltTR, kFeltBR, kFeltBL});
  // The table's front edge: its thickness shows below the felt.
  const QPolygonF front({kFeltBL + QPointF(-4, 0), kFeltBR + QPointF(4, 0), kFeltBR + QPointF(2, 14),
                         kFeltBL + QPointF(-2, 14)});
  p.setPen(Qt::NoPen);
  // The front edge is the strip from y 652 to 666 just under the felt's bottom corners.
  p.setBrush(VGradient(QRectF(0, 652, 1024, 14), QColor(120, 60, 26), QColor(50, 22, 10)));
  p.drawPolygon(front);
  // Wooden rim.
  const QPolygonF rim({kFeltTL + QPointF(-12, -10), kFeltTR + QPointF(12, -10), kFeltBR + QPointF(6, 4),
                       kFeltBL + QPointF(-6, 4)});
  // The rim is the felt's trapezoid widened by 12 at the top and 6 at the bottom; the felt drawn
  // next covers all but its border.
  QLinearGradient wood(0, 100, 0, 660);
  wood.setColorAt(0, QColor(110, 52, 22));
  wood.setColorAt(0.5, QColor(150, 78, 34));
  wood.setColorAt(1, QColor(120, 58, 24));
  p.setPen(QPen(QColor(40, 16, 6), 1.5));
  p.setBrush(wood);
  p.drawPolygon(rim);
  // The felt, lit from above the centre.
  QRadialGradient cloth(QPointF(512, 380), 560);
  cloth.setColorAt(0, QColor(46, 140, 88));
  cloth.setColorAt(0.6, QColor(30, 112, 68));
  cloth.setColorAt(1, QColor(16, 72, 42));
  p.setPen(QPen(kGoldDark, 2));
  p.setBrush(cloth);
  p.drawPolygon(felt);
  // Nap of the cloth: sparse light and dark specks.
  Rng rng(20240613);
  const QRectF box = felt.boundingRect();
  for (int i = 0; i < 9000; ++i) {
    const QPointF pt(box.left() + rng.Unit() * box.width(), box.top() + rng.Unit() * box.height());
    if (!felt.containsPoint(pt, Qt::OddEvenFill)) continue;
    p.setPen(QPen(rng.Unit() < 0.5 ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 22), 1));
    p.drawPoint(pt);
  }
  // Inlaid line a little inside the edge.
  const QPolygonF inlay({kFeltTL + QPointF(14, 10), kFeltTR + QPointF(-14, 10), kFeltBR + QPointF(-22, -10),
                         kFeltBL + QPointF(22, -10)});
  // The inlay is inset 14 at the top corners and 22 at the bottom ones.
  p.setPen(QPen(QColor(230, 200, 120, 60), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(inlay);
  // A ring in the middle of the table, flattened by the perspective.
  const QPointF c(512, 372);
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(QColor(230, 200, 120, 40 - i * 10), 2 - i * 0.5));
    // Radii 150x78, 164x86, 178x94, fading from alpha 40 to 20 and width 2 to 1.
    p.drawEllipse(c, 150 + i * 14, 78 + i * 8);
  }
  p.setPen(QPen(QColor(230, 200, 120, 28), 1));
  for (int k = 0; k < 8; ++k) {
    // Eight spokes every 45 degrees, from (40, 21) to (150, 78) radii, so they end on the
    // innermost ellipse.
    const qreal a = k * M_PI / 4;
    p.drawLine(c + QPointF(std::cos(a) * 40, std::sin(a) * 21), c + QPointF(std::cos(a) * 150, std::sin(a) * 78));
  }
}

void BottomPanels(QPainter& p) {
  // Local player's box.
  TrimPanel(p, QRectF(1, 660, 306, 106));
  // The local seat's box has the same three labels as the top seats but with rows at y 697, 721
  // and 743.
  PortraitWell(p, QRectF(6, 664, 93, 98));
  const char16_t* const captions[3] = {u"玩家", u"金币", u"等级"};
  const qreal ys[3] = {697, 721, 743};
  for (int i = 0; i < 3; ++i) {
    Label(p, QRectF(138, ys[i], 36, 20), QString::fromUtf16(captions[i]));
    Field(p, QRectF(176, ys[i], 127, 20));
  }
  // Messages and chat.
  TrimPanel(p, QRectF(309, 688, 317, 78));
  Field(p, QRectF(311, 694, 283, 29));
  Field(p, QRectF(316, 727, 248, 22));
  // Location field and the button area under it.
  TrimPanel(p, QRectF(630, 656, 392, 110));
  Field(p, QRectF(758, 662, 172, 24));
  p.setPen(QPen(QColor(230, 200, 120, 60), 1));
  p.drawLine(QPointF(640, 694), QPointF(926, 694));
}

void SideDecor(QPainter& p) {
  // A round seat for the compass.
  const QPointF c(60.5, 159.5);
  // The gradient turns transparent only beyond 0.9 of 46, so the 44 x 43 ellipse's edge fades into
  // the backdrop.
  QRadialGradient g(c, 46);
  g.setColorAt(0, QColor(12, 26, 30));
  g.setColorAt(0.9, QColor(20, 40, 46));
  g.setColorAt(1, QColor(0, 0, 0, 0));
  p.setPen(QPen(kGoldDark, 2));
  p.setBrush(g);
  p.drawEllipse(c, 44, 43);
}

// Angles run counter-clockwise from the positive x axis with y negated for the downward image
// axis: 90 is straight up. Example: Polar(c, 21.5, 270) is c + (0, 21.5), below the centre.
QPointF Polar(const QPointF& c, qreal r, qreal degrees) {
  const qreal a = qDegreesToRadians(degrees);
  return c + QPointF(std::cos(a) * r, -std::sin(a) * r);
}

}  // namespace

QImage TableBackground(bool small) {
  const QSize size = small ? QSize(804, 604) : QSize(1024, 768);
  // No alpha: the backdrop fills every pixel.
  QImage img = Canvas(size.width(), size.height(), QImage::Format_RGB32);
  QPainter p;
  BeginPaint(p, img);
  // The backdrop is painted before any scaling so it covers the whole canvas at either size.
  Backdrop(p, QRectF(0, 0, size.width(), size.height()));
  // The small table is the same design at 0.78125; the extra 4 pixels keep the backdrop.
  if (small) p.scale(0.78125, 0.78125);
  Felt(p);
  // Three seat boxes at x 0, 342 and 685 along the top edge.
  TopSeatBox(p, 0);
  TopSeatBox(p, 342);
  TopSeatBox(p, 685);
  BottomPanels(p);
  SideDecor(p);
  p.end();
  return img;
}

QImage Compass(int seatBitIndex) {
  static const char16_t* const kWind[4] = {u"東", u"南", u"西", u"北"};
  // Own wind by SeatBit index: 1 North, 2 West, 4 South, 8 East.
  static const int kOwn[4] = {3, 2, 1, 0};
  QImage img = Blank(77, 77);
  // An out-of-range index gives the same-sized image left unpainted.
  if (seatBitIndex < 0 || seatBitIndex > 3) return img;
  const int own = kOwn[seatBitIndex];
  QPainter p;
  BeginPaint(p, img);
  const QPointF c(38.5, 38.5);
  // Bronze ring and jade dial.
  QRadialGradient ring(c - QPointF(8, 10), 48);
  ring.setColorAt(0, QColor(250, 220, 140));
  ring.setColorAt(1, QColor(130, 80, 20));
  p.setPen(QPen(QColor(70, 40, 10), 1));
  p.setBrush(ring);
  p.drawEllipse(c, 37.5, 37.5);
  QRadialGradient dial(c - QPointF(5, 6), 36);
  dial.setColorAt(0, QColor(60, 150, 120));
  dial.setColorAt(1, QColor(10, 60, 48));
  p.setBrush(dial);
  p.drawEllipse(c, 31, 31);
  // Tick marks and a four-pointed star.
  p.setPen(QPen(QColor(230, 210, 150, 160), 1));
  // 16 ticks every 22.5 degrees; every fourth (0, 90, 180, 270) is longer, reaching in to radius
  // 24 instead of 27.
  for (int k = 0; k < 16; ++k) p.drawLine(Polar(c, 29, k * 22.5), Polar(c, k % 4 == 0 ? 24 : 27, k * 22.5));
  QPolygonF star;
  // Points alternate radius 20 and 6 from 90 degrees, giving four long points at top, left, bottom
  // and right.
  for (int k = 0; k < 8; ++k) star << Polar(c, k % 2 == 0 ? 20 : 6, 90 + k * 45);
  p.setPen(QPen(QColor(90, 60, 10), 0.8));
  p.setBrush(QColor(240, 210, 120, 170));
  p.drawPolygon(star);
  // Winds: the own seat's at the bottom, the next in turn on the left,
  // the opposite at the top and the previous on the right.
  const int at[4] = {own, (own + 1) % 4, (own + 2) % 4, (own + 3) % 4};  // bottom, left, top, right
  const qreal deg[4] = {270, 180, 90, 0};
  for (int i = 0; i < 4; ++i) {
    // Each wind is centred on radius 21.5 in a 20 x 20 box.
    const QPointF pos = Polar(c, 21.5, deg[i]);
    const QRectF box(pos.x() - 10, pos.y() - 10, 20, 20);
    TextStyle st;
    st.maxPixelSize = 18;
    st.outlineWidth = 1.6;
    // Only the own wind (bottom) gets the gold disc and red text; the others are pale on dark.
    if (i == 0) {
      QRadialGradient hl(pos, 12);
      hl.setColorAt(0, QColor(255, 240, 170));
      hl.setColorAt(1, QColor(220, 150, 30));
      p.setPen(QPen(QColor(120, 60, 0), 1));
      p.setBrush(hl);
      p.drawEllipse(pos, 11, 11);
      st.fill = QColor(200, 20, 20);
      st.outline = QColor(255, 250, 220);
    } else {
      st.fill = QColor(255, 248, 225);
      st.outline = QColor(10, 40, 30);
    }
    DrawCaption(p, box, QString::fromUtf16(kWind[at[i]]), st);
  }
  p.end();
  return img;
}

QImage FollowBubble(int viewSeat, QSize size) {
  QImage img = Blank(size.width(), size.height());
  // Seat 1 has its tail bottom-left, 2 at the top, 3 bottom-right; any other value returns the
  // image unpainted.
  if (viewSeat < 1 || viewSeat > 3) return img;
  QPainter p;
  BeginPaint(p, img);
  const qreal w = size.width(), h = size.height();
  // Body leaves room on the tail's side.
  QRectF body;
  QPolygonF tail;
  if (viewSeat == 1) {
    body = QRectF(18, 6, w - 22, h - 16);
    tail = QPolygonF({{28, h - 30}, {2, h - 4}, {46, h - 18}});
  } else if (viewSeat == 2) {
    body = QRectF(4, 20, w - 8, h - 24);
    tail = QPolygonF({{w * 0.32, 30}, {w * 0.22, 1}, {w * 0.48, 26}});
  } else {
    body = QRectF(4, 6, w - 22, h - 16);
    tail = QPolygonF({{w - 28, h - 30}, {w - 2, h - 4}, {w - 46, h - 18}});
  }
  QPainterPath shape;
  // Corner radius 0.45 of the height makes the body nearly a pill.
  shape.addRoundedRect(body, body.height() * 0.45, body.height() * 0.45);
  QPainterPath t;
  t.addPolygon(tail);
  t.closeSubpath();
  // Uniting the body and tail lets one outline run around both without a seam where they meet.
  shape = shape.united(t);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 60));
  // The shadow is the same shape offset (2, 3), drawn before the bubble.
  p.drawPath(shape.translated(2, 3));
  QLinearGradient g(0, body.top(), 0, body.bottom());
  g.setColorAt(0, QColor(255, 253, 230));
  g.setColorAt(1, QColor(255, 222, 140));
  p.setPen(QPen(QColor(220, 110, 20), 3));
  p.setBrush(g);
  p.drawPath(shape);
  TextStyle st;
  st.fill = QColor(220, 30, 20);
  st.outline = QColor(255, 255, 255);
  st.outlineWidth = 2.5;
  // Text may use 62% of the body height inside a box inset 12% on each side.
  st.maxPixelSize = body.height() * 0.62;
  st.shadow = QColor(120, 40, 0, 120);
  DrawCaption(p, body.adjusted(body.width() * 0.12, body.height() * 0.12, -body.width() * 0.12, -body.height() * 0.12),
              QStringLiteral("跟庄"), st);
  p.end();
  return img;
}

QImage TablePiece(Piece piece);

QImage TablePiece(Piece piece) {
  // Each case makes its own image; p is begun on it only within that case.
  auto make = [](int w, int h) { return Blank(w, h); };
  QImage img;
  QPainter p;
  // Every call starts from these defaults; a case's changes carry over to its later captions, as
  // in WildTileBox where the second caption keeps the outline set here.
  TextStyle st;
  st.fill = QColor(255, 236, 170);
  st.outline = QColor(40, 20, 0);
  st.outlineWidth = 1.2;
  switch (piece) {
    case Piece::WildTileBox: {
      img = make(74, 130);
      BeginPaint(p, img);
      TrimPanel(p, QRectF(1, 1, 72, 128), 8);
      // Title plaque.
      GlossyPanel(p, QRectF(8, 8, 58, 26), 6, QColor(220, 60, 40), QColor(140, 20, 10), QColor(80, 10, 0), 1);
      st.maxPixelSize = 18;
      DrawCaption(p, QRectF(10, 9, 54, 24), QStringLiteral("财神"), st);
      // Recess for the wild tile at (20, 59), 36 x 56.
      p.setPen(QPen(kGold, 1.5));
      p.setBrush(QColor(0, 0, 0, 120));
      // A 43 x 63 recess around the 36 x 56 tile spot leaves about 3.5 pixels on each side.
      p.drawRoundedRect(QRectF(16.5, 55.5, 43, 63), 4, 4);
      st.maxPixelSize = 11;
      st.fill = QColor(250, 226, 150);
      DrawCaption(p, QRectF(8, 38, 58, 15), QStringLiteral("本局"), st);
      break;
    }
    case Piece::Clock: {
      img = make(81, 38);
      BeginPaint(p, img);
      TrimPanel(p, QRectF(1, 1, 79, 36), 10);
      // Alarm clock: two bells, a round face, the hands at ten to two.
      const QPointF c(22, 20);
      p.setPen(QPen(QColor(90, 20, 10), 1));
      p.setBrush(QColor(230, 70, 50));
      p.drawEllipse(c + QPointF(-9, -11), 5, 4);
      p.drawEllipse(c + QPointF(9, -11), 5, 4);
      p.drawEllipse(c, 13, 13);
      p.setBrush(QColor(255, 250, 235));
      p.drawEllipse(c, 10, 10);
      p.setPen(QPen(QColor(30, 30, 30), 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(c, c + QPointF(-5, -4));
      p.drawLine(c, c + QPointF(5, -6));
      // Window for the countdown digits at (48, 5), 24 x 24.
      Field(p, QRectF(45, 4, 30, 30));
      break;
    }
    case Piece::VideoBox: {
      img = make(126, 105);
      BeginPaint(p, img);
      p.setPen(QPen(kGoldDark, 2));
      p.setBrush(VGradient(QRectF(0, 0, 126, 105), QColor(70, 80, 90), QColor(30, 36, 44)));
      p.drawRoundedRect(QRectF(1, 1, 124, 103), 6, 6);
      p.setPen(QPen(QColor(0, 0, 0, 200), 1));
      p.setBrush(QColor(6, 8, 12));
      // The dark screen is inset 4.5, leaving a 117 x 96 area.
      p.drawRect(QRectF(4.5, 4.5, 117, 96));
      p.setPen(QPen(QColor(255, 255, 255, 40), 1));
      p.drawLine(QPointF(4.5, 101.5), QPointF(121.5, 101.5));
      break;
    }
    case Piece::AdFrame: {
      img = make(82, 80);
      BeginPaint(p, img);
      TrimPanel(p, QRectF(1, 1, 80, 78), 6);
      Field(p, QRectF(5, 5, 72, 70));
      st.maxPixelSize = 14;
      st.fill = QColor(250, 226, 150, 200);
      DrawCaption(p, QRectF(8, 22, 66, 18), QStringLiteral("欢迎"), st);
      DrawCaption(p, QRectF(8, 42, 66, 18), QStringLiteral("光临"), st);
      break;
    }
    case Piece::LocationStrip: {
      img = make(394, 39);
      BeginPaint(p, img);
      TrimPanel(p, QRectF(1, 1, 392, 37), 8);
      Field(p, QRectF(124, 6, 262, 27));
      break;
    }
    case Piece::PhraseButton1:
    case Piece::PhraseButton2: {
      img = make(57, 13);
      BeginPaint(p, img);
      // PhraseButton2 is the orange variant, PhraseButton1 the blue one.
      const bool voice = piece == Piece::PhraseButton2;
      GlossyPanel(p, QRectF(0, 0, 57, 13), 6, voice ? QColor(250, 180, 90) : QColor(110, 190, 230),
                  voice ? QColor(180, 90, 10) : QColor(30, 90, 150), QColor(20, 20, 30), 0.8);
      st.maxPixelSize = 11;
      st.outlineWidth = 0.8;
      st.fill = Qt::white;
      DrawCaption(p, QRectF(2, 0, 53, 13), voice ? QStringLiteral("语音短语") : QStringLiteral("常用短语"), st);
      break;
    }
    case Piece::DiceMultiple: {
      img = make(48, 32);
      BeginPaint(p, img);
      GlossyPanel(p, QRectF(0, 0, 48, 32), 8, QColor(255, 220, 110), QColor(200, 120, 20), QColor(100, 50, 0), 1);
      // The die picture is stretched into 18 x 18 at the left.
      p.drawImage(QRectF(3, 6, 18, 18), SmallDie(5));
      st.maxPixelSize = 15;
      st.fill = QColor(170, 20, 10);
      st.outline = QColor(255, 250, 220);
      DrawCaption(p, QRectF(22, 3, 24, 26), QStringLiteral("倍"), st);
      break;
    }
    case Piece::WealthMultiple: {
      img = make(52, 34);
      BeginPaint(p, img);
      GlossyPanel(p, QRectF(0, 0, 52, 34), 8, QColor(255, 120, 100), QColor(170, 20, 20), QColor(80, 0, 0), 1);
      // A small stack of gold coins.
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(120, 70, 0), 0.8));
        p.setBrush(QColor(255, 210, 60));
        // Coins rise 5 pixels each, later ones drawn over earlier ones.
        p.drawEllipse(QRectF(4, 18 - i * 5, 16, 7));
      }
      st.maxPixelSize = 14;
      st.fill = QColor(255, 236, 120);
      st.outline = QColor(80, 0, 0);
      DrawCaption(p, QRectF(21, 3, 29, 28), QStringLiteral("财富"), st);
      break;
    }
    case Piece::DealerMarker: {
      img = make(36, 36);
      BeginPaint(p, img);
      QRadialGradient g(QPointF(14, 13), 22);
      g.setColorAt(0, QColor(255, 110, 90));
      g.setColorAt(1, QColor(150, 0, 0));
      p.setPen(QPen(QColor(250, 210, 90), 2.5));
      p.setBrush(g);
      p.drawEllipse(QRectF(2, 2, 32, 32));
      st.maxPixelSize = 20;
      st.fill = QColor(255, 230, 110);
      st.outline = QColor(90, 0, 0);
      st.outlineWidth = 1.5;
      DrawCaption(p, QRectF(6, 6, 24, 24), QStringLiteral("庄"), st);
      break;
    }
    case Piece::ClaimBubble: {
      img = make(81, 81);
      BeginPaint(p, img);
      QPainterPath shape;
      shape.addEllipse(QRectF(3, 3, 75, 66));
      QPainterPath tail;
      // The tail points to the lower left from the ellipse's bottom.
      tail.addPolygon(QPolygonF({{22, 58}, {10, 79}, {36, 64}}));
      tail.closeSubpath();
      shape = shape.united(tail);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 50));
      p.drawPath(shape.translated(1.5, 1.5));
      QRadialGradient g(QPointF(34, 26), 50);
      g.setColorAt(0, QColor(255, 255, 255));
      g.setColorAt(1, QColor(255, 236, 190));
      p.setPen(QPen(QColor(210, 120, 30), 2.5));
      p.setBrush(g);
      p.drawPath(shape);
      break;
    }
    case Piece::ShuffleBanner: {
      img = make(185, 35);
      BeginPaint(p, img);
      // A ribbon with folded ends.
      p.setPen(QPen(QColor(90, 10, 0), 1));
      p.setBrush(QColor(150, 20, 10));
      // The ribbon ends, each notched 10 pixels deep, are drawn before the panel, which covers
      // their inner parts.
      p.drawPolygon(QPolygonF({{0, 8}, {18, 8}, {18, 33}, {0, 33}, {8, 20.5}}));
      p.drawPolygon(QPolygonF({{185, 8}, {167, 8}, {167, 33}, {185, 33}, {177, 20.5}}));
      GlossyPanel(p, QRectF(12, 2, 161, 28), 4, QColor(240, 70, 50), QColor(170, 20, 10), QColor(90, 10, 0), 1);
      st.maxPixelSize = 18;
      st.fill = QColor(255, 232, 130);
      st.outline = QColor(90, 10, 0);
      DrawCaption(p, QRectF(20, 3, 145, 26), QStringLiteral("随机换座"), st);
      break;
    }
    case Piece::ReadyMark: {
      img = make(56, 30);
      BeginPaint(p, img);
      GlossyPanel(p, QRectF(0, 0, 56, 30), 8, QColor(130, 230, 120), QColor(30, 140, 40), QColor(10, 60, 10), 1.2);
      p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({{7, 15}, {12, 21}, {21, 8}}));
      st.maxPixelSize = 15;
      st.fill = Qt::white;
      st.outline = QColor(10, 70, 10);
      DrawCaption(p, QRectF(22, 2, 32, 26), QStringLiteral("准备"), st);
      break;
    }
    case Piece::ChatButton:
    case Piece::ChatButtonLit: {
      img = make(25, 33);
      BeginPaint(p, img);
      const bool lit = piece == Piece::ChatButtonLit;
      GlossyPanel(p, QRectF(0, 0, 25, 33), 6, lit ? QColor(255, 220, 100) : QColor(64, 132, 150),
                  lit ? QColor(220, 120, 20) : QColor(18, 62, 82), QColor(8, 30, 40), 1);
      // Speech balloon.
      p.setPen(QPen(QColor(60, 60, 60), 0.8));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(4, 6, 17, 12));
      p.drawPolygon(QPolygonF({{8, 16}, {6, 22}, {12, 17}}));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(60, 60, 60));
      for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(8.5 + i * 4, 12), 1.2, 1.2);
      st.maxPixelSize = 9;
      st.outlineWidth = 0.8;
      st.fill = Qt::white;
      DrawCaption(p, QRectF(1, 22, 23, 10), QStringLiteral("聊天"), st);
      break;
    }
    case Piece::BoxClosed:
    case Piece::BoxOpen: {
      const bool open = piece == Piece::BoxOpen;
      // The open chest is larger: 80 x 72 against 60 x 54.
      const int w = open ? 80 : 60, h = open ? 72 : 54;
      img = make(w, h);
      BeginPaint(p, img);
      const QColor wood(150, 82, 30), woodDark(90, 44, 12), gold(250, 200, 60), goldDark(160, 110, 20);
      // The body starts 45% down: 24.3 on the closed chest, 32.4 on the open one.
      const qreal bodyTop = h * 0.45;
      // The chest's body with its metal bands.
      GlossyPanel(p, QRectF(2, bodyTop, w - 4, h - bodyTop - 2), 4, wood.lighter(120), wood, woodDark, 1.2);
      p.setPen(Qt::NoPen);
      p.setBrush(gold);
      // Bands at 20% and 72% of the width, each 8% wide: on the closed chest x 12 and 43.2, 4.8
      // wide.
      for (qreal x : {w * 0.2, w * 0.72}) p.drawRect(QRectF(x, bodyTop, w * 0.08, h - bodyTop - 2));
      if (open) {
        // The lid thrown back and the coins heaped inside.
        GlossyPanel(p, QRectF(6, 2, w - 12, bodyTop - 8), 6, wood.lighter(130), wood, woodDark, 1.2);
        p.setPen(QPen(goldDark, 1));
        p.setBrush(gold);
        for (int i = 0; i < 7; ++i)
          p.drawEllipse(QRectF(10 + i * 8.5, bodyTop - 8 - (i % 2) * 5, 12, 9));
        p.setPen(QPen(QColor(255, 250, 200), 2));
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(20 + 18 * i, 8), QPointF(24 + 18 * i, 16));
      } else {
        GlossyPanel(p, QRectF(2, 4, w - 4, bodyTop - 2), 10, wood.lighter(140), wood, woodDark, 1.2);
        p.setPen(Qt::NoPen);
        p.setBrush(gold);
        // The lid's bands line up with the body's.
        for (qreal x : {w * 0.2, w * 0.72}) p.drawRect(QRectF(x, 4, w * 0.08, bodyTop - 2));
      }
      // The lock.
      p.setPen(QPen(goldDark, 1));
      p.setBrush(gold);
      // The lock is centred and straddles the line between lid and body.
      p.drawRoundedRect(QRectF(w / 2.0 - 6, bodyTop - 4, 12, 12), 2, 2);
      p.setBrush(woodDark);
      p.drawEllipse(QPointF(w / 2.0, bodyTop + 1), 1.8, 1.8);
      break;
    }
    default:
      // Unknown pieces return a null image before p is ever begun or ended.
      return {};
  }
  p.end();
  return img;
}

}  // namespace orvl::art

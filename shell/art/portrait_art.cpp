// Player portraits: ten men and ten women, friendly cartoon faces that
// differ in skin, hair, clothes and accessories.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "paint_util.h"
#include "pictures.h"

namespace orvl::art {
namespace {

// The drawing choices for one portrait. Portrait passes a single Look to every layer, so they all
// agree on colours and styles.
struct Look {
  QColor background;
  QColor skin;
  QColor hair;
  QColor shirt;
  int hairStyle;   // meaning depends on sex
  bool glasses;
  int facialHair;  // men: 0 none, 1 moustache, 2 beard
  int mouth;       // 0 smile, 1 open laugh, 2 grin with teeth
  int accessory;   // women: 0 none, 1 bow, 2 flower, 3 earrings
};

// Shared palettes for the tables below. Skin runs from light to dark, and the hair tones include
// grey and blond.
const QColor kSkin[4] = {{255, 224, 196}, {246, 204, 168}, {226, 176, 134}, {196, 140, 100}};
const QColor kHair[6] = {{30, 26, 28}, {70, 44, 26}, {120, 72, 36}, {160, 60, 30}, {150, 150, 156}, {210, 170, 90}};

// Returns the fixed look of portrait `n` for either sex. The tables never change, so the same
// number always gives the same face.
Look LookFor(bool female, int n) {
  static const Look kMen[10] = {
      {{150, 200, 240}, kSkin[1], kHair[0], {40, 90, 170}, 0, false, 0, 0, 0},
      {{250, 210, 140}, kSkin[0], kHair[1], {190, 60, 50}, 1, true, 0, 1, 0},
      {{170, 230, 170}, kSkin[2], kHair[0], {230, 160, 30}, 2, false, 0, 2, 0},
      {{220, 190, 240}, kSkin[1], kHair[4], {90, 90, 110}, 3, true, 1, 0, 0},
      {{250, 190, 170}, kSkin[3], kHair[0], {30, 140, 120}, 4, false, 0, 1, 0},
      {{190, 220, 250}, kSkin[0], kHair[2], {120, 60, 150}, 1, false, 2, 0, 0},
      {{255, 236, 150}, kSkin[2], kHair[1], {50, 120, 60}, 0, true, 0, 2, 0},
      {{200, 240, 230}, kSkin[1], kHair[3], {200, 110, 40}, 2, false, 0, 0, 0},
      {{240, 200, 220}, kSkin[3], kHair[0], {60, 60, 70}, 3, false, 2, 1, 0},
      {{210, 210, 250}, kSkin[0], kHair[5], {20, 110, 180}, 4, true, 0, 0, 0},
  };
  static const Look kWomen[10] = {
      {{255, 200, 220}, kSkin[0], kHair[0], {220, 70, 120}, 0, false, 0, 0, 1},
      {{200, 230, 255}, kSkin[1], kHair[1], {70, 130, 200}, 1, false, 0, 1, 3},
      {{230, 250, 190}, kSkin[2], kHair[0], {240, 170, 40}, 2, false, 0, 0, 2},
      {{250, 220, 180}, kSkin[0], kHair[3], {60, 160, 110}, 3, true, 0, 2, 0},
      {{220, 200, 250}, kSkin[3], kHair[0], {200, 50, 60}, 4, false, 0, 1, 3},
      {{190, 240, 240}, kSkin[1], kHair[2], {150, 80, 170}, 0, true, 0, 0, 2},
      {{255, 230, 160}, kSkin[2], kHair[1], {40, 110, 180}, 1, false, 0, 2, 1},
      {{250, 200, 200}, kSkin[0], kHair[5], {100, 170, 90}, 2, false, 0, 1, 0},
      {{210, 235, 210}, kSkin[3], kHair[0], {240, 120, 60}, 3, false, 0, 0, 3},
      {{230, 215, 255}, kSkin[1], kHair[4], {120, 100, 160}, 4, true, 0, 1, 2},
  };
  // Out-of-range numbers are clamped rather than rejected. For example, 0 gives portrait 1 and 12
  // gives portrait 10.
  const int i = qBound(1, n, 10) - 1;
  return female ? kWomen[i] : kMen[i];
}

// The horizontal centre of the 85-wide picture; every feature is placed relative to it.
const QPointF kFaceCentre(42.5, 45);
const qreal kFaceW = 40, kFaceH = 46;

// For this centre and size the rect spans x 22.5 to 62.5 and y 22 to 68. All hair and feature
// coordinates are offsets from its edges.
QRectF FaceRect() {
  return QRectF(kFaceCentre.x() - kFaceW / 2, kFaceCentre.y() - kFaceH / 2, kFaceW, kFaceH);
}

// Drawn before the face, so the face covers the top of the neck. The body path starts at y 91,
// below the 90-high picture, so no gap shows along the bottom edge.
void Shoulders(QPainter& p, const Look& lk, bool female) {
  const QColor outline = lk.shirt.darker(160);
  p.setPen(QPen(outline, 1.2));
  p.setBrush(VGradient(QRectF(0, 66, 85, 24), lk.shirt.lighter(115), lk.shirt));
  QPainterPath body;
  body.moveTo(6, 91);
  body.cubicTo(8, 74, 22, 70, 34, 68);
  body.lineTo(51, 68);
  body.cubicTo(63, 70, 77, 74, 79, 91);
  body.closeSubpath();
  p.drawPath(body);
  // Neck and collar.
  p.setBrush(lk.skin.darker(108));
  p.setPen(QPen(lk.skin.darker(150), 1));
  // The neck runs from y 60 to 72. The face ends at 68, so only its lower part and the collar's
  // edge show.
  p.drawRoundedRect(QRectF(35, 60, 15, 12), 4, 4);
  p.setPen(QPen(outline, 1.2));
  p.setBrush(female ? lk.shirt.lighter(150) : QColor(250, 250, 250));
  QPainterPath collar;
  // Women get a curved band. Men get two white points that meet at (42.5, 78) under the chin.
  if (female) {
    collar.moveTo(33, 69);
    collar.quadTo(42.5, 80, 52, 69);
    collar.quadTo(42.5, 74, 33, 69);
  } else {
    collar.moveTo(34, 68);
    collar.lineTo(42.5, 78);
    collar.lineTo(38, 70);
    collar.closeSubpath();
    collar.moveTo(51, 68);
    collar.lineTo(42.5, 78);
    collar.lineTo(47, 70);
    collar.closeSubpath();
  }
  p.drawPath(collar);
}

// Hair behind the head and shoulders, drawn first so the shoulders and face overlap it.
void LongHairBehind(QPainter& p, const Look& lk) {
  p.setPen(QPen(lk.hair.darker(150), 1));
  p.setBrush(lk.hair);
  QPainterPath back;
  switch (lk.hairStyle) {
    case 0:  // long straight
      back.addRoundedRect(QRectF(19, 22, 47, 56), 18, 18);
      break;
    case 1:  // wavy
      back.moveTo(20, 40);
      back.cubicTo(12, 60, 24, 70, 18, 80);
      back.lineTo(67, 80);
      back.cubicTo(61, 70, 73, 60, 65, 40);
      back.closeSubpath();
      break;
    case 2:  // ponytail to the side
      back.addEllipse(QRectF(60, 30, 16, 34));
      break;
    case 4:  // shoulder length
      back.addRoundedRect(QRectF(20, 24, 45, 44), 16, 16);
      break;
    // Style 3 (buns) has nothing behind the head, so an empty path is drawn and nothing appears.
    default:
      break;
  }
  p.drawPath(back);
}

// Hair over the top of the face. It is drawn after the face and before the features, so a fringe
// covers the forehead but not the eyes.
void HairOnTop(QPainter& p, const Look& lk, bool female) {
  const QRectF f = FaceRect();
  p.setPen(QPen(lk.hair.darker(150), 1));
  p.setBrush(lk.hair);
  QPainterPath hair;
  if (!female) {
    switch (lk.hairStyle) {
      case 0:  // short crop
        hair.moveTo(f.left() - 1, f.top() + 18);
        hair.cubicTo(f.left() - 3, f.top() - 6, f.right() + 3, f.top() - 6, f.right() + 1, f.top() + 18);
        hair.cubicTo(f.right() - 4, f.top() + 8, f.left() + 6, f.top() + 10, f.left() - 1, f.top() + 18);
        break;
      case 1:  // side parting
        hair.moveTo(f.left() - 2, f.top() + 20);
        hair.cubicTo(f.left() - 4, f.top() - 8, f.right() + 4, f.top() - 8, f.right() + 2, f.top() + 20);
        hair.cubicTo(f.right() - 2, f.top() + 6, f.center().x() - 2, f.top() + 14, f.left() + 8, f.top() + 8);
        hair.lineTo(f.left() - 2, f.top() + 20);
        break;
      case 2:  // spiky
        hair.moveTo(f.left() - 1, f.top() + 16);
        // Seven points, one every sixth of the face width. Odd points rise 5 px higher, which
        // makes the zigzag.
        for (int i = 0; i <= 6; ++i) {
          const qreal x = f.left() + i * f.width() / 6;
          hair.lineTo(x - 3, f.top() - 4 - (i % 2) * 5);
          hair.lineTo(x + 3, f.top() + 6);
        }
        hair.lineTo(f.right() + 1, f.top() + 16);
        hair.cubicTo(f.right() - 6, f.top() + 8, f.left() + 6, f.top() + 8, f.left() - 1, f.top() + 16);
        break;
      case 3:  // receding, hair at the sides only
        hair.addEllipse(QRectF(f.left() - 2, f.top() + 7, 7, 13));
        hair.addEllipse(QRectF(f.right() - 5, f.top() + 7, 7, 13));
        hair.addEllipse(QRectF(f.center().x() - 6, f.top() - 1, 12, 5));
        break;
      case 4:  // curly: a cap with curls round its edge
        hair.addEllipse(QRectF(f.left() - 2, f.top() - 3, f.width() + 4, 22));
        // Seven 12 px curls, 6.5 apart, starting 4 px left of the face. Alternate curls sit 3 px
        // lower.
        for (int i = 0; i < 7; ++i) hair.addEllipse(QRectF(f.left() - 4 + i * 6.5, f.top() - 5 + (i % 2) * 3, 12, 12));
        hair.addEllipse(QRectF(f.left() - 5, f.top() + 6, 10, 12));
        hair.addEllipse(QRectF(f.right() - 5, f.top() + 6, 10, 12));
        break;
    }
  } else {
    switch (lk.hairStyle) {
      case 0:
      case 1:
      case 4:  // fringe over the forehead
        hair.moveTo(f.left() - 3, f.top() + 26);
        hair.cubicTo(f.left() - 5, f.top() - 8, f.right() + 5, f.top() - 8, f.right() + 3, f.top() + 26);
        hair.cubicTo(f.right() - 2, f.top() + 12, f.right() - 8, f.top() + 13, f.center().x() + 4, f.top() + 12);
        hair.cubicTo(f.center().x() - 4, f.top() + 15, f.left() + 2, f.top() + 10, f.left() - 3, f.top() + 26);
        break;
      case 2:  // pulled back into the ponytail
        hair.moveTo(f.left() - 2, f.top() + 18);
        hair.cubicTo(f.left() - 3, f.top() - 7, f.right() + 5, f.top() - 7, f.right() + 2, f.top() + 18);
        hair.cubicTo(f.right() - 6, f.top() + 7, f.left() + 8, f.top() + 6, f.left() - 2, f.top() + 18);
        break;
      case 3:  // two buns
        hair.addEllipse(QRectF(f.left() - 8, f.top() - 8, 17, 17));
        hair.addEllipse(QRectF(f.right() - 9, f.top() - 8, 17, 17));
        hair.moveTo(f.left() - 1, f.top() + 18);
        hair.cubicTo(f.left() - 2, f.top() - 5, f.right() + 2, f.top() - 5, f.right() + 1, f.top() + 18);
        hair.cubicTo(f.right() - 6, f.top() + 8, f.left() + 6, f.top() + 8, f.left() - 1, f.top() + 18);
        break;
    }
  }
  // simplified() merges the overlapping shapes into one outline. Without it, every curl or bun
  // would show its own border across its neighbours.
  hair.setFillRule(Qt::WindingFill);  // overlapping curls and buns join into one shape
  p.drawPath(hair.simplified());
  // A highlight strand gives the hair some shine.
  p.setPen(QPen(lk.hair.lighter(lk.hair.lightness() < 60 ? 300 : 140), 1.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // No strand for men with receding hair, whose crown is bare. Qt arc angles are in sixteenths of
  // a degree, so this draws a 60° arc starting at 100°.
  if (!(lk.hairStyle == 3 && !female))
    p.drawArc(QRectF(f.left() + 6, f.top() - 2, 16, 12), 100 * 16, 60 * 16);
}

void Features(QPainter& p, const Look& lk, bool female) {
  const QRectF f = FaceRect();
  // The eye line is at y 46. `ex` is half the eye spacing, which puts the eyes at x 34 and 51.
  const qreal ey = f.top() + 24;
  const qreal ex = 8.5;
  // Eyes: dark ovals with a catch light; women get lashes.
  for (int side : {-1, 1}) {
    const QPointF c(kFaceCentre.x() + side * ex, ey);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(c, 3.1, 3.8);
    p.setBrush(Qt::white);
    // The catch light sits up and to the left of each eye, matching the spotlight in the backdrop.
    p.drawEllipse(c + QPointF(-1, -1.3), 1.1, 1.1);
    p.setPen(QPen(lk.hair.darker(120), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Brows.
    p.drawLine(c + QPointF(-4, -7 + (female ? 0 : 0.5)), c + QPointF(4, -8));
    if (female) {
      p.setPen(QPen(QColor(40, 30, 30), 1.1, Qt::SolidLine, Qt::RoundCap));
      // `side` mirrors the lash, so it points outward on each eye.
      p.drawLine(c + QPointF(side * 2.8, -2.6), c + QPointF(side * 4.8, -4.2));
    }
  }
  // Nose.
  p.setPen(QPen(lk.skin.darker(135), 1.2, Qt::SolidLine, Qt::RoundCap));
  // An arc from 200° through 340°: the lower curve of a small nose.
  p.drawArc(QRectF(kFaceCentre.x() - 2.5, ey + 4, 5, 5), 200 * 16, 140 * 16);
  // Cheeks.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 110, 110, female ? 90 : 55));
  p.drawEllipse(QPointF(kFaceCentre.x() - 13, ey + 9), 4.5, 2.8);
  p.drawEllipse(QPointF(kFaceCentre.x() + 13, ey + 9), 4.5, 2.8);
  // Mouth.
  const QRectF m(kFaceCentre.x() - 7, ey + 9, 14, 9);
  if (lk.mouth == 0) {
    p.setPen(QPen(QColor(150, 50, 50), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(m, 200 * 16, 140 * 16);
  } else {
    QPainterPath mouth;
    // Both curves share their ends. The lower one bends to 4 px below the box, which gives the
    // open shape.
    mouth.moveTo(m.left() + 1, m.top() + 3);
    mouth.quadTo(m.center().x(), m.top() + 5, m.right() - 1, m.top() + 3);
    mouth.quadTo(m.center().x(), m.bottom() + 4, m.left() + 1, m.top() + 3);
    p.setPen(QPen(QColor(120, 30, 30), 1));
    p.setBrush(QColor(170, 40, 50));
    p.drawPath(mouth);
    p.setPen(Qt::NoPen);
    if (lk.mouth == 2) {
      p.setBrush(Qt::white);
      // Teeth for style 2; style 1 gets a pink tongue instead.
      p.drawRect(QRectF(m.left() + 3, m.top() + 3.5, m.width() - 6, 2.5));
    } else {
      p.setBrush(QColor(240, 120, 130));
      p.drawEllipse(QPointF(m.center().x(), m.top() + 8.5), 3.2, 1.8);
    }
  }
  if (female) {
    // Lipstick tint on the smile.
    p.setPen(Qt::NoPen);
  }
  if (lk.facialHair == 1) {
    p.setPen(Qt::NoPen);
    p.setBrush(lk.hair);
    QPainterPath mo;
    // Starts at the mouth box's top, after the mouth is drawn, so the moustache covers the upper
    // lip.
    mo.moveTo(kFaceCentre.x(), ey + 9);
    mo.cubicTo(kFaceCentre.x() - 5, ey + 7, kFaceCentre.x() - 9, ey + 9, kFaceCentre.x() - 9, ey + 11.5);
    mo.cubicTo(kFaceCentre.x() - 5, ey + 10, kFaceCentre.x() - 2, ey + 11, kFaceCentre.x(), ey + 10.5);
    mo.cubicTo(kFaceCentre.x() + 2, ey + 11, kFaceCentre.x() + 5, ey + 10, kFaceCentre.x() + 9, ey + 11.5);
    mo.cubicTo(kFaceCentre.x() + 9, ey + 9, kFaceCentre.x() + 5, ey + 7, kFaceCentre.x(), ey + 9);
    p.drawPath(mo);
  } else if (lk.facialHair == 2) {
    QColor stubble = lk.hair;
    // The beard is translucent, so the skin shows through as stubble.
    stubble.setAlpha(110);
    p.setPen(Qt::NoPen);
    p.setBrush(stubble);
    QPainterPath beard;
    beard.moveTo(f.left() + 2, ey + 2);
    beard.cubicTo(f.left() + 2, f.bottom() + 6, f.right() - 2, f.bottom() + 6, f.right() - 2, ey + 2);
    // The return curve has both control points at ey+18, so its middle dips to ey+14 (y 60). The
    // beard therefore covers the jaw and chin below the eye line and overlaps the lower lip.
    beard.cubicTo(f.right() - 5, ey + 18, f.left() + 5, ey + 18, f.left() + 2, ey + 2);
    p.drawPath(beard);
  }
  if (lk.glasses) {
    p.setPen(QPen(QColor(40, 40, 50), 1.4));
    p.setBrush(QColor(200, 230, 255, 60));
    // Each 12 x 10 lens is centred on an eye. The light blue tint at alpha 60 leaves the eyes
    // visible.
    p.drawRoundedRect(QRectF(kFaceCentre.x() - ex - 6, ey - 5, 12, 10), 3, 3);
    p.drawRoundedRect(QRectF(kFaceCentre.x() + ex - 6, ey - 5, 12, 10), 3, 3);
    p.drawLine(QPointF(kFaceCentre.x() - 2.5, ey - 1), QPointF(kFaceCentre.x() + 2.5, ey - 1));
  }
  if (female) {
    switch (lk.accessory) {
      case 1: {  // bow on top
        // The bow sits near the top-right corner of the face. It is made of two mirrored triangles
        // and a round knot.
        const QPointF c(f.right() - 6, f.top() + 1);
        p.setPen(QPen(QColor(150, 20, 60), 1));
        p.setBrush(QColor(240, 60, 110));
        p.drawPolygon(QPolygonF({c, c + QPointF(-8, -6), c + QPointF(-8, 6)}));
        p.drawPolygon(QPolygonF({c, c + QPointF(8, -6), c + QPointF(8, 6)}));
        p.drawEllipse(c, 2.5, 2.5);
        break;
      }
      case 2: {  // flower by the ear
        const QPointF c(f.left() + 3, f.top() + 10);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        for (int i = 0; i < 5; ++i) {
          // Five petals 72° apart on a radius of 3.6 around the centre.
          const qreal a = i * 72 * M_PI / 180;
          p.drawEllipse(c + QPointF(std::cos(a) * 3.6, std::sin(a) * 3.6), 2.8, 2.8);
        }
        p.setBrush(QColor(255, 200, 40));
        p.drawEllipse(c, 2.2, 2.2);
        break;
      }
      case 3:  // earrings
        p.setPen(QPen(QColor(160, 120, 0), 0.8));
        p.setBrush(QColor(255, 215, 60));
        // At ear-lobe height, 1.5 px outside each side of the face.
        p.drawEllipse(QPointF(f.left() - 1.5, ey + 11), 2.2, 2.2);
        p.drawEllipse(QPointF(f.right() + 1.5, ey + 11), 2.2, 2.2);
        break;
    }
  }
}

}  // namespace

// Layers are painted back to front: backdrop, hair behind, shoulders, ears, face, hair on top,
// features, frame. Each layer covers the ones before it, so this order matters.
QImage Portrait(bool female, int number) {
  QImage img = Blank(85, 90);
  QPainter p;
  BeginPaint(p, img);
  const Look lk = LookFor(female, number);
  const QRectF all(0, 0, 85, 90);
  // Framed pastel backdrop with a soft spotlight.
  QRadialGradient bg(QPointF(42.5, 35), 70);
  bg.setColorAt(0, lk.background.lighter(125));
  bg.setColorAt(1, lk.background.darker(112));
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(all, 8, 8);
  if (female) LongHairBehind(p, lk);
  Shoulders(p, lk, female);
  // Ears and face.
  const QRectF f = FaceRect();
  p.setPen(QPen(lk.skin.darker(150), 1));
  p.setBrush(lk.skin);
  // The ears are drawn before the face, so the face edge covers their inner halves.
  p.drawEllipse(QPointF(f.left() + 1, f.top() + 26), 4, 6);
  p.drawEllipse(QPointF(f.right() - 1, f.top() + 26), 4, 6);
  // The skin gradient is centred up and to the left of the face centre, matching the light of the
  // backdrop.
  QRadialGradient sg(f.center() - QPointF(6, 8), 34);
  sg.setColorAt(0, lk.skin.lighter(106));
  sg.setColorAt(1, lk.skin.darker(106));
  p.setBrush(sg);
  QPainterPath face;
  face.moveTo(f.left(), f.top() + 18);
  // A dome from y 40 (f.top()+18) over the top, then two curves down to the chin at (42.5, 68).
  face.cubicTo(f.left(), f.top() - 2, f.right(), f.top() - 2, f.right(), f.top() + 18);
  face.cubicTo(f.right(), f.bottom() - 4, f.center().x() + 8, f.bottom(), f.center().x(), f.bottom());
  face.cubicTo(f.center().x() - 8, f.bottom(), f.left(), f.bottom() - 4, f.left(), f.top() + 18);
  p.drawPath(face);
  HairOnTop(p, lk, female);
  Features(p, lk, female);
  // Frame.
  p.setPen(QPen(QColor(255, 255, 255, 180), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(all.adjusted(1, 1, -1, -1), 7, 7);
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.drawRoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.end();
  return img;
}

}  // namespace orvl::art

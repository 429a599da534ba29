/*
 * Paints mahjong tile pictures. Sprite indices 0..179 are view*36 + k, covering five table views
 * with 36 slots each: slot 7 is a standing back, slot 8 is a lying back, and the other slots are
 * faces with suit k/9 and rank k%9+1. Indices 180 and 181 are slanted backs. Sprite draws a body
 * with LyingBody, StandingBody or SideStanding, then calls PaintFace. PaintFace renders a tileset
 * SVG element when one is loaded and otherwise falls back to GlyphFace text. The constructor
 * parses the SVG once and probes the White dragon to set whiteBlank_; Release drops the renderer
 * so Svg() parses the file again on its next use.
 */
#include "tile_art.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgRenderer>

#include "paint_util.h"

namespace orvl::art {
namespace {

// Face and back colours. Backs are green, as at the real tables.
const QColor kIvoryTop(255, 253, 244);
const QColor kIvoryBottom(236, 229, 207);
const QColor kIvorySide(214, 205, 177);
const QColor kGreenLight(52, 170, 104);
const QColor kGreenDark(20, 104, 58);
const QColor kGreenSide(14, 80, 44);
const QColor kRim(72, 66, 52, 200);

constexpr int kViews = 5;
// Each size table is indexed by view (sprite/36). Views 1 and 3 are the side seats, and view 4
// holds faces drawn standing toward the viewer.
constexpr QSize kFaceSize[kViews] = {{50, 58}, {59, 46}, {34, 37}, {59, 46}, {50, 77}};
constexpr QSize kStandingBack[kViews] = {{50, 77}, {33, 66}, {34, 50}, {34, 66}, {50, 77}};
constexpr QSize kLyingBack[kViews] = {{38, 56}, {50, 44}, {33, 37}, {50, 44}, {38, 56}};
// Visible thickness of a lying tile at the bottom edge, per view.
constexpr qreal kSide[kViews] = {12, 10, 8, 10, 12};
// Rotation of the face on the table, per view (the seat it faces).
constexpr qreal kFaceTurn[kViews] = {0, 90, 180, -90, 0};

// Corner radius is 11% of the shorter side, with a floor of 2 px; a 50x58 tile gets 5.5.
qreal Radius(const QRectF& r) { return qMax<qreal>(2.0, qMin(r.width(), r.height()) * 0.11); }

// A lying tile's box: the whole outline filled with the lower layer, the
// upper layer's edge over it, then the top surface. Returns the top surface.
QRectF LyingBody(QPainter& p, const QRectF& r, qreal side, bool faceUp) {
  const qreal rad = Radius(r);
  // A face-up tile shows its green back as the lower layer under the ivory face. A face-down tile
  // shows the reverse.
  const QColor lower = faceUp ? kGreenSide : kIvorySide;
  const QColor upperEdge = faceUp ? kIvorySide : kGreenSide;
  p.setPen(QPen(kRim, 1));
  p.setBrush(VGradient(r, lower.lighter(115), lower));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), rad, rad);
  // The edge band stops 45% of the side thickness above the bottom, so the lower colour shows only
  // in that last strip; with side 12 that strip is 5.4 px.
  QRectF edge = r.adjusted(0.5, 0.5, -0.5, 0);
  edge.setBottom(r.bottom() - side * 0.45);
  p.setPen(Qt::NoPen);
  p.setBrush(VGradient(edge, upperEdge.lighter(108), upperEdge.darker(104)));
  p.drawRoundedRect(edge, rad, rad);
  QRectF top = r.adjusted(0.5, 0.5, -0.5, 0);
  // The top surface ends a full side thickness above the bottom; for a 58 px view-0 tile with side
  // 12 it spans y 0.5..46.
  top.setBottom(r.bottom() - side);
  p.setPen(QPen(kRim, 0.8));
  if (faceUp) {
    p.setBrush(VGradient(top, kIvoryTop, kIvoryBottom));
  } else {
    p.setBrush(VGradient(top, kGreenLight, kGreenDark));
  }
  p.drawRoundedRect(top, rad, rad);
  if (!faceUp) {
    // A faint inner bevel so a row of backs does not melt into one slab.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    // The bevel is inset by at least 2 px or 10% of the top's width, and by 80% of that
    // vertically.
    const qreal in = qMax<qreal>(2, top.width() * 0.1);
    p.drawRoundedRect(top.adjusted(in, in * 0.8, -in, -in * 0.8), rad * 0.6, rad * 0.6);
  }
  return top;
}

// A standing tile: a strip of its top edge above the side that faces us.
QRectF StandingBody(QPainter& p, const QRectF& r, bool faceToViewer) {
  const qreal rad = Radius(r);
  // The top strip is at least 5 px, or 11% of the height; a 77 px tile gets 8.47.
  const qreal strip = qMax<qreal>(5, r.height() * 0.11);
  p.setPen(QPen(kRim, 1));
  if (faceToViewer)
    p.setBrush(VGradient(r, kGreenLight, kGreenDark));
  else
    p.setBrush(VGradient(r, kIvoryTop, kIvorySide));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), rad, rad);
  // The front covers everything below the strip, so the body gradient is visible only in that top
  // strip and at the outline.
  QRectF front = r.adjusted(0.5, strip, -0.5, -0.5);
  p.setPen(QPen(kRim, 0.8));
  if (faceToViewer) {
    p.setBrush(VGradient(front, kIvoryTop, kIvoryBottom));
  } else {
    p.setBrush(VGradient(front, kGreenLight, kGreenDark));
  }
  p.drawRoundedRect(front, rad, rad);
  if (!faceToViewer) {
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    const qreal in = qMax<qreal>(3, front.width() * 0.12);
    p.drawRoundedRect(front.adjusted(in, in, -in, -in), rad * 0.6, rad * 0.6);
  }
  return front;
}

// A side seat's standing tile seen from the table's edge: ivory face layer
// and green back layer side by side.
void SideStanding(QPainter& p, const QRectF& r, bool greenRight) {
  const qreal rad = Radius(r);
  p.setPen(QPen(kRim, 1));
  p.setBrush(VGradient(r, kIvoryTop, kIvorySide));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), rad, rad);
  QRectF green = r.adjusted(0.5, 0.5, -0.5, -0.5);
  // The green layer takes 58% of the inner width, on the right when greenRight is set; Sprite sets
  // it for view 1.
  const qreal gw = green.width() * 0.58;
  if (greenRight)
    green.setLeft(green.right() - gw);
  else
    green.setRight(green.left() + gw);
  QLinearGradient g(green.topLeft(), green.topRight());
  // Whichever side the green layer is on, its light end sits next to the ivory layer and its
  // darker side colour sits at the outer edge.
  g.setColorAt(greenRight ? 0 : 1, kGreenLight);
  g.setColorAt(greenRight ? 1 : 0, kGreenSide);
  p.setBrush(g);
  p.drawRoundedRect(green, rad, rad);
  // The top edge catches the light.
  QRectF cap = r.adjusted(1, 1, -1, 0);
  // The highlight cap is at least 4 px, or 8% of the height.
  cap.setHeight(qMax<qreal>(4, r.height() * 0.08));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawRoundedRect(cap, rad * 0.5, rad * 0.5);
}

// A lying back seen at a slant (side seats' concealed melds).
QImage SlantedBack(bool mirrored) {
  // The fixed 59x46 canvas matches TileSpriteSize for indices 180 and 181.
  QImage img = Blank(59, 46);
  QPainter p;
  BeginPaint(p, img);
  // The polygons are a slanted top face, a front strip from y 34 to 45.5, and a right side joining
  // them. They are drawn right, front, then top, so each later face covers the shared edges.
  const QPolygonF top({{13, 0.5}, {58.5, 0.5}, {46, 34}, {0.5, 34}});
  const QPolygonF front({{0.5, 34}, {46, 34}, {46, 45.5}, {0.5, 45.5}});
  const QPolygonF right({{46, 34}, {58.5, 0.5}, {58.5, 11}, {46, 45.5}});
  p.setPen(QPen(kRim, 1));
  p.setBrush(kGreenSide);
  p.drawPolygon(right);
  // The stops at 0.45 and 0.46 make a hard change from green to ivory partway down the front,
  // showing the two layers as LyingBody's band does.
  QLinearGradient fg(0, 34, 0, 46);
  fg.setColorAt(0, kGreenSide);
  fg.setColorAt(0.45, kGreenSide);
  fg.setColorAt(0.46, kIvorySide);
  fg.setColorAt(1, kIvorySide.darker(108));
  p.setBrush(fg);
  p.drawPolygon(front);
  QLinearGradient tg(0, 0, 0, 34);
  tg.setColorAt(0, kGreenLight);
  tg.setColorAt(1, kGreenDark);
  p.setBrush(tg);
  p.drawPolygon(top);
  p.setPen(QPen(QColor(255, 255, 255, 60), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(QPolygonF({{17, 4}, {52, 4}, {43, 30}, {7, 30}}));
  p.end();
  if (!mirrored) return img;
  // Mirrors horizontally and gives the copy the same device pixel ratio as the drawn image.
  QImage flipped = img.mirrored(true, false);
  flipped.setDevicePixelRatio(img.devicePixelRatio());
  return flipped;
}

// KDE tileset element of a face. Honour ranks run East, South, West, North,
// Red, Green, White; the tileset numbers winds North, South, East, West and
// dragons White, Green, Red.
QString SvgElement(int suit, int rank) {
  // Index 0 is unused so rank indexes the table directly; honour ranks outside 1..7 produce an
  // empty id.
  static const char* const kHonour[8] = {nullptr,   "WIND_3",   "WIND_2",   "WIND_4",
                                         "WIND_1",  "DRAGON_3", "DRAGON_2", "DRAGON_1"};
  switch (suit) {
    case 0:
      // Suited ranks are not range-checked here; an id the tileset lacks is rejected by the
      // elementExists check in PaintFace.
      return rank >= 1 && rank <= 7 ? QString::fromLatin1(kHonour[rank]) : QString();
    case 1:
      return QStringLiteral("BAMBOO_%1").arg(rank);
    case 2:
      return QStringLiteral("CHARACTER_%1").arg(rank);
    case 3:
      return QStringLiteral("ROD_%1").arg(rank);
  }
  // An unknown suit gives an empty id, which PaintFace treats as no element and answers with
  // glyphs.
  return {};
}

// The White dragon's blue frame, double-lined as on printed tiles.
void WhiteFrame(QPainter& p, const QRectF& box, qreal line) {
  p.save();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(30, 70, 160), line));
  p.drawRoundedRect(box, 2, 2);
  // The inner line is inset by 2.2 line widths and drawn at 60% of the outer width.
  const qreal in = line * 2.2;
  p.setPen(QPen(QColor(30, 70, 160), line * 0.6));
  p.drawRoundedRect(box.adjusted(in, in, -in, -in), 1.5, 1.5);
  p.restore();
}

// Draws a face from text: honours get one centred character, and suited tiles get a numeral over a
// suit character, split at half height. kHonour[rank] and kNumeral[rank] are indexed unchecked, so
// suit 0 needs rank 0..7 and suit 2 needs rank 0..9.
void GlyphFace(QPainter& p, int suit, int rank, const QRectF& r) {
  static const char16_t* const kHonour[8] = {u"", u"東", u"南", u"西", u"北", u"中", u"发", u"白"};
  static const char16_t* const kNumeral[10] = {u"", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
  TextStyle st;
  st.bold = true;
  st.maxPixelSize = r.height();
  if (suit == 0) {
    const QString ch = QString::fromUtf16(kHonour[rank]);
    // Rank 5 is red, 6 green, 7 blue (the same blue as WhiteFrame), and the winds are dark navy.
    st.fill = rank == 5 ? QColor(200, 30, 30) : rank == 6 ? QColor(20, 130, 60) : rank == 7 ? QColor(30, 70, 160)
                                                                                          : QColor(30, 36, 60);
    QRectF box = r.adjusted(r.width() * 0.08, r.height() * 0.1, -r.width() * 0.08, -r.height() * 0.1);
    if (rank == 7) {
      WhiteFrame(p, box, qMax<qreal>(1, r.width() * 0.06));
      // Inside its frame the White glyph shrinks to the middle 60% of the box.
      box.adjust(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.2);
    }
    DrawCaption(p, box, ch, st);
    return;
  }
  // The two halves each have 6% side margins and a 4% outer margin, and they meet exactly at the
  // centre line.
  QRectF upper = r.adjusted(r.width() * 0.06, r.height() * 0.04, -r.width() * 0.06, -r.height() * 0.5);
  QRectF lower = r.adjusted(r.width() * 0.06, r.height() * 0.5, -r.width() * 0.06, -r.height() * 0.04);
  QString num, suitCh;
  QColor numColour, suitColour;
  if (suit == 2) {
    num = QString::fromUtf16(kNumeral[rank]);
    suitCh = QStringLiteral("万");
    numColour = QColor(25, 25, 30);
    suitColour = QColor(190, 30, 30);
  } else if (suit == 1) {
    num = QString::number(rank);
    suitCh = QStringLiteral("条");
    numColour = suitColour = QColor(20, 120, 55);
  } else {
    num = QString::number(rank);
    suitCh = QStringLiteral("筒");
    numColour = suitColour = QColor(30, 70, 170);
  }
  st.fill = numColour;
  st.maxPixelSize = upper.height();
  DrawCaption(p, upper, num, st);
  st.fill = suitColour;
  st.maxPixelSize = lower.height();
  DrawCaption(p, lower, suitCh, st);
}

}  // namespace

QSize TileSpriteSize(int sprite) {
  // Example: sprite 79 gives view 2, k 7, so a standing back of 34x50. Any index past 179 within
  // range is a slanted back.
  if (sprite < 0 || sprite >= kTileSprites) return {};
  if (sprite >= 180) return {59, 46};
  const int view = sprite / 36;
  const int k = sprite % 36;
  if (k == 7) return kStandingBack[view];
  if (k == 8) return kLyingBack[view];
  return kFaceSize[view];
}

// path_ is kept even when loading fails, but Svg() rereads it only if the tileset was accepted
// here.
TileArt::TileArt(const QString& tilesetPath) : path_(tilesetPath) {
  if (tilesetPath.isEmpty() || !QFileInfo::exists(tilesetPath)) return;
  auto svg = std::make_unique<QSvgRenderer>(tilesetPath);
  // A tileset is accepted only if it parses and has both CHARACTER_1 and DRAGON_1. Otherwise svg_
  // and usable_ stay unset, and every face uses glyphs for the object's lifetime.
  if (svg->isValid() && svg->elementExists(QStringLiteral("CHARACTER_1")) &&
      svg->elementExists(QStringLiteral("DRAGON_1")))
    svg_ = std::move(svg);
  if (!svg_) return;
  usable_ = true;
  const RenderScale pixels(1);  // the probe counts pixels of the listed size
  // DRAGON_1 is the White dragon under SvgElement's mapping; it is rendered at 69x89 to count how
  // much of it is inked.
  QImage probe = Blank(69, 89);
  QPainter p(&probe);
  svg_->render(&p, QStringLiteral("DRAGON_1"), QRectF(0, 0, 69, 89));
  p.end();
  // Look inside the face only: some tilesets outline every face faintly.
  int inked = 0;
  // With the 8 px margin the counted area is 53x73 = 3869 pixels. The integer threshold 3869/50 =
  // 77 marks the White as blank when fewer than 77 pixels are inked.
  for (int y = 8; y < probe.height() - 8; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
    for (int x = 8; x < probe.width() - 8; ++x) {
      // Visible on ivory: opaque enough and either dark or coloured.
      const QColor px = QColor::fromRgba(qUnpremultiply(line[x]));
      inked += px.alpha() > 40 && (px.value() < 200 || px.saturation() > 60);
    }
  }
  whiteBlank_ = inked < (probe.width() - 16) * (probe.height() - 16) / 50;
}

TileArt::~TileArt() = default;

bool TileArt::Release() {
  // Returns false both when no tileset was accepted and when the tileset has already been
  // released.
  if (!svg_) return false;
  svg_.reset();
  return true;
}

QSvgRenderer* TileArt::Svg() const {
  // svg_ is mutable so const painting can reload it. If the reparse fails, svg_ stays null, this
  // call falls back to glyphs, and the next call tries again.
  if (usable_ && !svg_) {
    svg_ = std::make_unique<QSvgRenderer>(path_);
    if (!svg_->isValid()) svg_.reset();
  }
  return svg_.get();
}

void TileArt::PaintFace(QPainter& p, int suit, int rank, const QRectF& r) const {
  if (QSvgRenderer* svg = Svg()) {
    const QString id = SvgElement(suit, rank);
    // A missing element falls through to glyphs, so a tileset lacking some ids mixes SVG and glyph
    // faces.
    if (!id.isEmpty() && svg->elementExists(id)) {
      svg->render(&p, id, r);
      // On a blank tileset White, the frame is inset 16% horizontally and 14% vertically, tighter
      // than on the glyph path.
      if (suit == 0 && rank == 7 && whiteBlank_) {
        const QRectF box = r.adjusted(r.width() * 0.16, r.height() * 0.14, -r.width() * 0.16, -r.height() * 0.14);
        WhiteFrame(p, box, qMax<qreal>(1, r.width() * 0.06));
      }
      return;
    }
  }
  GlyphFace(p, suit, rank, r);
}

QImage TileArt::Face(int suit, int rank, QSize size) const {
  QImage img = Blank(size.width(), size.height());
  QPainter p;
  BeginPaint(p, img);
  // The face fills the whole image, with no tile body around it.
  PaintFace(p, suit, rank, QRectF(QPointF(0, 0), QSizeF(size)));
  p.end();
  return img;
}

QImage TileArt::Sprite(int sprite) const {
  const QSize size = TileSpriteSize(sprite);
  if (size.isEmpty()) return {};
  // Sprite 181 is the mirrored slanted back, and 180 is drawn as is.
  if (sprite >= 180) return SlantedBack(sprite == 181);
  const int view = sprite / 36;
  const int k = sprite % 36;
  // Example: k 22 gives suit 2, rank 5, which is CHARACTER_5 in the tileset.
  const int suit = k / 9;
  const int rank = k % 9 + 1;
  QImage img = Blank(size.width(), size.height());
  QPainter p;
  BeginPaint(p, img);
  const QRectF all(0, 0, size.width(), size.height());
  if (k == 7) {
    // Side seats show standing backs edge-on; view 1 puts the green layer on the right.
    if (view == 1 || view == 3)
      SideStanding(p, all, view == 1);
    else
      StandingBody(p, all, false);
  } else if (k == 8) {
    LyingBody(p, all, kSide[view], false);
  } else if (view == 4) {
    const QRectF front = StandingBody(p, all, true);
    // In view 4 the face is inset 3 px into the front rectangle that StandingBody returns.
    PaintFace(p, suit, rank, front.adjusted(3, 3, -3, -3));
  } else {
    const QRectF top = LyingBody(p, all, kSide[view], true);
    // The face inset is at least 2 px, or 6% of the top's width rounded, and is 80% of that
    // vertically.
    const qreal in = qMax<qreal>(2, qRound(top.width() * 0.06));
    const QRectF box = top.adjusted(in, in * 0.8, -in, -in * 0.8);
    // Draw the upright face into a box turned to the seat's direction.
    const bool quarter = kFaceTurn[view] == 90 || kFaceTurn[view] == -90;
    // For quarter turns the width and height are swapped so the upright face fills the box once
    // rotated. In view 1 the top is 58x35.5, the inset is 3, and the box is 52x30.7, so the face
    // is painted 30.7 wide by 52 tall and then turned 90 degrees.
    const QSizeF upright = quarter ? QSizeF(box.height(), box.width()) : box.size();
    p.save();
    p.translate(box.center());
    p.rotate(kFaceTurn[view]);
    PaintFace(p, suit, rank, QRectF(QPointF(-upright.width() / 2, -upright.height() / 2), upright));
    p.restore();
  }
  p.end();
  return img;
}

}  // namespace orvl::art

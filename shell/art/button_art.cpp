// Buttons and words: the button bar, dialog buttons, action buttons, the
// props store button and the claim words.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "paint_util.h"
#include "pictures.h"

namespace orvl::art {
namespace {

// Glow behind a caption when the pointer is over a button.
void Glow(QPainter& p, const QRectF& r, const QColor& c) {
  // The radius is 0.6 of the longer side, so the gradient does not fade out inside the ellipse:
  // for a 50x50 rect the radius is 30, and the edge at 25 still has alpha 150*(5/30) = 25.
  QRadialGradient g(r.center(), qMax(r.width(), r.height()) * 0.6);
  g.setColorAt(0, QColor(c.red(), c.green(), c.blue(), 150));
  g.setColorAt(1, QColor(c.red(), c.green(), c.blue(), 0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(r);
}

}  // namespace

// Button 0..9 picks the caption, and lit switches from teal to orange. The image store maps ids
// 101–102 to button 0 and the pairs 103–120 and 381–398 to buttons 1..9, where the odd member is
// lit.
QImage BarButton(int button, bool lit, QSize size) {
  static const char16_t* const kCaption[10] = {u"发送", u"聊天", u"开始", u"继续", u"设置",
                                               u"隐藏", u"战绩", u"历史", u"规则", u"退出"};
  QImage img = Blank(size.width(), size.height());
  // Checked before painting so kCaption is never read out of range; a bad index returns the Blank
  // image unpainted.
  if (button < 0 || button > 9) return img;
  QPainter p;
  BeginPaint(p, img);
  const QRectF r(0, 0, size.width(), size.height());
  // The corner radius follows the height: a 30 px high button gets 9.6.
  const qreal rad = size.height() * 0.32;
  if (lit)
    GlossyPanel(p, r, rad, QColor(255, 214, 102), QColor(222, 120, 20), QColor(120, 56, 8), 1.2);
  else
    GlossyPanel(p, r, rad, QColor(64, 132, 150), QColor(18, 62, 82), QColor(8, 30, 40), 1.2);
  // Thin gold inlay line, as on the table's wooden trim.
  p.setPen(QPen(lit ? QColor(255, 250, 220, 200) : QColor(226, 190, 110, 170), 0.8));
  p.setBrush(Qt::NoBrush);
  // Inset by 2.5 with the radius cut by 2, so the inlay runs parallel to the outer curve, inside
  // the rim.
  p.drawRoundedRect(r.adjusted(2.5, 2.5, -2.5, -2.5), rad - 2, rad - 2);
  TextStyle st;
  st.fill = lit ? QColor(255, 255, 255) : QColor(255, 233, 170);
  st.outline = lit ? QColor(150, 60, 0) : QColor(6, 30, 40);
  // The outline thins on small buttons: the 48x30 main bar buttons get 1.4, and the 43x24 small
  // bar buttons get 1.0.
  st.outlineWidth = size.height() >= 28 ? 1.4 : 1.0;
  // The text may be at most 0.56 of the height, 16.8 px on a 30 px button.
  st.maxPixelSize = size.height() * 0.56;
  // 12% of the width is kept free on each side: on a 48 px button that is 5.76, leaving 36.48 for
  // the caption.
  DrawCaption(p, r.adjusted(size.width() * 0.12, 0, -size.width() * 0.12, 0),
              QString::fromUtf16(kCaption[button]), st);
  p.end();
  return img;
}

// Index 0..3 are confirm and cancel, each unlit and lit; 4..5 are a switch off and on; 6..7 are
// the two speech choices. Any other index gives the Blank image with nothing drawn.
QImage DialogButton(int index, QSize size) {
  QImage img = Blank(size.width(), size.height());
  QPainter p;
  BeginPaint(p, img);
  const QRectF r(0, 0, size.width(), size.height());
  const qreal rad = size.height() * 0.3;
  TextStyle st;
  st.outlineWidth = 1.2;
  st.maxPixelSize = size.height() * 0.56;
  switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: {
      // Even indexes are unlit and odd ones lit, so index 3 is the lit cancel button.
      const bool ok = index < 2;
      const bool lit = index % 2 == 1;
      if (ok)
        GlossyPanel(p, r, rad, lit ? QColor(120, 222, 120) : QColor(76, 176, 86),
                    lit ? QColor(34, 140, 46) : QColor(22, 96, 40), QColor(10, 50, 20), 1.2);
      else
        GlossyPanel(p, r, rad, lit ? QColor(250, 150, 120) : QColor(200, 96, 80),
                    lit ? QColor(196, 54, 34) : QColor(130, 36, 28), QColor(70, 16, 10), 1.2);
      st.fill = lit ? QColor(255, 255, 210) : Qt::white;
      st.outline = ok ? QColor(8, 60, 20) : QColor(90, 16, 8);
      DrawCaption(p, r.adjusted(8, 0, -8, 0), ok ? QStringLiteral("确定") : QStringLiteral("取消"), st);
      break;
    }
    case 4:
    case 5: {
      // A slide switch: the knob sits on the side of its state.
      const bool on = index == 5;
      GlossyPanel(p, r, r.height() / 2, on ? QColor(110, 210, 110) : QColor(170, 170, 170),
                  on ? QColor(30, 130, 50) : QColor(96, 96, 96), QColor(40, 40, 40), 1.0);
      // The knob keeps a 2 px margin all round: on a 64x26 switch d = 22, and when on it sits at x
      // = 64 - 22 - 2 = 40.
      const qreal d = r.height() - 4;
      const QRectF knob(on ? r.right() - d - 2 : 2, 2, d, d);
      QRadialGradient g(knob.center() - QPointF(d * 0.15, d * 0.2), d * 0.7);
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, QColor(200, 200, 200));
      p.setPen(QPen(QColor(60, 60, 60), 0.8));
      p.setBrush(g);
      p.drawEllipse(knob);
      st.fill = Qt::white;
      st.outline = on ? QColor(10, 70, 20) : QColor(50, 50, 50);
      // The label takes the side the knob leaves free, 64 - 22 - 8 = 34 px wide, starting at x 4
      // when on and at x 26 when off.
      const QRectF label = on ? QRectF(4, 0, r.width() - d - 8, r.height())
                              : QRectF(d + 4, 0, r.width() - d - 8, r.height());
      DrawCaption(p, label, on ? QStringLiteral("开") : QStringLiteral("关"), st);
      break;
    }
    case 6:
    case 7: {
      const bool mandarin = index == 6;
      GlossyPanel(p, r, rad, mandarin ? QColor(120, 170, 240) : QColor(240, 180, 100),
                  mandarin ? QColor(30, 70, 160) : QColor(170, 90, 20), QColor(30, 30, 50), 1.0);
      st.fill = Qt::white;
      st.outline = mandarin ? QColor(10, 30, 90) : QColor(90, 40, 0);
      DrawCaption(p, r.adjusted(5, 0, -5, 0), mandarin ? QStringLiteral("普通话") : QStringLiteral("方言"), st);
      break;
    }
    default:
      break;
  }
  p.end();
  return img;
}

// State 0 is a grey, dimmed tablet and 1 uses the action's own colours. Any other state is red
// with a glow. The size is fixed at 50x71, matching ids 141–155, which the store splits as action
// (id-141)/3 and state (id-141)%3.
QImage ActionButton(int action, int state) {
  static const char16_t* const kWord[5] = {u"吃", u"碰", u"杠", u"胡", u"过"};
  // Each action keeps its own colour so a glance tells them apart.
  static const QColor kTop[5] = {{120, 210, 110}, {110, 170, 240}, {190, 130, 230}, {255, 205, 80}, {120, 200, 200}};
  static const QColor kBottom[5] = {{30, 120, 40}, {30, 80, 170}, {100, 40, 150}, {210, 110, 10}, {30, 110, 120}};
  QImage img = Blank(50, 71);
  // Checked before the colour and word tables are indexed.
  if (action < 0 || action > 4) return img;
  QPainter p;
  BeginPaint(p, img);
  const QRectF r(0, 0, 50, 71);
  QColor top, bottom, rim, text, outline;
  if (state == 0) {
    top = QColor(190, 190, 186);
    bottom = QColor(120, 120, 116);
    rim = QColor(80, 80, 78);
    text = QColor(232, 232, 228);
    outline = QColor(100, 100, 96);
  } else if (state == 1) {
    top = kTop[action];
    bottom = kBottom[action];
    // Rim and outline are derived from the bottom colour, so each action's edge matches its own
    // hue.
    rim = bottom.darker(170);
    text = Qt::white;
    outline = bottom.darker(200);
  } else {
    top = QColor(255, 120, 90);
    bottom = QColor(190, 20, 20);
    rim = QColor(100, 0, 0);
    text = QColor(255, 240, 120);
    outline = QColor(110, 0, 0);
  }
  // A standing tablet with a round medallion carrying the word.
  GlossyPanel(p, r.adjusted(1, 1, -1, -1), 9, top, bottom, rim, 1.5);
  const QRectF disc(6, 13, 38, 38);
  // The glow rect is the disc grown by 6 on each side, 50x50 around the disc centre.
  if (state == 2) Glow(p, disc.adjusted(-6, -6, 6, 6), QColor(255, 240, 120));
  // The gradient centre sits up and to the left of the disc centre, which gives the medallion its
  // highlight.
  QRadialGradient dg(disc.center() - QPointF(6, 8), 28);
  dg.setColorAt(0, QColor(255, 255, 255, state == 0 ? 90 : 140));
  dg.setColorAt(1, QColor(0, 0, 0, 40));
  p.setPen(QPen(state == 0 ? QColor(230, 230, 225, 180) : QColor(255, 236, 170, 220), 1.6));
  p.setBrush(dg);
  p.drawEllipse(disc);
  TextStyle st;
  st.fill = text;
  st.outline = outline;
  st.outlineWidth = 2;
  st.maxPixelSize = 30;
  // A fully transparent shadow, so the dimmed state shows none.
  st.shadow = state == 0 ? QColor(0, 0, 0, 0) : QColor(0, 0, 0, 90);
  DrawCaption(p, disc.adjusted(3, 3, -3, -3), QString::fromUtf16(kWord[action]), st);
  // Small studs at top and bottom finish the tablet.
  p.setPen(Qt::NoPen);
  p.setBrush(state == 0 ? QColor(230, 230, 225, 160) : QColor(255, 236, 170, 200));
  // The top stud is centred on x 25, the middle of the 50 px tablet.
  p.drawEllipse(QPointF(25, 6.5), 2.2, 2.2);
  p.drawRoundedRect(QRectF(13, 57, 24, 5), 2.5, 2.5);
  p.end();
  return img;
}

// The 55x31 size matches ids 450–451; the store asks for the lit look on 451.
QImage PropsStoreButton(bool lit) {
  QImage img = Blank(55, 31);
  QPainter p;
  BeginPaint(p, img);
  const QRectF r(0, 0, 55, 31);
  if (lit)
    GlossyPanel(p, r, 9, QColor(255, 170, 230), QColor(200, 50, 150), QColor(90, 10, 60), 1.2);
  else
    GlossyPanel(p, r, 9, QColor(190, 120, 230), QColor(100, 40, 150), QColor(40, 10, 70), 1.2);
  // A little gift box to the left of the caption.
  const QRectF box(6, 10, 12, 11);
  p.setPen(QPen(QColor(120, 60, 0), 0.8));
  p.setBrush(QColor(255, 206, 70));
  p.drawRect(box);
  p.setBrush(QColor(230, 40, 50));
  p.setPen(Qt::NoPen);
  // The ribbon is a 3 px strip through the middle of the box, and the two ellipses above its top
  // edge form the bow.
  p.drawRect(QRectF(box.center().x() - 1.5, box.top(), 3, box.height()));
  p.drawEllipse(QPointF(box.center().x() - 3, box.top() - 1.5), 3, 2);
  p.drawEllipse(QPointF(box.center().x() + 3, box.top() - 1.5), 3, 2);
  TextStyle st;
  st.fill = lit ? QColor(255, 255, 220) : QColor(255, 236, 180);
  st.outline = QColor(60, 10, 60);
  st.outlineWidth = 1.2;
  st.maxPixelSize = 15;
  // The caption box starts at x 20, just right of the gift box, which ends at 18.
  DrawCaption(p, QRectF(20, 0, 32, 31), QStringLiteral("道具"), st);
  p.end();
  return img;
}

// Index 0..7 follows kWord; the store passes ids 183–190 and their sizes. Any other index returns
// the Blank image unpainted.
QImage ClaimWord(int index, QSize size) {
  static const char16_t* const kWord[8] = {u"吃",     u"碰",     u"杠",   u"暗杠",
                                           u"发财杠", u"财神杠", u"明杠", u"胡"};
  QImage img = Blank(size.width(), size.height());
  if (index < 0 || index > 7) return img;
  QPainter p;
  BeginPaint(p, img);
  const QRectF r(0, 0, size.width(), size.height());
  // A soft burst behind the word lifts it off the felt.
  QRadialGradient g(r.center(), qMax(r.width(), r.height()) * 0.55);
  g.setColorAt(0, QColor(255, 230, 120, 150));
  g.setColorAt(0.6, QColor(255, 170, 40, 60));
  g.setColorAt(1, QColor(255, 140, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(r);
  TextStyle st;
  // The last word gets a brighter gold fill and a red outline, which set it apart from the others.
  st.fill = index == 7 ? QColor(255, 225, 60) : QColor(255, 246, 210);
  st.outline = index == 7 ? QColor(170, 10, 10) : QColor(150, 30, 0);
  // 56x56 and 84x42 words get a 3 px outline, and 84x27 words get 2.
  st.outlineWidth = size.height() > 40 ? 3 : 2;
  st.maxPixelSize = size.height();
  st.shadow = QColor(0, 0, 0, 120);
  DrawCaption(p, r.adjusted(1, 1, -1, -1), QString::fromUtf16(kWord[index]), st);
  p.end();
  return img;
}

}  // namespace orvl::art

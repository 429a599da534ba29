/*
 * Implements the painting helpers the picture generators share. CjkFont and UseInterfaceFont use
 * the same family list, so generated captions and ordinary widgets prefer the interface font
 * first. A RenderScale object sets a thread-local scale that Canvas and Blank read to size new
 * pictures in device pixels. Each RenderScale restores the previous value when it is destroyed, so
 * scopes can nest. DrawCaption shrinks text, drawn as a path, until it fits its box, and
 * GlossyPanel builds on VGradient.
 */
#include "paint_util.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainterPath>
#include <QtMath>

namespace orvl::art {

namespace {
// Built once, on first use. The order matters: the interface family is preferred, and the system
// CJK family is the fallback.
const QStringList& CjkFamilies() {
  static const QStringList families = {QString::fromLatin1(kUiFamily), QString::fromLatin1(kCjkFamily)};
  return families;
}
}  // namespace

QFont CjkFont(qreal pixelSize, bool bold) {
  QFont f;
  f.setFamilies(CjkFamilies());
  // Rounded, and never below 1 pixel. For example, 0.4 rounds to 0 and becomes 1.
  f.setPixelSize(qMax(1, qRound(pixelSize)));
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

bool UseInterfaceFont(const QString& folder) {
  // addApplicationFont returns a negative id on failure. Returning before setFont leaves the
  // application font unchanged.
  if (QFontDatabase::addApplicationFont(folder + QLatin1Char('/') + QLatin1String(kUiFontFile)) < 0)
    return false;
  QFont f = QGuiApplication::font();
  f.setFamilies(CjkFamilies());
  QGuiApplication::setFont(f);
  return true;
}

namespace {
// Thread-local, so a thread drawing the table background uses its own scale without changing the
// GUI thread's scale.
thread_local qreal renderScale = 1;
}  // namespace

qreal CurrentRenderScale() { return renderScale; }

RenderScale::RenderScale(qreal scale) : previous_(renderScale) {
  // Zero or negative scales fall back to 1.
  renderScale = scale > 0 ? scale : 1;
}

RenderScale::~RenderScale() { renderScale = previous_; }

QImage Canvas(int w, int h, QImage::Format format) {
  const qreal s = renderScale;
  if (s == 1) return QImage(w, h, format);
  // Rounded up so no listed pixel is lost. For example, 85 x 90 at scale 1.5 gives 128 x 135
  // device pixels, and the pixel ratio keeps the device-independent size at 85 x 90.
  QImage img(qCeil(w * s), qCeil(h * s), format);
  img.setDevicePixelRatio(s);
  return img;
}

QImage Blank(int w, int h) {
  QImage img = Canvas(w, h, QImage::Format_ARGB32_Premultiplied);
  // The fill is needed because Canvas leaves the pixels uninitialised.
  img.fill(Qt::transparent);
  return img;
}

void BeginPaint(QPainter& p, QImage& img) {
  p.begin(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

void DrawCaption(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style) {
  if (text.isEmpty() || box.isEmpty()) return;
  // Starts no larger than the box height. For example, a maxPixelSize of 100 in a 30-high box
  // starts at 30, then tries 27.6, 25.4 and so on.
  qreal px = qMin(style.maxPixelSize, box.height());
  QFont font = CjkFont(px, style.bold);
  QPainterPath path;
  // Shrink until the path fits; the loop is short because captions are short.
  for (int i = 0; i < 40; ++i) {
    path = QPainterPath();
    path.addText(0, 0, font, text);
    const QRectF b = path.boundingRect();
    // The outline reaches outlineWidth past the glyphs on each side, so it counts twice. The loop
    // also stops at 6 px or after 40 tries, even if the text still overflows.
    if ((b.width() + style.outlineWidth * 2 <= box.width() && b.height() + style.outlineWidth * 2 <= box.height()) ||
        px <= 6)
      break;
    px *= 0.92;
    font.setPixelSize(qMax(1, qRound(px)));
  }
  const QRectF b = path.boundingRect();
  // addText puts the baseline at y 0, so the bounds lie mostly above zero. Centring on the
  // bounding box rather than the baseline places the text in the middle of the box.
  path.translate(box.center() - b.center());
  p.save();
  if (style.shadow.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(style.shadow);
    p.drawPath(path.translated(1, 1));
  }
  if (style.outlineWidth > 0 && style.outline.alpha() > 0) {
    // The stroke is centred on the outline, so doubling the width puts outlineWidth outside the
    // glyphs. The fill drawn afterwards covers the inner half.
    QPen pen(style.outline, style.outlineWidth * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(path, pen);
  }
  p.fillPath(path, style.fill);
  p.restore();
}

QBrush VGradient(const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return QBrush(g);
}

void GlossyPanel(QPainter& p, const QRectF& r, qreal radius, const QColor& top, const QColor& bottom,
                 const QColor& rim, qreal rimWidth) {
  p.save();
  // The rect is inset by half the rim width, so the centred stroke stays inside `r`.
  const qreal h = rimWidth / 2;
  const QRectF body = r.adjusted(h, h, -h, -h);
  p.setPen(rimWidth > 0 ? QPen(rim, rimWidth) : QPen(Qt::NoPen));
  p.setBrush(VGradient(body, top, bottom));
  p.drawRoundedRect(body, radius, radius);
  // Sheen over the upper half gives the raised look of a pressable surface.
  QRectF sheen = body.adjusted(rimWidth + 1, rimWidth + 0.5, -rimWidth - 1, 0);
  sheen.setHeight(body.height() * 0.45);
  QLinearGradient g(sheen.topLeft(), sheen.bottomLeft());
  g.setColorAt(0, QColor(255, 255, 255, 110));
  g.setColorAt(1, QColor(255, 255, 255, 10));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  // The sheen sits inset inside the body, so its corners use a radius one smaller, clamped at 0.
  p.drawRoundedRect(sheen, qMax<qreal>(0, radius - 1), qMax<qreal>(0, radius - 1));
  p.restore();
}

}  // namespace orvl::art

// Small painting helpers shared by the picture generators.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace orvl::art {

// The CJK face every caption uses: the interface font beside the program (the system
// font's faces for the client's own texts and everyday Chinese) before the system font.
// Characters neither has fall back to whatever fontconfig offers for their script.
inline constexpr const char* kUiFamily = "Orvl Hei";
inline constexpr const char* kUiFontFile = "orvl-hei.ttf";
inline constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";

QFont CjkFont(qreal pixelSize, bool bold = false);

// Registers the interface font from `folder` and makes it the application's font, so that
// Latin and Chinese text come from one small file rather than two large system fonts.
// False (and nothing changed) when the file is missing or unreadable.
bool UseInterfaceFont(const QString& folder);

// Device pixels per picture pixel that new pictures are drawn at (1 unless a
// RenderScale is alive on this thread). Pictures keep their listed size as their
// device-independent size and are painted in those units; only their pixels grow.
qreal CurrentRenderScale();
class RenderScale {
 public:
  explicit RenderScale(qreal scale);
  ~RenderScale();
  RenderScale(const RenderScale&) = delete;
  RenderScale& operator=(const RenderScale&) = delete;

 private:
  qreal previous_;
};

// A picture of w x h at the current render scale, not yet filled.
QImage Canvas(int w, int h, QImage::Format format);

// A transparent ARGB picture of the given size.
QImage Blank(int w, int h);

// Starts antialiased painting on an image.
void BeginPaint(QPainter& p, QImage& img);

// Text drawn as a path, centred in `box`, shrunk until it fits. An outline
// keeps captions legible on busy backgrounds.
struct TextStyle {
  QColor fill = Qt::white;
  QColor outline = Qt::transparent;
  qreal outlineWidth = 0;
  bool bold = true;
  qreal maxPixelSize = 100;
  QColor shadow = Qt::transparent;  // drawn 1 px down-right when set
};
void DrawCaption(QPainter& p, const QRectF& box, const QString& text, const TextStyle& style);

// Vertical two-colour gradient brush for `r`.
QBrush VGradient(const QRectF& r, const QColor& top, const QColor& bottom);

// A glossy rounded panel: gradient body, light top sheen, dark rim.
void GlossyPanel(QPainter& p, const QRectF& r, qreal radius, const QColor& top, const QColor& bottom,
                 const QColor& rim, qreal rimWidth = 1.0);

// Deterministic pseudo-random numbers so generated art is identical on every run.
class Rng {
 public:
  explicit Rng(quint32 seed) : s_(seed ? seed : 0x9e3779b9u) {}
  quint32 Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  double Unit() { return (Next() & 0xffffff) / double(0x1000000); }

 private:
  quint32 s_;
};

}  // namespace orvl::art

/*
 * Paints the elements of one form of a scene in z order and keeps every picture it shows as a
 * pixmap, cached by picture id or by design name. When ORVL_HAVE_ART is defined, an
 * art::ImageStore decodes the images and draws the table background. Without it every lookup gives
 * null or an empty image, so only fills, key plates and text appear. SetRenderScale rounds the
 * scale up to an eighth and clears both caches when the rounded value changes, so the next Picture
 * or Design call decodes again at the new size. Prefetch fills the same caches ahead of Paint,
 * using the same Painted filter.
 */
#include "scene_painter.h"

#ifdef ORVL_HAVE_ART
#include "art/image_store.h"
#endif

#include <cmath>

namespace orvl::shell {

// Reads c as 0xRRGGBB and ignores the top byte; for example 0x1D5C3A gives red 29, green 92, blue
// 58.
QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

ScenePainter::ScenePainter() {
#ifdef ORVL_HAVE_ART
  store_ = std::make_unique<art::ImageStore>();
#endif
}

ScenePainter::~ScenePainter() = default;

const QPixmap* ScenePainter::Picture(int id) {
  // Ids of zero or below mean no picture and are never cached.
  if (id <= 0) return nullptr;
  auto it = pictures_.find(id);
  if (it != pictures_.end()) return &*it;
#ifdef ORVL_HAVE_ART
  const QImage& img = store_->Image(id);
  if (img.isNull()) return nullptr;
  // A null image is not cached, so the store is asked again on every later call for that id.
  return &*pictures_.insert(id, QPixmap::fromImage(img));
#else
  return nullptr;
#endif
}

const QPixmap* ScenePainter::Design(const std::string& name) {
  if (name.empty()) return nullptr;
  const QString key = QString::fromStdString(name);
  auto it = designs_.find(key);
  if (it != designs_.end()) return &*it;
  QPixmap pm;
#ifdef ORVL_HAVE_ART
  pm = QPixmap::fromImage(store_->PieceImage(key));
#endif
  // Unlike Picture, an empty pixmap is cached too, so a name without an image reaches the store
  // only once per scale.
  return &*designs_.insert(key, pm);
}

const QImage& ScenePainter::Background(bool small) {
#ifdef ORVL_HAVE_ART
  return store_->TableBackground(small);
#else
  static const QImage none;
  return none;
#endif
}

void ScenePainter::PrepareBackground(bool small) {
#ifdef ORVL_HAVE_ART
  store_->PrepareBackground(small);
#endif
}

bool ScenePainter::BackgroundPending(bool small) const {
#ifdef ORVL_HAVE_ART
  return store_->BackgroundPending(small);
#else
  return false;
#endif
}

bool ScenePainter::Painted(const table::Element& e, int form) {
  // Skipped: elements of other forms, hidden ones, the element named "Pic1", text boxes and
  // scrollable lists.
  if (e.form != form || !e.visible || e.name == "Pic1") return false;
  return !(e.kind == table::Kind::TextBox || (e.kind == table::Kind::List && e.scrollable));
}

void ScenePainter::Prefetch(const table::Scene& scene, int form) {
  for (table::ElemId id : scene.ZOrder()) {
    const auto& e = scene[id];
    if (!Painted(e, form)) continue;
    // A picture id wins over a design name, the same choice Paint makes.
    if (e.picture)
      Picture(e.picture);
    else
      Design(e.design);
  }
}

namespace {
// The key that presses an element, on a small dark plate in its lower right corner.
void KeyPlate(QPainter& p, const QRect& r, const std::string& key, const QFont& base) {
  // A 13 by 13 plate two pixels inside the corner; for a rectangle whose right edge is x = 99, the
  // plate spans x = 85 to 97.
  const QRectF plate(r.right() + 1 - 15, r.bottom() + 1 - 15, 13, 13);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 170), 1));
  p.setBrush(QColor(20, 20, 20, 200));
  p.drawRoundedRect(plate, 3, 3);
  QFont f = base;
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(plate, Qt::AlignCenter, QString::fromStdString(key));
  p.restore();
}
}  // namespace

void ScenePainter::SetRenderScale(double scale, double frameScale) {
  if (scale <= 0 || frameScale <= 0) return;
  // Up to an eighth larger than needed, so that dragging the window's edge redraws the
  // pictures only now and then; smooth scaling takes them the rest of the way down. Never
  // below their listed size: a picture with a pixel ratio under 1 was painted at its full
  // size under the scaled table.
  const auto step = [](double s) { return s <= 1 ? 1.0 : std::ceil(s * 8 - 1e-9) / 8; };
  // For example 1.3 becomes ceil(10.4) / 8 = 1.375, and 2.0 stays 2.0 because the epsilon keeps
  // exact eighths from moving up a step.
  scale = step(scale);
  frameScale = step(frameScale);
  // When the rounded scales are unchanged the caches survive, so small resizes cost no decoding.
  if (scale == scale_ && frameScale == frameScale_) return;
  scale_ = scale;
  frameScale_ = frameScale;
#ifdef ORVL_HAVE_ART
  store_->SetScale(scale, frameScale);
#endif
  // The cached pixmaps were made at the old scale and are dropped so that the next lookups build
  // them again.
  pictures_.clear();
  designs_.clear();
}

void ScenePainter::Paint(QPainter& p, const table::Scene& scene, int form) {
  QFont base = p.font();
  for (table::ElemId id : scene.ZOrder()) {
    const auto& e = scene[id];
    if (!Painted(e, form)) continue;
    const QRect r(e.rect.x, e.rect.y, e.rect.w, e.rect.h);
    if (!e.transparent) p.fillRect(r, Rgb(e.backColor));
    const QPixmap* pic = e.picture ? Picture(e.picture) : Design(e.design);
    if (pic && !pic->isNull()) {
      // A zero-sized rectangle draws the pixmap at its own size from the top left corner.
      if (r.width() > 0 && r.height() > 0)
        p.drawPixmap(r, *pic);
      else
        p.drawPixmap(r.topLeft(), *pic);
    }
    // Elements smaller than 20 by 20 get no plate.
    if (!e.keyPlate.empty() && r.width() >= 20 && r.height() >= 20) KeyPlate(p, r, e.keyPlate, base);
    if (e.caption.empty() && e.lines.empty()) continue;
    QFont f = base;
    // Point size is at least 6.
    f.setPointSize(std::max(6, e.fontSize));
    f.setBold(e.bold);
    p.setFont(f);
    p.setPen(Rgb(e.foreColor));
    // Alignment 1 is right, 2 is centred, and every other value is left.
    const int halign = e.align == 1 ? Qt::AlignRight : e.align == 2 ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
    if (!e.caption.empty() && e.kind != table::Kind::List) {
      // A caption on a zero-width element is drawn in a 400 by 20 box.
      QRect tr = r.width() > 0 ? r : QRect(r.topLeft(), QSize(400, 20));
      p.drawText(tr, halign | Qt::AlignVCenter | Qt::TextWordWrap,
                 QString::fromStdString(e.caption));
    }
    if (e.kind == table::Kind::List) {
      // Each line gets an equal share of the height: 100 pixels for 4 lines gives 25 each. The
      // clamps keep n and lh at least 1 so the division never sees zero.
      const int n = std::max<int>(1, static_cast<int>(e.lines.size()));
      const int lh = std::max(1, r.height() / n);
      for (std::size_t i = 0; i < e.lines.size(); ++i) {
        // Lines without a colour of their own use the element's fore colour.
        p.setPen(i < e.lineColors.size() ? Rgb(e.lineColors[i]) : Rgb(e.foreColor));
        p.drawText(QRect(r.x(), r.y() + static_cast<int>(i) * lh, r.width(), lh),
                   halign | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromStdString(e.lines[i]));
      }
    }
  }
  // Puts back the font the painter had on entry, since elements set their own.
  p.setFont(base);
#ifdef ORVL_HAVE_ART
  // New tile faces come a few at a time; between them the parsed tileset is not kept.
  store_->ReleaseTileset();
#endif
}

}  // namespace orvl::shell

#include "table_widget.h"

#include <QMouseEvent>
#include <cmath>

#include "client/client.h"

namespace orvl::shell {

MouseButton ToButton(Qt::MouseButton b) {
  return b == Qt::RightButton ? MouseButton::Right
         : b == Qt::MiddleButton ? MouseButton::Middle
                                 : MouseButton::Left;
}

namespace {
// The bars beside a table that does not fill the window.
const QColor kBars(0x10, 0x16, 0x12);
}  // namespace

TableWidget::TableWidget(const table::Scene& scene, ScenePainter& painter, QWidget* parent)
    : QWidget(parent), scene_(scene), painter_(painter), overlays_(this, 0) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tab reaches the table from the chat line, so that every key of keyboard play works; a
  // click leaves the focus where it was, as it always did.
  setFocusPolicy(Qt::TabFocus);
  // The props plug-in finds the table by this name to put its pictures on it.
  setObjectName(QStringLiteral("OrvlTable"));
}

void TableWidget::SetDesign(QSize design) {
  if (design == design_) return;
  design_ = design;
  setProperty("orvlDesign", design);
  overlays_.SetBox(Box());
  update();
}

table::Letterbox TableWidget::Box() const {
  const QSize d = Design();
  return table::FitTable(d.width(), d.height(), width(), height());
}

QPoint TableWidget::ToTable(QPointF p) const {
  const auto b = Box();
  return {b.ToTableX(p.x()), b.ToTableY(p.y())};
}

QPoint TableWidget::FromTable(QPoint t) const {
  // The middle of the table pixel, so that the way back lands on the same pixel.
  const auto b = Box();
  return {static_cast<int>(std::floor(b.ToWindowX(t.x() + 0.5))),
          static_cast<int>(std::floor(b.ToWindowY(t.y() + 0.5)))};
}

void TableWidget::resizeEvent(QResizeEvent*) {
  overlays_.SetBox(Box());
  overlays_.Sync(scene_, client);
}

void TableWidget::Refresh(Client* c) {
  overlays_.Sync(scene_, c);
  if (scene_.version() != painted_) update();
}

void TableWidget::SetSmallBackground(bool small) {
  small_ = small;
  // The window opens at the table's size, where the pictures are drawn at the screen's ratio.
  painter_.SetRenderScale(devicePixelRatioF(), devicePixelRatioF());
  painter_.PrepareBackground(small);
}

void TableWidget::PaintScene(QPainter& p) {
  // The other pictures are made while the background is still being drawn.
  if (painter_.BackgroundPending(small_)) painter_.Prefetch(scene_, 0);
  // The plain felt colour shows only where the background does not reach: none yet, or the
  // small one on a table wider than it.
  const QImage& bg = painter_.Background(small_);
  const QRect table(QPoint(0, 0), Design());
  if (bg.isNull() || !QRectF(QPointF(0, 0), bg.deviceIndependentSize()).contains(table))
    p.fillRect(table, QColor(0x1d, 0x5c, 0x3a));
  if (!bg.isNull()) p.drawImage(0, 0, bg);
  painter_.Paint(p, scene_, 0);
}

void TableWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto b = Box();
  // One transform for the whole table; at the table's own size it is the identity and the
  // frame is painted exactly as without it.
  if (!b.Identity()) {
    p.fillRect(rect(), kBars);
    p.translate(b.x, b.y);
    p.scale(b.scale, b.scale);
    p.setClipRect(QRect(QPoint(0, 0), Design()));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  painter_.SetRenderScale(b.scale * devicePixelRatioF(), devicePixelRatioF());
  PaintScene(p);
  painted_ = scene_.version();
}

void TableWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = ToTable(e->position());
  if (client) client->OnMouseDown(0, pt.x(), pt.y(), ToButton(e->button()));
}

void TableWidget::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = ToTable(e->position());
  if (client) client->OnMouseUp(0, pt.x(), pt.y(), ToButton(e->button()));
}

void TableWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = ToTable(e->position());
  if (client) client->OnMouseMove(0, pt.x(), pt.y());
}

void TableWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = ToTable(e->position());
  if (client) client->OnDoubleClick(0, pt.x(), pt.y());
}

FormWindow::FormWindow(const table::Scene& scene, ScenePainter& painter, int form,
                       QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      scene_(scene),
      painter_(painter),
      form_(form),
      overlays_(this, form) {
  setMouseTracking(true);
}

void FormWindow::Sync(Client* c, const QRect& place, double scale) {
  client = c;
  const auto& f = scene_.form(form_);
  setWindowTitle(QString::fromStdString(f.caption));
  setWindowFlag(Qt::WindowStaysOnTopHint, f.topmost);
  setWindowOpacity(f.opacity / 255.0);
  if (scale != scale_) {
    scale_ = scale;
    table::Letterbox box;
    box.scale = scale;
    box.w = static_cast<int>(std::lround(f.rect.w * scale));
    box.h = static_cast<int>(std::lround(f.rect.h * scale));
    overlays_.SetBox(box);
  }
  if (place != placed_) {
    setGeometry(place);
    placed_ = place;
  }
  overlays_.Sync(scene_, c);
  if (f.visible != isVisible()) setVisible(f.visible);
  update();
}

QPoint FormWindow::ToForm(QPointF p) const {
  return {static_cast<int>(std::floor(p.x() / scale_)),
          static_cast<int>(std::floor(p.y() / scale_))};
}

void FormWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& f = scene_.form(form_);
  p.fillRect(rect(), QColor(0xF4, 0xEE, 0xD8));
  if (scale_ != 1) {
    p.scale(scale_, scale_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  }
  const QRect own(0, 0, f.rect.w, f.rect.h);
  const QPixmap* bg = f.background ? painter_.Picture(f.background) : painter_.Design(f.design);
  if (bg && !bg->isNull()) p.drawPixmap(scale_ != 1 ? own : rect(), *bg);
  painter_.Paint(p, scene_, form_);
}

void FormWindow::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = ToForm(e->position());
  if (e->button() == Qt::LeftButton && scene_.DragsForm(pt.x(), pt.y(), form_)) {
    dragging_ = true;
    dragFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  if (client) client->OnMouseDown(form_, pt.x(), pt.y(), ToButton(e->button()));
}

void FormWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_) {
    dragging_ = false;
    return;
  }
  const QPoint pt = ToForm(e->position());
  if (client) client->OnMouseUp(form_, pt.x(), pt.y(), ToButton(e->button()));
}

void FormWindow::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) {
    move(e->globalPosition().toPoint() - dragFrom_);
    return;
  }
  const QPoint pt = ToForm(e->position());
  if (client) client->OnMouseMove(form_, pt.x(), pt.y());
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = ToForm(e->position());
  if (client) client->OnDoubleClick(form_, pt.x(), pt.y());
}

}  // namespace orvl::shell

#include "table_widget.h"

#include <QMouseEvent>

#include "client/client.h"

namespace orvl::shell {

MouseButton ToButton(Qt::MouseButton b) {
  return b == Qt::RightButton ? MouseButton::Right
         : b == Qt::MiddleButton ? MouseButton::Middle
                                 : MouseButton::Left;
}

TableWidget::TableWidget(const table::Scene& scene, ScenePainter& painter, QWidget* parent)
    : QWidget(parent), scene_(scene), painter_(painter), overlays_(this, 0) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TableWidget::Refresh(Client* c) {
  overlays_.Sync(scene_, c);
  if (scene_.version() != painted_) update();
}

void TableWidget::PaintScene(QPainter& p) {
  p.fillRect(rect(), QColor(0x1d, 0x5c, 0x3a));
  const QPixmap& bg = painter_.Background(small_);
  if (!bg.isNull()) p.drawPixmap(0, 0, bg);
  painter_.Paint(p, scene_, 0);
}

void TableWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintScene(p);
  painted_ = scene_.version();
}

void TableWidget::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (client) client->OnMouseDown(0, pt.x(), pt.y(), ToButton(e->button()));
}

void TableWidget::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (client) client->OnMouseUp(0, pt.x(), pt.y(), ToButton(e->button()));
}

void TableWidget::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (client) client->OnMouseMove(0, pt.x(), pt.y());
}

void TableWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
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

void FormWindow::Sync(Client* c) {
  client = c;
  const auto& f = scene_.form(form_);
  setWindowTitle(QString::fromStdString(f.caption));
  setWindowFlag(Qt::WindowStaysOnTopHint, f.topmost);
  setWindowOpacity(f.opacity / 255.0);
  if (!(f.rect == placed_)) {
    setGeometry(f.rect.x, f.rect.y, f.rect.w, f.rect.h);
    placed_ = f.rect;
  }
  overlays_.Sync(scene_, c);
  if (f.visible != isVisible()) setVisible(f.visible);
  update();
}

void FormWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& f = scene_.form(form_);
  p.fillRect(rect(), QColor(0xF4, 0xEE, 0xD8));
  const QPixmap* bg = f.background ? painter_.Picture(f.background) : painter_.Design(f.design);
  if (bg && !bg->isNull()) p.drawPixmap(rect(), *bg);
  painter_.Paint(p, scene_, form_);
}

void FormWindow::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (scene_.HitTest(pt.x(), pt.y(), form_) == table::kNoElem && e->button() == Qt::LeftButton) {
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
  const QPoint pt = e->position().toPoint();
  if (client) client->OnMouseUp(form_, pt.x(), pt.y(), ToButton(e->button()));
}

void FormWindow::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) {
    move(e->globalPosition().toPoint() - dragFrom_);
    return;
  }
  const QPoint pt = e->position().toPoint();
  if (client) client->OnMouseMove(form_, pt.x(), pt.y());
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (client) client->OnDoubleClick(form_, pt.x(), pt.y());
}

}  // namespace orvl::shell

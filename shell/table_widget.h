#pragma once
// Paints the table (form 0 of the scene) and hands mouse events to the core.
#include <QWidget>

#include "table/input.h"
#include "overlays.h"
#include "scene_painter.h"
#include "table/letterbox.h"

namespace orvl {
class Client;
}

namespace orvl::shell {

class TableWidget : public QWidget {
 public:
  TableWidget(const table::Scene& scene, ScenePainter& painter, QWidget* parent);

  // Repaints only when the scene changed since the last paint.
  void Refresh(Client* client);
  // Which background the table shows; it starts being drawn at once, on a thread of its own.
  void SetSmallBackground(bool small);
  // The table's own size: the widget may be any size, the table fills it with its aspect
  // kept. Unset, the widget's size is the table's.
  void SetDesign(QSize design);
  QSize Design() const { return design_.isEmpty() ? size() : design_; }
  // How the table lies in the widget now.
  table::Letterbox Box() const;
  // A point of the widget in table coordinates, and the widget pixel a table point shows at.
  QPoint ToTable(QPointF widgetPoint) const;
  QPoint FromTable(QPoint tablePoint) const;
  // One frame of the table, in table coordinates, onto any paint device (screenshots,
  // benchmarks).
  void PaintScene(QPainter& p);

  Client* client = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  const table::Scene& scene_;
  ScenePainter& painter_;
  Overlays overlays_;
  std::uint64_t painted_ = 0;
  bool small_ = false;
  QSize design_;
};

// A small window over the table (a form of the scene): topmost, semi-transparent where the
// window system allows, dragged by its background.
class FormWindow : public QWidget {
 public:
  FormWindow(const table::Scene& scene, ScenePainter& painter, int form, QWidget* owner);
  // `place` maps the form's rectangle (screen coordinates of the table at its own size) to
  // where it goes now; `scale` is the table's scale, which the form's contents follow.
  void Sync(Client* client, const QRect& place, double scale);

  Client* client = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  QPoint ToForm(QPointF p) const;
  const table::Scene& scene_;
  ScenePainter& painter_;
  int form_;
  Overlays overlays_;
  QRect placed_;
  double scale_ = 1;
  QPoint dragFrom_;
  bool dragging_ = false;
};

MouseButton ToButton(Qt::MouseButton b);

}  // namespace orvl::shell

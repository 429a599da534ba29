#pragma once
// Paints the table (form 0 of the scene) and hands mouse events to the core.
#include <QWidget>

#include "client/input.h"
#include "overlays.h"
#include "scene_painter.h"

namespace orvl {
class Client;
}

namespace orvl::shell {

class TableWidget : public QWidget {
 public:
  TableWidget(const table::Scene& scene, ScenePainter& painter, QWidget* parent);

  // Repaints only when the scene changed since the last paint.
  void Refresh(Client* client);
  void SetSmallBackground(bool small) { small_ = small; }
  // One frame of the table onto any paint device (screenshots, benchmarks).
  void PaintScene(QPainter& p);

  Client* client = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  const table::Scene& scene_;
  ScenePainter& painter_;
  Overlays overlays_;
  std::uint64_t painted_ = 0;
  bool small_ = false;
};

// A small window over the table (a form of the scene): topmost, semi-transparent where the
// window system allows, dragged by its background.
class FormWindow : public QWidget {
 public:
  FormWindow(const table::Scene& scene, ScenePainter& painter, int form, QWidget* owner);
  void Sync(Client* client);

  Client* client = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  const table::Scene& scene_;
  ScenePainter& painter_;
  int form_;
  Overlays overlays_;
  table::Rect placed_{};
  QPoint dragFrom_;
  bool dragging_ = false;
};

MouseButton ToButton(Qt::MouseButton b);

}  // namespace orvl::shell

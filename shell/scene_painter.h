#pragma once
// Paints the elements of one window of the scene (the table or a small form), with the
// pictures decoded once and kept as pixmaps.
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <memory>

#include "table/scene.h"

namespace orvl::art {
class ImageStore;
}

namespace orvl::shell {

class ScenePainter {
 public:
  ScenePainter();
  ~ScenePainter();

  // The elements of `form` in z order; text boxes and scrollable lists are real widgets
  // and are skipped here.
  void Paint(QPainter& p, const table::Scene& scene, int form);
  const QPixmap* Picture(int id);
  const QPixmap* Design(const std::string& name);
  const QImage& Background(bool small);
  // Starts drawing the background on a thread of its own (see art::ImageStore).
  void PrepareBackground(bool small);
  bool BackgroundPending(bool small) const;
  // Makes the pictures Paint would show, without painting.
  void Prefetch(const table::Scene& scene, int form);
  // Device pixels per table pixel where the pictures are shown (the table's scale times the
  // screen's pixel ratio), and per pixel of the window's own frame (the pixel ratio). The
  // pictures are drawn again for a new scale, so nothing is enlarged from a small bitmap.
  void SetRenderScale(double scale, double frameScale = 1);
  double RenderScale() const { return scale_; }

 private:
  static bool Painted(const table::Element& e, int form);

#ifdef ORVL_HAVE_ART
  std::unique_ptr<art::ImageStore> store_;
#endif
  QHash<int, QPixmap> pictures_;
  QHash<QString, QPixmap> designs_;
  double scale_ = 1, frameScale_ = 1;
};

QColor Rgb(std::uint32_t c);

}  // namespace orvl::shell

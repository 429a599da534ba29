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
  const QPixmap& Background(bool small);

 private:
#ifdef ORVL_HAVE_ART
  std::unique_ptr<art::ImageStore> store_;
#endif
  QHash<int, QPixmap> pictures_;
  QHash<QString, QPixmap> designs_;
  QPixmap background_[2];
};

QColor Rgb(std::uint32_t c);

}  // namespace orvl::shell

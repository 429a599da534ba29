#pragma once
// Real widgets over a painted window for the elements a person types or scrolls in: text
// boxes become line edits (input methods for Chinese work there) and scrollable lists
// become list widgets.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "table/letterbox.h"
#include "table/scene.h"

namespace orvl {
class Client;
}

namespace orvl::table {
inline size_t qHash(ElemId id, size_t seed = 0) noexcept { return ::qHash(id.index(), seed); }
}  // namespace orvl::table

namespace orvl::shell {

class Overlays : public QObject {
 public:
  Overlays(QWidget* parent, int form) : parent_(parent), form_(form) {}
  void Sync(const table::Scene& scene, Client* client);
  // Where the window's elements lie in the parent: the widgets follow its position and scale.
  void SetBox(const table::Letterbox& box) { box_ = box; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* parent_;
  int form_;
  table::Letterbox box_;
  Client* client_ = nullptr;
  QHash<table::ElemId, QPointer<QWidget>> widgets_;
  QHash<table::ElemId, std::vector<std::string>> shownLines_;
  std::uint64_t focusRequestsSeen_ = 0;
};

// The lobby platform's virtual key code of a Qt key, or 0.
int VirtualKey(int qtKey);

}  // namespace orvl::shell

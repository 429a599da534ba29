/*
 * Delivers the shell's pointer events to the scene elements they fall on. Each event is hit-tested
 * in the scene and passed to that element's handlers, with coordinates relative to its rectangle.
 * Handlers registered for one element are chained rather than replaced. pressed_ remembers the
 * element under a press so that the release goes to it, and hovered_ tracks the element under the
 * pointer for enter and leave.
 */
#include "table/input.h"

#include <algorithm>

namespace orvl {

namespace {
template <typename F>
void Chain(F& first, F second) {
  if (!second) return;
  if (!first) {
    first = std::move(second);
    return;
  }
  // The merged handler calls the earlier one and then the new one, with the same arguments.
  first = [a = std::move(first), b = std::move(second)](auto... args) {
    a(args...);
    b(args...);
  };
}
}  // namespace

void Input::On(table::ElemId id, ElementHandlers h) {
  (void)scene_[id];  // handlers on an element never made would never run
  auto& e = handlers_[id];
  Chain(e.down, std::move(h.down));
  Chain(e.up, std::move(h.up));
  Chain(e.enter, std::move(h.enter));
  Chain(e.leave, std::move(h.leave));
  Chain(e.move, std::move(h.move));
  Chain(e.doubleClick, std::move(h.doubleClick));
  Chain(e.select, std::move(h.select));
}

const ElementHandlers* Input::Find(table::ElemId id) const {
  auto it = handlers_.find(id);
  return it == handlers_.end() ? nullptr : &it->second;
}

void Input::MouseDown(int form, int x, int y, MouseButton b) {
  const auto id = scene_.HitTest(x, y, form);
  // The element is recorded before the enabled check, so its up handler still runs on release even
  // when down was skipped.
  pressed_ = id;
  if (id == table::kNoElem || !scene_[id].enabled) return;
  if (auto* h = Find(id); h && h->down) {
    const auto& r = scene_[id].rect;
    h->down(b, x - r.x, y - r.y);
  }
}

void Input::MouseUp(int form, int x, int y, MouseButton b) {
  const auto id = pressed_;
  pressed_ = table::kNoElem;
  (void)form, (void)x, (void)y;
  // The release position is ignored, and an id beyond the scene's current size is dropped.
  if (id == table::kNoElem || id >= static_cast<table::ElemId>(scene_.size())) return;
  if (auto* h = Find(id); h && h->up) h->up(b);
}

void Input::MouseMove(int form, int x, int y) {
  const auto id = scene_.HitTest(x, y, form);
  if (id != hovered_) {
    const auto old = hovered_;
    hovered_ = id;
    // Leave reaches the old element even when it is now disabled; enter only reaches an enabled
    // one.
    if (old != table::kNoElem)
      if (auto* h = Find(old); h && h->leave) h->leave();
    if (id != table::kNoElem && scene_[id].enabled)
      if (auto* h = Find(id); h && h->enter) h->enter();
  }
  if (id != table::kNoElem && scene_[id].enabled)
    if (auto* h = Find(id); h && h->move) {
      const auto& r = scene_[id].rect;
      h->move(x - r.x, y - r.y);
    }
}

void Input::DoubleClick(int form, int x, int y) {
  const auto id = scene_.HitTest(x, y, form);
  if (id == table::kNoElem) return;
  const auto& e = scene_[id];
  if (e.kind != table::Kind::List || e.lines.empty()) return;
  // Rows are equal slices of the height: a 100-pixel list with 4 lines has 25-pixel rows, so a
  // click 60 pixels down is row 2.
  const int lineH = std::max(1, e.rect.h / std::max<int>(1, static_cast<int>(e.lines.size())));
  const int row = (y - e.rect.y) / lineH;
  if (auto* h = Find(id); h && h->doubleClick) h->doubleClick(row);
}

void Input::ListDoubleClick(table::ElemId list, int row) {
  if (auto* h = Find(list); h && h->doubleClick) h->doubleClick(row);
}

void Input::ListSelect(table::ElemId list, int row) {
  if (auto* h = Find(list); h && h->select) h->select(row);
}

}  // namespace orvl

namespace orvl {

bool Input::Press(table::ElemId id, MouseButton b) {
  if (id == table::kNoElem || id >= static_cast<table::ElemId>(scene_.size())) return false;
  const auto& e = scene_[id];
  if (!e.visible || !e.enabled) return false;
  const auto* h = Find(id);
  if (!h || !h->down) return false;
  h->down(b, e.rect.w / 2, e.rect.h / 2);
  // The handlers are looked up again because the down handler may have removed or replaced them.
  if (const auto* after = Find(id); after && after->up) after->up(b);
  return true;
}

}  // namespace orvl

/*
 * Keeps the table picture as data: elements live in a vector indexed by their ElemId, a name map
 * rejects duplicate names, and a separate z list holds the draw order, later entries on top. Every
 * mutator goes through operator[], which throws std::logic_error for a handle this scene did not
 * make, and then bumps the version so the painter can notice a change. Form 0 is the main window
 * the constructor creates, so AddForm hands out indices from 1. Once set, the backdrop is held at
 * z position 0 by SendToBack, and Dump writes the added forms before the elements in z order.
 */
#include "table/scene.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace orvl::table {

// Form 0 is the main window from the start: visible and not topmost, so elements with form 0 need
// no AddForm.
Scene::Scene() { forms_.push_back(Form{"MainForm", "", {}, true, false, 255, 0, {}}); }

ElemId Scene::Add(std::string name, Kind kind, Rect rect, int form) {
  // A duplicate name throws before anything changes, so a failed Add leaves the scene as it was.
  if (byName_.count(name)) throw std::logic_error("duplicate element " + name);
  // Ids are vector positions, and this class never removes elements, so a handle stays valid for
  // the scene's life.
  const ElemId id(static_cast<int>(elements_.size()));
  Element e;
  e.name = name;
  e.kind = kind;
  e.rect = rect;
  e.form = form;
  elements_.push_back(std::move(e));
  byName_.emplace(std::move(name), id);
  // A new element starts on top of the z order.
  z_.push_back(id);
  MarkDirty();
  return id;
}

std::size_t Scene::Index(ElemId id) const {
  // Rejects both the default handle (index -1) and an index beyond this scene's elements.
  if (!id.made() || static_cast<std::size_t>(id.index()) >= elements_.size())
    throw std::logic_error("scene element " + std::to_string(id.index()) + " was never made");
  return static_cast<std::size_t>(id.index());
}

int Scene::AddForm(std::string name, std::string caption, Rect rect) {
  forms_.push_back(Form{std::move(name), std::move(caption), rect, false, true, 255, 0, {}});
  return static_cast<int>(forms_.size() - 1);
}

ElemId Scene::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? kNoElem : it->second;
}

int Scene::FindForm(std::string_view name) const {
  for (std::size_t i = 0; i < forms_.size(); ++i)
    if (forms_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Scene::Show(ElemId id, bool visible) {
  auto& e = (*this)[id];
  // Only a real change of visibility bumps the version; Move, Place and the setters bump it on
  // every call.
  if (e.visible != visible) {
    e.visible = visible;
    MarkDirty();
  }
}

void Scene::Move(ElemId id, int x, int y) {
  auto& e = (*this)[id];
  e.rect.x = x;
  e.rect.y = y;
  MarkDirty();
}

void Scene::Place(ElemId id, Rect r) {
  (*this)[id].rect = r;
  MarkDirty();
}

void Scene::SetPicture(ElemId id, int resourceId) {
  (*this)[id].picture = resourceId;
  MarkDirty();
}

void Scene::SetCaption(ElemId id, std::string caption) {
  (*this)[id].caption = std::move(caption);
  MarkDirty();
}

void Scene::BringToFront(ElemId id) {
  (void)(*this)[id];
  // The index check on the line above throws for a bad handle before the z list is searched.
  auto it = std::find(z_.begin(), z_.end(), id);
  z_.erase(it);
  z_.push_back(id);
  MarkDirty();
}

void Scene::SendToBack(ElemId id) {
  (void)(*this)[id];
  auto it = std::find(z_.begin(), z_.end(), id);
  z_.erase(it);
  // With a backdrop set, any other element goes just above it at position 1; the backdrop itself,
  // or any element when none is set, goes to position 0.
  const bool aboveBackdrop = backdrop_ != kNoElem && id != backdrop_;
  z_.insert(z_.begin() + (aboveBackdrop ? 1 : 0), id);
  MarkDirty();
}

void Scene::SetBackdrop(ElemId id) {
  // The backdrop is cleared first so SendToBack puts the new one at position 0 instead of above
  // the old one.
  backdrop_ = kNoElem;
  SendToBack(id);
  backdrop_ = id;
}

int Scene::ZOf(ElemId id) const {
  auto it = std::find(z_.begin(), z_.end(), id);
  return it == z_.end() ? -1 : static_cast<int>(it - z_.begin());
}

ElemId Scene::HitTest(int x, int y, int form) const {
  // Walks the z list from the top down, so the first visible hit on the asked form is the topmost
  // one, and hidden elements let the press through.
  for (auto it = z_.rbegin(); it != z_.rend(); ++it) {
    const auto& e = elements_[static_cast<std::size_t>(it->index())];
    if (e.form == form && e.visible && e.rect.Contains(x, y)) return *it;
  }
  return kNoElem;
}

bool Scene::DragsForm(int x, int y, int form) const {
  // The main window (form 0) is never dragged; on a small window a press that hits nothing lands
  // on its background and drags it.
  if (form <= 0) return false;
  const ElemId id = HitTest(x, y, form);
  return id == kNoElem || (*this)[id].dragsForm;
}

std::string Scene::Dump() const {
  std::ostringstream out;
  // Starts at 1, so the main window's form is not written.
  for (std::size_t i = 1; i < forms_.size(); ++i) {
    const auto& f = forms_[i];
    out << "form " << f.name << " " << f.rect.x << "," << f.rect.y << " " << f.rect.w << "x"
        << f.rect.h << (f.visible ? " shown" : " hidden") << " alpha=" << f.opacity;
    if (!f.caption.empty()) out << " \"" << f.caption << "\"";
    out << "\n";
  }
  for (std::size_t z = 0; z < z_.size(); ++z) {
    const auto& e = elements_[static_cast<std::size_t>(z_[z].index())];
    out << e.name;
    // Elements on the main window get no @form suffix.
    if (e.form) out << "@" << forms_[static_cast<std::size_t>(e.form)].name;
    out << " " << e.rect.x << "," << e.rect.y << " " << e.rect.w << "x" << e.rect.h
        << (e.visible ? " shown" : " hidden") << " pic=" << e.picture << " z=" << z;
    // A design name is written only when no resource picture is set.
    if (e.picture == 0 && !e.design.empty()) out << " design=" << e.design;
    if (!e.caption.empty()) out << " \"" << e.caption << "\"";
    for (const auto& l : e.lines) out << " |" << l;
    out << "\n";
  }
  return out.str();
}

}  // namespace orvl::table

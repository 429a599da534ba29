/*
 * Thin wrappers over table::Scene that take an element name instead of an id. Each resolves the
 * name with Find and acts only when the result is not kNoElem. The readers then return an empty
 * string, false or a default Rect instead. Callers can use Indexed to address array-style elements
 * by a base name and an index.
 */
#pragma once
// Table elements by name. The layout may not have created an element (yet); a missing one
// is skipped, as a failing user-interface step is.
#include <string>
#include <string_view>

#include "table/scene.h"

namespace orvl::elements {

// Builds the array-style name of element k: base "Box" with k 2 gives "Box(2)".
inline std::string Indexed(std::string_view base, int k) {
  return std::string(base) + "(" + std::to_string(k) + ")";
}

// The element is only brought to the front after its visibility changes, and only when it exists.
inline void Show(table::Scene& sc, std::string_view name, bool shown = true,
                 bool front = false) {
  auto id = sc.Find(name);
  if (id == table::kNoElem) return;
  sc.Show(id, shown);
  if (front) sc.BringToFront(id);
}
inline void Hide(table::Scene& sc, std::string_view name) { Show(sc, name, false); }

inline void Caption(table::Scene& sc, std::string_view name, std::string text) {
  auto id = sc.Find(name);
  if (id != table::kNoElem) sc.SetCaption(id, std::move(text));
}

// A missing element reads as an empty caption, the same as an element whose caption is empty.
inline std::string CaptionOf(const table::Scene& sc, std::string_view name) {
  auto id = sc.Find(name);
  return id == table::kNoElem ? std::string() : sc[id].caption;
}

inline bool Shown(const table::Scene& sc, std::string_view name) {
  auto id = sc.Find(name);
  return id != table::kNoElem && sc[id].visible;
}

inline void Picture(table::Scene& sc, std::string_view name, int resourceId) {
  auto id = sc.Find(name);
  if (id != table::kNoElem) sc.SetPicture(id, resourceId);
}

inline void FontSize(table::Scene& sc, std::string_view name, int points) {
  auto id = sc.Find(name);
  if (id == table::kNoElem) return;
  // The field is written directly rather than through a scene setter, so the scene is marked dirty
  // here by hand.
  sc[id].fontSize = points;
  sc.MarkDirty();
}

inline void MoveTo(table::Scene& sc, std::string_view name, int x, int y) {
  auto id = sc.Find(name);
  if (id != table::kNoElem) sc.Move(id, x, y);
}

// A missing element gives a value-initialised Rect.
inline table::Rect RectOf(const table::Scene& sc, std::string_view name) {
  auto id = sc.Find(name);
  return id == table::kNoElem ? table::Rect{} : sc[id].rect;
}

}  // namespace orvl::elements

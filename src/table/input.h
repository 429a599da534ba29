#pragma once
// Mouse and keyboard input as the core sees it: the shell reports positions on a window
// (the table or a small form) and the core hit-tests its own scene, so tests can click.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/keys.h"
#include "table/scene.h"

namespace orvl {

struct ElementHandlers {
  std::function<void(MouseButton, int x, int y)> down;  // x, y inside the element
  std::function<void(MouseButton)> up;
  std::function<void()> enter, leave;
  // Every move over the element, x, y inside it (after enter when the pointer came in).
  std::function<void(int x, int y)> move;
  std::function<void(int row)> doubleClick;
  std::function<void(int row)> select;
};

class Input {
 public:
  explicit Input(table::Scene& scene) : scene_(scene) {}

  // Adds handlers to an element; handlers registered earlier keep running first.
  void On(table::ElemId id, ElementHandlers h);
  void Forget(table::ElemId id) { handlers_.erase(id); }

  // Keys go to this handler; returns true when it used the key.
  std::function<bool(int key, bool alt)> key;
  // Text typed into a text box element.
  std::function<void(table::ElemId box, const std::string& text)> textChanged;
  std::function<void(table::ElemId box, bool focused)> textFocus;
  std::function<void(table::ElemId box, int caret)> textCaret;
  // A key pressed while a list element has the keyboard focus.
  std::function<void(table::ElemId list, int key, bool alt)> listKey;

  void MouseDown(int form, int x, int y, MouseButton b);
  void MouseUp(int form, int x, int y, MouseButton b);
  void MouseMove(int form, int x, int y);
  void DoubleClick(int form, int x, int y);
  // A row of a list element was selected (by a click on it).
  void ListSelect(table::ElemId list, int row);
  void ListDoubleClick(table::ElemId list, int row);
  // Where a key was pressed: on the table surface while it has the keyboard focus, or on the
  // window itself (nothing has the focus, or the chat line passed the key on).
  enum class KeyPlace { Surface, Window };
  bool KeyDown(int k, bool alt, KeyPlace place = KeyPlace::Surface) {
    keyPlace_ = place;
    return key ? key(k, alt) : false;
  }
  // The place of the key being handled.
  KeyPlace keyPlace() const { return keyPlace_; }
  // A key pressing element `id` as a click in its middle would: only while it is visible
  // and enabled; false when nothing took the press.
  bool Press(table::ElemId id, MouseButton b = MouseButton::Left);

  table::ElemId hovered() const { return hovered_; }

 private:
  const ElementHandlers* Find(table::ElemId id) const;
  table::Scene& scene_;
  std::unordered_map<table::ElemId, ElementHandlers> handlers_;
  table::ElemId hovered_ = table::kNoElem;
  table::ElemId pressed_ = table::kNoElem;
  KeyPlace keyPlace_ = KeyPlace::Surface;
};

}  // namespace orvl

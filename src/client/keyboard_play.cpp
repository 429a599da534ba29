/*
 * Turns key presses into the same element presses and tile hovers that the pointer produces, so
 * play by keyboard runs through the table's usual paths. Setup writes each key's letter or digit
 * onto its button or choice picture and chains Key behind whatever key handler was installed
 * before it, so that earlier handler answers first. Key looks the key up in the static binding
 * table: Left and Right hover a neighbouring tile, Enter and Space press the raised tile, and
 * letters and digits press view elements through Input::Press. No position is kept between keys;
 * the raised tile is read back from the scene each time.
 */
#include "client/keyboard_play.h"

#include "game/play.h"
#include "platform/failure.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"

namespace orvl {

const std::vector<KeyboardPlay::Binding>& KeyboardPlay::Keys() {
  using A = Action;
  // Built once on first use. Key takes the first binding whose key matches, so a key listed twice
  // would only ever reach its first entry.
  static const std::vector<Binding> keys = {
      {kKeyLeft, A::Previous, 0}, {kKeyRight, A::Next, 0},
      {kKeyReturn, A::Discard, 0}, {kKeySpace, A::Discard, 0},
      // 吃 碰 杠 胡 过
      {'C', A::Button, 0}, {'P', A::Button, 1}, {'G', A::Button, 2},
      {'H', A::Button, 3}, {'X', A::Button, 4},
      {'1', A::Choice, 0}, {'2', A::Choice, 1}, {'3', A::Choice, 2},
      {'4', A::Choice, 3}, {'5', A::Choice, 4},
  };
  return keys;
}

std::string KeyboardPlay::PlateText(int key) {
  // Only A–Z and 0–9 get a plate; any other code, such as the arrows, yields an empty string.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
  return {};
}

void KeyboardPlay::Setup() {
  auto& v = c_.view;
  auto& sc = c_.scene;
  for (const auto& k : Keys()) {
    if (k.action == Action::Button) {
      // at() throws if the view has fewer Operation elements than the index, here 0..4.
      sc[v.Operation.at(static_cast<std::size_t>(k.index))].keyPlate = PlateText(k.key);
    } else if (k.action == Action::Choice) {
      // A chi choice is a pair of pictures: the plate goes on its first.
      if (k.index < 3) sc[v.Chi.at(static_cast<std::size_t>(2 * k.index))].keyPlate = PlateText(k.key);
      sc[v.Gang.at(static_cast<std::size_t>(k.index))].keyPlate = PlateText(k.key);
    }
  }
  auto previous = c_.input.key;
  // The earlier handler is captured by value, so a later Setup elsewhere can chain in front of
  // this one in turn.
  c_.input.key = [this, previous](int key, bool alt) {
    if (previous && previous(key, alt)) return true;
    return Key(key, alt);
  };
}

int KeyboardPlay::RaisedSlot() const {
  const auto& me = c_.st.custom[0];
  const auto& sc = c_.scene;
  // A tile counts as raised only when its top sits exactly Scaled(10) above the hand row; any
  // other offset reads as not raised.
  const int raised = me.handY - c_.view.Scaled(10);
  // The search covers handStart..handStart+sum, clamped to the tiles actually present.
  const int end = std::min(me.handStart + me.sum, static_cast<int>(me.tiles.size()));
  for (int i = std::max<int>(me.handStart, 0); i < end; ++i) {
    const auto e = c_.view.TileImage(me.tiles[static_cast<std::size_t>(i)].image);
    if (e != table::kNoElem && sc[e].visible && sc[e].rect.y == raised) return i;
  }
  return -1;
}

void KeyboardPlay::Move(int step) {
  const auto& me = c_.st.custom[0];
  const int first = std::max<int>(me.handStart, 0);
  const int end = std::min(me.handStart + me.sum, static_cast<int>(me.tiles.size()));
  if (end <= first) return;
  const int n = end - first;
  const int at = RaisedSlot();
  // From nothing raised, Left starts at the right end (the tile just drawn) and Right at
  // the left end; the ends wrap round.
  const int slot = at < 0 ? (step < 0 ? end - 1 : first) : first + ((at - first + step) % n + n) % n;
  const int image = me.tiles[static_cast<std::size_t>(slot)].image;
  // Moving is a hover on the tile's image, so the play code raises it just as it does for the
  // pointer.
  c_.diagnostics.BestEffort([&] { c_.play.OnTileHover(image); });
}

bool KeyboardPlay::PressChoice(int index) {
  auto& v = c_.view;
  // A chi picture is tried first, then the gang picture of the same index; Press's result decides
  // whether the key counts as taken.
  if (index < 3 && c_.input.Press(v.Chi.at(static_cast<std::size_t>(2 * index)))) return true;
  return index < 5 && c_.input.Press(v.Gang.at(static_cast<std::size_t>(index)));
}

bool KeyboardPlay::Key(int key, bool alt) {
  // Returning false leaves the key unhandled; Alt combinations and spectators never act here.
  if (alt || c_.st.IsSpectator) return false;
  const auto& keys = Keys();
  const auto k = std::find_if(keys.begin(), keys.end(), [key](const Binding& b) { return b.key == key; });
  if (k == keys.end()) return false;
  switch (k->action) {
    case Action::Previous:
    case Action::Next:
      Move(k->action == Action::Next ? 1 : -1);
      return true;
    case Action::Discard: {
      const int slot = RaisedSlot();
      // With no tile raised, Enter and Space are not consumed.
      if (slot < 0) return false;
      const int image = c_.st.custom[0].tiles.at(static_cast<std::size_t>(slot)).image;
      // A discard is a left mouse-down on the raised tile's image.
      c_.diagnostics.BestEffort([&] { c_.play.OnTileMouseDown(image, MouseButton::Left); });
      return true;
    }
    case Action::Button:
      return c_.input.Press(c_.view.Operation.at(static_cast<std::size_t>(k->index)));
    case Action::Choice:
      return PressChoice(k->index);
  }
  return false;
}

}  // namespace orvl

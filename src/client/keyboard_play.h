#pragma once
#include <string>
#include <vector>

namespace orvl {
class Diagnostics;
class Input;
class Play;
struct TableState;
namespace table {
class Scene;
class TableView;
}  // namespace table

// Playing without the mouse. Left and Right move the raised tile along the local hand (raised
// as the pointer raises it), Enter or Space discards the raised tile, a letter presses an
// action button and a digit a choice picture, each exactly as a click on it would. Keys
// other handlers took first (chat line, Escape, Alt+C, F1..F6) never get here.
class KeyboardPlay {
 public:
  // It reads the local hand and presses the table's own elements.
  struct Deps {
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    const TableState& st;
    Play& play;
    const Diagnostics& diagnostics;
  };
  explicit KeyboardPlay(Deps deps) : c_(deps) {}

  enum class Action { Previous, Next, Discard, Button, Choice };
  struct Binding {
    int key;
    Action action;
    int index;  // the button (0 chi .. 4 pass) or the choice (0..5)
  };
  static const std::vector<Binding>& Keys();
  // The text of a key's plate ("C", "1").
  static std::string PlateText(int key);

  // Runs after the key handlers registered before it, and puts the plates on the buttons.
  void Setup();
  bool Key(int key, bool alt);

 private:
  // The local concealed slot whose tile is raised, or -1.
  int RaisedSlot() const;
  void Move(int step);
  bool PressChoice(int index);
  Deps c_;
};

}  // namespace orvl

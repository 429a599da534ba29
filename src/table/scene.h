#pragma once
// The picture of the table as plain data: elements with a rectangle, a picture by resource
// id, captions and list lines, in one z-ordered list, plus the small windows over the table.
// The shell paints it; tests read it through Dump().
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvl::table {

// A handle to an element. Scene::Add makes them; a default handle refers to no element, and
// the scene refuses it. Explicit so that a tile image number or a resource id cannot pass
// for one.
class ElemId {
 public:
  constexpr ElemId() = default;
  constexpr explicit ElemId(int index) : index_(index) {}
  constexpr int index() const { return index_; }
  constexpr bool made() const { return index_ >= 0; }
  friend constexpr bool operator==(ElemId, ElemId) = default;
  friend constexpr auto operator<=>(ElemId, ElemId) = default;

 private:
  int index_ = -1;
};
inline constexpr ElemId kNoElem{};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

enum class Kind { Picture, Image, Label, List, TextBox, Button };

enum class Cursor { Default, Hand, Custom };

struct Element {
  std::string name;  // "MJ_Image(12)", "lblDifen"
  Kind kind = Kind::Image;
  int form = 0;      // 0 = the main window, otherwise an index into Scene::forms
  Rect rect;
  bool visible = true;
  bool enabled = true;
  int picture = 0;   // resource id, 0 = none
  std::string design;  // a fixed picture of the window design by name, when picture is 0
  bool stretch = false;
  std::string caption;
  int fontSize = 9;
  bool bold = false;
  std::uint32_t foreColor = 0x000000;
  std::uint32_t backColor = 0xFFFFFF;
  bool transparent = true;  // labels: no background
  int align = 0;            // 0 left, 1 right, 2 centre
  std::string tooltip;
  Cursor cursor = Cursor::Default;
  std::vector<std::string> lines;         // list elements
  bool scrollable = false;                // a list the user scrolls and selects in
  std::vector<std::uint32_t> lineColors;  // optional per-line colour
  int selected = -1;
  int maxLength = 0;  // text boxes: most characters a person may type, 0 = no limit
  std::string keyPlate;  // the key that presses it, drawn on a small plate in its corner
  bool dragsForm = false;  // a press on it moves its small window, as one on the background does
};

struct Form {
  std::string name;
  std::string caption;
  Rect rect;  // screen position, window size
  bool visible = false;
  bool topmost = true;
  int opacity = 255;
  int background = 0;  // resource id
  std::string design;  // fixed background picture by name
};

class Scene {
 public:
  Scene();

  ElemId Add(std::string name, Kind kind, Rect rect = {}, int form = 0);
  int AddForm(std::string name, std::string caption, Rect rect);

  // A handle this scene did not make is a programming error: std::logic_error.
  Element& operator[](ElemId id) { return elements_[Index(id)]; }
  const Element& operator[](ElemId id) const { return elements_[Index(id)]; }
  // The element of that name, or kNoElem. For tests and tools that read the scene; the game
  // reaches its elements through the handles the layout keeps.
  ElemId Find(std::string_view name) const;
  Form& form(int index) { return forms_.at(static_cast<std::size_t>(index)); }
  const Form& form(int index) const { return forms_.at(static_cast<std::size_t>(index)); }
  // The form of that name, or -1 (for tests and tools, as Find).
  int FindForm(std::string_view name) const;
  std::size_t size() const { return elements_.size(); }
  std::size_t formCount() const { return forms_.size(); }

  // Small helpers that also mark the scene dirty.
  void Show(ElemId id, bool visible = true);
  void Hide(ElemId id) { Show(id, false); }
  void Move(ElemId id, int x, int y);
  void Place(ElemId id, Rect r);
  void SetPicture(ElemId id, int resourceId);
  void SetCaption(ElemId id, std::string caption);

  // Z order: later in the list is drawn on top. The backdrop (the table surface) stays
  // below everything, so sending an element to the back keeps it on the table.
  void BringToFront(ElemId id);
  void SendToBack(ElemId id);
  void SetBackdrop(ElemId id);
  ElemId backdrop() const { return backdrop_; }
  int ZOf(ElemId id) const;
  const std::vector<ElemId>& ZOrder() const { return z_; }

  // Topmost visible element of the form under the point, or kNoElem.
  ElemId HitTest(int x, int y, int form = 0) const;
  // Whether a left press at the point starts moving the small window `form`: on its
  // background or on an element that drags it.
  bool DragsForm(int x, int y, int form) const;

  // One line per element in z order: name, rectangle, visibility, picture, z, caption/lines.
  std::string Dump() const;

  // The core asks for the keyboard focus on a text box; the shell moves it there once per
  // request (focusRequests() counts them).
  void RequestFocus(ElemId id) {
    focused_ = id;
    ++focusRequests_;
    MarkDirty();
  }
  ElemId focusRequested() const { return focused_; }
  std::uint64_t focusRequests() const { return focusRequests_; }

  void MarkDirty() { ++version_; }
  std::uint64_t version() const { return version_; }

 private:
  std::size_t Index(ElemId id) const;

  std::vector<Element> elements_;
  std::vector<Form> forms_;
  std::vector<ElemId> z_;
  std::unordered_map<std::string, ElemId> byName_;
  ElemId backdrop_ = kNoElem;
  std::uint64_t version_ = 1;
  ElemId focused_ = kNoElem;
  std::uint64_t focusRequests_ = 0;
};

}  // namespace orvl::table

template <>
struct std::hash<orvl::table::ElemId> {
  std::size_t operator()(orvl::table::ElemId id) const noexcept {
    return std::hash<int>()(id.index());
  }
};

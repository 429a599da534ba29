// The chat history window, the quick-phrase window and chat.ini.
#include <algorithm>
#include <charconv>
#include <optional>

#include "chat/chat.h"
#include "state/ini_file.h"

namespace orvl {

namespace {
// The list sits below the close strip, so each form is kListW wide and kStripH + kListH tall (305
// by 174).
constexpr int kListW = 305, kListH = 158;
constexpr int kStripH = 16;
constexpr int kOpacity = 200;
// A damaged count must not make the client read the file thousands of times.
constexpr int kMaxPhrases = 200;

// The count of a phrase section, or nothing when it is not a number.
std::optional<int> ReadCount(const std::string& s) {
  // The whole text must be a number: "12" gives 12, while "", "12a" or a value out of int range
  // give nothing. A negative count becomes 0 and a count above 200 becomes 200.
  int n = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, n);
  if (ec != std::errc() || p != end) return std::nullopt;
  return std::clamp(n, 0, kMaxPhrases);
}
}  // namespace

void Chat::CreateWindows() {
  // A second call returns here, so the input hooks below are never chained twice.
  if (frmChat >= 0) return;
  auto& sc = c_.scene;
  // The close strip across the top of a form: a "×" on a coloured band under a hand cursor.
  auto strip = [&](const std::string& name, int form) {
    auto id = sc.Add(name, table::Kind::Label, {0, 0, kListW, kStripH}, form);
    auto& e = sc[id];
    e.caption = "×";
    e.align = 1;
    e.transparent = false;
    e.backColor = 0x3A5F8A;
    e.foreColor = 0xFFFFFF;
    e.cursor = table::Cursor::Hand;
    return id;
  };
  auto list = [&](const std::string& name, int form) {
    auto id = sc.Add(name, table::Kind::List, {0, kStripH, kListW, kListH}, form);
    sc[id].scrollable = true;
    return id;
  };
  const table::Rect size{0, 0, kListW, kStripH + kListH};

  frmChat = sc.AddForm("frmChat", "聊天", size);
  sc.form(frmChat).opacity = kOpacity;
  HistoryClose = strip("frmChat.Close", frmChat);
  History = list("frmChat.List", frmChat);

  // Both lists sit on this form at the same place, so only one of them is visible at a time; List2
  // starts hidden.
  frmPhrase = sc.AddForm("frmHuifu", "", size);
  sc.form(frmPhrase).opacity = kOpacity;
  PhraseClose = strip("frmHuifu.Close", frmPhrase);
  List1 = list("List1", frmPhrase);
  List2 = list("List2", frmPhrase);
  sc[List2].tooltip = "双击后发送你想说的话";
  sc.Hide(List2);

  auto& in = c_.input;
  auto onDown = [](std::function<void()> f) {
    ElementHandlers h;
    h.down = [f = std::move(f)](MouseButton, int, int) { f(); };
    return h;
  };
  auto onList = [this](table::ElemId id, int list) {
    ElementHandlers h;
    // A row outside the list's lines leaves the selection as it was.
    h.select = [this, id](int row) {
      auto& e = c_.scene[id];
      if (row >= 0 && static_cast<std::size_t>(row) < e.lines.size()) e.selected = row;
    };
    // The history passes list 0, so double-clicking it sends nothing; only the two phrase lists
    // send.
    if (list > 0) h.doubleClick = [this, list](int row) { SendPhrase(list, row); };
    return h;
  };
  in.On(HistoryClose, onDown([this] { HideHistory(); }));
  in.On(PhraseClose, onDown([this] { HidePhrases(); }));
  in.On(History, onList(History, 0));
  in.On(List1, onList(List1, 1));
  in.On(List2, onList(List2, 2));

  // The table's elements that open the windows or start a whisper, and the bar's hooks.
  const auto& v = c_.view;
  auto onTable = [&](table::ElemId id, std::function<void()> f) {
    in.On(id, onDown(std::move(f)));
  };
  onTable(v.Lbchat, [this] { ToggleHistory(); });
  onTable(v.imgword1, [this] { TogglePhrases(1); });
  onTable(v.imgword2, [this] { TogglePhrases(2); });
  // Only ViewSeats 1 to 3 get a whisper handler; the own avatar at index 0 has none.
  for (int i = 1; i <= 3; ++i) onTable(v.Tou[static_cast<std::size_t>(i)], [this, i] { StartWhisper(i); });
  c_.toggleChat = [this] { ToggleHistory(); };
  c_.showChat = [this] { ShowHistory(); };
  c_.sendChatNow = [this] { SendChat(false); };

  // Chat takes its keys first and hands the rest to whoever had the keys before.
  in.key = [this, next = std::move(in.key)](int key, bool alt) {
    if (OnKey(key, alt)) return true;
    return next ? next(key, alt) : false;
  };
  in.textChanged = [this, next = std::move(in.textChanged)](table::ElemId box,
                                                            const std::string& t) {
    // Any edit of the chat box empties the history once it holds more than 100 lines.
    if (box == c_.view.Chat && c_.scene[History].lines.size() > 100) ClearHistory();
    if (next) next(box, t);
  };
  in.textFocus = [this, next = std::move(in.textFocus)](table::ElemId box, bool focused) {
    if (box == c_.view.Chat) ChatHasFocus = focused;
    if (next) next(box, focused);
  };
  in.listKey = [this, next = std::move(in.listKey)](table::ElemId list, int key, bool alt) {
    // Keys in the history list still go on to the earlier handler, whatever OnHistoryKey returns.
    if (list == History) OnHistoryKey(key, alt);
    if (next) next(list, key, alt);
  };
  in.textCaret = [this, next = std::move(in.textCaret)](table::ElemId box, int caret) {
    if (box == c_.view.Chat) ChatCaret = caret;
    if (next) next(box, caret);
  };

  // The lists must exist before the phrases are read into them.
  LoadPhrases();
}

void Chat::LoadPhrases() {
  IniFile ini;
  ini.INIFileName = c_.DataFile("chat.ini");
  const IniFile::Batch once(ini);
  auto read = [&](const char* section, int count) {
    std::vector<std::string> lines;
    // Keys "1" to count are read in order, so row k-1 of a list holds key k, matching SendPhrase's
    // 0-based index.
    for (int k = 1; k <= count; ++k) lines.push_back(ini.GetIniKey(section, std::to_string(k)));
    return lines;
  };
  const int n1 = ReadCount(ini.GetIniKey("Phrase1", "num")).value_or(0);
  // A Phrase2 section without a readable count takes Phrase1's. For example, num=8 under Phrase1
  // and none under Phrase2 reads keys 1 to 8 of Phrase2.
  const int n2 = ReadCount(ini.GetIniKey("Phrase2", "num")).value_or(n1);
  c_.scene[List1].lines = read("Phrase1", n1);
  c_.scene[List2].lines = read("Phrase2", n2);
  c_.scene.MarkDirty();
}

void Chat::PlaceForm(int form) {
  const auto& g = c_.geometry;
  auto& f = c_.scene.form(form);
  const int left = g.windowX + g.tableX, top = g.windowY + g.tableY;
  // A scale below 1 places the form by the window's size, otherwise by the table's. With tableW
  // 1024 the form stands Round(307.2) = 307 columns right of the table's left edge.
  if (c_.TableScale < 1) {
    f.rect.x = left + table::Round(0.22 * g.windowW);
    f.rect.y = top + table::Round(0.6 * g.windowH);
  } else {
    f.rect.x = left + table::Round(0.3 * g.tableW);
    f.rect.y = top + table::Round(0.66 * g.tableH);
  }
  // Placing also shows the form and keeps it on top, and each ShowHistory places it again.
  f.topmost = true;
  f.visible = true;
  c_.scene.MarkDirty();
}

void Chat::ShowHistory() {
  if (frmChat < 0) return;
  PlaceForm(frmChat);
}

void Chat::HideHistory() {
  if (frmChat < 0) return;
  c_.scene.form(frmChat).visible = false;
  c_.scene.MarkDirty();
}

void Chat::ToggleHistory() {
  if (frmChat < 0) return;
  if (c_.scene.form(frmChat).visible)
    HideHistory();
  else
    ShowHistory();
}

bool Chat::OnHistoryKey(int key, bool alt) {
  // Alt and C may arrive as separate events in either order, and each flag waits for the other.
  // For example, Alt sets altDown_ and returns true; a later 'c' sets cDown_, and the pair hides
  // the window. Any other key clears both flags and returns false.
  if (key == kKeyAlt) {
    altDown_ = true;
  } else if (key == 'C' || key == 'c') {
    cDown_ = true;
    if (alt) altDown_ = true;  // C typed with Alt still held
  } else {
    altDown_ = cDown_ = false;
    return false;
  }
  if (altDown_ && cDown_) {
    altDown_ = cDown_ = false;
    HideHistory();
  }
  return true;
}

void Chat::TogglePhrases(int list) {
  if (frmPhrase < 0 || (list != 1 && list != 2)) return;
  // Both forms are placed at the same spot, so the history is hidden before the phrases open.
  HideHistory();
  auto& sc = c_.scene;
  const table::ElemId want = list == 1 ? List1 : List2, other = list == 1 ? List2 : List1;
  // Clicking the image of the list already shown closes the window, while the other image switches
  // lists.
  if (sc.form(frmPhrase).visible && sc[want].visible) {
    HidePhrases();
    return;
  }
  sc.Show(want);
  sc.Hide(other);
  // A switch between lists keeps the form where it stands; only a hidden form is placed again.
  if (!sc.form(frmPhrase).visible) PlaceForm(frmPhrase);
}

void Chat::HidePhrases() {
  if (frmPhrase < 0) return;
  c_.scene.form(frmPhrase).visible = false;
  c_.scene.MarkDirty();
}

}  // namespace orvl

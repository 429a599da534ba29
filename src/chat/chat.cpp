/*
 * Keeps the chat box, whisper state and history of the table's scene. Sending composes the box
 * text with the own name and an optional whisper prefix, then queues it on the link as an
 * instruction frame carrying the text. When rate-limited, ChatReady closes the gate until the
 * ChatGate timer reopens it. Received messages get the own name replaced, are filtered, wrapped
 * into the history list and cut into the two status lines; messages from others set ChatBlink,
 * which BlinkStep counts down.
 */
#include "chat/chat.h"

#include "wire/gbk.h"

namespace orvl {

namespace {
constexpr int kChatInstruction = 19;
// Milliseconds the gate stays closed after a rate-limited send.
constexpr int kGateMs = 800;
constexpr int kVoiceLetter = 'a';
// When the history has more lines than this, it is cleared completely.
constexpr std::size_t kHistoryLimit = 100;
constexpr std::size_t kStatusChars = 45;
constexpr int kHistoryColumns = 46;
constexpr int kBlinkSteps = 8;
const char* kTooFast = "（发送消息太快！）";
const char* kSaid = "说道: ";
const char* kSystemNotice = "系统提示";
const char* kYou = "你";

// Drops the first n characters of a UTF-8 text.
std::string DropChars(std::string_view s, std::size_t n) {
  // LeftChars gives the bytes of the first n characters and the rest is kept; n = 1 on "abc" gives
  // "bc".
  return std::string(s.substr(text::LeftChars(s, n).size()));
}

// Replaces occurrences of `what` by `with`: all of them, or only the first.
std::string Replace(std::string s, std::string_view what, std::string_view with, bool all) {
  // An empty `what` returns s unchanged; without this check the loop would never advance.
  if (what.empty()) return s;
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const auto at = s.find(what, from);
    if (at == std::string::npos) break;
    out.append(s, from, at - from);
    out.append(with);
    // With all false, "x-y-z" with "-" replaced by "+" gives "x+y-z".
    from = at + what.size();
    if (!all) break;
  }
  out.append(s, from, std::string::npos);
  return out;
}
}  // namespace

// ---- sending -----------------------------------------------------------------------------

std::string Chat::BoxText() const {
  return c_.scene[c_.view.Chat].caption;
}

void Chat::SetBoxText(std::string text) {
  c_.scene.SetCaption(c_.view.Chat, std::move(text));
  ChatCaret = -1;  // a text set by the table leaves the caret at its end
}

void Chat::Focus() {
  ChatHasFocus = true;
  c_.scene.RequestFocus(c_.view.Chat);
}

std::string Chat::OwnName() const { return c_.st.userinfo[0].name; }

std::string Chat::Compose(bool whisper, const std::string& words) const {
  // A whisper reads "<own>对<addressee>说: <words>": the prefix without its "你".
  if (whisper) return OwnName() + DropChars(WhisperPrefix, 1) + words;
  return OwnName() + kSaid + words;
}

void Chat::Queue(const std::string& text, int whisperSeat, int voiceNumber) {
  wire::Instruction ins;
  ins.number = kChatInstruction;
  ins.seat = c_.st.custom[0].seat;
  // value[1] holds the whisper seat, 0 for a message to all.
  ins.value[1] = static_cast<std::int16_t>(whisperSeat);
  if (voiceNumber > 0) {
    ins.value[0] = 1;
    ins.value[2] = kVoiceLetter;
    ins.value[3] = static_cast<std::int16_t>(voiceNumber);
  }
  c_.link.SendText = text;
  c_.link.SendFrame(ins);
}

void Chat::SendChat(bool rateLimited) {
  // Spectators cannot send.
  if (c_.st.IsSpectator) return;
  std::string message;
  if (rateLimited) {
    if (c_.scene[History].lines.size() > kHistoryLimit) ClearHistory();
    // While the gate is closed, a non-empty box adds the too-fast line to the history and is
    // emptied; an empty box changes nothing.
    if (!ChatReady) {
      if (!BoxText().empty()) {
        c_.scene[History].lines.push_back(kTooFast);
        c_.scene.MarkDirty();
      }
      if (!BoxText().empty()) SetBoxText("");
      return;
    }
    // Even an empty Enter closes the gate.
    ChatReady = false;
    c_.scheduler.StartTimer(TimerId::ChatGate, kGateMs);
  }
  message = BoxText();
  SetBoxText("");
  // A box holding only the whisper prefix sends nothing, and the prefix and seat stay set.
  if (message.empty() || text::Trim(message) == WhisperPrefix) return;

  const bool whisper = !WhisperPrefix.empty() && message.find(WhisperPrefix) != std::string::npos;
  std::string words = message;
  int seat = 0;
  if (whisper) {
    // Drops as many characters from the front as the prefix has.
    words = DropChars(message, text::CharCount(WhisperPrefix));
    seat = WhisperSeat;
  }
  const std::string said = Compose(whisper, words);
  // The whisper ends with the message, so the next one goes to all.
  WhisperPrefix.clear();
  WhisperSeat = 0;
  Queue(said, seat, 0);
}

void Chat::OnGateTimer() {
  // The timer is stopped when it fires, so the gate reopens once per send.
  c_.scheduler.StopTimer(TimerId::ChatGate);
  ChatReady = true;
}

void Chat::StartWhisper(int v) {
  // v is a view seat from 1 to 3; seat 0 is the own player and cannot be whispered to.
  if (!c_.st.LoggedIn || v < 1 || v > 3) return;
  const auto& name = c_.st.userinfo[static_cast<std::size_t>(v)].name;
  if (name.empty()) return;
  std::string kept = BoxText();
  // An earlier prefix is removed so that changing the addressee does not stack prefixes, and the
  // typed words are kept.
  if (!WhisperPrefix.empty() && kept.find(WhisperPrefix) != std::string::npos)
    kept = DropChars(kept, text::CharCount(WhisperPrefix));
  WhisperSeat = c_.st.custom[static_cast<std::size_t>(v)].seat;
  WhisperPrefix = std::string("你对") + name + "说: ";
  SetBoxText(WhisperPrefix + kept);
  Focus();
}

bool Chat::OnKey(int key, bool alt) {
  // Returns false for keys it does not consume, and for every key while the chat has no focus.
  if (!ChatHasFocus) return false;
  if (c_.scene[History].lines.size() > kHistoryLimit) ClearHistory();
  if (key == kKeyReturn) {
    SendChat();
    return true;
  }
  if (key == kKeyBackspace && !WhisperPrefix.empty()) {
    const std::string before = BoxText();
    const int prefixChars = static_cast<int>(text::CharCount(WhisperPrefix));
    // A caret of -1 means the end of the text.
    const int caret = ChatCaret < 0 ? static_cast<int>(text::CharCount(before)) : ChatCaret;
    if (caret > prefixChars) return false;  // an ordinary Backspace in the words
    // The whole prefix goes instead of the one character before the caret.
    SetBoxText(DropChars(before, static_cast<std::size_t>(prefixChars)));
    WhisperPrefix.clear();
    WhisperSeat = 0;
    return true;
  }
  (void)alt;
  // Only Return and a Backspace inside the prefix are consumed.
  return false;
}

void Chat::SendPhrase(int list, int index) {
  if (list != 1 && list != 2) return;
  const auto& lines = c_.scene[list == 1 ? List1 : List2].lines;
  if (index < 0 || static_cast<std::size_t>(index) >= lines.size()) return;
  const std::string phrase = lines[static_cast<std::size_t>(index)];
  // Phrases from list 2 carry a voice: index 0 gives number 1 and so the file "a1.wav".
  const int voice = list == 2 ? index + 1 : 0;

  // Each step is best effort: a failing one does not keep the rest from running.
  c_.BestEffort([&] {
    const bool whisper =
        !WhisperPrefix.empty() && BoxText().find(WhisperPrefix) != std::string::npos;
    const std::string said = Compose(whisper, phrase);
    const int seat = whisper ? WhisperSeat : 0;
    SetBoxText("");
    WhisperPrefix.clear();
    WhisperSeat = 0;
    Queue(said, seat, voice);
  });
  if (voice > 0) c_.BestEffort([&] { PlayVoice(0, kVoiceLetter, voice); });
  c_.BestEffort([&] { HidePhrases(); });
  c_.BestEffort([&] { Focus(); });
}

// ---- receiving ---------------------------------------------------------------------------

void Chat::PlayVoice(int v, int letter, int number) {
  // Only a lower-case letter from the wire becomes part of a file name.
  if (letter < 'a' || letter > 'z') return;
  // Letter and number form the file name, for example 'a' and 3 give "a3.wav".
  c_.PlayVoice(v, static_cast<char>(letter) + std::to_string(number) + ".wav");
}

void Chat::ReceiveChat(int seat, const std::string& text, int voiceFlag, int letter, int number) {
  const int v = c_.st.ViewSeat(seat);
  // View seat 0 is the own player, whose voice is not played here.
  if (voiceFlag == 1 && v != 0) c_.BestEffort([&] { PlayVoice(v, letter, number); });

  std::string shown = text;
  const auto& me = c_.st.userinfo[0];
  if (!me.name.empty()) {
    // The full "[tag]name" is replaced everywhere first; then, unless the text starts with
    // kSystemNotice, only the first bare name is replaced.
    shown = Replace(std::move(shown), "[" + me.tag + "]" + me.name, kYou, true);
    if (shown.rfind(kSystemNotice, 0) != 0) shown = Replace(std::move(shown), me.name, kYou, false);
  }
  shown = FilterChat(std::move(shown));

  AddWrapped(History, shown, kHistoryColumns);
  AddSysLine(text::LeftChars(shown, kStatusChars));
  // Only messages from other seats start the blink.
  if (v != 0) ChatBlink = kBlinkSteps;
}

// ---- status lines and lists --------------------------------------------------------------

void Chat::AddSysLine(const std::string& line, bool cut) {
  const std::string t = cut ? text::LeftChars(line, kStatusChars) : line;
  const auto& sys = c_.view.Sysmsg;
  auto textOf = [&](int i) {
    const auto& lines = c_.scene[sys[static_cast<std::size_t>(i)]].lines;
    return lines.empty() ? std::string() : lines.front();
  };
  const std::string line0 = textOf(0), line1 = textOf(1);
  if (line1.empty()) {
    c_.view.SetStatusLine(line0.empty() ? 0 : 1, t);
  } else {
    c_.view.SetStatusLine(0, line1);
    c_.view.SetStatusLine(1, t);
  }
}

std::vector<std::string> WrapLines(std::string_view s, int width) {
  // The text ends at its first NUL.
  s = s.substr(0, s.find('\0'));
  std::vector<std::string> out;
  std::string line = " ";
  int count = 0;
  const auto chars = text::SplitChars(s);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    line += chars[i];
    count += text::CharColumns(chars[i]);
    // Each line starts with a space and closes once its columns reach the width, so a wide last
    // character can pass it by one; empty text gives no lines.
    if (count >= width || i + 1 == chars.size()) {
      out.push_back(std::move(line));
      line = " ";
      count = 0;
    }
  }
  return out;
}

void Chat::AddWrapped(table::ElemId list, std::string_view s, int width) {
  auto& e = c_.scene[list];
  for (auto& l : WrapLines(s, width)) e.lines.push_back(std::move(l));
  // The shell shows a list whose lines changed scrolled to its end.
  c_.scene.MarkDirty();
}

void Chat::JoinHandCycle(HandCycle& cycle) {
  cycle.On(HandCycle::Phase::ResetTable, [this] { HideHistory(); }, HandCycle::Failure::Skipped);
}

void Chat::ResetOnLeave() {
  ClearHistory();
  SetBoxText("");
  WhisperPrefix.clear();
  WhisperSeat = 0;
}

void Chat::ClearHistory() {
  c_.scene[History].lines.clear();
  // Resets the selection together with the lines.
  c_.scene[History].selected = -1;
  c_.scene.MarkDirty();
}

void Chat::BlinkStep() {
  // Starting from 8, the button shows on even remaining counts: hidden at 7, shown at 6, and so on
  // down to 0, after which it stays hidden.
  if (ChatBlink >= 1) {
    --ChatBlink;
    c_.view.ShowChatButton(ChatBlink % 2 == 0);
  } else {
    c_.view.ShowChatButton(false);
  }
}

}  // namespace orvl

#pragma once
// Table chat: the chat box, whispers, quick phrases with voice lines, the word filter, the
// chat history window and the two status lines under the table.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link.h"
#include "platform/failure.h"
#include "platform/hand_cycle.h"
#include "platform/ports.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"

namespace orvl {

// The fixed word list of the filter, in the order it is applied.
extern const std::array<std::string_view, 15> kBannedWords;

// Deletes every exact occurrence of each banned word, word by word in list order.
std::string FilterChat(std::string text);

// Cuts a text (ending at its first NUL) into lines of at most `width` display columns; a
// line ends at the character that reaches or passes the width. Each line has a leading
// space, as the lists show them.
std::vector<std::string> WrapLines(std::string_view text, int width);

class Chat {
 public:
  // Chat reads the players, sends frames, plays voices, owns two small windows and a
  // settings file, and gives the window shell its chat keys.
  struct Deps {
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    TableState& st;
    Link& link;
    Scheduler& scheduler;
    const Geometry& geometry;
    const double& TableScale;
    const Diagnostics& diagnostics;
    std::function<std::filesystem::path(std::string_view)> DataFile;
    // ViewSeat v's voice with a tail ("a3.wav").
    std::function<void(int v, std::string_view tail)> PlayVoice;
    // The window shell's chat keys, filled once the windows stand.
    std::function<void()>& toggleChat;
    std::function<void()>& showChat;
    std::function<void()>& sendChatNow;
    template <typename F>
    void BestEffort(F&& step) const {
      diagnostics.BestEffort(step);
    }
  };
  explicit Chat(Deps deps) : c_(std::move(deps)) {}

  // Builds the history and quick-phrase windows, reads chat.ini and hooks the chat box's keys
  // and typing into the input. Once, after the table layout.
  void CreateWindows();

  // ---- state ----
  bool ChatReady = true;     // Enter may send; closed for 800 ms by each Enter
  bool ChatHasFocus = false;  // reported by the shell
  int ChatBlink = 0;          // steps left of the chat button's blinking
  // One step of it, with the last discard's blink.
  void BlinkStep();
  std::string WhisperPrefix;  // "你对" + addressee + "说: " while a whisper is typed
  int WhisperSeat = 0;        // SeatBit of the addressee, 0 when none
  // Caret of the chat box in characters as the shell last reported it; -1 = at the end.
  int ChatCaret = -1;

  // ---- sending ----
  // Enter in the chat box. The send button passes rateLimited = false.
  void SendChat(bool rateLimited = true);
  // Click on the avatar of ViewSeat v (1..3).
  void StartWhisper(int v);
  // Double-click on row `index` (0-based) of List1 (list 1) or List2 (list 2).
  void SendPhrase(int list, int index);
  // A key while the chat box has the focus; true when chat used it.
  bool OnKey(int key, bool alt);
  // The 800 ms gate timer fired.
  void OnGateTimer();

  // ---- receiving and showing ----
  // A received chat line: sender seat code, text, and the voice line (flag, letter, number).
  void ReceiveChat(int seat, const std::string& text, int voiceFlag, int letter, int number);
  // Puts a text into the two status lines; `cut` limits it to 45 characters.
  void AddSysLine(const std::string& text, bool cut = true);
  // Adds a text wrapped at `width` columns to a list element and scrolls to its end.
  void AddWrapped(table::ElemId list, std::string_view text, int width);
  // Empties the history.
  void ClearHistory();
  // Leaving the table: the history goes, and so do the box's text and a whisper being typed,
  // whose addressee's seat may hold somebody else at the next table.
  void ResetOnLeave();

  // The table's reset hides the history window; a failure there stops no other step.
  void JoinHandCycle(HandCycle& cycle);

  // ---- windows ----
  void ShowHistory();
  void HideHistory();
  void ToggleHistory();
  // Alt then C in the history list hides it; true when the key was part of the pair.
  bool OnHistoryKey(int key, bool alt);
  // The quick-phrase images: show list 1 or 2, hide when it already shows, or switch.
  void TogglePhrases(int list);
  void HidePhrases();
  // Reads the two phrase lists from chat.ini in the program folder.
  void LoadPhrases();

  int frmChat = -1, frmPhrase = -1;
  table::ElemId History = table::kNoElem, HistoryClose = table::kNoElem;
  table::ElemId List1 = table::kNoElem, List2 = table::kNoElem, PhraseClose = table::kNoElem;

 private:
  // Text of the chat box.
  std::string BoxText() const;
  void SetBoxText(std::string text);
  void Focus();
  // The own nickname, and the text of a message or a whisper with these words.
  std::string OwnName() const;
  std::string Compose(bool whisper, const std::string& words) const;
  void Queue(const std::string& text, int whisperSeat, int voiceNumber);
  // The voice line of ViewSeat v: letter and number, stopping what plays, full volume.
  void PlayVoice(int v, int letter, int number);
  void PlaceForm(int form);

  Deps c_;
  bool altDown_ = false, cDown_ = false;
};

}  // namespace orvl

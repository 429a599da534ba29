#pragma once
// The main window's state owner: the table state, the link, the scene and one object per
// subsystem. Shells and tests make one, give it the ports, and drive its entry points.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "state/command_line.h"
#include "state/ini_file.h"
#include "table/input.h"
#include "client/keyboard_play.h"
#include "state/hand_state.h"
#include "state/state.h"
#include "wire/frame.h"
#include "link/link.h"
#include "link/reconnection.h"
#include "matchlog/recorder.h"
#include "platform/failure.h"
#include "platform/hand_cycle.h"
#include "platform/lifecycle.h"
#include "platform/ports.h"
#include "platform/waits.h"
#include "chat/chat.h"
#include "game/play.h"
#include "props/props.h"
#include "results/results.h"
#include "protocol/between_hands.h"
#include "protocol/router.h"
#include "protocol/table_entry.h"
#include "sound/sound.h"
#include "spectator/onlooker.h"
#include "table/scene.h"
#include "table/view.h"
#include "client/window_shell.h"
#include "video/video.h"

namespace orvl {

class Client : public Lifecycle {
 public:
  explicit Client(Ports ports);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Runs once when the main window is created.
  void Startup(std::string_view commandLine);
  // Start-up for replaying a match log: the launch values come from the log and the socket
  // port feeds the logged frames. No input, no log, no video; a person's moves come from the
  // log's frames, a robot plays as it did (sending nowhere); its files go to logs/replay/.
  void StartReplay(const LaunchParams& logged);
  bool Replaying = false;
  // A replay going back: the table is left and emptied, and a new login starts over.
  void ReplayRestart();
  // Called after a frame whose handling ended a hand (the hand is settled and recorded),
  // once the handlers it started have returned.
  std::function<void()> handEnded;

  // Entry points from the shell. Each one runs under Guard, so nothing thrown reaches the
  // shell's event loop: the end of the program runs the shutdown sequence, and any other
  // failure the orderly exit.
  void OnTimer(TimerId id);
  void OnSocketData(std::span<const std::uint8_t> bytes);
  void OnSocketClosed();
  // How many received bytes the client can take now; the shell reads no more.
  std::size_t ReceiveRoom() const { return link.Room(); }
  void OnLobbyMessage(int message);
  // A web panel finished loading its page, or could not load it.
  void OnWebPanelLoaded(WebPanel panel);
  void OnWebPanelFailed(WebPanel panel);
  // Pointer and keys on the table (form 0) or on a small window (its form index).
  void OnMouseDown(int form, int x, int y, MouseButton b);
  void OnMouseUp(int form, int x, int y, MouseButton b);
  void OnMouseMove(int form, int x, int y);
  void OnDoubleClick(int form, int x, int y);
  void OnListSelect(table::ElemId list, int row);
  void OnListDoubleClick(table::ElemId list, int row);
  void OnKeyDown(int key, bool alt, Input::KeyPlace place = Input::KeyPlace::Surface);
  void OnTextChanged(table::ElemId box, const std::string& text);
  // A text box gained or lost the keyboard focus; where its caret stands (in characters)
  // before a key is handled.
  void OnTextFocus(table::ElemId box, bool focused);
  void OnTextCaret(table::ElemId box, int caret);
  void OnListKey(table::ElemId list, int key, bool alt);
  // The painted caption: its buttons and the drag strip.
  enum class Caption { CloseReleased, CloseClicked, MinimiseClicked, DragStarted };
  void OnCaption(Caption what);
  // The main window was restored by the user or the system.
  void OnWindowRestored();
  // The main window was minimised.
  void OnWindowMinimized();
  // An event of the video component (a frame, a link, the pointer over a picture).
  void OnComponentEvent(const std::function<void()>& step) { GuardAndRepaint(step); }
  // The main window is closing (by the system or the user's last step).
  void OnClose();

  bool Ended() const { return waits.Ended(); }
  // Behind the table: from the server's taking the seat back until its replay of what was
  // missed is handled (the receive ring has stayed empty for a few runs). Meanwhile frames
  // are taken several a tick and the waits that are only there to be watched are skipped.
  bool Behind();
  // The link's and the local hand's state in a few lines, for scene dumps of test runs;
  // "busy" while the hand may differ from the server's for a moment (a handler at work, a
  // discard not yet answered), "waiting" the frames received and not yet handled.
  std::string StateDump() const;
  int ExitCode() const { return waits.EndCode(); }

  // Ends the program: unwinds to the entry point, which shuts down.
  [[noreturn]] void EndProgram(int code = 0) override;
  // The orderly exit after a failure while handling something: the lobby gets its window
  // back and the program ends. The reason goes only to the diagnostics hook.
  [[noreturn]] void FailOrderly(const std::string& why) override;
  // Failure reasons and what best-effort steps swallowed (the shell points it at standard
  // error in headless runs).
  Diagnostics diagnostics;
  // Runs a best-effort step: a failure is reported and the caller goes on.
  void BestEffort(const std::function<void()>& step) { diagnostics.BestEffort(step); }

  // Lobby operations. Restore and Minimize end the program when the lobby is gone.
  void RestoreLobby() override;
  void MinimizeLobby() override;
  void NotifyLobby(int message) override;

  // A file of the program folder: what the program ships, read-only once installed.
  std::filesystem::path ProgramFile(std::string_view name) const;
  // A file the client writes and reads back (records, settings, phrases): in the program
  // folder, or in the user's folder when start-up found the program folder read-only.
  std::filesystem::path DataFile(std::string_view name) const;
  std::filesystem::path dataFolder;  // chosen at start-up; empty before

  // Empties the table and every player record, closes the link and minimizes the window.
  void ResetClient();
  // Tells the server the player leaves (when connected) and stops the link's work.
  void LeaveTable() override;
  // Reaches the game server through the SOCKS5 proxy of the command line; the login goes
  // out once the tunnel stands. A reconnection keeps the rings.
  void StartProxy(bool reconnecting = false);
  // The server's answer to a reconnection.
  void OnReconnectReply(const wire::Received& f);
  // The lobby's numbered messages.
  void LobbyWndProc(int message);
  // Waits while timers and socket events run, and waits with everything stopped but
  // painting; both unwind when the program ended or the table was reset meanwhile.
  void WaitWithEvents(double seconds) { waits.WaitWithEvents(seconds); }
  void Hold(double seconds) { waits.Hold(seconds); }
  // Waits with events, 50 ms at a time, until `done` holds or `seconds` have passed.
  void WaitUntil(const std::function<bool()>& done, double seconds);

  // The exit dialog (Escape, the close button) and the game-over window, centred on the main
  // window and on top.
  void OpenExitDialog();
  void ShowGameOver(const std::string& text);
  void ExitConfirm();
  void GameOverOk();
  void GameOverCancel();
  void CloseForm(int form);
  int frmExit = -1, frmOtherExit = -1;
  struct DialogElements {
    table::ElemId exitText, exitWarning, exitOk, exitCancel;
    table::ElemId otherText, otherOk, otherCancel;
  } dialog{};

  Ports ports;
  Waits waits{ports.scheduler};
  LaunchParams params;
  TableState st;
  HandState hand;
  // The table between hands, on leaving and at the wall's building: each subsystem's steps.
  HandCycle handCycle{st.TableCleared, diagnostics};
  table::Scene scene;
  Input input{scene};
  double TableScale = 1;
  Geometry geometry;
  std::string LobbyTitle;
  bool VideoEnabled = false;
  bool SoundOn = false, MusicOn = false;
  bool HoldDepartures = false;

  Link link;
  matchlog::Recorder recorder{ports.scheduler, diagnostics};
  Reconnection reconnection{ports.scheduler, ports.socket};
  table::TableView view;
  Play play;
  Sound sound{{ports.sound, scene, view, input, st, geometry, SoundOn, MusicOn, VideoEnabled,
               tableEntry.SavedVoice, diagnostics,
               [this](std::string_view name) { return ProgramFile(name); },
               [this](std::string_view name) { return DataFile(name); }}};
  Chat chat;
  Props props;
  Video video;
  Results results;
  Spectator spectator;
  Router router;
  BetweenHands betweenHands;
  TableEntry tableEntry;
  WindowShell windowShell;
  KeyboardPlay keyboard{{scene, view, input, st, play, diagnostics}};

 private:
  template <typename F>
  void Guard(F&& f) {
    if (Ended()) return;
    // A handler whose table was reset while it waited simply stops.
    RunGuarded(f, [&](const std::exception* e) { FailFromEntry(Reason(e)); },
               [&](const ProgramEnd& end) { Finish(end); });
  }
  // Guard, and the window repaints what the step changed.
  template <typename F>
  void GuardAndRepaint(F&& f) {
    Guard([&] {
      f();
      ports.window.SceneChanged();
    });
  }
  void FailFromEntry(const std::string& why);
  void Finish(const ProgramEnd& end);
  void Shutdown();
  void Start(std::string_view commandLine, const LaunchParams* preset);
  matchlog::Header LogHeader() const;
  bool TakeFrame(const wire::Received& f);
  int frameDepth_ = 0;
  void BuildLoginFrame();
  void WireLink();
  // Which handler takes which instruction, on the player side and on the spectator side.
  void WireRoutes();
  void WireHandCycle();
  void LinkSilent();
  void LinkLost();
  void CreateDialogs();
  void LoginAgain();
  // Minimizes the client and gives the lobby its window back, or ends without a lobby.
  void BackToLobby();
  void ChooseGeometry();
  void ReadVideoSetting();
  void ConnectDirect();
  void WireReconnection();
  // One reconnection attempt.
  void StartReconnect();
  // A refused proxy handshake; ends the program unless a reconnection goes on.
  void ProxyRefused(const char* failure);
  // After each login run: a first login that finds no server is given up after a while.
  void LoginRunDone(bool sent);
  bool proxyConnecting_ = false;
  int unsentLoginRuns_ = 0;
  bool behind_ = false;
  // Where the receive ring stood when a lost link last waited on it, and for how many ticks.
  std::size_t lostAtRead_ = static_cast<std::size_t>(-1);
  int lostWaits_ = 0;

  bool shutDown_ = false;
};

}  // namespace orvl

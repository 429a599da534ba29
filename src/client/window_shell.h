#pragma once
// The main window around the game: the bar of nine buttons, the keys, the caption buttons,
// the pointer on the table surface and the small windows the bar opens.
#include <functional>
#include <string>
#include <string_view>

#include "platform/ports.h"

namespace orvl {
class BetweenHands;
class Chat;
class Diagnostics;
class HandCycle;
class Input;
class Lifecycle;
class Play;
class Props;
class Results;
class Sound;
struct LaunchParams;
struct TableState;
namespace table {
class Scene;
class TableView;
}  // namespace table

class WindowShell {
 public:
  // The bar and the keys open the subsystems' windows and pass keys on to them.
  struct Deps {
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    TableState& st;
    Ports ports;
    const LaunchParams& params;
    Play& play;
    Chat& chat;
    Props& props;
    Results& results;
    Sound& sound;
    BetweenHands& betweenHands;
    Lifecycle& lifecycle;
    const Diagnostics& diagnostics;
    const int& frmExit;
    std::function<void()> OpenExitDialog;
    // The table is left for the lobby, or the program ends when there is none.
    std::function<void()> LeaveForLobby;
    HandCycle& handCycle;
  };
  explicit WindowShell(Deps deps) : c_(std::move(deps)) {}

  // Registers the bar's, the surface's and the keys' handlers (after the layout).
  void Setup();

  // Bar buttons 0..8: pointer over it, and a click.
  void BarHover(int k);
  void BarClick(int k);
  void UnlightBar();

  // Caption buttons of the painted frame.
  void CloseButtonReleased();
  void CloseButtonClicked();
  void MinimiseButtonClicked();
  // The drag strip was pressed: the small windows get out of the way.
  void CaptionDragStarted();

  // The window was restored after being minimised.
  void WindowRestored();

  bool KeyDown(int key, bool alt);
  // F1 on the table: hides the client and plays the turn out (also after too many timeouts).
  void F1OnSurface();

  // The advertisement shows once its page has loaded, and never after a failed one; a
  // panel that fails is hidden.
  void WebPanelLoaded(WebPanel panel);
  void WebPanelFailed(WebPanel panel);

  // Small windows by the index their owner keeps: shown, hidden.
  void ShowForm(int form, bool shown);
  bool FormShown(int form) const;

  bool CaptionHover = false;
  bool AltDown = false, CDown = false;
  bool AdFailed = false;

  // Where the game centre's site lives; the rules page is a path below it.
  std::string SiteBase;

  // Hooks of subsystems that own the windows the bar opens.
  std::function<void()> toggleChat, showChat, sendChatNow, toggleScore, toggleHero,
      toggleSettings, hideInformation;

 private:
  void StartOrContinue();
  void HideKey();
  void ToggleExitDialog();
  void HidePopups(bool includingExit);
  int StartPicture(bool lit) const;
  void PropsBankClosed();

  Deps c_;
};

}  // namespace orvl

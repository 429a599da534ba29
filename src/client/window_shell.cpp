/*
 * Wires the nine-button bar, the felt, the wealth tip, the seat cards and the window's keys to
 * actions in other components. Setup attaches mouse handlers through Input::On and chains KeyDown
 * behind the key handler installed before it. Bar lighting lives in view.AnNiuLit: hovering a
 * button lights it, and moving over the felt unlights them all. Several actions go through
 * std::function members that are called only when set; Setup fills toggleScore, toggleHero and
 * hideInformation itself. AltDown and CDown carry the Alt+C pair across key events.
 */
#include "client/window_shell.h"

#include "chat/chat.h"
#include "game/play.h"
#include "platform/hand_cycle.h"
#include "platform/lifecycle.h"
#include "props/props.h"
#include "protocol/between_hands.h"
#include "results/results.h"
#include "sound/sound.h"
#include "state/command_line.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"

namespace orvl {

namespace {
// Indexed by bar button 0..8, the same numbering as BarClick's cases.
constexpr const char* kTooltips[9] = {
    "发送信息，快捷键为回车键", "点击打开聊天窗口",     "点击开始新一局游戏",
    "游戏的基本设置",           "最小化窗口，快捷键为F1", "可以查看当前牌局详细结果",
    "可以查看本次游戏的所有牌局详细结果", "点击这里了解游戏规则", "退出游戏"};
// Appended to SiteBase, which Setup fills from the server host when it is empty.
constexpr const char* kRulesPath = "/gameinfo/orvl/index.php";
constexpr int kKeyC = 'C';

// AnNiuIds entries of button k: normal, highlighted (button 2 picks start or continue).
int NormalEntry(int k) { return k < 3 ? 2 * k : 2 * k + 2; }
}  // namespace

void WindowShell::Setup() {
  auto& v = c_.view;
  for (int k = 0; k < 9; ++k) {
    auto id = v.AnNiu.at(static_cast<std::size_t>(k));
    c_.scene[id].tooltip = kTooltips[k];
    c_.scene[id].cursor = table::Cursor::Hand;
    // Only a left press clicks; entering lights the button whatever its state.
    c_.input.On(id, {.down = [this, k](MouseButton b, int, int) {
                       if (b == MouseButton::Left) BarClick(k);
                     },
                     .enter = [this, k] { BarHover(k); }});
  }
  // A left press on the felt closes every popup, the exit dialog included; a right release passes.
  c_.input.On(v.Pic1, {.down = [this](MouseButton b, int, int) {
                         if (b == MouseButton::Left) HidePopups(true);
                       },
                       .up = [this](MouseButton b) {
                         if (b == MouseButton::Right) c_.play.OnRightPass();
                       },
                       .move = [this](int x, int y) {
                         // Move coordinates arrive relative to the felt and are shifted by its
                         // origin into scene coordinates.
                         const auto felt = c_.scene[c_.view.Pic1].rect;
                         c_.diagnostics.BestEffort([&] { UnlightBar(); });
                         c_.diagnostics.BestEffort([&] { c_.play.OnFeltHover(felt.x + x, felt.y + y); });
                         c_.diagnostics.BestEffort([&] {
                           if (hideInformation) hideInformation();
                         });
                       }});
  // The wealth multiple tells its value when pointed at.
  for (auto id : {v.Imgwealth, v.lbwealth}) {
    c_.input.On(id, {.enter = [this] {
                  auto& view = c_.view;
                  // With no multiple the tooltip is left as it was.
                  if (c_.st.WealthMultiple == 0) return;
                  const std::string tip = "财富加倍 ×" + c_.scene[view.lbwealth].caption;
                  c_.scene[view.Imgwealth].tooltip = c_.scene[view.lbwealth].tooltip = tip;
                  c_.scene.MarkDirty();
                }});
  }
  // The information card follows the pointer over a seat's portrait and labels.
  for (std::size_t i = 0; i < 4; ++i) {
    for (auto id : {v.Tou[i], v.Nid[i], v.Cash[i], v.Level[i]}) {
      // Each of a seat's four elements shows that seat's card; moving back over the felt hides it.
      c_.input.On(id, {.enter = [this, i] {
                    c_.diagnostics.BestEffort([&] { c_.results.ShowInformation(static_cast<int>(i)); });
                  }});
    }
  }
  toggleScore = [this] { c_.results.ToggleScoreBoard(); };
  toggleHero = [this] { c_.results.ToggleHeroBoard(); };
  hideInformation = [this] { c_.results.HideInformation(); };
  auto previous = c_.input.key;
  c_.input.key = [this, previous](int key, bool alt) {
    if (previous && previous(key, alt)) return true;
    return KeyDown(key, alt);
  };
  // An explicit SiteBase is kept.
  if (SiteBase.empty()) SiteBase = "http://" + c_.params.ServerHost;
}

int WindowShell::StartPicture(bool lit) const {
  const bool start = c_.st.FreshMatch && c_.st.juNum <= 0;
  // Entries 4/5 are the start picture (normal/lit) and 6/7 the continue picture.
  return c_.view.ids.AnNiuIds.at((start ? 4 : 6) + (lit ? 1 : 0));
}

void WindowShell::BarHover(int k) {
  auto& v = c_.view;
  auto i = static_cast<std::size_t>(k);
  // The picture reloads only when the lit state changes; the tooltip is set on every hover.
  if (!v.AnNiuLit.at(i)) {
    v.AnNiuLit[i] = true;
    const int pic = k == 2 ? StartPicture(true) : v.ids.AnNiuIds.at(NormalEntry(k) + 1);
    v.LoadResourceImage(pic, v.AnNiu.at(i));
  }
  c_.scene[v.AnNiu.at(i)].tooltip = kTooltips[k];
}

void WindowShell::UnlightBar() {
  auto& v = c_.view;
  for (std::size_t k = 0; k < 9; ++k) {
    if (!v.AnNiuLit[k]) continue;
    v.AnNiuLit[k] = false;
    // Example: button 3 uses entry 8 normal and 9 lit; buttons 0..2 use 0, 2, 4, leaving 4..7 to
    // button 2's two pictures.
    const int pic = k == 2 ? StartPicture(false) : v.ids.AnNiuIds.at(NormalEntry(static_cast<int>(k)));
    v.LoadResourceImage(pic, v.AnNiu[k]);
  }
}

void WindowShell::PropsBankClosed() {
  c_.props.BankClosed();
}

bool WindowShell::FormShown(int form) const { return c_.scene.form(form).visible; }

void WindowShell::ShowForm(int form, bool shown) {
  c_.scene.form(form).visible = shown;
  c_.scene.MarkDirty();
}

void WindowShell::HidePopups(bool includingExit) {
  // Caption drags pass false, so the exit dialog stays open then.
  for (int f : {c_.chat.frmChat, c_.chat.frmPhrase, c_.results.score.form, c_.results.hero.form,
                c_.sound.frmSetting})
    ShowForm(f, false);
  if (includingExit) ShowForm(c_.frmExit, false);
}

void WindowShell::ToggleExitDialog() {
  // The bank closes on every toggle, opening or closing.
  PropsBankClosed();
  if (FormShown(c_.frmExit)) {
    ShowForm(c_.frmExit, false);
  } else {
    c_.OpenExitDialog();
  }
}

void WindowShell::BarClick(int k) {
  switch (k) {
    case 0:
      if (sendChatNow) sendChatNow();
      break;
    case 1:
      if (toggleChat) toggleChat();
      break;
    case 2: StartOrContinue(); break;
    case 3:
      if (toggleSettings) toggleSettings();
      PropsBankClosed();
      break;
    case 4:
      // The phrase form is not in this list; HideKey below hides chat and phrase itself and
      // minimises again.
      c_.ports.window.Minimize();
      for (int f : {c_.results.hero.form, c_.results.score.form, c_.chat.frmChat,
                    c_.sound.frmSetting})
        ShowForm(f, false);
      HideKey();
      break;
    case 5:
      if (toggleScore) toggleScore();
      PropsBankClosed();
      break;
    case 6:
      if (toggleHero) toggleHero();
      PropsBankClosed();
      break;
    case 7: c_.ports.web.OpenExternal(SiteBase + kRulesPath); break;
    case 8: ToggleExitDialog(); break;
    default: break;
  }
}

void WindowShell::StartOrContinue() {
  auto& st = c_.st;
  auto& v = c_.view;
  ShowForm(c_.results.hero.form, false);
  ShowForm(c_.results.score.form, false);
  // After a cancelled game-over window the button leaves for the lobby instead.
  if (st.GameOverShown) {
    c_.LeaveForLobby();
    return;
  }
  // AnNiuPressed[2] stops a second press until LoginAgain clears it.
  if (v.AnNiuPressed.at(2)) return;
  st.FreshMatch = false;
  // The continue picture stays until the next login resets it.
  v.LoadResourceImage(v.ids.AnNiuIds.at(6), v.AnNiu.at(2));
  c_.scene.Show(v.OK[0]);
  c_.scene.BringToFront(v.OK[0]);
  c_.betweenHands.ContinueBeat.running = false;
  c_.scene.Hide(v.Time_Img);
  c_.scene.Hide(v.Number);
  v.AnNiuPressed[2] = true;
  // The hand cycle moves on before the continue is sent.
  c_.handCycle.NextHandOnce();
  c_.betweenHands.SendContinue();
}

void WindowShell::HideKey() {
  // The window's own F1: hide and let the lobby come back.
  c_.props.KeyDown(kKeyF1);
  c_.st.Hidden = true;
  if (hideInformation) hideInformation();
  ShowForm(c_.chat.frmChat, false);
  ShowForm(c_.chat.frmPhrase, false);
  c_.ports.window.Minimize();
  c_.lifecycle.MinimizeLobby();
}

void WindowShell::F1OnSurface() {
  auto& st = c_.st;
  st.Hidden = true;
  if (hideInformation) hideInformation();
  for (int f : {c_.chat.frmChat, c_.sound.frmSetting, c_.frmExit, c_.results.hero.form,
                c_.results.score.form})
    ShowForm(f, false);
  c_.props.KeyDown(kKeyF1);
  // TurnSeconds is zeroed here; WindowRestored puts 8 back when the window was hidden.
  st.TurnSeconds = 0;
  c_.ports.window.Minimize();
  c_.lifecycle.MinimizeLobby();
}

bool WindowShell::KeyDown(int key, bool alt) {
  if (key == kKeyF1) {
    AltDown = CDown = false;
    // The window's own F1 leaves the turn's clock alone; the table's plays the turn out.
    if (c_.input.keyPlace() == Input::KeyPlace::Window)
      HideKey();
    else
      F1OnSurface();
    return true;
  }
  // Every code above kKeyF1 up to kKeyF6 goes to props.
  if (key > kKeyF1 && key <= kKeyF6) {
    c_.props.KeyDown(key);
    return true;
  }
  if (key == kKeyEscape) {
    AltDown = CDown = false;
    ToggleExitDialog();
    return true;
  }
  // Alt and C, in either order: the chat history comes up. Any other key breaks the pair.
  if (key == kKeyAlt) {
    AltDown = true;
  } else if (key == kKeyC) {
    CDown = true;
  } else {
    AltDown = CDown = false;
    return false;
  }
  (void)alt;
  // Example: Alt sets AltDown and is not consumed; C then sets CDown, both hold, the history opens
  // and C is consumed.
  if (!AltDown || !CDown) return false;
  AltDown = CDown = false;
  if (showChat) showChat();
  return true;
}

void WindowShell::WebPanelLoaded(WebPanel panel) {
  // Only the advert panel moves, and never once it has failed.
  if (panel != WebPanel::Advert || AdFailed) return;
  auto& sc = c_.scene;
  const auto bird = sc[c_.view.Bird].rect;
  // Placed two pixels inside the Bird picture's corner.
  sc.Move(c_.view.WebBrowser1, bird.x + 2, bird.y + 2);
  sc.BringToFront(c_.view.WebBrowser1);
  sc.Show(c_.view.WebBrowser1);
  c_.diagnostics.BestEffort([&] { c_.ports.web.SetVisible(panel, true); });
}

void WindowShell::WebPanelFailed(WebPanel panel) {
  if (panel == WebPanel::Advert) {
    // AdFailed is never cleared here, so later loads of the advert are ignored.
    AdFailed = true;
    c_.scene.Hide(c_.view.WebBrowser1);
  }
  c_.diagnostics.BestEffort([&] { c_.ports.web.SetVisible(panel, false); });
}

// Releasing the close button acts as the history button, the click after it as exit.
void WindowShell::CloseButtonReleased() { BarClick(6); }

void WindowShell::CloseButtonClicked() { BarClick(8); }

void WindowShell::MinimiseButtonClicked() { c_.ports.window.Minimize(); }

void WindowShell::CaptionDragStarted() { HidePopups(false); }

void WindowShell::WindowRestored() {
  auto& st = c_.st;
  c_.diagnostics.BestEffort([&] { c_.ports.window.BringToTop(); });
  if (st.Hidden) {
    // The turn clock gets 8 only when the window had been hidden by F1.
    st.TurnSeconds = 8;
    st.Hidden = false;
  }
  c_.scene.RequestFocus(c_.view.Chat);
  c_.lifecycle.MinimizeLobby();
  // The timeout count restarts on every restore.
  st.TimeoutCount = 0;
  c_.props.WindowMoved();
}

}  // namespace orvl

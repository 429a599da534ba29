// Between hands: the continue countdown, the server's table control, departures, the game
// over notice and the ready marks.
#include <ctime>

#include "client/client.h"
#include "protocol/dispatcher.h"
#include "protocol/elements.h"
#include "protocol/routes.h"
#include "wire/gbk.h"

namespace orvl {

namespace {
// Countdown colours: red below six seconds, green otherwise.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr const char* kSpectatorEnd = "有用户退出，旁观结束！";

// Reads four bytes at offset at as a little-endian unsigned value; bytes 0x10 0x00 0x00 0x00 give
// 16.
std::uint32_t LE32(const wire::Frame& m, std::size_t at) {
  return static_cast<std::uint32_t>(wire::GetLE(std::span<const std::uint8_t>(m), at, 4));
}
}  // namespace

// Time of day without padding: 45296 seconds gives 12:34:56.
std::string Dispatcher::ClockText() {
  const int s = c_.ports.system.SecondsOfDay();
  return std::to_string(s / 3600 % 24) + ":" + std::to_string(s / 60 % 60) + ":" +
         std::to_string(s % 60);
}

// The game-over window with its text, centred over the main window and on top.
void Dispatcher::ShowNoticeWindow(const std::string& text) {
  // Nothing is shown when there is no game-over form, marked by an index below 0.
  if (c_.frmOtherExit < 0) return;
  c_.ShowGameOver(text);
  auto& form = c_.scene.form(c_.frmOtherExit);
  const auto& g = c_.geometry;
  // The form is centred on the main window. A 400-wide form over an 800-wide window at x 100 lands
  // at 100 + 200 = 300, and y is worked out the same way.
  form.rect.x = g.windowX + (g.windowW - form.rect.w) / 2;
  form.rect.y = g.windowY + (g.windowH - form.rect.h) / 2;
  form.topmost = true;
  c_.scene.MarkDirty();
}

void Dispatcher::LayoutShuffle() {
  auto& sc = c_.scene;
  // At TableScale 1 the banner sits at (136, 520) with the label 6 pixels lower.
  const int x = table::Round(136 * c_.TableScale), y = table::Round(520 * c_.TableScale);
  elements::MoveTo(sc, "ImgShuffle", x, y);
  elements::MoveTo(sc, "LblShuffle", x, y + table::Round(6 * c_.TableScale));
  elements::Caption(sc, "LblShuffle", "正在随机换座中..");
  // An empty AdPage means no page is loaded.
  if (!AdPage.empty()) c_.BestEffort([&] { c_.ports.web.Navigate(WebPanel::Shuffle, AdPage); });
}

void Dispatcher::ShowShuffle() {
  elements::Show(c_.scene, "ImgShuffle", true, true);
  elements::Show(c_.scene, "LblShuffle", true, true);
  // Banner and label are shown every time; the web panel only when AdPage is set.
  if (!AdPage.empty()) c_.BestEffort([&] { c_.ports.web.SetVisible(WebPanel::Shuffle, true); });
}

void Dispatcher::HideShuffle() {
  elements::Hide(c_.scene, "ImgShuffle");
  elements::Hide(c_.scene, "LblShuffle");
  // The panel is hidden whether or not a page was set.
  c_.BestEffort([&] { c_.ports.web.SetVisible(WebPanel::Shuffle, false); });
}

void Dispatcher::ClearSeat(int k, bool full) {
  auto& st = c_.st;
  auto& sc = c_.scene;
  const auto kk = static_cast<std::size_t>(k);
  // Elements are found by base name plus seat index. The light form empties the ready mark,
  // picture, three captions, name and profile.
  elements::Hide(sc, elements::Indexed("OK", k));
  elements::Picture(sc, elements::Indexed("Tou", k), 0);
  for (const char* label : {"Nid", "Cash", "Level"})
    elements::Caption(sc, elements::Indexed(label, k), "");
  st.custom.at(kk).name.clear();
  st.userinfo.at(kk).ClearProfile();
  if (!full) return;
  // PrevNames is indexed k - 1, so the full form needs k in 1..3.
  st.PrevNames.at(kk - 1).clear();
  auto& props = c_.props;
  // The plug-in is told to clear the user only while its state is above 0 and an object exists.
  if (props.Prop_GameDllState > 0 && props.plugin)
    c_.BestEffort([&] { props.plugin->ClearUser(k); });
  // With a wealth multiple, the seat's base is zeroed and the minimum shown; otherwise the wealth
  // badge is hidden.
  if (st.isWealthMutiple != 0) {
    st.WealthBase.at(kk) = 0;
    ShowWealthMin(true);
  } else {
    elements::Hide(sc, "Imgwealth");
    elements::Hide(sc, "lbwealth");
  }
  route::VideoCloseWindow(c_, k);
}

void Dispatcher::SendContinue() {
  auto& st = c_.st;
  wire::Instruction ins;
  ins.number = 16;
  ins.seat = st.custom[0].seat;
  // value[3] = 1 is the continue reply, carrying the local seat's number.
  ins.value = {0, 0, 0, 1};
  c_.link.SendFrame(ins);
  // With an ask laid out and a shuffle requested, all seats reset to 0 and the shuffle notice
  // shows once.
  if (ContinueAsked && ShuffleSeats) {
    for (auto& p : st.custom) p.seat = 0;
    LayoutShuffle();
    ShowShuffle();
    ContinueAsked = false;
    ShuffleShown = true;
  }
}

void Dispatcher::ContinueTick() {
  auto& sc = c_.scene;
  // One second comes off per call: from 15 the digit shows 14 down to 0, red from 5 on. The colour
  // is set only when a Number element is found.
  if (ContinueCountdown > 0) {
    --ContinueCountdown;
    elements::Caption(sc, "Number", std::to_string(ContinueCountdown));
    auto id = sc.Find("Number");
    if (id != table::kNoElem) sc[id].foreColor = ContinueCountdown < 6 ? kRed : kGreen;
    return;
  }
  elements::Hide(sc, "Number");
  elements::Hide(sc, "Time_Img");
  route::HideScoreBoard(c_);
  // A table not yet cleared is cleared here, the start button shows continue and button 2 is
  // locked.
  if (!c_.st.TableCleared) {
    route::StartButtonShowsContinue(c_);
    route::LockButton(c_, 2, true);
    route::TableReset(c_);
    c_.st.TableCleared = true;
  }
  SendContinue();
  ContinueBeat.running = false;
}

void Dispatcher::OnTableControl(const wire::Received& f) {
  auto& st = c_.st;
  auto& link = c_.link;
  auto& sc = c_.scene;
  const auto& info = f;
  const auto& msg = f.bytes;
  const double s = c_.TableScale;

  // value[3] chooses the case: 0 ask to continue, 2 game starts, 1 players left, anything else
  // coins short.
  switch (info.value[3]) {
    case 0: {  // ask to continue
      // The layout happens once per arming; later asks only refresh the wealth.
      if (PromptArmed) {
        PromptArmed = false;
        st.InHand = false;
        if (!st.IsSpectator) {
          // Byte 11 = 1 asks for the seat shuffle.
          if (msg[11] == 1) ShuffleSeats = true;
          const auto w = elements::RectOf(sc, "Imgwealth");
          elements::MoveTo(sc, "Time_Img", w.x, w.y + table::Round(200 * s));
          const auto t = elements::RectOf(sc, "Time_Img");
          elements::MoveTo(sc, "Number", t.x + table::Round(48 * s), t.y + table::Round(5 * s));
          LayoutShuffle();
          ContinueAsked = true;
          if (info.value[2] == 1) {
            ShowShuffle();
            ShuffleShown = true;
          }
        }
      }
      // The wealth is refreshed unless value[2] is 1. The multiple from bytes 16..19 replaces only
      // a nonzero one, so 0 stays 0.
      if (info.value[2] != 1) {
        if (st.isWealthMutiple != 0) st.isWealthMutiple = static_cast<int>(LE32(msg, 16));
        const int w = st.isWealthMutiple;
        if (w != 0) {
          // w >= 100 uses font 13 at (54, 332) scaled, otherwise font 18 at (56, 329); at any
          // scale but 1, x moves a further 10 or 8.
          const bool wide = w >= 100;
          st.WealthShown = w;
          elements::Caption(sc, "lbwealth", std::to_string(w));
          elements::FontSize(sc, "lbwealth", wide ? 13 : 18);
          int x = table::Round((wide ? 54 : 56) * s), y = table::Round((wide ? 332 : 329) * s);
          if (s != 1) x += wide ? 10 : 8;
          elements::MoveTo(sc, "lbwealth", x, y);
          elements::Show(sc, "Imgwealth");
          elements::Show(sc, "lbwealth");
        } else {
          elements::Hide(sc, "Imgwealth");
          elements::Hide(sc, "lbwealth");
        }
      }
      break;
    }
    case 2: {  // the game starts
      // info.seat holds the dealer's seat bit; only the first record with that bit is marked.
      const int dealer = info.seat;
      elements::Caption(sc, "Zhuang", WindChar(SeatIndex(dealer)));
      for (auto& p : st.custom) {
        if (p.seat == dealer) {
          p.isDealer = kTrue;
          break;
        }
      }
      // Only a minimized window is restored, and only when the table is not hidden.
      if (c_.ports.window.IsMinimized() && !st.Hidden) {
        c_.ports.window.Restore();
        c_.MinimizeLobby();
      }
      for (std::size_t v = 1; v < 4; ++v) st.PrevNames[v - 1] = st.custom[v].name;
      ReconnectKey = LE32(msg, wire::off::kReconnectKey);
      HideShuffle();
      PromptArmed = true;
      break;
    }
    case 1: {  // players left, the game ends
      // 15 has all bits set: nobody left.
      if (info.seat == 15) break;
      // Cleared bits are the leavers, and high ends on the highest of them: seat 12 (1100) gives
      // gone 3 and high 2.
      const int gone = ~info.seat & 15;
      int high = 8;
      while (!(gone & high)) high >>= 1;
      const int i = st.ViewSeat(high);
      ContinueBeat.running = false;
      st.InHand = false;
      st.GameOverShown = true;
      // If the local player is among the leavers, the props shut down, the socket closes and the
      // program ends.
      if (i == 0) {
        route::PropsShutdown(c_);
        c_.ports.socket.Close();
        c_.EndProgram(0);
      }
      st.TableCleared = false;
      std::string names;
      // Each leaver adds its name plus a comma and lowers OthersSeated; the three seats are then
      // cleared lightly.
      for (int k = 0; k < 4; ++k) {
        if (!(gone & BitValue(k))) continue;
        names += st.userinfo.at(static_cast<std::size_t>(st.ViewSeat(BitValue(k)))).name + ",";
        --st.OthersSeated;
      }
      for (int k = 1; k <= 3; ++k) ClearSeat(k, false);
      c_.view.SetStatusLine(0, names + "退出了游戏！ " + ClockText());
      c_.view.SetStatusLine(1, names + "请退出重新开始游戏.");
      route::ShowHeroBoard(c_);
      ShowNoticeWindow("玩家" + names + "退出了游戏！游戏结束！");
      c_.ports.socket.Close();
      c_.LeaveTable();
      if (st.IsSpectator) {
        c_.ports.window.MessageBox("提示", kSpectatorEnd);
        c_.EndProgram(0);
      }
      break;
    }
    default: {  // players lack coins, the game ends
      st.InHand = false;
      HideShuffle();
      ContinueAsked = ShuffleShown = false;
      // Cleared bits mark the seats short of coins. The local bit goes to me, and the rest form a
      // list whose last separator is cut by its byte length.
      const int short_ = ~info.seat & 15;
      const int own = st.custom[0].seat;
      std::string others, me;
      for (int k = 0; k < 4; ++k) {
        const int bit = BitValue(k);
        if (!(short_ & bit) || bit == own) continue;
        others += st.userinfo.at(static_cast<std::size_t>(st.ViewSeat(bit))).name + "，";
      }
      if (!others.empty()) others = "玩家" + others.substr(0, others.size() - std::string("，").size());
      if (own & short_) me = (others.empty() ? "" : "，") + st.custom[0].name;
      c_.view.SetStatusLine(0, others + me + "金币不够，退出游戏！");
      ContinueBeat.running = false;
      if (!c_.ports.window.IsMinimized()) route::ShowScoreBoard(c_);
      // Only the local player being short stops everything. The notice text is chosen by byte 11
      // masked with the own bit; then the props, login wait, reconnection flag, link watch, pump,
      // socket and keep-alive stop, and seats 1..3 are cleared fully.
      if (!me.empty()) {
        st.GameOverShown = true;
        ShowNoticeWindow((msg[11] & own) ? "您的金币不够，请更换房间或充值后继续游戏！"
                                         : "您的金币不够，请领取低保或充值后继续游戏！");
        route::PropsShutdown(c_);
        link.LoginPending.Clear();
        st.g_bCanRecon = false;
        link.WatchLink.Clear();
        link.StopPump();
        c_.ports.socket.Close();
        ContinueBeat.running = false;
        for (int k = 1; k <= 3; ++k) {
          st.TableCleared = false;
          --st.OthersSeated;
          ClearSeat(k);
        }
        c_.ports.scheduler.StopTimer(TimerId::KeepAlive);
        c_.LeaveTable();
      }
      ContinueBeat.running = false;
      st.InHand = st.TableCleared = false;
      if (st.IsSpectator) {
        c_.ports.window.MessageBox("提示", kSpectatorEnd);
        c_.EndProgram(0);
      }
      break;
    }
  }
}

void Dispatcher::OnPlayerLeft(const wire::Received& f) {
  auto& st = c_.st;
  auto& link = c_.link;
  auto& sc = c_.scene;
  HideShuffle();
  ContinueAsked = ShuffleShown = false;

  // Works on a copy, so the name byte can be corrected without changing the received frame.
  wire::Frame m = f.bytes;
  // The server sends the first character one code too high when byte 8 says so.
  if (m[8] == 1 && m[16] != 0) --m[16];
  // The name is the 16 bytes from offset 16.
  const std::string name = text::SingleByteText(std::span<const std::uint8_t>(m).subspan(16, 16));
  // A name equal to the local seat's ends the program.
  if (!name.empty() && name == st.custom[0].name) c_.EndProgram(0);

  for (int k = 1; k <= 3; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (name.empty() || name != st.custom[kk].name) continue;
    st.TableCleared = false;
    --st.OthersSeated;
    const std::string shown = st.userinfo[kk].name;
    ClearSeat(k);
    c_.view.SetStatusLine(0, shown + "退出了游戏 " + ClockText());
    c_.view.SetStatusLine(1, "");
  }
  auto& props = c_.props;
  // The props reinit runs at most once per arming, and only after a hand was played.
  if (props.Prop_GameDllState > 0 && st.HasPlayed && PropsReinitArmed) {
    PropsReinitArmed = false;
    route::PropsReinit(c_);
  }
  // Every seat number resets to 0.
  for (auto& p : st.custom) p.seat = 0;
  if (PromptArmed) {
    PromptArmed = false;
    route::LockButton(c_, 2, false);
    st.InHand = st.TableCleared = false;
    if (!st.IsSpectator) {
      ContinueBeat.running = true;
      // The countdown runs 1 second when hidden, 10 when byte 11 is 1, and 15 otherwise.
      ContinueCountdown = st.Hidden ? 1 : (m[11] == 1 ? 10 : 15);
      elements::Caption(sc, "Number", std::to_string(ContinueCountdown));
      elements::Show(sc, "Number", true, true);
      elements::Show(sc, "Time_Img", true, true);
    }
  }
  // Armed again in every case.
  PromptArmed = true;
  if (!c_.ports.scheduler.IsTimerRunning(TimerId::KeepAlive)) link.StartKeepAlive();
  if (st.IsSpectator) {
    c_.ports.window.MessageBox("提示", kSpectatorEnd);
    c_.EndProgram(0);
  }
}

void Dispatcher::OnGameOver(const wire::Received& f) {
  auto& st = c_.st;
  auto& link = c_.link;
  link.WatchLink.Clear();
  ContinueBeat.running = false;
  st.InHand = false;
  c_.Hold(2);
  // All four seat pictures go back to 0.
  for (int v = 0; v < 4; ++v) elements::Picture(c_.scene, elements::Indexed("Tou", v), 0);
  std::span<const std::uint8_t> m(f.bytes);
  // The notice text comes from the 200 bytes at offset 16, with the bytes from 216 on passed
  // alongside.
  ShowNoticeWindow(text::DoubleByteAwareText(m.subspan(16, 200), m.subspan(216)));
  st.GameOverShown = true;
  c_.LeaveTable();
  ContinueBeat.running = false;
  link.WatchLink.Clear();
  st.InHand = st.TableCleared = false;
  if (st.IsSpectator) {
    c_.ports.window.MessageBox("提示", kSpectatorEnd);
    c_.EndProgram(0);
  }
}

void Dispatcher::OnReadyMark(const wire::Received& f) {
  auto& st = c_.st;
  auto& sc = c_.scene;
  // value[3] = 1 carries a ready mark, with the player's 16-byte name at offset 16.
  if (f.value[3] == 1) {
    const std::string name =
        text::SingleByteText(std::span<const std::uint8_t>(f.bytes).subspan(16, 16));
    for (int k = 0; k < 4; ++k) {
      // Seats with no name caption are skipped.
      if (elements::CaptionOf(sc, elements::Indexed("Nid", k)).empty()) continue;
      if (st.custom[static_cast<std::size_t>(k)].name == name)
        elements::Show(sc, elements::Indexed("OK", k), true, true);
    }
  }
  // Once a hand has been played and all three other seats show ready, the table is reset and
  // marked cleared.
  if (st.HasPlayed && elements::Shown(sc, "OK(1)") && elements::Shown(sc, "OK(2)") &&
      elements::Shown(sc, "OK(3)")) {
    route::StartButtonShowsContinue(c_);
    route::TableReset(c_);
    st.TableCleared = true;
  }
}

}  // namespace orvl

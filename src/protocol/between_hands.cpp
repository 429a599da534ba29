/*
 * Handles what the table does between hands. Holds lets the receive ring keep a departure (21) or
 * the game over (22) waiting. OnTableControl splits instruction 16 by value[3] into four cases: an
 * ask to continue, the game start, players leaving and players short of coins. OnPlayerLeft,
 * OnGameOver and OnReadyMark take 21, 22 and 23. PromptArmed ties them together: LoginAnswered,
 * OnGameStarts and OnPlayerLeft set it, and the next ask-to-continue or departure uses it up to
 * lay out the countdown once. ContinueTick counts the seconds down and ends in SendContinue, while
 * OnHandStart releases held props frames, settles the last hand and runs the reset and wall phases
 * in that order.
 */
#include "protocol/between_hands.h"

#include "game/play.h"
#include "link/link.h"
#include "link/reconnection.h"
#include "platform/hand_cycle.h"
#include "platform/lifecycle.h"
#include "platform/waits.h"
#include "props/props.h"
#include "results/results.h"
#include "state/state.h"
#include "table/scene.h"
#include "table/view.h"
#include "video/video.h"
#include "wire/gbk.h"
#include "wire/views.h"

namespace orvl {

namespace {
// Countdown digit colours: red once fewer than six seconds are left, green before that.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr const char* kSpectatorEnd = "有用户退出，旁观结束！";
}  // namespace

bool BetweenHands::Holds(const wire::Received& f) {
  // While HoldDepartures is set, every departure is held, whoever is leaving; the keep-alive is
  // only started for another seat's frame, and only when its timer is not already running.
  if (f.number == 21 && c_.HoldDepartures) {
    // Another's leaving keeps the link alive meanwhile.
    if (f.seat != c_.st.custom[0].seat && !c_.ports.scheduler.IsTimerRunning(TimerId::KeepAlive))
      c_.link.StartKeepAlive();
    return true;
  }
  // A box draw ends by itself within seconds.
  return f.number == 22 && c_.props.SheetHeld();
}

void BetweenHands::LoginAnswered() {
  // A fresh login disarms the props reinit until the next hand start and arms the first
  // ask-to-continue layout.
  PropsReinitArmed = false;
  PromptArmed = true;
}

void BetweenHands::ProfileCame() {
  // Only when the shuffle notice is up are its banner and label hidden and both flags cleared; the
  // page panel is hidden either way.
  if (ShuffleShown) {
    c_.scene.Hide(c_.view.LblShuffle);
    c_.scene.Hide(c_.view.ImgShuffle);
    ContinueAsked = ShuffleShown = false;
  }
  c_.scene.Hide(c_.view.WebBrowser2);
  c_.diagnostics.BestEffort([&] { c_.ports.web.SetVisible(WebPanel::Shuffle, false); });
}

void BetweenHands::OnHandStart(const wire::Received& f) {
  auto& st = c_.st;
  auto& props = c_.props;
  // Props frames held back since the last hand go out now, from the local seat.
  auto release = [&](wire::Frame& held, bool holding) {
    // A zero number byte marks an empty slot, and a frame whose hold is still on stays put.
    // Sending stamps the local seat into it, and zeroing the number byte afterwards empties the
    // slot so the same frame cannot go out twice.
    if (held[wire::off::kNumberLo] == 0 || holding) return;
    held[wire::off::kSeat] = st.custom[0].seat;
    c_.link.SendRawFrame(held);
    held[wire::off::kNumberLo] = 0;
  };
  release(props.HeldSmoke, props.HoldSmoke);
  release(props.HeldSmokeFx, props.HoldSmokeFx);
  // Only the smoke hold is lifted here; HoldSmokeFx is not touched.
  props.HoldSmoke = false;
  c_.HoldDepartures = false;
  ShuffleSeats = false;
  st.HasPlayed = true;
  // Arms the once-per-hand props reinit that OnPlayerLeft checks.
  PropsReinitArmed = true;
  c_.CloseExitDialog();
  st.GameOverShown = false;
  // A server that did not wait for a box draw: the last hand's sheet comes now, so that hand
  // is settled and recorded before its tiles leave the table.
  props.SettleNow();
  // For a spectator, NextHand runs unconditionally and TableCleared is set before NextHandOnce
  // below is reached.
  if (st.IsSpectator) {
    c_.handCycle.NextHand();
    st.TableCleared = true;
    // No continue countdown takes the last hand's board down for a spectator: the new hand does.
    c_.results.HideScoreBoard();
  }
  // A server that starts the next hand before our countdown, start button or the others' ready
  // marks cleared the table would leave the last hand's tiles in the records.
  c_.handCycle.NextHandOnce();
  c_.play.BlinkOn.Set();
  st.InHand = true;
  for (table::ElemId ok : c_.view.OK) c_.scene.Hide(ok);
  // The hand counter goes up before the two phases run, ResetTable first and then BuildWall.
  ++st.juNum;
  c_.handCycle.Run(HandCycle::Phase::ResetTable);
  c_.handCycle.Run(HandCycle::Phase::BuildWall);
}

// Time of day as H:M:S without zero padding: 3725 seconds gives 1:2:5.
std::string BetweenHands::ClockText() {
  const int s = c_.ports.system.SecondsOfDay();
  return std::to_string(s / 3600 % 24) + ":" + std::to_string(s / 60 % 60) + ":" +
         std::to_string(s % 60);
}

void BetweenHands::LayoutShuffle() {
  auto& sc = c_.scene;
  const auto& v = c_.view;
  // The banner scales with the table: at TableScale 1 it sits at (136, 520) with the label at 526;
  // at 1.5 it is at (204, 780) with the label 9 lower.
  const int x = table::Round(136 * c_.TableScale), y = table::Round(520 * c_.TableScale);
  sc.Move(v.ImgShuffle, x, y);
  sc.Move(v.LblShuffle, x, y + table::Round(6 * c_.TableScale));
  // The page sits right under the banner, as wide and twice as high.
  const auto banner = sc[v.ImgShuffle].rect;
  sc.Place(v.WebBrowser2, {banner.x, banner.y + banner.h, banner.w, 2 * banner.h});
  sc.SetCaption(v.LblShuffle, "正在随机换座中..");
  // With no page set nothing is loaded, and ShowShuffle then shows only the banner and label.
  if (!shufflePage_.empty()) c_.diagnostics.BestEffort([&] { c_.ports.web.Navigate(WebPanel::Shuffle, shufflePage_); });
}

void BetweenHands::ShowShuffle() {
  // Banner and label always come to the front; the web panel joins them only when a page was set.
  for (table::ElemId id : {c_.view.ImgShuffle, c_.view.LblShuffle}) {
    c_.scene.Show(id);
    c_.scene.BringToFront(id);
  }
  if (shufflePage_.empty()) return;
  c_.scene.Show(c_.view.WebBrowser2);
  c_.scene.BringToFront(c_.view.WebBrowser2);
  c_.diagnostics.BestEffort([&] { c_.ports.web.SetVisible(WebPanel::Shuffle, true); });
}

void BetweenHands::HideShuffle() {
  c_.scene.Hide(c_.view.ImgShuffle);
  c_.scene.Hide(c_.view.LblShuffle);
  c_.scene.Hide(c_.view.WebBrowser2);
  c_.diagnostics.BestEffort([&] { c_.ports.web.SetVisible(WebPanel::Shuffle, false); });
}

void BetweenHands::ClearSeat(int k, bool full) {
  auto& st = c_.st;
  auto& sc = c_.scene;
  const auto& v = c_.view;
  const auto kk = static_cast<std::size_t>(k);
  if (full) c_.video.DropSeatVideo(k);
  sc.Hide(v.OK.at(kk));
  sc.SetPicture(v.Tou.at(kk), 0);
  for (table::ElemId label : {v.Nid.at(kk), v.Cash.at(kk), v.Level.at(kk)})
    sc.SetCaption(label, "");
  st.custom.at(kk).name.clear();
  st.userinfo.at(kk).ClearProfile();
  if (!full) return;
  // PrevNames holds one entry per other seat at index k - 1, so the full form needs k in 1..3.
  st.PrevNames.at(kk - 1).clear();
  c_.props.ClearSeat(k);
  // With a wealth multiple in force, the seat's base resets and the minimum is redrawn; with none,
  // the wealth image and label are hidden.
  if (st.WealthMultiple != 0) {
    st.WealthBase.at(kk) = 0;
    c_.view.ShowWealthMin(true);
  } else {
    sc.Hide(v.Imgwealth);
    sc.Hide(v.lbwealth);
  }
  c_.video.CloseWindow(k);
}

void BetweenHands::SendContinue() {
  auto& st = c_.st;
  wire::Instruction ins;
  ins.number = 16;
  ins.seat = st.custom[0].seat;
  // value[3] = 1 marks the continue reply, sent under the local seat number.
  ins.value = {0, 0, 0, 1};
  c_.link.SendFrame(ins);
  // This runs only when an ask-to-continue was laid out and the server asked for a shuffle. Every
  // seat number resets to 0 for reassignment and the notice shows; clearing ContinueAsked stops a
  // second press from showing it again.
  if (ContinueAsked && ShuffleSeats) {
    for (auto& p : st.custom) p.seat = 0;
    LayoutShuffle();
    ShowShuffle();
    ContinueAsked = false;
    ShuffleShown = true;
  }
}

void BetweenHands::ContinueTick() {
  auto& sc = c_.scene;
  const auto& v = c_.view;
  // Each tick takes one second off and redraws the digit: from 15 the shown values run 14 down to
  // 0, turning red at 5. Only the tick that finds 0 acts.
  if (ContinueCountdown > 0) {
    --ContinueCountdown;
    sc.SetCaption(v.Number, std::to_string(ContinueCountdown));
    sc[v.Number].foreColor = ContinueCountdown < 6 ? kRed : kGreen;
    return;
  }
  sc.Hide(v.Number);
  sc.Hide(v.Time_Img);
  c_.results.HideScoreBoard();
  // If neither the ready marks nor a spectator's hand start cleared the table yet, it is cleared
  // now, and the start button shows continue and is marked pressed.
  if (!c_.st.TableCleared) {
    c_.view.StartButtonShowsContinue();
    c_.view.AnNiuPressed[2] = true;
    c_.handCycle.NextHand();
    c_.st.TableCleared = true;
  }
  SendContinue();
  ContinueBeat.running = false;
}

void BetweenHands::OnTableControl(const wire::Received& f) {
  // value[3] chooses the case: 0 ask to continue, 2 game starts, 1 players left, any other value
  // coins short.
  switch (f.value[3]) {
    case 0: OnContinueAsked(f); break;
    case 2: OnGameStarts(f); break;
    case 1: OnPlayersLeft(f); break;
    default: OnCoinsShort(f); break;
  }
}

// A watched table that loses a player ends the spectator's program.
void BetweenHands::EndIfSpectator() {
  if (!c_.st.IsSpectator) return;
  c_.ports.window.MessageBox("提示", kSpectatorEnd);
  c_.lifecycle.EndProgram(0);
}

// Value 3 of instruction 16 = 0: the server asks to continue.
void BetweenHands::OnContinueAsked(const wire::Received& f) {
  auto& st = c_.st;
  auto& sc = c_.scene;
  const auto& view = c_.view;
  const frames::TableControl control{f};
  const double s = c_.TableScale;
  // PromptArmed makes the layout happen once per arming; further asks before the next arming only
  // refresh the wealth.
  if (PromptArmed) {
    PromptArmed = false;
    st.InHand = false;
    if (!st.IsSpectator) {
      // The shuffle request is remembered. The notice shows at once only when value[2] is 1;
      // otherwise SendContinue shows it.
      if (control.Shuffle()) ShuffleSeats = true;
      const auto w = sc[view.Imgwealth].rect;
      sc.Move(view.Time_Img, w.x, w.y + table::Round(200 * s));
      const auto t = sc[view.Time_Img].rect;
      sc.Move(view.Number, t.x + table::Round(48 * s), t.y + table::Round(5 * s));
      LayoutShuffle();
      ContinueAsked = true;
      if (f.value[2] == 1) {
        ShowShuffle();
        ShuffleShown = true;
      }
    }
  }
  // A frame with value[2] = 1 carries no wealth refresh. A multiple of 0 stays 0, because only a
  // table already using one takes the new value.
  if (f.value[2] != 1) {
    if (st.WealthMultiple != 0) st.WealthMultiple = control.WealthMultiple();
    const int w = st.WealthMultiple;
    if (w != 0) {
      // Three-digit multiples use the smaller font and spot. At scale 1, w = 150 puts the label at
      // (54, 332) in size 13, and w = 20 puts it at (56, 329) in size 18; any other scale adds 10
      // or 8 more to x.
      const bool wide = w >= 100;
      c_.view.SetShownWealth(w);
      sc[view.lbwealth].fontSize = wide ? 13 : 18;
      sc.MarkDirty();
      int x = table::Round((wide ? 54 : 56) * s), y = table::Round((wide ? 332 : 329) * s);
      if (s != 1) x += wide ? 10 : 8;
      sc.Move(view.lbwealth, x, y);
      sc.Show(view.Imgwealth);
      sc.Show(view.lbwealth);
    } else {
      sc.Hide(view.Imgwealth);
      sc.Hide(view.lbwealth);
    }
  }
}

// 2: the game starts.
void BetweenHands::OnGameStarts(const wire::Received& f) {
  auto& st = c_.st;
  auto& sc = c_.scene;
  const auto& view = c_.view;
  const int dealer = f.seat;
  // f.seat holds the dealer's seat bit. The dealer caption shows its wind, and only the first seat
  // record with that bit is marked dealer.
  sc.SetCaption(view.Zhuang, WindChar(SeatIndex(dealer)));
  for (auto& p : st.custom) {
    if (p.seat == dealer) {
      p.isDealer = kTrue;
      break;
    }
  }
  // A minimized or maximized window is restored for the game unless the table runs hidden; the
  // lobby is then minimized and the window raised.
  if ((c_.ports.window.IsMinimized() || c_.ports.window.IsMaximized()) && !st.Hidden) {
    c_.ports.window.Restore();
    c_.lifecycle.MinimizeLobby();
    c_.diagnostics.BestEffort([&] { c_.ports.window.BringToTop(); });
  }
  // The three other seats' names are kept in PrevNames, indexed v - 1.
  for (std::size_t v = 1; v < 4; ++v) st.PrevNames[v - 1] = st.custom[v].name;
  ReconnectKey = frames::TableControl{f}.ReconnectKey();
  HideShuffle();
  PromptArmed = true;
}

// 1: players left, the game ends.
void BetweenHands::OnPlayersLeft(const wire::Received& f) {
  auto& st = c_.st;
  // 15 has all four bits set: nobody left, so nothing changes.
  if (f.seat == 15) return;
  // Cleared bits in f.seat mark who left. For seat 10 (1010), gone is 5 (0101); high starts at 8
  // and halves until it meets a set bit, here 4, the highest seat that left.
  const int gone = ~f.seat & 15;
  int high = 8;
  while (!(gone & high)) high >>= 1;
  const int i = st.ViewSeat(high);
  ContinueBeat.running = false;
  st.InHand = false;
  st.GameOverShown = true;
  // When that seat is the local view seat, the spectator notice comes first if watching, then the
  // props shut down, the socket closes and the program ends.
  if (i == 0) {
    EndIfSpectator();
    c_.props.Shutdown();
    c_.ports.socket.Close();
    c_.lifecycle.EndProgram(0);
  }
  st.TableCleared = false;
  std::string names;
  // Each leaver adds its name plus a comma and lowers OthersSeated by one; the three seats are
  // then cleared in the light form.
  for (int k = 0; k < 4; ++k) {
    if (!(gone & BitValue(k))) continue;
    names += st.userinfo.at(static_cast<std::size_t>(st.ViewSeat(BitValue(k)))).name + ",";
    --st.OthersSeated;
  }
  for (int k = 1; k <= 3; ++k) ClearSeat(k, false);
  c_.view.SetStatusLine(0, names + "退出了游戏！ " + ClockText());
  c_.view.SetStatusLine(1, names + "请退出重新开始游戏.");
  c_.results.ShowHeroBoard();
  c_.ShowGameOver("玩家" + names + "退出了游戏！游戏结束！");
  c_.ports.socket.Close();
  c_.lifecycle.LeaveTable();
  EndIfSpectator();
}

// Anything else: players lack coins, the game ends.
void BetweenHands::OnCoinsShort(const wire::Received& f) {
  auto& st = c_.st;
  auto& link = c_.link;
  st.InHand = false;
  HideShuffle();
  ContinueAsked = ShuffleShown = false;
  // Cleared bits mark the seats short of coins. The local bit is kept out of the others' list and
  // goes to me instead.
  const int short_ = ~f.seat & 15;
  const int own = st.custom[0].seat;
  std::string others, me;
  for (int k = 0; k < 4; ++k) {
    const int bit = BitValue(k);
    if (!(short_ & bit) || bit == own) continue;
    others += st.userinfo.at(static_cast<std::size_t>(st.ViewSeat(bit))).name + "，";
  }
  // The trailing separator is cut by its byte length and the list gets its prefix. If the local
  // player is short too, a separator and the own name follow.
  if (!others.empty()) others = "玩家" + others.substr(0, others.size() - std::string("，").size());
  if (own & short_) me = (others.empty() ? "" : "，") + st.custom[0].name;
  c_.view.SetStatusLine(0, others + me + "金币不够，退出游戏！");
  ContinueBeat.running = false;
  if (!c_.ports.window.IsMinimized()) c_.results.ShowScoreBoard();
  // Only when the local player is short does everything stop. The notice text depends on whether
  // the own-room mask includes the local bit; then the props, login wait, reconnection flag, link
  // watch, pump, socket and keep-alive stop, and seats 1..3 are cleared fully before leaving the
  // table.
  if (!me.empty()) {
    st.GameOverShown = true;
    c_.ShowGameOver((frames::TableControl{f}.ShortInOwnRoom() & own) ? "您的金币不够，请更换房间或充值后继续游戏！"
                                     : "您的金币不够，请领取低保或充值后继续游戏！");
    c_.props.Shutdown();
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
    c_.lifecycle.LeaveTable();
  }
  ContinueBeat.running = false;
  st.InHand = st.TableCleared = false;
  EndIfSpectator();
}


void BetweenHands::OnPlayerLeft(const wire::Received& f) {
  auto& st = c_.st;
  auto& link = c_.link;
  auto& sc = c_.scene;
  HideShuffle();
  ContinueAsked = ShuffleShown = false;

  // The departure's name decides everything that follows; an empty name matches no seat.
  const frames::Departure departure{f};
  const std::string name = departure.Name();
  // A name equal to seat 0's ends the program.
  if (!name.empty() && name == st.custom[0].name) {
    EndIfSpectator();  // the watched player left: the watch ends with its notice
    c_.lifecycle.EndProgram(0);
  }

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
  // The props are set up again at most once per hand: OnHandStart arms this and LoginAnswered
  // disarms it.
  if (c_.props.Enabled() && st.HasPlayed && PropsReinitArmed) {
    PropsReinitArmed = false;
    c_.props.Reinit();
  }
  // After any departure every seat number resets to 0, to be assigned again.
  for (auto& p : st.custom) p.seat = 0;
  if (PromptArmed) {
    PromptArmed = false;
    c_.view.AnNiuPressed[2] = false;
    st.InHand = st.TableCleared = false;
    if (!st.IsSpectator) {
      ContinueBeat.running = true;
      // The countdown runs 1 second when the table is hidden, 10 when the frame asks for the short
      // one, and 15 otherwise.
      ContinueCountdown = st.Hidden ? 1 : (departure.ShortCountdown() ? 10 : 15);
      sc.SetCaption(c_.view.Number, std::to_string(ContinueCountdown));
      for (table::ElemId id : {c_.view.Number, c_.view.Time_Img}) {
        sc.Show(id);
        sc.BringToFront(id);
      }
    }
  }
  // Armed again in every case, so the next ask-to-continue lays itself out.
  PromptArmed = true;
  if (!c_.ports.scheduler.IsTimerRunning(TimerId::KeepAlive)) link.StartKeepAlive();
  EndIfSpectator();
}

void BetweenHands::OnGameOver(const wire::Received& f) {
  auto& st = c_.st;
  auto& link = c_.link;
  // The server closes the table after this: a link lost meanwhile is not to be reconnected.
  c_.reconnection.Stop();
  link.WatchLink.Clear();
  ContinueBeat.running = false;
  st.InHand = false;
  c_.waits.HoldToWatch(2);
  // All four seat pictures, the local one included, go back to picture 0.
  for (table::ElemId tou : c_.view.Tou) c_.scene.SetPicture(tou, 0);
  c_.ShowGameOver(frames::GameOver{f}.Notice());
  st.GameOverShown = true;
  c_.lifecycle.LeaveTable();
  ContinueBeat.running = false;
  link.WatchLink.Clear();
  st.InHand = st.TableCleared = false;
  EndIfSpectator();
}

void BetweenHands::OnReadyMark(const wire::Received& f) {
  auto& st = c_.st;
  auto& sc = c_.scene;
  const auto& v = c_.view;
  const frames::ReadyMark mark{f};
  if (mark.Marks()) {
    const std::string name = mark.Name();
    for (int k = 0; k < 4; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      // Seats with an empty name caption are skipped, so an emptied seat cannot pick up a mark.
      if (sc[v.Nid[kk]].caption.empty()) continue;
      if (st.custom[kk].name == name) {
        sc.Show(v.OK[kk]);
        sc.BringToFront(v.OK[kk]);
      }
    }
  }
  // A sheet the props plug-in still holds back keeps its table until it is shown.
  const bool sheetPending = c_.results.SettleDeferred && !c_.results.SettleShown;
  // The table is cleared only after a hand was played, when no props-held sheet is pending, and
  // when all three other seats show their ready mark.
  if (st.HasPlayed && !sheetPending && sc[v.OK[1]].visible && sc[v.OK[2]].visible && sc[v.OK[3]].visible) {
    c_.view.StartButtonShowsContinue();
    c_.handCycle.NextHand();
    st.TableCleared = true;
  }
}

}  // namespace orvl

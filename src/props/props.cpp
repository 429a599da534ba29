/*
 * Connects the table to the props plug-in. Enable creates and starts it and sets
 * Prop_GameDllState: -1 when it cannot run, 0 off, 1 for props alone, 2 with treasure boxes. Every
 * call into it goes through CallOk or BestEffort. Poll, run by the pump, drains the plug-in's
 * outgoing items and settles deferred hands, either at once or through BoxDraw. The draw runs a
 * countdown, the boxes flying in, a timer-driven count-up and CountUpDone. sheetOwed_ marks a
 * sheet still to come, and each animated step checks it so that an earlier settlement cuts the
 * draw short.
 */
#include "props/props.h"

#include <algorithm>
#include <cmath>

#include "results/results.h"
#include "wire/gbk.h"

namespace orvl {

namespace {
// Held props frames: instruction 45 with value(0)'s two bytes in these ranges.
constexpr int kPropsInstruction = 45;
// Each held kind is a high byte plus an inclusive range of low bytes: one pair for the smoke, one
// for its effect.
constexpr std::uint8_t kSmokeHi = 4, kSmokeLoFirst = 8, kSmokeLoLast = 15;
constexpr std::uint8_t kSmokeFxHi = 12, kSmokeFxLoFirst = 16, kSmokeFxLoLast = 23;

// Fifteen boxes in three rows of five. An own draw uses row 0; otherwise each other seat with
// rewards takes the next free row.
constexpr int kBoxesPerRow = 5, kBoxRows = 3;
constexpr int kCountdownSeconds = 5;
// At the pump's 50 ms tick, 20 ticks make one second.
constexpr int kTicksPerSecond = 20;
// Caps the plug-in items drained in one Poll, so a flooding plug-in cannot stall the pump.
constexpr int kItemsPerTick = 64;
// How long the settlement waits for a plug-in that has its rewards but does not give them.
constexpr int kScoreWaitTicks = 5 * kTicksPerSecond;
// Five waits of 0.037 s make a flight of about 0.19 s.
constexpr int kFlySteps = 5;
constexpr double kFlyStep = 0.037;
// Already in 0xRRGGBB order, the order FromWindowsColour returns.
constexpr std::uint32_t kRed = 0xFF0000, kYellow = 0xFFFF00;
constexpr int kAlignCentre = 2;
constexpr int kHistoryWidth = 44;
const std::string kCrLf = "\r\n";
const std::string kChoosePrompt = "请选择一个宝箱打开";
const std::string kWaitOthers = "请等待其他玩家打开宝箱";
const std::string kWaitPlayers = "请等待玩家打开宝箱";

// Keeps empty pieces: "a||b" gives {"a", "", "b"} and "a|" gives {"a", ""}. Only an empty string
// gives no pieces.
std::vector<std::string> SplitBars(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  for (std::size_t from = 0;;) {
    const auto bar = s.find('|', from);
    out.push_back(s.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : kCrLf) + l;
  return out;
}

// A Windows colour is 0x00BBGGRR, so red and blue are swapped and the top byte dropped: 0x0000FF
// becomes 0xFF0000.
std::uint32_t FromWindowsColour(int c) {
  const auto v = static_cast<std::uint32_t>(c) & 0xFFFFFF;
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}
}  // namespace

// ok is set only after call returns, so the result is false whenever BestEffort does not let the
// call finish.
bool Props::CallOk(const std::function<void()>& call) {
  bool ok = false;
  c_.BestEffort([&] {
    call();
    ok = true;
  });
  return ok;
}

// ---- loading and giving up ----------------------------------------------------------------

void Props::EnsureElements() {
  // The label and box 0 are made once. The handlers are wired once as well, guarded by
  // handlersMade_, whatever number of times Enable runs.
  auto& sc = c_.scene;
  if (!Label.made()) {
    Label = sc.Add("PropsLabel", table::Kind::Label, {}, 0);
    sc[Label].bold = true;
    sc[Label].fontSize = 15;
    sc.Hide(Label);
  }
  if (Boxes.empty()) Boxes.push_back(sc.Add("BaoBox(0)", table::Kind::Image, {}, 0));
  if (handlersMade_) return;
  handlersMade_ = true;
  const auto bank = c_.view.Bank;
  sc[bank].tooltip = "单击打开您的道具仓库";
  sc[bank].cursor = table::Cursor::Hand;
  // A left click opens the plug-in's bank; entering the bank lights its picture.
  c_.input.On(bank, {.down = [this](MouseButton b, int, int) {
                       if (b == MouseButton::Left) BankClick();
                     },
                     .enter = [this] { BankHover(); }});
  // Moving over the table puts the bank picture back and ends any seat hover.
  c_.input.On(c_.view.Pic1, {.move = [this](int, int) { TableHover(); }});
  // The strip around the bank: leaving the bank onto it never crosses the table.
  if (c_.view.imgLocation.made())
    c_.input.On(c_.view.imgLocation, {.move = [this](int, int) { BankNormal(); }});
  // The head and local picture of each of the four views report entry as SeatHover(v).
  for (int v = 0; v < 4; ++v)
    for (auto id : {c_.view.Tou.at(static_cast<std::size_t>(v)), c_.view.PicLocal.at(static_cast<std::size_t>(v))})
      if (id.made()) c_.input.On(id, {.enter = [this, v] { SeatHover(v); }});
}

void Props::Enable() {
  auto& sc = c_.scene;
  const auto bank = c_.view.Bank;
  sc.Show(bank);
  sc.BringToFront(bank);
  // Clears each seat's first reward string before the plug-in is asked again.
  for (auto& s : SeatRewards) s[0].clear();
  if (!plugin) {
    // Creation is tried only when logged in and with the files present; otherwise the state is -1.
    if (!c_.st.LoggedIn || !c_.ports.props.FilesPresent()) {
      Prop_GameDllState = -1;
      return;
    }
    // If Create throws, plugin stays null, and the next test turns that into -1.
    c_.BestEffort([&] { plugin = c_.ports.props.Create(); });
  }
  if (!plugin || !c_.st.LoggedIn) {
    Prop_GameDllState = -1;
    return;
  }
  EnsureElements();
  bool ready = false;
  // No native window to hand over: the plug-in finds the application's main window itself.
  const bool called = CallOk([&] {
    ready = plugin->Initdll(c_.params.LoginName, c_.params.LoginTicket, "DLL", 0, "newqmp",
                            c_.TableScale != 1 ? 2 : 1, c_.params.PropsArg);
  });
  // A failed start leaves state 0 with no plug-in, so Allow(true) can run Enable again later.
  if (!called || !ready) {
    Running = false;
    Prop_GameDllState = 0;
    plugin.reset();
    return;
  }
  BoxInfo info;
  bool boxes = false;
  CallOk([&] { boxes = plugin->GetBaoInfo(info); });
  // Boxes need three rows of five and a count-up that ends.
  if (boxes && (info.boxes.size() < static_cast<std::size_t>(kBoxesPerRow * kBoxRows) ||
                info.frameCount < 1 || info.frameIntervalMs < 1))
    boxes = false;
  Prop_GameDllState = boxes ? 2 : 1;
  if (boxes) {
    Bao = info;
    Bao.boxes.resize(static_cast<std::size_t>(kBoxesPerRow * kBoxRows));
    // Only boxes beyond those already made are added, so a later Enable reuses them.
    for (std::size_t k = Boxes.size(); k < Bao.boxes.size(); ++k)
      Boxes.push_back(sc.Add("BaoBox(" + std::to_string(k) + ")", table::Kind::Image, {}, 0));
    for (std::size_t k = 0; k < Boxes.size(); ++k) {
      sc.Hide(Boxes[k]);
      sc[Boxes[k]].enabled = false;
      // The handler is forgotten and set again, so each box carries exactly this Enable's click.
      c_.input.Forget(Boxes[k]);
      c_.input.On(Boxes[k], {.down = [this, k](MouseButton b, int, int) {
                               if (b == MouseButton::Left) ClickBox(static_cast<int>(k));
                             }});
      sc[Boxes[k]].cursor = table::Cursor::Hand;
    }
  }
  // Running lets Poll start draining the plug-in's items.
  Running = true;
}

void Props::Player(int view) {
  const auto j = static_cast<std::size_t>(view);
  const auto& u = c_.st.userinfo.at(j);
  // Seats without coins are not reported. When the custom record has no seat, BitValue(view) is
  // used.
  if (!plugin || u.coins == 0) return;
  int seat = c_.st.custom.at(j).seat;
  if (seat == 0) seat = BitValue(view);
  bool ok = false;
  CallOk([&] {
    ok = plugin->SetUserinfo(u.name, c_.st.custom.at(j).name, seat, view, u.credit != 0, u.sex,
                             u.tag, u.face);
  });
  // A refusal or a throw shuts the plug-in and sets -1, which Allow(true) does not undo.
  if (!ok) {
    Shutdown();
    Prop_GameDllState = -1;
    return;
  }
  const auto tou = c_.view.Tou.at(j);
  c_.scene.Hide(tou);
  c_.scene[tou].enabled = false;
  // Same message as SeatPicture(view, true).
  CallOk([&] { plugin->rec_state(2, true, view); });
}

void Props::ClearSeat(int view) {
  if (Active()) CallOk([&] { plugin->ClearUser(view); });
}

void Props::Shutdown() {
  // A sheet still held is given out first, so shutting down never swallows a hand's result.
  SettleNow();
  if (plugin) CallOk([&] { plugin->InitExit(0); });
  Prop_GameDllState = 0;
  Running = false;
  CloseDisplay();
  auto& sc = c_.scene;
  // Box 0 keeps its handler and is only disabled; boxes 1 and up lose theirs.
  for (std::size_t k = 1; k < Boxes.size(); ++k) c_.input.Forget(Boxes[k]);
  if (!Boxes.empty()) sc[Boxes[0]].enabled = false;
}

void Props::Allow(bool allowed) {
  // Refusal sets -1 and leaves the plug-in loaded. Only state 0 is restarted by a later
  // permission.
  if (!allowed)
    Prop_GameDllState = -1;
  else if (Prop_GameDllState == 0)
    Enable();
}

void Props::EffectsSwitched(bool on) {
  if (Active()) c_.BestEffort([&] { plugin->rec_state(1, on); });
}

void Props::SaveOwnProps() {
  if (Active()) c_.BestEffort([&] { plugin->UpdataMyProp(false); });
}

void Props::BankClosed() {
  if (Active()) c_.BestEffort([&] { plugin->setbankstate(2); });
}

void Props::KeyDown(int key) {
  if (Active()) c_.BestEffort([&] { plugin->SetKeyDown(key); });
}

void Props::WindowMoved() {
  if (Active()) c_.BestEffort([&] { plugin->FixBuffPos(); });
}

void Props::SeatPicture(int view, bool closed) {
  // These test plugin alone, not Active, so they reach a plug-in even while Active is false.
  if (plugin) c_.BestEffort([&] { plugin->rec_state(2, closed, view); });
}

void Props::SheetComing() {
  if (plugin) c_.BestEffort([&] { plugin->InitShowEnd(); });
}

// Reopens the seat pictures of views 1..3, showing their heads again, then reloads the plug-in's
// configuration file.
void Props::Reinit() {
  if (!plugin) return;
  for (int m = 1; m <= 3; ++m) {
    c_.BestEffort([&] { plugin->rec_state(2, false, m); });
    c_.scene.Show(c_.view.Tou[static_cast<std::size_t>(m)]);
  }
  c_.BestEffort([&] { plugin->Ainit(std::string("newqmp") + ".xml"); });
}

// Unlike Shutdown, the plug-in object is destroyed and the display is left as it is, except that
// the timer stops.
void Props::Release() {
  // No sheet is settled here: the table is going away with the program.
  if (Active()) CallOk([&] { plugin->InitExit(0); });
  Prop_GameDllState = 0;
  Running = false;
  StopTimer();
  plugin.reset();
}

void Props::CloseDisplay() {
  StopTimer();
  CountdownOn = false;
  HideBoxes();
  if (Label.made()) {
    c_.scene.SetCaption(Label, "");
    c_.scene.Hide(Label);
  }
}

void Props::StopTimer() {
  c_.ports.scheduler.StopTimer(TimerId::Props);
  // With the use cleared, a tick already on its way only stops the timer again.
  timerUse_ = TimerUse::None;
}

void Props::HideBoxes() {
  for (auto id : Boxes) {
    c_.scene.Hide(id);
    c_.scene[id].enabled = false;
  }
}

// ---- what the plug-in is told ------------------------------------------------------------

void Props::RecMsg(const wire::Frame& msg) {
  if (Active()) CallOk([&] { plugin->Rec_MSG(msg); });
}

void Props::OnMessage(const wire::Received& f) {
  auto& st = c_.st;
  // A player moved coins between the table and the bank (between hands): the table shows the
  // seat's new figure. The server decides it; the plug-in has no say in the table's labels.
  // Without an active plug-in every props message is dropped, this one too.
  constexpr int kBankTableCoins = 5;
  // The seat must be one single-seat bit (1, 2, 4 or 8) and the local seat must be known. The
  // coins are read as eight little-endian bytes of the body.
  if (f.number == 44 && Active() && f.value[0] == kBankTableCoins &&
      (f.seat == 1 || f.seat == 2 || f.seat == 4 || f.seat == 8) && st.custom[0].seat != 0) {
    constexpr std::uint64_t kExact = 1ULL << 53;  // coins are kept as doubles elsewhere
    const auto coins = wire::GetLE(std::span<const std::uint8_t>(f.bytes), wire::off::kBody, 8);
    // Figures above 2^53 are ignored, since a double cannot hold every integer past it: 2^53 + 1
    // would round.
    if (coins <= kExact) {
      const auto j = static_cast<std::size_t>(st.ViewSeat(f.seat));
      st.userinfo.at(j).coins = coins;
      c_.scene.SetCaption(c_.view.Cash.at(j), std::to_string(coins) + "金币");
    }
  }
  if (f.number == 46) {
    // Without Enabled the score notice is dropped entirely and never reaches the plug-in.
    if (!Enabled()) return;
    ScoreInfoReady = true;
  }
  // Every other message goes on to the plug-in, the coin message included.
  RecMsg(f.bytes);
}

void Props::LinkState(bool up) {
  if (Active()) CallOk([&] { plugin->rec_state(3, up); });
}

bool Props::HoldBack(const wire::Frame& f, bool inHand) {
  // A true return means the frame is kept back. Each kind holds one frame per arming, because the
  // flag is cleared as the frame is taken; the smoke effect is held only outside a hand.
  if (f[wire::off::kNumberLo] != kPropsInstruction) return false;
  const std::uint8_t hi = f[wire::off::kValues], lo = f[wire::off::kValues + 1];
  if (hi == kSmokeHi && lo >= kSmokeLoFirst && lo <= kSmokeLoLast && HoldSmoke) {
    HoldSmoke = false;
    HeldSmoke = f;
    return true;
  }
  if (hi == kSmokeFxHi && lo >= kSmokeFxLoFirst && lo <= kSmokeFxLoLast && HoldSmokeFx &&
      !inHand) {
    HoldSmokeFx = false;
    HeldSmokeFx = f;
    return true;
  }
  return false;
}

void Props::NewHand() {
  // Runs once per hand. TableReset, at the NextHand phase, lets it run again.
  if (NewHandDone) return;
  NewHandDone = true;
  HideBoxes();
  if (Label.made()) c_.scene.Hide(Label);
  if (Active()) CallOk([&] { plugin->InitShowNext(true); });
  // The previous hand's rewards are cleared, so the next sheet cannot show them.
  c_.results.PropScore = {};
  c_.results.PropScoreText = {};
  for (auto& s : SeatRewards) s = {};
}

void Props::JoinHandCycle(HandCycle& cycle) {
  cycle.On(HandCycle::Phase::NextHand, [this] { TableReset(); });
}

void Props::TableReset() {
  NewHandDone = false;
  ScoreInfoReady = false;
  c_.scene.Show(c_.view.Bank);
  c_.scene.BringToFront(c_.view.Bank);
}

void Props::Notice(const std::string& text) {
  c_.chat.AddWrapped(c_.chat.History, text, kHistoryWidth);
  c_.chat.AddSysLine(text);
}

void Props::BankClick() {
  if (Active()) CallOk([&] { plugin->setbankstate(0); });
}

void Props::BankHover() {
  c_.view.LoadResourceImage(table::kBankLit, c_.view.Bank);
}

void Props::SeatHover(int view) {
  // The plug-in hears once per entry until TableHover clears hoverNoted_. The view is stored plus
  // one, so 0 means none and view 0 is stored as 1.
  if (!Active() || hoverNoted_) return;
  hoverNoted_ = true;
  bool remember = false;
  CallOk([&] { remember = plugin->ShowQmVideo(view, true, 0); });
  if (remember) hoverSeat_ = view + 1;
}

void Props::BankNormal() {
  // Reloads only on a change, because every mouse move over the strip calls this.
  if (c_.scene[c_.view.Bank].picture != table::kBankNormal)
    c_.view.LoadResourceImage(table::kBankNormal, c_.view.Bank);
}

void Props::TableHover() {
  BankNormal();
  hoverNoted_ = false;
  if (hoverSeat_ == 0) return;
  const int seat = hoverSeat_ - 1;
  hoverSeat_ = 0;
  if (Active()) CallOk([&] { plugin->ShowQmVideo(seat, false, 0); });
}

// ---- the pump ------------------------------------------------------------------------------

void Props::Poll() {
  // Drains up to min(n, 64) items. It stops early when the plug-in stops being active (an item may
  // shut it), or when fetching fails or yields nothing. Each item runs in its own BestEffort.
  if (Running && Active()) {
    int n = 0;
    if (CallOk([&] { n = plugin->CheckSendBuff(); })) {
      for (int k = 0; k < std::min(n, kItemsPerTick); ++k) {
        if (!Active()) break;
        SendItem item;
        bool got = false;
        if (!CallOk([&] { got = plugin->GetSendBuff(item); }) || !got) break;
        c_.BestEffort([&] { TakeItem(item); });
      }
    }
  }
  // The deferred settlement runs whatever the plug-in does, so that the sheet always comes.
  auto& r = c_.results;
  // Rewards are asked for only after message 46 set ScoreInfoReady. GetScoreInfo returns 1 when
  // filled and 0 when not yet; any other result, or a throw, counts as broken. With no notice, or
  // an inactive plug-in, the sheet comes at once.
  if (r.SettlePending && r.SettleDeferred) {
    if (!Active()) {
      r.SettlePending = false;
      RunSettlement();
    } else if (ScoreInfoReady) {
      ScoreInfo info;
      int filled = 0;
      const bool called = CallOk([&] { filled = plugin->GetScoreInfo(info); });
      if (!called || (filled != 0 && filled != 1)) {
        // A broken plug-in: the game goes on without it.
        r.SettlePending = false;
        Shutdown();
        Prop_GameDllState = -1;
        RunSettlement();
      } else if (filled == 1) {
        ScoreInfoReady = false;
        r.SettlePending = false;
        OwnChosen = false;
        TakeRewards(info);
        if (Prop_GameDllState == 2)
          BoxDraw();
        else
          RunSettlement();
      } else if (++scoreWaitTicks_ >= kScoreWaitTicks) {
        // Never filled: the sheet comes without the rewards.
        ScoreInfoReady = false;
        r.SettlePending = false;
        RunSettlement();
      }
    } else {
      r.SettlePending = false;
      RunSettlement();
    }
  }
  // The wait counter restarts whenever nothing is pending, so each settlement gets its full five
  // seconds.
  if (!r.SettlePending) scoreWaitTicks_ = 0;
  // One countdown step per 20 ticks, one second; BoxDraw zeroes pumpTicks_ so the first step is a
  // full second away.
  if (CountdownOn && ++pumpTicks_ >= kTicksPerSecond) {
    pumpTicks_ = 0;
    CountdownTick();
  }
}

void Props::TakeItem(const SendItem& item) {
  switch (item.kind) {
    case 0:
      if (!item.text.empty()) Notice(item.text);
      break;
    case 1: {
      // labelRect is read as width, height, x, y, with a negative width or height taken as 0.
      // Missing style entries count as 0.
      if (item.labelRect.size() != 4 || item.text.empty()) break;
      const auto style = [&](std::size_t k) { return k < item.labelStyle.size() ? item.labelStyle[k] : 0; };
      const auto& rc = item.labelRect;
      // Font defaults to 15 and is clamped to 6..72. Alignment is clamped to 0..2.
      const int font = style(2) > 0 ? std::clamp(style(2), 6, 72) : 15;
      ShowLabel(item.text, {rc[2], rc[3], std::max(rc[0], 0), std::max(rc[1], 0)},
                FromWindowsColour(style(3)), std::clamp(style(4), 0, 2), font);
      // style {500, 6} starts a 500 ms timer and hides the label after six ticks, three seconds.
      // It is never started during a count-up, which shares the timer.
      if (style(0) > 0 && style(1) > 0 && timerUse_ != TimerUse::CountUp) {
        timerUse_ = TimerUse::LabelHide;
        labelTicksLeft_ = labelTicks_ = style(1);
        c_.ports.scheduler.StartTimer(TimerId::Props, style(0));
      }
      break;
    }
    case 2:
      // Only frames of exactly the wire frame size are sent.
      if (item.frameSize == wire::kFrameSize) c_.link.SendRawFrame(item.frame);
      break;
    case 3:
      if (item.number >= 1 && item.number <= 3) c_.chat.StartWhisper(item.number);
      break;
    case 4:
      c_.input.KeyDown(item.number, false);
      break;
    case 5:
      if (item.number >= 0 && item.number <= 3) c_.results.ShowInformation(item.number);
      break;
    default:
      break;
  }
}

void Props::ShowLabel(const std::string& text, table::Rect r, std::uint32_t colour, int align,
                      int fontSize) {
  EnsureElements();
  auto& sc = c_.scene;
  sc.Place(Label, r);
  sc[Label].foreColor = colour;
  sc[Label].align = align;
  sc[Label].fontSize = fontSize;
  sc.SetCaption(Label, text);
  sc.Show(Label);
  sc.BringToFront(Label);
}

void Props::TakeRewards(const ScoreInfo& info) {
  auto& r = c_.results;
  for (std::size_t i = 0; i < 4; ++i) {
    // Missing lines become empty and missing amounts 0. Entry 0 of a seat is the name shown before
    // its amount; entry 1 holds its reward lines, split on '|'.
    r.PropScoreText[i] = i < info.lines.size() ? info.lines[i] : std::string();
    r.PropScore[i] = i < info.amounts.size() ? static_cast<double>(info.amounts[i]) : 0;
    SeatRewards[i] = info.perSeat[i];
  }
}

bool Props::SheetHeld() const {
  // Owed during a box draw, or held while a deferred settlement waits in Poll.
  return sheetOwed_ || (c_.results.SettlePending && c_.results.SettleDeferred);
}

void Props::SettleNow() {
  if (!SheetHeld()) return;
  auto& r = c_.results;
  // During a draw the rewards are already taken. CloseDisplay stops the countdown and the timer,
  // and the flights stop once RunSettlement clears sheetOwed_.
  if (!sheetOwed_) {
    // The rewards are asked for once more; a plug-in that has none gives a sheet without them.
    r.SettlePending = false;
    if (Active() && ScoreInfoReady) {
      ScoreInfo info;
      int filled = 0;
      if (CallOk([&] { filled = plugin->GetScoreInfo(info); }) && filled == 1) TakeRewards(info);
    }
    ScoreInfoReady = false;
  }
  CloseDisplay();
  RunSettlement();
}

void Props::RunSettlement() {
  // Cleared first: running flights and CountUpDone check it to learn that the sheet came.
  sheetOwed_ = false;
  if (c_.results.SettleDrawnMark)
    c_.results.SettleDrawn();
  else
    c_.results.Settle();
  if (Active()) CallOk([&] { plugin->InitShowNext(false); });
}

// ---- the treasure-box draw -----------------------------------------------------------------

int Props::RandomBox() { return table::Round(4 * c_.ports.random.Next()); }

void Props::BoxDraw() {
  auto& sc = c_.scene;
  if (Label.made()) sc.SetCaption(Label, "");
  Prop_BaoChs = {-1, -1, -1, -1};
  const auto hasEntry = [&](int s) {
    const auto& e = SeatRewards.at(static_cast<std::size_t>(s));
    return !e[0].empty() || !e[1].empty();
  };
  int first = -1;
  // The draw starts only if some seat has a reward string; the first such seat decides whose draw
  // it is.
  for (int s = 0; s < 4 && first < 0; ++s)
    if (hasEntry(s)) first = s;
  if (first < 0) {
    RunSettlement();
    return;
  }
  const auto showBox = [&](int k, bool enabled) {
    const auto id = Boxes.at(static_cast<std::size_t>(k));
    const auto& p = Bao.boxes.at(static_cast<std::size_t>(k));
    sc.Place(id, {p.x, p.y, Bao.closedW, Bao.closedH});
    sc[id].picture = 0;
    sc[id].design = Bao.closedPicture;
    sc[id].stretch = true;
    sc[id].enabled = enabled;
    sc.Show(id);
    sc.BringToFront(id);
  };
  std::string prompt;
  sheetOwed_ = true;
  ownDraw_ = first == 0;
  // When the local seat has rewards, only row 0 is shown, and the player picks from it. The other
  // seats get no rows then.
  if (ownDraw_) {
    for (int k = 0; k < kBoxesPerRow; ++k) showBox(k, true);
    prompt = kChoosePrompt;
  } else {
    int row = 0;
    for (int s = 1; s <= 3; ++s) {
      if (!hasEntry(s)) continue;
      for (int k = 0; k < kBoxesPerRow; ++k) showBox(kBoxesPerRow * row + k, false);
      // Seats 2 and 3 with rewards take rows 0 and 1; a random pick of 2 for seat 3 records box 7.
      Prop_BaoChs.at(static_cast<std::size_t>(s)) = kBoxesPerRow * row + RandomBox();
      ++row;
    }
    prompt = kWaitOthers;
  }
  // 14 pixels per text column, centred on the label point.
  const int w = 14 * static_cast<int>(text::Columns(prompt));
  ShowLabel(prompt + kCrLf + std::to_string(kCountdownSeconds),
            {Bao.label.x - w / 2, Bao.label.y, w, 50}, kRed, kAlignCentre);
  Countdown = kCountdownSeconds;
  CountdownOn = true;
  pumpTicks_ = 0;
}

void Props::CountdownTick() {
  // Decremented before display, so the first caption shows 4.
  --Countdown;
  if (OwnChosen) {
    CountdownOn = false;
    return;
  }
  const auto& r = c_.results;
  if (r.PropScore[0] > 0 || !SeatRewards[0][1].empty()) {
    c_.scene.SetCaption(Label, kChoosePrompt + kCrLf + std::to_string(Countdown));
    // The player's box is picked at random when the count reaches 0, after five seconds.
    if (Countdown < 1) {
      CountdownOn = false;
      OwnChosen = true;
      OpenBox(RandomBox());
    }
  } else {
    c_.scene.SetCaption(Label, kWaitPlayers + kCrLf + std::to_string(Countdown));
    // Starting at 5, the third step reaches 2, so the other seats' boxes open after three seconds.
    if (Countdown <= 2) {
      CountdownOn = false;
      OpenBox(-1);
    }
  }
}

void Props::ClickBox(int k) {
  // Only the first click of a state-2 draw opens a box; any other click just hides the boxes.
  if (Prop_GameDllState == 2 && !OwnChosen) {
    OwnChosen = true;
    CountdownOn = false;
    OpenBox(k);
    return;
  }
  HideBoxes();
}

void Props::FlyIn(int k) {
  auto& sc = c_.scene;
  const auto id = Boxes.at(static_cast<std::size_t>(k));
  sc[id].enabled = false;
  const int row = k / kBoxesPerRow;
  // Its row-mates are hidden. The box then moves in straight steps to the centre: from x 100 to
  // 300 it passes 140, 180, 220, 260 and 300.
  for (int j = row * kBoxesPerRow; j < (row + 1) * kBoxesPerRow; ++j)
    if (j != k) sc.Hide(Boxes.at(static_cast<std::size_t>(j)));
  const auto from = sc[id].rect;
  const int tx = Bao.centre.x - Bao.closedW / 2, ty = Bao.centre.y - Bao.closedH / 2;
  // The waits let events run, a settlement among them, so each step checks sheetOwed_ and the
  // flight stops once the sheet came.
  for (int step = 1; step <= kFlySteps && sheetOwed_; ++step) {
    sc.Move(id, from.x + (tx - from.x) * step / kFlySteps, from.y + (ty - from.y) * step / kFlySteps);
    c_.WaitWithEvents(kFlyStep);
  }
  sc.Hide(id);
}

void Props::OpenBox(int k) {
  // -1 opens the other seats' recorded picks. An own pick is clamped to row 0 and kept in slot 0.
  if (k == -1) {
    for (int s = 1; s <= 3; ++s) {
      const int chosen = Prop_BaoChs.at(static_cast<std::size_t>(s));
      if (chosen >= 0) FlyIn(chosen);
    }
  } else {
    k = std::clamp(k, 0, kBoxesPerRow - 1);
    Prop_BaoChs[0] = k;
    FlyIn(k);
  }
  // The sheet may have come while the boxes flew.
  if (!sheetOwed_) return;
  for (int chosen : Prop_BaoChs)
    if (chosen >= 0) {
      c_.scene.Hide(Boxes.at(static_cast<std::size_t>(chosen)));
      c_.scene[Boxes.at(static_cast<std::size_t>(chosen))].enabled = false;
    }
  if (Prop_GameDllState == 2) CallOk([&] { plugin->ShowGif(1, true); });
  StartCountUp();
}

void Props::StartCountUp() {
  const auto& r = c_.results;
  CountFrames = std::max(Bao.frameCount, 1);
  CountFrame = 0;
  nameWidth_ = numberWidth_ = 0;
  int lines = 0, rewardWidth = 0;
  for (std::size_t s = 0; s < 4; ++s) {
    nameWidth_ = std::max(nameWidth_, static_cast<int>(text::Columns(SeatRewards[s][0])));
    // 300 coins over 20 frames give 15 per frame.
    Step[s] = r.PropScore[s] / CountFrames;
    Running_[s] = 0;
    numberWidth_ = std::max(numberWidth_, static_cast<int>(std::to_string(std::llround(r.PropScore[s])).size()));
    // Two lines for each positive amount and one per reward line. Below three lines the height is
    // 50; otherwise it is 30 per line.
    if (r.PropScore[s] > 0) lines += 2;
    for (const auto& l : SplitBars(SeatRewards[s][1])) {
      ++lines;
      rewardWidth = std::max(rewardWidth, static_cast<int>(text::Columns(l)));
    }
  }
  // The wider of name plus number (plus 56 pixels) and the longest reward line (plus four columns)
  // sets the width.
  const int w = rewardWidth < nameWidth_ + numberWidth_ ? (nameWidth_ + numberWidth_) * 14 + 56
                                                        : (rewardWidth + 4) * 14;
  ShowLabel("", {Bao.label.x - w / 2, Bao.label.y, w, lines < 3 ? 50 : 30 * lines}, kYellow,
            kAlignCentre);
  timerUse_ = TimerUse::CountUp;
  c_.ports.scheduler.StartTimer(TimerId::Props, Bao.frameIntervalMs > 0 ? Bao.frameIntervalMs : 50);
}

std::string Props::CountUpText(bool exact) const {
  std::vector<std::string> lines;
  for (std::size_t s = 0; s < 4; ++s) {
    const double amount = c_.results.PropScore[s];
    // Zero amounts are skipped. Running values are floored and padded on the left to numberWidth_:
    // with a width of 3, "15" shows as " 15".
    if (amount == 0) continue;
    const auto shown = std::to_string(std::llround(exact ? amount : std::floor(Running_[s])));
    const std::string number =
        std::string(static_cast<std::size_t>(std::max(0, numberWidth_ - static_cast<int>(shown.size()))), ' ') + shown;
    lines.push_back(SeatRewards[s][0] + number + "金币");
  }
  return Joined(lines);
}

void Props::OnTimer() {
  if (timerUse_ == TimerUse::LabelHide) {
    // The timer is shared: the label-hide use counts its ticks down before hiding.
    if (--labelTicksLeft_ > 0) return;
    StopTimer();
    if (Label.made()) c_.scene.Hide(Label);
    return;
  }
  if (timerUse_ != TimerUse::CountUp) {
    StopTimer();
    return;
  }
  // The caption is shown before the step is added, so 300 over 20 frames shows 0, 15, … 270. The
  // twentieth tick ends the count, and CountUpDone shows the exact 300.
  if (++CountFrame < CountFrames) {
    c_.scene.SetCaption(Label, CountUpText(false));
    for (std::size_t s = 0; s < 4; ++s) Running_[s] += Step[s];
    return;
  }
  StopTimer();
  CountUpDone();
}

void Props::CountUpDone() {
  auto& sc = c_.scene;
  // The count-up's lines, then every seat's reward lines.
  std::vector<std::string> all;
  {
    const std::string t = CountUpText(true);
    // Splits the exact text back into its CRLF lines.
    for (std::size_t from = 0; !t.empty();) {
      const auto at = t.find(kCrLf, from);
      all.push_back(t.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + kCrLf.size();
    }
  }
  for (const auto& s : SeatRewards)
    for (const auto& l : SplitBars(s[1])) all.push_back(l);
  for (const auto& l : all) c_.chat.AddWrapped(c_.chat.History, l, kHistoryWidth);
  const std::string text = Joined(all);
  c_.chat.AddSysLine(text, false);
  sc.SetCaption(Label, text);
  if (Prop_GameDllState == 2) CallOk([&] { plugin->ShowGif(1, false); });
  // An own draw flies only the player's box out; otherwise each other seat's chosen box flies out.
  if (ownDraw_ && Prop_BaoChs[0] >= 0) {
    FlyOut(0);
  } else {
    for (int s = 1; s <= 3; ++s)
      if (Prop_BaoChs.at(static_cast<std::size_t>(s)) >= 0) FlyOut(s);
  }
  c_.WaitWithEvents(1);
  // If the sheet has not come yet, it is given now. The label stays one more second while the
  // plug-in is active.
  if (!sheetOwed_) return;  // it came meanwhile
  RunSettlement();
  if (Active()) {
    c_.WaitWithEvents(1);
    sc.Hide(Label);
  }
}

void Props::FlyOut(int seat) {
  if (!sheetOwed_) return;
  auto& sc = c_.scene;
  const int k = Prop_BaoChs.at(static_cast<std::size_t>(seat));
  const auto id = Boxes.at(static_cast<std::size_t>(k));
  const int x0 = Bao.centre.x - Bao.openW / 2, y0 = Bao.centre.y - Bao.openH / 2;
  const auto& target = Bao.seatTargets.at(static_cast<std::size_t>(seat));
  // The opened box reappears at the centre and flies in five steps to the seat's target, stopping
  // if the sheet came.
  sc.Place(id, {x0, y0, Bao.openW, Bao.openH});
  sc[id].design = Bao.openPicture;
  sc[id].enabled = false;
  sc.Show(id);
  sc.BringToFront(id);
  for (int step = 1; step <= kFlySteps && sheetOwed_; ++step) {
    sc.Move(id, x0 + (target.x - x0) * step / kFlySteps, y0 + (target.y - y0) * step / kFlySteps);
    c_.WaitWithEvents(kFlyStep);
  }
  // It stays on the seat until the next hand's first deal.
}

}  // namespace orvl

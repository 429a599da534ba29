#include "link/link.h"

#include <algorithm>

#include "client/client.h"
#include "wire/gbk.h"

namespace orvl {

namespace {
constexpr int kKeepAliveMs = 5000;
constexpr int kBongMs = 50;
constexpr int kWatchdogLimit = 4999;  // receive runs in a hand without a frame
constexpr std::size_t kChatChars = 100;
// Held props frames: instruction 45 with value(0)'s two bytes in these ranges.
constexpr std::uint8_t kSmokeHi = 4, kSmokeLoFirst = 8, kSmokeLoLast = 15;
constexpr std::uint8_t kSmokeFxHi = 12, kSmokeFxLoFirst = 16, kSmokeFxLoLast = 23;
constexpr int kPropsInstruction = 45;
constexpr int kDeparture = 21;
constexpr double kSecond = 1.0 - 1e-6;  // tolerates rounding in the clock's sums
constexpr int kTaskPeriods[] = {1, 2, 4, 8, 1, 40};
enum { kSend, kRecv, kLogin, kBlink, kWatch, kBubble };

// Runs a task when its counter has reached its period; the counter then starts again.
bool Due(PumpTask& t, int period) {
  if (t.counter < period) return false;
  t.counter = 0;
  return t.on;
}
}  // namespace

void Link::ResetRings() {
  RecvRing.Reset();
  SendRing.Reset();
}

void Link::ResetPumpState() {
  for (auto* t : {&SendPending, &RecvPending, &LoginPending, &BlinkOn, &WatchLink, &BubbleShown})
    t->Clear();
  CountdownRunning = ContinueRunning = false;
  turnSeen_ = continueSeen_ = false;
  watchdog_ = videoTicks_ = 0;
}

void Link::Enqueue(const wire::Frame& f) {
  // The ring holds 127 frames before its waiting count wraps: a frame beyond that is
  // dropped rather than corrupting the queue, which still drains.
  if (SendRing.Waiting() + wire::kFrameSize < kRingSize) SendRing.Write(f);
  SendPending.Set();
}

void Link::SendFrame(const wire::Instruction& ins) {
  wire::Frame f = wire::PackHeader(ins);
  if ((ins.number & 0xFF) == 19) {
    if (SendText.empty()) return;
    // A text that cannot be encoded leaves the body empty; the frame still goes.
    c_.BestEffort([&] {
      std::span<std::uint8_t> body(f.data() + wire::off::kBody, 2 * kChatChars);
      text::PutGbk(body, text::LeftChars(SendText, kChatChars));
    });
    SendText.clear();
  }
  f[wire::off::kLinkTag] = LinkTag[0];
  f[wire::off::kLinkTag + 1] = LinkTag[1];
  Enqueue(f);
}

void Link::SendRawFrame(wire::Frame bytes) {
  bytes[wire::off::kLinkTag] = LinkTag[0];
  bytes[wire::off::kLinkTag + 1] = LinkTag[1];
  Enqueue(bytes);
}

void Link::ParseFrame() {
  if (RecvRing.Waiting() < wire::kFrameSize) return;
  RecvRing.Peek(Msg);
  RecvRing.Skip(wire::kFrameSize);
  info = wire::DecodeReceived(Msg);
  std::span<const std::uint8_t> m(Msg);
  if (info.number == 3) {
    c_.BestEffort([&] {
      c_.st.SeatNames.at(static_cast<std::size_t>(SeatIndex(info.seat))) +=
          text::SingleByteText(m.subspan(wire::off::kBody, 16));
    });
  } else if (info.number == 19) {
    c_.BestEffort([&] {
      if (wire::IsPropsMessage(Msg)) {
        c_.props.RecMsg(Msg);
      } else {
        c_.chat.ReceiveChat(info.seat, wire::ChatText(Msg), info.value[0], info.value[2],
                            info.value[3]);
      }
    });
  }
}

void Link::OnData(std::span<const std::uint8_t> bytes) {
  auto full = [&] {
    c_.RestoreLobby();
    c_.EndProgram(1);
  };
  if (DirectMode) {
    for (auto b : bytes)
      if (!RecvRing.Put(b)) full();
    // A steady stream must not keep postponing the receive task: only an idle task
    // starts its count again.
    if (!bytes.empty() && !RecvPending.on) RecvPending.Set();
  } else {
    for (auto b : bytes)
      if (!ProxyRing.Put(b)) full();
    OnProxyReply();
  }
}

void Link::OnClosed() { c_.ports.socket.Close(); }

void Link::KeepAliveTick() {
  wire::Instruction ins;
  ins.number = 24;
  ins.seat = c_.st.custom[0].seat;
  SendFrame(ins);
}

void Link::StartKeepAlive() { c_.ports.scheduler.StartTimer(TimerId::KeepAlive, kKeepAliveMs); }

void Link::RunSend() {
  auto& sock = c_.ports.socket;
  if (SendRing.Waiting() < wire::kFrameSize || !sock.IsConnected()) {
    SendPending.Clear();
    return;
  }
  wire::Frame f;
  SendRing.Peek(f);
  SendRing.Skip(wire::kFrameSize);
  auto& props = c_.props;
  const bool is45 = f[wire::off::kNumberLo] == kPropsInstruction;
  const std::uint8_t hi = f[wire::off::kValues], lo = f[wire::off::kValues + 1];
  if (is45 && hi == kSmokeHi && lo >= kSmokeLoFirst && lo <= kSmokeLoLast && props.HoldSmoke) {
    props.HoldSmoke = false;
    props.HeldSmoke = f;
  } else if (is45 && hi == kSmokeFxHi && lo >= kSmokeFxLoFirst && lo <= kSmokeFxLoLast &&
             props.HoldSmokeFx && !c_.st.InHand) {
    props.HoldSmokeFx = false;
    props.HeldSmokeFx = f;
  } else {
    sock.Send(f);
  }
}

void Link::RunReceive() {
  auto& st = c_.st;
  if (st.InHand && ++watchdog_ > kWatchdogLimit) {
    watchdog_ = 0;
    if (!c_.ports.lobby.Exists(c_.LobbyTitle)) c_.EndProgram();
    c_.view.SetStatusLine(0, "已经与服务器断开连接，请重新入座！");
    c_.props.CloseDisplay();
    c_.ports.window.Minimize();
    c_.RestoreLobby();
    st.TableCleared = false;
    c_.ResetClient();
    c_.view.ResetTable();
  }
  if (RecvRing.Waiting() >= wire::kFrameSize) {
    const std::size_t start = RecvRing.read;
    ParseFrame();
    if (info.number == kDeparture && c_.HoldDepartures) {
      // The departure stays at the head of the ring and is parsed again next run.
      RecvRing.read = start;
      if (info.seat != c_.st.custom[0].seat &&
          !c_.ports.scheduler.IsTimerRunning(TimerId::KeepAlive))
        StartKeepAlive();
    } else {
      if (st.InHand) watchdog_ = 0;
      c_.dispatcher.Dispatch();
    }
  }
  RecvPending.counter = RecvRing.Waiting() >= wire::kFrameSize ? 1 : 0;
}

void Link::RunLogin() {
  c_.NotifyLobby(22);
  auto& sock = c_.ports.socket;
  if (sock.IsConnected()) {
    c_.st.AwaitingLogin = true;
    sock.Send(c_.LoginFrame);
    WatchLink.Set();
    LoginPending.Clear();
  }
  c_.props.LinkState(true);
}

void Link::RunBlink() {
  auto& play = c_.play;
  auto& sc = c_.scene;
  auto image = [&](int i) { return c_.view.TileImage(i); };
  if (play.BlinkCount > 0) {
    --play.BlinkCount;
    if (play.PrevBlinkImage >= 0 && play.PrevBlinkImage != play.CurrentDiscardImage &&
        image(play.PrevBlinkImage) != table::kNoElem)
      sc.Show(image(play.PrevBlinkImage));
    if (play.CurrentDiscardImage >= 0 && image(play.CurrentDiscardImage) != table::kNoElem) {
      auto id = image(play.CurrentDiscardImage);
      sc.Show(id, !sc[id].visible);
    }
    play.PrevBlinkImage = play.CurrentDiscardImage;
  } else if (play.CurrentDiscardImage >= 0 && image(play.CurrentDiscardImage) != table::kNoElem) {
    sc.Show(image(play.CurrentDiscardImage));
  }
  auto& chat = c_.chat;
  if (chat.ChatBlink >= 1) {
    --chat.ChatBlink;
    c_.view.ShowChatButton(chat.ChatBlink % 2 == 0);
  } else {
    c_.view.ShowChatButton(false);
  }
}

void Link::RunLinkWatch() {
  if (c_.ports.socket.IsConnected()) return;
  c_.props.LinkState(false);
  if (!c_.ports.lobby.Exists(c_.LobbyTitle)) c_.EndProgram();
  if (c_.st.g_bCanRecon) {
    c_.st.LoggedIn = false;
    WatchLink.Clear();
    StartReconnection();
  }
}

void Link::StartTurnCountdown() {
  CountdownRunning = true;
  lastTurnRun_ = c_.ports.scheduler.Now();
  turnSeen_ = true;
}

void Link::StartContinueCountdown() {
  ContinueRunning = true;
  lastContinueRun_ = c_.ports.scheduler.Now();
  continueSeen_ = true;
}

// One second of clock time has passed since the last run. A flag switched on without its
// Start function starts its clock at the first tick that sees it. Late ticks never catch
// up: a run always waits a full second after the one before (no midnight on this clock).
bool Link::SecondPassed(double& last, bool& seen, bool running) {
  const double now = c_.ports.scheduler.Now();
  if (!running) {
    seen = false;
    return false;
  }
  if (!seen) {
    seen = true;
    last = now;
    return false;
  }
  if (now - last < kSecond) return false;
  last = now;
  return true;
}

void Link::Pump() {
  auto& sched = c_.ports.scheduler;
  sched.StopTimer(TimerId::Bong);
  PumpTask* tasks[] = {&SendPending, &RecvPending, &LoginPending, &BlinkOn, &WatchLink,
                       &BubbleShown};
  for (auto* t : tasks) ++t->counter;

  if (Due(SendPending, kTaskPeriods[kSend])) RunSend();
  if (RecvPending.counter >= kTaskPeriods[kRecv] && RecvPending.on) {
    RunReceive();
  } else if (RecvPending.counter >= kTaskPeriods[kRecv]) {
    RecvPending.counter = 0;
  }
  if (Due(LoginPending, kTaskPeriods[kLogin])) RunLogin();
  if (Due(BlinkOn, kTaskPeriods[kBlink])) RunBlink();
  if (SecondPassed(lastTurnRun_, turnSeen_, CountdownRunning && c_.st.LoggedIn))
    c_.play.TurnTimerTick();
  if (SecondPassed(lastContinueRun_, continueSeen_, ContinueRunning && c_.st.LoggedIn))
    c_.dispatcher.ContinueTick();
  if (Due(WatchLink, kTaskPeriods[kWatch])) RunLinkWatch();
  if (Due(BubbleShown, kTaskPeriods[kBubble])) c_.view.HideBubbles();
  c_.props.Poll();
  if (c_.video.RetryFlag && ++videoTicks_ > 3) {
    c_.video.RetryFlag = false;
    videoTicks_ = 0;
    c_.video.Start();
  }
  if (pumpOn_) sched.StartTimer(TimerId::Bong, kBongMs);
}

void Link::StartPump() {
  pumpOn_ = true;
  c_.ports.scheduler.StartTimer(TimerId::Bong, kBongMs);
}

void Link::StopPump() {
  pumpOn_ = false;
  c_.ports.scheduler.StopTimer(TimerId::Bong);
}

void Link::StartProxy() {}
void Link::OnProxyReply() {}
void Link::StartReconnection() {}

}  // namespace orvl

#include "link/link.h"

#include <algorithm>
#include <stdexcept>

#include "wire/gbk.h"

namespace orvl {

namespace {
constexpr int kKeepAliveMs = 5000;
constexpr int kBongMs = 50;
constexpr int kWatchdogLimit = 4999;  // receive runs without a frame while frames are expected
constexpr std::size_t kChatChars = 100;
constexpr int kReceivePeriod = 2;     // ticks between receive runs while frames wait
constexpr int kLoginPeriod = 4;       // ticks between login attempts
constexpr int kLinkWatchPeriod = 1;
// Frames one receive run takes at most while the client is behind the table: the replay of a
// long absence is handled within a few ticks, and the window still repaints between them.
constexpr int kBehindFramesPerRun = 32;
}  // namespace

void Link::Register(PumpSlot slot, std::function<void()> tick, std::function<void()> reset) {
  tasks_.at(static_cast<std::size_t>(slot)).push_back({std::move(tick), std::move(reset)});
}

void Link::ResetRings() {
  RecvRing.Reset();
  SendRing.Reset();
}

void Link::ResetPumpState() {
  for (auto* t : {&SendPending, &RecvPending, &LoginPending, &WatchLink}) t->Clear();
  for (auto& slot : tasks_)
    for (auto& t : slot)
      if (t.reset) t.reset();
  watchdog_ = 0;
  idleRuns_ = 0;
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
    diag_.BestEffort([&] {
      std::span<std::uint8_t> body(f.data() + wire::off::kBody, 2 * kChatChars);
      text::PutGbk(body, text::LeftChars(SendText, kChatChars));
    });
    SendText.clear();
  }
  SendRawFrame(f);
}

void Link::ToSocket(const wire::Frame& f) {
  socket_.Send(f);
  if (hooks.sent) hooks.sent(f);
}

void Link::SendNow(const wire::Frame& f) { ToSocket(f); }

void Link::SendRawFrame(wire::Frame bytes) {
  bytes[wire::off::kLinkTag] = LinkTag[0];
  bytes[wire::off::kLinkTag + 1] = LinkTag[1];
  Enqueue(bytes);
}

std::optional<wire::Received> Link::ParseFrame() {
  if (RecvRing.Waiting() < wire::kFrameSize) return std::nullopt;
  wire::Frame f;
  RecvRing.Peek(f);
  RecvRing.Skip(wire::kFrameSize);
  return wire::Receive(f);
}

void Link::OnData(std::span<const std::uint8_t> bytes) {
  auto put = [&](auto& ring) {
    for (auto b : bytes)
      if (!ring.Put(b)) throw std::runtime_error("receive ring full");
  };
  if (DirectMode) {
    put(RecvRing);
    if (hooks.received) hooks.received(bytes);
    // A steady stream must not keep postponing the receive task: only an idle task
    // starts its count again.
    if (!bytes.empty() && !RecvPending.on) RecvPending.Set();
  } else {
    put(ProxyRing);
    OnProxyReply();
  }
}

std::size_t Link::Room() const {
  // A ring holds one byte less than its size: full and empty must differ.
  if (DirectMode) return kRingSize - 1 - RecvRing.Waiting();
  return ProxyRing.bytes.size() - 1 - ProxyRing.Waiting();
}

void Link::OnClosed() { socket_.Close(); }

void Link::KeepAliveTick(std::uint8_t seat) {
  wire::Instruction ins;
  ins.number = 24;
  ins.seat = seat;
  SendFrame(ins);
}

void Link::StartKeepAlive() { sched_.StartTimer(TimerId::KeepAlive, kKeepAliveMs); }

void Link::RunSend() {
  if (SendRing.Waiting() < wire::kFrameSize || !socket_.IsConnected()) {
    SendPending.Clear();
    return;
  }
  wire::Frame f;
  SendRing.Peek(f);
  SendRing.Skip(wire::kFrameSize);
  if (!hooks.holdBack(f)) ToSocket(f);
}

void Link::RunReceive() {
  const bool expecting = hooks.expectingFrames();
  if (expecting && ++watchdog_ > kWatchdogLimit) {
    watchdog_ = 0;
    hooks.silence();
  }
  if (RecvRing.Waiting() < wire::kFrameSize) {
    ++idleRuns_;
  } else {
    idleRuns_ = 0;
    for (int taken = 0; TakeOne(expecting) && ++taken < kBehindFramesPerRun;)
      if (RecvRing.Waiting() < wire::kFrameSize || !pumpOn_ || !RecvPending.on || !hooks.behind ||
          !hooks.behind())
        break;
  }
  RecvPending.counter = RecvRing.Waiting() >= wire::kFrameSize ? 1 : 0;
}

bool Link::TakeOne(bool expecting) {
  const std::size_t start = RecvRing.read;
  if (!hooks.frame(*ParseFrame())) {
    RecvRing.read = start;  // parsed again next run
    return false;
  }
  if (expecting) watchdog_ = 0;
  return true;
}

void Link::SendLoginFrame() {
  // Bytes of the old link can still reach the ring while the new one is made (what its
  // socket held when it was closed): the tag and the cut frame are settled as the frame leaves.
  if (LoginFrame[wire::off::kNumberLo] == 28)
    PrepareReconnection(static_cast<std::uint32_t>(wire::GetLE(LoginFrame, wire::off::kReconnectKey, 4)));
  ToSocket(LoginFrame);
}

void Link::RunLogin() {
  const bool sent = socket_.IsConnected();
  if (sent) {
    SendLoginFrame();
    WatchLink.Set();
    LoginPending.Clear();
  }
  hooks.loginRun(sent);
}

void Link::RunLinkWatch() {
  if (!socket_.IsConnected()) hooks.lost();
}

void Link::Pump() {
  sched_.StopTimer(TimerId::Bong);
  auto run = [&](PumpSlot slot) {
    for (auto& t : tasks_.at(static_cast<std::size_t>(slot))) t.tick();
  };
  if (SendPending.Due(1)) RunSend();
  if (++RecvPending.counter >= kReceivePeriod) {
    if (RecvPending.on)
      RunReceive();
    else
      RecvPending.counter = 0;
  }
  if (LoginPending.Due(kLoginPeriod)) RunLogin();
  for (auto slot : {PumpSlot::Blink, PumpSlot::TurnCountdown, PumpSlot::ContinueCountdown}) run(slot);
  if (WatchLink.Due(kLinkWatchPeriod)) RunLinkWatch();
  for (auto slot : {PumpSlot::Bubbles, PumpSlot::PropsPoll, PumpSlot::VideoRetry}) run(slot);
  if (pumpOn_) sched_.StartTimer(TimerId::Bong, kBongMs);
}

void Link::StartPump() {
  pumpOn_ = true;
  sched_.StartTimer(TimerId::Bong, kBongMs);
}

void Link::StopPump() {
  pumpOn_ = false;
  sched_.StopTimer(TimerId::Bong);
}

void Link::BeginProxy(Socks5::Target target, bool keepRings) {
  if (!keepRings) ResetRings();
  proxy_.emplace(std::move(target));
  DirectMode = false;
}

void Link::Greet() {
  if (!proxy_) return;
  ProxyRing.Reset();
  if (socket_.IsConnected()) socket_.Send(proxy_->Greeting());
}

void Link::OnProxyReply() {
  if (!proxy_) return;
  // Each reply is read from the start of the ring, emptied before every request.
  const std::span<const std::uint8_t> reply(ProxyRing.bytes.data(), ProxyRing.Waiting());
  const Socks5::Step step = proxy_->OnReply(reply);
  switch (step.kind) {
    case Socks5::Step::Wait:
      return;
    case Socks5::Step::Send:
      ProxyRing.Reset();
      socket_.Send(step.bytes);
      return;
    case Socks5::Step::Fail:
      proxy_.reset();
      hooks.proxyDone(step.failure);
      socket_.Close();
      return;
    case Socks5::Step::Tunnel: {
      proxy_.reset();
      DirectMode = true;
      hooks.proxyDone(nullptr);
      SendLoginFrame();
      StartPump();
      // Whatever came behind the reply is the game server's.
      std::vector<std::uint8_t> rest(reply.begin() + static_cast<std::ptrdiff_t>(step.used), reply.end());
      ProxyRing.Reset();
      if (!rest.empty()) OnData(rest);
      return;
    }
  }
}

void Link::PrepareReconnection(std::uint32_t key) {
  RecvRing.write = (RecvRing.write + kRingSize - RecvRing.Waiting() % wire::kFrameSize) % kRingSize;
  std::array<std::uint8_t, 2> tag = LinkTag;
  // Frames start at multiples of the frame size, so none crosses the ring's end.
  for (std::size_t k = RecvRing.Waiting() / wire::kFrameSize; k > 0; --k) {
    const std::size_t at = (RecvRing.read + (k - 1) * wire::kFrameSize) % kRingSize;
    if (RecvRing.bytes[at + wire::off::kNumberLo] == 29) continue;  // its tag means nothing
    tag = {RecvRing.bytes[at + wire::off::kLinkTag], RecvRing.bytes[at + wire::off::kLinkTag + 1]};
    break;
  }
  LoginFrame[wire::off::kNumberLo] = 28;
  LoginFrame[wire::off::kLinkTag] = tag[0];
  LoginFrame[wire::off::kLinkTag + 1] = tag[1];
  wire::PutLE(LoginFrame, wire::off::kReconnectKey, 4, key);
}

}  // namespace orvl

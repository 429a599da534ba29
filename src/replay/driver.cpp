#include "replay/driver.h"

#include <algorithm>
#include <cmath>

#include "client/client.h"

namespace orvl::replay {

namespace {
constexpr int kHandStart = 4, kDealBatch = 1;
// What a step of one move stops after: a tile drawn (5), discarded (2) or claimed (7), a win (9).
bool IsMove(int n) { return n == 2 || n == 5 || n == 7 || n == 9; }
// Frames the client sends that are moves of its own, not the login, keep-alive or chat.
bool IsOwnMove(const wire::Frame& f) {
  const int n = f[wire::off::kNumberLo];
  return f[wire::off::kNumberHi] == 0 && n != 18 && n != 28 && n != 24 && n != 19;
}
// How long a robot's replay waits for a move of its own, in pump ticks (20 s at speed 1):
// more than the robot's turn and the continue countdown take. Counted in ticks, not on the
// clock, because at full speed the clock runs far ahead of a busy machine's timers.
constexpr long kOwnMoveWait = 400;
// The shell's clock while moving as fast as possible: timers and holds take no time to
// speak of, yet keep their order.
constexpr double kFastClock = 1000;
}  // namespace

LaunchParams ReplayParams(const matchlog::Header& h) {
  LaunchParams p;
  p.empty = false;
  p.IsSpectator = h.spectator;
  p.SpectatedUserId = h.watched;
  p.LoginName = h.name;
  p.RobotMode = h.robot;
  p.LocationText = h.location;
  p.WindowCaption = h.caption;
  p.ServerHost = "replay";
  p.ProxyMode = 0;
  p.PropsSwitch = 0;
  return p;
}

Driver::Driver(Client& c, Log log) : c_(c), log_(std::move(log)) {
  int moves = 0;
  for (std::size_t i = 0; i < log_.records.size(); ++i) {
    const auto& r = log_.records[i];
    liveMoves_.push_back(moves);
    if (r.kind == matchlog::Kind::Sent && IsOwnMove(r.frame)) ++moves;
    if (r.kind == matchlog::Kind::Received && Number(i) == kHandStart) handStarts_.push_back(i);
  }
  liveMoves_.push_back(moves);
}

bool Driver::AwaitingOwnMoves(std::size_t i) {
  if (!log_.header.robot || i >= log_.records.size() || moves_ >= liveMoves_.at(i)) {
    waitingFor_ = kNone;
    return false;
  }
  if (waitingFor_ != i) {
    waitingFor_ = i;
    waitStart_ = ticks_;
  }
  // The robot did not play as it did live: the log's frames go on without it.
  if (ticks_ - waitStart_ > kOwnMoveWait) {
    moves_ = liveMoves_.at(i);
    waitingFor_ = kNone;
    return false;
  }
  return true;
}

int Driver::Number(std::size_t i) const {
  return log_.records.at(i).frame[wire::off::kNumberLo];
}

std::size_t Driver::NextReceived(std::size_t i) const {
  while (i < log_.records.size() && log_.records[i].kind != matchlog::Kind::Received) ++i;
  return i;
}

void Driver::Start() {
  auto sent = c_.link.hooks.sent;
  c_.link.hooks.sent = [this, sent](const wire::Frame& f) {
    if (sent) sent(f);
    if (IsOwnMove(f)) ++moves_;
  };
  c_.link.Register(PumpSlot::Bubbles, [this] { ++ticks_; });
  c_.StartReplay(ReplayParams(log_.header));
  lastNow_ = c_.ports.scheduler.Now();
  ApplyScale();
}

bool Driver::Idle() const {
  return c_.link.RecvRing.Waiting() < wire::kFrameSize && !c_.router.Busy();
}

bool Driver::Finished() const { return NextReceived(next_) >= log_.records.size() && Idle(); }

int Driver::Hand() const {
  return static_cast<int>(std::lower_bound(handStarts_.begin(), handStarts_.end(), next_) -
                          handStarts_.begin());
}

void Driver::Feed() {
  const std::size_t i = NextReceived(next_);
  if (i >= log_.records.size()) {
    next_ = i;
    return;
  }
  const auto& frame = log_.records[i].frame;
  c_.OnSocketData(frame);
  next_ = i + 1;
  clockMs_ = std::max(clockMs_, static_cast<double>(log_.records[i].ms));
}

void Driver::Tick() {
  if (c_.Ended()) return;
  const double now = c_.ports.scheduler.Now();
  const double elapsed = std::max(0.0, now - lastNow_) * 1000.0;
  lastNow_ = now;
  const bool fast = Seeking() || (playing_ && speed_ == kMaxSpeed);
  if (fast) {
    // One frame at a time, each once the one before is handled, so a jump ends exactly
    // where it was aimed.
    if (Seeking() && NextReceived(next_) >= target_) {
      if (!Idle()) return;
      target_ = kNone;
      const std::size_t at = NextReceived(next_);
      if (at < log_.records.size()) clockMs_ = std::max(clockMs_, static_cast<double>(log_.records[at].ms));
      playing_ = playAfter_;
      ApplyScale();
      if (seeking) seeking(false);
      return;
    }
    if (Idle() && c_.ReceiveRoom() >= wire::kFrameSize && !AwaitingOwnMoves(NextReceived(next_))) Feed();
    return;
  }
  if (!playing_) return;
  clockMs_ += elapsed;
  for (std::size_t i = NextReceived(next_); i < log_.records.size(); i = NextReceived(next_)) {
    if (log_.records[i].ms > clockMs_ || c_.ReceiveRoom() < wire::kFrameSize || AwaitingOwnMoves(i)) break;
    Feed();
  }
  if (NextReceived(next_) >= log_.records.size()) next_ = log_.records.size();
}

void Driver::ApplyScale() {
  if (!clockScale) return;
  const bool fast = Seeking() || speed_ == kMaxSpeed;
  clockScale(fast ? kFastClock : speed_);
}

void Driver::SetPlaying(bool on) {
  playing_ = on;
  lastNow_ = c_.ports.scheduler.Now();
}

void Driver::SetSpeed(double speed) {
  speed_ = speed == kMaxSpeed ? kMaxSpeed : std::clamp(speed, kMinSpeed, kTopSpeed);
  ApplyScale();
  lastNow_ = c_.ports.scheduler.Now();
}

void Driver::Faster() {
  if (speed_ != kMaxSpeed) SetSpeed(speed_ * 2);
}

void Driver::Slower() { SetSpeed(speed_ == kMaxSpeed ? kTopSpeed : speed_ / 2); }

void Driver::SeekTo(std::size_t target, bool playAfter) {
  target_ = std::min(target, log_.records.size());
  playAfter_ = playAfter;
  ApplyScale();
  if (seeking) seeking(true);
}

void Driver::StepMove() {
  if (Seeking()) return;
  std::size_t i = NextReceived(next_);
  while (i < log_.records.size() && !IsMove(Number(i))) i = NextReceived(i + 1);
  SeekTo(i < log_.records.size() ? i + 1 : i, false);
}

std::size_t Driver::HandPosition(int k) const {
  std::size_t i = handStarts_.at(static_cast<std::size_t>(k)) + 1;
  for (i = NextReceived(i); i < log_.records.size() && Number(i) == kDealBatch; i = NextReceived(i + 1)) {
  }
  return i;
}

void Driver::NextHand() {
  if (Seeking()) return;
  const int k = Hand();
  SeekTo(k < Hands() ? HandPosition(k) : log_.records.size(), playing_);
}

void Driver::PreviousHand() {
  if (Seeking()) return;
  // Within the first moves of a hand "previous" means the hand before; later, this
  // hand's start.
  int k = Hand() - 1;
  if (k >= 0 && next_ <= HandPosition(k) + 1) --k;
  const bool play = playing_;
  target_ = 0;  // no feeding while the table is emptied
  if (seeking) seeking(true);
  c_.ReplayRestart();
  moves_ = 0;
  waitingFor_ = kNone;
  next_ = 0;
  clockMs_ = 0;
  lastNow_ = c_.ports.scheduler.Now();
  SeekTo(k >= 0 ? HandPosition(k) : 0, play);
}

}  // namespace orvl::replay

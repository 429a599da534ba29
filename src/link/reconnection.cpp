#include "link/reconnection.h"

namespace orvl {

namespace {
constexpr int kDelayMs = 1000;
constexpr int kAttemptMs = 3000;
}  // namespace

void Reconnection::Start() {
  if (!unanswered_) attempts_ = 0;
  unanswered_ = true;
  sched_.StopTimer(TimerId::ReconnectRetry);
  sched_.StartTimer(TimerId::ReconnectTick, kDelayMs);
}

void Reconnection::Stop() {
  sched_.StopTimer(TimerId::ReconnectTick);
  sched_.StopTimer(TimerId::ReconnectRetry);
  unanswered_ = false;
}

void Reconnection::OnDelayTimer() {
  sched_.StopTimer(TimerId::ReconnectTick);
  sched_.StartTimer(TimerId::ReconnectRetry, kAttemptMs);
  // The first attempt ends the one-second delay; the timer's three seconds part the next.
  OnAttemptTimer();
}

void Reconnection::OnAttemptTimer() {
  if (socket_.IsConnected()) {
    // The reply to the reconnection frame decides what follows.
    sched_.StopTimer(TimerId::ReconnectRetry);
    return;
  }
  if (hooks.busy && hooks.busy()) return;
  if (attempts_ < kAttempts) {
    ++attempts_;
    hooks.attempt();
    return;
  }
  Stop();
  hooks.giveUp();
}

}  // namespace orvl

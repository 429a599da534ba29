#pragma once
// Getting the seat back after the link dropped: a first attempt after a second, then one
// every three seconds, at most 21 of them, until the socket is connected again.
#include <functional>

#include "platform/ports.h"

namespace orvl {

class Reconnection {
 public:
  Reconnection(Scheduler& sched, Socket& socket) : sched_(sched), socket_(socket) {}

  struct Hooks {
    // One attempt: the reconnection frame prepared and the socket connecting.
    std::function<void()> attempt;
    // Whether an attempt is still under way (a proxy being reached); the tick then waits.
    std::function<bool()> busy;
    // Every attempt failed.
    std::function<void()> giveUp;
  } hooks;

  static constexpr int kAttempts = 21;

  // The link dropped. Attempts count on from an earlier drop that the server has not yet
  // answered, so a link that keeps failing still ends.
  void Start();
  // The server took the seat back.
  void Accepted() { unanswered_ = false; }
  // Both timers stopped (the table was left).
  void Stop();

  void OnDelayTimer();
  void OnAttemptTimer();

  int attempts() const { return attempts_; }

 private:
  Scheduler& sched_;
  Socket& socket_;
  int attempts_ = 0;
  bool unanswered_ = false;
};

}  // namespace orvl

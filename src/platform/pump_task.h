#pragma once
// The two shapes of work the 50 ms pump runs for its owners: a flag task with a period in
// ticks, and the one-second beat of a countdown.
namespace orvl {

// A flag task of the pump: runs when its counter reaches the period and its flag is on.
struct PumpTask {
  bool on = false;
  int counter = 0;
  void Set() {
    on = true;
    counter = 0;
  }
  void Clear() {
    on = false;
    counter = 0;
  }
  // One tick: true when the period is reached with the flag on; the count then starts again.
  bool Due(int period) {
    if (++counter < period) return false;
    counter = 0;
    return on;
  }
};

// The beat of a countdown on the pump: due once per full second of clock time while it runs.
// A run switched on without Start begins its second at the first tick that sees it. Late
// ticks never catch up: a beat always waits a full second after the one before.
class SecondBeat {
 public:
  static constexpr double kSecond = 1.0 - 1e-6;  // tolerates rounding in the clock's sums
  bool running = false;
  void Start(double now) {
    running = true;
    last_ = now;
    seen_ = true;
  }
  bool Due(double now, bool allowed) {
    if (!running || !allowed) {
      seen_ = false;
      return false;
    }
    if (!seen_) {
      seen_ = true;
      last_ = now;
      return false;
    }
    if (now - last_ < kSecond) return false;
    last_ = now;
    return true;
  }
  void Reset() { running = seen_ = false; }

 private:
  double last_ = 0;
  bool seen_ = false;  // running at the last tick
};

}  // namespace orvl

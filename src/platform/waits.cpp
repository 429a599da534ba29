/*
 * Each wait notes the table's reset count, hands control to the scheduler, then lets After unwind
 * it by exception if the program ended or a reset happened outside a leaving sequence. Holds nest
 * through holding_, so lobby messages queued during them are replayed only when the outermost hold
 * ends.
 */
#include "platform/waits.h"

namespace orvl {

void Waits::After(unsigned long resetsBefore) {
  if (ended_) throw ProgramEnd{endCode_};
  if (resets_ != resetsBefore && leaving_ == 0) throw TableGone{};
}

void Waits::WaitWithEvents(double seconds) {
  const auto before = resets_;
  sched_.WaitWithEvents(seconds);
  After(before);
}

void Waits::Hold(double seconds) {
  const auto before = resets_;
  ++holding_;
  try {
    sched_.Hold(seconds);
  } catch (...) {
    --holding_;
    throw;
  }
  --holding_;
  if (holding_ == 0) {
    // Replay stops once the program has ended, so messages still queued then are never handled.
    while (!held_.empty() && !ended_) {
      const int m = held_.front();
      held_.pop_front();
      lobbyMessage(m);
    }
  }
  After(before);
}

void Waits::HoldToWatch(double seconds) {
  if (!behind || !behind()) Hold(seconds);
}

void Waits::WaitToWatch(double seconds) {
  if (!behind || !behind()) WaitWithEvents(seconds);
}

void Waits::ProgramEnded(int code) {
  ended_ = true;
  endCode_ = code;
}

void Waits::OnLobbyMessage(int message) {
  if (Holding())
    held_.push_back(message);
  else
    lobbyMessage(message);
}

}  // namespace orvl

#pragma once
// Every wait of the core goes through here. A wait unwinds the handler that waited when the
// program ended meanwhile, or when the table was reset under it (outside a leaving sequence,
// which is itself the reset). Lobby messages that arrive during a hold are kept and handled
// after it, in order, as socket data already is.
#include <deque>
#include <functional>

#include "platform/failure.h"
#include "platform/ports.h"

namespace orvl {

class Waits {
 public:
  explicit Waits(Scheduler& s) : sched_(s) {}

  // Timers, socket and window events keep running.
  void WaitWithEvents(double seconds);
  // Everything stops but painting.
  void Hold(double seconds);
  // The same two waits when their only purpose is to let the player watch a step (an
  // animation's frames, the pause before a drawn tile is filed). While `behind` holds (the
  // client is behind the table) they are skipped: the scene they lead to is the same.
  void HoldToWatch(double seconds);
  void WaitToWatch(double seconds);
  std::function<bool()> behind;
  bool Holding() const { return holding_ > 0; }

  // The program ended: waits in progress unwind with this code (the latest one given).
  void ProgramEnded(int code);
  bool Ended() const { return ended_; }
  int EndCode() const { return endCode_; }
  // The table was reset: waits begun before it unwind.
  void TableReset() { ++resets_; }

  // Marks a leaving sequence: its own waits outlive the reset it makes.
  class Leaving {
   public:
    explicit Leaving(Waits& w) : w_(w) { ++w_.leaving_; }
    ~Leaving() { --w_.leaving_; }
    Leaving(const Leaving&) = delete;
    Leaving& operator=(const Leaving&) = delete;

   private:
    Waits& w_;
  };

  // What handles a lobby message; OnLobbyMessage runs it now, or after the hold in progress.
  std::function<void(int)> lobbyMessage;
  void OnLobbyMessage(int message);

 private:
  void After(unsigned long resetsBefore);

  Scheduler& sched_;
  int holding_ = 0;
  int leaving_ = 0;
  bool ended_ = false;
  int endCode_ = 0;
  unsigned long resets_ = 0;
  std::deque<int> held_;
};

}  // namespace orvl

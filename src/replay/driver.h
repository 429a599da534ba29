#pragma once
// Plays a match log through a client: the logged frames go into the link the way socket
// data does, at their logged times scaled by the speed, and the router hands them on as
// in the live match. Going back replays from the start at full speed.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "state/command_line.h"
#include "replay/reader.h"

namespace orvl {
class Client;
}

namespace orvl::replay {

// The launch values a log was recorded with, as a replay uses them: no lobby, no proxy, no
// props, no credential.
LaunchParams ReplayParams(const matchlog::Header& h);

class Driver {
 public:
  // As fast as the client can go: frames one after another, each once the last is handled.
  static constexpr double kMaxSpeed = 0;
  static constexpr double kMinSpeed = 0.5, kTopSpeed = 8;

  Driver(Client& c, Log log);

  // Starts the client with the log's launch values; the replay starts paused at its start.
  void Start();
  // The shell calls this often (every few milliseconds): feeds the frames that are due.
  void Tick();

  void SetPlaying(bool on);
  bool Playing() const { return playing_; }
  // Speeds double from 0.5 to 8; kMaxSpeed for the fastest.
  void SetSpeed(double speed);
  double Speed() const { return speed_; }
  void Faster();
  void Slower();
  // One move forward (a tile drawn, discarded or claimed, or a win), then paused.
  void StepMove();
  // The next hand, or the previous one (replayed from the start), from its deal on.
  void NextHand();
  void PreviousHand();

  // Hands started so far and in the whole log.
  int Hand() const;
  int Hands() const { return static_cast<int>(handStarts_.size()); }
  // Every logged frame handled.
  bool Finished() const;
  // Moving fast to a position: the shell paints nothing meanwhile.
  bool Seeking() const { return target_ != kNone; }
  std::size_t Position() const { return next_; }
  const Log& log() const { return log_; }

  // The clock's speed for the shell's scheduler, and the start and end of each jump.
  std::function<void(double scale)> clockScale;
  std::function<void(bool seeking)> seeking;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  int Number(std::size_t i) const;
  // The next received frame at or after i (records.size() when none).
  std::size_t NextReceived(std::size_t i) const;
  // Everything fed so far has been handled, and no handler is at work.
  bool Idle() const;
  void Feed();
  void SeekTo(std::size_t target, bool playAfter);
  // Where hand k (0-based) is shown from: after its start and deal.
  std::size_t HandPosition(int k) const;
  void ApplyScale();
  // A robot's replay plays its own moves again: before a frame that the live client
  // received after moves of its own, the replay waits until it has made as many.
  bool AwaitingOwnMoves(std::size_t i);

  Client& c_;
  Log log_;
  std::vector<std::size_t> handStarts_;
  std::size_t next_ = 0;  // the next record to feed
  double clockMs_ = 0;    // the replay's time on the log's clock
  double lastNow_ = 0;
  bool playing_ = false;
  double speed_ = 1;
  std::size_t target_ = kNone;
  bool playAfter_ = false;
  std::vector<int> liveMoves_;  // own moves the live client had sent before each record
  int moves_ = 0;               // own moves the replay has sent
  std::size_t waitingFor_ = kNone;
  long waitStart_ = 0;
  long ticks_ = 0;  // pump ticks so far
};

}  // namespace orvl::replay

#pragma once
// One table on the network: the engine's table plus who sits at it, what they are told
// between hands (entry, ready marks, game start, departures, endings), reconnection and
// spectators. No sockets: peers receive frames through the Peer interface.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wire/frame.h"
#include "net/net_frames.h"
#include "match/table.h"

namespace orvl::server {

struct Account;
class PropsStore;

class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Deliver(const wire::Frame& f) = 0;
  // A frame sent once already, again after a reconnection: never paced (the client catches
  // up at its own speed) and never counted as a backlog, however long the absence was.
  virtual void Resend(const wire::Frame& f) = 0;
  // The room is done with this peer (it left, the game ended, or it was replaced).
  virtual void Released() = 0;
};

struct RoomOptions {
  RoomRules rules;
  int startSeconds = 3;         // before the first hand, unless every human pressed start
  int reconnectSeconds = 90;    // a dropped player's seat is kept this long
  int hands = 0;                // the game is over after this many hands; 0: no limit
  std::int64_t minCoins = 10;   // a human with fewer coins after a hand must leave
  std::int64_t robotCoins = 20000;
  bool leaveEndsGame = false;   // a departure ends the game for everyone (16, players left)
  // Frames kept per player that it may not hold yet: beyond this a dropped player's seat is
  // given up, and a connected one loses the oldest.
  std::size_t missedLimit = 20000;
  // Props: items, the bank and treasure-box rewards. The store keeps every account's coins;
  // without one nothing is kept beyond the accounts in memory.
  bool props = false;
  PropsStore* store = nullptr;
  // The match record (--record): one line per event, without the line end.
  std::function<void(const std::string&)> record;
};

struct Member {
  Peer* peer = nullptr;
  Account* account = nullptr;
};

class Room {
 public:
  Room(int id, RoomOptions options, std::uint64_t seed, std::int64_t nowMs);
  ~Room();

  // Seats the humans (at most four) in order and fills the other seats with robots.
  void Open(const std::vector<Member>& humans, std::int64_t nowMs);
  // A frame from a seated human. Anything malformed or out of turn is ignored.
  void OnFrame(Peer* p, const wire::Frame& f, std::int64_t nowMs);
  // The link of a seated human or a spectator dropped.
  void OnDrop(Peer* p, std::int64_t nowMs);
  // A reconnection login: true (and the peer has been sent 29 and every frame after `tag`)
  // when the account holds a seat here whose current key is `key` and `tag` is the newest
  // frame sent to the seat or one still kept.
  bool Reconnect(Peer* p, const Account& a, std::uint32_t key, std::uint16_t tag, std::int64_t nowMs);
  // The seat of a player by user number, or -1.
  int SeatOfUser(std::uint64_t userid) const;
  bool Seats(const Account& a) const;
  // The account gives up its seat here (it logged in afresh elsewhere).
  void Forfeit(const Account& a);
  // A spectator of `seat`; it enters at the next turn of a hand (never while a discard or an
  // added tile waits for claims: its snapshot would hold that tile nowhere).
  void Watch(Peer* p, int seat, std::int64_t nowMs);
  // Moves the clock on: robots, timeouts, the first hand, expired reconnection waits.
  void Tick(std::int64_t nowMs);
  // Ends the game for everyone with a text (22).
  void GameOver(std::string_view text);

  // The game is over: nothing more is played here, but each human seat keeps its frames for
  // its keep time, so that a player cut off near the end still gets them all.
  bool Finished() const { return closed_; }
  // Finished, and no seat keeps anything: the room can go.
  bool Closed() const;
  int Id() const { return id_; }
  const Table& Engine() const { return *table_; }
  std::uint32_t KeyOf(int seat) const { return seats_.at(static_cast<std::size_t>(seat)).key; }

 private:
  struct Seat {
    bool human = false;
    Peer* peer = nullptr;
    Account* account = nullptr;
    Profile profile;
    bool away = false;
    std::int64_t awaySince = 0;
    // Stamped frames the client may not hold yet, oldest first; the first is the last one it
    // acknowledged, so that a reconnection from there is still recognised.
    std::deque<wire::Frame> history;
    std::uint16_t tag = 0;  // of the newest frame stamped
    std::string recordedHand;
    bool recordHand = false;  // the next hand line is written even when nothing changed
    std::uint32_t key = 0;
    bool ready = false;
    bool needsEntry = false;
    int rewardedHand = -1;  // the hand whose rewards this seat was told
    // After the game is over: the seat's frames are kept until then (table clock).
    std::int64_t keptUntil = 0;
  };
  struct Watcher {
    Peer* peer = nullptr;
    int seat = 0;
    bool entered = false;
  };

  int SeatOfPeer(const Peer* p) const;
  void ToSeat(int s, const wire::Frame& f);
  // Position of `tag` in the seat's history, or -1.
  std::ptrdiff_t HistoryIndex(const Seat& st, std::uint16_t tag) const;
  void Record(const std::string& line) const;
  std::string Who(int s) const;  // room, seat and account words of the record
  void RecordHand(int s);
  void RecordSettlement();
  void ToWatchers(int seat, const wire::Frame& f);
  void ToEveryone(const wire::Frame& f);  // humans and entered spectators
  void SendEntry(int s, bool newcomers);
  Profile ProfileFor(int k) const;
  void EnterWatchers();
  bool WatchersMayEnter() const;
  void Flush();
  void AfterHand();
  void StartFirstHand();
  void Depart(int s);
  void AnnounceDepartures();
  void ReplaceByRobot(int s);
  void Close();
  // The table's clock as the rooms' callers give it.
  std::int64_t NowMs() const;
  void ReleaseWatchers();
  // The human's coins go to its account and the store.
  void SaveCoins(int s);
  // Props: instructions 44 (bank and shop) and 45 (an item used on a seat); the rewards of
  // a hand (46), decided once per hand and added to the coins.
  void OnBank(int s, const wire::Frame& f, const wire::Instruction& ins);
  // Coins between the table and the bank: between hands only, never more than owned.
  int Transfer(int s, std::int64_t toSavings);
  void OnItem(int s, const wire::Frame& f, const wire::Instruction& ins);
  void SendBankState(int s, int result);
  const wire::Frame& HandRewards();
  int rewardHand_ = -1;
  wire::Frame rewardFrame_{};
  std::uint32_t FreshKey();

  int id_;
  RoomOptions opt_;
  std::unique_ptr<Table> table_;
  Rng rng_;
  std::int64_t epoch_;
  std::int64_t openedAt_ = 0;
  std::vector<Seat> seats_;
  std::vector<Watcher> watchers_;
  std::vector<std::string> pendingLeft_;  // departures told between hands
  std::vector<int> pendingSeats_;
  int handsSeen_ = 0;
  bool started_ = false;
  bool closed_ = false;
  bool flushing_ = false;
};

// Robot profiles get user numbers from 900001 on, in the order robots are created.
Profile NextRobotProfile(std::int64_t coins);
// The next robot is 900001 again: a fresh server in the same process (fuzzing).
void RestartRobotNumbers();

}  // namespace orvl::server

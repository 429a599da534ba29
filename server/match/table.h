#pragma once
// One table of four seats: the rules of a hand as a state machine driven by calls and a
// clock. It takes the frames a seat sends, validates them against the rules, and produces
// the frames each seat receives. Robots and timed-out seats are played by the table itself.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wire/frame.h"
#include "robots/robot.h"
#include "rules/action.h"
#include "rules/scoring.h"
#include "rules/wall.h"

namespace orvl::server {

struct RoomRules {
  std::int64_t baseStake = 10;
  bool diceDoubling = false;     // the last two dice multiply the result
  bool wealthMultiple = false;   // the poorest player's coins set a multiple
  std::int64_t cap = 0;          // most a single payment may be; 0 = no cap
  int feePercent = 5;            // taken from every gain
  std::string feeText = "服务费";  // shown before the fee percentage
  int turnSeconds = 15;          // a turn and a claim decision
  int graceMs = 0;               // added to the deadline so a remote client's own timer acts first
  int continueSeconds = 20;      // after a hand, before the next starts anyway
  int robotDelayMs = 0;          // how long robots think (0: at once)
  bool autoNextHand = true;      // start the next hand when everyone continued
  bool framesForRobots = false;  // also build the frames of robot seats
};

enum class SeatKind : std::uint8_t { Empty, Human, Robot };

struct SeatInfo {
  std::string name;   // account name
  std::string title;  // level name, sent in the settlement
  std::int64_t coins = 0;
};

enum class Phase : std::uint8_t {
  Waiting,   // no hand yet
  Turn,      // the seat on turn discards or acts
  Claims,    // seats may claim the last discard
  RobKong,   // seats may rob an added gang
  Continue,  // the hand is over; waiting for the players to continue
};

enum class EndKind : std::uint8_t { None, Drawn, Discard, SelfDrawn, KongReplacement, RobbedKong };

struct HandOutcome {
  EndKind end = EndKind::None;
  int winner = -1;
  int payer = -1;  // discarder or robbed player
  int dealer = 0;
  int streak = 1;
  std::array<int, 4> dice{};
  bool followDealer = false;
  int responsible = -1;
  WinItems items;
  SettleOutput settle;
  std::int64_t multiplier = 1;
};

class Table {
 public:
  explicit Table(RoomRules rules = {}, std::uint64_t seed = 1);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Seats 0..3 (SeatBit 1, 2, 4, 8). A robot seat gets the sensible robot unless one is given.
  void SetSeat(int seat, SeatKind kind, SeatInfo info = {});
  void SetRobot(int seat, std::unique_ptr<Robot> robot);
  // A human who leaves or drops is played by a robot from the next decision on.
  void SetSeatKind(int seat, SeatKind kind);
  SeatKind KindOf(int seat) const;
  // A human whose link dropped: the robot plays the seat, but its frames are still built so
  // that they can be replayed when the player comes back.
  void SetAway(int seat, bool away);
  bool Away(int seat) const;
  // Spectators of a seat see what that seat sees, without the options offered to it.
  void SetWatched(int seat, bool on);
  std::vector<wire::Frame> TakeWatchFrames(int seat);
  // A spectator's entry during a hand: the header (41) and one seat's tiles (40); `faces`
  // gives that seat's concealed tile codes, otherwise they are zeros.
  wire::Frame SpectatorHeader() const;
  wire::Frame Snapshot(int seat, bool faces) const;
  bool InHand() const { return phase_ == Phase::Turn || phase_ == Phase::Claims || phase_ == Phase::RobKong; }
  const SeatInfo& Info(int seat) const;
  void SetCoins(int seat, std::int64_t coins);

  // Starts a hand when all four seats are taken; false otherwise or during a hand.
  bool StartHand();
  // A frame sent by seat s. Anything out of turn, malformed or against the rules is ignored.
  void OnFrame(int seat, const wire::Frame& frame);
  // The same, already decoded (robots and tests).
  bool Apply(int seat, const Action& a);
  // Moves the virtual clock on; timed-out seats and waiting robots act.
  void Advance(std::int64_t ms);
  std::int64_t Now() const { return now_; }
  // When the table next acts by itself (a deadline or a robot's move), or -1.
  std::int64_t NextEventAt() const;

  // The frames seat s received since the last call.
  std::vector<wire::Frame> TakeFrames(int seat);

  Phase CurrentPhase() const { return phase_; }
  int Dealer() const { return dealer_; }
  int TurnSeat() const { return turn_; }
  int HandsPlayed() const { return handsPlayed_; }
  int DiscardsThisHand() const { return discardsMade_; }
  int WallRemaining() const { return wall_.Remaining(); }
  const Wall& WallState() const { return wall_; }
  const HandOutcome& LastOutcome() const { return outcome_; }
  std::int64_t Coins(int seat) const;
  std::int64_t FeesCollected() const { return fees_; }
  std::int64_t WealthMultiple() const;
  // The option mask seat s has now (0 when it has nothing to decide).
  int OfferOf(int seat) const;
  // What seat s may see, as a robot sees it.
  RobotView ViewOf(int seat) const;

  // Every one of the 136 tiles is on the wall, in a hand, a meld or a discard pile, four of
  // each kind. Returns false and says why otherwise.
  bool CheckTiles(std::string* why = nullptr) const;

  // Called after every step of play (tests and the simulation check invariants with it).
  void SetStepHook(std::function<void()> hook) { stepHook_ = std::move(hook); }
  // Called once at the end of every hand, with the coins already moved (LastOutcome holds
  // the settlement): the next hand may start before anyone looks again.
  void SetHandEndHook(std::function<void()> hook) { handEndHook_ = std::move(hook); }

  // Tests: the wall of the next hand (136 codes on the ring) and its dice and dealer.
  void RigNextHand(const std::array<TileCode, kTiles>& ring, const std::array<int, 4>& dice,
                   int dealer);

 private:
  struct Player;
  bool Wants(int seat) const;
  void Send(int seat, const wire::Frame& f);
  void SendOffer(int seat, const wire::Frame& f);  // to the seat only, never to its spectators
  void HandToRobot(int seat);
  bool PlayedByRobot(int seat) const;
  std::int64_t DecisionMs() const { return 1000LL * rules_.turnSeconds + rules_.graceMs; }
  void SendAll(const wire::Frame& f);
  void SendTiles(int drawer, int number, std::span<const TileCode> tiles);

  int TurnMask(int seat) const;
  int ClaimMask(int seat, int kind, int from) const;
  int RobMask(int seat, int kind) const;
  bool ChiPossible(int seat, int kind, int a, int b) const;

  void BeginTurn(int seat, bool afterDraw);
  void Draw(int seat, bool fromBack);
  void DoDiscard(int seat, int kind);
  void OpenClaims(int from, int kind);
  void ResolveClaims();
  void ResolveRob();
  void AfterGang(int seat);
  void EndWin(int winner, int payer, EndKind end, int kind);
  void EndDrawn();
  void Reveal(int winner, int winningKind, bool winnerHoldsIt);
  void SendResults();
  void TimeOut();
  void FinishHand();
  Action DefaultTurnAction(int seat) const;
  bool ApplyInternal(int seat, const Action& a);
  bool RobotWaiting() const;
  void StartNextIfReady();
  bool RunRobots();
  void Pump();
  Action RobotDecision(int seat);

  RoomRules rules_;
  Rng rng_;
  std::array<std::unique_ptr<Player>, 4> players_;
  Wall wall_;
  Counts seen_{};
  Phase phase_ = Phase::Waiting;
  std::int64_t now_ = 0;
  std::int64_t deadline_ = -1;
  std::int64_t robotDue_ = -1;
  int dealer_ = -1;
  int streak_ = 0;
  int nextDealer_ = -1;
  int nextStreak_ = 1;
  std::array<int, 4> dice_{};
  int wildKind_ = kNoKind;
  TileCode indicator_ = 0;
  int front0_ = 0;  // ring position of the hand's first draw
  int turn_ = 0;
  bool afterDraw_ = false;
  bool drewFromBack_ = false;
  int pendingKind_ = kNoKind;  // the discard (or added tile) that may be claimed
  int pendingFrom_ = -1;
  std::array<int, 4> offer_{};
  std::array<Action, 4> answer_{};
  std::array<bool, 4> answered_{};
  int discardsMade_ = 0;
  int followKind_ = kNoKind;
  bool followOpen_ = false;
  bool followDone_ = false;
  int handsPlayed_ = 0;
  std::int64_t fees_ = 0;
  bool pumping_ = false;
  std::function<void()> stepHook_;
  std::function<void()> handEndHook_;
  HandOutcome outcome_;
  bool rigged_ = false;
  std::array<TileCode, kTiles> rigRing_{};
  std::array<int, 4> rigDice_{};
  int rigDealer_ = 0;
};

// Turns a frame sent by a client into an action; None for anything that is not one.
Action DecodeAction(const wire::Frame& f);

}  // namespace orvl::server

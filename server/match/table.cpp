/*
 * Runs one four-seat table on a simulated millisecond clock. A hand moves through the phases
 * Waiting or Continue, then Turn, Claims or RobKong, and back to Continue. Human moves arrive
 * through OnFrame and Apply. Robot moves are played by Pump once robotDue_ has passed, and Advance
 * moves now_ and calls TimeOut when deadline_ is reached. Each step queues frames in per-seat out
 * queues and spectator watchOut queues, which callers drain with TakeFrames and TakeWatchFrames.
 * The current decision is held in offer_, answer_ and answered_, with pendingKind_ and
 * pendingFrom_ naming the tile under claim. CheckTiles confirms that every tile is accounted for.
 */
#include "match/table.h"

#include <algorithm>

#include "rules/win.h"
#include "match/frames.h"

namespace orvl::server {

namespace {

// A kind outside 0..kKinds-1, such as kNoKind, becomes tile code 0.
TileCode Code(int kind) { return kind >= 0 && kind < kKinds ? KindTile(kind) : TileCode{0}; }
std::size_t Ix(int k) { return static_cast<std::size_t>(k); }

// Order of the client's sorted row: dots, characters, bamboo, honours; ranks ascending.
int RowOrder(int kind) {
  TileCode t = KindTile(kind);
  // A higher suit number sorts earlier, and ranks ascend within a suit. For example, suit 8 rank 3
  // gives 3 and suit 7 rank 1 gives 17.
  return (8 - SuitOf(t)) * 16 + RankOf(t);
}

}  // namespace

// Holds one seat's state. ResetHand clears only the per-hand fields, so the kind, info, robot,
// frame queues, away flag and watched flag carry over from hand to hand.
struct Table::Player {
  SeatKind kind = SeatKind::Empty;
  SeatInfo info;
  std::unique_ptr<Robot> robot;
  std::vector<wire::Frame> out;
  std::vector<wire::Frame> watchOut;  // what spectators of this seat see
  bool away = false;     // a human whose link dropped: played by the robot, frames kept
  bool watched = false;
  Counts hand{};
  std::array<Meld, 4> melds{};
  int meldCount = 0;
  int greenGangs = 0;
  Counts river{};
  int lastDrawn = kNoKind;
  int kongChain = 0;
  int claimedMelds = 0;
  int feeder = -1;  // whose discard completed the fourth claimed meld
  bool continued = false;

  void ResetHand() {
    hand = {};
    melds = {};
    meldCount = 0;
    greenGangs = 0;
    river = {};
    lastDrawn = kNoKind;
    kongChain = 0;
    claimedMelds = 0;
    feeder = -1;
    continued = false;
  }
};

// Turns a client frame into an Action. Number 2 is a discard. Number 7 is a claim whose sub-code
// is the low byte of value(0); a chi takes the claimed tile from value(3) and the two hand tiles
// from values 1 and 2. Number 16 means continue when value(3) is 1 and leave when it is 0. Any
// other number, sub-code or value leaves the default Action, which OnFrame ignores. Tile codes are
// read from the low byte of each value.
Action DecodeAction(const wire::Frame& f) {
  const wire::Instruction ins = wire::DecodeSent(f);
  auto tile = [&](int k) { return KindOfCode(ins.value[static_cast<std::size_t>(k)] & 0xFF); };
  Action a;
  switch (ins.number) {
    case 2:
      a = {ActionKind::Discard, tile(3)};
      break;
    case 7:
      switch (ins.value[0] & 0xFF) {
        case 1: a = {ActionKind::Pass}; break;
        case 4: a = {ActionKind::Chi, tile(3), tile(1), tile(2)}; break;
        case 8: a = {ActionKind::Peng, tile(1)}; break;
        case 16: a = {ActionKind::Gang, tile(1)}; break;
        case 32: a = {ActionKind::ConcealedGang, tile(1)}; break;
        case 64: a = {ActionKind::SingleGang, tile(3)}; break;
        case 128: a = {ActionKind::Hu}; break;
        default: break;
      }
      break;
    case 16:
      if (ins.value[3] == 1) a = {ActionKind::Continue};
      else if (ins.value[3] == 0) a = {ActionKind::Leave};
      break;
    default:
      break;
  }
  return a;
}

Table::Table(RoomRules rules, std::uint64_t seed) : rules_(std::move(rules)), rng_(seed) {
  for (auto& p : players_) p = std::make_unique<Player>();
  // The turn time travels in one byte of the turn notice, so it is kept to 1..255.
  rules_.turnSeconds = std::clamp(rules_.turnSeconds, 1, 255);
  rules_.graceMs = std::clamp(rules_.graceMs, 0, 60'000);
  rules_.continueSeconds = std::max(rules_.continueSeconds, 0);
  rules_.robotDelayMs = std::max(rules_.robotDelayMs, 0);
  // Stakes beyond a trillion could overflow a payment once multiplied.
  rules_.baseStake = std::clamp<std::int64_t>(rules_.baseStake, 1, 1'000'000'000'000);
  // A negative cap is raised to 0.
  rules_.cap = std::max<std::int64_t>(rules_.cap, 0);
  rules_.feePercent = std::clamp(rules_.feePercent, 0, 100);
}

Table::~Table() = default;

void Table::SetSeat(int seat, SeatKind kind, SeatInfo info) {
  if (seat < 0 || seat > 3) return;
  Player& p = *players_[Ix(seat)];
  p.info = std::move(info);
  // Coins are never stored negative. SetSeatKind then resets the seat's link state and lets a due
  // robot move.
  p.info.coins = std::max<std::int64_t>(p.info.coins, 0);
  SetSeatKind(seat, kind);
}

void Table::SetRobot(int seat, std::unique_ptr<Robot> robot) {
  if (seat < 0 || seat > 3) return;
  players_[Ix(seat)]->robot = std::move(robot);
}

void Table::SetSeatKind(int seat, SeatKind kind) {
  if (seat < 0 || seat > 3) return;
  Player& p = *players_[Ix(seat)];
  p.kind = kind;
  // A new kind starts with the away flag clear and an empty out queue. Pump runs so that a robot
  // taking over a seat that is waiting to act plays at once.
  p.away = false;
  if (kind == SeatKind::Robot) HandToRobot(seat);
  p.out.clear();
  Pump();
}

void Table::HandToRobot(int seat) {
  Player& p = *players_[Ix(seat)];
  // The robot is created lazily, seeded from the table's RNG.
  if (!p.robot) p.robot = MakeSensibleRobot(rng_.Next());
  // A robot never holds up the next hand, so it counts as having continued.
  if (phase_ == Phase::Continue) p.continued = true;
  // The robot's move is brought forward to at most the robot delay from now. When no move was
  // scheduled (robotDue_ < 0), min(now_, now_ + delay) makes it due immediately.
  if (RobotWaiting()) robotDue_ = std::min(robotDue_ < 0 ? now_ : robotDue_, now_ + rules_.robotDelayMs);
}

void Table::SetAway(int seat, bool away) {
  if (seat < 0 || seat > 3) return;
  Player& p = *players_[Ix(seat)];
  // Only humans can be away, and a repeated call with the same value does nothing.
  if (p.kind != SeatKind::Human || p.away == away) return;
  p.away = away;
  if (away) HandToRobot(seat);
  // Back between hands: the player decides to continue again.
  if (!away && phase_ == Phase::Continue) p.continued = false;
  Pump();
}

bool Table::Away(int seat) const { return seat >= 0 && seat < 4 && players_[Ix(seat)]->away; }

bool Table::PlayedByRobot(int seat) const {
  // No bounds check is made here, so callers pass seats 0..3.
  const Player& p = *players_[Ix(seat)];
  return p.kind == SeatKind::Robot || (p.kind == SeatKind::Human && p.away);
}

void Table::SetWatched(int seat, bool on) {
  if (seat < 0 || seat > 3) return;
  players_[Ix(seat)]->watched = on;
  if (!on) players_[Ix(seat)]->watchOut.clear();
}

std::vector<wire::Frame> Table::TakeWatchFrames(int seat) {
  if (seat < 0 || seat > 3) return {};
  std::vector<wire::Frame> out;
  out.swap(players_[Ix(seat)]->watchOut);
  return out;
}

SeatKind Table::KindOf(int seat) const {
  return seat >= 0 && seat < 4 ? players_[Ix(seat)]->kind : SeatKind::Empty;
}

const SeatInfo& Table::Info(int seat) const { return players_.at(Ix(seat))->info; }

void Table::SetCoins(int seat, std::int64_t coins) {
  if (seat >= 0 && seat < 4) players_[Ix(seat)]->info.coins = std::max<std::int64_t>(coins, 0);
}

std::int64_t Table::Coins(int seat) const {
  return seat >= 0 && seat < 4 ? players_[Ix(seat)]->info.coins : 0;
}

std::int64_t Table::WealthMultiple() const {
  // Returns 0 when the rule is off. Otherwise it divides the poorest seat's coins by 100 ×
  // baseStake and clamps the result to 1..10. For example, 5,000 coins at base 10 gives 5, and 0
  // coins gives 1.
  if (!rules_.wealthMultiple) return 0;
  std::int64_t least = players_[0]->info.coins;
  for (auto& p : players_) least = std::min(least, p->info.coins);
  return std::clamp<std::int64_t>(least / (100 * rules_.baseStake), 1, 10);
}

bool Table::Wants(int seat) const {
  const Player& p = *players_[Ix(seat)];
  // Decides whether a seat produces any frames at all: it does for a human, a watched seat, or a
  // robot when framesForRobots is set.
  return p.kind == SeatKind::Human || p.watched || (rules_.framesForRobots && p.kind == SeatKind::Robot);
}

void Table::Send(int seat, const wire::Frame& f) {
  if (!Wants(seat)) return;
  SendOffer(seat, f);
  Player& p = *players_[Ix(seat)];
  if (p.watched) {
    // Only the spectator copy is altered. The seat's own out queue keeps the original turn notice
    // with its mask.
    p.watchOut.push_back(f);
    // Spectators never get the options of the seat they watch.
    if (f[wire::off::kNumberLo] == 6) p.watchOut.back()[wire::off::kValues + 1] = 0;
  }
}

void Table::SendOffer(int seat, const wire::Frame& f) {
  Player& p = *players_[Ix(seat)];
  // Unlike Send, this never reaches the watch queue. Claim offers use it so that spectators do not
  // see them.
  if (p.kind == SeatKind::Human || (rules_.framesForRobots && p.kind == SeatKind::Robot)) p.out.push_back(f);
}

void Table::SendAll(const wire::Frame& f) {
  for (int s = 0; s < 4; ++s) Send(s, f);
}

void Table::SendTiles(int drawer, int number, std::span<const TileCode> tiles) {
  // Other seats get zero codes of the same count. kHidden holds twelve, so a span longer than
  // twelve tiles cannot be hidden.
  static const std::array<TileCode, 12> kHidden{};
  for (int s = 0; s < 4; ++s) {
    if (!Wants(s)) continue;
    std::span<const TileCode> shown = s == drawer ? tiles : std::span<const TileCode>(kHidden).first(tiles.size());
    // Number 1 sends a twelve-tile deal batch. Any other number sends a single tile, with 0 when
    // the span is empty.
    Send(s, number == 1 ? MakeDealBatch(drawer, shown) : MakeSingleTile(drawer, shown.empty() ? 0 : shown[0]));
  }
}

std::vector<wire::Frame> Table::TakeFrames(int seat) {
  if (seat < 0 || seat > 3) return {};
  std::vector<wire::Frame> out;
  out.swap(players_[Ix(seat)]->out);
  return out;
}

void Table::RigNextHand(const std::array<TileCode, kTiles>& ring, const std::array<int, 4>& dice,
                        int dealer) {
  // The rig is used once: the next StartHand takes this ring, these dice and this dealer, then
  // clears the flag. The dealer is masked to 0..3.
  rigged_ = true;
  rigRing_ = ring;
  rigDice_ = dice;
  rigDealer_ = dealer & 3;
}

// ---- options -------------------------------------------------------------------------

int Table::TurnMask(int seat) const {
  const Player& p = *players_[Ix(seat)];
  int m = 0;
  // Hu and concealed gangs are offered only after a draw. The green single gang is offered
  // whenever a green tile is held, even after a claim.
  if (afterDraw_ && IsWin(MakeShape(p.hand, wildKind_, p.meldCount))) m |= opt::kHu;
  if (afterDraw_)
    for (int k = 0; k < kKinds; ++k)
      if (p.hand[Ix(k)] == 4 && k != wildKind_ && k != kGreenKind) m |= opt::kConcealedGang;
  if (p.hand[kGreenKind] > 0) m |= opt::kSingleGang;
  if (afterDraw_)
    for (int i = 0; i < p.meldCount; ++i) {
      const Meld& md = p.melds[Ix(i)];
      // Adding to one's own peng needs a draw and a matching tile in hand, and a peng of the wild
      // kind never qualifies.
      if (md.kind == MeldKind::Peng && md.tile != wildKind_ && p.hand[Ix(md.tile)] > 0) m |= opt::kSingleGang;
    }
  // Pass is added only when there is something to pass on.
  if (m) m |= opt::kPass;
  return m;
}

bool Table::ChiPossible(int seat, int kind, int a, int b) const {
  // Only the seat after the discarder may chi, and only the pending tile. The two hand kinds must
  // be distinct, suited, non-wild, and in the discard's group. Together with the discard they must
  // span exactly three kinds: discard 5 with 4 and 6, or with 6 and 7, passes, while 5 with 4 and
  // 7 fails because the span is 3.
  if (seat != (pendingFrom_ + 1) % 4 || kind != pendingKind_) return false;
  if (a < 0 || b < 0 || kind < 0 || a >= kKinds || b >= kKinds) return false;
  if (!IsSuitedKind(kind) || !IsSuitedKind(a) || !IsSuitedKind(b)) return false;
  if (GroupOf(a) != GroupOf(kind) || GroupOf(b) != GroupOf(kind)) return false;
  if (a == wildKind_ || b == wildKind_ || a == b || a == kind || b == kind) return false;
  int lo = std::min({a, b, kind}), hi = std::max({a, b, kind});
  if (hi - lo != 2) return false;
  const Player& p = *players_[Ix(seat)];
  return p.hand[Ix(a)] > 0 && p.hand[Ix(b)] > 0;
}

int Table::ClaimMask(int seat, int kind, int from) const {
  // Discards of the wild or green kind can never be claimed.
  if (kind < 0 || kind == wildKind_ || kind == kGreenKind) return 0;
  const Player& p = *players_[Ix(seat)];
  int m = 0;
  Counts with = p.hand;
  ++with[Ix(kind)];
  // Hu is tested by adding the discard to a copy of the hand.
  if (IsWin(MakeShape(with, wildKind_, p.meldCount))) m |= opt::kHu;
  int c = p.hand[Ix(kind)];
  if (c >= 3) m |= opt::kGang;
  if (c >= 2) m |= opt::kPeng;
  if (seat == (from + 1) % 4 && IsSuitedKind(kind)) {
    int r = RankIndex(kind);
    auto has = [&](int d) {
      int rr = r + d;
      int k = kind + d;
      // The rank check keeps a run inside one suit. For a rank-0 discard, has(-1) and has(-2) are
      // false, so only the pair at +1 and +2 can give chi.
      return rr >= 0 && rr <= 8 && k != wildKind_ && p.hand[Ix(k)] > 0;
    };
    if ((has(-2) && has(-1)) || (has(-1) && has(1)) || (has(1) && has(2))) m |= opt::kChi;
  }
  if (m) m |= opt::kPass;
  return m;
}

int Table::RobMask(int seat, int kind) const {
  const Player& p = *players_[Ix(seat)];
  Counts with = p.hand;
  ++with[Ix(kind)];
  // Only hu, with pass, can be offered on an added kong tile.
  return IsWin(MakeShape(with, wildKind_, p.meldCount)) ? (opt::kHu | opt::kPass) : 0;
}

int Table::OfferOf(int seat) const {
  if (seat < 0 || seat > 3) return 0;
  // In Turn only the turn seat has options. During claims a seat's options disappear once it has
  // answered.
  if (phase_ == Phase::Turn) return seat == turn_ ? offer_[Ix(seat)] : 0;
  if (phase_ == Phase::Claims || phase_ == Phase::RobKong)
    return answered_[Ix(seat)] ? 0 : offer_[Ix(seat)];
  return 0;
}

RobotView Table::ViewOf(int seat) const {
  const Player& p = *players_.at(Ix(seat));
  RobotView v;
  v.seat = seat;
  v.dealer = dealer_;
  // The view holds pointers into this player's hand and seen_, so it reflects later changes and is
  // valid only while the table exists.
  v.hand = &p.hand;
  v.melds = p.melds.data();
  v.meldCount = p.meldCount;
  v.greenGangs = p.greenGangs;
  v.wildKind = wildKind_;
  v.seen = &seen_;
  v.wallRemaining = wall_.Remaining();
  v.lastDrawn = p.lastDrawn;
  return v;
}

// ---- the hand --------------------------------------------------------------------------

bool Table::StartHand() {
  // Fails, changing nothing, unless the table is between hands and all four seats are filled.
  if (phase_ != Phase::Waiting && phase_ != Phase::Continue) return false;
  for (auto& p : players_)
    if (p->kind == SeatKind::Empty) return false;
  if (rigged_) {
    dealer_ = rigDealer_;
    dice_ = rigDice_;
    wall_.Set(rigRing_);
    // With a rig, the streak carries on only if the rigged dealer is the dealer already due, and
    // otherwise restarts at 1.
    streak_ = nextDealer_ == dealer_ ? nextStreak_ : 1;
    rigged_ = false;
  } else {
    // nextDealer_ is negative only before the first hand, which therefore gets a random dealer.
    if (nextDealer_ < 0) {
      dealer_ = rng_.Below(4);
      streak_ = 1;
    } else {
      dealer_ = nextDealer_;
      streak_ = nextStreak_;
    }
    for (auto& d : dice_) d = 1 + rng_.Below(6);
    wall_.Shuffle(rng_);
  }
  // The wall is broken at a point set by the dealer and dice. front0_ is kept so that Snapshot can
  // count draws from the break.
  front0_ = RingWallFront(dealer_, dice_);
  wall_.Break(front0_);
  for (auto& p : players_) p->ResetHand();
  seen_ = {};
  outcome_ = {};
  outcome_.dealer = dealer_;
  outcome_.streak = streak_;
  outcome_.dice = dice_;
  discardsMade_ = 0;
  followKind_ = kNoKind;
  followOpen_ = followDone_ = false;
  pendingKind_ = kNoKind;
  pendingFrom_ = -1;
  offer_ = {};
  answered_ = {};

  SendAll(MakeHandStart(dealer_, dice_, rules_.diceDoubling));
  // Each seat in turn from the dealer draws a batch of twelve. The five singles that follow go to
  // dealer, next, next, next and the dealer again, so the dealer holds 14 tiles and the others 13.
  // With dealer 2, the singles go to seats 2, 3, 0, 1, 2.
  for (int i = 0; i < 4; ++i) {
    int s = (dealer_ + i) % 4;
    std::array<TileCode, 12> batch{};
    for (auto& t : batch) {
      t = wall_.DrawFront();
      ++players_[Ix(s)]->hand[Ix(KindOfCode(t))];
    }
    SendTiles(s, 1, batch);
  }
  for (int i = 0; i < 5; ++i) {
    int s = (dealer_ + i) % 4;
    TileCode t = wall_.DrawFront();
    int k = KindOfCode(t);
    ++players_[Ix(s)]->hand[Ix(k)];
    players_[Ix(s)]->lastDrawn = k;
    SendTiles(s, 5, std::span<const TileCode>(&t, 1));
  }
  // The indicator is the next replacement tile, turned up where it lies.
  indicator_ = wall_.PeekBack(0);
  wildKind_ = WildKindFor(KindOfCode(indicator_));
  SendAll(MakeWildTile(Code(wildKind_), indicator_));
  drewFromBack_ = false;
  // The dealer's first turn counts as after a draw, so hu and concealed gangs can be offered at
  // once.
  BeginTurn(dealer_, true);
  if (stepHook_) stepHook_();
  Pump();
  return true;
}

void Table::BeginTurn(int seat, bool afterDraw) {
  phase_ = Phase::Turn;
  turn_ = seat;
  afterDraw_ = afterDraw;
  offer_ = {};
  answered_ = {};
  int mask = TurnMask(seat);
  // Only the turn seat receives a mask. The other seats get the same notice with mask 0.
  offer_[Ix(seat)] = mask;
  for (int s = 0; s < 4; ++s)
    if (Wants(s)) Send(s, MakeTurnNotice(seat, s == seat ? mask : 0, rules_.turnSeconds));
  deadline_ = now_ + DecisionMs();
  robotDue_ = now_ + rules_.robotDelayMs;
}

void Table::Draw(int seat, bool fromBack) {
  TileCode t = fromBack ? wall_.DrawBack() : wall_.DrawFront();
  int k = KindOfCode(t);
  // A negative kind means the wall is exhausted, which ends the hand drawn.
  if (k < 0) {
    EndDrawn();
    return;
  }
  Player& p = *players_[Ix(seat)];
  ++p.hand[Ix(k)];
  p.lastDrawn = k;
  // A replacement draw is recorded so that a hu on it scores as a kong-replacement win.
  drewFromBack_ = fromBack;
  SendTiles(seat, 5, std::span<const TileCode>(&t, 1));
  BeginTurn(seat, true);
}

void Table::DoDiscard(int seat, int kind) {
  Player& p = *players_[Ix(seat)];
  --p.hand[Ix(kind)];
  ++seen_[Ix(kind)];
  // A discard ends the seat's kong chain and clears the last drawn tile.
  p.kongChain = 0;
  p.lastDrawn = kNoKind;
  bool followNow = false;
  // Follow-the-dealer opens only when the dealer makes the first discard. It then needs the next
  // three seats in order, (dealer + n) % 4, to discard the same kind. Any other discard, and any
  // claim, closes it. For example, dealer 1 discards kind 7, and seats 2, 3 and 0 each discard 7;
  // at seat 0 discardsMade_ is 3, so the round completes and the frame is flagged.
  if (discardsMade_ == 0) {
    followKind_ = kind;
    followOpen_ = seat == dealer_;
  } else if (followOpen_) {
    if (kind == followKind_ && seat == (dealer_ + discardsMade_) % 4) {
      if (discardsMade_ == 3) {
        followDone_ = followNow = true;
        followOpen_ = false;
      }
    } else {
      followOpen_ = false;
    }
  }
  ++discardsMade_;
  SendAll(MakeDiscard(seat, Code(kind), followNow));
  OpenClaims(seat, kind);
}

void Table::OpenClaims(int from, int kind) {
  pendingKind_ = kind;
  pendingFrom_ = from;
  offer_ = {};
  answer_ = {};
  answered_ = {};
  bool any = false;
  for (int s = 0; s < 4; ++s) {
    if (s == from) continue;
    offer_[Ix(s)] = ClaimMask(s, kind, from);
    any = any || offer_[Ix(s)] != 0;
  }
  // When nobody can claim, the tile goes straight to the discarder's river and the next seat
  // draws. No claim phase is entered.
  if (!any) {
    ++players_[Ix(from)]->river[Ix(kind)];
    pendingKind_ = kNoKind;
    Draw((from + 1) % 4, false);
    return;
  }
  phase_ = Phase::Claims;
  for (int s = 0; s < 4; ++s)
    if (offer_[Ix(s)]) SendOffer(s, MakeTurnNotice(s, offer_[Ix(s)], rules_.turnSeconds));
  deadline_ = now_ + DecisionMs();
  robotDue_ = now_ + rules_.robotDelayMs;
}

void Table::ResolveClaims() {
  const int from = pendingFrom_, kind = pendingKind_;
  int hu = -1, peng = -1, chi = -1;
  // Seats are scanned in order after the discarder, so on a tie the nearest seat wins. A hu beats
  // a peng or gang, which beats a chi, and only the first hu is played.
  for (int i = 1; i < 4; ++i) {
    int s = (from + i) % 4;
    ActionKind k = answer_[Ix(s)].kind;
    if (k == ActionKind::Hu && hu < 0) hu = s;
    if ((k == ActionKind::Peng || k == ActionKind::Gang) && peng < 0) peng = s;
    if (k == ActionKind::Chi && chi < 0) chi = s;
  }
  offer_ = {};
  if (hu >= 0) {
    EndWin(hu, from, EndKind::Discard, kind);
    return;
  }
  const TileCode c = Code(kind);
  int claimer = peng >= 0 ? peng : chi;
  if (claimer < 0) {
    ++players_[Ix(from)]->river[Ix(kind)];
    pendingKind_ = kNoKind;
    Draw((from + 1) % 4, false);
    return;
  }
  Player& p = *players_[Ix(claimer)];
  const Action a = answer_[Ix(claimer)];
  followOpen_ = false;
  pendingKind_ = kNoKind;
  ++p.claimedMelds;
  // The seat that fed the fourth claimed meld is stored. On a later self-drawn win, EndWin makes
  // that seat the responsible one.
  if (p.claimedMelds == 4) p.feeder = from;
  if (a.kind == ActionKind::Chi) {
    --p.hand[Ix(a.a)];
    --p.hand[Ix(a.b)];
    ++seen_[Ix(a.a)];
    ++seen_[Ix(a.b)];
    // A chi meld is stored by its lowest kind, which Snapshot and CheckTiles rely on to rebuild
    // the run as tile, tile+1 and tile+2.
    p.melds[Ix(p.meldCount++)] = {MeldKind::Chi, static_cast<std::int8_t>(std::min({a.a, a.b, kind})),
                                  static_cast<std::int8_t>(from)};
    int lo = std::min(a.a, a.b), hi = std::max(a.a, a.b);
    SendAll(MakeClaim(claimer, opt::kChi, Code(lo), Code(hi), c));
    BeginTurn(claimer, false);
  } else if (a.kind == ActionKind::Peng) {
    p.hand[Ix(kind)] = static_cast<std::uint8_t>(p.hand[Ix(kind)] - 2);
    seen_[Ix(kind)] = static_cast<std::uint8_t>(seen_[Ix(kind)] + 2);
    p.melds[Ix(p.meldCount++)] = {MeldKind::Peng, static_cast<std::int8_t>(kind), static_cast<std::int8_t>(from)};
    SendAll(MakeClaim(claimer, opt::kPeng, c, c, c));
    BeginTurn(claimer, false);
  } else {
    p.hand[Ix(kind)] = static_cast<std::uint8_t>(p.hand[Ix(kind)] - 3);
    seen_[Ix(kind)] = static_cast<std::uint8_t>(seen_[Ix(kind)] + 3);
    p.melds[Ix(p.meldCount++)] = {MeldKind::ExposedGang, static_cast<std::int8_t>(kind),
                                  static_cast<std::int8_t>(from)};
    SendAll(MakeClaim(claimer, opt::kGang, c, c, c));
    // An exposed gang starts a new kong chain at 1 and is followed by a replacement draw from the
    // back.
    p.kongChain = 1;
    Draw(claimer, true);
  }
}

void Table::ResolveRob() {
  const int from = pendingFrom_, kind = pendingKind_;
  offer_ = {};
  pendingKind_ = kNoKind;
  // Only the first hu in seat order after the kong player wins. The added gang turns back into a
  // peng, and the tile leaves seen_ because EndWin puts it in the winner's hand.
  for (int i = 1; i < 4; ++i) {
    int s = (from + i) % 4;
    if (answer_[Ix(s)].kind != ActionKind::Hu) continue;
    Player& robbed = *players_[Ix(from)];
    for (int m = 0; m < robbed.meldCount; ++m)
      if (robbed.melds[Ix(m)].kind == MeldKind::AddedGang && robbed.melds[Ix(m)].tile == kind)
        robbed.melds[Ix(m)].kind = MeldKind::Peng;
    --seen_[Ix(kind)];
    EndWin(s, from, EndKind::RobbedKong, kind);
    return;
  }
  // When nobody robs, the kong player takes a replacement tile from the back.
  Draw(from, true);
}

bool Table::ApplyInternal(int seat, const Action& a) {
  // Returns false without changing anything for an action the phase, offer or hand does not allow.
  // Apply, RunRobots and TimeOut rely on this to try a fallback.
  if (seat < 0 || seat > 3) return false;
  Player& p = *players_[Ix(seat)];
  if (p.kind == SeatKind::Empty) return false;
  // A leave is accepted in any phase and hands the seat to a robot.
  if (a.kind == ActionKind::Leave) {
    SetSeatKind(seat, SeatKind::Robot);
    return true;
  }
  const auto validKind = [](int k) { return k >= 0 && k < kKinds; };
  switch (phase_) {
    case Phase::Continue:
      // Each seat continues at most once per break.
      if (a.kind != ActionKind::Continue || p.continued) return false;
      p.continued = true;
      StartNextIfReady();
      return true;
    case Phase::Turn: {
      if (seat != turn_) return false;
      const int mask = offer_[Ix(seat)];
      switch (a.kind) {
        case ActionKind::Pass:
          return true;  // a pass on one's own turn only closes the panel
        case ActionKind::Discard:
          // A discard needs no option bit, but a green tile can never be discarded.
          if (!validKind(a.tile) || a.tile == kGreenKind || p.hand[Ix(a.tile)] == 0) return false;
          DoDiscard(seat, a.tile);
          return true;
        case ActionKind::Hu:
          if (!(mask & opt::kHu)) return false;
          // The winning kind is the last drawn tile, or the last dealt tile on the dealer's first
          // turn.
          EndWin(seat, -1, drewFromBack_ ? EndKind::KongReplacement : EndKind::SelfDrawn, p.lastDrawn);
          return true;
        case ActionKind::ConcealedGang: {
          if (!(mask & opt::kConcealedGang) || !validKind(a.tile)) return false;
          // The hand count is checked again because the mask only says that some kind had four.
          if (p.hand[Ix(a.tile)] != 4 || a.tile == wildKind_ || a.tile == kGreenKind) return false;
          p.hand[Ix(a.tile)] = 0;
          seen_[Ix(a.tile)] = static_cast<std::uint8_t>(seen_[Ix(a.tile)] + 4);
          p.melds[Ix(p.meldCount++)] = {MeldKind::ConcealedGang, static_cast<std::int8_t>(a.tile), -1};
          TileCode c = Code(a.tile);
          SendAll(MakeClaim(seat, opt::kConcealedGang, c, c, c));
          ++p.kongChain;
          Draw(seat, true);
          return true;
        }
        case ActionKind::SingleGang: {
          if (!(mask & opt::kSingleGang) || !validKind(a.tile) || p.hand[Ix(a.tile)] == 0) return false;
          TileCode c = Code(a.tile);
          // A green single gang does not depend on a draw and opens no robbing round.
          if (a.tile == kGreenKind) {
            --p.hand[kGreenKind];
            ++seen_[kGreenKind];
            ++p.greenGangs;
            SendAll(MakeClaim(seat, opt::kSingleGang, c, c, c));
            ++p.kongChain;
            Draw(seat, true);
            return true;
          }
          // An added gang needs a draw and an existing peng of that kind.
          if (!afterDraw_ || a.tile == wildKind_) return false;
          Meld* peng = nullptr;
          for (int i = 0; i < p.meldCount; ++i)
            if (p.melds[Ix(i)].kind == MeldKind::Peng && p.melds[Ix(i)].tile == a.tile) peng = &p.melds[Ix(i)];
          if (!peng) return false;
          --p.hand[Ix(a.tile)];
          ++seen_[Ix(a.tile)];
          peng->kind = MeldKind::AddedGang;
          SendAll(MakeClaim(seat, opt::kSingleGang, c, c, c));
          ++p.kongChain;
          // Others may rob the added tile.
          pendingKind_ = a.tile;
          pendingFrom_ = seat;
          offer_ = {};
          answer_ = {};
          answered_ = {};
          // The setup below follows OpenClaims, with RobMask in place of ClaimMask. If nobody can
          // rob, the replacement is drawn immediately.
          bool any = false;
          for (int s = 0; s < 4; ++s)
            if (s != seat) {
              offer_[Ix(s)] = RobMask(s, a.tile);
              any = any || offer_[Ix(s)];
            }
          if (!any) {
            pendingKind_ = kNoKind;
            Draw(seat, true);
            return true;
          }
          phase_ = Phase::RobKong;
          for (int s = 0; s < 4; ++s)
            if (offer_[Ix(s)]) SendOffer(s, MakeTurnNotice(s, offer_[Ix(s)], rules_.turnSeconds));
          deadline_ = now_ + DecisionMs();
          robotDue_ = now_ + rules_.robotDelayMs;
          return true;
        }
        default:
          return false;
      }
    }
    case Phase::Claims:
    case Phase::RobKong: {
      const int mask = offer_[Ix(seat)];
      // Each offered seat is allowed exactly one answer.
      if (!mask || answered_[Ix(seat)]) return false;
      bool ok = false;
      switch (a.kind) {
        case ActionKind::Pass: ok = true; break;
        case ActionKind::Hu: ok = mask & opt::kHu; break;
        case ActionKind::Peng: ok = (mask & opt::kPeng) && a.tile == pendingKind_; break;
        // A gang claim is accepted with the Gang option bit and the pending tile, as with a peng.
        case ActionKind::Gang: ok = (mask & opt::kGang) && a.tile == pendingKind_; break;
        case ActionKind::Chi: ok = (mask & opt::kChi) && ChiPossible(seat, a.tile, a.a, a.b); break;
        default: break;
      }
      if (!ok) return false;
      answer_[Ix(seat)] = a;
      answered_[Ix(seat)] = true;
      // Decide as soon as every seat that was asked has answered.
      for (int s = 0; s < 4; ++s)
        if (offer_[Ix(s)] && !answered_[Ix(s)]) return true;
      if (phase_ == Phase::Claims) ResolveClaims();
      else ResolveRob();
      return true;
    }
    case Phase::Waiting:
      // No actions are taken before the first hand.
      return false;
  }
  return false;
}

bool Table::Apply(int seat, const Action& a) {
  // The step hook runs only after an accepted action. Pump always runs so that robots that have
  // become due can move.
  bool ok = ApplyInternal(seat, a);
  if (ok && stepHook_) stepHook_();
  Pump();
  return ok;
}

void Table::OnFrame(int seat, const wire::Frame& frame) {
  // Away humans are played by the robot, so their own frames are ignored.
  if (seat < 0 || seat > 3 || players_[Ix(seat)]->kind != SeatKind::Human || players_[Ix(seat)]->away) return;
  // The seat byte must name the sender.
  if ((frame[wire::off::kSeat] & 15) != SeatBitOf(seat)) return;
  Action a = DecodeAction(frame);
  if (a.kind == ActionKind::None) return;
  Apply(seat, a);
}

// ---- the end of a hand ------------------------------------------------------------------

void Table::EndWin(int winner, int payer, EndKind end, int kind) {
  Player& w = *players_[Ix(winner)];
  // A discarded or robbed winning tile is added to the hand before scoring. A self-drawn tile is
  // already there.
  if (end == EndKind::Discard || end == EndKind::RobbedKong) ++w.hand[Ix(kind)];
  const bool selfDrawn = end == EndKind::SelfDrawn || end == EndKind::KongReplacement;
  SendAll(MakeClaim(winner, opt::kHu, 0, 0, Code(kind)));

  WinFacts f;
  f.concealed = w.hand;
  f.wildKind = wildKind_;
  f.melds = w.melds;
  f.meldCount = w.meldCount;
  f.greenGangs = w.greenGangs;
  f.winningKind = kind;
  f.selfDrawn = selfDrawn;
  f.kongReplacement = end == EndKind::KongReplacement;
  f.consecutiveKongs = w.kongChain;

  outcome_.end = end;
  outcome_.winner = winner;
  outcome_.payer = payer;
  outcome_.items = ScoreWin(f);
  outcome_.followDealer = followDone_;
  // A responsible seat is named only on self-drawn wins, as the feeder of the fourth claimed meld.
  outcome_.responsible = selfDrawn ? w.feeder : -1;
  std::int64_t mult = 1;
  // Dice doubling multiplies by the sum of the third and fourth dice, and the wealth multiple
  // multiplies on top. For example, dice 3 and 5 with a wealth multiple of 2 give 16.
  if (rules_.diceDoubling) mult *= dice_[2] + dice_[3];
  if (rules_.wealthMultiple) mult *= WealthMultiple();
  outcome_.multiplier = mult;

  SettleInput in;
  in.winner = winner;
  in.discarder = payer;
  in.responsible = outcome_.responsible;
  in.dealer = dealer_;
  in.streak = streak_;
  in.handPoints = outcome_.items.points;
  in.base = rules_.baseStake;
  in.multiplier = mult;
  in.cap = rules_.cap;
  in.feePercent = rules_.feePercent;
  in.followDealer = followDone_;
  for (int s = 0; s < 4; ++s) in.coins[Ix(s)] = players_[Ix(s)]->info.coins;
  outcome_.settle = Settle(in);
  for (int s = 0; s < 4; ++s) {
    // Settlement results are applied to the coins at once, and fees accumulate across hands.
    players_[Ix(s)]->info.coins += outcome_.settle.result[Ix(s)];
    fees_ += outcome_.settle.fee[Ix(s)];
  }
  Reveal(winner, kind, selfDrawn);
  SendResults();
  // A winning dealer stays dealer with the streak increased by one. Otherwise the deal passes to
  // the next seat with streak 1.
  if (winner == dealer_) {
    nextDealer_ = dealer_;
    nextStreak_ = streak_ + 1;
  } else {
    nextDealer_ = (dealer_ + 1) % 4;
    nextStreak_ = 1;
  }
  FinishHand();
}

void Table::EndDrawn() {
  // A drawn hand settles nothing. outcome_.settle stays as reset in StartHand, coins are
  // unchanged, and the dealer stays with the streak increased.
  outcome_.end = EndKind::Drawn;
  outcome_.winner = -1;
  outcome_.followDealer = followDone_;
  Reveal(-1, kNoKind, false);
  SendResults();
  nextDealer_ = dealer_;
  nextStreak_ = streak_ + 1;
  FinishHand();
}

void Table::Reveal(int winner, int winningKind, bool winnerHoldsIt) {
  bool any = false;
  for (int s = 0; s < 4; ++s) any = any || Wants(s);
  // No frames are built when no seat wants them.
  if (!any) return;
  // The peek shows the next two replacement tiles and the next three front tiles.
  const std::array<TileCode, 5> peek = {wall_.PeekBack(0), wall_.PeekBack(1), wall_.PeekFront(0),
                                        wall_.PeekFront(1), wall_.PeekFront(2)};
  for (int p = 0; p < 4; ++p) {
    const Player& pl = *players_[Ix(p)];
    Counts c = pl.hand;
    bool last = false;
    // The winning tile is taken out of the sorted row. On a self-draw it is put back at the end,
    // and on a discard win it is left out.
    if (p == winner && winningKind >= 0 && c[Ix(winningKind)] > 0) {
      --c[Ix(winningKind)];
      last = winnerHoldsIt;
    }
    std::vector<TileCode> tiles;
    std::vector<int> kinds;
    for (int k = 0; k < kKinds; ++k)
      for (int n = 0; n < c[Ix(k)]; ++n) kinds.push_back(k);
    std::stable_sort(kinds.begin(), kinds.end(), [](int a, int b) { return RowOrder(a) < RowOrder(b); });
    for (int k : kinds) tiles.push_back(Code(k));
    if (last) tiles.push_back(Code(winningKind));
    std::size_t i = 0;
    // Tiles go out four per frame, and the do-while sends one frame even for an empty hand.
    // Fourteen tiles go as 4, 4, 4 and 2.
    do {
      std::size_t n = std::min<std::size_t>(4, tiles.size() - i);
      SendAll(MakeReveal(p, std::span<const TileCode>(tiles).subspan(i, n), peek));
      i += n;
    } while (i < tiles.size());
  }
}

void Table::SendResults() {
  bool any = false;
  for (int s = 0; s < 4; ++s) any = any || Wants(s);
  if (!any) return;
  const SettleOutput& so = outcome_.settle;
  // Every seat's result is sent to every seat that wants frames.
  for (int p = 0; p < 4; ++p) SendAll(MakeHandResult(p, so.result[Ix(p)], rules_.feeText));
  if (outcome_.winner < 0) return;  // a drawn hand has no settlement detail
  const WinItems& it = outcome_.items;
  const int w = outcome_.winner;
  for (int p = 0; p < 4; ++p) {
    SettlementRow row;
    row.seat = p;
    row.base = rules_.baseStake;
    // The offset is a frame offset from 17 to 33, stored at items[offset - 16].
    auto set = [&](int offset, int v) { row.items[offset - 16] = static_cast<std::uint8_t>(v); };
    if (p == w) {
      set(17, it.sevenPairs);
      set(18, it.patterns);
      set(19, it.singleWait);
      set(20, it.exposedWindKongs);
      set(21, it.concealedWindKongs);
      set(22, it.exposedKongs);
      set(23, it.concealedKongs);
      // On a robbed kong, offset 24 holds the seat bit of the robbed player.
      if (outcome_.end == EndKind::RobbedKong) set(24, SeatBitOf(outcome_.payer));
      set(25, it.kongWin);
      set(26, it.windTriplets);
      set(29, it.greenKongs);
      set(30, it.selfDrawn ? 1 : 0);
      set(32, it.kongChain);
      set(33, it.concealedState);
    } else {
      set(30, p == outcome_.payer ? 1 : 0);
    }
    // The value is 1 when the responsible seat sits just before the winner and 2 otherwise. With
    // winner 0, seat 3 gives 1 and seat 2 gives 2.
    if (p == outcome_.responsible) set(27, outcome_.responsible == (w + 3) % 4 ? 1 : 2);
    if (p == dealer_) {
      set(28, 1);
      set(31, streak_);
    }
    row.handScore = so.result[Ix(p)];
    row.huTotal = so.huTotal[Ix(p)];
    row.capped = so.capped[Ix(p)];
    row.feePercent = rules_.feePercent;
    row.title = players_[Ix(p)]->info.title;
    SendAll(MakeSettlement(row));
  }
}

void Table::FinishHand() {
  phase_ = Phase::Continue;
  pendingKind_ = kNoKind;
  offer_ = {};
  answered_ = {};
  ++handsPlayed_;
  if (handEndHook_) handEndHook_();
  // Seats played by robots count as continued from the start.
  for (int s = 0; s < 4; ++s) players_[Ix(s)]->continued = PlayedByRobot(s);
  SendAll(MakeAskContinue(static_cast<std::uint32_t>(WealthMultiple())));
  // The continue window runs for continueSeconds. Clearing robotDue_ stops Pump from playing
  // robots until the next hand.
  deadline_ = now_ + 1000LL * rules_.continueSeconds;
  robotDue_ = -1;
}

void Table::StartNextIfReady() {
  // Returns unless auto-next is on and every seat has continued.
  if (phase_ != Phase::Continue || !rules_.autoNextHand) return;
  for (auto& p : players_)
    if (!p->continued) return;
  deadline_ = now_;  // starts on the next clock step, never inside a robot's move
}

// ---- clock, robots and timeouts -----------------------------------------------------------

bool Table::RobotWaiting() const {
  // Reports whether any seat that must act now is played by a robot.
  if (phase_ == Phase::Turn) return PlayedByRobot(turn_);
  if (phase_ == Phase::Claims || phase_ == Phase::RobKong)
    for (int s = 0; s < 4; ++s)
      if (offer_[Ix(s)] && !answered_[Ix(s)] && PlayedByRobot(s)) return true;
  return false;
}

std::int64_t Table::NextEventAt() const {
  std::int64_t t = -1;
  if (RobotWaiting() && robotDue_ >= 0) t = robotDue_;
  // A Continue phase without autoNextHand never times out.
  bool timed = phase_ == Phase::Turn || phase_ == Phase::Claims || phase_ == Phase::RobKong ||
               (phase_ == Phase::Continue && rules_.autoNextHand);
  // Returns the earlier of the robot time (used only if a robot must act) and the deadline, or -1
  // when neither is pending.
  if (timed && deadline_ >= 0 && (t < 0 || deadline_ < t)) t = deadline_;
  return t;
}

Action Table::RobotDecision(int seat) {
  Player& p = *players_[Ix(seat)];
  // The robot is created lazily here as well, in case the seat was made a robot without one.
  if (!p.robot) p.robot = MakeSensibleRobot(rng_.Next());
  RobotView v = ViewOf(seat);
  if (phase_ == Phase::Turn) return p.robot->OnTurn(v, offer_[Ix(seat)]);
  return p.robot->OnClaim(v, pendingKind_, pendingFrom_, offer_[Ix(seat)]);
}

Action Table::DefaultTurnAction(int seat) const {
  const Player& p = *players_[Ix(seat)];
  // Discards the last drawn tile if it is still held and not green. A green last draw is
  // single-ganged. Otherwise the kind latest in the client's row is discarded, and green is ganged
  // only when nothing else remains.
  if (p.lastDrawn >= 0 && p.lastDrawn != kGreenKind && p.hand[Ix(p.lastDrawn)] > 0)
    return {ActionKind::Discard, p.lastDrawn};
  if (p.hand[kGreenKind] > 0 && p.lastDrawn == kGreenKind) return {ActionKind::SingleGang, kGreenKind};
  int best = kNoKind;
  for (int k = 0; k < kKinds; ++k)
    if (k != kGreenKind && p.hand[Ix(k)] > 0 && (best < 0 || RowOrder(k) > RowOrder(best))) best = k;
  if (best >= 0) return {ActionKind::Discard, best};
  return {ActionKind::SingleGang, kGreenKind};
}

bool Table::RunRobots() {
  // Plays at most one robot action per call, so that Pump can run the step hook between actions.
  if (phase_ == Phase::Turn) {
    if (!PlayedByRobot(turn_)) return false;
    int seat = turn_;
    // If the robot's choice is rejected, the default turn action is tried.
    if (!ApplyInternal(seat, RobotDecision(seat))) ApplyInternal(seat, DefaultTurnAction(seat));
    return true;
  }
  if (phase_ == Phase::Claims || phase_ == Phase::RobKong) {
    for (int s = 0; s < 4; ++s) {
      if (!offer_[Ix(s)] || answered_[Ix(s)] || !PlayedByRobot(s)) continue;
      // Among waiting robots, the lowest seat number answers first. A rejected answer becomes a
      // pass.
      if (!ApplyInternal(s, RobotDecision(s))) ApplyInternal(s, {ActionKind::Pass});
      return true;
    }
  }
  return false;
}

void Table::Pump() {
  // ApplyInternal can reach SetSeatKind, which calls Pump again. This flag keeps only the outer
  // loop running.
  if (pumping_) return;
  pumping_ = true;
  for (int guard = 0; guard < 100000; ++guard) {
    // Each robot action ends in BeginTurn, OpenClaims or FinishHand, which resets robotDue_. With
    // a robot delay of 0, a chain of robot moves plays out inside one Pump; with a positive delay,
    // the loop stops after one move.
    if (robotDue_ < 0 || robotDue_ > now_ || !RunRobots()) break;
    if (stepHook_) stepHook_();
  }
  pumping_ = false;
}

void Table::TimeOut() {
  switch (phase_) {
    case Phase::Turn: {
      int seat = turn_;
      // Time has run out for the turn seat, so the default action is played for it.
      if (!ApplyInternal(seat, DefaultTurnAction(seat))) {
        // Nothing sensible is left (cannot happen with a legal hand): end the hand drawn.
        EndDrawn();
      }
      break;
    }
    case Phase::Claims:
    case Phase::RobKong: {
      // Every unanswered offer becomes a pass, and then the claim or rob is decided.
      for (int s = 0; s < 4; ++s)
        if (offer_[Ix(s)] && !answered_[Ix(s)]) {
          answer_[Ix(s)] = {ActionKind::Pass};
          answered_[Ix(s)] = true;
        }
      if (phase_ == Phase::Claims) ResolveClaims();
      else ResolveRob();
      break;
    }
    case Phase::Continue:
      // When the continue window expires, every seat is treated as continued.
      for (auto& p : players_) p->continued = true;
      deadline_ = -1;
      if (rules_.autoNextHand) StartHand();
      break;
    case Phase::Waiting:
      deadline_ = -1;
      break;
  }
}

void Table::Advance(std::int64_t ms) {
  // A negative ms is treated as 0. Events are handled in time order up to target, and after the
  // loop now_ is set to target.
  const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
  for (int guard = 0; guard < 100000; ++guard) {
    Pump();
    std::int64_t t = NextEventAt();
    if (t < 0 || t > target) break;
    // The clock is moved forward to the event time.
    now_ = std::max(now_, t);
    if (RobotWaiting() && robotDue_ >= 0 && robotDue_ <= now_) continue;  // Pump plays it
    // Deadlines that are reached before target trigger TimeOut.
    if (deadline_ >= 0 && deadline_ <= now_) TimeOut();
  }
  now_ = target;
  Pump();
}

// ---- spectators ------------------------------------------------------------------------

wire::Frame Table::SpectatorHeader() const {
  wire::Instruction ins;
  ins.number = 41;
  // Before the first hand the dealer is -1, so seat 0's bit is used.
  ins.seat = SeatBitOf(dealer_ < 0 ? 0 : dealer_);
  // The four values carry the first two dice summed, the last two dice summed, the wild tile code
  // and the indicator.
  ins.value = {static_cast<std::int16_t>(dice_[0] + dice_[1]), static_cast<std::int16_t>(dice_[2] + dice_[3]),
               static_cast<std::int16_t>(Code(wildKind_)), static_cast<std::int16_t>(indicator_)};
  return wire::PackHeader(ins);
}

wire::Frame Table::Snapshot(int seat, bool faces) const {
  const Player& p = *players_.at(Ix(seat));
  const auto mod = [](int v) { return ((v % kTiles) + kTiles) % kTiles; };
  // The count of tiles taken from the front since the break, kept in 0..kTiles-1.
  const int frontTaken = mod(wall_.Front() - front0_);
  // The client moves its replacement pointer by this count plus -3 (even) or +1 (odd); the
  // value is chosen so that it lands on the next replacement position.
  const int delta = mod(wall_.Back() - (front0_ + 134));
  // An odd delta adds 3 and so becomes even: delta 5 gives 8, and the client's -3 brings it back
  // to 5. An even delta takes the other branch, so the count is odd.
  const int backCount = delta % 2 ? (delta + 3) % kTiles : (delta + 135) % kTiles;
  wire::Instruction ins;
  ins.number = 40;
  ins.seat = SeatBitOf(seat);
  // The count field holds the number of tiles in the seat's river.
  ins.count = static_cast<std::uint8_t>(Total(p.river));
  ins.value = {0, static_cast<std::int16_t>(frontTaken), 0, static_cast<std::int16_t>(backCount)};
  wire::Frame f = wire::PackHeader(ins);
  std::size_t at = wire::off::kBody;
  auto put = [&](std::uint8_t kind, TileCode t) {
    // Each entry is a marker byte and a tile code. Entries stop before byte 64, so a long hand is
    // cut short.
    if (at + 1 >= 64) return;
    f[at++] = kind;
    f[at++] = t;
  };
  // Melds and green gangs are marked 0x20, and hand tiles 0x10 further down. When faces is false,
  // hand tiles are sent as code 0.
  for (int g = 0; g < p.greenGangs; ++g) put(0x20, Code(kGreenKind));
  for (int i = 0; i < p.meldCount; ++i) {
    const Meld& m = p.melds[Ix(i)];
    switch (m.kind) {
      case MeldKind::Chi:
        // A chi is stored by its lowest kind, so tile, tile+1 and tile+2 rebuild the run.
        for (int d = 0; d < 3; ++d) put(0x20, Code(m.tile + d));
        break;
      case MeldKind::Peng:
        for (int d = 0; d < 3; ++d) put(0x20, Code(m.tile));
        break;
      // Every other meld kind is a gang and contributes four tiles.
      default:
        for (int d = 0; d < 4; ++d) put(0x20, Code(m.tile));
        break;
    }
  }
  std::vector<int> kinds;
  for (int k = 0; k < kKinds; ++k)
    for (int n = 0; n < p.hand[Ix(k)]; ++n) kinds.push_back(k);
  std::stable_sort(kinds.begin(), kinds.end(), [](int a, int b) { return RowOrder(a) < RowOrder(b); });
  for (int k : kinds) put(0x10, faces ? Code(k) : TileCode{0});
  return f;
}

// ---- invariants -------------------------------------------------------------------------

bool Table::CheckTiles(std::string* why) const {
  // The count is skipped before the first hand. Otherwise the wall, hands, rivers, green gangs and
  // melds must add up to kTiles, with exactly four of each kind.
  if (phase_ == Phase::Waiting) return true;
  Counts c = wall_.RemainingCounts();
  int total = wall_.Remaining();
  auto add = [&](int k, int n) {
    c[Ix(k)] = static_cast<std::uint8_t>(c[Ix(k)] + n);
    total += n;
  };
  for (auto& pp : players_) {
    const Player& p = *pp;
    for (int k = 0; k < kKinds; ++k) add(k, p.hand[Ix(k)] + p.river[Ix(k)]);
    add(kGreenKind, p.greenGangs);
    for (int i = 0; i < p.meldCount; ++i) {
      const Meld& m = p.melds[Ix(i)];
      switch (m.kind) {
        case MeldKind::Chi: add(m.tile, 1); add(m.tile + 1, 1); add(m.tile + 2, 1); break;
        case MeldKind::Peng: add(m.tile, 3); break;
        default: add(m.tile, 4); break;
      }
    }
  }
  // During Claims the discard is in no hand, river or meld, so it is added here. In RobKong the
  // added tile is already counted in its AddedGang meld.
  if (phase_ == Phase::Claims && pendingKind_ >= 0) add(pendingKind_, 1);
  if (total != kTiles) {
    if (why) *why = "tiles counted: " + std::to_string(total);
    return false;
  }
  for (int k = 0; k < kKinds; ++k)
    if (c[Ix(k)] != 4) {
      if (why) *why = "kind " + std::to_string(k) + " counted " + std::to_string(c[Ix(k)]);
      return false;
    }
  return true;
}

}  // namespace orvl::server

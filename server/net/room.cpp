#include "net/room.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

#include "net/accounts.h"
#include "net/props_store.h"
#include "match/frames.h"

namespace orvl::server {

namespace {

std::uint64_t g_robotSerial = 0;  // the server runs on one thread
const char* const kRobotNames[] = {"青龙", "白虎", "朱雀", "玄武", "麒麟", "凤凰", "貔貅", "金蟾"};

std::size_t Ix(int s) { return static_cast<std::size_t>(s); }

std::string JoinCodes(std::vector<int> codes) {
  std::sort(codes.begin(), codes.end());
  std::string out;
  for (int c : codes) out += (out.empty() ? "" : ",") + std::to_string(c);
  return out;
}

}  // namespace

void RestartRobotNumbers() { g_robotSerial = 0; }

Profile NextRobotProfile(std::int64_t coins) {
  const std::uint64_t n = ++g_robotSerial;
  Profile p;
  p.account = "bot" + std::to_string(n);
  p.nick = std::string("机器人") + kRobotNames[n % 8];
  p.sex = static_cast<int>(n % 2);
  p.face = std::string(p.sex ? "m" : "w") + std::to_string(1 + n % 10);
  p.coins = coins;
  p.title = "机器人";
  p.tag = "电脑";
  p.location = "机房";
  p.userid = 900000 + n;
  p.ready = true;
  return p;
}

Room::Room(int id, RoomOptions options, std::uint64_t seed, std::int64_t nowMs)
    : id_(id), opt_(std::move(options)), rng_(seed ^ 0x5EA7ull), epoch_(nowMs), seats_(4) {
  table_ = std::make_unique<Table>(opt_.rules, seed);
  if (opt_.record) table_->SetHandEndHook([this] { RecordSettlement(); });
}

Room::~Room() = default;

std::uint32_t Room::FreshKey() {
  std::uint32_t k = 0;
  while (k == 0) k = static_cast<std::uint32_t>(rng_.Next());
  return k;
}

void Room::Open(const std::vector<Member>& humans, std::int64_t nowMs) {
  openedAt_ = nowMs;
  for (int s = 0; s < 4; ++s) {
    if (Ix(s) < humans.size() && humans[Ix(s)].peer && humans[Ix(s)].account) {
      Seat& st = seats_[Ix(s)];
      st.human = true;
      st.peer = humans[Ix(s)].peer;
      st.account = humans[Ix(s)].account;
      st.profile = ProfileOf(*st.account);
      table_->SetSeat(s, SeatKind::Human, {st.account->name, st.account->title, st.account->coins});
    } else {
      ReplaceByRobot(s);
    }
  }
  for (int s = 0; s < 4; ++s)
    if (seats_[Ix(s)].human) SendEntry(s, true);
  if (opt_.startSeconds <= 0) StartFirstHand();
}

void Room::ReplaceByRobot(int s) {
  Seat& st = seats_[Ix(s)];
  st = Seat{};
  st.profile = NextRobotProfile(opt_.robotCoins);
  st.ready = true;
  table_->SetSeat(s, SeatKind::Robot, {st.profile.account, st.profile.title, st.profile.coins});
}

Profile Room::ProfileFor(int k) const {
  Profile p = seats_[Ix(k)].profile;
  p.coins = table_->Coins(k);
  p.ready = seats_[Ix(k)].ready;
  p.wealthMultiple = static_cast<std::uint32_t>(table_->WealthMultiple());
  p.propsOff = !opt_.props;
  return p;
}

// Seat names, then the receiver's own profile and the others in view order (left, top,
// right). At the first entry the others come as newcomers, so the client counts them.
void Room::SendEntry(int s, bool newcomers) {
  for (int k = 0; k < 4; ++k) ToSeat(s, MakeSeatName(k, seats_[Ix(k)].profile.account));
  ToSeat(s, MakeProfile(15, ProfileFor(s)));
  for (int v = 1; v < 4; ++v) {
    int k = (s - v + 4) % 4;
    ToSeat(s, MakeProfile(newcomers ? 0 : SeatBitOf(k), ProfileFor(k)));
  }
  seats_[Ix(s)].needsEntry = false;
}

int Room::SeatOfPeer(const Peer* p) const {
  for (int s = 0; s < 4; ++s)
    if (p && seats_[Ix(s)].human && seats_[Ix(s)].peer == p) return s;
  return -1;
}

int Room::SeatOfUser(std::uint64_t userid) const {
  for (int s = 0; s < 4; ++s)
    if (userid != 0 && seats_[Ix(s)].profile.userid == userid) return s;
  return -1;
}

bool Room::Closed() const {
  return closed_ && std::none_of(seats_.begin(), seats_.end(), [](const Seat& st) { return st.human; });
}

std::int64_t Room::NowMs() const { return epoch_ + table_->Now(); }

bool Room::Seats(const Account& a) const {
  return std::any_of(seats_.begin(), seats_.end(), [&](const Seat& st) { return st.human && st.account == &a; });
}

void Room::Forfeit(const Account& a) {
  if (closed_) {
    // A fresh login gives up what a finished table kept for the account.
    for (auto& st : seats_)
      if (st.human && st.account == &a) st = Seat{};
    return;
  }
  for (int s = 0; s < 4; ++s)
    if (seats_[Ix(s)].human && seats_[Ix(s)].account == &a) Depart(s);
  Flush();
}

// Every frame of a seat is numbered and kept until the client says it handled it: frames
// still in the connection's queue or on the wire when a link dies are not lost.
void Room::ToSeat(int s, const wire::Frame& f) {
  Seat& st = seats_[Ix(s)];
  if (!st.human) return;
  st.tag = st.tag == 0xFFFF ? 1 : static_cast<std::uint16_t>(st.tag + 1);
  wire::Frame stamped = f;
  SetLinkTag(stamped, st.tag);
  st.history.push_back(stamped);
  if (st.history.size() > opt_.missedLimit) {
    if (st.away) {
      // Too much to replay: the seat is given up at the next tick.
      st.history.clear();
      st.awaySince = std::numeric_limits<std::int64_t>::min() / 2;
      return;
    }
    st.history.pop_front();
  }
  if (!st.away && st.peer) st.peer->Deliver(stamped);
}

std::ptrdiff_t Room::HistoryIndex(const Seat& st, std::uint16_t tag) const {
  if (tag == 0 || st.history.empty()) return -1;
  // The kept tags follow each other on the round 1..65535.
  const std::size_t i = (tag + 0xFFFFu - LinkTagOf(st.history.front())) % 0xFFFFu;
  return i < st.history.size() ? static_cast<std::ptrdiff_t>(i) : -1;
}

void Room::Record(const std::string& line) const {
  if (opt_.record) opt_.record(line);
}

std::string Room::Who(int s) const {
  return "room=" + std::to_string(id_) + " seat=" + std::to_string(s) + " account=" + seats_[Ix(s)].profile.account;
}

// The seat's tiles as the engine holds them, for a client to compare with what it shows at
// the same tag. Unchanged lists are not repeated, except once after a reconnection.
void Room::RecordHand(int s) {
  Seat& st = seats_[Ix(s)];
  const RobotView v = table_->ViewOf(s);
  std::vector<int> concealed, melds;
  for (int k = 0; k < kKinds; ++k) concealed.insert(concealed.end(), (*v.hand)[Ix(k)], KindTile(k));
  melds.insert(melds.end(), Ix(v.greenGangs), KindTile(kGreenKind));
  for (int i = 0; i < v.meldCount; ++i) {
    const Meld& m = v.melds[i];
    if (m.kind == MeldKind::Chi) {
      for (int d = 0; d < 3; ++d) melds.push_back(KindTile(m.tile + d));
    } else {
      melds.insert(melds.end(), m.kind == MeldKind::Peng ? 3 : 4, KindTile(m.tile));
    }
  }
  std::string lists = "concealed=" + JoinCodes(std::move(concealed)) + " melds=" + JoinCodes(std::move(melds));
  if (lists == st.recordedHand && !st.recordHand) return;
  Record("hand " + Who(s) + " tag=" + std::to_string(st.tag) + " " + lists);
  st.recordedHand = std::move(lists);
  st.recordHand = false;
}

void Room::RecordSettlement() {
  const SettleOutput& so = table_->LastOutcome().settle;
  for (int s = 0; s < 4; ++s)
    Record("settle room=" + std::to_string(id_) + " hand=" + std::to_string(table_->HandsPlayed()) +
           " seat=" + std::to_string(s) + " account=" + seats_[Ix(s)].profile.account +
           " amount=" + std::to_string(so.result[Ix(s)]) + " coins=" + std::to_string(table_->Coins(s)));
}

void Room::ToWatchers(int seat, const wire::Frame& f) {
  for (auto& w : watchers_)
    if (w.entered && w.seat == seat) w.peer->Deliver(f);
}

void Room::ToEveryone(const wire::Frame& f) {
  for (int s = 0; s < 4; ++s) ToSeat(s, f);
  for (auto& w : watchers_)
    if (w.entered) w.peer->Deliver(f);
}

void Room::StartFirstHand() {
  if (started_ || closed_) return;
  started_ = true;
  table_->StartHand();
  Flush();
}

void Room::OnFrame(Peer* p, const wire::Frame& f, std::int64_t nowMs) {
  if (closed_) return;
  const int s = SeatOfPeer(p);
  if (s < 0 || seats_[Ix(s)].away) return;
  {
    // The client has handled everything up to this tag; that frame stays as the anchor.
    auto& history = seats_[Ix(s)].history;
    if (const std::ptrdiff_t i = HistoryIndex(seats_[Ix(s)], LinkTagOf(f)); i > 0)
      history.erase(history.begin(), history.begin() + i);
  }
  const wire::Instruction ins = wire::DecodeSent(f);
  switch (ins.number) {
    case 19: {
      if (wire::IsPropsMessage(f)) {
        // Props messages go to the table as they are, from the sender's seat.
        if (!opt_.props) return;
        wire::Frame relay = f;
        relay[wire::off::kSeat] = static_cast<std::uint8_t>(SeatBitOf(s));
        ToEveryone(relay);
        return;
      }
      const wire::Frame relay = MakeChatRelay(f, s);
      if (int to = WhisperTarget(f)) {
        const int t = BitIndex(to);
        if (t == s) return;
        ToSeat(t, relay);
        ToSeat(s, relay);  // the sender sees its own line when it comes back
      } else {
        ToEveryone(relay);
      }
      return;
    }
    case 16: {
      if ((f[wire::off::kSeat] & 15) != SeatBitOf(s)) return;
      if (ins.value[3] == 0) {
        Depart(s);
        Flush();
        return;
      }
      if (ins.value[3] != 1) return;
      Seat& st = seats_[Ix(s)];
      if (!started_) {
        if (st.ready) return;
        st.ready = true;
        ToEveryone(MakeReadyMark(st.profile.account));
        bool all = true;
        for (auto& o : seats_) all = all && o.ready;
        if (all) StartFirstHand();
        return;
      }
      if (table_->Apply(s, Action{ActionKind::Continue})) ToEveryone(MakeReadyMark(st.profile.account));
      Flush();
      return;
    }
    case 44:
      if (opt_.props) OnBank(s, f, ins);
      return;
    case 45:
      if (opt_.props) OnItem(s, f, ins);
      return;
    case 2:
    case 7:
      table_->OnFrame(s, f);
      Flush();
      return;
    default:
      return;  // keep-alives and anything else change nothing here
  }
}

void Room::OnDrop(Peer* p, std::int64_t nowMs) {
  for (std::size_t i = 0; i < watchers_.size(); ++i) {
    if (watchers_[i].peer != p) continue;
    const int seat = watchers_[i].seat;
    watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(i));
    if (std::none_of(watchers_.begin(), watchers_.end(), [&](const Watcher& w) { return w.entered && w.seat == seat; }))
      table_->SetWatched(seat, false);
    return;
  }
  const int s = SeatOfPeer(p);
  if (s < 0 || closed_) return;
  Record("drop " + Who(s));
  Seat& st = seats_[Ix(s)];
  st.peer = nullptr;
  if (st.key == 0) {
    // No game start yet, so no key to come back with.
    Depart(s);
  } else {
    st.away = true;
    st.awaySince = nowMs;
    table_->SetAway(s, true);
  }
  Flush();
}

bool Room::Reconnect(Peer* p, const Account& a, std::uint32_t key, std::uint16_t tag, std::int64_t nowMs) {
  for (int s = 0; s < 4; ++s) {
    Seat& st = seats_[Ix(s)];
    if (!st.human || st.account != &a) continue;
    const std::string words = Who(s) + " tag=" + std::to_string(tag);
    // The replay starts after `tag`; a tag that is not kept would leave frames out.
    const std::ptrdiff_t at = HistoryIndex(st, tag);
    const bool known = at >= 0 || (tag != 0 && tag == st.tag);
    const std::size_t from = at >= 0 ? static_cast<std::size_t>(at) + 1 : st.history.size();
    if (key == 0 || st.key != key || !known) {
      Record("reconnect-refused " + words);
      return false;
    }
    if (closed_) {
      // The game is over: the player gets what it missed up to the end, then the link ends
      // as it does after a game over. The frames stay until the keep time, in case this link
      // is cut as well.
      Record("reconnect " + words + " replayed=" + std::to_string(st.history.size() - from));
      p->Deliver(MakeReconnectReply(true));
      for (std::size_t i = from; i < st.history.size(); ++i) p->Resend(st.history[i]);
      p->Released();
      return true;
    }
    if (st.peer && st.peer != p) {
      // The old link is dead even if its socket has not noticed yet.
      Peer* old = st.peer;
      st.peer = nullptr;
      old->Released();
    }
    st.peer = p;
    st.away = false;
    st.recordHand = true;
    Record("reconnect " + words + " replayed=" + std::to_string(st.history.size() - from));
    p->Deliver(MakeReconnectReply(true));
    for (std::size_t i = from; i < st.history.size(); ++i) p->Resend(st.history[i]);
    table_->SetAway(s, false);
    Flush();
    return true;
  }
  return false;
}

void Room::Watch(Peer* p, int seat, std::int64_t nowMs) {
  if (closed_ || seat < 0 || seat > 3) {
    if (p) p->Released();
    return;
  }
  watchers_.push_back({p, seat, false});
  if (WatchersMayEnter()) EnterWatchers();
}

bool Room::WatchersMayEnter() const { return table_->CurrentPhase() == Phase::Turn; }

void Room::EnterWatchers() {
  for (auto& w : watchers_) {
    if (w.entered) continue;
    w.peer->Deliver(table_->SpectatorHeader());
    for (int k = 0; k < 4; ++k) w.peer->Deliver(MakeProfile(SeatBitOf(k), ProfileFor(k)));
    for (int k = 0; k < 4; ++k) w.peer->Deliver(table_->Snapshot(k, k == w.seat));
    table_->SetWatched(w.seat, true);
    w.entered = true;
  }
}

void Room::Flush() {
  if (flushing_ || closed_) return;
  flushing_ = true;
  std::array<std::uint16_t, 4> tagsBefore{};
  for (int s = 0; s < 4; ++s) tagsBefore[Ix(s)] = seats_[Ix(s)].tag;
  for (int s = 0; s < 4; ++s) {
    for (const auto& f : table_->TakeFrames(s)) {
      // A hand's rewards come before its results, so the sheet can wait for them.
      if (opt_.props && f[wire::off::kNumberLo] == 9 && seats_[Ix(s)].rewardedHand != table_->HandsPlayed()) {
        seats_[Ix(s)].rewardedHand = table_->HandsPlayed();
        ToSeat(s, HandRewards());
      }
      if (f[wire::off::kNumberLo] == 4) {
        // Every hand is preceded by the game start with a fresh key (kept while away, so
        // that the key the player holds stays valid).
        Seat& st = seats_[Ix(s)];
        if (st.needsEntry) SendEntry(s, false);
        if (!st.away) st.key = FreshKey();
        ToSeat(s, MakeGameStart(BitIndex(f[wire::off::kSeat] & 15), st.key));
      }
      ToSeat(s, f);
    }
    for (const auto& f : table_->TakeWatchFrames(s)) {
      if (f[wire::off::kNumberLo] == 4) ToWatchers(s, MakeGameStart(BitIndex(f[wire::off::kSeat] & 15), 0));
      ToWatchers(s, f);
    }
  }
  for (int s = 0; s < 4; ++s)
    if (opt_.record && seats_[Ix(s)].human && seats_[Ix(s)].tag != tagsBefore[Ix(s)]) RecordHand(s);
  flushing_ = false;
  if (table_->HandsPlayed() != handsSeen_) {
    handsSeen_ = table_->HandsPlayed();
    AfterHand();
  }
  if (closed_) return;
  if (!table_->InHand() && !pendingLeft_.empty()) AnnounceDepartures();
  if (WatchersMayEnter()) EnterWatchers();
}

void Room::AfterHand() {
  for (auto& st : seats_)
    if (!st.human || st.away) ToEveryone(MakeReadyMark(st.profile.account));
  int shortMask = 0, changeRoom = 0;
  for (int s = 0; s < 4; ++s) {
    Seat& st = seats_[Ix(s)];
    const std::int64_t coins = table_->Coins(s);
    if (st.human) {
      SaveCoins(s);
      if (coins < opt_.minCoins) {
        shortMask |= SeatBitOf(s);
        if (coins > 0) changeRoom |= SeatBitOf(s);
      }
    } else if (coins < opt_.minCoins) {
      table_->SetCoins(s, opt_.robotCoins);
    }
  }
  if (shortMask) {
    ToEveryone(MakeCoinsShort(15 & ~shortMask, changeRoom));
    Close();
    return;
  }
  if (opt_.hands > 0 && table_->HandsPlayed() >= opt_.hands)
    GameOver("本桌已打完" + std::to_string(opt_.hands) + "局，游戏结束！");
}

void Room::Depart(int s) {
  Seat& st = seats_[Ix(s)];
  if (!st.human || closed_) return;
  const std::string name = st.profile.account;
  if (st.account) st.account->coins = table_->Coins(s);
  Peer* peer = st.peer;
  st.peer = nullptr;
  st.human = false;
  if (peer) peer->Released();
  if (opt_.leaveEndsGame) {
    ToEveryone(MakePlayersLeft(15 & ~SeatBitOf(s)));
    Close();
    return;
  }
  ReplaceByRobot(s);
  if (std::none_of(seats_.begin(), seats_.end(), [](const Seat& o) { return o.human; })) {
    // The table closes with its last player: its spectators hear who left before the link goes.
    for (auto& w : watchers_)
      if (w.entered) w.peer->Deliver(MakePlayerLeft(name, false));
    Close();
    return;
  }
  pendingLeft_.push_back(name);
  pendingSeats_.push_back(s);
  for (auto& o : seats_)
    if (o.human) o.needsEntry = true;
  if (!table_->InHand()) AnnounceDepartures();
}

// Departures are told between hands: the client forgets every seat on a departure.
void Room::AnnounceDepartures() {
  for (std::size_t i = 0; i < pendingLeft_.size(); ++i) {
    ToEveryone(MakePlayerLeft(pendingLeft_[i], false));
    const wire::Frame newcomer = MakeProfile(0, ProfileFor(pendingSeats_[i]));
    for (int h = 0; h < 4; ++h) ToSeat(h, newcomer);
  }
  const bool any = !pendingLeft_.empty();
  pendingLeft_.clear();
  pendingSeats_.clear();
  if (any) ReleaseWatchers();  // a spectator's watch ends with any departure
}

void Room::Tick(std::int64_t nowMs) {
  if (closed_) {
    for (auto& st : seats_)
      if (st.human && nowMs >= st.keptUntil) st = Seat{};
    return;
  }
  for (int s = 0; s < 4 && !closed_; ++s) {
    const Seat& st = seats_[Ix(s)];
    if (st.human && st.away && nowMs - st.awaySince >= 1000LL * opt_.reconnectSeconds) {
      Depart(s);
      Flush();
    }
  }
  if (closed_) return;
  if (!started_ && nowMs - openedAt_ >= 1000LL * opt_.startSeconds) StartFirstHand();
  const std::int64_t target = nowMs - epoch_;
  // One event at a time, so that the frames of a hand's end are out before the next begins.
  for (int guard = 0; guard < 1000 && !closed_; ++guard) {
    const std::int64_t t = table_->NextEventAt();
    if (t < 0 || t > target) break;
    table_->Advance(std::max<std::int64_t>(t - table_->Now(), 0));
    Flush();
  }
  if (!closed_ && target > table_->Now()) {
    table_->Advance(target - table_->Now());
    Flush();
  }
}

void Room::ReleaseWatchers() {
  auto watchers = std::move(watchers_);
  watchers_.clear();
  for (int s = 0; s < 4; ++s) table_->SetWatched(s, false);
  for (auto& w : watchers) w.peer->Released();
}

void Room::GameOver(std::string_view text) {
  if (closed_) return;
  ToEveryone(MakeGameOver(text));
  Close();
}

void Room::SaveCoins(int s) {
  Seat& st = seats_[Ix(s)];
  if (!st.account) return;
  st.account->coins = table_->Coins(s);
  if (opt_.store) opt_.store->SetCoins(st.account->name, st.account->coins);
}

namespace {
constexpr int kBankQuery = 1, kBankBuy = 2, kBankDeposit = 3, kBankWithdraw = 4, kBankTableCoins = 5;
// No transfer is larger than this (far beyond any account; keeps the sums exact).
constexpr std::int64_t kMaxTransfer = 1'000'000'000'000;
constexpr int kRewardStep = 10, kRewardSteps = 10;  // 10..100 coins
}  // namespace

const wire::Frame& Room::HandRewards() {
  if (rewardHand_ == table_->HandsPlayed()) return rewardFrame_;
  rewardHand_ = table_->HandsPlayed();
  rewardFrame_ = wire::PackHeader({46, 0, 0, 0, {1, 0, 0, 0}});
  std::string words;
  for (int k = 0; k < 4; ++k) {
    const std::int64_t reward = kRewardStep * (1 + static_cast<std::int64_t>(rng_.Below(kRewardSteps)));
    Seat& st = seats_[Ix(k)];
    table_->SetCoins(k, table_->Coins(k) + reward);
    if (st.human) SaveCoins(k);
    wire::PutLE(rewardFrame_, wire::off::kBody + 4 * static_cast<std::size_t>(k), 4, static_cast<std::uint64_t>(reward));
    words += "," + std::to_string(reward);
  }
  Record("rewards room=" + std::to_string(id_) + " hand=" + std::to_string(rewardHand_) + " amounts=" + words.substr(1));
  return rewardFrame_;
}

void Room::SendBankState(int s, int result) {
  Seat& st = seats_[Ix(s)];
  wire::Frame f = wire::PackHeader({44, 0, static_cast<std::uint8_t>(SeatBitOf(s)), 0,
                                    {kBankQuery, static_cast<std::int16_t>(result), 0, 0}});
  const std::string& name = st.account->name;
  wire::PutLE(f, 16, 8, static_cast<std::uint64_t>(std::max<std::int64_t>(table_->Coins(s), 0)));
  wire::PutLE(f, 24, 8, static_cast<std::uint64_t>(std::max<std::int64_t>(opt_.store ? opt_.store->Savings(name) : 0, 0)));
  const auto items = opt_.store ? opt_.store->Inventory(name) : std::map<int, std::int64_t>{};
  std::size_t at = 33, n = 0;
  for (const auto& [code, count] : items) {
    if (at + 6 > wire::off::kLinkTag) break;
    wire::PutLE(f, at, 2, static_cast<std::uint64_t>(code));
    wire::PutLE(f, at + 2, 4, static_cast<std::uint64_t>(std::clamp<std::int64_t>(count, 0, 0x7FFFFFFF)));
    at += 6;
    ++n;
  }
  f[32] = static_cast<std::uint8_t>(n);
  ToSeat(s, f);
}

void Room::OnBank(int s, const wire::Frame& f, const wire::Instruction& ins) {
  Seat& st = seats_[Ix(s)];
  if (!st.human || !st.account) return;
  int result = 0;
  if (ins.value[0] == kBankBuy) {
    if (!opt_.store) return;
    result = static_cast<int>(opt_.store->Buy(st.account->name, static_cast<std::uint16_t>(ins.value[1])));
  } else if (ins.value[0] == kBankDeposit || ins.value[0] == kBankWithdraw) {
    if (!opt_.store) return;
    const auto amount = static_cast<std::int64_t>(wire::GetLE(f, wire::off::kBody, 8));
    if (amount <= 0 || amount > kMaxTransfer)
      result = static_cast<int>(PropsStore::Result::BadAmount);
    else
      result = Transfer(s, ins.value[0] == kBankDeposit ? amount : -amount);
  } else if (ins.value[0] != kBankQuery) {
    return;
  }
  SendBankState(s, result);
}

int Room::Transfer(int s, std::int64_t toSavings) {
  using Result = PropsStore::Result;
  // The table's coins are at stake during a hand.
  if (table_->InHand()) return static_cast<int>(Result::InHand);
  Seat& st = seats_[Ix(s)];
  SaveCoins(s);  // the database holds the table's figure before it moves
  std::int64_t coins = 0, savings = 0;
  const Result r = opt_.store->Transfer(st.account->name, toSavings, opt_.minCoins, coins, savings);
  if (r != Result::Ok) return static_cast<int>(r);
  table_->SetCoins(s, coins);
  st.account->coins = coins;
  Record("bank " + Who(s) + " to_savings=" + std::to_string(toSavings) + " coins=" + std::to_string(coins) +
         " savings=" + std::to_string(savings));
  // Every client of the table shows the seat's new coins.
  wire::Frame shown = wire::PackHeader({44, 0, static_cast<std::uint8_t>(SeatBitOf(s)), 0, {kBankTableCoins, 0, 0, 0}});
  wire::PutLE(shown, wire::off::kBody, 8, static_cast<std::uint64_t>(coins));
  ToEveryone(shown);
  return static_cast<int>(Result::Ok);
}

void Room::OnItem(int s, const wire::Frame& f, const wire::Instruction& ins) {
  Seat& st = seats_[Ix(s)];
  if (!st.human || !st.account || !opt_.store) return;
  // Only a seat of this table, never the sender's own, and only an item the sender owns.
  const int target = ins.value[1];
  if (target != 1 && target != 2 && target != 4 && target != 8) return;
  if (BitIndex(target) == s) return;
  const int code = static_cast<std::uint16_t>(ins.value[0]);
  const auto used = opt_.store->Use(st.account->name, code);
  if (used != PropsStore::Result::Ok) {
    SendBankState(s, static_cast<int>(used));
    return;
  }
  wire::Frame relay = wire::PackHeader({45, 0, static_cast<std::uint8_t>(SeatBitOf(s)), 0,
                                        {static_cast<std::int16_t>(code), static_cast<std::int16_t>(target), 0, 0}});
  Record("item " + Who(s) + " code=" + std::to_string(code) + " target=" + std::to_string(BitIndex(target)));
  ToEveryone(relay);
  SendBankState(s, 0);
}

void Room::Close() {
  if (closed_) return;
  closed_ = true;
  const std::int64_t now = NowMs();
  for (int s = 0; s < 4; ++s) {
    Seat& st = seats_[Ix(s)];
    if (!st.human) continue;
    SaveCoins(s);
    Peer* p = st.peer;
    // A seat away keeps its time from its drop; a connected one from now, as its link may
    // end before the client has read the last frames.
    st.keptUntil = (st.away ? st.awaySince : now) + 1000LL * opt_.reconnectSeconds;
    st.peer = nullptr;
    st.away = true;
    if (p) p->Released();
  }
  ReleaseWatchers();
}

}  // namespace orvl::server

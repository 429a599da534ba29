/*
 * Relays video between logged-in clients over TCP. Each Session reads length-prefixed messages and
 * must log in first; the login hook may answer later, and reading pauses until it does. A
 * logged-in client names a peer in each of its slots, and the Impl rechecks every slot against the
 * sameTable or watches hook to set its state (refused, waiting, one way, both ways), telling the
 * client whenever that state changes. Frames pass between two players only when both link each
 * other both ways, and casts go to viewers linked one way. Pictures are paced per slot and dropped
 * when the receiver's queue is full, while a 250 ms sweep enforces deadlines and rechecks links.
 */
#include "relay/relay.h"

#include "net/listener.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace orvl::server {

namespace {

// Milliseconds on the steady clock, used for the login and finishing deadlines, the start of each
// write and the pacing refills.
std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Period of Sweep, so deadlines and slot checks take effect at most this late.
constexpr std::int64_t kSweepMs = 250;
using Bytes = std::vector<std::uint8_t>;

// Frames one message as a 4-byte big-endian length, the type byte, the head bytes, then n body
// bytes. For example, type T with head {3, 2} and no body gives len 3 and the bytes 00 00 00 03 T
// 03 02, seven in all.
Bytes Message(std::uint8_t type, std::initializer_list<std::uint8_t> head, const std::uint8_t* body = nullptr,
              std::size_t n = 0) {
  const std::size_t len = 1 + head.size() + n;
  Bytes m;
  m.reserve(4 + len);
  // The length counts the type, head and body but not these four bytes, which is what Take expects
  // when it parses.
  for (int shift = 24; shift >= 0; shift -= 8) m.push_back(static_cast<std::uint8_t>(len >> shift));
  m.push_back(type);
  m.insert(m.end(), head.begin(), head.end());
  if (n) m.insert(m.end(), body, body + n);
  return m;
}

}  // namespace

class Session;

class Relay::Impl {
 public:
  Impl(asio::io_context& io, RelayOptions o, RelayHooks h)
      : io_(io), opt_(std::move(o)), hooks_(std::move(h)), listener_(io), timer_(io) {}

  bool Start(std::string* error);
  void Stop();
  void Accepted(asio::ip::tcp::socket sock);
  void Sweep();

  void OnLogin(Session& s, const std::string& name, const std::string& credential);
  void OnLink(Session& s, int slot, const std::string& peer);
  void Admit(Session& s, const std::string& name, Admission a);
  void OnUnlink(Session& s, int slot);
  void Forward(Session& s, std::uint8_t type, int slot, const std::uint8_t* body, std::size_t n);
  // A player's picture to every viewer linked to it.
  void Cast(Session& s, const std::uint8_t* body, std::size_t n);
  // Tells the player how many viewers see it now, when that changed.
  void TellViewers(const std::string& player);
  void OnClosed(Session& s);

  // Sets the state of every slot that involves `name`, on both sides, and tells the clients
  // whose state changed.
  void Review(const std::string& name);
  void ReviewSlot(Session& s, int slot);
  Session* Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }

  asio::io_context& io_;
  RelayOptions opt_;
  RelayHooks hooks_;
  Listener listener_;
  asio::steady_timer timer_;
  // sessions_ owns every open session. byName_ points, without owning, to the current session of
  // each logged-in name.
  std::set<std::shared_ptr<Session>> sessions_;
  std::map<std::string, Session*> byName_;
  // Cast and TellViewers walk only this set, not every session.
  std::set<Session*> viewers_;  // logged-in viewer sessions
  Relay::Stats stats_;
  bool stopping_ = false;
};

// One TCP connection. It is kept alive by sessions_ and by the shared_ptr that each pending read
// or write handler captures.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Relay::Impl& relay, asio::ip::tcp::socket sock)
      : relay_(relay), sock_(std::move(sock)), created_(SteadyMs()) {
    asio::error_code ec;
    sock_.set_option(asio::ip::tcp::no_delay(true), ec);
    const auto remote = sock_.remote_endpoint(ec);
    if (!ec) address_ = remote.address().to_string();
    // Every slot starts with a full burst, so the first pictures on a new link are not held back.
    for (auto& l : links_) l.tokens = relay_.opt_.linkBurst;
  }

  // refilled starts at 0, so the first Pace sees a huge gap and the tokens are capped at
  // linkBurst.
  struct Link {
    std::string peer;  // empty: the slot is free
    int state = relay::kRefused;
    double tokens = 0;
    std::int64_t refilled = 0;
  };

  void Begin() { Read(); }

  // queued_ counts the bytes still in out_ plus those in the write in flight. Control messages
  // sent this way are never refused for size.
  void Send(Bytes m) {
    if (closed_) return;
    queued_ += m.size();
    out_.push_back(std::move(m));
    Write();
  }

  // A picture: lost rather than queued beyond the bound, so a slow receiver costs nothing.
  bool SendPicture(Bytes m) {
    if (closed_ || finishing_) return false;
    // Only pictures are held to maxQueuedBytes. A frame that would push the total past it is lost,
    // and the caller counts queueFull.
    if (queued_ + m.size() > relay_.opt_.maxQueuedBytes) return false;
    Send(std::move(m));
    return true;
  }

  // Sends only on a change. Callers set the state to -1 beforehand to force the message out again.
  void SetLinkState(int slot, int state) {
    Link& l = links_.at(static_cast<std::size_t>(slot));
    if (l.state == state) return;
    l.state = state;
    Send(Message(relay::kLinkState, {static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(state)}));
  }

  // Paces one link: true when the picture may go.
  bool Pace(int slot, std::int64_t now) {
    Link& l = links_.at(static_cast<std::size_t>(slot));
    const double dt = static_cast<double>(now - l.refilled) / 1000.0;
    l.refilled = now;
    l.tokens = std::min(relay_.opt_.linkBurst, l.tokens + dt * relay_.opt_.linkFps);
    if (l.tokens < 1) return false;
    l.tokens -= 1;
    return true;
  }

  // Runs only once, because closed_ is set first. A null reason marks a normal close that is
  // neither counted nor logged. OnClosed removes the session from sessions_, which is why callers
  // iterate over copies.
  void Drop(const char* why) {
    if (closed_) return;
    closed_ = true;
    if (why) {
      ++relay_.stats_.dropped;
      if (relay_.opt_.verbose)
        std::fprintf(stderr, "orvl-server: video link of %s dropped (%s)\n",
                     name_.empty() ? "a client" : name_.c_str(), why);
    }
    asio::error_code ec;
    sock_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    sock_.close(ec);
    relay_.OnClosed(*this);
  }

  // Sends what is queued, then closes.
  void Finish() {
    finishing_ = true;
    if (out_.empty() && !writing_) Drop(nullptr);
  }

  // The login deadline is paused while the hook is answering and after a refusal. A finishing
  // session gets at most loginSeconds plus 5 s from its creation, and a write running longer than
  // stallSeconds ends the session.
  void Check(std::int64_t now) {
    if (closed_) return;
    if (name_.empty() && !finishing_ && !checking_ && now - created_ > 1000LL * relay_.opt_.loginSeconds)
      return Drop("no login");
    if (writing_ && now - writeStarted_ > 1000LL * relay_.opt_.stallSeconds) return Drop("stalled");
    if (finishing_ && now - created_ > 1000LL * relay_.opt_.loginSeconds + 5000) return Drop(nullptr);
  }

  std::string name_;
  // Index 0 is never used. OnMessage accepts slot numbers 1..kSlots only, so at() cannot throw for
  // them.
  std::array<Link, relay::kSlots + 1> links_{};  // 1..kSlots
  bool closed_ = false;
  bool viewer_ = false;  // receives the pictures of the players it links, sends none
  int viewersTold_ = 0;  // a player: the viewer count it was last told
  // Take stops at this flag, and the read handler does not read again while it is set.
  bool checking_ = false;  // the login is being checked: nothing more is read until it is

  // The login's answer came: what arrived after it is handled now, and reading goes on.
  void Resume() {
    checking_ = false;
    if (closed_) return;
    Take();
    if (!closed_ && !finishing_) Read();
  }
  const std::string& address() const { return address_; }

 private:
  // self keeps the session alive until the handler runs, even after OnClosed has released it.
  void Read() {
    auto self = shared_from_this();
    sock_.async_read_some(asio::buffer(rbuf_), [this, self](const asio::error_code& ec, std::size_t n) {
      if (closed_) return;
      if (ec) return Drop(nullptr);
      in_.insert(in_.end(), rbuf_.begin(), rbuf_.begin() + static_cast<std::ptrdiff_t>(n));
      Take();
      if (closed_ || checking_) return;  // Resume reads on
      if (finishing_) return;  // a refused link is not listened to any more
      Read();
    });
  }

  // Handles the whole messages that have arrived, up to a login that is being checked.
  void Take() {
    std::size_t at = 0;
    while (!closed_ && !checking_ && in_.size() - at >= 4) {
      const std::size_t len = (std::size_t{in_[at]} << 24) | (std::size_t{in_[at + 1]} << 16) |
                              (std::size_t{in_[at + 2]} << 8) | in_[at + 3];
      // Zero is refused because every message needs at least its type byte.
      if (len == 0 || len > relay::kMaxMessage) return Drop("oversized message");
      if (in_.size() - at - 4 < len) break;
      OnMessage(&in_[at + 4], len);
      at += 4 + len;
    }
    if (closed_) return;
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at));
  }

  void OnMessage(const std::uint8_t* m, std::size_t len) {
    // The byte counts include the 4-byte length.
    relay_.stats_.bytesIn += 4 + len;
    const std::uint8_t type = m[0];
    const std::uint8_t* body = m + 1;
    const std::size_t n = len - 1;
    // A short string with its length byte in front, at `at`; false when it runs over.
    auto text = [&](std::size_t& at, std::string& out) {
      if (at >= n || n - at - 1 < body[at]) return false;
      out.assign(reinterpret_cast<const char*>(body + at + 1), body[at]);
      at += 1 + std::size_t{body[at]};
      return true;
    };
    // Before login, only a kLogin with a non-empty name, a credential and nothing after them is
    // accepted. A refused session that is finishing ignores what still arrives.
    if (name_.empty()) {
      std::string name, credential;
      std::size_t at = 0;
      if (finishing_) return;
      if (type != relay::kLogin || !text(at, name) || !text(at, credential) || at != n || name.empty())
        return Drop("no login");
      return relay_.OnLogin(*this, name, credential);
    }
    // A cast carries no slot; it goes to every viewer that watches the sender.
    if (type == relay::kCast) {
      if (n > relay::kMaxFrame) return Drop("bad cast");
      ++relay_.stats_.framesIn;
      return relay_.Cast(*this, body, n);
    }
    // Every other message starts with the sender's slot, 1..kSlots. Forward replaces it with the
    // receiver's slot that points back.
    if (n < 1 || body[0] < 1 || body[0] > relay::kSlots) return Drop("bad slot");
    const int slot = body[0];
    switch (type) {
      case relay::kLink: {
        std::string peer;
        std::size_t at = 1;
        if (!text(at, peer) || at != n || peer.empty()) return Drop("bad link");
        return relay_.OnLink(*this, slot, peer);
      }
      case relay::kUnlink:
        if (n != 1) return Drop("bad unlink");
        return relay_.OnUnlink(*this, slot);
      case relay::kFormat:
        if (n - 1 > relay::kMaxFormat) return Drop("bad format");
        return relay_.Forward(*this, type, slot, body + 1, n - 1);
      case relay::kSetting:
        // The slot byte plus exactly 4 setting bytes.
        if (n != 5) return Drop("bad setting");
        return relay_.Forward(*this, type, slot, body + 1, n - 1);
      case relay::kFrame:
        ++relay_.stats_.framesIn;
        return relay_.Forward(*this, type, slot, body + 1, n - 1);
      default:
        return Drop("unknown message");
    }
  }

  // Queued messages are joined into one buffer of up to 256 KiB, but always at least one message,
  // even a larger one. writing_ keeps wbuf_ untouched while async_write uses it.
  void Write() {
    if (closed_ || writing_ || out_.empty()) return;
    // What is waiting goes out in one write.
    wbuf_.clear();
    while (!out_.empty() && (wbuf_.empty() || wbuf_.size() + out_.front().size() <= 256 * 1024)) {
      wbuf_.insert(wbuf_.end(), out_.front().begin(), out_.front().end());
      out_.pop_front();
    }
    writing_ = true;
    writeStarted_ = SteadyMs();
    auto self = shared_from_this();
    asio::async_write(sock_, asio::buffer(wbuf_), [this, self](const asio::error_code& ec, std::size_t n) {
      writing_ = false;
      queued_ -= n;
      if (closed_) return;
      if (ec) return Drop(nullptr);
      relay_.stats_.bytesOut += n;
      if (finishing_ && out_.empty()) return Drop(nullptr);
      Write();
    });
  }

  Relay::Impl& relay_;
  asio::ip::tcp::socket sock_;
  std::string address_;
  std::int64_t created_;
  std::array<std::uint8_t, 64 * 1024> rbuf_{};
  Bytes in_;
  std::deque<Bytes> out_;
  Bytes wbuf_;
  std::size_t queued_ = 0;  // bytes waiting or being written
  bool writing_ = false, finishing_ = false;
  std::int64_t writeStarted_ = 0;
};

bool Relay::Impl::Start(std::string* error) {
  if (!listener_.Open(opt_.bind, opt_.port, error)) return false;
  // Accepted sockets go to Accepted.
  listener_.Run([this](asio::ip::tcp::socket sock) { Accepted(std::move(sock)); });
  // Sweep re-arms the timer itself until Stop.
  timer_.expires_after(std::chrono::milliseconds(kSweepMs));
  timer_.async_wait([this](const asio::error_code& e) {
    if (!e) Sweep();
  });
  return true;
}

// Beyond maxConnections, a socket is closed at once and counted as refused.
void Relay::Impl::Accepted(asio::ip::tcp::socket sock) {
  if (sessions_.size() >= opt_.maxConnections) {
    ++stats_.refused;
    asio::error_code e;
    sock.close(e);
    return;
  }
  auto s = std::make_shared<Session>(*this, std::move(sock));
  sessions_.insert(s);
  s->Begin();
}

void Relay::Impl::Sweep() {
  const std::int64_t now = SteadyMs();
  // Iterates a copy because Check may drop a session, which erases it from sessions_.
  for (auto& s : std::vector<std::shared_ptr<Session>>(sessions_.begin(), sessions_.end())) {
    s->Check(now);
    // Players leave tables: a link whose two ends are no longer together ends.
    if (!s->closed_ && !s->name_.empty())
      for (int slot = 1; slot <= relay::kSlots; ++slot)
        if (!s->links_[static_cast<std::size_t>(slot)].peer.empty()) ReviewSlot(*s, slot);
  }
  // After Stop the timer is not re-armed; the cancelled wait gets an error and does not sweep.
  if (stopping_) return;
  timer_.expires_after(std::chrono::milliseconds(kSweepMs));
  timer_.async_wait([this](const asio::error_code& e) {
    if (!e) Sweep();
  });
}

// Without a login hook, every login is refused.
void Relay::Impl::OnLogin(Session& s, const std::string& name, const std::string& credential) {
  if (!hooks_.login) return Admit(s, name, Admission::Refused);
  s.checking_ = true;
  // An answer given at once is taken where the messages are being handled already.
  auto inCall = std::make_shared<bool>(true);
  hooks_.login(s.address(), name, credential,
               [this, link = std::weak_ptr<Session>(s.shared_from_this()), name, inCall](Admission a) {
                 auto s = link.lock();
                 if (!s || s->closed_) return;
                 s->checking_ = false;
                 Admit(*s, name, a);
                 if (!*inCall) s->Resume();
               });
  *inCall = false;
}

// A refused login gets state 0 and then Finish; an admitted one gets state 2.
void Relay::Impl::Admit(Session& s, const std::string& name, Admission a) {
  if (a == Admission::Refused) {
    ++stats_.refused;
    if (opt_.verbose) std::fprintf(stderr, "orvl-server: video login refused for %s\n", name.c_str());
    s.Send(Message(relay::kState, {0}));
    return s.Finish();
  }
  // A new video login of the account replaces the older one.
  if (Session* old = Find(name)) old->Drop("replaced by a new login");
  s.name_ = name;
  byName_[name] = &s;
  s.viewer_ = a == Admission::Viewer;
  // Admission::Viewer makes the session a viewer that only receives pictures.
  if (s.viewer_) viewers_.insert(&s);
  s.Send(Message(relay::kState, {2}));
  // Slots elsewhere that already name this account can now move out of waiting.
  Review(name);
}

// A new peer resets the slot's tokens and forces its state to be sent again. The previous peer is
// rechecked, so its slots that point back at this session drop from both ways.
void Relay::Impl::OnLink(Session& s, int slot, const std::string& peer) {
  auto& l = s.links_.at(static_cast<std::size_t>(slot));
  if (l.peer != peer) {
    const std::string before = l.peer;
    l.peer = peer;
    l.tokens = opt_.linkBurst;
    // The slot's state is told again for the new peer.
    l.state = -1;
    if (!before.empty()) {
      Review(before);
      if (s.viewer_) TellViewers(before);
    }
  }
  // The peer's slots that point back at this session are rechecked, so both sides can reach both
  // ways together.
  ReviewSlot(s, slot);
  if (Session* other = Find(peer))
    for (int t = 1; t <= relay::kSlots; ++t)
      if (other->links_[static_cast<std::size_t>(t)].peer == s.name_) ReviewSlot(*other, t);
}

// The state goes to refused at once. The former peer is rechecked, and for a viewer it is told its
// new viewer count.
void Relay::Impl::OnUnlink(Session& s, int slot) {
  auto& l = s.links_.at(static_cast<std::size_t>(slot));
  const std::string peer = l.peer;
  l.peer.clear();
  s.SetLinkState(slot, relay::kRefused);
  if (!peer.empty()) Review(peer);
  if (s.viewer_ && !peer.empty()) TellViewers(peer);
}

// Only a player's slot in state both ways forwards, and only to the receiver's first slot that
// names the sender and is also both ways. Format and setting messages pass unpaced and unbounded;
// frames are paced on the sender's slot and bounded by the receiver's queue.
void Relay::Impl::Forward(Session& s, std::uint8_t type, int slot, const std::uint8_t* body, std::size_t n) {
  const auto& l = s.links_.at(static_cast<std::size_t>(slot));
  if (s.viewer_ || l.state != relay::kBothWays) return;
  Session* to = Find(l.peer);
  if (!to) return;
  int back = 0;
  for (int t = 1; t <= relay::kSlots && !back; ++t)
    if (to->links_[static_cast<std::size_t>(t)].peer == s.name_ &&
        to->links_[static_cast<std::size_t>(t)].state == relay::kBothWays)
      back = t;
  if (!back) return;
  if (type != relay::kFrame) {
    to->Send(Message(type, {static_cast<std::uint8_t>(back)}, body, n));
    return;
  }
  if (!s.Pace(slot, SteadyMs())) {
    ++stats_.pacedOut;
    return;
  }
  if (to->SendPicture(Message(type, {static_cast<std::uint8_t>(back)}, body, n)))
    ++stats_.framesOut;
  else
    ++stats_.queueFull;
}

// A player's slot is waiting while the peer is not logged in, one way while the peer has no slot
// naming it back, and both ways once it does. A missing hook refuses every slot.
void Relay::Impl::ReviewSlot(Session& s, int slot) {
  auto& l = s.links_.at(static_cast<std::size_t>(slot));
  if (l.peer.empty()) return;
  const bool allowed = s.viewer_ ? hooks_.watches && hooks_.watches(s.name_, l.peer)
                                 : hooks_.sameTable && hooks_.sameTable(s.name_, l.peer);
  if (!allowed) {
    // Only players seated together, and the viewers of their table, see each other; the slot
    // is free again.
    const std::string peer = l.peer;
    l.peer.clear();
    // Setting -1 makes SetLinkState send refused even when the slot was already refused.
    l.state = -1;
    s.SetLinkState(slot, relay::kRefused);
    if (s.viewer_) return TellViewers(peer);
    // The peer's slots that name this session are rechecked, so they drop from both ways.
    if (Session* other = Find(peer))
      for (int t = 1; t <= relay::kSlots; ++t)
        if (other->links_[static_cast<std::size_t>(t)].peer == s.name_) ReviewSlot(*other, t);
    return;
  }
  if (s.viewer_) {
    // A viewer's link only ever goes one way: it sees the player, never the other way round.
    const Session* player = Find(l.peer);
    // A viewer's slot waits until its peer is logged in as a player.
    s.SetLinkState(slot, player && !player->viewer_ ? relay::kOneWay : relay::kWaiting);
    return TellViewers(l.peer);
  }
  int state = relay::kWaiting;
  if (Session* other = Find(l.peer)) {
    state = relay::kOneWay;
    for (int t = 1; t <= relay::kSlots; ++t)
      if (other->links_[static_cast<std::size_t>(t)].peer == s.name_) state = relay::kBothWays;
  }
  s.SetLinkState(slot, state);
}

// Rechecks the named session's own slots and every slot in the other logged-in sessions that names
// it.
void Relay::Impl::Review(const std::string& name) {
  if (Session* s = Find(name))
    for (int slot = 1; slot <= relay::kSlots; ++slot) ReviewSlot(*s, slot);
  for (auto& other : std::vector<std::shared_ptr<Session>>(sessions_.begin(), sessions_.end())) {
    if (other->closed_ || other->name_.empty()) continue;
    for (int slot = 1; slot <= relay::kSlots; ++slot)
      if (other->links_[static_cast<std::size_t>(slot)].peer == name) ReviewSlot(*other, slot);
  }
}

// A picture with no body, or one sent by a viewer, is ignored. Each viewer slot is paced on its
// own and bounded by that viewer's queue.
void Relay::Impl::Cast(Session& s, const std::uint8_t* body, std::size_t n) {
  if (s.viewer_ || n == 0) return;
  const std::int64_t now = SteadyMs();
  for (Session* v : viewers_) {
    if (v->closed_) continue;
    for (int t = 1; t <= relay::kSlots; ++t) {
      const auto& l = v->links_[static_cast<std::size_t>(t)];
      if (l.peer != s.name_ || l.state != relay::kOneWay) continue;
      if (!v->Pace(t, now)) {
        ++stats_.pacedOut;
        continue;
      }
      if (v->SendPicture(Message(relay::kFrame, {static_cast<std::uint8_t>(t)}, body, n)))
        ++stats_.framesOut;
      else
        ++stats_.queueFull;
    }
  }
}

// Counts the viewer slots linked one way to this player, capped at 255 so the count fits in a
// byte. The player is told only when the count differs from the last one sent.
void Relay::Impl::TellViewers(const std::string& player) {
  Session* p = Find(player);
  if (!p || p->viewer_ || p->closed_) return;
  int count = 0;
  for (const Session* v : viewers_)
    if (!v->closed_)
      for (int t = 1; t <= relay::kSlots; ++t)
        count += v->links_[static_cast<std::size_t>(t)].peer == player &&
                 v->links_[static_cast<std::size_t>(t)].state == relay::kOneWay;
  count = std::min(count, 255);
  if (count == p->viewersTold_) return;
  p->viewersTold_ = count;
  p->Send(Message(relay::kViewers, {static_cast<std::uint8_t>(count)}));
}

void Relay::Impl::OnClosed(Session& s) {
  std::string name;
  // The name is released only if it still points here, so a session replaced by a newer login does
  // not remove the newer one.
  if (!s.name_.empty() && Find(s.name_) == &s) {
    name = s.name_;
    byName_.erase(s.name_);
  }
  // When a viewer closes, each player it watched gets its lower count.
  if (viewers_.erase(&s))
    for (int t = 1; t <= relay::kSlots; ++t)
      if (!s.links_[static_cast<std::size_t>(t)].peer.empty()) TellViewers(s.links_[static_cast<std::size_t>(t)].peer);
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
    if (it->get() == &s) {
      // Destroyed later, outside the handler that may still be running on it.
      auto keep = *it;
      sessions_.erase(it);
      // The posted handler holds the last owner until it runs, so the session outlives the handler
      // that called Drop.
      asio::post(io_, [keep] {});
      break;
    }
  // Rechecked after the name is gone, so slots that named this account fall back to waiting.
  if (!name.empty()) Review(name);
}

void Relay::Impl::Stop() {
  // Set first, so a Sweep that is already queued does not re-arm the timer.
  stopping_ = true;
  listener_.Close();
  timer_.cancel();
  // Each session is dropped from a copy, since every Drop removes one from sessions_.
  for (auto& s : std::vector<std::shared_ptr<Session>>(sessions_.begin(), sessions_.end())) s->Drop(nullptr);
}

Relay::Relay(asio::io_context& io, RelayOptions options, RelayHooks hooks)
    : impl_(std::make_unique<Impl>(io, std::move(options), std::move(hooks))) {}

Relay::~Relay() = default;

bool Relay::Start(std::string* error) { return impl_->Start(error); }

unsigned short Relay::Port() const { return impl_->listener_.Port(); }

void Relay::Stop() { impl_->Stop(); }

Relay::Stats Relay::GetStats() const {
  Stats s = impl_->stats_;
  // The session count is read live; the other figures are the counters kept so far.
  s.sessions = impl_->sessions_.size();
  return s;
}

}  // namespace orvl::server

#include "net/server.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>

#include "net/listener.h"
#include "net/net_frames.h"
#include "relay/relay.h"
#include "net/props_store.h"

namespace orvl::server {

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr std::int64_t kTickMs = 20;

// Checking a hashed credential takes a good part of a second of one core: such checks run on
// threads of their own, so a storm of logins cannot stall the tables.
class Checker {
 public:
  ~Checker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void Run(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (threads_.size() < kThreads) threads_.emplace_back([this] { Work(); });
    }
    ready_.notify_one();
  }

 private:
  static constexpr std::size_t kThreads = 2;
  void Work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

// Logins whose check is under way at once; more are told to try again later.
constexpr int kMaxChecks = 64;

}  // namespace

class Connection;

class Server::Impl {
 public:
  Impl(asio::io_context& io, ServerOptions o, Accounts a)
      : io_(io), opt_(std::move(o)), accounts_(std::move(a)), listener_(io), timer_(io) {
    opt_.robots = std::clamp(opt_.robots, 0, 3);
    if (!(opt_.timeScale > 0) || !std::isfinite(opt_.timeScale)) opt_.timeScale = 1;
  }
  ~Impl() {
    stopRewrite_ = true;
    if (rewriter_.joinable()) rewriter_.join();
  }

  bool Start(std::string* error);
  void Shutdown(std::string_view text);
  std::int64_t Now() const { return opt_.clock ? opt_.clock() : SteadyMs(); }
  // The clock the rooms run on.
  std::int64_t TableNow() const {
    return started_ + std::llround(static_cast<double>(Now() - started_) * opt_.timeScale);
  }

  // Called by connections.
  void OnLogin(const std::shared_ptr<Connection>& c, const LoginRequest& req);
  // A login is answered once the failures of its address and account have cost their time.
  void Login(const std::shared_ptr<Connection>& c, const LoginRequest& req);
  // Checks a credential, a hashed one on the checker threads; `then` gets the account or null
  // on the event loop (at once for a plain entry), unless the server is gone by then. False,
  // and `then` never runs, when too many checks wait already.
  bool CheckCredential(const std::string& name, const std::string& credential,
                       std::function<void(const Account*)> then);
  // The login once its credential is checked: `checked` is the account, or null.
  void Admit(const std::shared_ptr<Connection>& c, const LoginRequest& req, const Account* checked);
  void OnClosed(Connection* c);
  void Match();
  void AttachSpectators();
  Room* RoomSeating(const Account& a);
  void Record(const std::string& line) {
    if (opt_.room.record) opt_.room.record(line);
  }

  asio::io_context& io_;
  ServerOptions opt_;
  Accounts accounts_;
  Listener listener_;
  asio::steady_timer timer_;
  std::set<std::shared_ptr<Connection>> conns_;
  std::deque<Connection*> lobby_;
  std::list<Connection*> spectatorsWaiting_;
  std::list<std::unique_ptr<Room>> rooms_;
  int nextRoomId_ = 1;
  bool stopping_ = false;
  Server::Stats stats_;
  const std::int64_t started_ = Now();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> record_{nullptr, &std::fclose};
  std::unique_ptr<Relay> relay_;
  bool StartRelay(std::string* error);

  // Failed logins by address and by account, and the logins waiting out their delay.
  struct Failures {
    int count = 0;
    std::int64_t last = 0;
  };
  std::map<std::string, Failures> failedByAddress_, failedByAccount_;
  struct Deferred {
    std::weak_ptr<Connection> link;
    LoginRequest req;
    std::int64_t due = 0;
  };
  std::vector<Deferred> deferred_;
  std::int64_t LoginAllowedAt(const std::string& address, const std::string& account);
  void RecordLogin(const std::string& address, const std::string& account, bool ok);

 private:
  void Accepted(asio::ip::tcp::socket sock);
  void AcceptFailed(const asio::error_code& ec, int waitMs);
  std::size_t UnloggedFrom(const std::string& address) const;
  std::int64_t acceptLoggedAt_ = -1000000;
  std::size_t maxConnections_ = 0;
  int checking_ = 0;  // logins whose credential a checker thread has
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // results of checks arriving late see it gone
  std::thread rewriter_;  // hashes the plain entries of the accounts file
  std::atomic<bool> stopRewrite_{false};
  void Tick();

 public:
  void Step();  // Tick's work without the next tick
  std::shared_ptr<Server::Pipe> OpenPipe(const std::string& address,
                                         std::function<void(std::span<const std::uint8_t>)> out);
  Room* OpenRoom(const std::vector<Member>& humans);

 private:
  Checker checker_;  // last: its threads end before the accounts they read go
};

class Connection : public Peer, public Server::Pipe, public std::enable_shared_from_this<Connection> {
 public:
  enum class State { Login, Lobby, Seated, Watching, WaitingWatch, Done };

  // A link without a socket (Server::OpenPipe).
  Connection(Server::Impl& srv, std::string address, std::function<void(std::span<const std::uint8_t>)> out)
      : srv_(srv), sock_(srv.io_), out_(std::move(out)), address_(std::move(address)), created_(srv.Now()),
        lastIn_(created_), lastRefill_(created_) {
    floodTokens_ = srv_.opt_.floodBurst;
    paceTokens_ = srv_.opt_.paceBurst;
  }

  Connection(Server::Impl& srv, asio::ip::tcp::socket sock)
      : srv_(srv), sock_(std::move(sock)), created_(srv.Now()), lastIn_(created_), lastRefill_(created_) {
    floodTokens_ = srv_.opt_.floodBurst;
    paceTokens_ = srv_.opt_.paceBurst;
    asio::error_code ec;
    sock_.set_option(asio::ip::tcp::no_delay(true), ec);
    const auto remote = sock_.remote_endpoint(ec);
    if (!ec) address_ = remote.address().to_string();
  }

  const std::string& address() const { return address_; }
  bool loginDeferred_ = false;

  void Begin() { Read(); }

  void Push(std::span<const std::uint8_t> bytes) override {
    if (closed_) return;
    auto self = shared_from_this();
    OnBytes(bytes);
  }
  void Hangup() override { Drop(nullptr); }
  bool Closed() const override { return closed_; }

  void Deliver(const wire::Frame& f) override { Enqueue(f, true); }
  void Resend(const wire::Frame& f) override { Enqueue(f, false); }

  void Released() override {
    room_ = nullptr;
    if (state_ != State::Done) releasedAt_ = srv_.Now();
    state_ = State::Done;
  }

  // Periodic checks: pacing, login deadline, idling, stalled writes, lingering.
  void Check(std::int64_t now) {
    if (closed_) return;
    const double dt = static_cast<double>(now - lastRefill_) / 1000.0;
    lastRefill_ = now;
    // The pace follows the client's pump, which runs on the same scaled clock as the tables.
    paceTokens_ = std::min<double>(srv_.opt_.paceBurst,
                                   paceTokens_ + dt * srv_.opt_.paceFps * srv_.opt_.timeScale);
    floodTokens_ = std::min<double>(srv_.opt_.floodBurst, floodTokens_ + dt * srv_.opt_.floodFps);
    Write();
    const auto& o = srv_.opt_;
    if (state_ == State::Login && !loginDeferred_ && now - created_ > 1000LL * o.loginSeconds)
      return Drop("no login");
    if ((state_ == State::Lobby || state_ == State::Watching || state_ == State::WaitingWatch) &&
        now - lastIn_ > 1000LL * o.idleSeconds)
      return Drop("idle");
    if (writing_ && now - writeStarted_ > 1000LL * o.stallSeconds) return Drop("stalled");
    // A table that ended (its last hand, a coins shortage) keeps the link until the client
    // leaves or hangs up: a busy client still working through the last frames would take the
    // close for a dropped link and try to come back to a table that is gone.
    // What is still queued goes out first (a write that stalls ends the link above).
    if (state_ == State::Done && now - releasedAt_ > 200 && queue_.empty() && !writing_ &&
        (closeWhenWritten_ || now - releasedAt_ > o.lingerMs))
      return Drop(nullptr);
  }

  void Drop(const char* why) {
    if (closed_) return;
    closed_ = true;
    if (why) {
      ++srv_.stats_.dropped;
      if (srv_.opt_.verbose)
        std::fprintf(stderr, "orvl-server: dropped %s (%s)\n", account_ ? account_->name.c_str() : "a client", why);
    }
    asio::error_code ec;
    sock_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    sock_.close(ec);
    auto self = shared_from_this();
    if (room_) {
      Room* r = room_;
      room_ = nullptr;
      r->OnDrop(this, srv_.TableNow());
    }
    srv_.OnClosed(this);
  }

  // Sends what is queued and then closes (refused logins).
  void FinishAfterFlush() {
    state_ = State::Done;
    releasedAt_ = srv_.Now();
    closeWhenWritten_ = true;
  }

  State state_ = State::Login;
  std::int64_t waitingSince_ = 0;  // on the tables' clock, since it waits for a table
  Account* account_ = nullptr;
  Room* room_ = nullptr;
  bool closed_ = false;

 private:
  // A replay after a reconnection is as long as the absence was: only the frames made while
  // connected tell whether the client keeps up.
  void Enqueue(const wire::Frame& f, bool counted) {
    if (closed_) return;
    queue_.push_back({f, counted});
    if (counted && ++counted_ > srv_.opt_.maxQueue) {
      Drop("not reading");
      return;
    }
    Write();
  }

  void Read() {
    if (out_) return;  // a pipe's bytes come through Push
    auto self = shared_from_this();
    sock_.async_read_some(asio::buffer(rbuf_), [this, self](const asio::error_code& ec, std::size_t n) {
      if (closed_) return;
      if (ec) return Drop(nullptr);
      OnBytes(std::span<const std::uint8_t>(rbuf_.data(), n));
      if (!closed_) Read();
    });
  }

  void OnBytes(std::span<const std::uint8_t> bytes) {
    in_.insert(in_.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (!closed_ && in_.size() - at >= wire::kFrameSize) {
      wire::Frame f;
      std::copy_n(in_.begin() + static_cast<std::ptrdiff_t>(at), wire::kFrameSize, f.begin());
      at += wire::kFrameSize;
      OnFrame(f);
    }
    if (closed_) return;
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at));
  }

  void OnFrame(const wire::Frame& f) {
    ++srv_.stats_.framesIn;
    lastIn_ = srv_.Now();
    if (--floodTokens_ < 0) return Drop("flooding");
    // The client leaving: the link closes once what is queued for it is written.
    const auto in = wire::DecodeSent(f);
    const bool leaving = in.number == 16 && in.value[3] == 0;
    if (leaving) closeWhenWritten_ = true;
    switch (state_) {
      case State::Login: {
        if (loginDeferred_) return;  // one answer per link
        auto req = ParseLogin(f);
        if (!req) {
          Deliver(MakeLoginReply(kLoginRefused, srv_.opt_.room.rules.turnSeconds, srv_.opt_.timeoutLimit, ""));
          return FinishAfterFlush();
        }
        srv_.OnLogin(shared_from_this(), *req);
        return;
      }
      case State::Seated:
        if (room_) room_->OnFrame(this, f, srv_.TableNow());
        return;
      case State::Lobby:
        if (leaving) {
          srv_.lobby_.erase(std::remove(srv_.lobby_.begin(), srv_.lobby_.end(), this), srv_.lobby_.end());
          FinishAfterFlush();
        }
        return;
      default:
        return;  // keep-alives and anything else from spectators or finished links
    }
  }

  void Write() {
    if (closed_ || writing_ || queue_.empty()) return;
    // The pace holds back new frames only: a replay goes as fast as the client reads it
    // (it reads what its ring takes, and TCP holds back the rest), so that a client back
    // from an absence is soon in step with the table.
    const bool paced = srv_.opt_.paceFps > 0;
    std::size_t n = 0, counted = 0;
    for (const Queued& q : queue_) {
      if (n == 128) break;
      if (q.counted && paced && static_cast<double>(counted + 1) > paceTokens_) break;
      counted += q.counted ? 1 : 0;
      ++n;
    }
    if (n == 0) return;
    if (paced) paceTokens_ -= static_cast<double>(counted);
    wbuf_.resize(n * wire::kFrameSize);
    for (std::size_t i = 0; i < n; ++i) {
      const Queued& q = queue_.front();
      std::copy(q.frame.begin(), q.frame.end(), wbuf_.begin() + static_cast<std::ptrdiff_t>(i * wire::kFrameSize));
      if (q.counted) --counted_;
      queue_.pop_front();
    }
    writing_ = true;
    writeStarted_ = srv_.Now();
    auto self = shared_from_this();
    auto written = [this, self, n](const asio::error_code& ec, std::size_t) {
      writing_ = false;
      if (closed_) return;
      if (ec) return Drop(nullptr);
      srv_.stats_.framesOut += n;
      Write();
    };
    if (out_) {
      // A pipe takes everything at once; the write completes later, as a socket's would.
      out_(wbuf_);
      asio::post(srv_.io_, [written] { written({}, 0); });
      return;
    }
    asio::async_write(sock_, asio::buffer(wbuf_), written);
  }

  Server::Impl& srv_;
  asio::ip::tcp::socket sock_;
  std::function<void(std::span<const std::uint8_t>)> out_;  // set for a pipe
  std::string address_;
  std::array<std::uint8_t, 8 * wire::kFrameSize> rbuf_{};
  std::vector<std::uint8_t> in_;
  struct Queued {
    wire::Frame frame;
    bool counted;  // against maxQueue; replayed frames are not
  };
  std::deque<Queued> queue_;
  std::size_t counted_ = 0;
  std::vector<std::uint8_t> wbuf_;
  bool writing_ = false;
  std::int64_t created_, lastIn_, lastRefill_;
  std::int64_t writeStarted_ = 0, releasedAt_ = 0;
  bool closeWhenWritten_ = false;  // the client left, or the server has nothing more to say
  double floodTokens_ = 0, paceTokens_ = 0;
};

bool Server::Impl::Start(std::string* error) {
  if (!opt_.listen) {
    maxConnections_ = opt_.maxConnections;
    for (int i = 0; i < opt_.robotTables; ++i) OpenRoom({});
    return true;
  }
  if (!listener_.Open(opt_.bind, opt_.port, error)) return false;
  if (!opt_.recordPath.empty()) {
    record_.reset(std::fopen(opt_.recordPath.c_str(), "a"));
    if (!record_) {
      if (error) *error = "cannot open the record file " + opt_.recordPath;
      return false;
    }
    opt_.room.record = [f = record_.get()](const std::string& line) {
      std::fputs(line.c_str(), f);
      std::fputc('\n', f);
      std::fflush(f);
    };
  }
  maxConnections_ = Server::ConnectionsAllowed(opt_.maxConnections);
  if (opt_.videoPort >= 0 && !StartRelay(error)) return false;
  if (accounts_.PlainEntries() > 0 && !accounts_.Path().empty()) {
    // Logins go on meanwhile: the plain entries are checked as they were read.
    rewriter_ = std::thread([this] {
      std::string why;
      if (accounts_.RewriteHashed(stopRewrite_, &why))
        std::fprintf(stderr, "orvl-server: %zu credentials of the accounts file are now stored hashed\n",
                     accounts_.PlainEntries());
      else if (!stopRewrite_)
        std::fprintf(stderr, "orvl-server: the accounts file keeps plain credentials: %s\n", why.c_str());
    });
  }
  for (int i = 0; i < opt_.robotTables; ++i) OpenRoom({});
  listener_.Run([this](asio::ip::tcp::socket sock) { Accepted(std::move(sock)); },
                [this](const asio::error_code& ec, int waitMs) { AcceptFailed(ec, waitMs); });
  timer_.expires_after(std::chrono::milliseconds(kTickMs));
  timer_.async_wait([this](const asio::error_code& e) {
    if (!e) Tick();
  });
  return true;
}

bool Server::Impl::StartRelay(std::string* error) {
  RelayOptions ro;
  ro.bind = opt_.bind;
  ro.port = opt_.videoPort;
  ro.verbose = opt_.verbose;
  ro.maxConnections = maxConnections_;
  RelayHooks hooks;
  // The same account, credential and delays after failures as the game login.
  hooks.login = [this](const std::string& address, const std::string& name, const std::string& credential,
                       std::function<void(Admission)> done) {
    if (LoginAllowedAt(address, name) > Now()) return done(Admission::Refused);
    const bool taken = CheckCredential(name, credential, [this, address, name, done](const Account* a) {
      RecordLogin(address, name, a != nullptr);
      done(!a ? Admission::Refused : a->spectator ? Admission::Viewer : Admission::Player);
    });
    if (!taken) done(Admission::Refused);
  };
  // A spectator sees the players of the table it is watching now, and no others.
  hooks.watches = [this](const std::string& viewer, const std::string& player) {
    const Account* p = accounts_.Find(player);
    if (!p || p->spectator) return false;
    for (const auto& c : conns_)
      if (!c->closed_ && c->state_ == Connection::State::Watching && c->account_ && c->account_->name == viewer &&
          c->room_ && !c->room_->Closed() && c->room_->Seats(*p))
        return true;
    return false;
  };
  hooks.sameTable = [this](const std::string& x, const std::string& y) {
    const Account* a = accounts_.Find(x);
    const Account* b = accounts_.Find(y);
    if (!a || !b || a == b) return false;
    for (auto& r : rooms_)
      if (!r->Finished() && r->Seats(*a) && r->Seats(*b)) return true;
    return false;
  };
  relay_ = std::make_unique<Relay>(io_, ro, std::move(hooks));
  std::string why;
  if (relay_->Start(&why)) return true;
  relay_.reset();
  if (opt_.videoRequired) {
    if (error) *error = "video relay: " + why;
    return false;
  }
  std::fprintf(stderr, "orvl-server: no video relay: %s\n", why.c_str());
  return true;
}

void Server::Impl::Accepted(asio::ip::tcp::socket sock) {
  asio::error_code e;
  const auto remote = sock.remote_endpoint(e);
  if (e || conns_.size() >= maxConnections_ ||
      UnloggedFrom(remote.address().to_string()) >= opt_.loginsPerAddress) {
    // Full, or one host holding too many links that have not logged in.
    ++stats_.refused;
    sock.close(e);
    return;
  }
  auto c = std::make_shared<Connection>(*this, std::move(sock));
  conns_.insert(c);
  c->Begin();
}

void Server::Impl::AcceptFailed(const asio::error_code& ec, int waitMs) {
  ++stats_.acceptErrors;
  if (Now() - acceptLoggedAt_ >= 5000) {
    acceptLoggedAt_ = Now();
    std::fprintf(stderr, "orvl-server: cannot accept a link (%s); trying again in %d ms\n",
                 ec.message().c_str(), waitMs);
  }
}

// The same limits as a socket's link meet at the acceptor.
std::shared_ptr<Server::Pipe> Server::Impl::OpenPipe(const std::string& address,
                                                     std::function<void(std::span<const std::uint8_t>)> out) {
  if (stopping_ || conns_.size() >= maxConnections_ || UnloggedFrom(address) >= opt_.loginsPerAddress) {
    ++stats_.refused;
    return nullptr;
  }
  auto c = std::make_shared<Connection>(*this, address, std::move(out));
  conns_.insert(c);
  c->Begin();
  return c;
}

std::size_t Server::Impl::UnloggedFrom(const std::string& address) const {
  return static_cast<std::size_t>(std::count_if(conns_.begin(), conns_.end(), [&](const auto& c) {
    return c->state_ == Connection::State::Login && !c->closed_ && c->address() == address;
  }));
}

std::size_t Server::ConnectionsAllowed(std::size_t wanted) {
  // Raise the soft limit as far as the hard one lets us.
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return wanted;
  if (r.rlim_cur < r.rlim_max) {
    rlimit raised = r;
    raised.rlim_cur = r.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) r = raised;
  }
  // Room for the listener, the accounts and record files, the event loop and a margin.
  constexpr rlim_t kReserve = 32;
  if (r.rlim_cur == RLIM_INFINITY) return wanted;
  const rlim_t room = r.rlim_cur > kReserve ? r.rlim_cur - kReserve : 1;
  return std::min<std::size_t>(wanted, static_cast<std::size_t>(room));
}

Room* Server::Impl::OpenRoom(const std::vector<Member>& humans) {
  const int id = nextRoomId_++;
  RoomOptions ro = opt_.room;
  if (humans.empty()) ro.startSeconds = 0;
  auto room = std::make_unique<Room>(id, ro, opt_.seed * 1000003ull + static_cast<std::uint64_t>(id), TableNow());
  Room* r = room.get();
  rooms_.push_back(std::move(room));
  r->Open(humans, TableNow());
  return r;
}

Room* Server::Impl::RoomSeating(const Account& a) {
  for (auto& r : rooms_)
    if (!r->Closed() && r->Seats(a)) return r.get();
  return nullptr;
}

std::int64_t Server::Impl::LoginAllowedAt(const std::string& address, const std::string& account) {
  std::int64_t at = 0;
  for (auto* table : {&failedByAddress_, &failedByAccount_}) {
    auto it = table->find(table == &failedByAddress_ ? address : account);
    if (it == table->end() || it->second.count == 0) continue;
    const int steps = std::min(it->second.count - 1, 30);
    const std::int64_t delay =
        std::min<std::int64_t>(static_cast<std::int64_t>(opt_.failedLoginMs) << steps, opt_.failedLoginMaxMs);
    at = std::max(at, it->second.last + delay);
  }
  return at;
}

void Server::Impl::RecordLogin(const std::string& address, const std::string& account, bool ok) {
  const std::int64_t now = Now();
  // Failures long past are forgotten, so the tables cannot grow without end.
  constexpr std::int64_t kForgetMs = 10 * 60 * 1000;
  for (auto* table : {&failedByAddress_, &failedByAccount_}) {
    std::erase_if(*table, [&](const auto& e) { return now - e.second.last > kForgetMs; });
    const std::string& key = table == &failedByAddress_ ? address : account;
    if (ok) {
      table->erase(key);
    } else {
      auto& f = (*table)[key];
      ++f.count;
      f.last = now;
    }
  }
}

void Server::Impl::OnLogin(const std::shared_ptr<Connection>& c, const LoginRequest& req) {
  const std::int64_t at = LoginAllowedAt(c->address(), req.name);
  if (at > Now()) {
    // Guessing a credential costs time: the answer waits.
    c->loginDeferred_ = true;
    deferred_.push_back({c, req, at});
    return;
  }
  c->loginDeferred_ = false;
  Login(c, req);
}

bool Server::Impl::CheckCredential(const std::string& name, const std::string& credential,
                                   std::function<void(const Account*)> then) {
  if (!accounts_.SlowCheck(name)) {
    then(accounts_.Check(name, credential));
    return true;
  }
  if (checking_ >= kMaxChecks) return false;
  ++checking_;
  checker_.Run([this, name, credential, then = std::move(then), alive = std::weak_ptr<int>(alive_)] {
    const Account* checked = accounts_.Check(name, credential);
    asio::post(io_, [this, alive, checked, then] {
      if (alive.expired()) return;
      --checking_;
      then(checked);
    });
  });
  return true;
}

void Server::Impl::Login(const std::shared_ptr<Connection>& c, const LoginRequest& req) {
  c->loginDeferred_ = true;  // one answer per link, and no login deadline while it waits
  const bool taken = CheckCredential(req.name, req.credential, [this, link = std::weak_ptr<Connection>(c), req](const Account* a) {
    auto c = link.lock();
    if (!c || c->closed_) return;
    c->loginDeferred_ = false;
    Admit(c, req, a);
  });
  if (taken) return;
  // Too busy to check now; not a failed login.
  c->loginDeferred_ = false;
  c->Deliver(req.reconnect ? MakeReconnectReply(false)
                           : MakeLoginReply(kLoginCannotStart, opt_.room.rules.turnSeconds, opt_.timeoutLimit, ""));
  c->FinishAfterFlush();
}

void Server::Impl::Admit(const std::shared_ptr<Connection>& c, const LoginRequest& req, const Account* checked) {
  const auto& o = opt_;
  const int turn = o.room.rules.turnSeconds;
  Account* a = checked ? accounts_.Find(checked->name) : nullptr;
  RecordLogin(c->address(), req.name, a != nullptr);
  if (req.reconnect) {
    Room* r = a && !a->spectator ? RoomSeating(*a) : nullptr;
    if (r && r->Reconnect(c.get(), *a, req.key, req.tag, TableNow())) {
      c->account_ = a;
      // A finished table has released the link already: it ends as after a game over.
      if (r->Finished()) return;
      c->room_ = r;
      c->state_ = Connection::State::Seated;
    } else {
      // A room that seats the account has written its own line.
      if (!r) Record("reconnect-refused room= seat= account=" + req.name + " tag=" + std::to_string(req.tag));
      c->Deliver(MakeReconnectReply(false));
      c->FinishAfterFlush();
    }
    return;
  }
  if (!a) {
    if (o.verbose) std::fprintf(stderr, "orvl-server: login refused for %s\n", req.name.c_str());
    c->Deliver(MakeLoginReply(kLoginRefused, turn, o.timeoutLimit, ""));
    return c->FinishAfterFlush();
  }
  // A fresh login replaces an older link of the same account and gives up its seat.
  for (auto& other : std::vector<std::shared_ptr<Connection>>(conns_.begin(), conns_.end()))
    if (other != c && other->account_ == a && !other->closed_) other->Drop("replaced by a new login");
  if (Room* r = RoomSeating(*a)) r->Forfeit(*a);
  c->account_ = a;
  c->Deliver(MakeLoginReply(kLoginAccepted, turn, o.timeoutLimit, o.adText));
  if (a->spectator) {
    c->state_ = Connection::State::WaitingWatch;
    spectatorsWaiting_.push_back(c.get());
    AttachSpectators();
  } else {
    // The coins the store kept win over the accounts file's.
    if (o.room.store) a->coins = o.room.store->Coins(a->name, a->coins);
    c->state_ = Connection::State::Lobby;
    c->waitingSince_ = TableNow();
    lobby_.push_back(c.get());
    Match();
  }
}

void Server::Impl::Match() {
  const std::size_t need = static_cast<std::size_t>(4 - opt_.robots);
  // Robots take the seats nobody came for once the first player has waited long enough.
  auto filled = [&] {
    return opt_.fillSeconds > 0 && !lobby_.empty() &&
           TableNow() - lobby_.front()->waitingSince_ >= 1000LL * opt_.fillSeconds;
  };
  while (!stopping_ && (lobby_.size() >= need || filled())) {
    std::vector<Member> members;
    std::vector<Connection*> taken;
    for (std::size_t i = 0, n = std::min<std::size_t>(need, lobby_.size()); i < n; ++i) {
      Connection* c = lobby_.front();
      lobby_.pop_front();
      members.push_back({c, c->account_});
      taken.push_back(c);
    }
    Room* r = nullptr;
    // Seat them before opening, so frames sent during the opening reach them.
    for (auto* c : taken) c->state_ = Connection::State::Seated;
    r = OpenRoom(members);
    for (auto* c : taken)
      if (c->state_ == Connection::State::Seated) c->room_ = r;
  }
  AttachSpectators();
}

void Server::Impl::AttachSpectators() {
  for (auto it = spectatorsWaiting_.begin(); it != spectatorsWaiting_.end();) {
    Connection* c = *it;
    Room* found = nullptr;
    int seat = -1;
    for (auto& r : rooms_) {
      if (r->Finished()) continue;
      seat = r->SeatOfUser(c->account_->watch);
      if (seat >= 0) {
        found = r.get();
        break;
      }
    }
    if (!found) {
      ++it;
      continue;
    }
    it = spectatorsWaiting_.erase(it);
    c->state_ = Connection::State::Watching;
    c->room_ = found;
    found->Watch(c, seat, TableNow());
  }
}

void Server::Impl::OnClosed(Connection* c) {
  lobby_.erase(std::remove(lobby_.begin(), lobby_.end(), c), lobby_.end());
  spectatorsWaiting_.remove(c);
  for (auto it = conns_.begin(); it != conns_.end(); ++it)
    if (it->get() == c) {
      // Destroyed later, outside the handler that may still be running on it.
      auto keep = *it;
      conns_.erase(it);
      asio::post(io_, [keep] {});
      break;
    }
}

void Server::Impl::Tick() {
  Step();
  if (stopping_ && conns_.empty()) return;
  timer_.expires_after(std::chrono::milliseconds(kTickMs));
  timer_.async_wait([this](const asio::error_code& e) {
    if (!e) Tick();
  });
}

void Server::Impl::Step() {
  const std::int64_t now = Now(), tableNow = TableNow();
  auto due = std::partition(deferred_.begin(), deferred_.end(), [&](const Deferred& d) { return d.due > now; });
  std::vector<Deferred> ready(std::make_move_iterator(due), std::make_move_iterator(deferred_.end()));
  deferred_.erase(due, deferred_.end());
  for (auto& d : ready)
    if (auto c = d.link.lock(); c && !c->closed_) OnLogin(c, d.req);
  if (opt_.fillSeconds > 0) Match();
  for (auto& r : rooms_) r->Tick(tableNow);
  rooms_.remove_if([](const std::unique_ptr<Room>& r) { return r->Closed(); });
  for (auto& c : std::vector<std::shared_ptr<Connection>>(conns_.begin(), conns_.end())) c->Check(now);
}

void Server::Impl::Shutdown(std::string_view text) {
  stopping_ = true;
  listener_.Close();
  if (relay_) relay_->Stop();
  for (auto& r : rooms_) r->GameOver(text);
  for (auto& c : std::vector<std::shared_ptr<Connection>>(conns_.begin(), conns_.end())) c->FinishAfterFlush();
}

Server::Server(asio::io_context& io, ServerOptions options, Accounts accounts)
    : impl_(std::make_unique<Impl>(io, std::move(options), std::move(accounts))) {}

Server::~Server() = default;

bool Server::Start(std::string* error) { return impl_->Start(error); }

unsigned short Server::Port() const { return impl_->listener_.Port(); }

unsigned short Server::VideoPort() const { return impl_->relay_ ? impl_->relay_->Port() : 0; }

void Server::Shutdown(std::string_view text) { impl_->Shutdown(text); }

std::shared_ptr<Server::Pipe> Server::OpenPipe(const std::string& address,
                                               std::function<void(std::span<const std::uint8_t>)> out) {
  return impl_->OpenPipe(address, std::move(out));
}

void Server::Step() { impl_->Step(); }

Server::Stats Server::GetStats() const {
  Stats s = impl_->stats_;
  s.connections = impl_->conns_.size();
  s.rooms = impl_->rooms_.size();
  return s;
}

}  // namespace orvl::server

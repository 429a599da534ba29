// The video relay on loopback, driven by scripted clients: logins checked, links only between
// players seated together, pictures forwarded with the receiver's slot, pacing per link and
// a bound on what waits for a receiver that does not read.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "net_harness.h"
#include "relay/relay.h"

namespace orvl::server::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Msg {
  std::uint8_t type = 0;
  Bytes body;
};

// A blocking relay client with timeouts.
class VideoClient {
 public:
  explicit VideoClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~VideoClient() { ::close(fd_); }
  bool connected_ = false;

  bool Send(std::uint8_t type, const Bytes& body) {
    Bytes m;
    const std::size_t len = body.size() + 1;
    for (int s = 24; s >= 0; s -= 8) m.push_back(static_cast<std::uint8_t>(len >> s));
    m.push_back(type);
    m.insert(m.end(), body.begin(), body.end());
    return ::send(fd_, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size());
  }
  static void Text(Bytes& b, const std::string& s) {
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  void Login(const std::string& name, const std::string& credential) {
    Bytes b;
    Text(b, name);
    Text(b, credential);
    Send(relay::kLogin, b);
  }
  void Link(int slot, const std::string& peer) {
    Bytes b{static_cast<std::uint8_t>(slot)};
    Text(b, peer);
    Send(relay::kLink, b);
  }
  // A picture for the sender's viewers.
  void Cast(std::uint8_t mark, std::size_t size = 2000) { Send(relay::kCast, Bytes(size, mark)); }
  void Picture(int slot, std::uint8_t mark, std::size_t size = 2000) {
    Bytes b(size + 1, mark);
    b[0] = static_cast<std::uint8_t>(slot);
    Send(relay::kFrame, b);
  }

  // The next message, or nothing on timeout or when the relay closed the link.
  std::optional<Msg> Next(int timeoutMs = 2000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (buf_.size() >= 4) {
        const std::size_t len = (std::size_t{buf_[0]} << 24) | (std::size_t{buf_[1]} << 16) |
                                (std::size_t{buf_[2]} << 8) | buf_[3];
        if (buf_.size() >= 4 + len) {
          Msg m{buf_[4], Bytes(buf_.begin() + 5, buf_.begin() + 4 + static_cast<std::ptrdiff_t>(len))};
          buf_.erase(buf_.begin(), buf_.begin() + 4 + static_cast<std::ptrdiff_t>(len));
          return m;
        }
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      std::uint8_t tmp[65536];
      const ssize_t r = ::recv(fd_, tmp, sizeof tmp, 0);
      if (r <= 0) {
        closed_ = true;
        return std::nullopt;
      }
      buf_.insert(buf_.end(), tmp, tmp + r);
    }
  }
  // Skips to the next message of `type`.
  std::optional<Msg> NextOf(std::uint8_t type, int timeoutMs = 2000) {
    while (auto m = Next(timeoutMs))
      if (m->type == type) return m;
    return std::nullopt;
  }
  // Waits until `slot` reports `state`.
  bool WaitLink(int slot, int state) {
    while (auto m = NextOf(relay::kLinkState))
      if (m->body.size() == 2 && m->body[0] == slot && m->body[1] == state) return true;
    return false;
  }
  bool closed_ = false;

 private:
  int fd_ = -1;
  Bytes buf_;
};

// A relay on its own thread; the tables are a map of account to table number.
class RelayRun {
 public:
  explicit RelayRun(RelayOptions o = {}) {
    o.port = 0;
    RelayHooks h;
    // Answered later, as a hashed credential is: what the client sent after its login waits.
    h.login = [this](const std::string&, const std::string& name, const std::string& credential,
                     std::function<void(Admission)> done) {
      std::lock_guard lock(mu_);
      const Admission a = credential != "pw-" + name ? Admission::Refused
                          : watching_.count(name)    ? Admission::Viewer
                                                     : Admission::Player;
      asio::post(io_, [a, done] { done(a); });
    };
    h.sameTable = [this](const std::string& a, const std::string& b) {
      std::lock_guard lock(mu_);
      return a != b && tables_.count(a) && tables_.count(b) && tables_[a] == tables_[b];
    };
    h.watches = [this](const std::string& viewer, const std::string& player) {
      std::lock_guard lock(mu_);
      return watching_.count(viewer) && tables_.count(player) && watching_[viewer] == tables_[player];
    };
    relay_ = std::make_unique<Relay>(io_, o, std::move(h));
    std::string error;
    EXPECT_TRUE(relay_->Start(&error)) << error;
    port = relay_->Port();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RelayRun() {
    asio::post(io_, [this] { relay_->Stop(); });
    io_.stop();
    thread_.join();
  }
  void Seat(const std::string& name, int table) {
    std::lock_guard lock(mu_);
    tables_[name] = table;
  }
  // A spectator account watching `table` (0: none now).
  void Watch(const std::string& name, int table) {
    std::lock_guard lock(mu_);
    watching_[name] = table;
  }
  Relay::Stats Stats() {
    std::promise<Relay::Stats> p;
    asio::post(io_, [&] { p.set_value(relay_->GetStats()); });
    return p.get_future().get();
  }
  int port = 0;

 private:
  asio::io_context io_{1};
  std::unique_ptr<Relay> relay_;
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, int> tables_;
  std::map<std::string, int> watching_;
};

// Two players linked both ways: a to b in a's slot `sa`, b to a in b's slot `sb`.
void LinkPair(VideoClient& a, int sa, const std::string& bName, VideoClient& b, int sb, const std::string& aName) {
  a.Link(sa, bName);
  ASSERT_TRUE(a.WaitLink(sa, relay::kOneWay));
  b.Link(sb, aName);
  ASSERT_TRUE(b.WaitLink(sb, relay::kBothWays));
  ASSERT_TRUE(a.WaitLink(sa, relay::kBothWays));
}

// Amy and bob at table 1 of a relay of their own, logged in and linked both ways in slot 1.
struct LinkedPair {
  explicit LinkedPair(const RelayOptions& o) : relay(o) {
    for (auto* n : {"amy", "bob"}) relay.Seat(n, 1);
    amy.Login("amy", "pw-amy");
    bob.Login("bob", "pw-bob");
    for (auto* v : {&amy, &bob}) EXPECT_TRUE(v->NextOf(relay::kState));
    LinkPair(amy, 1, "bob", bob, 1, "amy");
  }
  RelayRun relay;
  VideoClient amy{relay.port}, bob{relay.port};
};

TEST(VideoRelay, LoginNeedsTheAccountsCredential) {
  RelayRun relay;
  struct Case {
    std::string name, credential;
    int state;
  };
  for (const Case& c : {Case{"amy", "pw-amy", 2}, Case{"amy", "pw-bob", 0}, Case{"amy", "", 0}}) {
    VideoClient v(relay.port);
    v.Login(c.name, c.credential);
    auto m = v.NextOf(relay::kState);
    ASSERT_TRUE(m) << c.credential;
    EXPECT_EQ(m->body, Bytes{static_cast<std::uint8_t>(c.state)}) << c.credential;
    if (c.state == 0) {
      EXPECT_FALSE(v.Next(2000));
      EXPECT_TRUE(v.closed_) << "a refused link is closed";
    }
  }
  // Anything before a login ends the link.
  VideoClient early(relay.port);
  early.Link(1, "amy");
  EXPECT_FALSE(early.Next(2000));
  EXPECT_TRUE(early.closed_);
}

TEST(VideoRelay, PicturesGoOnlyBetweenPlayersSeatedTogether) {
  RelayRun relay;
  for (auto* n : {"amy", "bob"}) relay.Seat(n, 1);
  relay.Seat("eve", 2);
  VideoClient amy(relay.port), bob(relay.port), eve(relay.port);
  amy.Login("amy", "pw-amy");
  bob.Login("bob", "pw-bob");
  eve.Login("eve", "pw-eve");
  for (auto* v : {&amy, &bob, &eve}) ASSERT_TRUE(v->NextOf(relay::kState));

  // Slots differ on the two sides: each side hears the sender in its own slot.
  LinkPair(amy, 2, "bob", bob, 3, "amy");
  amy.Picture(2, 0x41);
  auto got = bob.NextOf(relay::kFrame);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body.size(), 2001u);
  EXPECT_EQ(got->body[0], 3);
  EXPECT_EQ(got->body[1], 0x41);
  Bytes setting{2, 0, 0, 0, 2};
  bob.Send(relay::kSetting, Bytes{3, 0, 0, 0, 2});
  auto s = amy.NextOf(relay::kSetting);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->body, setting);

  // Another table's player cannot be linked, and its pictures reach nobody.
  eve.Link(1, "amy");
  EXPECT_TRUE(eve.WaitLink(1, relay::kRefused));
  eve.Picture(1, 0x45);
  amy.Link(3, "eve");
  EXPECT_TRUE(amy.WaitLink(3, relay::kRefused));
  EXPECT_FALSE(amy.NextOf(relay::kFrame, 300));

  // Leaving the table ends the link on both sides.
  relay.Seat("bob", 3);
  EXPECT_TRUE(amy.WaitLink(2, relay::kRefused));
  EXPECT_TRUE(bob.WaitLink(3, relay::kRefused));
  amy.Picture(2, 0x42);
  EXPECT_FALSE(bob.NextOf(relay::kFrame, 300));
}

// A spectator logs in as a viewer: it sees the pictures the players of the table it watches
// cast for it, one way, and nothing it sends reaches anyone. Each player hears how many
// viewers see it, so that it casts only while someone does.
TEST(VideoRelay, AViewerSeesThePlayersOfItsTableAndSendsNothing) {
  RelayRun relay;
  for (auto* n : {"amy", "bob"}) relay.Seat(n, 1);
  relay.Seat("eve", 2);
  relay.Watch("walt", 1);
  VideoClient amy(relay.port), bob(relay.port), eve(relay.port), walt(relay.port);
  const std::pair<VideoClient*, std::string> logins[] = {{&amy, "amy"}, {&bob, "bob"}, {&eve, "eve"}, {&walt, "walt"}};
  for (const auto& [v, n] : logins) {
    v->Login(n, "pw-" + n);
    auto m = v->NextOf(relay::kState);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->body, Bytes{2}) << n;
  }
  walt.Link(1, "amy");
  EXPECT_TRUE(walt.WaitLink(1, relay::kOneWay));
  walt.Link(3, "bob");
  EXPECT_TRUE(walt.WaitLink(3, relay::kOneWay));
  walt.Link(2, "eve");  // another table
  EXPECT_TRUE(walt.WaitLink(2, relay::kRefused));
  for (auto* v : {&amy, &bob}) {
    auto m = v->NextOf(relay::kViewers);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->body, Bytes{1});
  }

  // Each player's picture comes in the slot where the viewer holds that player.
  amy.Cast(0x51);
  bob.Cast(0x52);
  eve.Cast(0x53);
  std::map<int, int> got;
  for (int k = 0; k < 2; ++k)
    if (auto m = walt.NextOf(relay::kFrame)) got[m->body.at(0)] = m->body.at(1);
  EXPECT_EQ(got, (std::map<int, int>{{1, 0x51}, {3, 0x52}}));
  EXPECT_FALSE(walt.NextOf(relay::kFrame, 300)) << "eve's table is not watched";

  // Nothing the viewer sends goes anywhere.
  walt.Picture(1, 0x57);
  walt.Cast(0x58);
  walt.Send(relay::kSetting, Bytes{1, 0, 0, 0, 2});
  EXPECT_FALSE(amy.Next(300));
  EXPECT_FALSE(walt.closed_);

  // The watch ends: the links end and the players hear that nobody watches them.
  relay.Watch("walt", 0);
  EXPECT_TRUE(walt.WaitLink(1, relay::kRefused));
  for (auto* v : {&amy, &bob}) {
    auto m = v->NextOf(relay::kViewers);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->body, Bytes{0});
  }
  amy.Cast(0x59);
  EXPECT_FALSE(walt.NextOf(relay::kFrame, 300));
}

TEST(VideoRelay, AClosedPeerFallsBackToWaitingAndANewLoginReplacesTheOld) {
  RelayRun relay;
  for (auto* n : {"amy", "bob"}) relay.Seat(n, 1);
  VideoClient amy(relay.port);
  amy.Login("amy", "pw-amy");
  ASSERT_TRUE(amy.NextOf(relay::kState));
  amy.Link(1, "bob");
  EXPECT_TRUE(amy.WaitLink(1, relay::kWaiting)) << "bob has not logged in to video yet";
  {
    VideoClient bob(relay.port);
    bob.Login("bob", "pw-bob");
    ASSERT_TRUE(bob.NextOf(relay::kState));
    EXPECT_TRUE(amy.WaitLink(1, relay::kOneWay));
    bob.Link(1, "amy");
    EXPECT_TRUE(amy.WaitLink(1, relay::kBothWays));
    VideoClient again(relay.port);
    again.Login("bob", "pw-bob");
    ASSERT_TRUE(again.NextOf(relay::kState));
    while (bob.Next(2000)) {
    }
    EXPECT_TRUE(bob.closed_) << "the older video login of the account ends";
  }
  EXPECT_TRUE(amy.WaitLink(1, relay::kWaiting));
}

TEST(VideoRelay, EachLinkIsPacedAndASlowReceiverOnlyLosesPictures) {
  RelayOptions o;
  o.linkFps = 10;
  o.linkBurst = 3;
  o.maxQueuedBytes = 64 * 1024;
  LinkedPair paced(o);
  if (HasFatalFailure()) return;

  // A burst of 30 at once: the burst goes, the rest is held to the pace.
  for (int i = 0; i < 30; ++i) paced.amy.Picture(1, static_cast<std::uint8_t>(i));
  int received = 0;
  while (paced.bob.NextOf(relay::kFrame, 300)) ++received;
  EXPECT_GE(received, 3);
  EXPECT_LE(received, 6);
  EXPECT_GT(paced.relay.Stats().pacedOut, 20u);

  // Bob stops reading; amy sends big pictures at her pace for a while. What waits for bob
  // stays within the bound: the rest is lost, and amy's link is untouched.
  RelayOptions fast;
  fast.linkFps = 100000;
  fast.linkBurst = 100000;
  fast.maxQueuedBytes = 64 * 1024;
  LinkedPair busy(fast);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 500; ++i) busy.amy.Picture(1, 7, 100 * 1024);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (busy.relay.Stats().framesIn < 500 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto st = busy.relay.Stats();
  EXPECT_EQ(st.framesIn, 500u);
  EXPECT_GT(st.queueFull, 400u);
  EXPECT_EQ(st.dropped, 0u) << "nobody is disconnected for being slow";
  busy.amy.Link(2, "bob");
  EXPECT_TRUE(busy.amy.WaitLink(2, relay::kBothWays)) << "the sender's link still answers";
}

TEST(VideoRelay, MalformedMessagesEndTheLink) {
  RelayRun relay;
  relay.Seat("amy", 1);
  const std::vector<std::pair<std::uint8_t, Bytes>> bad = {
      {relay::kLink, Bytes{9, 3, 'b', 'o', 'b'}},  // slot out of range
      {relay::kLink, Bytes{1, 9, 'b'}},            // name runs over
      {relay::kSetting, Bytes{1, 0}},              // short setting
      {0x7f, Bytes{1}},                            // unknown type
  };
  for (const auto& [type, body] : bad) {
    VideoClient v(relay.port);
    v.Login("amy", "pw-amy");
    ASSERT_TRUE(v.NextOf(relay::kState));
    v.Send(type, body);
    EXPECT_FALSE(v.Next(2000));
    EXPECT_TRUE(v.closed_) << int(type);
  }
  // A length beyond the largest picture is refused before it is read.
  VideoClient big(relay.port);
  big.Send(relay::kLogin, Bytes(300 * 1024, 1));
  EXPECT_FALSE(big.Next(2000));
  EXPECT_TRUE(big.closed_);
}

// The relay inside the game server: the accounts file's credentials, spectators refused,
// and the tables the server really seats.
TEST(VideoRelay, TheGameServerChecksAccountsAndTables) {
  auto o = FastOptions();
  o.robots = 2;
  o.videoPort = 0;
  ServerRun run(o);
  ASSERT_GT(run.videoPort, 0);
  Seated p1("p1"), p2("p2");
  ASSERT_TRUE(p1.Login(run.port, "secret-one"));
  ASSERT_TRUE(p2.Login(run.port, "secret-two"));
  ASSERT_TRUE(p1.PlayUntil(IsNum(4), 5000));

  VideoClient v1(run.videoPort), v2(run.videoPort), s1(run.videoPort), wrong(run.videoPort);
  v1.Login("p1", "secret-one");
  v2.Login("p2", "secret-two");
  s1.Login("s1", "secret-watch");
  wrong.Login("p3", "secret-one");
  EXPECT_EQ(v1.NextOf(relay::kState)->body, Bytes{2});
  EXPECT_EQ(v2.NextOf(relay::kState)->body, Bytes{2});
  EXPECT_EQ(s1.NextOf(relay::kState)->body, Bytes{2}) << "a spectator logs in as a viewer";
  EXPECT_EQ(wrong.NextOf(relay::kState)->body, Bytes{0});
  LinkPair(v1, 1, "p2", v2, 2, "p1");
  v2.Picture(2, 0x33);
  auto got = v1.NextOf(relay::kFrame);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body[0], 1);
  // p4 is not seated anywhere.
  v1.Link(3, "p4");
  EXPECT_TRUE(v1.WaitLink(3, relay::kRefused));

  // The spectator sees nobody until it watches p1's table, then p1 one way.
  s1.Link(1, "p1");
  EXPECT_TRUE(s1.WaitLink(1, relay::kRefused));
  Seated watching("s1");
  ASSERT_TRUE(watching.Login(run.port, "secret-watch"));
  s1.Link(1, "p1");
  EXPECT_TRUE(s1.WaitLink(1, relay::kOneWay));
  EXPECT_EQ(v1.NextOf(relay::kViewers)->body, Bytes{1});
  v1.Cast(0x34);
  got = s1.NextOf(relay::kFrame);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body.at(0), 1);
  EXPECT_EQ(got->body.at(1), 0x34);
}

}  // namespace
}  // namespace orvl::server::testing

// The SOCKS5 handshake in front of the game server, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/socks5.h"
#include "support/fake_platform.h"
#include "support/frames.h"

namespace orvl::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Version 5 offering two methods, 0 (none) and 2 (user name and password), as the SOCKS5 greeting
// lays out.
const Bytes kGreeting{5, 2, 0, 2};
// Sub-negotiation version 1, then user and password, each prefixed by its length.
const Bytes kAuth{1, 3, 'b', 'o', 'b', 4, 'p', 'a', 's', 's'};
const Bytes kConnect{5, 1, 0, 1, 10, 1, 2, 3, 0x1F, 0x40};  // 10.1.2.3:8000
// A success reply, status 0, with an IPv4 bound address; bytes after its ten are game data.
const Bytes kConnectReply{5, 0, 0, 1, 127, 0, 0, 1, 0x04, 0x38};

// A '$'-separated start line whose proxy fields name proxy.test, port 1080, and the given user and
// password.
std::string ProxyLine(const std::string& user = "bob", const std::string& password = "pass") {
  return "alice$secret$10.1.2.3$8000$Test Room$5$proxy.test$1080$" + user + "$" + password +
         "$0$Lobby$Table$0$0$";
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct ProxyCase {
  const char* name;
  std::vector<Bytes> replies;  // chunks as they arrive, in order
  Bytes sent;                  // everything sent to the proxy, the login frame excepted
  const char* box;             // nullptr: the tunnel stands
  int exitCode = 0;            // a refused first login ends with it
};

// Each case feeds the replies to a fresh client; a refusal closes the socket, sends nothing past
// the refused step and exits with 6, 7 or 8 by stage.
TEST(Proxy, RepliesTable) {
  const std::vector<ProxyCase> cases{
      {"accepted with credentials", {{5, 2}, {1, 0}, kConnectReply}, Cat({kGreeting, kAuth, kConnect}), nullptr},
      {"no authentication needed", {{5, 0}, kConnectReply}, Cat({kGreeting, kConnect}), nullptr},
      {"credentials refused", {{5, 2}, {1, 1}}, Cat({kGreeting, kAuth}), Socks5::kAuthenticationRefused, 7},
      {"tunnel refused", {{5, 2}, {1, 0}, {5, 1}}, Cat({kGreeting, kAuth, kConnect}), Socks5::kConnectRefused, 8},
      {"wrong version", {{4, 0}}, kGreeting, Socks5::kGreetingRefused, 6},
      {"no acceptable method", {{5, 0xFF}}, kGreeting, Socks5::kGreetingRefused, 6},
      {"split replies",
       {{5}, {2}, {1}, {0}, {5, 0, 0}, {1, 127, 0, 0, 1, 0x04}, {0x38}},
       Cat({kGreeting, kAuth, kConnect}),
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient t;
    t.StartConnected(ProxyLine());
    EXPECT_EQ(t.fake.socket.host, "proxy.test");
    EXPECT_EQ(t.fake.socket.port, 1080);
    // Replies go in before any tick, so the split case proves the handshake buffers partial chunks
    // until a whole reply is there.
    for (const auto& r : c.replies) t->OnSocketData(r);
    t.Ticks(8);
    const Bytes& raw = t.fake.socket.raw;
    if (c.box) {
      EXPECT_EQ(raw, c.sent);
      ASSERT_EQ(t.fake.window.boxes.size(), 1u);
      EXPECT_EQ(t.fake.window.boxes[0].second, c.box);
      EXPECT_EQ(t.fake.socket.state, SocketState::Closed);
      // Nothing would ever try again: the lobby gets its window back and the code says why.
      EXPECT_TRUE(t->Ended());
      EXPECT_EQ(t.fake.window.quitCode, c.exitCode);
      EXPECT_FALSE(t.fake.lobby.restores.empty());
      continue;
    }
    // After the handshake: the login frame, sent once, and the pump running.
    ASSERT_EQ(raw.size(), c.sent.size() + wire::kFrameSize);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(c.sent.size())), c.sent);
    EXPECT_TRUE(std::equal(t->link.LoginFrame.begin(), t->link.LoginFrame.end(),
                           raw.begin() + static_cast<std::ptrdiff_t>(c.sent.size())));
    EXPECT_TRUE(t.fake.window.boxes.empty());
    EXPECT_TRUE(t->link.DirectMode);
    EXPECT_TRUE(t.fake.scheduler.IsTimerRunning(TimerId::Bong));
    EXPECT_NE(std::find(t.fake.lobby.posted.begin(), t.fake.lobby.posted.end(), 771), t.fake.lobby.posted.end());
    EXPECT_EQ(t->scene[t->view.Sysmsg[0]].lines.back(), "连接代理服务器成功！");
  }
}

TEST(Proxy, GameBytesBehindTheConnectReplyAreFrames) {
  TestClient t;
  t.StartConnected(ProxyLine());
  t->OnSocketData(Bytes{5, 0});
  // The connect reply and a frame tagged 0, 7 arrive in one chunk; LinkTag[1] of 7 shows the frame
  // was dispatched, not swallowed by the handshake.
  t->OnSocketData(Cat({kConnectReply, Stream({FrameOf(44).Tag(0, 7)})}));
  t.Ticks(4);
  EXPECT_EQ(t->link.LinkTag[1], 7);
}

TEST(Proxy, ClosedMidwaySendsNothingMore) {
  TestClient t;
  t.StartConnected(ProxyLine());
  t->OnSocketData(Bytes{5, 2});
  t.fake.socket.state = SocketState::Closed;
  t->OnSocketClosed();
  t.Ticks(20);
  // Only the greeting and the credentials sent after {5, 2} went out; a close midway raises no box
  // and does not end the client.
  EXPECT_EQ(t.fake.socket.raw, Cat({kGreeting, kAuth}));
  EXPECT_TRUE(t.fake.window.boxes.empty());
  EXPECT_FALSE(t->Ended());
}

TEST(Proxy, UnreachableProxyIsARefusedGreeting) {
  TestClient t;
  t.fake.socket.autoConnect = false;
  t->Startup(ProxyLine());  // the socket stays connecting
  // Though never connected, the client reports a refused greeting at once with exit code 6 and
  // sends nothing.
  ASSERT_EQ(t.fake.window.boxes.size(), 1u);
  EXPECT_EQ(t.fake.window.boxes[0].second, Socks5::kGreetingRefused);
  EXPECT_TRUE(t.fake.socket.raw.empty());
  EXPECT_EQ(t.fake.window.quitCode, 6);
}

TEST(Proxy, RequestsByteForByte) {
  // Empty credentials still send version 1 and two zero length bytes.
  EXPECT_EQ(Socks5::Authentication("", ""), (Bytes{1, 0, 0}));
  EXPECT_EQ(Socks5::ConnectRequest("10.1.2.3", 8000), kConnect);
  // A name goes as a name; a malformed quad is a name too.
  EXPECT_EQ(Socks5::ConnectRequest("ab.c", 258), (Bytes{5, 1, 0, 3, 4, 'a', 'b', '.', 'c', 1, 2}));
  // Byte 3 is the address type: three parts or a part above 255 fall back to the name form.
  EXPECT_EQ(Socks5::ConnectRequest("1.2.3", 1)[3], 3);
  EXPECT_EQ(Socks5::ConnectRequest("1.2.3.256", 1)[3], 3);
}

TEST(Proxy, PasswordNeverShown) {
  TestClient t;
  t.StartConnected(ProxyLine("bob", "hunter2"));
  t->OnSocketData(Bytes{5, 2});
  t->OnSocketData(Bytes{1, 1});
  std::string reports;
  for (const auto& [title, text] : t.fake.window.boxes) reports += title + text;
  EXPECT_EQ(reports.find("hunter2"), std::string::npos);
  EXPECT_EQ(t->scene.Dump().find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace orvl::test

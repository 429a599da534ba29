/*
 * Runs a Server on a one-thread asio io_context inside the test process, and pairs a scripted
 * client with its AutoPlayer as a seated player. ServerRun parses the accounts, starts the server
 * and reads its ports before the thread running io_ starts. Its destructor stops the loop, joins
 * the thread, and then destroys the server. Seated logs in through NetClient, feeds each received
 * frame to its player and sends back the answers.
 */
#pragma once
// An orvl-server running in this process on its own thread, listening on a free loopback port.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <memory>
#include <string>
#include <thread>

#include "net/server.h"
#include "net_client.h"

namespace orvl::server::testing {

// Port 0 lets Start pick a free port, which ServerRun reads back through Port(). Robots move
// without delay, and the table starts at once.
inline ServerOptions FastOptions() {
  ServerOptions o;
  o.port = 0;
  o.room.rules.robotDelayMs = 0;
  o.room.rules.turnSeconds = 15;
  o.room.startSeconds = 0;
  o.paceFps = 0;
  o.seed = 7;
  return o;
}

// Accounts of the tests: p1..p4 players (user numbers 101..104), s1 watches p1.
inline const char* kTestAccounts =
    "# test accounts\n"
    "player p1 secret-one userid=101 nick=东风 face=w3 sex=0 coins=5000 title=雀士 tag=新手 location=北京\n"
    "player p2 secret-two userid=102 coins=5000\n"
    "player p3 secret-three userid=103 coins=5000\n"
    "player p4 secret-four userid=104 coins=5000\n"
    "player poor secret-poor userid=105 coins=12\n"
    "spectator s1 secret-watch watch=101\n";

class ServerRun {
 public:
  explicit ServerRun(ServerOptions o, const char* accountsText = kTestAccounts) {
    Accounts a;
    std::string error;
    EXPECT_TRUE(a.Parse(accountsText, &error)) << error;
    server_ = std::make_unique<Server>(io_, std::move(o), std::move(a));
    EXPECT_TRUE(server_->Start(&error)) << error;
    port = server_->Port();
    videoPort = server_->VideoPort();
    thread_ = std::thread([this] { io_.run(); });
  }
  // Stopping io_ makes run() return so the join can finish. The server is reset only after the
  // thread has ended, so no handler runs against a destroyed server.
  ~ServerRun() {
    io_.stop();
    thread_.join();
    server_.reset();
  }
  int port = 0;
  int videoPort = 0;

 private:
  asio::io_context io_{1};
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

// A logged-in client with its player.
struct Seated {
  explicit Seated(const std::string& account) : player(account) {}
  NetClient link;
  AutoPlayer player;
  std::vector<Frame> seen;

  // True only when the first frame within 3 s is login reply 18 with value 3 equal to 1. Later
  // frames are left for PlayUntil.
  bool Login(int port, const std::string& credential) {
    if (!link.Connect(port) || !link.Send(LoginFrame(player.account_, credential))) return false;
    auto r = link.Next(3000);
    return r && Num(*r) == 18 && V(*r, 3) == 1;
  }
  // Reads and plays until `pred` holds for a received frame.
  std::optional<Frame> PlayUntil(const std::function<bool(const Frame&)>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      // The time left is clamped at 0, so a passed deadline makes Next return nothing and ends the
      // loop.
      auto f = link.Next(static_cast<int>(std::max<long long>(left.count(), 0)));
      if (!f) return std::nullopt;
      seen.push_back(*f);
      std::vector<Frame> out;
      player.OnFrame(*f, out);
      for (auto& o : out) link.Send(o);
      // pred is tested after the answers were sent, so the frame that stops the loop has still
      // been played.
      if (pred(*f)) return f;
    }
  }
};

inline auto IsNum(int n) {
  return [n](const Frame& f) { return Num(f) == n; };
}
// A continue prompt is instruction 16 with value 3 equal to 0, which AutoPlayer answers when
// autoContinue is set.
inline auto IsAskContinue() {
  return [](const Frame& f) { return Num(f) == 16 && V(f, 3) == 0; };
}

}  // namespace orvl::server::testing

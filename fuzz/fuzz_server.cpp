// orvl-server as a client's bytes reach it: logins, play, chat, departures, reconnections and
// spectators, over links without sockets on a clock that only the input moves. Up to four
// links at a time; a link may let a simple player answer its turns, so inputs get deep into
// hands, and the input's own frames land between its answers.
//
// Input: one options byte, then operations of one byte each (bits 0..1 the link, bits 2..7
// the operation), some followed by operand bytes.
//   options bits 0..1  robot seats per table (0..3)
//   options bit 2      a table of four robots opens at start (spectator s2 watches a seat)
//   options bit 3      a departure ends the game for everyone
//   options bit 4      the game is over after two hands
//   options bit 5      paced sending (16 frames a second after a burst of 64)
//   options bits 6..7  seconds a dropped player's seat is kept: 90, 5, 1 or 30
// Operations:
//   0  connect                   operand: bit 0 the address (two hosts)
//   1  log in                    operand: the account (mod 6); bit 7 a wrong credential
//   2  reconnect                 operand: the account; its key and newest tag as last seen
//   3  a frame as it comes       operand: up to 272 bytes
//   4  a shaped frame            operands: the number, four values (8 bytes), n, n body bytes;
//                                the seat bit and tag the link last saw
//   5  the simple player answers on this link, or stops answering
//   6  time passes               operand: n; (n + 1) * 50 ms
//   7  the client hangs up
//   8  bytes that are not a whole frame   operand: n, then n bytes
//   9  the server shuts down (game over everywhere)
//   other: 20 ms pass
#include <array>
#include <asio.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/accounts.h"
#include "net/room.h"
#include "net/server.h"
#include "net_client.h"

namespace {

using orvl::server::Server;
using orvl::server::testing::AutoPlayer;
using orvl::wire::Frame;
using orvl::wire::kFrameSize;

constexpr const char* kAccounts =
    "player p1 one userid=101 coins=3000\n"
    "player p2 two userid=102 coins=3000\n"
    "player p3 three userid=103 coins=40\n"
    "player p4 four userid=104 coins=3000\n"
    "spectator s1 watch-one watch=101\n"
    "spectator s2 watch-robot watch=900001\n";
constexpr std::array<const char*, 6> kNames = {"p1", "p2", "p3", "p4", "s1", "s2"};
constexpr std::array<const char*, 6> kCredentials = {"one", "two", "three", "four", "watch-one", "watch-robot"};
constexpr std::int64_t kStepMs = 20;
constexpr int kSlots = 4;

struct Input {
  std::span<const std::uint8_t> rest;
  bool Empty() const { return rest.empty(); }
  std::uint8_t Byte() {
    if (rest.empty()) return 0;
    const std::uint8_t b = rest[0];
    rest = rest.subspan(1);
    return b;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    n = std::min(n, rest.size());
    auto out = rest.subspan(0, n);
    rest = rest.subspan(n);
    return out;
  }
};

struct Slot {
  std::shared_ptr<Server::Pipe> pipe;
  std::vector<std::uint8_t> inbox;  // what the server sent, not handled yet
  std::optional<AutoPlayer> player;
  bool answers = false;
};

struct Harness {
  asio::io_context io{1};
  std::int64_t now = 1000000;
  std::unique_ptr<Server> server;
  std::array<Slot, kSlots> slots;
  // What each account's last link knew: its seat's key and the newest tag.
  std::array<std::optional<AutoPlayer>, kNames.size()> lastSeen;

  explicit Harness(std::uint8_t options) {
    orvl::server::ServerOptions o;
    o.listen = false;
    o.clock = [this] { return now; };
    o.robots = options & 3;
    o.robotTables = (options & 4) ? 1 : 0;
    o.room.leaveEndsGame = (options & 8) != 0;
    o.room.hands = (options & 16) ? 2 : 0;
    o.paceFps = (options & 32) ? 16 : 0;
    constexpr int kReconnect[] = {90, 5, 1, 30};
    o.room.reconnectSeconds = kReconnect[options >> 6];
    o.room.rules.turnSeconds = 15;
    o.room.rules.robotDelayMs = 700;  // the program's defaults
    o.room.rules.graceMs = 2000;
    o.room.startSeconds = 1;
    o.timeScale = 20;
    // The table's clock runs fast and the players answer at once: the flood limit follows,
    // with a burst small enough that an input can reach it.
    o.floodFps = 600;
    o.floodBurst = 12;
    o.loginsPerAddress = 3;
    o.maxConnections = 6;
    o.room.record = [](const std::string&) {};
    orvl::server::RestartRobotNumbers();  // s2 watches the first robot
    orvl::server::Accounts accounts;
    std::string error;
    if (!accounts.Parse(kAccounts, &error)) __builtin_trap();
    server = std::make_unique<Server>(io, std::move(o), std::move(accounts));
    if (!server->Start(&error)) __builtin_trap();
  }

  ~Harness() {
    // Every link closed and its posted work run while the server still stands.
    for (auto& s : slots)
      if (s.pipe) s.pipe->Hangup();
    io.restart();
    io.poll();
    for (auto& s : slots) s.pipe.reset();
    server.reset();
    io.restart();
    io.poll();
  }

  // Runs what the server posted, then lets each answering player handle what it received.
  void Settle() {
    for (int round = 0; round < 64; ++round) {
      io.restart();
      const bool ran = io.poll() > 0;
      bool sent = false;
      for (auto& s : slots) {
        const std::size_t whole = s.inbox.size() / kFrameSize * kFrameSize;
        if (whole == 0) continue;
        std::vector<Frame> answers;
        for (std::size_t at = 0; at < whole; at += kFrameSize) {
          Frame f;
          std::memcpy(f.data(), s.inbox.data() + at, kFrameSize);
          if (s.player) s.player->OnFrame(f, answers);
        }
        s.inbox.erase(s.inbox.begin(), s.inbox.begin() + static_cast<std::ptrdiff_t>(whole));
        if (!s.answers || !s.pipe) continue;
        for (const Frame& f : answers) {
          s.pipe->Push(f);
          sent = true;
        }
      }
      if (!ran && !sent) return;
    }
  }

  void Pass(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += kStepMs) {
      now += kStepMs;
      server->Step();
      Settle();
    }
  }

  void Connect(int k, int host) {
    Slot& s = slots[static_cast<std::size_t>(k)];
    if (s.pipe) s.pipe->Hangup();
    s = Slot{};
    std::vector<std::uint8_t>* inbox = &s.inbox;
    s.pipe = server->OpenPipe(host ? "10.0.0.2" : "10.0.0.1", [inbox](std::span<const std::uint8_t> bytes) {
      inbox->insert(inbox->end(), bytes.begin(), bytes.end());
    });
  }

  void Send(int k, std::span<const std::uint8_t> bytes) {
    Slot& s = slots[static_cast<std::size_t>(k)];
    if (s.pipe) s.pipe->Push(bytes);
  }

  void Login(int k, std::uint8_t operand, bool reconnect) {
    const std::size_t a = (operand & 127) % kNames.size();
    Slot& s = slots[static_cast<std::size_t>(k)];
    s.player.emplace(kNames[a]);
    std::string credential = kCredentials[a];
    if (operand & 128) credential += "x";
    Frame f;
    if (reconnect && lastSeen[a]) {
      s.player->seatBit_ = lastSeen[a]->seatBit_;
      s.player->key_ = lastSeen[a]->key_;
      s.player->tag_ = lastSeen[a]->tag_;
      f = orvl::server::testing::LoginFrame(kNames[a], credential, 28, s.player->key_, s.player->tag_);
    } else {
      f = orvl::server::testing::LoginFrame(kNames[a], credential, reconnect ? 28 : 18);
    }
    Send(k, f);
  }

  // Remembers what each account's link saw, for a later reconnection.
  void Remember() {
    for (auto& s : slots)
      if (s.player)
        for (std::size_t a = 0; a < kNames.size(); ++a)
          if (s.player->account_ == kNames[a]) lastSeen[a] = s.player;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Input in{std::span<const std::uint8_t>(data, size)};
  Harness h(in.Byte());
  // A bound on virtual time keeps every input quick: two minutes are forty at the tables,
  // and longer than every link limit.
  std::int64_t timeLeft = 2 * 60 * 1000;
  while (!in.Empty()) {
    const std::uint8_t op = in.Byte();
    const int k = op & 3;
    switch (op >> 2) {
      case 0:
        h.Connect(k, in.Byte() & 1);
        break;
      case 1:
        h.Login(k, in.Byte(), false);
        break;
      case 2:
        h.Login(k, in.Byte(), true);
        break;
      case 3: {
        Frame f{};
        auto bytes = in.Take(kFrameSize);
        std::copy(bytes.begin(), bytes.end(), f.begin());
        h.Send(k, f);
        break;
      }
      case 4: {
        const int number = in.Byte();
        std::array<int, 4> v{};
        for (int& x : v) x = static_cast<std::int16_t>((in.Byte() << 8) | in.Byte());
        const auto& player = h.slots[static_cast<std::size_t>(k)].player;
        Frame f = orvl::server::testing::MakeFrame(number, player ? player->seatBit_ : 0, v[0], v[1], v[2], v[3]);
        auto body = in.Take(in.Byte());
        std::copy(body.begin(), body.end(), f.begin() + orvl::wire::off::kBody);
        if (player) orvl::wire::PutLE(f, orvl::wire::off::kLinkTag, 2, player->tag_);
        h.Send(k, f);
        break;
      }
      case 5:
        h.slots[static_cast<std::size_t>(k)].answers = !h.slots[static_cast<std::size_t>(k)].answers;
        break;
      case 6: {
        const std::int64_t ms = std::min<std::int64_t>((in.Byte() + 1) * 50, timeLeft);
        timeLeft -= ms;
        h.Pass(ms);
        break;
      }
      case 7:
        if (auto& s = h.slots[static_cast<std::size_t>(k)]; s.pipe) s.pipe->Hangup();
        break;
      case 8:
        h.Send(k, in.Take(in.Byte()));
        break;
      case 9:
        h.server->Shutdown("over");
        break;
      default:
        h.Pass(kStepMs);
        break;
    }
    h.Settle();
    h.Remember();
  }
  // Whatever is under way runs on a little, then the game ends everywhere.
  h.Pass(std::min<std::int64_t>(timeLeft, 2000));
  h.server->Shutdown("over");
  h.Pass(1000);
  return 0;
}

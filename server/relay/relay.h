#pragma once
// The video relay: clients log in with their game account, link to the players seated at
// their table, and the relay forwards their compressed pictures. It never looks inside a
// picture; it checks who may send to whom, paces each link and bounds what waits for a slow
// receiver. The protocol is written down in server/README.md.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace asio {
class io_context;
}

namespace orvl::server {

namespace relay {
// Message types; every message is a 4-byte big-endian length, then the type and its body.
enum : std::uint8_t {
  kLogin = 0x01,    // u8 name length, name, u8 credential length, credential
  kLink = 0x02,     // u8 slot, u8 name length, name
  kUnlink = 0x03,   // u8 slot
  kFormat = 0x04,   // u8 slot, opaque bytes (at most kMaxFormat)
  kSetting = 0x05,  // u8 slot, i32 big-endian
  kFrame = 0x06,    // u8 slot, the picture (at most kMaxFrame bytes)
  kCast = 0x07,     // a player's picture for its viewers, no slot (at most kMaxFrame bytes)
  kState = 0x81,    // u8 state: 2 logged in, 0 refused (the relay then closes)
  kLinkState = 0x82,  // u8 slot, u8 state: 0 refused, 1 waiting, 14 linked one way, 15 both ways
  kViewers = 0x83,  // u8 how many viewers watch the receiving player (at most 255)
};
constexpr std::size_t kMaxFormat = 256;
constexpr std::size_t kMaxFrame = 128 * 1024;
constexpr std::size_t kMaxMessage = kMaxFrame + 2;  // type, slot and the picture
constexpr int kSlots = 3;
constexpr int kRefused = 0, kWaiting = 1, kOneWay = 14, kBothWays = 15;
}  // namespace relay

struct RelayOptions {
  std::string bind = "127.0.0.1";
  int port = 8888;                 // 0: any free port
  double linkFps = 15;             // pictures a second on one link once its burst is used
  double linkBurst = 5;
  std::size_t maxQueuedBytes = 512 * 1024;  // waiting for one receiver; pictures beyond it are lost
  int loginSeconds = 15;           // a new link must log in within this
  int stallSeconds = 30;           // a write that does not complete
  std::size_t maxConnections = 4096;
  bool verbose = false;
};

// A video login's answer: a player sends and receives pictures, a viewer (a spectator)
// only receives those of the players at the table it watches.
enum class Admission { Refused, Player, Viewer };

// What the relay asks of the game server.
struct RelayHooks {
  // Whether the account may use video and how: its credential must match (the same check as
  // the game login, with its delays after failures). The answer goes to `done`, at once or
  // later on the relay's event loop (checking a hashed credential takes a while).
  std::function<void(const std::string& address, const std::string& name, const std::string& credential,
                     std::function<void(Admission)> done)>
      login;
  // Whether both accounts are seated at the same open table.
  std::function<bool(const std::string& a, const std::string& b)> sameTable;
  // Whether the spectator `viewer` watches the open table where `player` is seated.
  std::function<bool(const std::string& viewer, const std::string& player)> watches;
};

class Relay {
 public:
  Relay(asio::io_context& io, RelayOptions options, RelayHooks hooks);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  bool Start(std::string* error);
  unsigned short Port() const;
  void Stop();

  struct Stats {
    std::uint64_t framesIn = 0, framesOut = 0, bytesIn = 0, bytesOut = 0;
    std::uint64_t pacedOut = 0;   // pictures a link sent faster than its pace
    std::uint64_t queueFull = 0;  // pictures a slow receiver lost
    std::uint64_t refused = 0, dropped = 0;
    std::size_t sessions = 0;
  };
  Stats GetStats() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvl::server

#pragma once
// The table server on the network: one thread, Asio. Accepts clients, checks logins against
// the accounts file, seats waiting players with robots at tables, relays frames, keeps the
// seats of dropped players for a reconnection, lets spectators in, and drops clients that
// flood or stall.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/accounts.h"
#include "net/room.h"

namespace asio {
class io_context;
}

namespace orvl::server {

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 0;                // 0: any free port (see Port())
  int robots = 3;              // robot seats per table, 0..3
  int robotTables = 0;         // tables of four robots opened at start (spectators may watch)
  // A table opens with robots in the seats still empty once its first player has waited
  // this many seconds (on the tables' clock); 0: only when 4 - robots players wait.
  int fillSeconds = 0;
  RoomOptions room;
  int timeoutLimit = 0;        // told to clients in the login reply
  std::string adText;          // advertisement address in the login reply (the client opens it)
  std::uint64_t seed = 1;
  int paceFps = 16;            // frames a second to one client once its burst is used; 0: unpaced
  int paceBurst = 64;          // stays below the client's receive ring of 128 frames
  int loginSeconds = 15;       // a new link must log in within this
  int idleSeconds = 60;        // a link waiting for a table (or a spectator) without a frame
  int stallSeconds = 30;       // a write that does not complete
  int floodFps = 30;           // frames a second a client may send on average
  int floodBurst = 120;
  std::size_t maxQueue = 8192;       // frames waiting for one client
  // At most this many links; never more than the process's descriptor limit allows.
  std::size_t maxConnections = 4096;
  std::size_t loginsPerAddress = 16;  // links from one address that have not logged in yet
  // A failed login makes the next one from the same address or for the same account wait:
  // the first step, doubling with each failure up to the bound.
  int failedLoginMs = 250, failedLoginMaxMs = 8000;
  int lingerMs = 5000;         // a released link is closed after this, at the latest
  // The tables' clock runs this many times faster (tests): turn deadlines with their grace,
  // robot delays, the start and continue waits and the reconnection wait all shrink alike,
  // and the pace grows alike, as the client's pump runs on a clock scaled the same way.
  // The other link limits above stay in real time: they guard the network, not the game.
  double timeScale = 1;
  std::string recordPath;      // the match record for tests (--record); empty: none
  // The video relay's port: -1 none, 0 any free port. Unless `videoRequired`, a port that
  // cannot be had leaves the server running without a relay, with a line on standard error.
  int videoPort = -1;
  bool videoRequired = true;
  bool verbose = false;
  // Without a listener the links come only through OpenPipe, and nothing runs by itself:
  // Step() does the periodic work (tests and fuzzing drive the server this way).
  bool listen = true;
  std::function<std::int64_t()> clock;  // milliseconds; empty: the steady clock
};

class Server {
 public:
  Server(asio::io_context& io, ServerOptions options, Accounts accounts);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Start(std::string* error);
  unsigned short Port() const;
  // The video relay's port; 0 when there is no relay.
  unsigned short VideoPort() const;
  // Game over with `text` at every table, then every link closes.
  void Shutdown(std::string_view text);

  struct Stats {
    std::uint64_t framesIn = 0, framesOut = 0, dropped = 0, refused = 0, acceptErrors = 0;
    std::size_t connections = 0, rooms = 0;
  };
  Stats GetStats() const;
  // A link without a socket: what the client sends goes in through Push, what the server
  // sends comes out through the `out` given to OpenPipe (while the io_context runs or polls).
  class Pipe {
   public:
    virtual ~Pipe() = default;
    virtual void Push(std::span<const std::uint8_t> bytes) = 0;
    virtual void Hangup() = 0;          // the client closed its end
    virtual bool Closed() const = 0;    // either end
  };
  std::shared_ptr<Pipe> OpenPipe(const std::string& address,
                                 std::function<void(std::span<const std::uint8_t>)> out);
  // The periodic work once: deferred logins, the tables, the links' checks.
  void Step();

  // Raises the soft descriptor limit to the hard one; the links it leaves room for beside
  // the server's own descriptors, at most `wanted`.
  static std::size_t ConnectionsAllowed(std::size_t wanted);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvl::server

#pragma once
// The connection to the game server: receive and send rings, the 50 ms pump that drives the
// client, the login retry and the keep-alive. It knows frames and time, nothing of the game:
// the pump runs the tasks their owners register, and decoded frames go to one hook.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/ports.h"
#include "platform/pump_task.h"
#include "link/socks5.h"
#include "wire/frame.h"

namespace orvl {

// A byte ring of whole frames with read and write positions counted from 0.
template <std::size_t N>
struct Ring {
  std::array<std::uint8_t, N> bytes{};
  std::size_t read = 0, write = 0;
  std::size_t Waiting() const { return (write - read + N) % N; }
  void Reset() { read = write = 0; }
  // Stores one byte at the write position; false when the ring has just become full.
  bool Put(std::uint8_t b) {
    bytes[write] = b;
    write = (write + 1) % N;
    return write != read;
  }
  // Appends bytes that are known to fit (wraps if it must).
  void Write(std::span<const std::uint8_t> in) {
    const std::size_t first = std::min(in.size(), N - write);
    std::copy_n(in.begin(), first, bytes.begin() + static_cast<std::ptrdiff_t>(write));
    std::copy(in.begin() + static_cast<std::ptrdiff_t>(first), in.end(), bytes.begin());
    write = (write + in.size()) % N;
  }
  // Copies the frame at the read position without moving it (wraps if it must).
  void Peek(wire::Frame& out) const {
    const std::size_t first = std::min(out.size(), N - read % N);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(read % N), first, out.begin());
    std::copy_n(bytes.begin(), out.size() - first, out.begin() + static_cast<std::ptrdiff_t>(first));
  }
  void Skip(std::size_t n) { read = (read + n) % N; }
};

inline constexpr std::size_t kRingSize = 34816;  // 128 frames
static_assert(kRingSize % wire::kFrameSize == 0, "a frame never crosses the ring's end");

// Where each task runs within a tick, in this order.
enum class PumpSlot {
  Send,
  Receive,
  Login,
  Blink,
  TurnCountdown,
  ContinueCountdown,
  LinkWatch,
  Bubbles,
  PropsPoll,
  VideoRetry,
  Count
};

class Link {
 public:
  Link(Scheduler& sched, Socket& socket, const Diagnostics& diag)
      : sched_(sched), socket_(socket), diag_(diag) {}

  // What the link tells the rest of the client. Every hook must be set before the pump runs.
  struct Hooks {
    // Each decoded frame, in order. False leaves it at the head of the ring for the next run.
    std::function<bool(const wire::Received&)> frame;
    // Optional: the client is behind the table; each receive run then takes the frames
    // waiting one after the other (up to a bound), not one.
    std::function<bool()> behind;
    // Whether receive runs without a frame count towards the silence limit, and what the
    // limit does.
    std::function<bool()> expectingFrames;
    std::function<void()> silence;
    // After each run of the login task; `sent` when the login frame went out in it.
    std::function<void(bool sent)> loginRun;
    // The watched socket is no longer connected.
    std::function<void()> lost;
    // A queued frame the client keeps back instead of sending; true when kept.
    std::function<bool(const wire::Frame&)> holdBack;
    // The proxy handshake ended: nullptr when the tunnel stands (the login has gone out),
    // else the text of what the proxy refused (the socket is closed after the hook).
    std::function<void(const char* failure)> proxyDone;
    // Optional: the server's bytes as they arrive (not the proxy's), and each frame as it
    // leaves for the socket (the match log listens here).
    std::function<void(std::span<const std::uint8_t>)> received;
    std::function<void(const wire::Frame&)> sent;
  } hooks;

  Ring<kRingSize> RecvRing, SendRing;
  Ring<1024> ProxyRing;
  bool DirectMode = true;

  PumpTask SendPending, RecvPending, LoginPending, WatchLink;

  std::array<std::uint8_t, 2> LinkTag{};
  // Frames handled that carried a tag: with a server that numbers its frames, this equals
  // the last tag when none was lost or handled twice (test runs read it).
  std::uint64_t TaggedFrames = 0;
  wire::Frame LoginFrame{};
  std::string SendText;  // the chat text of the next instruction 19

  // Runs `tick` at each pump tick in its slot's place; `reset` (if any) with the pump state.
  void Register(PumpSlot slot, std::function<void()> tick, std::function<void()> reset = {});

  // Sets the four ring positions to 0.
  void ResetRings();
  // Every pump task off (the registered ones through their reset) and every counter 0.
  void ResetPumpState();

  // Receive runs in a row that found no whole frame waiting.
  int IdleReceiveRuns() const { return idleRuns_; }

  // Packs an instruction and queues it for the next tick.
  void SendFrame(const wire::Instruction& ins);
  // Queues 272 ready bytes, stamped with LinkTag.
  void SendRawFrame(wire::Frame bytes);
  // Sends a frame at once, past the queue (leaving the table).
  void SendNow(const wire::Frame& f);
  // Takes the frame at the receive read position and decodes it; nothing when none waits.
  std::optional<wire::Received> ParseFrame();

  // Socket events. The shell reads no more than Room() bytes at a time, so TCP flow control
  // holds back what the rings cannot take yet.
  void OnData(std::span<const std::uint8_t> bytes);
  std::size_t Room() const;
  void OnClosed();

  // The TimerBong tick and the keep-alive tick (from the seat `seat`).
  void Pump();
  void KeepAliveTick(std::uint8_t seat);
  // TimerBong on and off; a tick that stops it leaves it stopped.
  void StartPump();
  void StopPump();
  void StartKeepAlive();

  // The proxy handshake on a socket that connects to the proxy: arrived bytes are kept
  // apart until the tunnel stands. `keepRings` for a reconnection, whose unhandled frames
  // and queued sends must survive.
  void BeginProxy(Socks5::Target target, bool keepRings);
  // The socket reached the proxy: the greeting goes out.
  void Greet();
  void OnProxyReply();

  // The login frame becomes the reconnection frame: instruction 28, the reconnection key,
  // and the tag of the newest whole frame received, so the server resends only what
  // follows it. Bytes of a frame cut by the drop are dropped; it comes again whole.
  void PrepareReconnection(std::uint32_t key);

 private:
  struct Registered {
    std::function<void()> tick, reset;
  };
  void Enqueue(const wire::Frame& f);
  void ToSocket(const wire::Frame& f);
  void RunSend();
  void RunReceive();
  void RunLogin();
  void SendLoginFrame();
  void RunLinkWatch();

  Scheduler& sched_;
  Socket& socket_;
  const Diagnostics& diag_;
  std::array<std::vector<Registered>, static_cast<std::size_t>(PumpSlot::Count)> tasks_;
  std::optional<Socks5> proxy_;
  bool pumpOn_ = false;
  int watchdog_ = 0;
  int idleRuns_ = 0;
  // Takes the frame at the head of the ring; false when it stays there for later.
  bool TakeOne(bool expecting);
};

}  // namespace orvl

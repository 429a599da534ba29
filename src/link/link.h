#pragma once
// The connection to the game server: receive and send rings, the 50 ms pump that drives the
// client, the login retry and the keep-alive.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "wire/frame.h"

namespace orvl {

class Client;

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

// A pump task: runs when its counter reaches the period and its flag is on.
struct PumpTask {
  bool on = false;
  int counter = 0;
  void Set() {
    on = true;
    counter = 0;
  }
  void Clear() {
    on = false;
    counter = 0;
  }
};

class Link {
 public:
  explicit Link(Client& c) : c_(c) {}

  Ring<kRingSize> RecvRing, SendRing;
  Ring<1024> ProxyRing;
  bool DirectMode = true;

  PumpTask SendPending, RecvPending, LoginPending, BlinkOn, WatchLink;
  bool CountdownRunning = false, ContinueRunning = false;
  PumpTask BubbleShown;

  std::array<std::uint8_t, 2> LinkTag{};
  wire::Instruction info;
  wire::Frame Msg{};
  std::string SendText;  // the chat text of the next instruction 19

  // Sets the four ring positions to 0.
  void ResetRings();
  // Every pump flag off and every counter 0.
  void ResetPumpState();

  // Packs an instruction and queues it for the next tick.
  void SendFrame(const wire::Instruction& ins);
  // Queues 272 ready bytes, stamped with LinkTag.
  void SendRawFrame(wire::Frame bytes);
  // Decodes the frame at the receive read position into info and Msg.
  void ParseFrame();

  // Socket events.
  void OnData(std::span<const std::uint8_t> bytes);
  void OnClosed();

  // The TimerBong tick and the keep-alive tick.
  void Pump();
  void KeepAliveTick();
  // TimerBong on and off; a tick that stops it leaves it stopped.
  void StartPump();
  void StopPump();
  void StartKeepAlive();
  // Turn a countdown on and restart its one-second clock.
  void StartTurnCountdown();
  void StartContinueCountdown();

  // Entry points of the proxy negotiation and the reconnection.
  void StartProxy();
  void OnProxyReply();
  void StartReconnection();

 private:
  void Enqueue(const wire::Frame& f);
  void RunSend();
  void RunReceive();
  void RunLogin();
  void RunBlink();
  void RunLinkWatch();
  bool SecondPassed(double& last, bool& seen, bool running);

  Client& c_;
  bool pumpOn_ = false;
  int watchdog_ = 0;
  int videoTicks_ = 0;
  double lastTurnRun_ = 0, lastContinueRun_ = 0;
  bool turnSeen_ = false, continueSeen_ = false;  // flag was on at the last tick
};

}  // namespace orvl

#pragma once
// A TCP relay on loopback between clients and the game server that can break the link on
// purpose: cut it at a chosen frame from the server (that frame and whatever the relay still
// holds are lost, as on a real drop), refuse new links for a while, or hold the server's
// frames and release them in one write.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "wire/frame.h"

namespace orvl::e2e {

class Relay {
 public:
  explicit Relay(int serverPort);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  int port() const { return port_; }

  // At the next frame from the server for which `match` holds the links are cut: just
  // before it (it is lost), or with `after` just after it reached the client. One cut per call.
  void CutAt(std::function<bool(const wire::Frame&)> match, bool after = false);
  // Cuts every link now.
  void Cut();
  // Cuts every link now as a broken network does: what the relay holds is lost, the client
  // gets only the first `partial` bytes of what waits for it (a frame cut in half when it is
  // not a multiple of 272), and both ends are reset rather than closed.
  void CutAbruptly(std::size_t partial);
  // At the next frame from the server for which `match` holds, the client gets its first
  // `partial` bytes (0..271) and the links are reset.
  void CutAbruptlyAt(std::function<bool(const wire::Frame&)> match, std::size_t partial);
  // New links are accepted and closed at once until `until`.
  void RefuseUntil(std::chrono::steady_clock::time_point until);
  // Frames from the server wait in the relay until Release, which writes them in one go.
  void Stall();
  void Release();

  int cuts() const { return cuts_; }
  int links() const { return links_; }
  // Frames from the server delivered to clients, and the most released in one write.
  long framesDelivered() const { return delivered_; }
  long largestRelease() const { return largestRelease_; }
  // Frames of an instruction number passed on so far.
  int Seen(int number) const { return seen_[static_cast<std::size_t>(number & 0xFF)]; }

 private:
  struct Pair {
    int client = -1, server = -1;
    std::vector<std::uint8_t> fromServer;  // bytes not yet split into frames
    std::vector<std::uint8_t> toClient, toServer;  // waiting for the socket to take them
    bool serverEnded = false;  // closed once the client has what was on the way
  };
  void Run();
  void CloseAll();
  void Forward(Pair& p);

  int listen_ = -1, port_ = 0, serverPort_;
  std::vector<Pair> pairs_;
  std::mutex mutex_;
  std::function<bool(const wire::Frame&)> cutAt_;
  bool cutAfter_ = false;
  std::optional<std::size_t> cutPartial_;  // CutAbruptlyAt's
  std::array<std::atomic<int>, 256> seen_{};
  bool cutNow_ = false, stalled_ = false, release_ = false;
  bool abrupt_ = false;
  std::size_t partial_ = 0;
  std::chrono::steady_clock::time_point refuseUntil_{};
  std::vector<std::uint8_t> held_;
  std::atomic<int> cuts_{0}, links_{0};
  std::atomic<long> delivered_{0}, largestRelease_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace orvl::e2e

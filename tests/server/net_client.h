#pragma once
// A scripted client over loopback for the network tests: blocking socket with timeouts, the
// shared frame codec, and a simple player that keeps track of its own tiles and checks every
// frame it receives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wire/tilecode.h"
#include "wire/frame.h"

namespace orvl::server::testing {

using wire::Frame;

inline Frame MakeFrame(int number, int seatBit, int v0 = 0, int v1 = 0, int v2 = 0, int v3 = 0) {
  wire::Instruction ins;
  ins.number = static_cast<std::int16_t>(number);
  ins.seat = static_cast<std::uint8_t>(seatBit);
  ins.value = {static_cast<std::int16_t>(v0), static_cast<std::int16_t>(v1), static_cast<std::int16_t>(v2),
               static_cast<std::int16_t>(v3)};
  return wire::PackHeader(ins);
}

// A login (18) or, with the key and the tag of the newest frame kept, a reconnection (28).
inline Frame LoginFrame(const std::string& name, const std::string& credential, int number = 18,
                        std::uint32_t key = 0, std::uint16_t tag = 0) {
  Frame f{};
  f[3] = static_cast<std::uint8_t>(number);
  f[14] = 1;
  std::memcpy(&f[16], name.data(), std::min<std::size_t>(name.size(), 16));
  std::memcpy(&f[32], credential.data(), std::min<std::size_t>(credential.size(), 200));
  wire::PutLE(f, wire::off::kReconnectKey, 4, key);
  wire::PutLE(f, wire::off::kLinkTag, 2, tag);
  return f;
}

inline int Num(const Frame& f) { return f[3]; }
inline std::uint16_t TagOf(const Frame& f) {
  return static_cast<std::uint16_t>(wire::GetLE(f, wire::off::kLinkTag, 2));
}
inline std::uint16_t NextTag(std::uint16_t t) { return t == 0xFFFF ? 1 : static_cast<std::uint16_t>(t + 1); }
inline int SeatBitIn(const Frame& f) { return f[6] & 15; }
inline int V(const Frame& f, int k) { return wire::DecodeReceived(f).value[static_cast<std::size_t>(k)]; }
inline std::string Text(const Frame& f, std::size_t at, std::size_t n) {
  std::string s;
  for (std::size_t i = at; i < at + n && f[i]; ++i) s += static_cast<char>(f[i]);
  return s;
}

class NetClient {
 public:
  NetClient() = default;
  NetClient(const NetClient&) = delete;
  ~NetClient() { Close(); }

  // From another loopback address (127.0.0.2 ...) when `from` is given.
  bool Connect(int port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in b{};
      b.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &b.sin_addr);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Goes on with another client's link (a reconnection).
  void TakeOver(NetClient& o) {
    Close();
    fd_ = o.fd_;
    o.fd_ = -1;
    buf_ = std::move(o.buf_);
    closedByPeer_ = false;
  }
  bool Send(const Frame& f) { return SendBytes(f.data(), f.size()); }
  bool SendBytes(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  // The next frame, or nothing on timeout or when the server closed the link.
  std::optional<Frame> Next(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (buf_.size() < wire::kFrameSize) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fd_ < 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      std::uint8_t tmp[16384];
      ssize_t r = ::recv(fd_, tmp, sizeof tmp, 0);
      if (r <= 0) {
        closedByPeer_ = true;
        return std::nullopt;
      }
      buf_.insert(buf_.end(), tmp, tmp + r);
    }
    Frame f;
    std::copy_n(buf_.begin(), wire::kFrameSize, f.begin());
    buf_.erase(buf_.begin(), buf_.begin() + wire::kFrameSize);
    ++received_;
    return f;
  }
  // Reads until `pred` holds; every frame read is appended to `seen` when given.
  std::optional<Frame> WaitFor(const std::function<bool(const Frame&)>& pred, int timeoutMs,
                               std::vector<Frame>* seen = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      auto f = Next(static_cast<int>(std::max<long long>(left.count(), 0)));
      if (!f) return std::nullopt;
      if (seen) seen->push_back(*f);
      if (pred(*f)) return f;
    }
  }
  // True when the server closes the link within the time.
  bool ClosedWithin(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!closedByPeer_ && std::chrono::steady_clock::now() < end) Next(50);
    return closedByPeer_;
  }
  std::uint64_t Received() const { return received_; }

 private:
  int fd_ = -1;
  std::vector<std::uint8_t> buf_;
  bool closedByPeer_ = false;
  std::uint64_t received_ = 0;
};

// Plays a seat: never claims, wins when it may, lays out Green dragons, discards its highest
// tile. Checks the frames against what it knows of its own tiles, and that the seat's frames
// come numbered without a gap; its answers carry the tag of the frame they answer.
class AutoPlayer {
 public:
  explicit AutoPlayer(std::string account) : account_(std::move(account)) {}

  // Handles one received frame; the answers to send are appended to `out`.
  void OnFrame(const Frame& f, std::vector<Frame>& out) {
    static const std::set<int> kKnown = {1, 2, 3, 4, 5, 6, 7, 9, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 29, 40, 41};
    const int n = Num(f);
    if (!kKnown.count(n)) Error("unknown instruction " + std::to_string(n));
    // The login replies come from outside the table and carry no tag.
    if (n != 18 && n != 29) {
      if (TagOf(f) != NextTag(tag_))
        Error("tag " + std::to_string(TagOf(f)) + " after " + std::to_string(tag_));
      tag_ = TagOf(f);
    }
    const std::size_t answered = out.size();
    Handle(f, out);
    for (std::size_t i = answered; i < out.size(); ++i) wire::PutLE(out[i], wire::off::kLinkTag, 2, tag_);
  }

  std::vector<int> Concealed() const { return {hand_.begin(), hand_.end()}; }
  std::vector<int> Melds() const { return {melds_.begin(), melds_.end()}; }
  bool InHand() const { return inHand_; }

  std::string account_;
  int seatBit_ = 0;
  std::uint32_t key_ = 0;
  std::uint16_t tag_ = 0;  // of the last frame handled
  bool autoContinue = true;
  bool answer = true;
  int hands = 0, results = 0, ownDiscards = 0, serverPlayed = 0;
  std::vector<std::string> errors;

 private:
  void Handle(const Frame& f, std::vector<Frame>& out) {
    const int n = Num(f);
    const int bit = SeatBitIn(f);
    switch (n) {
      case 3:
        if (Text(f, 16, 16) == account_) seatBit_ = bit;
        break;
      case 16:
        if (V(f, 3) == 2) key_ = static_cast<std::uint32_t>(wire::GetLE(f, wire::off::kReconnectKey, 4));
        if (V(f, 3) == 0 && autoContinue) out.push_back(MakeFrame(16, seatBit_, 0, 0, 0, 1));
        break;
      case 4:
        hand_.clear();
        melds_.clear();
        ++hands;
        inHand_ = true;
        break;
      case 1:
        if (bit == seatBit_)
          for (int i = 0; i < 12; ++i) Add(f[16 + static_cast<std::size_t>(i)]);
        break;
      case 5:
        if (bit == seatBit_) Add(f[15]);
        lastOtherDiscard_ = false;
        break;
      case 2:
        if (bit == seatBit_) {
          ++ownDiscards;
          const int t = f[15];
          if (pendingDiscard_ == t) pendingDiscard_ = -1;
          else ++serverPlayed;  // the server played this seat (a timeout or while away)
          Remove(t);
        }
        lastOtherDiscard_ = bit != seatBit_;
        break;
      case 7:
        if (bit == seatBit_) OwnClaim(f);
        // An added gang of another seat may be robbed: the offer that follows is a claim.
        lastOtherDiscard_ = bit != seatBit_ && V(f, 0) == 64;
        break;
      case 6:
        if (bit == seatBit_ && inHand_ && answer) Decide(f, out);
        break;
      case 17:
        inHand_ = false;
        break;
      case 9:
        ++results;
        inHand_ = false;
        break;
      default:
        break;
    }
  }

  void Error(const std::string& e) {
    if (errors.size() < 20) errors.push_back(e);
  }
  void Add(int t) {
    if (!t || !IsValidTile(static_cast<TileCode>(t))) return Error("bad own tile " + std::to_string(t));
    hand_.insert(t);
  }
  void Remove(int t) {
    auto it = hand_.find(t);
    if (it == hand_.end()) return Error("lost a tile the seat does not hold: " + std::to_string(t));
    hand_.erase(it);
  }
  // This player only lays out Green dragons; any other meld of its seat was made by the
  // server playing it (while away), and its tiles leave the hand all the same.
  void OwnClaim(const Frame& f) {
    const int kind = V(f, 0);
    auto take = [&](int t, int n, int laid) {
      for (int i = 0; i < n; ++i) Remove(t);
      for (int i = 0; i < laid; ++i) melds_.insert(t);
    };
    if (kind != 64 && kind != 128) ++serverPlayed;
    switch (kind) {
      case 4: take(V(f, 1), 1, 1); take(V(f, 2), 1, 1); melds_.insert(V(f, 3)); break;
      case 8: take(V(f, 1), 2, 3); break;
      case 16: take(V(f, 1), 3, 4); break;
      case 32: take(V(f, 1), 4, 4); break;
      case 64: take(V(f, 3), 1, 1); break;  // a Green dragon laid out, or a peng made a gang
      default: break;
    }
  }
  void Decide(const Frame& f, std::vector<Frame>& out) {
    const int mask = V(f, 0);
    if (lastOtherDiscard_) {  // a claim offer
      out.push_back(MakeFrame(7, seatBit_, mask & 128 ? 128 : 1));
      return;
    }
    if (hand_.size() % 3 != 2) Error("own turn with " + std::to_string(hand_.size()) + " tiles");
    if (mask & 128) {
      out.push_back(MakeFrame(7, seatBit_, 128));
      return;
    }
    if (hand_.count(kGreenDragon)) {
      out.push_back(MakeFrame(7, seatBit_, 64, 0, 0, kGreenDragon));
      return;
    }
    if (hand_.empty()) return;
    pendingDiscard_ = *hand_.rbegin();
    out.push_back(MakeFrame(2, seatBit_, 0, 0, 0, 0x4000 + pendingDiscard_));
  }

  std::multiset<int> hand_;
  std::multiset<int> melds_;
  bool inHand_ = false;
  bool lastOtherDiscard_ = false;
  int pendingDiscard_ = -1;
};

}  // namespace orvl::server::testing

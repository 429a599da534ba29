/*
 * Sits between clients and the server on loopback and forwards their bytes, so a test can hold,
 * break or refuse links at chosen moments. The constructor listens on a port the kernel picks and
 * starts a thread in Run, which polls the listener and each client/server socket pair, waking at
 * least every 20 ms. Client bytes reach the server unchanged. Server bytes are cut into whole
 * frames by Forward, which counts them, diverts them into held_ while stalled, or triggers a cut
 * at a matching frame. The control methods only set fields under mutex_, and Run acts on them on
 * its next pass while holding the same lock.
 */
#include "e2e/relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace orvl::e2e {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Non-blocking sockets keep one slow peer from stalling the loop; Flush and ReadInto treat EAGAIN
// as still alive.
void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Setting -1 makes a second close a no-op, and Run drops pairs whose client is -1.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes what the socket takes now; false when the peer is gone.
bool Flush(int fd, std::vector<std::uint8_t>& out) {
  // A partial send erases only the n bytes taken; the rest is retried when POLLOUT comes.
  // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE.
  if (out.empty()) return true;
  const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
  out.erase(out.begin(), out.begin() + n);
  return true;
}

// Reads what arrived; false at the end of the stream or on an error.
bool ReadInto(int fd, std::vector<std::uint8_t>& in) {
  std::uint8_t buf[16384];
  const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
  if (n == 0) return false;
  in.insert(in.end(), buf, buf + n);
  return true;
}

}  // namespace

Relay::Relay(int serverPort) : serverPort_(serverPort) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Port 0 lets the kernel choose; getsockname reads the chosen port back into port_.
  sockaddr_in a = Loopback(0);
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0)
    throw std::runtime_error("relay: cannot listen");
  socklen_t len = sizeof a;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  NonBlocking(listen_);
  // The thread starts last because Run reads listen_ at once.
  thread_ = std::thread([this] { Run(); });
}

Relay::~Relay() {
  stop_ = true;
  // The join can take up to one poll timeout; CloseAll then runs unlocked because the thread is
  // gone.
  thread_.join();
  CloseAll();
  CloseFd(listen_);
}

void Relay::CutAt(std::function<bool(const wire::Frame&)> match, bool after) {
  std::lock_guard lock(mutex_);
  cutAt_ = std::move(match);
  cutAfter_ = after;
  cutPartial_.reset();
}

void Relay::Cut() {
  std::lock_guard lock(mutex_);
  cutNow_ = true;
}

void Relay::CutAbruptly(std::size_t partial) {
  std::lock_guard lock(mutex_);
  cutNow_ = abrupt_ = true;
  partial_ = partial;
}

void Relay::CutAbruptlyAt(std::function<bool(const wire::Frame&)> match, std::size_t partial) {
  std::lock_guard lock(mutex_);
  cutAt_ = std::move(match);
  cutAfter_ = false;
  // The clamp keeps at least the matching frame's last byte from the client.
  cutPartial_ = std::min<std::size_t>(partial, wire::kFrameSize - 1);
}

void Relay::RefuseUntil(std::chrono::steady_clock::time_point until) {
  std::lock_guard lock(mutex_);
  refuseUntil_ = until;
}

void Relay::Stall() {
  std::lock_guard lock(mutex_);
  stalled_ = true;
}

void Relay::Release() {
  std::lock_guard lock(mutex_);
  release_ = true;
}

void Relay::CloseAll() {
  for (auto& p : pairs_) {
    // At most partial_ bytes go out, taken from toClient first and then from unframed server
    // bytes. With 4 bytes waiting, 20 unframed and partial_ 10, the client gets all 4 plus 6.
    if (abrupt_ && p.client >= 0) {
      // Some of what was on the way, then a reset: no orderly end for either side.
      std::vector<std::uint8_t> some(p.toClient);
      some.insert(some.end(), p.fromServer.begin(), p.fromServer.end());
      some.resize(std::min(some.size(), partial_));
      if (!some.empty()) {
        [[maybe_unused]] const auto n = ::send(p.client, some.data(), some.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      // Linger on with a zero timeout makes close send a reset instead of an orderly end.
      const linger reset{1, 0};
      for (int fd : {p.client, p.server})
        if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    CloseFd(p.client);
    CloseFd(p.server);
  }
  // The next cut is orderly unless it is asked for again.
  abrupt_ = false;
  pairs_.clear();
  held_.clear();
}

// Splits what came from the server into frames and passes them on, held or cut.
void Relay::Forward(Pair& p) {
  std::size_t at = 0;
  // A trailing piece shorter than a frame stays in fromServer until the next read completes it.
  for (; p.fromServer.size() - at >= wire::kFrameSize; at += wire::kFrameSize) {
    wire::Frame f;
    std::copy_n(p.fromServer.begin() + static_cast<std::ptrdiff_t>(at), wire::kFrameSize, f.begin());
    const bool cut = cutAt_ && cutAt_(f);
    if (cut && cutPartial_) {
      // Whatever waits for the client and part of this frame, then the reset.
      p.toClient.insert(p.toClient.end(), f.begin(), f.begin() + static_cast<std::ptrdiff_t>(*cutPartial_));
      p.fromServer.clear();  // the rest is lost
      // The client gets everything now in toClient, ending partway through the matching frame.
      partial_ = p.toClient.size();
      cutAt_ = nullptr;
      cutPartial_.reset();
      cutNow_ = abrupt_ = true;
      return;
    }
    // The matching frame never reaches the client; the cut drops the pair with whatever followed
    // it.
    if (cut && !cutAfter_) {
      cutAt_ = nullptr;
      cutNow_ = true;
      return;
    }
    // Held frames count in delivered_ only on release. seen_ counts every passed frame by its
    // number byte, held or not.
    auto& to = stalled_ ? held_ : p.toClient;
    to.insert(to.end(), f.begin(), f.end());
    if (!stalled_) ++delivered_;
    ++seen_[f[wire::off::kNumberLo]];
    if (cut) {
      // The client has it once it is written; then the link goes.
      cutAt_ = nullptr;
      // The matching frame is written out before the cut, for up to 2 s or until the client fails.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!p.toClient.empty() && Flush(p.client, p.toClient) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      cutNow_ = true;
      return;
    }
  }
  p.fromServer.erase(p.fromServer.begin(), p.fromServer.begin() + static_cast<std::ptrdiff_t>(at));
}

void Relay::Run() {
  while (!stop_) {
    // The listener is entry 0 and pair i uses entries 1+2i and 2+2i; pairs accepted later this
    // pass have none, hence the size checks below.
    std::vector<pollfd> fds{{listen_, POLLIN, 0}};
    for (auto& p : pairs_) {
      fds.push_back({p.client, static_cast<short>(POLLIN | (p.toClient.empty() ? 0 : POLLOUT)), 0});
      fds.push_back({p.server, static_cast<short>((p.serverEnded ? 0 : POLLIN) | (p.toServer.empty() ? 0 : POLLOUT)), 0});
    }
    ::poll(fds.data(), fds.size(), 20);
    // poll runs unlocked so control calls can get in; the rest of the pass holds the lock.
    std::lock_guard lock(mutex_);

    if (fds[0].revents & POLLIN) {
      const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        sockaddr_in a = Loopback(serverPort_);
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // During the refusal window the client is accepted and closed at once, so it sees the link
        // end rather than a refused connect.
        if (std::chrono::steady_clock::now() < refuseUntil_ ||
            ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
          ::close(c);
          ::close(s);
        } else {
          const int one = 1;
          ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          NonBlocking(c);
          NonBlocking(s);
          pairs_.push_back({c, s, {}, {}, {}});
          ++links_;
        }
      }
    }

    // Once a cut is due, the remaining pairs are left for CloseAll.
    for (std::size_t i = 0; i < pairs_.size() && !cutNow_; ++i) {
      Pair& p = pairs_[i];
      const short cr = fds.size() > 1 + 2 * i ? fds[1 + 2 * i].revents : 0;
      const short sr = fds.size() > 2 + 2 * i ? fds[2 + 2 * i].revents : 0;
      bool alive = true;
      if (cr & (POLLIN | POLLHUP | POLLERR)) alive = ReadInto(p.client, p.toServer);
      if (alive && !p.serverEnded && (sr & (POLLIN | POLLHUP | POLLERR))) {
        p.serverEnded = !ReadInto(p.server, p.fromServer);
        Forward(p);
      }
      // The backlog goes to the newest pair only.
      if (release_ && i + 1 == pairs_.size()) {
        // The whole backlog in one write; the kernel takes what the client lets it.
        p.toClient.insert(p.toClient.end(), held_.begin(), held_.end());
        const long frames = static_cast<long>(held_.size() / wire::kFrameSize);
        delivered_ += frames;
        largestRelease_ = std::max<long>(largestRelease_, frames);
        held_.clear();
        stalled_ = release_ = false;
      }
      // Client first; a failed write skips the server write.
      alive = alive && Flush(p.client, p.toClient) && Flush(p.server, p.toServer);
      // The server's end reaches the client after what was on the way.
      if (!alive || (p.serverEnded && p.toClient.empty())) {
        CloseFd(p.client);
        CloseFd(p.server);
      }
    }
    if (cutNow_) {
      CloseAll();
      cutNow_ = false;
      stalled_ = false;
      ++cuts_;
    }
    // Removal waits until after the loop so pair indices match fds during it.
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const Pair& p) { return p.client < 0; }),
                 pairs_.end());
  }
}

}  // namespace orvl::e2e

#pragma once
// The listening socket of the game server and of the video relay. Accepting can fail for a
// while (out of descriptors, say) with the link still queued, so trying again at once would
// spin: the next try waits, from 50 ms doubling up to a second.
#include <asio.hpp>
#include <functional>
#include <string>

namespace orvl::server {

class Listener {
 public:
  explicit Listener(asio::io_context& io) : acceptor_(io), retry_(io) {}

  // Bound and listening, or false with the reason in `error`.
  bool Open(const std::string& bind, int port, std::string* error);
  // Hands every accepted link to `accepted` until Close(); `failed` hears of each failed
  // accept with the wait before the next try.
  void Run(std::function<void(asio::ip::tcp::socket)> accepted,
           std::function<void(const asio::error_code&, int waitMs)> failed = {});
  void Close();
  // 0 when not listening.
  unsigned short Port() const;

 private:
  void Accept();

  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  std::function<void(asio::ip::tcp::socket)> accepted_;
  std::function<void(const asio::error_code&, int)> failed_;
  int waitMs_ = 0;
  bool closed_ = false;
};

}  // namespace orvl::server

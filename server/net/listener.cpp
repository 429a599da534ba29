/*
 * Opens a TCP acceptor and keeps one asynchronous accept pending at a time. Each success hands the
 * socket to the stored callback and arms the next accept. Each failure lengthens a retry delay and
 * waits on a timer before trying again. Close sets a flag that every handler checks, so nothing is
 * accepted after it.
 */
#include "net/listener.h"

#include <algorithm>
#include <chrono>

namespace orvl::server {

bool Listener::Open(const std::string& bind, int port, std::string* error) {
  asio::error_code ec;
  auto addr = asio::ip::make_address(bind, ec);
  if (ec) {
    if (error) *error = "bad bind address " + bind;
    return false;
  }
  asio::ip::tcp::endpoint ep(addr, static_cast<unsigned short>(port));
  acceptor_.open(ep.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(ep, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = "cannot listen on " + bind + ":" + std::to_string(port) + ": " + ec.message();
    acceptor_.close(ec);
    return false;
  }
  return true;
}

void Listener::Run(std::function<void(asio::ip::tcp::socket)> accepted,
                   std::function<void(const asio::error_code&, int)> failed) {
  accepted_ = std::move(accepted);
  failed_ = std::move(failed);
  closed_ = false;
  Accept();
}

void Listener::Accept() {
  acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket sock) {
    // Close may run while an accept or a retry wait is pending; the handler that then fires must
    // neither call back nor arm another accept.
    if (closed_) return;
    if (ec) {
      // After a success waitMs_ is 0, so the first failure clamps 0 up to 50; the next ones give
      // 100, 200, 400 and 800, then 1000 for as long as the failures go on.
      waitMs_ = std::clamp(waitMs_ * 2, 50, 1000);
      if (failed_) failed_(ec, waitMs_);
      retry_.expires_after(std::chrono::milliseconds(waitMs_));
      retry_.async_wait([this](const asio::error_code& e) {
        if (!e && !closed_) Accept();
      });
      return;
    }
    waitMs_ = 0;
    accepted_(std::move(sock));
    if (!closed_) Accept();
  });
}

void Listener::Close() {
  closed_ = true;
  asio::error_code ec;
  acceptor_.close(ec);
  retry_.cancel();
}

unsigned short Listener::Port() const {
  asio::error_code ec;
  auto ep = acceptor_.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

}  // namespace orvl::server

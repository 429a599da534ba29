#pragma once
// The SOCKS5 handshake with a proxy in front of the game server (greeting, optional user
// name and password, connect request), as bytes to send and replies to read. No socket here.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvl {

class Socks5 {
 public:
  struct Target {
    std::string user, password;  // characters sent one byte each
    std::string serverHost;      // dotted IPv4, or a name the proxy resolves
    std::uint16_t serverPort = 0;
  };
  // Where the handshake stands: 2, 4 and 6 wait for the proxy's answer to a request.
  enum class State : std::uint8_t {
    Idle = 0,
    SendGreeting = 1,
    GreetingSent = 2,
    SendAuthentication = 3,
    AuthenticationSent = 4,
    SendConnect = 5,
    ConnectSent = 6,
  };
  // What a reply leads to.
  struct Step {
    enum Kind { Wait, Send, Tunnel, Fail } kind = Wait;
    std::vector<std::uint8_t> bytes;  // Send: the next request
    std::size_t used = 0;             // Tunnel: bytes of the reply; the rest is the server's
    const char* failure = nullptr;    // Fail: the text to show
  };

  static constexpr const char* kGreetingRefused = "请求代理失败！";
  static constexpr const char* kAuthenticationRefused = "代理服务器用户验证失败！";
  static constexpr const char* kConnectRefused = "通过代理连接主站失败！";

  explicit Socks5(Target target) : target_(std::move(target)) {}

  State state() const { return state_; }
  // The greeting; the handshake starts again.
  std::vector<std::uint8_t> Greeting();
  // Reads the reply received so far to the request that is out; Wait while it is short.
  Step OnReply(std::span<const std::uint8_t> reply);

  static std::vector<std::uint8_t> Authentication(const std::string& user,
                                                  const std::string& password);
  static std::vector<std::uint8_t> ConnectRequest(const std::string& host, std::uint16_t port);

 private:
  Step Next(State sent, std::vector<std::uint8_t> bytes);

  Target target_;
  State state_ = State::Idle;
};

}  // namespace orvl

/*
 * Builds the SOCKS5 requests as byte vectors and reads the proxy's replies. state_ moves from
 * GreetingSent through AuthenticationSent (only when the proxy picks user and password) to
 * ConnectSent. Each OnReply turns the reply gathered so far into a Step: Wait, Send the next
 * request, Tunnel, or Fail; Tunnel and Fail both return state_ to Idle.
 */
#include "link/socks5.h"

#include <algorithm>
#include <charconv>

#include "wire/gbk.h"

namespace orvl {

namespace {
constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kNoAuthentication = 0, kUserPassword = 2;
constexpr std::uint8_t kAuthVersion = 1;
constexpr std::uint8_t kConnect = 1;
constexpr std::uint8_t kIPv4 = 1, kName = 3, kIPv6 = 4;
constexpr std::size_t kMaxField = 255;  // one-byte lengths

// Each character as one byte, at most 255 of them, behind its length.
void PutCounted(std::vector<std::uint8_t>& out, const std::string& s) {
  // The count is capped at 255 characters so it fits the length byte written before them.
  std::vector<std::uint8_t> bytes(std::min(text::CharCount(s), kMaxField));
  text::PutLatin1(bytes, s);
  out.push_back(static_cast<std::uint8_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The four numbers of a dotted IPv4 address, or nothing.
bool DottedQuad(const std::string& host, std::uint8_t (&out)[4]) {
  const char* p = host.data();
  const char* end = p + host.size();
  for (int i = 0; i < 4; ++i) {
    unsigned v = 0;
    auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || next == p || next - p > 3 || v > 255) return false;
    out[i] = static_cast<std::uint8_t>(v);
    p = next;
    if (i < 3) {
      if (p == end || *p != '.') return false;
      ++p;
    }
  }
  return p == end;
}

// How long the connect reply is, once its first bytes tell the address kind; 0 = not yet.
std::size_t ConnectReplyLength(std::span<const std::uint8_t> r) {
  // The reply is version, code, reserved, address kind, the address, then two port bytes.
  if (r.size() < 4) return 0;
  switch (r[3]) {
    // 4 fixed bytes, 4 address bytes and 2 port bytes; IPv6 has 16 address bytes, hence 22.
    case kIPv4: return 10;
    case kIPv6: return 22;
    // A name's length byte sits at index 4: a name of 11 bytes gives 4 + 1 + 11 + 2 = 18.
    case kName: return r.size() < 5 ? 0 : 7 + std::size_t{r[4]};
    default: return 4;  // nothing sound follows; take what is known
  }
}
}  // namespace

std::vector<std::uint8_t> Socks5::Greeting() {
  state_ = State::GreetingSent;
  return {kVersion, 2, kNoAuthentication, kUserPassword};
}

std::vector<std::uint8_t> Socks5::Authentication(const std::string& user,
                                                 const std::string& password) {
  std::vector<std::uint8_t> out{kAuthVersion};
  PutCounted(out, user);
  PutCounted(out, password);
  return out;
}

std::vector<std::uint8_t> Socks5::ConnectRequest(const std::string& host, std::uint16_t port) {
  std::vector<std::uint8_t> out{kVersion, kConnect, 0};
  std::uint8_t quad[4];
  if (DottedQuad(host, quad)) {
    out.push_back(kIPv4);
    out.insert(out.end(), std::begin(quad), std::end(quad));
  } else {
    // A name goes to the proxy to resolve.
    out.push_back(kName);
    // Names longer than 255 bytes are cut to fit the length byte.
    const std::size_t n = std::min(host.size(), kMaxField);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), host.begin(), host.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Port high byte first: 8000 (0x1F40) goes as 0x1F, 0x40.
  out.push_back(static_cast<std::uint8_t>(port >> 8));
  out.push_back(static_cast<std::uint8_t>(port & 0xFF));
  return out;
}

Socks5::Step Socks5::Next(State sent, std::vector<std::uint8_t> bytes) {
  state_ = sent;
  return {Step::Send, std::move(bytes)};
}

Socks5::Step Socks5::OnReply(std::span<const std::uint8_t> r) {
  // With fewer than the version and status bytes the default Step is Wait and the state stays.
  if (r.size() < 2) return {};
  auto fail = [&](const char* text) {
    state_ = State::Idle;
    return Step{Step::Fail, {}, 0, text};
  };
  switch (state_) {
    case State::GreetingSent:
      if (r[0] != kVersion || (r[1] != kNoAuthentication && r[1] != kUserPassword))
        return fail(kGreetingRefused);
      // The method the proxy chose decides whether the credentials go before the connect request.
      if (r[1] == kUserPassword)
        return Next(State::AuthenticationSent, Authentication(target_.user, target_.password));
      return Next(State::ConnectSent, ConnectRequest(target_.serverHost, target_.serverPort));
    case State::AuthenticationSent:
      if (r[0] != kAuthVersion || r[1] != 0) return fail(kAuthenticationRefused);
      return Next(State::ConnectSent, ConnectRequest(target_.serverHost, target_.serverPort));
    case State::ConnectSent: {
      if (r[0] != kVersion || r[1] != 0) return fail(kConnectRefused);
      // The tunnel stands once the whole reply is in: what follows is the game server's.
      const std::size_t n = ConnectReplyLength(r);
      // Wait until the whole reply is in; Step::used tells the caller where the game server's
      // bytes begin.
      if (n == 0 || r.size() < n) return {};
      state_ = State::Idle;
      return Step{Step::Tunnel, {}, n, nullptr};
    }
    // Idle and the Send states expect no reply, so bytes there give Wait.
    default:
      return {};
  }
}

}  // namespace orvl

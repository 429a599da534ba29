#include "matchlog/recorder.h"

#include <algorithm>
#include <cmath>

namespace orvl::matchlog {

namespace {
constexpr std::size_t kSecretsFrom = 32;  // the credential, then the reconnection key
bool IsLogin(const wire::Frame& f) {
  return f[wire::off::kNumberHi] == 0 && (f[wire::off::kNumberLo] == 18 || f[wire::off::kNumberLo] == 28);
}
}  // namespace

wire::Frame Redacted(const wire::Frame& sent) {
  wire::Frame f = sent;
  if (!IsLogin(f)) return f;
  // The link tag stays: it tells from where a reconnection asked the server to resend.
  std::fill(f.begin() + kSecretsFrom, f.begin() + wire::off::kLinkTag, std::uint8_t{0});
  std::fill(f.begin() + wire::off::kLinkTag + 2, f.end(), std::uint8_t{0});
  return f;
}

std::uint32_t Recorder::Ms() const {
  const double ms = (sched_.Now() - start_) * 1000.0;
  return static_cast<std::uint32_t>(std::clamp(std::round(ms), 0.0, 4e9));
}

void Recorder::OnReceived(std::span<const std::uint8_t> bytes) {
  if (!enabled || !Recording()) return;
  for (auto b : bytes) {
    partial_.push_back(b);
    if (partial_.size() == wire::kFrameSize) {
      // A game start carries the reconnection key; a replay has no use for it.
      if (partial_[wire::off::kNumberHi] == 0 && partial_[wire::off::kNumberLo] == 16)
        std::fill_n(partial_.begin() + wire::off::kReconnectKey, 4, std::uint8_t{0});
      writer_.Append(Kind::Received, Ms(), partial_);
      partial_.clear();
    }
  }
}

void Recorder::OnSent(const wire::Frame& frame) {
  if (!enabled) return;
  if (IsLogin(frame)) {
    partial_.clear();
    if (frame[wire::off::kNumberLo] == 18 || !Recording()) {
      writer_.Close(true);
      start_ = sched_.Now();
      writer_.Open(folder ? folder() : std::filesystem::path("logs"), header ? header() : Header{});
    }
  }
  if (!Recording()) return;
  const wire::Frame f = Redacted(frame);
  writer_.Append(Kind::Sent, Ms(), f);
}

void Recorder::Close() {
  partial_.clear();
  writer_.Close(true);
}

}  // namespace orvl::matchlog

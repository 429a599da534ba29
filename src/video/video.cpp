#include "video/video.h"

#include "client/client.h"

namespace orvl {

namespace {
constexpr int kRetryTicks = 3;  // ticks a retry waits before the video starts again
}  // namespace

void Video::RetryTick() {
  if (!RetryFlag || ++retryTicks_ <= kRetryTicks) return;
  RetryFlag = false;
  retryTicks_ = 0;
  Start();
}

void Video::Start() {
  if (!c_.VideoEnabled) return;
  c_.BestEffort([&] { c_.ports.video.Socket().Login(c_.params.LoginName); });
}

void Video::Leave() {
  if (!c_.VideoEnabled) return;
  auto& sock = c_.ports.video.Socket();
  for (int slot = 1; slot <= 3; ++slot) {
    c_.BestEffort([&] { sock.Disconnect(slot); });
    c_.st.custom.at(static_cast<std::size_t>(slot)).name.clear();
  }
}

}  // namespace orvl

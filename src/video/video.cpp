#include "video/video.h"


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
  if (!c_.enabled) return;
  c_.diag.BestEffort([&] { c_.component.Socket().Login(c_.loginName); });
}

void Video::Leave() {
  if (!c_.enabled) return;
  auto& sock = c_.component.Socket();
  for (int slot = 1; slot <= 3; ++slot) {
    c_.diag.BestEffort([&] { sock.Disconnect(slot); });
    c_.st.custom.at(static_cast<std::size_t>(slot)).name.clear();
  }
}

}  // namespace orvl

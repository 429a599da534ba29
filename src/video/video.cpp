#include "video/video.h"

#include "client/client.h"

namespace orvl {

void Video::Start() {
  if (!c_.VideoEnabled) return;
  c_.BestEffort([&] { c_.ports.video.Socket().Login(c_.params.LoginName); });
}

}  // namespace orvl

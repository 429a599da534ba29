#pragma once
// Video links and pictures of the four players.
#include <string>

#include "platform/failure.h"
#include "platform/video.h"
#include "state/state.h"

namespace orvl {

class Video {
 public:
  // The video component, the players' records, the switch from vidiosetting.ini and the
  // login name it logs in with.
  struct Deps {
    VideoComponent& component;
    TableState& st;
    const bool& enabled;
    const std::string& loginName;
    const Diagnostics& diag;
  };
  explicit Video(Deps deps) : c_(deps) {}

  bool RetryFlag = false;
  int RetryCount = 0;

  // One pump tick: a pending retry starts the video again after a few ticks.
  void RetryTick();
  void ResetRetry() { retryTicks_ = 0; }
  // Starts the local camera and the links to the other players.
  void Start();
  // Closes the local preview and the other players' pictures and links.
  void Leave();

 private:
  Deps c_;
  int retryTicks_ = 0;
};

}  // namespace orvl

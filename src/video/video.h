#pragma once
// Video links and pictures of the four players.
namespace orvl {
class Client;

class Video {
 public:
  explicit Video(Client& c) : c_(c) {}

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
  Client& c_;
  int retryTicks_ = 0;
};

}  // namespace orvl

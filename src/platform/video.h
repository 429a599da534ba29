#pragma once
// The outside video component: the local camera, picture views and the peer link.
#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

using VideoBytes = std::vector<std::uint8_t>;

// Events the component raises; the core's video subsystem implements them.
class VideoEvents {
 public:
  virtual ~VideoEvents() = default;
  virtual void OnServerState(int state) = 0;            // 2 = logged in
  virtual void OnLinked(int slot, int kind) = 0;        // 14 or 15 = linked
  virtual void OnData(int slot, const VideoBytes& bytes) = 0;
  virtual void OnFrame(const VideoBytes& bmp) = 0;      // a captured frame (a BMP file image)
  virtual void OnMouseMove(int index, int button, int shift, int x, int y) = 0;
};

// Link to the video server and the peers; slots are numbered 1..UserCount.
class P2PSocket {
 public:
  virtual ~P2PSocket() = default;
  virtual void SetVideoHost(const std::string& host) = 0;
  virtual void SetVideoPort(int port) = 0;
  virtual void SetUserCount(int count) = 0;
  // The game login's credential: the video server checks the login with it too.
  virtual void SetCredential(const std::string& credential) = 0;
  virtual void Login(const std::string& name) = 0;
  virtual void Logout() = 0;
  virtual void Connect(int slot, const std::string& name) = 0;
  virtual void Disconnect(int slot) = 0;
  virtual std::string UserID(int slot) = 0;
  virtual int LinkState(int slot) = 0;
  virtual void SendFormat(int slot, const VideoBytes& format) = 0;
  virtual void SendSetting(int slot, int setting) = 0;
  virtual void SendVideoFrame(int slot, const VideoBytes& frame) = 0;
};

struct ViewPlace {
  int x = 0, y = 0, w = 0, h = 0;
  bool visible = false;
};

class VCap {
 public:
  virtual ~VCap() = default;
  virtual void Prepare() = 0;
  virtual void SetSwitches(bool first, bool second, bool third) = 0;
  virtual void SetFrameSetting(int setting) = 0;
  virtual int StartCapture() = 0;  // 0 on success
  virtual void StopCapture() = 0;
  virtual void Release() = 0;
  virtual VideoBytes Format() = 0;
  virtual void Place(const ViewPlace& place) = 0;
  virtual void BringToFront() = 0;
};

class VShow {
 public:
  virtual ~VShow() = default;
  virtual void ShowFrame(const VideoBytes& frame) = 0;
  virtual void SetSwitches(bool first, bool second) = 0;
  virtual void Place(const ViewPlace& place) = 0;
  virtual void BringToFront() = 0;
};

// The component as a whole: one socket, one camera and a fixed set of picture views
// (0..2 on the table for ViewSeats 1..3, 3..6 in the enlarged windows).
class VideoComponent {
 public:
  virtual ~VideoComponent() = default;
  virtual void SetEvents(VideoEvents* events) = 0;
  virtual P2PSocket& Socket() = 0;
  virtual VCap& Camera() = 0;
  virtual VShow& View(int index) = 0;
  static constexpr int kViews = 7;
};

}  // namespace orvl

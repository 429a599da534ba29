#pragma once
// A video component on a machine without a camera or a video relay: every link stays down
// and capture always fails, so the client runs without video.
#include "platform/video.h"

namespace orvl {

class NullVideo : public VideoComponent, P2PSocket, VCap, VShow {
 public:
  void SetEvents(VideoEvents*) override {}
  P2PSocket& Socket() override { return *this; }
  VCap& Camera() override { return *this; }
  VShow& View(int) override { return *this; }
  void SetVideoHost(const std::string&) override {}
  void SetVideoPort(int) override {}
  void SetUserCount(int) override {}
  void SetCredential(const std::string&) override {}
  void Login(const std::string&) override {}
  void Logout() override {}
  void Connect(int, const std::string&) override {}
  void Disconnect(int) override {}
  std::string UserID(int) override { return {}; }
  int LinkState(int) override { return 0; }
  void SendFormat(int, const VideoBytes&) override {}
  void SendSetting(int, int) override {}
  void SendVideoFrame(int, const VideoBytes&) override {}
  void Prepare() override {}
  void SetSwitches(bool, bool, bool) override {}
  void SetFrameSetting(int) override {}
  int StartCapture() override { return 1; }
  void StopCapture() override {}
  void Release() override {}
  VideoBytes Format() override { return {}; }
  void Place(const ViewPlace&) override {}
  void BringToFront() override {}
  void ShowFrame(const VideoBytes&) override {}
  void SetSwitches(bool, bool) override {}
};

}  // namespace orvl

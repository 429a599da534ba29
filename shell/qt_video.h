#pragma once
// The video component on Qt: the camera (loaded on first use from the orvlcamera module, or
// a generated picture with ORVL_FAKE_CAMERA=1), picture views, and the link to the video
// relay of orvl-server (protocol in server/README.md). Pictures travel as JPEG and become
// BMP images again on arrival, as the core keeps them.
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QLibrary>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "platform/video.h"
#include "table/letterbox.h"

namespace orvl::shell {

class CameraSource;

// The picture size of the frames: the small enlarged window's picture.
constexpr int kFrameW = 160, kFrameH = 120;

// A BMP file image of `image` scaled to the frame size, and back.
VideoBytes ToBmp(const QImage& image);
QImage FromBmp(const VideoBytes& bmp);
// The JPEG the relay carries, and back to the BMP image; empty when it does not decode.
QByteArray BmpToJpeg(const VideoBytes& bmp, int quality = 70);
VideoBytes JpegToBmp(const QByteArray& jpeg);
// One frame of the generated camera: the name, the time and a colour band that moves.
QImage FakeCameraFrame(const QString& name, qint64 ms);
// True when `devices` holds a video capture node (video0, video1, ...). Qt's camera backends
// on Linux find every camera through such a node.
bool HasVideoNode(const QString& devices = QStringLiteral("/dev"));

class VideoView : public QWidget, public VShow {
 public:
  // `onMove` gets the pointer in the picture's own pixels (those the core placed it in).
  VideoView(int index, std::function<void(int, QMouseEvent*, QPoint)> onMove);
  void ShowFrame(const VideoBytes& frame) override;
  void SetSwitches(bool first, bool second) override;
  void Place(const ViewPlace& place) override;
  void BringToFront() override;
  void SetHost(QWidget* host);
  // How the host shows the core's pixels: places go through it and the pointer comes back
  // through its inverse. Unset, the host's pixels are the core's.
  std::function<table::Letterbox()> box;
  // The host's scale changed: the picture goes to its place again.
  void Relayout();
  const QImage& Shown() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  int index_;
  std::function<void(int, QMouseEvent*, QPoint)> onMove_;
  QImage image_;
  ViewPlace place_;
};

class QtVideo : public QObject, public VideoComponent, P2PSocket, VCap {
 public:
  QtVideo();
  ~QtVideo() override;

  // Where the views live: 0..2 and the local picture on the table, 3..6 in the enlarged
  // windows. Called again when a host window appears.
  std::function<QWidget*(int index)> hostOf;
  // How the host of a view shows the core's pixels (the table's letterbox, or the enlarged
  // window's scale). The views follow each resize of the table's host.
  std::function<table::Letterbox(int index)> boxOf;
  void AttachViews();
  // The local camera's picture (tests and screenshots).
  const VideoView& LocalView() const { return *local_; }

  // VideoComponent
  void SetEvents(VideoEvents* events) override { events_ = events; }
  P2PSocket& Socket() override { return *this; }
  VCap& Camera() override { return *this; }
  VShow& View(int index) override;

  // P2PSocket
  void SetVideoHost(const std::string& host) override { host_ = QString::fromStdString(host); }
  // ORVL_VIDEO_PORT (tests) wins over the usual port.
  void SetVideoPort(int port) override { port_ = envPort_ ? envPort_ : port; }
  void SetUserCount(int count) override { userCount_ = count; }
  void SetCredential(const std::string& credential) override { credential_ = credential; }
  void Login(const std::string& name) override;
  void Logout() override;
  void Connect(int slot, const std::string& name) override;
  void Disconnect(int slot) override;
  std::string UserID(int slot) override;
  int LinkState(int slot) override;
  void SendFormat(int slot, const VideoBytes& format) override;
  void SendSetting(int slot, int setting) override;
  void SendVideoFrame(int slot, const VideoBytes& frame) override;

  // VCap
  void Prepare() override {}
  void SetSwitches(bool, bool, bool) override {}
  void SetFrameSetting(int setting) override { frameSetting_ = setting; }
  int StartCapture() override;
  void StopCapture() override;
  void Release() override;
  VideoBytes Format() override;
  void Place(const ViewPlace& place) override;
  void BringToFront() override;

 private:
  struct Slot {
    std::string user;
    int state = 0;
  };
  void Send(std::uint8_t type, const QByteArray& body);
  void OnReadable();
  void OnMessage(std::uint8_t type, const QByteArray& body);
  void OnCaptured(const QImage& image);
  // The picture as the relay carries it (JPEG), made once for every link and the viewers.
  const QByteArray& Jpeg(const VideoBytes& frame);
  bool ValidSlot(int slot) const { return slot >= 1 && slot <= 3 && slot <= userCount_; }
  void ResetLink();
  // Every view to its place again, through the host's current scale.
  void Relayout();
  bool eventFilter(QObject* watched, QEvent* event) override;

  VideoEvents* events_ = nullptr;
  QString host_;
  int port_ = 8888, envPort_ = 0;
  int userCount_ = 3;
  std::string credential_, name_;
  QTcpSocket sock_;
  QByteArray in_;
  bool loggedIn_ = false;
  int viewers_ = 0;  // spectators the relay says see our pictures
  std::array<Slot, 4> slots_{};
  int frameSetting_ = 0;

  // The camera and the local picture.
  // The views become children of the table and the enlarged windows, which may delete them
  // first when the program ends.
  QPointer<VideoView> local_;
  std::array<QPointer<VideoView>, kViews> views_{};
  QPointer<QWidget> watched_;
  QLibrary module_;
  std::unique_ptr<CameraSource> camera_;
  QTimer fake_;
  QElapsedTimer fakeClock_;
  bool capturing_ = false;
  QElapsedTimer lastCaptured_;

  // The last frame sent, encoded once for every slot.
  VideoBytes lastBmp_;
  QByteArray lastJpeg_;
};

}  // namespace orvl::shell

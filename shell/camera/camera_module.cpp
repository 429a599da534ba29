// The system's default camera through Qt's capture session and video sink.
#include "camera_module.h"

#include <QCamera>
#include <QEventLoop>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>

namespace orvl::shell {
namespace {

// Serves frames from the system's default video input: Start builds a camera and a sink, joins
// them in the capture session and sends every non-null converted frame to the callback.
class QtCameraSource : public CameraSource {
 public:
  bool Start(std::function<void(const QImage&)> onFrame, QString* error) override {
    // Any earlier camera is torn down first, so calling Start twice replaces the running camera.
    Stop();
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
      if (error) *error = QStringLiteral("no camera");
      return false;
    }
    camera_ = std::make_unique<QCamera>(device);
    sink_ = std::make_unique<QVideoSink>();
    session_.setCamera(camera_.get());
    session_.setVideoSink(sink_.get());
    // Connected with the sink as context, so destroying the sink in Stop also drops this
    // connection and the callback it holds.
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                     [onFrame = std::move(onFrame)](const QVideoFrame& frame) {
                       const QImage image = frame.toImage();
                       if (!image.isNull()) onFrame(image);
                     });
    camera_->start();
    // A camera another program holds fails at once or within a moment; wait for either.
    if (!camera_->isActive() && camera_->error() == QCamera::NoError) {
      QEventLoop loop;
      // Waits at most 1.5 seconds; a change of activity or an error ends the wait sooner, and user
      // input is held back meanwhile.
      QTimer::singleShot(1500, &loop, &QEventLoop::quit);
      QObject::connect(camera_.get(), &QCamera::activeChanged, &loop, &QEventLoop::quit);
      QObject::connect(camera_.get(), &QCamera::errorOccurred, &loop, &QEventLoop::quit);
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!camera_->isActive()) {
      // An empty Qt error string becomes "camera busy"; Stop runs so a failed Start leaves nothing
      // attached.
      if (error) *error = camera_->errorString().isEmpty() ? QStringLiteral("camera busy") : camera_->errorString();
      Stop();
      return false;
    }
    return true;
  }

  // Stops capture before detaching the camera and sink from the session, then destroys the sink
  // ahead of the camera; safe to call when nothing is running.
  void Stop() override {
    if (camera_) camera_->stop();
    session_.setCamera(nullptr);
    session_.setVideoSink(nullptr);
    sink_.reset();
    camera_.reset();
  }

  ~QtCameraSource() override { Stop(); }

 private:
  QMediaCaptureSession session_;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QVideoSink> sink_;
};

}  // namespace
}  // namespace orvl::shell

// Returns a new source that the caller owns.
extern "C" Q_DECL_EXPORT orvl::shell::CameraSource* orvl_camera_create() {
  return new orvl::shell::QtCameraSource();
}

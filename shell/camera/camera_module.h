#pragma once
// The camera module: Qt Multimedia lives in a library of its own (orvlcamera) that the client
// loads the first time a camera is asked for, so that a start-up never loads Qt Multimedia.
#include <QImage>
#include <QString>
#include <functional>

namespace orvl::shell {

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  // Starts the system's default camera; every frame goes to `onFrame`. False with `error`
  // set when there is no camera or it cannot be opened (busy).
  virtual bool Start(std::function<void(const QImage&)> onFrame, QString* error) = 0;
  virtual void Stop() = 0;
};

}  // namespace orvl::shell

// The module's one entry point.
extern "C" orvl::shell::CameraSource* orvl_camera_create();

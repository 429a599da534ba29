/*
 * Converts camera pictures between QImage, the BMP byte images the core keeps and the JPEG the
 * relay carries, shows them in VideoView widgets placed through their host's letterbox, and speaks
 * a length-prefixed message protocol with the video relay over one QTcpSocket. QtVideo owns the
 * views, the socket and the camera. Captured frames come either from a camera created by a module
 * loaded at run time or from a 100 ms timer that draws a generated picture. Both go through
 * OnCaptured, which throttles them, shows them locally, passes them to the events and casts JPEG
 * to spectators. Incoming bytes collect in in_, OnReadable splits them into messages, and
 * OnMessage updates the login flag and each slot's user and state. Slot messages are held back
 * until the relay reports state 2, and then every slot with a user is linked again.
 */
#include "qt_video.h"

#include <algorithm>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <cstdio>

#include "camera/camera_module.h"
#include "folder_entries.h"
#include "../server/relay/relay.h"

namespace orvl::shell {

namespace relay = orvl::server::relay;

// Scales only when the size differs, and stretches to 160x120 whatever the aspect ratio, so a
// 640x480 frame keeps its shape while a 1280x720 one is squashed to the same size.
VideoBytes ToBmp(const QImage& image) {
  QImage scaled = image.size() == QSize(kFrameW, kFrameH)
                      ? image
                      : image.scaled(kFrameW, kFrameH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // 24 bits a pixel: 54 bytes of headers and 57,600 of pixels.
  scaled = scaled.convertToFormat(QImage::Format_RGB888);
  // Encodes into an in-memory buffer, so the result is the whole BMP file, headers included,
  // copied into VideoBytes.
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  scaled.save(&buf, "BMP");
  return VideoBytes(out.begin(), out.end());
}

// Returns a null image when the bytes do not decode as BMP; callers check isNull.
QImage FromBmp(const VideoBytes& bmp) {
  QImage image;
  image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
  return image;
}

// Decoding first means an undecodable BMP yields an empty array, which SendVideoFrame and
// OnCaptured treat as nothing to send.
QByteArray BmpToJpeg(const VideoBytes& bmp, int quality) {
  const QImage image = FromBmp(bmp);
  if (image.isNull()) return {};
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  image.save(&buf, "JPG", quality);
  return out;
}

// Data that is not JPEG gives an empty result; a decoded picture of any size is brought to the
// frame size by ToBmp.
VideoBytes JpegToBmp(const QByteArray& jpeg) {
  QImage image;
  if (!image.loadFromData(jpeg, "JPG")) return {};
  return ToBmp(image);
}

QImage FakeCameraFrame(const QString& name, qint64 ms) {
  QImage image(kFrameW, kFrameH, QImage::Format_RGB32);
  // The hue goes round once every 7.2 seconds: at ms = 3600, hue = 180.
  const int hue = static_cast<int>((ms / 20) % 360);
  image.fill(QColor::fromHsv(hue, 90, 70));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A band that crosses the picture every four seconds.
  const int x = static_cast<int>((ms / 25) % (kFrameW + 40)) - 40;
  // The band starts 40 pixels left of the picture so it slides in from outside: at ms = 0, x =
  // -40; at ms = 1000, x = 0.
  p.fillRect(x, 0, 40, kFrameH, QColor::fromHsv((hue + 180) % 360, 200, 230));
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(16);
  f.setBold(true);
  p.setFont(f);
  // An empty name is drawn as a fixed label instead.
  p.drawText(QRect(0, 18, kFrameW, 24), Qt::AlignCenter, name.isEmpty() ? QStringLiteral("orvl") : name);
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  // The clock text comes from the wall clock, not from ms, which only drives the colours and the
  // band.
  p.drawText(QRect(0, 72, kFrameW, 20), Qt::AlignCenter, QTime::currentTime().toString(QStringLiteral("HH:mm:ss.z")));
  return image;
}

// ---- views ----

VideoView::VideoView(int index, std::function<void(int, QMouseEvent*, QPoint)> onMove)
    : index_(index), onMove_(std::move(onMove)) {
  // Tracking delivers move events with no button held, so hovering over a picture still reaches
  // onMove.
  setMouseTracking(true);
  // paintEvent covers every pixel (black or the image), so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Hidden until Place makes it visible inside a host.
  hide();
}

// A frame that does not decode leaves the previous picture on screen.
void VideoView::ShowFrame(const VideoBytes& frame) {
  QImage image = FromBmp(frame);
  if (image.isNull()) return;
  image_ = std::move(image);
  update();
}

void VideoView::SetSwitches(bool, bool) {}

// Shown only when the place asks for it and the view already has a parent; a parentless widget
// would otherwise open as a top-level window of its own.
void VideoView::Place(const ViewPlace& place) {
  place_ = place;
  Relayout();
  setVisible(place.visible && parentWidget());
}

// Negative sizes are clamped to zero. With an identity letterbox the core's pixels are the host's.
// Otherwise both corners are mapped and rounded, and the size is the difference of the mapped
// edges rather than a separately scaled width.
void VideoView::Relayout() {
  const int w = std::max(place_.w, 0), h = std::max(place_.h, 0);
  const table::Letterbox b = box ? box() : table::Letterbox{};
  if (b.Identity()) {
    setGeometry(place_.x, place_.y, w, h);
    return;
  }
  // Both edges mapped, as the table's own pixels are, so that neighbours keep meeting.
  const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
  const int x = at(b.ToWindowX(place_.x)), y = at(b.ToWindowY(place_.y));
  setGeometry(x, y, at(b.ToWindowX(place_.x + w)) - x, at(b.ToWindowY(place_.y + h)) - y);
}

void VideoView::BringToFront() { raise(); }

void VideoView::SetHost(QWidget* host) {
  // Reparenting to the same host is skipped. After a real move, Place runs again because setParent
  // hides the widget and the new host may scale differently.
  if (host == parentWidget()) return;
  setParent(host);
  Place(place_);
}

// Stretches the image over the whole widget; with no frame yet the view shows black.
void VideoView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (image_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), image_);
}

// Only the letterbox scale is undone, because the position is already local to the view. A scale
// of zero or less counts as 1. Floor keeps fractions inside the pixel: x 31 at scale 2 gives 15.
void VideoView::mouseMoveEvent(QMouseEvent* e) {
  if (!onMove_) return;
  const double scale = box ? box().scale : 1;
  const QPointF p = e->position() / (scale > 0 ? scale : 1);
  onMove_(index_, e, QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))));
}

// ---- the component ----

QtVideo::QtVideo() {
  // One callback shared by every player view. Buttons and keys become bit masks: left 1, right 2;
  // Shift 1, Control 2. A left drag with Control held gives button 1, shift 2.
  auto move = [this](int index, QMouseEvent* e, QPoint at) {
    if (!events_) return;
    const int button = (e->buttons() & Qt::LeftButton ? 1 : 0) | (e->buttons() & Qt::RightButton ? 2 : 0);
    const int shift = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) | (e->modifiers() & Qt::ControlModifier ? 2 : 0);
    // The component's coordinates are fifteenths of a pixel.
    events_->OnMouseMove(index, button, shift, at.x() * 15, at.y() * 15);
  };
  // Views start parentless and hidden; AttachViews or View gives them hosts later.
  for (int i = 0; i < kViews; ++i) views_[static_cast<std::size_t>(i)] = new VideoView(i, move);
  // Index -1 is the local picture; it takes no move callback.
  local_ = new VideoView(-1, nullptr);
  // The table under the local picture takes the pointer: its hover area lies there.
  local_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Each view asks boxOf through this lambda when it is used, so boxOf may be set after
  // construction; index -1 reaches boxOf for the local picture.
  for (int i = -1; i < kViews; ++i) {
    VideoView* v = i < 0 ? local_.data() : views_[static_cast<std::size_t>(i)].data();
    v->box = [this, i] { return boxOf ? boxOf(i) : table::Letterbox{}; };
  }
  // Only a port in 1..65535 is taken, and it is also kept in envPort_ so that SetVideoPort cannot
  // replace it.
  if (const QByteArray p = qgetenv("ORVL_VIDEO_PORT"); !p.isEmpty()) {
    bool ok = false;
    const int v = p.toInt(&ok);
    if (ok && v > 0 && v < 65536) port_ = envPort_ = v;
  }
  // Login body: a name length byte, the name, a credential length byte, the credential, each cut
  // at 255 bytes. It is sent on connect because Send lets only kLogin through before loggedIn_ is
  // set.
  connect(&sock_, &QTcpSocket::connected, this, [this] {
    QByteArray body;
    body.append(static_cast<char>(std::min<std::size_t>(name_.size(), 255)));
    body.append(name_.data(), static_cast<qsizetype>(std::min<std::size_t>(name_.size(), 255)));
    body.append(static_cast<char>(std::min<std::size_t>(credential_.size(), 255)));
    body.append(credential_.data(), static_cast<qsizetype>(std::min<std::size_t>(credential_.size(), 255)));
    Send(relay::kLogin, body);
  });
  connect(&sock_, &QTcpSocket::readyRead, this, [this] { OnReadable(); });
  connect(&sock_, &QTcpSocket::disconnected, this, [this] { ResetLink(); });
  // An error while still connected is left to the disconnected signal; one during connecting
  // resets here.
  connect(&sock_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (sock_.state() != QAbstractSocket::ConnectedState) ResetLink();
  });
  // The generated camera feeds OnCaptured every 100 ms, just above the 95 ms throttle, so its
  // frames are not dropped.
  fake_.setInterval(100);
  connect(&fake_, &QTimer::timeout, this, [this] { OnCaptured(FakeCameraFrame(QString::fromStdString(name_), fakeClock_.elapsed())); });
}

// A view is deleted only if its QPointer still holds it; a host destroyed first has already
// deleted it and nulled the pointer.
QtVideo::~QtVideo() {
  Release();
  sock_.abort();
  for (auto& v : views_) delete v.data();
  delete local_.data();
}

void QtVideo::AttachViews() {
  // Nothing happens until hostOf is set. Index 0's host is also the table whose resizes are
  // watched; when it changes, the filter moves to the new one.
  if (!hostOf) return;
  for (int i = 0; i < kViews; ++i)
    if (QWidget* h = hostOf(i)) views_[static_cast<std::size_t>(i)]->SetHost(h);
  if (QWidget* h = hostOf(-1)) local_->SetHost(h);
  // The table's host is resized with the window, which rescales every picture.
  if (QWidget* table = hostOf(0); table && table != watched_) {
    if (watched_) watched_->removeEventFilter(this);
    watched_ = table;
    table->installEventFilter(this);
  }
  Relayout();
}

void QtVideo::Relayout() {
  for (auto& v : views_)
    if (v) v->Relayout();
  if (local_) local_->Relayout();
}

// Every event is passed on; the filter only watches for resizes.
bool QtVideo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_ && event->type() == QEvent::Resize) Relayout();
  return QObject::eventFilter(watched, event);
}

VShow& QtVideo::View(int index) {
  // at() throws for an index outside 0..kViews-1.
  auto& view = *views_.at(static_cast<std::size_t>(index));
  // The enlarged windows' views find their window once it exists.
  if (!view.parentWidget() && hostOf)
    if (QWidget* h = hostOf(index)) view.SetHost(h);
  return view;
}

// ---- link ----

void QtVideo::Login(const std::string& name) {
  if (sock_.state() != QAbstractSocket::UnconnectedState && name == name_) {
    // Logged in already (or on the way): the answer comes again, after this call returns.
    if (loggedIn_)
      QTimer::singleShot(0, this, [this] {
        if (loggedIn_ && events_) events_->OnServerState(2);
      });
    return;
  }
  // A new name or a closed socket drops any link and starts over; in_ is cleared so bytes from the
  // old connection are not parsed as the new one's.
  sock_.abort();
  name_ = name;
  loggedIn_ = false;
  in_.clear();
  sock_.connectToHost(host_, static_cast<quint16>(port_));
}

void QtVideo::Logout() {
  sock_.abort();
  // ResetLink also runs directly; if a disconnected signal already ran it, the second run finds
  // loggedIn_ false and reports nothing.
  ResetLink();
}

// Clears all per-link state. OnServerState(0) is reported only when a login was in place, so
// repeated resets report once.
void QtVideo::ResetLink() {
  const bool was = loggedIn_;
  loggedIn_ = false;
  viewers_ = 0;
  in_.clear();
  for (auto& s : slots_) s = {};
  if (was && events_) events_->OnServerState(0);
}

void QtVideo::Connect(int slot, const std::string& name) {
  // Slots are 1..3 and at most userCount_. The request is stored even when Send drops it, so
  // OnMessage sends it again after login. Body: slot byte, name length byte, name.
  if (!ValidSlot(slot) || name.empty()) return;
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  // The same player again keeps the state the relay told; another one waits for its own.
  if (s.user != name || s.state <= 0) s.state = relay::kWaiting;
  s.user = name;
  QByteArray body;
  body.append(static_cast<char>(slot));
  body.append(static_cast<char>(std::min<std::size_t>(name.size(), 255)));
  body.append(name.data(), static_cast<qsizetype>(std::min<std::size_t>(name.size(), 255)));
  Send(relay::kLink, body);
}

void QtVideo::Disconnect(int slot) {
  if (!ValidSlot(slot)) return;
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  // Only a slot with a user or a state sends an unlink. The slot is emptied before sending, so it
  // is free even if the socket is down.
  if (s.user.empty() && s.state == 0) return;
  s = {};
  Send(relay::kUnlink, QByteArray(1, static_cast<char>(slot)));
}

std::string QtVideo::UserID(int slot) { return ValidSlot(slot) ? slots_[static_cast<std::size_t>(slot)].user : std::string(); }

int QtVideo::LinkState(int slot) { return ValidSlot(slot) ? slots_[static_cast<std::size_t>(slot)].state : 0; }

void QtVideo::SendFormat(int slot, const VideoBytes& format) {
  // Body: the slot byte, then the raw format bytes; formats over the relay's limit are not sent.
  if (!ValidSlot(slot) || format.size() > relay::kMaxFormat) return;
  QByteArray body(1, static_cast<char>(slot));
  body.append(reinterpret_cast<const char*>(format.data()), static_cast<qsizetype>(format.size()));
  Send(relay::kFormat, body);
}

void QtVideo::SendSetting(int slot, int setting) {
  if (!ValidSlot(slot)) return;
  QByteArray body(1, static_cast<char>(slot));
  char v[4];
  // The setting goes as a signed 32-bit big-endian value after the slot byte.
  qToBigEndian<qint32>(setting, v);
  body.append(v, 4);
  Send(relay::kSetting, body);
}

void QtVideo::SendVideoFrame(int slot, const VideoBytes& frame) {
  // Frames go only to slots in link state 10 or more, the states OnMessage reports through
  // OnLinked; an empty or oversized JPEG is skipped.
  if (!ValidSlot(slot) || frame.empty() || slots_[static_cast<std::size_t>(slot)].state < 10) return;
  const QByteArray& jpeg = Jpeg(frame);
  if (jpeg.isEmpty() || static_cast<std::size_t>(jpeg.size()) > relay::kMaxFrame) return;
  QByteArray body(1, static_cast<char>(slot));
  body.append(jpeg);
  Send(relay::kFrame, body);
}

const QByteArray& QtVideo::Jpeg(const VideoBytes& frame) {
  // Compares the whole BMP, so the same frame sent to three slots is encoded once; a failed encode
  // is cached as empty too.
  if (frame != lastBmp_) {
    lastJpeg_ = BmpToJpeg(frame);
    lastBmp_ = frame;
  }
  return lastJpeg_;
}

void QtVideo::Send(std::uint8_t type, const QByteArray& body) {
  if (sock_.state() != QAbstractSocket::ConnectedState) return;
  // Links asked for before the login are sent again once it is answered.
  if (!loggedIn_ && type != relay::kLogin) return;
  // A link that cannot keep up loses pictures rather than piling them up here.
  if ((type == relay::kFrame || type == relay::kCast) && sock_.bytesToWrite() > 256 * 1024) return;
  // Each message is a 4-byte big-endian length counting the type byte and the body, then the type,
  // then the body: a 2-byte body gives length 3.
  char head[5];
  qToBigEndian<quint32>(static_cast<quint32>(body.size() + 1), head);
  head[4] = static_cast<char>(type);
  sock_.write(head, 5);
  sock_.write(body);
}

void QtVideo::OnReadable() {
  // Appends new bytes and consumes every complete message; a partial one stays in in_ for the next
  // readyRead.
  in_.append(sock_.readAll());
  qsizetype at = 0;
  while (in_.size() - at >= 4) {
    const quint32 len = qFromBigEndian<quint32>(in_.constData() + at);
    // A zero length cannot hold the type byte, and a length over the limit is refused; either
    // drops the connection.
    if (len == 0 || len > relay::kMaxMessage) {
      sock_.abort();
      ResetLink();
      return;
    }
    if (in_.size() - at - 4 < static_cast<qsizetype>(len)) break;
    const auto type = static_cast<std::uint8_t>(in_[at + 4]);
    // The body is the len - 1 bytes after the type, and at moves past the 4-byte header and the
    // whole message.
    const QByteArray body = in_.mid(at + 5, static_cast<qsizetype>(len) - 1);
    at += 4 + static_cast<qsizetype>(len);
    OnMessage(type, body);
    // A handler may end the link through the events; parsing stops then, since the rest belongs to
    // the closed connection.
    if (sock_.state() != QAbstractSocket::ConnectedState) return;
  }
  // Consumed bytes are removed once, after the loop, rather than per message.
  in_.remove(0, at);
}

void QtVideo::OnMessage(std::uint8_t type, const QByteArray& body) {
  if (type == relay::kState) {
    const int state = body.isEmpty() ? 0 : static_cast<std::uint8_t>(body[0]);
    // State 2 means logged in; any other value ends the login without dropping the socket.
    loggedIn_ = state == 2;
    if (loggedIn_)
      for (int s = 1; s <= 3; ++s)
        if (!slots_[static_cast<std::size_t>(s)].user.empty()) Connect(s, slots_[static_cast<std::size_t>(s)].user);
    if (events_) events_->OnServerState(state);
    return;
  }
  if (type == relay::kViewers) {
    // The viewer count gates the casts in OnCaptured.
    viewers_ = body.isEmpty() ? 0 : static_cast<std::uint8_t>(body[0]);
    return;
  }
  // Every remaining message type starts with a slot byte.
  if (body.isEmpty()) return;
  const int slot = static_cast<std::uint8_t>(body[0]);
  if (!ValidSlot(slot)) return;
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  switch (type) {
    case relay::kLinkState: {
      if (body.size() != 2) return;
      const int state = static_cast<std::uint8_t>(body[1]);
      // A repeated state is ignored so OnLinked fires once per change; a refused link forgets its
      // user so a later login does not link it again.
      if (state == s.state) return;
      s.state = state;
      if (state == relay::kRefused) s.user.clear();
      if (state >= 10 && events_) events_->OnLinked(slot, state);
      return;
    }
    case relay::kFrame: {
      // The payload after the slot byte is JPEG; an undecodable one is dropped.
      const VideoBytes bmp = JpegToBmp(body.mid(1));
      if (!bmp.empty() && events_) events_->OnData(slot, bmp);
      return;
    }
    default:
      return;  // the peer's format and setting change nothing here
  }
}

// ---- camera ----

bool HasVideoNode(const QString& devices) {
  // Names like video0 or video12 count; "video", "videoX" and "video1a" do not, since at least one
  // character must follow and all of them must be digits.
  return HasEntry(devices.toStdString(), [](const std::string& name) {
    return name.size() > 5 && name.compare(0, 5, "video") == 0 &&
           std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
}

int QtVideo::StartCapture() {
  // Returns 0 when capturing (or already capturing), 1 when there is no camera, 2 when the camera
  // fails to start.
  if (capturing_) return 0;
  const QByteArray fake = qgetenv("ORVL_FAKE_CAMERA");
  // "none": a machine without a camera, whatever this one has.
  if (fake == "none") return 1;
  if (fake == "1") {
    fakeClock_.start();
    fake_.start();
    capturing_ = true;
    return 0;
  }
  // Without a capture node there is no camera to find, and the camera module would load
  // Qt Multimedia's backend (GStreamer and its plug-ins, about 6 MB resident) for nothing.
  if (!camera_ && !HasVideoNode()) return 1;
  // The module is loaded from the application's folder, and its factory creates the camera once;
  // later calls reuse camera_ and skip the device check.
  if (!camera_) {
    module_.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/orvlcamera"));
    using Create = CameraSource* (*)();
    auto create = reinterpret_cast<Create>(module_.resolve("orvl_camera_create"));
    if (!create) {
      std::fprintf(stderr, "orvl: no camera module: %s\n", qPrintable(module_.errorString()));
      return 1;
    }
    camera_.reset(create());
  }
  QString error;
  // Each picture the camera delivers goes through OnCaptured.
  if (!camera_ || !camera_->Start([this](const QImage& image) { OnCaptured(image); }, &error)) return 2;
  capturing_ = true;
  return 0;
}

void QtVideo::StopCapture() {
  // Stops both sources, whichever is running; camera_ stays for the next StartCapture.
  fake_.stop();
  if (camera_) camera_->Stop();
  capturing_ = false;
}

void QtVideo::Release() {
  StopCapture();
  // Destroys the camera object, so the next StartCapture creates another through the module.
  camera_.reset();
}

VideoBytes QtVideo::Format() {
  // Width, height and bits a pixel, little-endian 16-bit each.
  return {kFrameW & 0xFF, kFrameW >> 8, kFrameH & 0xFF, kFrameH >> 8, 24, 0};
}

void QtVideo::Place(const ViewPlace& place) { local_->Place(place); }

void QtVideo::BringToFront() { local_->BringToFront(); }

void QtVideo::OnCaptured(const QImage& image) {
  if (!capturing_) return;
  // A real camera gives 30 frames a second or more; ten are plenty for the table.
  if (lastCaptured_.isValid() && lastCaptured_.elapsed() < 95) return;
  lastCaptured_.start();
  const VideoBytes bmp = ToBmp(image);
  local_->ShowFrame(bmp);
  if (events_) events_->OnFrame(bmp);
  // Spectators watching the table see every picture taken, whatever the links to the players.
  if (viewers_ > 0 && loggedIn_) {
    // A cast body is the bare JPEG, with no slot byte.
    const QByteArray& jpeg = Jpeg(bmp);
    if (!jpeg.isEmpty() && static_cast<std::size_t>(jpeg.size()) <= relay::kMaxFrame) Send(relay::kCast, jpeg);
  }
}

}  // namespace orvl::shell

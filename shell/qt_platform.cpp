/*
 * Implements the platform ports on Qt and POSIX. QtScheduler drives one QTimer per TimerId and a
 * scaled clock. Its Hold runs a nested loop without user input, during which timers are queued in
 * missed_ and socket reads are deferred. QtSocket hooks the scheduler's onHoldEnd and afterTimer
 * so that bytes held back, by a hold or by a full client, are delivered later through Drain.
 * QtSound stores the requested effect and music until an output module is attached, then starts
 * them. The rest wraps dlopen, desktop services, randomness, paths, screen size and a lock file.
 */
#include "qt_platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "client/client.h"
#include "folder_entries.h"
#include "main_window.h"
#include "sound/sound_module.h"

namespace orvl::shell {

std::optional<double> ParseTimeScale(const QByteArray& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // !(v > 0) also rejects NaN; e.g. " 2.5\n" gives 2.5, while "0", "-1" and "abc" give nothing.
  if (!ok || !(v > 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

double TimeScaleFromEnvironment() {
  if (!qEnvironmentVariableIsSet("ORVL_TIME_SCALE")) return 1;
  const QByteArray text = qgetenv("ORVL_TIME_SCALE");
  if (auto scale = ParseTimeScale(text)) return *scale;
  std::fprintf(stderr, "orvl: ORVL_TIME_SCALE=%s is not a positive number; real time is used\n",
               text.constData());
  return 1;
}

// A scale that is not positive and finite falls back to real time.
QtScheduler::QtScheduler(double scale) : scale_(scale > 0 && std::isfinite(scale) ? scale : 1) {
  clock_.start();
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    auto& t = timers_[i];
    t = std::make_unique<QTimer>();
    t->setTimerType(Qt::PreciseTimer);
    const auto id = static_cast<TimerId>(i);
    QObject::connect(t.get(), &QTimer::timeout, [this, id] {
      // A hold stops everything but painting; the timer fires when it ends.
      if (Holding()) {
        // Recorded once, even if a repeating timer comes due several times during the hold.
        if (std::find(missed_.begin(), missed_.end(), id) == missed_.end()) missed_.push_back(id);
        return;
      }
      Fire(id);
    });
  }
}

void QtScheduler::Fire(TimerId id) {
  if (!client) return;
  client->OnTimer(id);
  if (afterTimer) afterTimer();
}

void QtScheduler::SetScale(double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return;
  // Now() is rebased before the scale changes, so the clock goes on without a jump. E.g. at Now()
  // = 10 s, going from scale 1 to 4, one real second later Now() is 10 + 1 * 4 = 14.
  base_ = Now();
  mark_ = clock_.nsecsElapsed();
  scale_ = scale;
}

int QtScheduler::RealMs(double ms) const {
  // E.g. 1000 ms at scale 4 gives 250 real ms; the clamp keeps the int conversion in range.
  return static_cast<int>(std::clamp(std::round(ms / scale_), 0.0, 2e9));
}

// E.g. at scale 1000, 300 ms rounds to 0 and is started as 1; a requested 0 or less is started as
// 0.
void QtScheduler::StartTimer(TimerId id, int ms) {
  // A period that scales below a millisecond stays one: a 0 ms timer would spin.
  timers_.at(static_cast<std::size_t>(id))->start(ms > 0 ? std::max(1, RealMs(ms)) : 0);
}

void QtScheduler::StopTimer(TimerId id) { timers_.at(static_cast<std::size_t>(id))->stop(); }

bool QtScheduler::IsTimerRunning(TimerId id) {
  return timers_.at(static_cast<std::size_t>(id))->isActive();
}

// Unlike Hold, this nested loop also handles user input while it waits.
void QtScheduler::WaitWithEvents(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(RealMs(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

void QtScheduler::Hold(double seconds) {
  // holding_ counts nested holds; only the outermost one, as it ends, runs onHoldEnd and replays
  // missed timers.
  ++holding_;
  QEventLoop loop;
  QTimer::singleShot(RealMs(seconds * 1000), &loop, &QEventLoop::quit);
  // User input stays queued until the hold ends; timers and the socket still wake, but their
  // handlers defer.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (--holding_ > 0) return;
  if (onHoldEnd) onHoldEnd();
  if (missed_.empty()) return;
  // After the handler that held has returned, and only for timers still running.
  QTimer::singleShot(0, timers_.front().get(), [this, missed = std::exchange(missed_, {})] {
    for (TimerId id : missed)
      if (!Holding() && timers_.at(static_cast<std::size_t>(id))->isActive()) Fire(id);
  });
}

namespace {
// What the socket keeps of a burst beyond what the client reads; the kernel keeps the rest.
constexpr qint64 kReadBuffer = 64 * 1024;
}  // namespace

QtSocket::QtSocket(QtScheduler& sched) : sched_(sched) {
  socket_.setReadBufferSize(kReadBuffer);
  QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
    if (sched_.Holding()) {
      deferred_ = true;
      return;
    }
    Drain();
  });
  // Bytes that came during a hold are handled as soon as the handler that held returns,
  // not a polling period later.
  sched_.onHoldEnd = [this] {
    if (deferred_) QTimer::singleShot(0, &socket_, [this] { Drain(); });
  };
  // After each timer the client may have room again; a closed peer is drained even with no bytes,
  // so its close can be reported.
  sched_.afterTimer = [this] {
    if (peerClosed_ || socket_.bytesAvailable() > 0) Drain();
  };
  QObject::connect(&socket_, &QTcpSocket::disconnected, [this] {
    // A socket the client closes itself has nothing more to give (a reconnection closes
    // the old link: what it still held is resent after the tag the client names).
    if (closing_) return;
    // What the socket still buffers moves to unread_, since the client may take it over several
    // Drains.
    unread_ += socket_.readAll();
    peerClosed_ = true;
    if (sched_.Holding())
      deferred_ = true;
    else
      Drain();
  });
}

// Takes at most ReceiveRoom bytes, first from unread_ and then from the socket: with room 100 and
// 30 bytes in unread_, those 30 go first, then up to 70 from the socket. The close is reported
// only once unread_ is empty, and peerClosed_ is cleared before it so the report comes once.
void QtSocket::Drain() {
  if (sched_.Holding() || !client) return;  // the hold's end drains
  deferred_ = false;
  const qint64 room = static_cast<qint64>(client->ReceiveRoom());
  QByteArray bytes = unread_.left(room);
  unread_.remove(0, bytes.size());
  if (bytes.size() < room && socket_.isOpen()) bytes += socket_.read(room - bytes.size());
  if (!bytes.isEmpty())
    client->OnSocketData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
  if (peerClosed_ && unread_.isEmpty()) {
    peerClosed_ = false;
    client->OnSocketClosed();
  }
}

void QtSocket::SetRemote(const std::string& host, std::uint16_t port) {
  host_ = QString::fromStdString(host);
  port_ = port;
}

void QtSocket::Connect() {
  // A new connection forgets what an earlier link left unread.
  unread_.clear();
  peerClosed_ = false;
  socket_.connectToHost(host_, port_);
}

void QtSocket::Close() {
  unread_.clear();
  peerClosed_ = false;
  // closing_ is set around abort so that a disconnected signal raised within it is ignored and the
  // client gets no OnSocketClosed for its own close.
  closing_ = true;
  socket_.abort();
  closing_ = false;
}

SocketState QtSocket::State() {
  if (peerClosed_) return SocketState::Connected;  // until its last bytes are read
  switch (socket_.state()) {
    case QAbstractSocket::ConnectedState: return SocketState::Connected;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: return SocketState::Connecting;
    case QAbstractSocket::ClosingState: return SocketState::Closing;
    default: return SocketState::Closed;
  }
}

void QtSocket::Send(std::span<const std::uint8_t> bytes) {
  socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

namespace {
QUrl FileUrl(const std::filesystem::path& p) {
  return QUrl::fromLocalFile(QString::fromStdString(p.string()));
}
}  // namespace

QtSound::QtSound() = default;
QtSound::~QtSound() = default;

namespace {
// E.g. 150 gives 1.0 and 40 gives 0.4.
double Volume(int volume) { return std::clamp(volume, 0, 100) / 100.0; }
}  // namespace

// Any one sign is enough: a server named in the environment, the native socket under the runtime
// folder (an error while checking counts as absent), or an entry like pcmC0D0p; pcmC0D0c does not
// match.
bool HasSoundOutput(const SoundPlaces& where) {
  if (!where.pulseServer.isEmpty()) return true;
  std::error_code ec;
  if (!where.runtimeDir.isEmpty() &&
      std::filesystem::exists(where.runtimeDir.toStdString() + "/pulse/native", ec))
    return true;
  // ALSA names playback devices pcmC<card>D<device>p.
  return HasEntry(where.devices.toStdString(),
                  [](const std::string& name) { return name.rfind("pcmC", 0) == 0 && name.back() == 'p'; });
}

void QtSound::Play(const std::filesystem::path& wav, bool loop, int volume) {
  // A missing file is a sound that is not there, not an error worth a word.
  effect_ = std::filesystem::exists(wav) ? Voice{FileUrl(wav), loop, Volume(volume)} : Voice{};
  LoadWhenAnOutputShows();
  if (!output_) return;
  if (effect_.wav.isEmpty())
    output_->Stop();
  else
    output_->Play(effect_.wav, effect_.loop, effect_.volume);
}

void QtSound::Stop() {
  effect_ = {};
  if (output_) output_->Stop();
}

void QtSound::SetVolume(int volume) {
  effect_.volume = Volume(volume);
  if (output_) output_->SetVolume(effect_.volume);
}

void QtSound::PlayMusic(const std::filesystem::path& wav, int volume) {
  // Unlike Play, a missing file leaves the current music playing.
  if (!std::filesystem::exists(wav)) return;
  music_ = {FileUrl(wav), true, Volume(volume)};
  LoadWhenAnOutputShows();
  if (output_) output_->PlayMusic(music_.wav, music_.volume);
}

void QtSound::StopMusic() {
  music_ = {};
  if (output_) output_->StopMusic();
}

void QtSound::LoadWhenAnOutputShows() {
  // Each sound asks; the folders are read again only every few seconds.
  if (!waiting_ || looked_.elapsed() < 5000) return;
  // The 5-second wait restarts before the check, so a failed look also waits 5 seconds.
  looked_.start();
  if (HasSoundOutput()) Load();
}

void QtSound::Load() {
  // Loading is tried once, whether or not the module resolves. With no output, waiting_ is set
  // instead, and the message is printed only the first time.
  if (tried_) return;
  if (!HasSoundOutput()) {
    if (!waiting_) std::fprintf(stderr, "orvl: no sound output: the table is silent until one shows up\n");
    waiting_ = true;
    looked_.start();
    return;
  }
  waiting_ = false;
  tried_ = true;
  module_.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/orvlsound"));
  module_.setLoadHints(QLibrary::PreventUnloadHint);
  using Create = SoundOutput* (*)();
  // resolve loads the library when needed; a missing library and a missing symbol both give null,
  // and errorString tells which.
  auto create = reinterpret_cast<Create>(module_.resolve("orvl_sound_create"));
  if (!create) {
    std::fprintf(stderr, "orvl: no sound module: %s\n", qPrintable(module_.errorString()));
    return;
  }
  Attach(std::unique_ptr<SoundOutput>(create()));
}

void QtSound::Attach(std::unique_ptr<SoundOutput> output) {
  // Even a null output counts as tried; otherwise the stored effect and music start at once.
  tried_ = true;
  output_ = std::move(output);
  if (!output_) return;
  if (!effect_.wav.isEmpty()) output_->Play(effect_.wav, effect_.loop, effect_.volume);
  if (!music_.wav.isEmpty()) output_->PlayMusic(music_.wav, music_.volume);
}

DlPropsLoader::~DlPropsLoader() {
  if (handle_) dlclose(handle_);
}

bool DlPropsLoader::FilesPresent() {
  const auto dir = folder_ / "plugin" / "tools";
  // False as soon as any of the three files is missing from plugin/tools.
  for (const char* f : {"Varnel.so", "QMSHOW.dat", "Pellix.dat"})
    if (!std::filesystem::exists(dir / f)) return false;
  return true;
}

std::unique_ptr<Varnel> DlPropsLoader::Create() {
  // The library is opened once and kept until destruction; each Create asks its factory for a new
  // object. RTLD_NOW makes unresolved symbols fail at dlopen, not at first use.
  if (!handle_) {
    const auto lib = folder_ / "plugin" / "tools" / "Varnel.so";
    handle_ = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return nullptr;
  }
  using Factory = Varnel* (*)();
  auto make = reinterpret_cast<Factory>(dlsym(handle_, "orvl_create_varnel"));
  if (!make) return nullptr;
  return std::unique_ptr<Varnel>(make());
}

void QtWeb::Navigate(WebPanel panel, const std::string& url) {
  if (window) window->NavigatePanel(panel, QString::fromStdString(url));
}

void QtWeb::SetVisible(WebPanel panel, bool visible) {
  if (window) window->ShowPanel(panel, visible);
}

void QtWeb::OpenExternal(const std::string& urlOrFolder) {
  QString s = QString::fromStdString(urlOrFolder);
  // An absolute path opens as a local file or folder; anything else is parsed as a URL.
  QUrl url = QDir::isAbsolutePath(s) ? QUrl::fromLocalFile(s) : QUrl(s);
  QDesktopServices::openUrl(url);
}

double QtRandom::Next() { return QRandomGenerator::global()->generateDouble(); }

// Whole seconds since local midnight, 0 to 86399.
int QtSystem::SecondsOfDay() { return QTime::currentTime().msecsSinceStartOfDay() / 1000; }

std::filesystem::path QtSystem::UserFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // With no writable data location the path is empty.
  if (base.isEmpty()) return {};
  return std::filesystem::path(base.toStdString()) / "orvl";
}

bool QtSystem::IsWritable(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK) == 0;
}

int QtSystem::ScreenWidth() {
  auto* s = QGuiApplication::primaryScreen();
  // With no primary screen, 1024 by 768 is assumed.
  return s ? s->size().width() : 1024;
}

int QtSystem::ScreenHeight() {
  auto* s = QGuiApplication::primaryScreen();
  return s ? s->size().height() : 768;
}

bool QtSystem::AcquireInstanceLock(const std::filesystem::path& folder) {
  lock_ = std::make_unique<QLockFile>(QString::fromStdString((folder / "orvl.lock").string()));
  // A stale time of 0 turns off staleness by age, and tryLock(0) returns at once; the lock is held
  // while lock_ lives.
  lock_->setStaleLockTime(0);
  return lock_->tryLock(0);
}

}  // namespace orvl::shell

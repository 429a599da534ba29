/*
 * Runs the client without a person, each part switched on by its own environment variable.
 * SceneDumper installs handlers that write the signal number as one byte into a socket pair; a
 * notifier reads it in the Qt event loop, so the dump or close work runs outside the signal
 * handler. InputScript reads orders from a non-blocking pipe, splits them into lines and plays
 * each as synthetic Qt mouse and key events on the table or the focused widget. Its "dump" order
 * calls the same WriteNow that SIGUSR1 uses.
 */
#include "headless.h"
#include "table_widget.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSaveFile>
#include <csignal>
#include <cstdio>

namespace orvl::shell {

namespace {
// Shared by the handler and the notifier: the handler writes to end 0 and the notifier reads end
// 1; both stay -1 until socketpair succeeds.
int signalPipe[2] = {-1, -1};

// Does only a single write(), which may be called from a signal handler; the byte carries the
// signal number.
void OnSignal(int sig) {
  char c = static_cast<char>(sig);
  [[maybe_unused]] auto n = ::write(signalPipe[0], &c, 1);
}
}  // namespace

// Only the exact value "1" counts; "true" or "yes" leave the client attended.
bool Headless() { return qEnvironmentVariable("ORVL_HEADLESS") == QLatin1String("1"); }

// Returns an empty function when the folder is unset. For hand 3 it writes FOLDER/hand-3.txt,
// truncating any earlier file of that number.
std::function<void()> HandEndDumper(std::function<std::string()> dump, std::function<int()> hand) {
  const QString folder = qEnvironmentVariable("ORVL_HAND_DUMPS");
  if (folder.isEmpty()) return {};
  return [folder, dump = std::move(dump), hand = std::move(hand)] {
    QDir().mkpath(folder);
    QFile out(QDir(folder).filePath(QStringLiteral("hand-%1.txt").arg(hand())));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(QByteArray::fromStdString(dump()));
  };
}

SceneDumper::SceneDumper(std::function<std::string()> dump, std::function<void()> close)
    : dump_(std::move(dump)),
      close_(std::move(close)),
      file_(qEnvironmentVariable("ORVL_SCENE_DUMP")) {
  // If the pair cannot be made, no notifier exists and no handler is installed, so the signals
  // keep their default actions.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char c = 0;
    // Any byte other than SIGUSR1, that is SIGTERM or SIGINT, goes to close_.
    if (::read(signalPipe[1], &c, 1) != 1) return;
    if (c == SIGUSR1) {
      WriteNow();
    } else if (close_) {
      close_();
    }
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Slow system calls that the signals interrupt in the main thread are restarted instead of
  // failing with EINTR.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGUSR1, SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);
}

void SceneDumper::WriteNow() {
  // Without ORVL_SCENE_DUMP both SIGUSR1 and the "dump" order do nothing.
  if (file_.isEmpty()) return;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader never
  // sees a half-written dump.
  QSaveFile out(file_);
  if (!out.open(QIODevice::WriteOnly)) return;
  out.write(QByteArray::fromStdString(dump_()));
  out.commit();
}

InputScript::InputScript(QWidget& table, SceneDumper& dumper) : table_(table), dumper_(dumper) {
  const QByteArray path = qgetenv("ORVL_INPUT");
  if (path.isEmpty()) return;
  // Read and write, so the pipe never reads as ended while no writer has it open.
  fd_ = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // The client carries on without a script.
  if (fd_ < 0) {
    std::fprintf(stderr, "orvl: cannot open the input script %s\n", path.constData());
    return;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadOrders(); });
}

InputScript::~InputScript() {
  if (fd_ >= 0) ::close(fd_);
}

// Drains the non-blocking pipe until read returns 0 or -1 (no more data). A partial line waits in
// pending_: "click 10 2" followed by "0\n" plays as "click 10 20".
void InputScript::ReadOrders() {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) break;
    pending_.append(buf, static_cast<int>(n));
  }
  // trimmed() also drops a trailing '\r', and blank lines are skipped.
  for (qsizetype nl; (nl = pending_.indexOf('\n')) >= 0;) {
    const QString order = QString::fromUtf8(pending_.left(nl)).trimmed();
    pending_.remove(0, nl + 1);
    if (!order.isEmpty()) Play(order);
  }
}

// The application's focus widget comes first, then the table window's own focus widget, then the
// window itself.
QWidget* InputScript::KeyTarget() const {
  if (QWidget* w = QApplication::focusWidget()) return w;
  QWidget* top = table_.window();
  return top->focusWidget() ? top->focusWidget() : top;
}

void InputScript::SendKey(int key, const QString& text) {
  QWidget* target = KeyTarget();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  // The target is looked up again, so if the press moved the focus, the release goes to the newly
  // focused widget.
  QApplication::sendEvent(KeyTarget(), &release);
}

void InputScript::Play(const QString& order) {
  // A person works in the active window.
  QWidget* top = table_.window();
  if (!top->isActiveWindow()) {
    top->activateWindow();
    QApplication::processEvents();
  }
  // The verb is the text before the first space; "dump" with no space leaves rest empty.
  const QString verb = order.section(QLatin1Char(' '), 0, 0);
  const QString rest = order.section(QLatin1Char(' '), 1);
  if (verb == QLatin1String("click")) {
    const QStringList xy = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Any count other than two is ignored; a part that is not a number reads as 0.
    if (xy.size() != 2) return;
    // Table coordinates, wherever the table lies in its widget now.
    QPoint at(xy[0].toInt(), xy[1].toInt());
    // Only a TableWidget converts from table coordinates; another widget takes the numbers as its
    // own pixels.
    if (auto* table = dynamic_cast<TableWidget*>(&table_)) at = table->FromTable(at);
    QWidget* w = table_.childAt(at);
    if (!w) w = &table_;
    const QPointF local = w->mapFrom(&table_, at);
    const QPointF global = table_.mapToGlobal(at);
    // Qt moves the focus on a click only for events from the window system.
    if (w->focusPolicy() & Qt::ClickFocus) w->setFocus(Qt::MouseFocusReason);
    // The press reports the left button as held and the release reports no button held.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, local, global, Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  } else if (verb == QLatin1String("type")) {
    // Each code point becomes one Key_unknown press and release carrying that character as its
    // text.
    for (const char32_t ch : rest.toUcs4()) SendKey(Qt::Key_unknown, QString::fromUcs4(&ch, 1));
  } else if (verb == QLatin1String("key")) {
    static const QHash<QString, int> kKeys = {
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Alt"), Qt::Key_Alt},
        {QStringLiteral("Left"), Qt::Key_Left},     {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Space"), Qt::Key_Space},   {QStringLiteral("Tab"), Qt::Key_Tab}};
    int key = kKeys.value(rest, 0);
    // "F5" gives Key_F1 + 4, which is Key_F5; "F13" or "Foo" fall outside 1..12 and send nothing.
    // Names are matched case-sensitively.
    if (!key && rest.startsWith(QLatin1Char('F'))) {
      const int n = rest.mid(1).toInt();
      if (n >= 1 && n <= 12) key = Qt::Key_F1 + n - 1;
    }
    // Only Return carries text ("\r"); every other key is sent with empty text.
    if (key) SendKey(key, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
  } else if (verb == QLatin1String("dump")) {
    dumper_.WriteNow();
  } else {
    std::fprintf(stderr, "orvl: unknown input order: %s\n", order.toUtf8().constData());
  }
}

}  // namespace orvl::shell

#include "headless.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <csignal>

namespace orvl::shell {

namespace {
int signalPipe[2] = {-1, -1};

void OnSignal(int sig) {
  char c = static_cast<char>(sig);
  [[maybe_unused]] auto n = ::write(signalPipe[0], &c, 1);
}
}  // namespace

bool Headless() { return qEnvironmentVariable("ORVL_HEADLESS") == QLatin1String("1"); }

SceneDumper::SceneDumper(std::function<std::string()> dump, std::function<void()> close)
    : dump_(std::move(dump)),
      close_(std::move(close)),
      file_(qEnvironmentVariable("ORVL_SCENE_DUMP")) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char c = 0;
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
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGUSR1, SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);
}

void SceneDumper::WriteNow() {
  if (file_.isEmpty()) return;
  QSaveFile out(file_);
  if (!out.open(QIODevice::WriteOnly)) return;
  out.write(QByteArray::fromStdString(dump_()));
  out.commit();
}

}  // namespace orvl::shell

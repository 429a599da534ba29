#include "headless.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <csignal>

namespace orvl::shell {

namespace {
int signalPipe[2] = {-1, -1};

void OnSigUsr1(int) {
  char c = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[0], &c, 1);
}
}  // namespace

bool Headless() { return qEnvironmentVariable("ORVL_HEADLESS") == QLatin1String("1"); }

SceneDumper::SceneDumper(std::function<std::string()> dump)
    : dump_(std::move(dump)), file_(qEnvironmentVariable("ORVL_SCENE_DUMP")) {
  if (file_.isEmpty()) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char c;
    [[maybe_unused]] auto n = ::read(signalPipe[1], &c, 1);
    WriteNow();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSigUsr1;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
}

void SceneDumper::WriteNow() {
  if (file_.isEmpty()) return;
  QSaveFile out(file_);
  if (!out.open(QIODevice::WriteOnly)) return;
  out.write(QByteArray::fromStdString(dump_()));
  out.commit();
}

}  // namespace orvl::shell

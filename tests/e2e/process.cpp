#include "e2e/process.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace orvl::e2e {

Process::~Process() {
  if (Running()) {
    Kill();
    Wait(std::chrono::seconds(5));
  }
  // The group outlives its first program when that ended on its own and left a child.
  ::kill(-pid(), SIGKILL);
  const std::string report = SanitizerReport(Output());
  if (!report.empty()) ADD_FAILURE() << "a sanitizer reported in the output of pid " << pid() << ":\n" << report;
}

std::string SanitizerReport(const std::string& output) {
  // "==123==ERROR: AddressSanitizer: ...", "==123==ERROR: LeakSanitizer: ...", and
  // "file.cpp:12:5: runtime error: ..." from UndefinedBehaviorSanitizer.
  std::size_t first = std::string::npos;
  for (const char* mark : {"==ERROR: AddressSanitizer", "==ERROR: LeakSanitizer",
                           "==ERROR: UndefinedBehaviorSanitizer", "==WARNING: AddressSanitizer",
                           ": runtime error: "})
    first = std::min(first, output.find(mark));
  if (first == std::string::npos) return {};
  const auto line = output.rfind('\n', first);
  return output.substr(line == std::string::npos ? 0 : line + 1);
}

std::filesystem::path GameDir() { return ORVL_E2E_GAME_DIR; }

namespace {

// Each client's folder is a copy of the program folder (tens of megabytes): the folders of a
// test program go when it ends, and stay for a look when one of its tests failed.
class TempDirs : public ::testing::Environment {
 public:
  void Add(const std::filesystem::path& dir) {
    std::lock_guard lock(mutex_);
    dirs_.push_back(dir);
  }
  void TearDown() override {
    if (::testing::UnitTest::GetInstance()->failed_test_count() > 0) return;
    std::lock_guard lock(mutex_);
    std::error_code ec;
    for (const auto& dir : dirs_) std::filesystem::remove_all(dir, ec);
    dirs_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::filesystem::path> dirs_;
};

TempDirs& TempDirsOfThisProgram() {
  static auto* dirs = static_cast<TempDirs*>(::testing::AddGlobalTestEnvironment(new TempDirs));
  return *dirs;
}
// Registered before the tests run, as gtest asks of its environments.
[[maybe_unused]] const TempDirs& kRegistered = TempDirsOfThisProgram();

}  // namespace

std::filesystem::path TempDir(const std::string& tag) {
  static std::atomic<int> serial{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("orvl-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TempDirsOfThisProgram().Add(dir);
  return dir;
}

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

}  // namespace orvl::e2e

#pragma once
// Real programs started from tests: output captured to files, waits bounded in time.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvl::e2e {

class Process {
 public:
  Process(std::filesystem::path program, std::vector<std::string> args,
          std::map<std::string, std::string> env = {}, std::filesystem::path workDir = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Exit code once it has ended (a signal gives 128 + the signal), or nullopt on timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();
  void Signal(int sig);
  void Kill();
  // Writes to the program's standard input.
  void Write(const std::string& text);
  std::string Output() const;  // stdout and stderr together, as written so far
  // Waits until the output contains `text`.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::optional<int> status_;
  std::filesystem::path log_;
};

// The build's program folder layout.
std::filesystem::path GameDir();
// A fresh folder under the system's temporary folder.
std::filesystem::path TempDir(const std::string& tag);
// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();
std::string ReadFile(const std::filesystem::path& p);

}  // namespace orvl::e2e

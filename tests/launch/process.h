#pragma once
// A real program started by a test or a benchmark: its own process group, standard output
// and error captured together as they are written, standard input a pipe, waits bounded in
// time. Nothing here knows orvl; the end-to-end tests, the server's load test and the
// start-up benchmark share it.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace orvl::launch {

class Process {
 public:
  // `env` adds to or replaces variables of this process's environment.
  Process(std::filesystem::path program, std::vector<std::string> args,
          std::map<std::string, std::string> env = {}, std::filesystem::path workDir = {});
  // Kills what still runs of the process group.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Exit code once it has ended (a signal gives 128 + the signal), or nullopt on timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();
  // To the process itself.
  void Signal(int sig);
  // SIGKILL to the whole process group: whatever the program started goes too.
  void Kill();
  // SIGTERM, then Kill once `grace` has passed; the exit code.
  std::optional<int> Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
  // Writes to the program's standard input.
  void Write(const std::string& text);

  // Standard output and error together, as written so far; all of it once Wait or Running
  // has seen the end.
  std::string Output() const;
  // Waits until the output contains `text`.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
  // Waits for the next whole line (after those an earlier call took) that matches `re`:
  // its first capture group, or the line. nullopt when the time runs out or the output
  // ends first. Wakes the moment the line is written, so it can time a start-up.
  std::optional<std::string> WaitForLine(const std::regex& re, std::chrono::milliseconds timeout);

  pid_t pid() const { return pid_; }

 private:
  void Read();

  pid_t pid_ = -1;
  int stdin_ = -1, out_ = -1, wake_[2] = {-1, -1};
  std::optional<int> status_;
  mutable std::mutex mutex_;
  std::condition_variable grew_;
  std::string output_;
  bool outputEnded_ = false;
  std::size_t linesTaken_ = 0;  // offset in output_ after the last line WaitForLine took
  std::thread reader_;
};

std::string ReadFile(const std::filesystem::path& p);

}  // namespace orvl::launch

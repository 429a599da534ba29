#include "launch/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace orvl::launch {

Process::Process(std::filesystem::path program, std::vector<std::string> args,
                 std::map<std::string, std::string> env, std::filesystem::path workDir) {
  // Writing to the standard input of a program that has just ended must fail the write,
  // not end the test.
  static std::once_flag noSigpipe;
  std::call_once(noSigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    if (!env.count(kv.substr(0, kv.find('=')))) envs.push_back(kv);
  }
  for (auto& [k, v] : env) envs.push_back(k + "=" + v);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Close-on-exec, so that one program never holds another's pipes open.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here: other threads of the parent may hold locks.
    ::setpgid(0, 0);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // Also here, so that a Kill right after the start reaches the group.
  ::setpgid(pid_, pid_);
  ::close(in[0]);
  ::close(out[1]);
  stdin_ = in[1];
  out_ = out[0];
  reader_ = std::thread([this] { Read(); });
}

Process::~Process() {
  if (Running()) {
    Kill();
    Wait(std::chrono::seconds(5));
  }
  // A grandchild may still hold the output open: the reader stops all the same.
  [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
  reader_.join();
  for (int fd : {stdin_, out_, wake_[0], wake_[1]})
    if (fd >= 0) ::close(fd);
}

void Process::Read() {
  char chunk[4096];
  for (;;) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) return;
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (n <= 0) break;
    output_.append(chunk, static_cast<std::size_t>(n));
    grew_.notify_all();
  }
  std::lock_guard lock(mutex_);
  outputEnded_ = true;
  grew_.notify_all();
}

bool Process::Running() {
  if (status_) return false;
  int st = 0;
  const pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    // What it wrote last may still be in the pipe: read it before anyone looks. A program
    // it started may hold the pipe open, so the wait is bounded.
    std::unique_lock lock(mutex_);
    grew_.wait_for(lock, std::chrono::seconds(2), [this] { return outputEnded_; });
    return false;
  }
  return r == 0;
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

void Process::Signal(int sig) {
  if (Running()) ::kill(pid_, sig);
}

void Process::Kill() {
  if (Running()) ::kill(-pid_, SIGKILL);
}

std::optional<int> Process::Stop(std::chrono::milliseconds grace) {
  Signal(SIGTERM);
  if (auto code = Wait(grace)) return code;
  Kill();
  return Wait(std::chrono::seconds(5));
}

void Process::Write(const std::string& text) {
  std::size_t done = 0;
  while (stdin_ >= 0 && done < text.size()) {
    const ssize_t n = ::write(stdin_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string Process::Output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

bool Process::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return grew_.wait_for(lock, timeout, [&] {
    return output_.find(text) != std::string::npos || outputEnded_;
  }) && output_.find(text) != std::string::npos;
}

std::optional<std::string> Process::WaitForLine(const std::regex& re,
                                                std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    for (std::size_t nl; (nl = output_.find('\n', linesTaken_)) != std::string::npos;) {
      const std::string line = output_.substr(linesTaken_, nl - linesTaken_);
      linesTaken_ = nl + 1;
      std::smatch m;
      if (std::regex_search(line, m, re)) return m.size() > 1 ? m[1].str() : line;
    }
    if (outputEnded_) return std::nullopt;
    if (grew_.wait_until(lock, end) == std::cv_status::timeout &&
        output_.find('\n', linesTaken_) == std::string::npos)
      return std::nullopt;
  }
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace orvl::launch

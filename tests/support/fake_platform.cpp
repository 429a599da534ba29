/*
 * Gives the fake platform its working parts: a virtual clock that fires timers and outside
 * arrivals in time order, and after each timer feeds the client as many waiting socket bytes as it
 * can take. The socket cuts what was sent into whole frames, each FakeSystem owns a fresh
 * temporary folder, and the test client starts connected and can dump its scene. Time moves only
 * when a test advances or holds it, and an arrival or timer that ends the client stops the run.
 */
#include "support/fake_platform.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

namespace orvl::test {

TestClient::~TestClient() {
  const char* dir = std::getenv("ORVL_TEST_SCENE_DUMPS");
  if (!dir || !client) return;
  // One file per client a test made, named after the test: two runs compare file by file.
  static std::map<std::string, int> seen;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  // Parameterised test names hold '/', which would name a folder.
  for (auto& ch : name)
    if (ch == '/') ch = '_';
  std::ofstream out(std::string(dir) + "/" + name + "." + std::to_string(seen[name]++));
  out << client->scene.Dump() << "\n--\n" << client->StateDump() << "\n";
}

void FakeScheduler::StartTimer(TimerId id, int ms) {
  auto& t = timers_[id];
  t.ms = ms;
  // Due in seconds: 500 ms started at 1000.0 is due at 1000.5; order breaks ties between equal
  // dues.
  t.due = now + ms / 1000.0;
  t.running = true;
  t.order = nextOrder_++;
}

void FakeScheduler::StopTimer(TimerId id) { timers_[id].running = false; }

bool FakeScheduler::IsTimerRunning(TimerId id) {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second.running;
}

bool FakeScheduler::Arrivals(double end) {
  while (!arrivals_.empty() && arrivals_.begin()->first <= end) {
    // Taken out before it runs, so an arrival may schedule further ones; an arrival already
    // overdue leaves the clock where it is.
    auto node = arrivals_.extract(arrivals_.begin());
    if (node.key() > now) now = node.key();
    node.mapped()();
    if (client && client->Ended()) return false;
  }
  return true;
}

void FakeScheduler::Hold(double seconds) {
  const double end = now + seconds;
  Arrivals(end);
  if (end > now) now = end;
  // Counts the seconds asked for, even when an arrival ends the client early.
  held += seconds;
}

void FakeScheduler::Advance(double seconds) {
  const double end = now + seconds;
  for (;;) {
    // The earliest due timer; ties go to the one started first.
    TimerId next{};
    double due = std::numeric_limits<double>::infinity();
    std::uint64_t order = 0;
    for (auto& [id, t] : timers_) {
      if (!t.running || t.due > end) continue;
      if (t.due < due || (t.due == due && t.order < order)) {
        next = id;
        due = t.due;
        order = t.order;
      }
    }
    // An outside arrival due before that timer happens first; it may change the timers.
    if (!arrivals_.empty() && arrivals_.begin()->first <= std::min(due, end)) {
      if (!Arrivals(arrivals_.begin()->first)) break;
      continue;
    }
    if (due == std::numeric_limits<double>::infinity()) break;
    if (due > now) now = due;
    auto& t = timers_[next];
    // Rescheduled from its own due time: a 50 ms timer due at 1000.05 is due next at 1000.10, so a
    // long Advance fires every period in turn.
    t.due = now + t.ms / 1000.0;
    if (client) client->OnTimer(next);
    if (client && client->Ended()) break;
    ReadInbound();
  }
  if (end > now) now = end;
}

void FakeScheduler::ReadInbound() {
  if (!client || !socket || client->Ended() || socket->inbound.empty()) return;
  // The client takes at most its receive room; the rest stays for a later timer, and zero room
  // reads nothing.
  const std::size_t n = std::min(socket->inbound.size(), client->ReceiveRoom());
  if (n == 0) return;
  std::vector<std::uint8_t> chunk(socket->inbound.begin(),
                                  socket->inbound.begin() + static_cast<std::ptrdiff_t>(n));
  socket->inbound.erase(socket->inbound.begin(), socket->inbound.begin() + static_cast<std::ptrdiff_t>(n));
  client->OnSocketData(chunk);
}

std::vector<wire::Frame> FakeSocket::Frames() const {
  std::vector<wire::Frame> out;
  // A trailing partial frame is left out.
  for (std::size_t at = 0; at + wire::kFrameSize <= raw.size(); at += wire::kFrameSize) {
    wire::Frame f;
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(at), wire::kFrameSize, f.begin());
    out.push_back(f);
  }
  return out;
}

FakeSystem::FakeSystem() {
  static std::atomic<int> serial{0};
  // The process id and a serial keep folders apart across fixtures and across test processes.
  folder = std::filesystem::temp_directory_path() /
           ("orvl-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(folder);
  userFolder = folder.string() + "-user";
}

FakeSystem::~FakeSystem() {
  // An error code, so a failed removal never throws from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::remove_all(userFolder, ec);
}

std::string TestClient::PlayerLine(const std::string& account, int robot) {
  return account + "$secret$127.0.0.1$4000$Test Room$0$$0$$$" + std::to_string(robot) +
         "$Lobby$Table$0$0$";
}

void TestClient::StartConnected(const std::string& line) {
  // Connect then reports connected at once, not connecting.
  fake.socket.autoConnect = true;
  client->Startup(line);
  // Tests look at what the table plays; the start-up loop has tests of its own.
  fake.sound.played.clear();
  fake.sound.paths.clear();
}

}  // namespace orvl::test

// orvl-server at its limits, as the real program: the descriptor limit reached, one host
// holding links without logging in, and a guesser of credentials.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "launch/process.h"
#include "net_client.h"

namespace orvl::server {
namespace {

using namespace orvl::server::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// orvl-server with its own descriptor limit; `inherited` open descriptors it starts with
// eat into that limit.
class Child {
 public:
  Child(int fdLimit, int inherited) {
    dir_ = std::filesystem::temp_directory_path() / ("orvl-limits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "accounts.txt") << "player g1 right-one userid=1\nplayer g2 right-two userid=2\n";
    // The shell opens the descriptors and sets the limit, then becomes the server.
    const std::string script = "for i in $(seq " + std::to_string(inherited) + "); do exec {f}</dev/null; done; ulimit -n " +
                               std::to_string(fdLimit) + " && exec \"$0\" \"$@\"";
    process_ = std::make_unique<launch::Process>(
        "/bin/bash", std::vector<std::string>{"-c", script, ORVL_SERVER_BINARY, "--port", "0", "--accounts",
                                              (dir_ / "accounts.txt").string(), "--robots", "3", "--verbose"});
    if (auto p = process_->WaitForLine(std::regex("listening on [0-9.]+:([0-9]+)"), 20s)) port = std::stoi(*p);
  }
  ~Child() {
    process_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Seconds of processor time the server has used.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(process_->pid()) + "/stat");
    std::string s((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream rest(s.substr(s.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  std::string Output() const { return process_->Output(); }

  int port = 0;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<launch::Process> process_;
};

bool LogsIn(int port, const char* from, const std::string& account, const std::string& credential,
            int timeoutMs = 3000) {
  NetClient c;
  if (!c.Connect(port, from) || !c.Send(LoginFrame(account, credential))) return false;
  auto r = c.Next(timeoutMs);
  return r && Num(*r) == 18 && V(*r, 3) == 1;
}

TEST(ServerLimits, DescriptorLimitReachedWithoutSpinning) {
  // 64 descriptors, 40 of them taken before the first link: accepting fails long before the
  // server's own link cap.
  Child server(64, 40);
  ASSERT_GT(server.port, 0) << server.Output();
  std::vector<std::unique_ptr<NetClient>> idle;
  for (int host = 10; host < 20; ++host)
    for (int i = 0; i < 6; ++i) {
      idle.push_back(std::make_unique<NetClient>());
      const std::string from = "127.0.0." + std::to_string(host);
      idle.back()->Connect(server.port, from.c_str());
    }
  std::this_thread::sleep_for(500ms);
  const double before = server.CpuSeconds();
  std::this_thread::sleep_for(3s);
  EXPECT_LT(server.CpuSeconds() - before, 0.5) << "the server spins on a full descriptor table";
  EXPECT_NE(server.Output().find("cannot accept a link"), std::string::npos) << server.Output();
  // Once the idle links are gone, logins work again.
  idle.clear();
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(LogsIn(server.port, "127.0.0.2", "g1", "right-one", 5000)) << server.Output();
}

TEST(ServerLimits, OneHostCannotLockEveryoneOut) {
  Child server(4096, 0);
  ASSERT_GT(server.port, 0) << server.Output();
  std::vector<std::unique_ptr<NetClient>> flood;
  for (int i = 0; i < 40; ++i) {
    flood.push_back(std::make_unique<NetClient>());
    flood.back()->Connect(server.port, "127.0.0.1");
  }
  int refused = 0;
  for (auto& c : flood) refused += c->ClosedWithin(100) ? 1 : 0;
  EXPECT_EQ(refused, 40 - 16) << "links from one host that have not logged in are limited";
  EXPECT_TRUE(LogsIn(server.port, "127.0.0.2", "g1", "right-one"));
}

TEST(ServerLimits, GuessingACredentialCostsTime) {
  Child server(4096, 0);
  ASSERT_GT(server.port, 0) << server.Output();
  std::vector<double> waits;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = Clock::now();
    EXPECT_FALSE(LogsIn(server.port, "127.0.0.1", "g1", "guess-" + std::to_string(i), 10000));
    waits.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  // 250 ms after the first failure, then doubling.
  EXPECT_LT(waits[0], 0.2);
  EXPECT_GE(waits[2], 0.45);
  EXPECT_GE(waits[4], 1.9);
  // The account is slowed from every address; another account from another address is not.
  const auto t0 = Clock::now();
  EXPECT_TRUE(LogsIn(server.port, "127.0.0.3", "g1", "right-one", 10000));
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - t0).count(), 3.9);
  const auto t1 = Clock::now();
  EXPECT_TRUE(LogsIn(server.port, "127.0.0.4", "g2", "right-two"));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t1).count(), 0.2);
  EXPECT_EQ(server.Output().find("guess-"), std::string::npos) << "a credential reached the log";
}

}  // namespace
}  // namespace orvl::server

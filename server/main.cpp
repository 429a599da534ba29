// orvl-server: the development game server. Serves tables on the network, or simulates
// robot hands in memory with --simulate.
#include <asio.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/accounts.h"
#include "net/server.h"
#include "sim/sim.h"

namespace {

using orvl::server::ServerOptions;

bool ParseNumber(const char* s, long long min, long long max, long long& out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (!s[0] || *end || v < min || v > max) return false;
  out = v;
  return true;
}

// A positive, finite number such as 10 or 2.5.
bool ParseScale(const char* s, double& out) {
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (!s[0] || *end || !(v > 0) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: orvl-server --port P (--accounts FILE | --demo-accounts DIR) [--bind ADDR]\n"
               "         [--robots N] [--turn-seconds S] [--robot-tables N] [--robot-ms MS]\n"
               "         [--start-seconds S] [--continue-seconds S] [--reconnect-seconds S]\n"
               "         [--hands N] [--stake B] [--fee PERCENT] [--cap C] [--min-coins C]\n"
               "         [--dice-doubling] [--wealth-multiple] [--leave-ends-game]\n"
               "         [--timeout-limit N] [--ad-text TEXT] [--pace FPS] [--grace-ms MS]\n"
               "         [--time-scale X] [--seed S] [--record FILE] [--verbose]\n"
               "       orvl-server --simulate N [--seed S] [--check]\n");
  return 2;
}

int Simulate(int hands, std::uint64_t seed, bool check) {
  orvl::server::SimOptions so;
  so.hands = hands;
  so.seed = seed;
  so.checkInvariants = check;
  orvl::server::SimResult r = orvl::server::Simulate(so);
  std::printf("hands: %d in %.3f s, %.0f hands per second\n", r.hands, r.seconds,
              r.seconds > 0 ? r.hands / r.seconds : 0.0);
  for (std::size_t k = 1; k < r.byEnd.size(); ++k)
    std::printf("  %-18s %d\n", orvl::server::EndKindName(static_cast<orvl::server::EndKind>(k)), r.byEnd[k]);
  std::printf("  %-18s %d\n", "seven pairs", r.sevenPairs);
  std::printf("  %-18s %d\n", "follow the dealer", r.followDealer);
  std::printf("  %-18s %lld\n", "fees", static_cast<long long>(r.fees));
  std::printf("  %-18s %.1f\n", "discards a hand", r.hands ? static_cast<double>(r.discards) / r.hands : 0.0);
  if (!r.error.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", r.error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions o;
  int simulate = -1;
  bool check = false, havePort = false;
  std::string accountsPath, demoDir;
  auto& rules = o.room.rules;
  rules.robotDelayMs = 700;
  rules.graceMs = 2000;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    long long v = 0;
    const bool hasArg = i + 1 < argc;
    auto num = [&](long long min, long long max) {
      if (!hasArg || !ParseNumber(argv[i + 1], min, max, v)) return false;
      ++i;
      return true;
    };
    auto text = [&](std::string& out) {
      if (!hasArg) return false;
      out = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--simulate") ok = num(0, 100'000'000) && (simulate = static_cast<int>(v), true);
    else if (a == "--seed") ok = num(0, INT64_MAX) && (o.seed = static_cast<std::uint64_t>(v), true);
    else if (a == "--check") check = true;
    else if (a == "--port") ok = num(0, 65535) && (o.port = static_cast<int>(v), havePort = true);
    else if (a == "--bind") ok = text(o.bind);
    else if (a == "--accounts") ok = text(accountsPath);
    else if (a == "--demo-accounts") ok = text(demoDir);
    else if (a == "--robots") ok = num(0, 3) && (o.robots = static_cast<int>(v), true);
    else if (a == "--robot-tables") ok = num(0, 10000) && (o.robotTables = static_cast<int>(v), true);
    else if (a == "--turn-seconds") ok = num(1, 15) && (rules.turnSeconds = static_cast<int>(v), true);
    else if (a == "--robot-ms") ok = num(0, 60000) && (rules.robotDelayMs = static_cast<int>(v), true);
    else if (a == "--grace-ms") ok = num(0, 60000) && (rules.graceMs = static_cast<int>(v), true);
    else if (a == "--continue-seconds") ok = num(0, 3600) && (rules.continueSeconds = static_cast<int>(v), true);
    else if (a == "--start-seconds") ok = num(0, 3600) && (o.room.startSeconds = static_cast<int>(v), true);
    else if (a == "--reconnect-seconds") ok = num(0, 3600) && (o.room.reconnectSeconds = static_cast<int>(v), true);
    else if (a == "--hands") ok = num(0, 1'000'000) && (o.room.hands = static_cast<int>(v), true);
    else if (a == "--stake") ok = num(1, 1'000'000'000) && (rules.baseStake = v, true);
    else if (a == "--fee") ok = num(0, 100) && (rules.feePercent = static_cast<int>(v), true);
    else if (a == "--cap") ok = num(0, INT64_MAX) && (rules.cap = v, true);
    else if (a == "--min-coins") ok = num(0, INT64_MAX) && (o.room.minCoins = v, true);
    else if (a == "--dice-doubling") rules.diceDoubling = true;
    else if (a == "--wealth-multiple") rules.wealthMultiple = true;
    else if (a == "--leave-ends-game") o.room.leaveEndsGame = true;
    else if (a == "--timeout-limit") ok = num(0, 255) && (o.timeoutLimit = static_cast<int>(v), true);
    else if (a == "--ad-text") ok = text(o.adText) && o.adText.size() <= 100;
    else if (a == "--pace") ok = num(0, 100000) && (o.paceFps = static_cast<int>(v), true);
    else if (a == "--time-scale") ok = hasArg && ParseScale(argv[++i], o.timeScale);
    else if (a == "--record") ok = text(o.recordPath);
    else if (a == "--verbose") o.verbose = true;
    else ok = false;
    if (!ok) return Usage();
  }
  if (simulate >= 0) return Simulate(simulate, o.seed, check);
  if (!havePort || accountsPath.empty() == demoDir.empty()) return Usage();

  std::string error;
  if (!demoDir.empty()) {
    accountsPath = orvl::server::WriteDemoAccounts(demoDir, &error);
    if (accountsPath.empty()) {
      std::fprintf(stderr, "orvl-server: %s\n", error.c_str());
      return 1;
    }
  }
  orvl::server::Accounts accounts;
  if (!accounts.Load(accountsPath, &error)) {
    std::fprintf(stderr, "orvl-server: accounts file %s: %s\n", accountsPath.c_str(), error.c_str());
    return 1;
  }

  asio::io_context io(1);
  orvl::server::Server server(io, o, std::move(accounts));
  if (!server.Start(&error)) {
    std::fprintf(stderr, "orvl-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("orvl-server: listening on %s:%u\n", o.bind.c_str(), static_cast<unsigned>(server.Port()));
  std::fflush(stdout);

  asio::signal_set signals(io, SIGINT, SIGTERM);
  asio::steady_timer last(io);
  signals.async_wait([&](const asio::error_code& ec, int) {
    if (ec) return;
    server.Shutdown("服务器已关闭，游戏结束！");
    // Whatever has not gone out by then is given up.
    last.expires_after(std::chrono::seconds(2));
    last.async_wait([&](const asio::error_code&) { io.stop(); });
  });
  io.run();
  auto st = server.GetStats();
  std::printf("orvl-server: stopped; frames in %llu, out %llu, dropped links %llu\n",
              static_cast<unsigned long long>(st.framesIn), static_cast<unsigned long long>(st.framesOut),
              static_cast<unsigned long long>(st.dropped));
  return 0;
}

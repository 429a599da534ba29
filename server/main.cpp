// orvl-server: the development game server. Serves tables on the network, or simulates
// robot hands in memory with --simulate.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <asio.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/accounts.h"
#include "net/props_store.h"
#include "net/server.h"
#include "sim/sim.h"

namespace {

using orvl::server::ServerOptions;

// A positive, finite number such as 10 or 2.5.
bool ParseScale(const std::string& s, double& out) {
  // strtod leaves end on the first character it could not read, so any trailing text is refused:
  // "2.5x" fails and "2.5" passes. The empty check is needed because strtod reads nothing from ""
  // and leaves end on its terminator. !(v > 0) also refuses NaN, and isfinite refuses "inf".
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !(v > 0) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Whole numbers are decimal only: "010" is ten (not eight), "0x10" and "-1" are refused.
// The leading zeros go, so the library's own conversion cannot read the value otherwise.
CLI::Validator Decimal() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        // Only digits pass, so a sign, a hex prefix, spaces and the empty string are all refused.
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
          return "'" + s + "' is not a whole decimal number";
        // Keeps at least one character: "010" loses one zero and becomes "10"; "000" has no
        // non-zero digit, so the erase stops at size - 1 and leaves "0".
        s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
        return {};
      },
      "", "DECIMAL");
}

// Runs the simulation and prints a summary. It returns 1 only when the invariant check reported an
// error, so a script can test the exit code.
int Simulate(int hands, std::uint64_t seed, bool check) {
  orvl::server::SimOptions so;
  so.hands = hands;
  so.seed = seed;
  so.checkInvariants = check;
  orvl::server::SimResult r = orvl::server::Simulate(so);
  std::printf("hands: %d in %.3f s, %.0f hands per second\n", r.hands, r.seconds,
              r.seconds > 0 ? r.hands / r.seconds : 0.0);
  // Index 0 of byEnd is skipped; each other index is printed under its end kind's name.
  for (std::size_t k = 1; k < r.byEnd.size(); ++k)
    std::printf("  %-18s %d\n", orvl::server::EndKindName(static_cast<orvl::server::EndKind>(k)), r.byEnd[k]);
  std::printf("  %-18s %d\n", "seven pairs", r.sevenPairs);
  std::printf("  %-18s %d\n", "follow the dealer", r.followDealer);
  std::printf("  %-18s %lld\n", "fees", static_cast<long long>(r.fees));
  // Guarded so that zero simulated hands prints 0.0 instead of dividing by zero.
  std::printf("  %-18s %.1f\n", "discards a hand", r.hands ? static_cast<double>(r.discards) / r.hands : 0.0);
  if (!r.error.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", r.error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Parses the options, then either simulates and exits, or loads the accounts, opens the props
// store when asked, starts the server and runs until a signal.
int main(int argc, char** argv) {
  ServerOptions o;
  int simulate = -1;
  bool check = false;
  std::string accountsPath, demoDir, dataDir;
  // These values are set before any option is added: since every option captures its default when
  // it is added, help shows 700 and 2000 as the defaults.
  auto& rules = o.room.rules;
  rules.robotDelayMs = 700;
  rules.graceMs = 2000;

  CLI::App app("The development game server of orvl: tables on the network with robot seats, "
               "or robot hands simulated in memory.",
               "orvl-server");
  app.footer(
      "Serving:    orvl-server --port P (--accounts FILE | --demo-accounts DIR) [options]\n"
      "Simulating: orvl-server --simulate N [--seed S] [--check]\n"
      "Stops on SIGINT or SIGTERM after telling every table that the game is over.");
  // An option given twice takes its last value; help shows each default.
  app.option_defaults()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->always_capture_default();
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("orvl-server: ") + e.what() + "\nRun with --help for the options.\n";
  });
  // A whole number within [min, max] into `target`.
  auto number = [&](const char* name, auto& target, long long min, long long max, const char* meaning,
                    const char* group) {
    // A maximum of INT64_MAX is shown as an open range, such as "0..".
    std::string range = std::to_string(min) + "..";
    if (max != INT64_MAX) range += std::to_string(max);
    // Decimal is added before the range check, so the number is normalised first: "010" is checked
    // as 10.
    return app.add_option(name, target, meaning)
        ->transform(Decimal())
        ->check(CLI::Range(min, max).description(range))
        ->type_name("N")
        ->group(group);
  };
  const char* net = "Network";
  const char* tables = "Tables";
  const char* room = "Room";
  const char* tests = "Tests";
  const char* sim = "Simulation";

  // Required unless simulating, so no default is shown.
  auto port = number("--port", o.port, 0, 65535, "TCP port to listen on; 0 picks a free one", net)
                  ->default_str("");
  // Set before --video-port is added, so help shows 8888 as its default.
  o.videoPort = 8888;
  auto videoPort = number("--video-port", o.videoPort, 0, 65535,
                          "TCP port of the video relay (same address); 0 picks a free one", net);
  bool noVideo = false;
  // Giving --no-video together with --video-port is a parse error.
  app.add_flag("--no-video", noVideo, "No video relay")->excludes(videoPort)->group(net);
  app.add_option("--bind", o.bind, "Address to listen on")->type_name("ADDR")->group(net);
  auto accountsOpt = app.add_option("--accounts", accountsPath, "The accounts file")->type_name("FILE")->group(net);
  app.add_option("--demo-accounts", demoDir,
                 "Writes DIR/accounts.txt with demo accounts unless it exists, and uses it")
      ->type_name("DIR")
      ->excludes(accountsOpt)
      ->group(net);
  number("--pace", o.paceFps, 0, 100000,
         "Frames a second to one client once a burst of 64 is used; 0: unpaced", net)->type_name("FPS");
  number("--timeout-limit", o.timeoutLimit, 0, 255,
         "Timeouts after which the client hides itself (login reply)", net);
  // The check counts bytes, not characters, so multi-byte text reaches the limit sooner.
  app.add_option("--ad-text", o.adText,
                 "Advertisement address of the login reply (the client opens it), at most 100 bytes")
      ->check(CLI::Validator(
          [](std::string& s) { return s.size() <= 100 ? std::string() : "longer than 100 bytes"; },
          "", ""))
      ->type_name("TEXT")
      ->group(net);
  app.add_flag("--verbose", o.verbose,
               "One line on standard error for refused logins and dropped links")->group(net);

  number("--robots", o.robots, 0, 3, "Robot seats per table: a table opens when 4 - N players wait", tables);
  number("--fill-seconds", o.fillSeconds, 0, 3600,
         "Robots take the empty seats once the first waiting player has waited S seconds; 0: never",
         tables)->type_name("S");
  number("--robot-tables", o.robotTables, 0, 10000,
         "Tables of four robots opened at start, for spectators and load", tables);
  number("--turn-seconds", rules.turnSeconds, 1, 15, "Seconds of a turn or claim decision", tables)
      ->type_name("S");
  number("--robot-ms", rules.robotDelayMs, 0, 60000, "How long a robot thinks", tables)->type_name("MS");
  number("--grace-ms", rules.graceMs, 0, 60000,
         "Added to the server's own deadline, so a client's timer acts first", tables)->type_name("MS");
  number("--start-seconds", o.room.startSeconds, 0, 3600,
         "Wait before the first hand unless every player pressed start", tables)->type_name("S");
  number("--continue-seconds", rules.continueSeconds, 0, 3600,
         "After a hand, the next starts anyway after this", tables)->type_name("S");
  number("--reconnect-seconds", o.room.reconnectSeconds, 0, 3600,
         "A dropped player's seat is kept (played by the server) this long", tables)->type_name("S");
  number("--hands", o.room.hands, 0, 1'000'000, "The game is over after N hands; 0: no limit", tables);
  app.add_flag("--leave-ends-game", o.room.leaveEndsGame,
               "A departure ends the game for everyone instead of a robot taking the seat")->group(tables);

  number("--stake", rules.baseStake, 1, 1'000'000'000, "The room's base stake", room)->type_name("B");
  number("--fee", rules.feePercent, 0, 100, "Percentage taken from every player's positive gain of a hand",
         room)->type_name("PERCENT");
  number("--cap", rules.cap, 0, INT64_MAX, "One payment is at most C after the multiples; 0: no cap", room)
      ->type_name("C");
  number("--min-coins", o.room.minCoins, 0, INT64_MAX,
         "A player with fewer coins after a hand ends the game", room)->type_name("C");
  app.add_flag("--props", o.room.props,
               "Props: items, the bank and treasure-box rewards; every account's coins are kept in "
               "DIR/props.db (--data)")->group(room);
  app.add_option("--data", dataDir,
                 "The server's data folder (default: the accounts file's folder)")->type_name("DIR")->group(net);
  app.add_flag("--dice-doubling", rules.diceDoubling, "Room option: dice doubling")->group(room);
  app.add_flag("--wealth-multiple", rules.wealthMultiple, "Room option: wealth multiple")->group(room);

  // ParseScale here only accepts or refuses the text; the number it reads is thrown away, and the
  // option itself fills o.timeScale.
  app.add_option("--time-scale", o.timeScale,
                 "The tables' clock runs X times faster (X > 0); pair it with the client's ORVL_TIME_SCALE")
      ->check(CLI::Validator(
          [](std::string& s) {
            double v = 0;
            return ParseScale(s, v) ? std::string() : "'" + s + "' is not a positive number";
          },
          "", ""))
      ->type_name("X")
      ->group(tests);
  number("--seed", o.seed, 0, INT64_MAX, "Seeds of the tables (and of the simulation)", tests)->type_name("S");
  app.add_option("--record", o.recordPath, "Appends the match record to FILE, one line per event")
      ->type_name("FILE")
      ->group(tests);

  // simulate starts at -1, which means it was not given; 0 is allowed and simulates no hands.
  number("--simulate", simulate, 0, 100'000'000, "Simulates N robot hands in memory and prints a summary", sim)
      ->default_str("");
  app.add_flag("--check", check, "With --simulate: checks the tiles after every step and the coins after every hand")
      ->group(sim);

  // app.exit prints help or the error and returns 0 only for help; any other result becomes exit
  // code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help prints and succeeds; every mistake is exit code 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  // Handled before the port check, so a simulation needs neither --port nor an accounts file.
  if (simulate >= 0) return Simulate(simulate, o.seed, check);
  if (!port->count() || (accountsOpt->count() == 0 && demoDir.empty())) {
    std::fprintf(stderr,
                 "orvl-server: --port and one of --accounts or --demo-accounts are needed "
                 "(or --simulate N)\nRun with --help for the options.\n");
    return 2;
  }

  // The default port may be taken (another server on this machine): the game goes on
  // without video then. A port asked for by name must be had.
  o.videoRequired = videoPort->count() > 0;
  if (noVideo) o.videoPort = -1;

  std::string error;
  // WriteDemoAccounts returns the path of the accounts file, or an empty path and an error. Only
  // the accounts it wrote this time come back in fresh.
  if (!demoDir.empty()) {
    std::vector<std::pair<std::string, std::string>> fresh;
    accountsPath = orvl::server::WriteDemoAccounts(demoDir, &error, &fresh);
    if (accountsPath.empty()) {
      std::fprintf(stderr, "orvl-server: %s\n", error.c_str());
      return 1;
    }
    // Demo accounts only: their file is stored hashed, so this is where people find them.
    for (const auto& [name, credential] : fresh)
      std::printf("orvl-server: demo account %s, credential %s\n", name.c_str(), credential.c_str());
  }
  orvl::server::Accounts accounts;
  if (!accounts.Load(accountsPath, &error)) {
    std::fprintf(stderr, "orvl-server: accounts file %s: %s\n", accountsPath.c_str(), error.c_str());
    return 1;
  }

  orvl::server::PropsStore store;
  // The data folder falls back to the accounts file's folder, and then to "." when the path has no
  // folder part, as with "accounts.txt".
  if (o.room.props) {
    if (dataDir.empty()) dataDir = std::filesystem::path(accountsPath).parent_path().string();
    if (dataDir.empty()) dataDir = ".";
    // The store is opened only when --props is given. It lives on main's stack and is declared
    // before the server, so it outlives the server that holds its address.
    const std::string db = (std::filesystem::path(dataDir) / "props.db").string();
    if (!store.Open(db, &error)) {
      std::fprintf(stderr, "orvl-server: %s\n", error.c_str());
      return 1;
    }
    o.room.store = &store;
  }

  // The concurrency hint of 1 matches a single thread running io.run below.
  asio::io_context io(1);
  orvl::server::Server server(io, o, std::move(accounts));
  if (!server.Start(&error)) {
    std::fprintf(stderr, "orvl-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("orvl-server: listening on %s:%u\n", o.bind.c_str(), static_cast<unsigned>(server.Port()));
  if (server.VideoPort())
    std::printf("orvl-server: video relay on %s:%u\n", o.bind.c_str(), static_cast<unsigned>(server.VideoPort()));
  // Flushed at once, so a reader of piped output sees the ports; with --port 0 this is the only
  // way to learn the port that was picked.
  std::fflush(stdout);

  asio::signal_set signals(io, SIGINT, SIGTERM);
  asio::steady_timer last(io);
  // An error code means the wait was cancelled rather than a signal having arrived, so nothing is
  // shut down in that case.
  signals.async_wait([&](const asio::error_code& ec, int) {
    if (ec) return;
    // The tables are told the game is over, and the timer then gives pending sends two seconds
    // before io.stop ends io.run.
    server.Shutdown("服务器已关闭，游戏结束！");
    // Whatever has not gone out by then is given up.
    last.expires_after(std::chrono::seconds(2));
    last.async_wait([&](const asio::error_code&) { io.stop(); });
  });
  io.run();
  // Read only after io.run has returned, so the counts no longer change.
  auto st = server.GetStats();
  std::printf("orvl-server: stopped; frames in %llu, out %llu, dropped links %llu\n",
              static_cast<unsigned long long>(st.framesIn), static_cast<unsigned long long>(st.framesOut),
              static_cast<unsigned long long>(st.dropped));
  return 0;
}

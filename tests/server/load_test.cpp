// Load test of the real orvl-server on loopback: robot tables plus scripted clients that play
// for a while. No frame may be lost or corrupted (each client checks every frame against the
// tiles it holds), no link may be dropped, and the frames per second are reported.
// ORVL_LOAD_SECONDS (default 10, as in the suite; ORVL_LOAD_SECONDS=60 for the long run),
// ORVL_LOAD_TABLES (200) and ORVL_LOAD_CLIENTS (50) size it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "launch/process.h"
#include "net_client.h"

namespace orvl::server {
namespace {

using namespace orvl::server::testing;

// Reads an integer size from the environment. An unset or empty variable gives the fallback; any
// other text goes through atoi, so a value that is not a number yields 0.
int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Outcome of one client, written only by that client's thread. closed means the server ended the
// link, and gameOver means instruction 22 arrived and ended the loop first.
struct Result {
  std::uint64_t frames = 0;
  int hands = 0, serverPlayed = 0;
  bool closed = false, gameOver = false;
  std::vector<std::string> errors;
};

TEST(ServerLoad, RobotTablesAndScriptedClients) {
  const int seconds = EnvInt("ORVL_LOAD_SECONDS", 10);
  const int tables = EnvInt("ORVL_LOAD_TABLES", 200);
  const int clients = EnvInt("ORVL_LOAD_CLIENTS", 50);
  namespace fs = std::filesystem;
  // The process id in the name keeps runs in separate processes from sharing one accounts
  // directory.
  const fs::path dir = fs::temp_directory_path() / ("orvl-load-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string accounts = (dir / "accounts.txt").string();
  {
    std::ofstream a(accounts);
    // Client i (counted from 1) gets account loadi, credential pw-load-i-x and user id i. The
    // threads below log in with exactly these, and the final check looks for "pw-load-" in the
    // server output.
    for (int i = 1; i <= clients; ++i) a << "player load" << i << " pw-load-" << i << "-x userid=" << i << "\n";
  }

  // With port 0 the port is known only from the "listening on" line matched below, whose single
  // capture group is the digits parsed by stoul.
  launch::Process server(ORVL_SERVER_BINARY,
                         {"--port", "0", "--bind", "127.0.0.1", "--accounts", accounts, "--robots", "3",
                          "--robot-tables", std::to_string(tables), "--robot-ms", "40", "--start-seconds",
                          "0", "--continue-seconds", "1", "--pace", "0", "--verbose"});
  const auto listening = server.WaitForLine(std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"),
                                            std::chrono::seconds(30));
  ASSERT_TRUE(listening) << server.Output();
  const unsigned port = static_cast<unsigned>(std::stoul(*listening));

  std::vector<Result> results(static_cast<std::size_t>(clients));
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    // Each thread captures i by value and the rest by reference, and writes only its own results
    // entry, so no lock is needed before the join.
    threads.emplace_back([&, i] {
      Result& r = results[static_cast<std::size_t>(i)];
      NetClient link;
      AutoPlayer player("load" + std::to_string(i + 1));
      // From ten loopback addresses: one host may hold only a few links before their logins.
      const std::string from = "127.0.0." + std::to_string(1 + i % 10);
      if (!link.Connect(static_cast<int>(port), from.c_str()) ||
          !link.Send(LoginFrame(player.account_, "pw-load-" + std::to_string(i + 1) + "-x"))) {
        r.errors.push_back("cannot connect");
        return;
      }
      // The loop ends only when the server closes the link or sends 22. A timeout of Next just
      // loops again, so every thread keeps reading until the shutdown after SIGTERM.
      for (;;) {
        auto f = link.Next(500);
        if (!f) {
          if (link.ClosedWithin(0)) {
            r.closed = true;
            break;
          }
          if (stop) continue;
          continue;
        }
        ++r.frames;
        // Instruction 22 breaks out before the player sees it, so it is counted in frames but
        // never passed to OnFrame.
        if (Num(*f) == 22) {
          r.gameOver = true;
          break;
        }
        // A login reply (18) whose fourth value is not 1 is recorded as a refusal.
        if (Num(*f) == 18 && V(*f, 3) != 1) r.errors.push_back("login refused");
        std::vector<Frame> answers;
        // After stop, frames are still read and counted, but the player neither checks nor answers
        // them.
        if (!stop) player.OnFrame(*f, answers);
        for (auto& a : answers) link.Send(a);
      }
      r.hands = player.hands;
      r.serverPlayed = player.serverPlayed;
      for (auto& e : player.errors) r.errors.push_back(e);
    });
  }
  // t0 is taken after every thread was started, so elapsed excludes the server's start and the
  // connections.
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::uint64_t framesAtStop = 0;
  for (auto& r : results) framesAtStop += r.frames;  // read racily; only for the report
  // SIGTERM goes out only after stop is set. The threads are joined before Wait because each one
  // leaves its loop only when the server closes its link or sends 22.
  server.Signal(SIGTERM);
  for (auto& t : threads) t.join();
  const auto status = server.Wait(std::chrono::seconds(30));
  const std::string rest = server.Output();
  fs::remove_all(dir);

  std::uint64_t frames = 0;
  int hands = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Result& r = results[i];
    SCOPED_TRACE("client " + std::to_string(i + 1));
    frames += r.frames;
    hands += r.hands;
    // errors.front() is streamed only when the expectation fails, that is, when the vector is not
    // empty.
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_TRUE(r.gameOver) << "the link ended without the game-over text";
    EXPECT_FALSE(r.closed && !r.gameOver);
    // serverPlayed counts discards and melds of the seat that this player did not ask for.
    EXPECT_EQ(r.serverPlayed, 0) << "the server had to play for a client that answered";
    EXPECT_GT(r.hands, 0);
  }
  EXPECT_EQ(status, 0) << rest;
  EXPECT_EQ(rest.find("pw-load-"), std::string::npos) << "a credential reached the log";
  EXPECT_EQ(rest.find("orvl-server: dropped "), std::string::npos) << rest;
  // The rate uses the frames counted at stop over elapsed, while the printed total also includes
  // frames received during the shutdown.
  const double fps = static_cast<double>(framesAtStop) / elapsed;
  std::printf("load: %d robot tables, %d clients, %.0f s: %llu frames to clients (%.0f per second), %d hands\n",
              tables, clients, elapsed, static_cast<unsigned long long>(frames), fps, hands);
  ::testing::Test::RecordProperty("frames_per_second", static_cast<int>(fps));
}

}  // namespace
}  // namespace orvl::server

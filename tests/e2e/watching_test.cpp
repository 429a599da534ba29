// A spectator of a robot match: it joins in the middle of a hand, watches two hands and, at
// every hand end and at moments in between, shows what the watched player's own client shows
// except the watched player's tiles, which it keeps face down; it ends when that player
// leaves. The two pictures are compared while the server is stopped, so that both clients
// have handled everything it sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kFast = 20;

// What a scene dump shows of the table, by ViewSeat. Tile codes, 0 for a tile lying face
// down; standing tiles are counted only.
struct TableSeen {
  std::array<std::vector<int>, 4> discards, laidOut;
  std::array<std::vector<std::pair<int, int>>, 4> discardPlaces;  // beside `discards`
  std::array<int, 4> standing{};
  std::set<int> wall;  // images on the wall, the turned-up indicator too
  std::string dealer;
  std::array<std::string, 4> names, coins;
  std::string hand;  // the bottom row's codes, from the state lines
  bool busy = false;
  std::vector<std::string> stray;  // tile images found nowhere
  bool operator==(const TableSeen&) const = default;
};

int R(double v) {
  return static_cast<int>(std::nearbyint(v));
}

// The wall's places as the table lays them out, at scale s.
Box WallPlace(int i, double s) {
  const int k = (i % 34) / 2;
  const bool lower = i % 2 != 0;
  switch (i / 34) {
    case 0:
      return {R(809 * s) - k * R(36 * s), lower ? R(498 * s) : R(476 * s), R(36 * s), R(50 * s)};
    case 1: {
      const double x = (164 + 4 * k) * s, y = (476 - 15 * k) * s;
      return {R(x), lower ? R(y + 20 * s) : R(y), R(48 * s), R(35 * s)};
    }
    case 2:
      return {R(236 * s) + k * R(30 * s), lower ? R(208 * s) : R(192 * s), R(30 * s), R(36 * s)};
    default: {
      const double x = (748 + 4 * k) * s, y = (192 + 15 * k) * s;
      return {R(x), lower ? R(y + 20 * s) : R(y), R(48 * s), R(35 * s)};
    }
  }
}

TableSeen ReadTable(const std::string& scene) {
  TableSeen t;
  const double s = Seat::RectOf(scene, "Tou(1)").value_or(Box{0, 0, 70, 62}).w == 70 ? 1 : 0.78125;
  auto size = [&](double w, double h) { return std::pair{R(w * s), R(h * s)}; };
  const std::array<std::pair<int, int>, 4> discard = {size(36, 50), size(48, 35), size(30, 36),
                                                      size(48, 35)};
  // Melds and set-aside tiles of both sides, and laid-open hands.
  const std::array<std::vector<std::pair<int, int>>, 4> laid = {
      std::vector{size(45, 60), size(45, 56), std::pair{R(45 * s) - 2, R(60 * s)}},
      std::vector{size(45, 35)}, std::vector{size(34, 40), size(36, 39)},
      std::vector{size(45, 35)}};
  const std::array<std::vector<std::pair<int, int>>, 4> hand = {
      std::vector{size(48, 78)}, std::vector{size(35, 66)}, std::vector{size(36, 50), size(37, 50)},
      std::vector{size(35, 66)}};
  constexpr int kRise[4] = {22, 20, 16, 20};

  std::istringstream in(scene);
  std::smatch m;
  const std::regex tile(
      R"(^MJ_Image\((\d+)\) (-?\d+),(-?\d+) (\d+)x(\d+) (shown|hidden) pic=(\d+))");
  const std::regex label(
      R"(^(Nid|Cash|Zhuang)(?:\((\d)\))? \S+ \S+ (shown|hidden) pic=\d+ z=\d+(?: design=\S+)?(?: \"(.*)\")?)");
  for (std::string line; std::getline(in, line);) {
    // Busy also while frames wait unhandled: a stopped server sends nothing new.
    if (line.starts_with("link "))
      t.busy =
          line.find("busy=1") != std::string::npos || line.find("waiting=0") == std::string::npos;
    if (line.starts_with("hand concealed=")) t.hand = line;
    if (std::regex_search(line, m, label)) {
      const std::string caption = m[4].matched ? m[4].str() : "";
      if (m[1] == "Zhuang") t.dealer = m[3] == "shown" ? caption : "";
      if (m[1] == "Nid") t.names.at(static_cast<std::size_t>(std::stoi(m[2]))) = caption;
      if (m[1] == "Cash") t.coins.at(static_cast<std::size_t>(std::stoi(m[2]))) = caption;
      continue;
    }
    if (!std::regex_search(line, m, tile) || m[6] != "shown") continue;
    const int i = std::stoi(m[1]), pic = std::stoi(m[7]);
    const Box r{std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
    int sprite = pic >= 201 && pic <= 380 ? pic - 201 : pic == 501 ? 180 : pic == 502 ? 181 : -1;
    if (sprite < 0) continue;
    const int view = sprite >= 180 ? (sprite == 180 ? 1 : 3) : sprite / 36, k = sprite % 36;
    const bool face = sprite < 180 && !(k == 7 || k == 8);
    const int code = face ? ((1 << (k / 9)) << 4 | (k % 9 + 1)) : 0;
    const auto dims = std::pair{r.w, r.h};
    auto in_ = [&](const std::vector<std::pair<int, int>>& v) {
      return std::find(v.begin(), v.end(), dims) != v.end();
    };
    const int w = i / 34;
    const Box home = WallPlace(i, s);
    const bool atHome = r.x == home.x && r.w == home.w && r.h == home.h &&
                        (r.y == home.y || r.y == home.y - kRise[w]);
    if (atHome && view == w && (k == 8 || face)) {
      t.wall.insert(i);
    } else if (k == 7 || view == 4) {
      ++t.standing[view == 4 ? 0 : static_cast<std::size_t>(view)];
    } else if (dims == discard[static_cast<std::size_t>(view)]) {
      t.discards[static_cast<std::size_t>(view)].push_back(code);
      t.discardPlaces[static_cast<std::size_t>(view)].emplace_back(r.x, r.y);
    } else if (in_(laid[static_cast<std::size_t>(view)])) {
      t.laidOut[static_cast<std::size_t>(view)].push_back(code);
    } else if (in_(hand[static_cast<std::size_t>(view)])) {
      ++t.standing[static_cast<std::size_t>(view)];
    } else {
      t.stray.push_back(line);
    }
  }
  return t;
}

// Equal counts, and the faces of each side found among the other's faces or face-down tiles.
bool SameTiles(std::vector<int> a, std::vector<int> b) {
  if (a.size() != b.size()) return false;
  const auto downA = std::count(a.begin(), a.end(), 0), downB = std::count(b.begin(), b.end(), 0);
  std::multiset<int> fa, fb;
  for (int x : a)
    if (x) fa.insert(x);
  for (int x : b)
    if (x) fb.insert(x);
  std::vector<int> onlyA, onlyB;
  std::set_difference(fa.begin(), fa.end(), fb.begin(), fb.end(), std::back_inserter(onlyA));
  std::set_difference(fb.begin(), fb.end(), fa.begin(), fa.end(), std::back_inserter(onlyB));
  return static_cast<long>(onlyA.size()) <= downB && static_cast<long>(onlyB.size()) <= downA;
}

std::string Codes(const std::vector<int>& v) {
  std::string out;
  for (int c : v) out += (out.empty() ? "" : ",") + std::to_string(c);
  return out;
}

// Where the two tables differ, in words.
std::vector<std::string> Differences(const TableSeen& p, const TableSeen& s) {
  std::vector<std::string> out;
  auto differ = [&](bool same, const std::string& what) {
    if (!same) out.push_back(what);
  };
  differ(p.wall == s.wall, "wall: " + std::to_string(p.wall.size()) + " images against " +
                               std::to_string(s.wall.size()));
  differ(p.dealer == s.dealer, "dealer: " + p.dealer + " / " + s.dealer);
  differ(p.hand == s.hand, "watched row: " + p.hand + " / " + s.hand);
  differ(p.stray.empty() && s.stray.empty(),
         "tiles found nowhere: " + std::to_string(p.stray.size()) + " / " +
             std::to_string(s.stray.size()) + (s.stray.empty() ? "" : " " + s.stray[0]) +
             (p.stray.empty() ? "" : " " + p.stray[0]));
  // Discards tile by tile at their places. The player keeps the newest in the middle of the
  // table until the next draw files it, where the spectator files it at once; and when the
  // watched player wins on a discard, the player lays it into its row while the spectator
  // leaves it where it was filed.
  std::array<std::vector<int>, 4> onlyP, onlyS;
  std::size_t apartP = 0, apartS = 0;
  for (std::size_t v = 0; v < 4; ++v) {
    std::vector<bool> used(s.discards[v].size());
    for (std::size_t i = 0; i < p.discards[v].size(); ++i) {
      bool found = false;
      for (std::size_t j = 0; j < s.discards[v].size() && !found; ++j) {
        const int a = p.discards[v][i], b = s.discards[v][j];
        found = !used[j] && p.discardPlaces[v][i] == s.discardPlaces[v][j] && (a == b || !a || !b);
        if (found) used[j] = true;
      }
      if (!found) onlyP[v].push_back(p.discards[v][i]);
    }
    for (std::size_t j = 0; j < used.size(); ++j)
      if (!used[j]) onlyS[v].push_back(s.discards[v][j]);
    apartP += onlyP[v].size();
    apartS += onlyS[v].size();
  }
  bool middle = false;
  for (std::size_t v = 0; v < 4; ++v)
    middle = middle || (onlyP[v].size() == 1 && onlyS[v].size() == 1 &&
                        (onlyP[v][0] == onlyS[v][0] || !onlyS[v][0]));
  const bool won = apartP == 0 && apartS == 1 && p.standing[0] == s.standing[0] + 1;
  const bool sameDiscards =
      (apartP == 0 && apartS == 0) || (apartP == 1 && apartS == 1 && middle) || won;
  for (std::size_t v = 0; v < 4; ++v) {
    const std::string seat = "seat " + std::to_string(v) + " ";
    differ(p.names[v] == s.names[v], seat + "name " + p.names[v] + " / " + s.names[v]);
    differ(p.coins[v] == s.coins[v], seat + "coins " + p.coins[v] + " / " + s.coins[v]);
    differ(SameTiles(p.laidOut[v], s.laidOut[v]),
           seat + "laid out " + Codes(p.laidOut[v]) + " / " + Codes(s.laidOut[v]));
    if (!(won && v == 0))
      differ(p.standing[v] == s.standing[v], seat + "standing " + std::to_string(p.standing[v]) +
                                                 " / " + std::to_string(s.standing[v]));
    differ(sameDiscards || (onlyP[v].empty() && onlyS[v].empty()),
           seat + "discards " + Codes(p.discards[v]) + " / " + Codes(s.discards[v]) +
               ", apart: " + Codes(onlyP[v]) + " / " + Codes(onlyS[v]));
  }
  return out;
}

// The table a seat shows once it has handled everything: not busy, and the same twice (a
// freshly filed discard blinks for a moment). The player's table at a hand's end lasts until
// its own countdown, three quarters of a second at this speed: time enough.
std::optional<TableSeen> Settled(Seat& seat, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  std::optional<TableSeen> last;
  while (Clock::now() < end) {
    TableSeen now = ReadTable(seat.Scene());
    if (!now.busy && last && *last == now) return now;
    last = now.busy ? std::nullopt : std::optional<TableSeen>(now);
    std::this_thread::sleep_for(40ms);
  }
  return std::nullopt;
}

// A spectator's command line names no lobby: it looks for the lobby under the default title.
// The seat's lobby takes that title, its channel in a folder of this run's own.
SeatOptions UnderDefaultTitle(std::vector<std::string> args) {
  args.insert(args.end(), {"--title", "Quelmhall"});
  return {.lobbyArgs = std::move(args), .env = {{"TMPDIR", TempDir("lobby").string()}}};
}

// The server stopped for a while: both clients handle what it sent, and nothing new comes.
struct Stopped {
  explicit Stopped(Process& p) : server(p) { server.Signal(SIGSTOP); }
  ~Stopped() { server.Signal(SIGCONT); }
  Process& server;
};

int Occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(Spectator, WatchesARobotMatchAsTheWatchedPlayerSeesIt) {
  // Two clients in robot mode and two server robots. A hand's end stays on the table until
  // every other player is ready, and the second client is ready only once it continued: the
  // stopped server keeps the end of the hand on both tables.
  Server server({.robots = 2, .hands = 8, .timeScale = kFast, .continueSeconds = 600});
  ASSERT_NE(server.port, 0) << server.process->Output();
  Seat player(server, "demo1");
  Seat other(server, "demo2");

  // Some moves into the first hand the server stops, the spectator starts and logs in, and
  // the play goes on: it enters at the next turn.
  const auto start = Clock::now();
  while (Occurrences(server.Record(), "hand room=") < 10 && Clock::now() - start < 30s)
    std::this_thread::sleep_for(5ms);
  std::optional<Seat> watcher;
  {
    Stopped stop(*server.process);
    watcher.emplace(server, "watch1", UnderDefaultTitle({"--spectate", "1001"}));
    std::this_thread::sleep_for(1500ms);
  }
  // In the middle of the hand: the discards made before it came lie face down.
  bool faceDown = false;
  for (const auto end = Clock::now() + 20s; !faceDown && Clock::now() < end;) {
    const TableSeen t = ReadTable(watcher->Scene());
    for (const auto& seat : t.discards)
      faceDown = faceDown || std::count(seat.begin(), seat.end(), 0) > 0;
  }
  ASSERT_TRUE(faceDown) << watcher->lobby->Output();
  EXPECT_EQ(player.HandsRecorded(), 0) << "the spectator came after the first hand";

  int handEnds = 0, samples = 0, unaligned = 0, mismatches = 0;
  auto compare = [&](const TableSeen& p, const TableSeen& s, const std::string& when) {
    for (const auto& d : Differences(p, s)) {
      ADD_FAILURE() << when << ": " << d;
      ++mismatches;
    }
  };
  auto lastSample = Clock::now();
  const auto deadline = Clock::now() + 90s;
  int recorded = player.HandsRecorded();
  while (handEnds < 2 && Clock::now() < deadline && !testing::Test::HasFatalFailure()) {
    const int hands = player.HandsRecorded();
    if (hands > recorded) {
      // A hand has ended: the player's table stays until its own countdown runs out.
      recorded = hands;
      std::optional<TableSeen> p, s;
      {
        Stopped stop(*server.process);
        p = Settled(player, 3s);
        s = Settled(*watcher, 15s);
      }
      ASSERT_TRUE(p && s) << "hand " << hands << " did not settle";
      // The player's own continue countdown lasts a fraction of a second at this time scale:
      // on a busy machine it may have taken the board down before it was read. That hand end
      // is not compared; a later one is.
      if (p->wall.empty() && p->dealer.empty()) {
        ++unaligned;
        continue;
      }
      compare(*p, *s, "end of hand " + std::to_string(hands));
      ++handEnds;
      lastSample = Clock::now();
      continue;
    }
    if (Clock::now() - lastSample > 400ms) {
      std::optional<TableSeen> p, s;
      {
        Stopped stop(*server.process);
        p = Settled(player, 2s);
        s = Settled(*watcher, 10s);
      }
      lastSample = Clock::now();
      // A sample counts when both handled the same moves (the player may have played a turn
      // of its own that the stopped server has not answered).
      auto tiles = [](const TableSeen& t) {
        std::size_t n = 0;
        for (std::size_t v = 0; v < 4; ++v) n += t.discards[v].size() + t.laidOut[v].size();
        return n;
      };
      if (!p || !s || p->wall != s->wall || p->hand != s->hand || tiles(*p) != tiles(*s)) {
        ++unaligned;
        continue;
      }
      compare(*p, *s, "move sample " + std::to_string(++samples));
    }
    std::this_thread::sleep_for(5ms);
  }
  std::cout << "spectator: " << handEnds << " hand ends and " << samples
            << " move samples compared (" << unaligned << " taken between two moves), "
            << mismatches << " mismatches\n";
  EXPECT_EQ(handEnds, 2);
  EXPECT_GE(samples, 3) << unaligned << " samples were taken between two moves";
  EXPECT_EQ(mismatches, 0);

  // The lobby orders the watched player away (mid-hand the server tells the table at the
  // hand's end): the spectator says so and ends.
  player.lobby->Write("1024\n");
  EXPECT_TRUE(watcher->lobby->WaitForOutput("客户端已退出 (0)", 30s)) << watcher->lobby->Output();
  EXPECT_NE(watcher->lobby->Output().find("有用户退出，旁观结束！"), std::string::npos)
      << watcher->lobby->Output();
  for (Seat* seat : {&*watcher, &player, &other}) {
    seat->lobby->Write("quit\n");
    EXPECT_TRUE(seat->lobby->Wait(30s).has_value());
  }
  EXPECT_TRUE(server.process->Running()) << server.process->Output();
}

// The lobby's watch order: it starts a spectator client with the account of the accounts
// file that watches the user number given, in a program folder of its own.
TEST(Spectator, TheLobbyStartsAWatchOfAUserNumber) {
  Server server({.robots = 3, .hands = 8, .timeScale = kFast});
  ASSERT_NE(server.port, 0) << server.process->Output();
  Seat player(server, "demo1",
              UnderDefaultTitle({"--watch-accounts", (server.dir / "demo-credentials.txt").string()}));
  player.WaitForScene("[演示] 东风", 20s);
  player.lobby->Write("watch 1009\n");  // nobody's spectator account watches 1009
  EXPECT_TRUE(player.lobby->WaitForOutput("没有观看用户 1009 的旁观帐号", 10s))
      << player.lobby->Output();
  // The spectator's script and scene are in its own folder, as its lobby's client's are.
  const std::filesystem::path watchHome = player.home.string() + "-watch";
  std::filesystem::create_directories(watchHome);
  ASSERT_EQ(::mkfifo((watchHome / "input").c_str(), 0600), 0);
  player.lobby->Write("watch 1001\n");
  EXPECT_TRUE(player.lobby->WaitForOutput("启动旁观客户端: 用户 1001, 帐号 watch1", 10s))
      << player.lobby->Output();
  std::string seen;
  for (const auto end = Clock::now() + 30s;
       seen.find("[演示] 东风") == std::string::npos && Clock::now() < end;)
    seen = SceneAt(watchHome);
  ASSERT_NE(seen.find("[演示] 东风"), std::string::npos) << player.lobby->Output();
  // The watched player, the table's last, leaves: the watch ends with its notice.
  player.lobby->Write("1024\n");
  EXPECT_TRUE(player.lobby->WaitForOutput("旁观客户端已退出 (0)", 30s)) << player.lobby->Output();
  EXPECT_NE(player.lobby->Output().find("有用户退出，旁观结束！"), std::string::npos)
      << player.lobby->Output();
  player.lobby->Write("quit\n");
  EXPECT_TRUE(player.lobby->Wait(30s).has_value());
  std::filesystem::remove_all(watchHome);
}

}  // namespace
}  // namespace orvl::e2e

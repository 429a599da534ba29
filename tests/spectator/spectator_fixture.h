#pragma once
// A logged-in spectator of user 77, fed the entry frames (41, four 20, four 40) and then the
// watched seat's play by table seat.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/protocol_fixture.h"

namespace orvl::test {

inline constexpr const char* kWatcherLine = "W$secret$127.0.0.1$4000$Room$77";
inline constexpr std::uint64_t kWatched = 77;

// One seat's part of the snapshot: entries as (kind byte, tile code).
struct SeatTiles {
  std::vector<std::pair<int, int>> entries;
  int discards = 0;
};

class SpectatorTest : public ProtocolTest {
 protected:
  void SetUp() override {
    t.StartConnected(kWatcherLine);
    t.Ticks(4);
    t.fake.socket.raw.clear();
    Login();
  }

  void Header(int dealerSeat, int sum0, int sum1, int wild, int indicator) {
    Feed(FrameOf(41).Seat(dealerSeat).Values(sum0, sum1, wild, indicator));
  }
  // The four players by SeatBit, all ready; user 77 sits at `watchedSeat`. Accounts "P1",
  // "P2", "P4", "P8", nicknames "n1".. and coins 1000 + SeatBit.
  void Players(int watchedSeat) {
    for (int k = 0; k < 4; ++k) {
      const int s = 1 << k;
      const std::string id = std::to_string(s);
      FrameOf f = Profile({.seat = s,
                           .account = "P" + id,
                           .name = "n" + id,
                           .coins = static_cast<std::uint64_t>(1000 + s),
                           .ready = true});
      f.LE(226, 8, s == watchedSeat ? kWatched : 500 + static_cast<std::uint64_t>(s));
      Feed(f);
    }
  }
  void Snapshot(int seat, const SeatTiles& tiles, int front, int back) {
    FrameOf f(40);
    f.Seat(seat).Count(tiles.discards).Value(1, front).Value(3, back);
    std::size_t at = 16;
    for (const auto& [kind, code] : tiles.entries) {
      f.Byte(at++, static_cast<std::uint8_t>(kind));
      f.Byte(at++, static_cast<std::uint8_t>(code));
    }
    Feed(f);
  }
  // Exposed and concealed entries of a list of codes.
  static std::vector<std::pair<int, int>> Exposed(std::initializer_list<int> codes) {
    std::vector<std::pair<int, int>> out;
    for (int c : codes) out.emplace_back(0x20, c);
    return out;
  }
  static std::vector<std::pair<int, int>> Concealed(int n, int code = 0) {
    return std::vector<std::pair<int, int>>(static_cast<std::size_t>(n), {0x10, code});
  }

  // A play frame of table seat `seat`.
  void Tiles(int seat, std::vector<std::uint8_t> twelve) {
    twelve.resize(12);
    Feed(FrameOf(1).Seat(seat).Bytes(16, twelve));
  }
  void Single(int seat, int tile = 0) { Feed(FrameOf(5).Seat(seat).Value(3, tile)); }
  void Discard(int seat, int tile) { Feed(FrameOf(2).Seat(seat).Value(3, tile)); }
  void Claim(int seat, int sub, int t1, int t2, int t3) {
    Feed(FrameOf(7).Seat(seat).Values(sub, t1, t2, t3));
  }

  TablePlayer& Player(int v) { return t->st.custom.at(static_cast<std::size_t>(v)); }
  const table::Element& Tile(int image) { return t->scene[t->view.TileImage(image)]; }
  int Sprite(int image) { return Tile(image).picture - 201; }
  table::Rect RectOf(int image) { return Tile(image).rect; }
  int SlotImage(int v, int slot) {
    return Player(v).tiles.at(static_cast<std::size_t>(slot)).image;
  }
  std::set<int> Visible() {
    std::set<int> out;
    for (int i = 0; i < 136; ++i)
      if (Tile(i).visible) out.insert(i);
    return out;
  }
  void Seconds(double s) { t.fake.scheduler.Advance(s); }
  std::vector<std::string> Played() { return t.fake.sound.played; }
  int Count(const std::string& file) {
    const auto& p = t.fake.sound.played;
    return static_cast<int>(std::count(p.begin(), p.end(), file));
  }
  // Frames a player would send: discards, claims and passes, continue or leave.
  int PlayerFramesSent() {
    int n = 0;
    for (const auto& f : t.fake.socket.Frames()) n += f[3] == 2 || f[3] == 7 || f[3] == 16;
    return n;
  }
};

}  // namespace orvl::test

// One seat's frames from the development server's table, played through the client: every
// hand holds 13 tiles (14 on turn) and the wall in the scene dump shrinks by each tile taken.
// Built only when the server's table library is part of the build.
#if __has_include("table/table.h")
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "game_fixture.h"
#include "table/table.h"

namespace orvl::test {
namespace {

// A shuffled wall for the local dealer with dice 3, 4, 2, 5 (draws start at ring position 96)
// whose Green dragons lie where neither the deal nor the first replacement draws reach: a
// robot lays a Green dragon out at once, and claims are shown by a later part of the client.
std::array<TileCode, 136> RiggedWall(unsigned seed) {
  std::array<TileCode, 136> ring{};
  std::vector<TileCode> rest;
  for (int kind = 0; kind < 34; ++kind)
    for (int n = 0; n < 4; ++n)
      if (KindTile(kind) != kGreenDragon) rest.push_back(KindTile(kind));
  std::mt19937 gen(seed);
  for (std::size_t i = rest.size() - 1; i > 0; --i) std::swap(rest[i], rest[gen() % (i + 1)]);
  std::size_t next = 0;
  for (int q = 0; q < 136; ++q) ring.at(static_cast<std::size_t>(q)) = q >= 88 && q <= 91 ? kGreenDragon : rest.at(next++);
  return ring;
}

struct DumpTile {
  table::Rect rect;
  bool shown = false;
};

// The tile images as the scene dump lists them: "MJ_Image(i) x,y wxh shown ...".
std::map<int, DumpTile> TilesInDump(const std::string& dump) {
  std::map<int, DumpTile> out;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    int i = 0, x = 0, y = 0, w = 0, h = 0;
    char state[8] = {};
    if (std::sscanf(line.c_str(), "MJ_Image(%d) %d,%d %dx%d %7s", &i, &x, &y, &w, &h, state) == 6)
      out[i] = {{x, y, w, h}, std::string(state) == "shown"};
  }
  return out;
}

class ServerReplay : public GameTest {
 protected:
  // Tiles still on the wall: shown at the place the wall layout gave them.
  int WallInDump() {
    int n = 0;
    for (const auto& [i, tile] : TilesInDump(t->scene.Dump()))
      if (tile.shown && wall_.count(i) && wall_[i] == tile.rect) ++n;
    return n;
  }

  void Check(const std::string& when) {
    int concealed = 0;
    std::vector<int> faces, under;
    for (int v = 0; v < 4; ++v) {
      const auto& p = Player(v);
      concealed += p.sum;
      if (dealt_) {
        const bool onTurn = v == drawer_;
        EXPECT_EQ(p.sum, onTurn ? 14 : 13) << when << " seat " << v;
      }
      const auto tiles = TilesInDump(t->scene.Dump());
      for (int s = p.handStart; s < p.handStart + p.sum; ++s) {
        const int image = p.tiles.at(static_cast<std::size_t>(s)).image;
        ASSERT_TRUE(tiles.count(image)) << when;
        EXPECT_TRUE(tiles.at(image).shown) << when << " seat " << v << " slot " << s;
        EXPECT_NE(tiles.at(image).rect, wall_[image]) << when << " seat " << v << " slot " << s;
        if (v == 0) {
          faces.push_back(p.tiles.at(static_cast<std::size_t>(s)).code);
          under.push_back(ring_.at(static_cast<std::size_t>(image)));
        }
      }
    }
    EXPECT_EQ(WallInDump(), 136 - concealed - discards_) << when;
    // Through the deal the local row shows the tiles its images were taken from, since the
    // server's ring position q is the local client's image q. Sorting moves faces, not
    // images, so after the first discard an image no longer names its tile.
    std::sort(faces.begin(), faces.end());
    std::sort(under.begin(), under.end());
    if (discards_ == 0) EXPECT_EQ(faces, under) << when;
  }

  std::array<TileCode, 136> ring_{};
  std::map<int, table::Rect> wall_;
  bool dealt_ = false;
  int drawer_ = -1, discards_ = 0;
};

TEST_F(ServerReplay, EveryHandHoldsItsTilesAndTheWallShrinks) {
  server::RoomRules rules;
  rules.turnSeconds = 3;
  rules.autoNextHand = false;
  server::Table table(rules, 7);
  table.SetSeat(0, server::SeatKind::Human, {"L", "", 1000});
  for (int s = 1; s < 4; ++s) table.SetSeat(s, server::SeatKind::Robot, {"r" + std::to_string(s), "", 1000});
  ring_ = RiggedWall(5);  // a wall on which the robots claim late
  table.RigNextHand(ring_, {3, 4, 2, 5}, 0);
  ASSERT_TRUE(table.StartHand());

  std::size_t sentSoFar = 0;
  int draws = 0, frames = 0;
  bool claimed = false;
  for (int step = 0; step < 4000 && !claimed; ++step) {
    table.Advance(0);  // robots act now; the local seat's own deadline never comes
    auto in = table.TakeFrames(0);
    for (const auto& f : in) {
      const auto info = wire::DecodeReceived(f);
      ++frames;
      t.Receive(f);
      t.Ticks(3);
      if (info.number == 4) {
        // The wall as laid out for the hand, before any tile is taken.
        for (int i = 0; i < 136; ++i) wall_[i] = Tile(i).rect;
        ASSERT_EQ(WallInDump(), 136);
      }
      if (info.number == 7 && info.value[0] != 1) {
        claimed = true;  // claims move tiles the way a later part of the client shows them
        break;
      }
      if (info.number == 2 && (info.value[3] & 0xFF) != 0) {
        ++discards_;
        drawer_ = -1;
      }
      if (info.number == 5) {
        drawer_ = t->st.ViewSeat(info.seat);
        ++draws;
        int total = 0;
        for (int v = 0; v < 4; ++v) total += Player(v).sum;
        dealt_ = dealt_ || total == 53;
      }
      Check("frame " + std::to_string(frames) + " (" + std::to_string(info.number) + ")");
      if (HasFailure()) return;
    }
    if (in.empty()) {
      if (table.CurrentPhase() == server::Phase::Continue) break;
      Seconds(1);  // the local timer plays the turn
    }
    t.Ticks(10);
    const auto sent = t.fake.socket.Frames();
    for (; sentSoFar < sent.size(); ++sentSoFar) table.OnFrame(0, sent[sentSoFar]);
  }
  // The deal and a good part of the play went through the client.
  EXPECT_TRUE(dealt_);
  EXPECT_GE(draws, 15);
  EXPECT_GE(discards_, 10);
}

}  // namespace
}  // namespace orvl::test
#endif

// One seat's frames from the development server's table, played through the client for whole
// hands: every hand holds 13 tiles (14 on turn, a meld counting three), the wall in the scene
// dump shrinks by each tile taken, melds, gang tiles and stacks lie where their geometry puts
// them, and the local hand is the one the server holds.
// Built only when the server's table library is part of the build.
#if __has_include("match/table.h")
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#include "game_fixture.h"
#include "match/table.h"

namespace orvl::test {
namespace {

// A shuffled wall for the local dealer with dice 3, 4, 2, 5 (draws start at ring position 96).
std::array<TileCode, 136> RiggedWall(unsigned seed) {
  std::array<TileCode, 136> ring{};
  for (int q = 0; q < 136; ++q) ring.at(static_cast<std::size_t>(q)) = KindTile(q / 4);
  std::mt19937 gen(seed);
  for (std::size_t i = ring.size() - 1; i > 0; --i) std::swap(ring[i], ring[gen() % (i + 1)]);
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

  // Meld slot n of seat v at scale 1 (45 x 60 at the bottom, 45 x 35 at the sides, 34 x 40
  // opposite).
  table::Rect MeldPlace(int v, int n) {
    const auto& p = Player(v);
    switch (v) {
      case 0: return {p.handX + 43 * (n + 1), p.handY + 29, 45, 60};
      case 1: return {p.handX - 5 * n, p.handY + 18 * n, 45, 35};
      case 2: return {p.handX - 34 * n, p.handY, 34, 40};
      default: return {p.handX - 5 * n - 10, p.handY - 18 * n, 45, 35};
    }
  }
  // Concealed slot n of seat v at scale 1.
  std::pair<int, int> HandPlace(int v, int n) {
    const auto& p = Player(v);
    switch (v) {
      case 0: return {p.handX + 48 * n, p.handY};
      case 1: return {p.handX - 5 * n, table::Round(p.handY + 35 * n / 2.0)};
      case 2: return {p.handX - 36 * n, p.handY};
      default: return {p.handX - 5 * (n + 1), table::Round(p.handY - 35 * (n + 1) / 2.0)};
    }
  }

  // Before a claim is shown: where its gang or single tile must end up.
  void ExpectClaim(const wire::Instruction& info) {
    const int v = t->st.ViewSeat(info.seat);
    const int sub = info.value[0] & 0xFF;
    const auto& p = Player(v);
    const int mid = p.meldEnd - 1;
    ++claims_[sub];
    if (v == 0 && sub != 128) ++localClaims_;
    if (sub == 16 || sub == 32) {
      // The fourth tile lies on the middle of the new triple.
      int image = t->hand.CurrentDiscardImage;
      if (sub == 32) image = p.tiles.at(static_cast<std::size_t>(p.handStart + p.sum - 1)).image;
      auto r = MeldPlace(v, mid);
      if (v == 0) r = {r.x + 1, p.handY + 11, 43, 60};
      if (v == 1 || v == 3) r.y -= 18;
      if (v == 2) r = {p.handX - 34 * mid, p.handY - 16, 34, 40};
      if (v == 0 && sub == 32)
        localFixed_ = r;
      else
        fixed_[image] = r;
    }
    if (sub == 64) {
      const int image = p.tiles.at(static_cast<std::size_t>(p.handStart + p.sum - 1)).image;
      const auto tile = static_cast<TileCode>(info.value[3] & 0xFF);
      const int g = p.greenGangs;
      table::Rect r{};
      if (tile == kGreenDragon) {
        if (v == 0) r = {p.handX, p.handY - 18 * g + 29, 45, 60};
        if (v == 1) r = {p.handX, p.handY - 17 * g, 45, 35};
        if (v == 2) r = {p.handX, p.handY - 18 * g, 34, 40};
        if (v == 3) r = {p.handX - 66 / 4, p.handY - 17 * g, 45, 35};
      } else {
        int k = v == 0 ? 1 : 2;
        while (k <= p.meldEnd - 3 && !(p.tiles.at(static_cast<std::size_t>(k)).state == SlotState::PengMeld &&
                                       p.tiles.at(static_cast<std::size_t>(k)).code == tile))
          ++k;
        ASSERT_LE(k, p.meldEnd - 3) << "no peng for the fourth tile";
        const int on = k + 1;  // the middle of the peng
        const auto m = MeldPlace(v, on);
        r = v == 0 ? table::Rect{m.x + 1, p.handY + 11, 43, 60}
                   : table::Rect{m.x, v == 2 ? p.handY - 18 : m.y - 17, m.w, m.h};
      }
      if (v == 0)
        localFixed_ = r;
      else
        fixed_[image] = r;
    }
  }
  // After a local gang: which tile of its row the client laid out is its own choice (and
  // the server's, when it played the seat); one must lie at the place and stay there.
  void FindLocalFixed(const std::string& when) {
    if (!localFixed_) return;
    const auto r = *std::exchange(localFixed_, std::nullopt);
    for (const auto& [image, tile] : TilesInDump(t->scene.Dump()))
      if (tile.shown && tile.rect == r) {
        fixed_[image] = r;
        return;
      }
    ADD_FAILURE() << when << ": no gang tile at " << r.x << "," << r.y;
  }

  void Check(const std::string& when) {
    const auto tiles = TilesInDump(t->scene.Dump());
    auto shown = [&](int image) { return tiles.at(image).shown; };
    std::vector<int> faces, under;
    for (int v = 0; v < 4; ++v) {
      const auto& p = Player(v);
      // A meld stands for three tiles of the hand, whatever the kind.
      if (dealt_ && !ended_) {
        const int held = p.sum + p.meldEnd - (v == 0 ? 3 : 4);
        EXPECT_EQ(held, v == drawer_ ? 14 : 13) << when << " seat " << v;
      }
      for (int n = v == 0 ? 1 : 2; n <= p.meldEnd - 3; ++n) {
        const int image = p.tiles.at(static_cast<std::size_t>(n)).image;
        ASSERT_TRUE(tiles.count(image)) << when;
        EXPECT_TRUE(shown(image)) << when << " seat " << v << " meld slot " << n;
        EXPECT_EQ(tiles.at(image).rect, MeldPlace(v, n)) << when << " seat " << v << " meld slot " << n;
      }
      const int last = p.handStart + p.sum - 1;
      for (int s = p.handStart; s <= last; ++s) {
        const int image = p.tiles.at(static_cast<std::size_t>(s)).image;
        ASSERT_TRUE(tiles.count(image)) << when;
        const auto r = tiles.at(image).rect;
        EXPECT_TRUE(tiles.at(image).shown) << when << " seat " << v << " slot " << s;
        EXPECT_NE(r, wall_[image]) << when << " seat " << v << " slot " << s;
        const auto [x, y] = HandPlace(v, s);
        if (s < last) {
          EXPECT_EQ(std::pair(r.x, r.y), std::pair(x, y)) << when << " seat " << v << " slot " << s;
        } else {
          // The last tile stands in the row or apart from it: a draw or a claim set it there.
          const auto prev = s > p.handStart ? tiles.at(p.tiles.at(static_cast<std::size_t>(s - 1)).image).rect : r;
          const std::pair<int, int> places[] = {
              {x, y}, {x + 24, y}, {x, y + 10}, {x - 10, y}, {x, y - 10},
              {prev.x - 5, table::Round(prev.y + 0.65 * 45)}, {table::Round(p.handX - (s + 1.3) * 34), y},
              {prev.x - 5, table::Round(prev.y - 0.65 * 45)}};
          EXPECT_NE(std::find(std::begin(places), std::end(places), std::pair(r.x, r.y)), std::end(places))
              << when << " seat " << v << " last slot " << s << " at " << r.x << "," << r.y;
        }
        if (v == 0) {
          faces.push_back(p.tiles.at(static_cast<std::size_t>(s)).code);
          under.push_back(ring_.at(static_cast<std::size_t>(image)));
        }
      }
    }
    for (const auto& [image, r] : fixed_) {
      EXPECT_EQ(tiles.at(image).rect, r) << when << " gang tile " << image;
      EXPECT_TRUE(shown(image)) << when << " gang tile " << image;
    }
    EXPECT_EQ(WallInDump(), 136 - taken_) << when;
    // Through the deal the local row shows the tiles its images were taken from, since the
    // server's ring position q is the local client's image q. Sorting moves faces, not
    // images, so once a tile leaves the row an image no longer names its tile.
    std::sort(faces.begin(), faces.end());
    std::sort(under.begin(), under.end());
    if (discards_ == 0 && fixed_.empty()) {
      EXPECT_EQ(faces, under) << when;
    }
  }

  // One hand on the server's table, from the hand start to the question to continue.
  // Scripted: a rigged wall and the local player claiming everything it is offered.
  // Otherwise the server deals as it likes and the local robot decides alone.
  void PlayHand(server::Table& table, unsigned seed, bool scripted = true) {
    ring_ = RiggedWall(seed);
    if (scripted) table.RigNextHand(ring_, {3, 4, 2, 5}, 0);
    t->handCycle.NextHand();
    wall_.clear();
    fixed_.clear();
    localFixed_.reset();
    dealt_ = ended_ = false;
    drawer_ = -1;
    discards_ = taken_ = 0;
    ASSERT_TRUE(table.StartHand());
    std::size_t sentSoFar = t.fake.socket.Frames().size();
    int frames = 0;
    bool heldUp = false;
    int missed = 0;  // frames still to come that the link held up
    for (int step = 0; step < 4000; ++step) {
      // With no step the robots act now and the local seat's own deadline never comes.
      table.Advance(tableStepMs_);
      auto taken = table.TakeFrames(0);
      std::deque<wire::Frame> in(taken.begin(), taken.end());
      const bool none = in.empty();
      while (!in.empty()) {
        const auto f = in.front();
        in.pop_front();
        const auto info = wire::DecodeReceived(f);
        ++frames;
        if (info.number == 7 && (info.value[0] & 0xFF) != 1) ExpectClaim(info);
        if (info.number == 15) ended_ = true;
        t.Receive(f);
        t.Ticks(3);
        FindLocalFixed("seed " + std::to_string(seed) + " frame " + std::to_string(frames));
        if (info.number == 4) {
          // The wall as laid out for the hand, before any tile is taken.
          for (int i = 0; i < 136; ++i) wall_[i] = Tile(i).rect;
          ASSERT_EQ(WallInDump(), 136);
        }
        if (info.number == 1) taken_ += 12;
        if (info.number == 2 && (info.value[3] & 0xFF) != 0) {
          ++discards_;
          drawer_ = -1;
        }
        if (info.number == 5) {
          drawer_ = t->st.ViewSeat(info.seat);
          ++taken_;
          ++draws_;
          int total = 0;
          for (int v = 0; v < 4; ++v) total += Player(v).sum;
          dealt_ = dealt_ || total == 53;
        }
        if (info.number == 7) {
          const int sub = info.value[0] & 0xFF;
          if (sub == 4 || sub == 8) drawer_ = t->st.ViewSeat(info.seat);
          if (sub >= 16 && sub <= 64) drawer_ = -1;  // until the replacement draw
          if (sub == 128) ended_ = true;
        }
        // The server already answered the offers among the frames the link held up.
        if (scripted && info.number == 6 && t->st.ViewSeat(info.seat) == 0 && missed <= 0)
          ClaimEverything(t, info.value[0] & 0xFF);
        missed = std::max(0, missed - 1);
        ASSERT_FALSE(t->Ended()) << "seed " << seed << " frame " << frames;
        if (!scripted) {
          // Unrigged walls: only the counts, which any hand must keep.
          for (int v = 0; v < 4 && dealt_ && !ended_; ++v) {
            const auto& p = Player(v);
            EXPECT_EQ(p.sum + p.meldEnd - (v == 0 ? 3 : 4), v == drawer_ ? 14 : 13)
                << "seed " << seed << " frame " << frames << " seat " << v;
          }
          if (HasFailure()) return;
          continue;
        }
        Check("seed " + std::to_string(seed) + " frame " + std::to_string(frames) + " (" +
              std::to_string(info.number) + ")");
        if (HasFailure()) return;
        if (holdUpAfter_ >= 0 && !heldUp && frames >= holdUpAfter_ && info.number == 6 &&
            t->st.ViewSeat(info.seat) == 0) {
          heldUp = true;
          missed = HoldUpLink(table, in);
          sentSoFar = t.fake.socket.Frames().size();  // lost on the way
        }
      }
      if (none) {
        if (table.CurrentPhase() == server::Phase::Continue) break;
        Seconds(1);  // the local timer plays the turn
      }
      t.Ticks(10);
      const auto sent = t.fake.socket.Frames();
      // The client has taken every frame and sent no move the server has not seen: both
      // must hold the same hand.
      const auto unseen = sent.begin() + static_cast<std::ptrdiff_t>(sentSoFar);
      const bool moved = std::any_of(unseen, sent.end(), [](const auto& f) {
        return f[wire::off::kNumberLo] == 2 || f[wire::off::kNumberLo] == 7;
      });
      if (!moved && table.InHand()) {
        ExpectServersHand(table, "seed " + std::to_string(seed) + " after frame " +
                                     std::to_string(frames));
        if (HasFailure()) return;
      }
      for (; sentSoFar < sent.size(); ++sentSoFar) table.OnFrame(0, sent[sentSoFar]);
    }
    EXPECT_EQ(table.CurrentPhase(), server::Phase::Continue) << "seed " << seed;
    EXPECT_TRUE(dealt_);
    EXPECT_TRUE(ended_);
  }

  // The link holds up frames both ways for a few seconds: the server plays the local seat,
  // the client acts on what it last saw and nothing it sends arrives; then every frame it
  // missed comes in order.
  int HoldUpLink(server::Table& table, std::deque<wire::Frame>& in) {
    table.SetAway(0, true);
    for (int s = 0; s < holdUpSeconds_ && table.InHand(); ++s) {
      table.Advance(1000);
      Seconds(1);
    }
    table.SetAway(0, false);
    t.Ticks(10);
    for (const auto& f : table.TakeFrames(0)) in.push_back(f);
    return static_cast<int>(in.size());
  }

  // The local concealed tiles and melds are the ones the server holds for the seat.
  void ExpectServersHand(const server::Table& table, const std::string& when) {
    const auto view = table.ViewOf(0);
    std::vector<int> server;
    for (int k = 0; k < server::kKinds; ++k)
      for (int n = 0; n < view.hand->at(static_cast<std::size_t>(k)); ++n)
        server.push_back(KindTile(k));
    auto local = Row();
    std::sort(local.begin(), local.end());
    std::sort(server.begin(), server.end());
    EXPECT_EQ(local, server) << when;
    EXPECT_EQ((Me().meldEnd - 3) / 3, view.meldCount) << when;
    EXPECT_EQ(Me().greenGangs, view.greenGangs) << when;
  }

  std::int64_t tableStepMs_ = 0;
  int holdUpAfter_ = -1;  // frames before the link holds up, at a local turn notice; -1 never
  int holdUpSeconds_ = 0;
  std::array<TileCode, 136> ring_{};
  std::map<int, table::Rect> wall_;
  std::map<int, table::Rect> fixed_;  // gang and single tiles: image -> place
  std::optional<table::Rect> localFixed_;
  std::map<int, int> claims_;         // sub-code -> times announced
  bool dealt_ = false, ended_ = false;
  int drawer_ = -1, discards_ = 0, taken_ = 0, draws_ = 0, localClaims_ = 0;
};

TEST_F(ServerReplay, WholeHandsWithClaimsLeaveEveryTileWhereTheGeometryPutsIt) {
  server::RoomRules rules;
  rules.turnSeconds = 3;
  rules.autoNextHand = false;
  server::Table table(rules, 7);
  table.SetSeat(0, server::SeatKind::Human, {"L", "", 100000});
  for (int s = 1; s < 4; ++s) table.SetSeat(s, server::SeatKind::Robot, {"r" + std::to_string(s), "", 100000});
  for (unsigned seed = 1; seed <= 6; ++seed) {
    PlayHand(table, seed);
    if (HasFailure()) return;
  }
  // The hands went through chis, pengs and gangs of every kind, the local player's too.
  EXPECT_GE(draws_, 100);
  EXPECT_GT(claims_[4], 0);
  EXPECT_GT(claims_[8], 0);
  EXPECT_GT(claims_[16] + claims_[32], 0);
  EXPECT_GT(claims_[64], 0);
  EXPECT_GT(localClaims_, 0);
}

TEST_F(ServerReplay, MovesTheServerMakesForTheLocalSeatLeaveItsHandAsTheServerHoldsIt) {
  // The server's clock runs with the client's: a robot thinks for a second, and a local turn
  // the client does not play within three seconds the server plays itself. Once a hand the
  // link holds up for a while and the server plays the seat as a robot.
  server::RoomRules rules;
  rules.turnSeconds = 3;
  rules.robotDelayMs = 1000;
  rules.autoNextHand = false;
  server::Table table(rules, 11);
  table.SetSeat(0, server::SeatKind::Human, {"L", "", 100000});
  for (int s = 1; s < 4; ++s)
    table.SetSeat(s, server::SeatKind::Robot, {"r" + std::to_string(s), "", 100000});
  tableStepMs_ = 1000;
  holdUpSeconds_ = 40;
  for (unsigned seed = 1; seed <= 9; ++seed) {
    holdUpAfter_ = 20 + 6 * static_cast<int>(seed);
    PlayHand(table, seed);
    if (HasFailure()) return;
  }
}

TEST_F(ServerReplay, TheRobotKeepsItsHandThroughWholeMatches) {
  t->st.RobotMode = true;
  server::RoomRules rules;
  rules.turnSeconds = 3;
  rules.autoNextHand = false;
  for (unsigned match = 1; match <= 3; ++match) {
    server::Table table(rules, match * 101);
    table.SetSeat(0, server::SeatKind::Human, {"L", "", 100000});
    for (int s = 1; s < 4; ++s)
      table.SetSeat(s, server::SeatKind::Robot, {"r" + std::to_string(s), "", 100000});
    for (unsigned hand = 1; hand <= 8; ++hand) {
      PlayHand(table, match * 100 + hand, false);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace orvl::test
#endif

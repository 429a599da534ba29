// Whole hands with four robots: invariants over many hands, and frames that add up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "sim/sim.h"
#include "table_fixture.h"

namespace orvl::server {
namespace {

// Reads the hand count from ORVL_SIM_HANDS when it is set; std::max clamps zero, negative or
// non-numeric text (which atoi reads as 0) up to one hand. Otherwise address-sanitizer and debug
// builds play 1000 hands and optimized builds 10000.
int HandsToPlay() {
  if (const char* env = std::getenv("ORVL_SIM_HANDS")) return std::max(1, std::atoi(env));
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
  return 1000;  // sanitizer and debug builds are many times slower
#else
  return 10000;
#endif
}

TEST(ServerSim, ManyHandsKeepEveryInvariant) {
  SimOptions o;
  o.hands = HandsToPlay();
  o.seed = 2024;
  o.checkInvariants = true;
  o.rules.feePercent = 5;
  o.rules.diceDoubling = true;
  o.rules.cap = 5000;
  SimResult r = Simulate(o);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.hands, o.hands);
  // Robots play real games: they win both ways, and the rarer endings happen too.
  EXPECT_GT(r.byEnd[static_cast<std::size_t>(EndKind::Discard)], o.hands / 10);
  // The floors scale with the hand count. With 10000 hands, discard wins must exceed 1000 and
  // self-drawn wins 500. Kong-replacement wins, seven pairs and fees need only occur at least
  // once.
  EXPECT_GT(r.byEnd[static_cast<std::size_t>(EndKind::SelfDrawn)], o.hands / 20);
  EXPECT_GT(r.byEnd[static_cast<std::size_t>(EndKind::KongReplacement)], 0);
  EXPECT_GT(r.sevenPairs, 0);
  EXPECT_GT(r.fees, 0);
}

// Two runs with one seed must match exactly. Seed 78 must then give a different fee total, so the
// seed really reaches the game.
TEST(ServerSim, SameSeedSameGames) {
  SimOptions o;
  o.hands = 300;
  o.seed = 77;
  SimResult a = Simulate(o), b = Simulate(o);
  EXPECT_EQ(a.byEnd, b.byEnd);
  EXPECT_EQ(a.fees, b.fees);
  o.seed = 78;
  SimResult c = Simulate(o);
  EXPECT_NE(a.fees, c.fees);
}

// Follows the frames one seat receives the way a client counts tiles, and checks them
// against the reveal at the end of every hand.
class FrameFollower {
 public:
  explicit FrameFollower(int self) : self_(self) {}

  // Each frame is sorted by its number. Numbers 1 and 5 add dealt or drawn tiles to the sender's
  // running count. Numbers 2 and 7 subtract thrown or laid-out tiles. Number 15 counts the tiles
  // revealed at the end, and number 4 starts the next hand. Only the follower's own seat carries
  // faces, so only that seat's tiles are tracked by value.
  void On(const wire::Frame& f) {
    wire::Instruction in = wire::DecodeReceived(f);
    // The low four bits carry one bit per seat, and BitIndex turns that bit into a seat index 0 to
    // 3.
    int v = BitIndex(in.seat & 15);
    auto vi = static_cast<std::size_t>(v);
    // Removes n copies of a tile from this seat's hand. It fails if a copy is missing. A kind is
    // erased at zero so own_ can be compared with shown_, which never holds zero counts.
    auto take = [&](int tile, int n) {
      for (int i = 0; i < n; ++i) {
        auto it = own_.find(tile);
        ASSERT_TRUE(it != own_.end() && it->second > 0) << "seat " << self_ << " gave away a tile it lacks";
        if (--it->second == 0) own_.erase(it);
      }
    };
    switch (in.number) {
      case 4:
        sums_ = {};
        revealed_ = {};
        own_.clear();
        shown_.clear();
        checked_ = false;
        break;
      case 1:
        sums_[vi] += 12;
        for (std::size_t i = 0; i < 12; ++i) {
          // The twelve faces sit in bytes 16 to 27. Another seat's batch must arrive with all
          // zeros.
          int t = f[16 + i];
          if (v == self_) {
            ASSERT_NE(t, 0);
            ++own_[t];
          } else {
            ASSERT_EQ(t, 0) << "another seat's tile was shown";
          }
        }
        break;
      case 5:
        sums_[vi] += 1;
        if (v == self_) ++own_[in.value[3]];
        else ASSERT_EQ(in.value[3], 0);
        break;
      case 2:
        // A discard frame whose value[3] is zero carries no tile, so it changes no count.
        if (in.value[3] == 0) break;
        sums_[vi] -= 1;
        if (v == self_) take(in.value[3], 1);
        break;
      case 7: {
        // Maps the sub-code in value[0] to the tiles leaving the hand. Sub-codes 4 and 8 take 2,
        // 16 takes 3, 32 takes 4 and 64 takes 1; any other sub-code takes none.
        int n = in.value[0] == 4 || in.value[0] == 8 ? 2 : in.value[0] == 16 ? 3 : in.value[0] == 32 ? 4
                : in.value[0] == 64 ? 1 : 0;
        sums_[vi] -= n;
        if (v == self_) {
          // Sub-code 4 removes the two different tiles named in value[1] and value[2]. The other
          // sub-codes remove n copies of value[3].
          if (in.value[0] == 4) {
            take(in.value[1], 1);
            take(in.value[2], 1);
          } else if (n) {
            take(in.value[3], n);
          }
        }
        break;
      }
      case 15: {
        wire::Instruction s = wire::DecodeReceived(f);  // signed values for this number
        for (int k = 3; k >= 0; --k) {
          // The low byte of each value is one revealed face, and zero marks an empty slot.
          int t = s.value[static_cast<std::size_t>(k)] & 0xFF;
          if (!t) continue;
          ++revealed_[vi];
          if (v == self_) ++shown_[t];
        }
        break;
      }
      case 9:
        // A hand's end brings one number-9 frame per seat, four in all, so only the first one
        // triggers the comparison.
        if (!checked_) {
          checked_ = true;
          // For each seat, the tiles revealed must equal the count kept from the deal, draws,
          // discards and claims.
          for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(revealed_[k], sums_[k]) << "seat " << self_ << " counts seat " << k;
          EXPECT_EQ(own_, shown_) << "seat " << self_ << "'s own tiles";
          ++hands_;
        }
        break;
      default:
        break;
    }
  }
  int hands() const { return hands_; }

 private:
  int self_;
  // sums_ is the running tile count per seat, and revealed_ is the count taken from the reveal
  // frames.
  std::array<int, 4> sums_{};
  std::array<int, 4> revealed_{};
  // own_ maps each face to the number of copies this seat holds; shown_ is its own reveal, kept
  // the same way.
  std::map<int, int> own_, shown_;
  bool checked_ = false;
  int hands_ = 0;
};

TEST(ServerSim, FramesAddUpForEverySeat) {
  RoomRules rules;
  rules.autoNextHand = false;
  // framesForRobots makes the robot seats receive frames too, so every seat can be followed.
  rules.framesForRobots = true;
  Table t(rules, 99);
  std::vector<FrameFollower> followers;
  for (int s = 0; s < 4; ++s) {
    t.SetSeat(s, SeatKind::Robot, {"r", "", 1'000'000});
    followers.emplace_back(s);
  }
  for (int h = 0; h < 300; ++h) {
    ASSERT_TRUE(t.StartHand());
    // All four seats are robots and there is no thinking delay, so each hand finishes inside
    // StartHand.
    ASSERT_EQ(t.CurrentPhase(), Phase::Continue);
    for (int s = 0; s < 4; ++s)
      for (const auto& f : t.TakeFrames(s)) followers[static_cast<std::size_t>(s)].On(f);
    // Stops at the first failure rather than repeating it for hundreds of hands.
    if (::testing::Test::HasFailure()) break;
  }
  for (auto& f : followers) EXPECT_EQ(f.hands(), 300);
}

TEST(ServerSim, RobotTableRunsOnTheClock) {
  // With thinking time, robots move only as the clock moves, and hands follow one another.
  RoomRules rules;
  rules.robotDelayMs = 500;
  rules.continueSeconds = 3;
  Table t(rules, 3);
  for (int s = 0; s < 4; ++s) t.SetSeat(s, SeatKind::Robot, {"r", "", 100000});
  ASSERT_TRUE(t.StartHand());
  EXPECT_EQ(t.CurrentPhase(), Phase::Turn);
  // The clock stops 1 ms short of the 500 ms robot delay, so the dealer must still be on turn.
  t.Advance(499);
  EXPECT_EQ(t.CurrentPhase(), Phase::Turn);
  EXPECT_EQ(t.TurnSeat(), t.Dealer());
  // This allows at most 2000 steps of 250 ms, 500 seconds of clock, for three hands to finish.
  for (int i = 0; i < 2000 && t.HandsPlayed() < 3; ++i) {
    t.Advance(250);
    std::string why;
    ASSERT_TRUE(t.CheckTiles(&why)) << why;
  }
  EXPECT_GE(t.HandsPlayed(), 3);
}

TEST(ServerSim, RandomFramesNeverBreakATable) {
  // A human seat that sends anything at all: the table ignores what is not allowed.
  RoomRules rules;
  rules.autoNextHand = true;
  rules.continueSeconds = 1;
  Table t(rules, 11);
  t.SetSeat(0, SeatKind::Human, {"h", "", 100000});
  for (int s = 1; s < 4; ++s) t.SetSeat(s, SeatKind::Robot, {"r", "", 100000});
  ASSERT_TRUE(t.StartHand());
  Rng rng(5);
  for (int i = 0; i < 20000; ++i) {
    wire::Frame f{};
    // One frame in four is random bytes. The rest are well-formed headers with number 2, 7 or 16,
    // seat bit 1 and tile fields marked 0x2000 or 0x4000, as in the fixture's frames.
    int kind = rng.Below(4);
    if (kind == 0) {
      for (auto& b : f) b = static_cast<std::uint8_t>(rng.Below(256));
    } else {
      static const int kNumbers[] = {2, 7, 16};
      static const int kSubs[] = {1, 4, 8, 16, 32, 64, 128, 3};
      wire::Instruction in;
      in.number = static_cast<std::int16_t>(kNumbers[rng.Below(3)]);
      in.seat = 1;
      int tile = KindTile(rng.Below(kKinds));
      in.value = {static_cast<std::int16_t>(kSubs[rng.Below(8)]), static_cast<std::int16_t>(0x2000 + tile),
                  static_cast<std::int16_t>(0x2000 + tile + rng.Below(3)), static_cast<std::int16_t>(0x4000 + tile)};
      if (in.number == 16) in.value[3] = 1;
      f = wire::PackHeader(in);
    }
    t.OnFrame(0, f);
    // Every seventh frame moves the clock up to 20 s, so timeouts and the 1 s pause between hands
    // also fire.
    if (i % 7 == 0) t.Advance(rng.Below(20000));
    std::string why;
    ASSERT_TRUE(t.CheckTiles(&why)) << why;
    ASSERT_GE(t.Coins(0), 0);
    // Empties seat 0's queue; the frames themselves are not checked here.
    t.TakeFrames(0);
  }
  EXPECT_GT(t.HandsPlayed(), 5);
}

}  // namespace
}  // namespace orvl::server

namespace orvl::server {
namespace {

// Each client keeps its own wall pointers from the dice and the draws it sees; the tile it is
// told it drew must be the one the server laid at that picture of the wall.
TEST(ServerSim, ClientWallPointersFindTheDealtTiles) {
  RoomRules rules;
  rules.autoNextHand = false;
  rules.framesForRobots = true;
  Table t(rules, 17);
  for (int s = 0; s < 4; ++s) t.SetSeat(s, SeatKind::Robot, {"r", "", 1'000'000});
  Rng rng(123);
  int checked = 0, replacements = 0;
  for (int h = 0; h < 200; ++h) {
    Wall w;
    w.Shuffle(rng);
    std::array<TileCode, kTiles> ring{};
    for (int q = 0; q < kTiles; ++q) ring[static_cast<std::size_t>(q)] = w.At(q);
    std::array<int, 4> dice{1 + rng.Below(6), 1 + rng.Below(6), 1 + rng.Below(6), 1 + rng.Below(6)};
    t.RigNextHand(ring, dice, rng.Below(4));
    ASSERT_TRUE(t.StartHand());
    for (int k = 0; k < 4; ++k) {
      int front = 0, back = 0;
      bool fromHead = true;
      // Maps client k's wall image to the server ring, since its images are shifted by 34 per
      // seat. The double modulo keeps negative positions in range. For example, with k=1, image 10
      // gives -24, which maps to kTiles-24.
      auto tileAt = [&](int image) { return ring[static_cast<std::size_t>(((image - 34 * k) % kTiles + kTiles) % kTiles)]; };
      for (const auto& f : t.TakeFrames(k)) {
        wire::Instruction in = wire::DecodeReceived(f);
        int seat = BitIndex(in.seat & 15);
        if (in.number == 4) {
          // This is the dealer's position as seen from viewer k. For k=1 and dealer 0, it gives
          // (1-0+4)%4 = 1.
          int dealerView = (k - seat + 4) % 4;
          front = ClientWallFront(dealerView, {in.value[0], in.value[1], in.value[2], in.value[3]});
          back = (front + 134) % kTiles;
          fromHead = true;
        } else if (in.number == 1) {
          // Every seat's batch moves the front pointer, but only the viewer's own faces can be
          // compared.
          for (std::size_t i = 0; i < 12; ++i) {
            if (seat == k) {
              ASSERT_EQ(f[16 + i], tileAt(front)) << "hand " << h;
            }
            front = (front + 1) % kTiles;
          }
          checked += seat == k ? 12 : 0;
        } else if (in.number == 5) {
          // A draw after a claim with sub-code 16, 32 or 64 comes from the back of the wall.
          // Resetting fromHead afterwards limits each such claim to one replacement.
          int image = fromHead ? front : back;
          if (seat == k) {
            ASSERT_EQ(in.value[3], tileAt(image)) << "hand " << h;
            ++checked;
            replacements += !fromHead;
          }
          if (fromHead) front = (front + 1) % kTiles;
          else back = NextBack(back);
          fromHead = true;
        } else if (in.number == 7 && (in.value[0] == 16 || in.value[0] == 32 || in.value[0] == 64)) {
          fromHead = false;
        } else if (in.number == 14) {
          ASSERT_EQ(in.value[3], tileAt(back));  // the indicator lies at the next replacement
        }
      }
    }
  }
  // Every seat is dealt at least 13 tiles per hand, so 200 hands of 4 seats must check more than
  // 10400 tiles.
  EXPECT_GT(checked, 200 * 4 * 13);
  EXPECT_GT(replacements, 0);
}

}  // namespace
}  // namespace orvl::server

#pragma once
// Scoring items of a won hand and the movement of coins at the end of a hand.
#include <array>
#include <cstdint>

#include "rules/tiles.h"

namespace orvl::server {

enum class MeldKind : std::uint8_t { Chi, Peng, ExposedGang, ConcealedGang, AddedGang };

// A meld laid out: its kind, the kind of its tiles (the lowest one for a chi) and the seat
// whose discard it took (-1 for a concealed gang).
struct Meld {
  MeldKind kind = MeldKind::Chi;
  std::int8_t tile = 0;
  std::int8_t from = -1;
};

struct WinFacts {
  Counts concealed{};  // the winning tile included
  int wildKind = kNoKind;
  std::array<Meld, 4> melds{};
  int meldCount = 0;
  int greenGangs = 0;
  int winningKind = 0;
  bool selfDrawn = false;        // the winning tile came from the wall
  bool kongReplacement = false;  // it was the replacement tile after a gang
  int consecutiveKongs = 0;      // gangs in a row before that replacement
};

// The items of the settlement frame and the points they are worth.
struct WinItems {
  std::uint8_t sevenPairs = 0;  // 1 plain, 2 luxury, 4 super, 8 triple
  std::uint8_t patterns = 0;    // 128 all triplets, 64 plain win, 8 one suit, 4 mixed, 1 straight
  std::uint8_t singleWait = 0;  // 64
  std::uint8_t exposedWindKongs = 0, concealedWindKongs = 0;
  std::uint8_t exposedKongs = 0, concealedKongs = 0;
  std::uint8_t windTriplets = 0, greenKongs = 0;
  std::uint8_t kongWin = 0, kongChain = 0;
  std::uint8_t concealedState = 0;  // 1 concealed hand, 2 all melds claimed
  bool selfDrawn = false;
  int points = 0;  // everything but the dealer's points
};

// Scores a winning hand. The caller has checked that it wins.
WinItems ScoreWin(const WinFacts& f);

// Points of the dealer item: 3, or 3 per hand of a streak of two or more.
constexpr int DealerPoints(int streak) { return 3 * (streak < 2 ? 1 : streak); }

struct SettleInput {
  int winner = -1;       // -1: drawn hand
  int discarder = -1;    // who fed the winning tile (or was robbed); -1: self-drawn
  int responsible = -1;  // pays every share of a self-drawn win
  int dealer = 0;
  int streak = 1;
  int handPoints = 0;
  std::int64_t base = 1;
  std::int64_t multiplier = 1;  // dice and wealth multiples together
  std::int64_t cap = 0;         // most one payment may be after multipliers; 0 = none
  int feePercent = 0;
  bool followDealer = false;    // the dealer pays each other player one base stake
  std::array<std::int64_t, 4> coins{};
};

struct SettleOutput {
  std::array<std::int64_t, 4> result{};   // net change of coins, after the fee
  std::array<std::int64_t, 4> huTotal{};  // before multipliers, cap and fee (signed)
  std::array<std::int64_t, 4> fee{};
  std::array<bool, 4> capped{};
  std::array<bool, 4> paid{};  // this player paid the winner
};

// Moves the coins of a hand: never below 0 for anyone, the fee taken from gains.
SettleOutput Settle(const SettleInput& in);

}  // namespace orvl::server

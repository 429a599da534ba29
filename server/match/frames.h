#pragma once
// Builders of the frames a seat receives during a hand.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "wire/tilecode.h"
#include "wire/frame.h"

namespace orvl::server {

using wire::Frame;

constexpr std::uint8_t SeatBitOf(int seat) { return static_cast<std::uint8_t>(1 << (seat & 3)); }

Frame MakeHandStart(int dealer, const std::array<int, 4>& dice, bool diceDoubling);
// Twelve tiles of `seat` (zeros for a receiver who may not see them).
Frame MakeDealBatch(int seat, std::span<const TileCode> tiles);
Frame MakeSingleTile(int seat, TileCode tile);
Frame MakeWildTile(TileCode wild, TileCode indicator);
Frame MakeTurnNotice(int seat, int mask, int seconds);
Frame MakeDiscard(int seat, TileCode tile, bool followDealer);
Frame MakeClaim(int seat, int subCode, TileCode t1, TileCode t2, TileCode t3);
// Up to four tiles of `seat`, carried as value(3), value(2), value(1), value(0), and the
// five wall tiles of the peek.
Frame MakeReveal(int seat, std::span<const TileCode> tiles, const std::array<TileCode, 5>& peek);
Frame MakeHandResult(int seat, std::int64_t result, const std::string& feeText);

// One player's row of the settlement frame.
struct SettlementRow {
  int seat = 0;
  std::int64_t base = 0;
  std::uint8_t items[18] = {};  // frame offsets 16..33, by offset - 16
  std::int64_t handScore = 0;
  std::int64_t huTotal = 0;
  bool capped = false;
  int feePercent = 0;
  std::string title;  // UTF-8; double-byte characters only are carried
};
Frame MakeSettlement(const SettlementRow& row);

// Table control: ask to continue (with the wealth multiple) and the game start.
Frame MakeAskContinue(std::uint32_t wealthMultiple);
Frame MakeGameStart(int dealer, std::uint32_t reconnectKey);

}  // namespace orvl::server

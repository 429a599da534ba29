/*
 * Builds the fixed-size wire frames that the table sends to seats during and between hands. Each
 * builder fills a wire::Instruction header (number, seat bit, four 16-bit values) through Header
 * and PackHeader, then writes extra bytes at fixed frame offsets. Amounts are written
 * little-endian with PutLE, and text is converted to GBK. The builders share no state, and each
 * call returns a new frame.
 */
#include "match/frames.h"

#include <algorithm>

#include "wire/gbk.h"

namespace orvl::server {

namespace {

Frame Header(int number, int seat, std::int16_t v0 = 0, std::int16_t v1 = 0, std::int16_t v2 = 0,
             std::int16_t v3 = 0) {
  wire::Instruction ins;
  ins.number = static_cast<std::int16_t>(number);
  ins.seat = static_cast<std::uint8_t>(seat);
  ins.value = {v0, v1, v2, v3};
  return wire::PackHeader(ins);
}

std::int16_t V(int x) { return static_cast<std::int16_t>(x); }
// Absolute value as unsigned, computed as -(v+1)+1 so that INT64_MIN does not overflow: v = -5
// gives 4 + 1 = 5, and INT64_MIN gives 2^63.
std::uint64_t Magnitude(std::int64_t v) {
  return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
}

}  // namespace

Frame MakeHandStart(int dealer, const std::array<int, 4>& dice, bool diceDoubling) {
  Frame f = Header(4, SeatBitOf(dealer), V(dice[0]), V(dice[1]), V(dice[2]), V(dice[3]));
  f[18] = diceDoubling ? 1 : 0;
  return f;
}

Frame MakeDealBatch(int seat, std::span<const TileCode> tiles) {
  Frame f = Header(1, SeatBitOf(seat));
  // At most twelve tiles are copied, and any extra tiles in the span are dropped.
  for (std::size_t i = 0; i < 12 && i < tiles.size(); ++i) f[wire::off::kBody + i] = tiles[i];
  return f;
}

Frame MakeSingleTile(int seat, TileCode tile) { return Header(5, SeatBitOf(seat), 0, 0, 0, tile); }

Frame MakeWildTile(TileCode wild, TileCode indicator) { return Header(14, 0, 0, 0, wild, indicator); }

Frame MakeTurnNotice(int seat, int mask, int seconds) {
  // Only the low byte of the option mask is carried.
  Frame f = Header(6, SeatBitOf(seat), V(mask & 0xFF));
  // The time limit must fit in one byte, so 300 becomes 255 and -4 becomes 0.
  f[100] = static_cast<std::uint8_t>(std::clamp(seconds, 0, 255));
  return f;
}

Frame MakeDiscard(int seat, TileCode tile, bool followDealer) {
  // value(0) is 3 when this discard completes the follow-the-dealer round, otherwise 0.
  return Header(2, SeatBitOf(seat), V(followDealer ? 3 : 0), 0, 0, tile);
}

Frame MakeClaim(int seat, int subCode, TileCode t1, TileCode t2, TileCode t3) {
  return Header(7, SeatBitOf(seat), V(subCode), t1, t2, t3);
}

Frame MakeReveal(int seat, std::span<const TileCode> tiles, const std::array<TileCode, 5>& peek) {
  std::int16_t v[4] = {0, 0, 0, 0};
  // The order is reversed: tiles {a, b} become values {0, 0, b, a}.
  for (std::size_t i = 0; i < 4 && i < tiles.size(); ++i) v[3 - i] = tiles[i];
  Frame f = Header(15, SeatBitOf(seat), v[0], v[1], v[2], v[3]);
  for (std::size_t i = 0; i < 5; ++i) f[16 + i] = peek[i];
  return f;
}

Frame MakeHandResult(int seat, std::int64_t result, const std::string& feeText) {
  const bool gain = result > 0;
  Frame f = Header(9, SeatBitOf(seat), 0, V(gain ? 1 : 0));
  // The frame carries the magnitude at offset 16 and the sign as the gain flag in value(1), which
  // is 1 only for a positive result. The fee text goes into the 20 bytes from offset 27, and only
  // on a gain.
  wire::PutLE(f, 16, 8, Magnitude(result));
  if (gain) text::PutGbk(std::span<std::uint8_t>(f).subspan(27, 20), feeText);
  return f;
}

Frame MakeSettlement(const SettlementRow& row) {
  Frame f = Header(17, SeatBitOf(row.seat), 0,
                   V(static_cast<int>(std::clamp<std::int64_t>(row.base, 0, 32767))), 0, 1);
  // items[0] is never copied, so only offsets 17..33 come from the row.
  for (std::size_t i = 1; i < 18; ++i) f[16 + i] = row.items[i];
  wire::PutLE(f, 36, 8, Magnitude(row.handScore));
  // The sign byte is 2 when the score is negative, or when the score is zero and the hu total is
  // negative.
  bool negative = row.handScore < 0 || (row.handScore == 0 && row.huTotal < 0);
  f[44] = negative ? 2 : 0;
  // The title: double-byte characters only, at most eight.
  text::Bytes gbk = text::Utf8ToGbk(row.title);
  std::size_t out = 45;
  // The loop copies pairs whose lead byte is at least 0x80 and skips single bytes. Writing stops
  // once out passes 59, so bytes 45..60 hold at most eight characters. A lone trailing byte is
  // never read.
  for (std::size_t i = 0; i + 1 < gbk.size() && out + 1 <= 60;) {
    if (gbk[i] >= 0x80) {
      f[out++] = gbk[i];
      f[out++] = gbk[i + 1];
      i += 2;
    } else {
      ++i;
    }
  }
  f[77] = row.capped ? 1 : 0;
  wire::PutLE(f, 78, 8, Magnitude(row.huTotal));
  f[86] = static_cast<std::uint8_t>(std::clamp(row.feePercent, 0, 100));
  return f;
}

Frame MakeAskContinue(std::uint32_t wealthMultiple) {
  Frame f = Header(16, 0);
  // The wealth multiple is written as four little-endian bytes at offset 16.
  wire::PutLE(f, 16, 4, wealthMultiple);
  return f;
}

Frame MakeGameStart(int dealer, std::uint32_t reconnectKey) {
  // This frame has the same number as the ask-continue frame. Here value(3) is 2, while
  // MakeAskContinue leaves it 0.
  Frame f = Header(16, SeatBitOf(dealer), 0, 0, 0, 2);
  wire::PutLE(f, wire::off::kReconnectKey, 4, reconnectKey);
  return f;
}

}  // namespace orvl::server

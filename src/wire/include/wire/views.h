#pragma once
// Named views of the received frames whose handlers read more than the header, each with its
// layout in one line. Bytes are read with checked access; texts are decoded as the client
// shows them.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wire/frame.h"
#include "wire/gbk.h"
#include "wire/tilecode.h"

namespace orvl::frames {

namespace detail {
inline std::span<const std::uint8_t> Bytes(const wire::Received& f) { return f.bytes; }
inline std::string Name16(const wire::Frame& b) {
  return text::SingleByteText(std::span<const std::uint8_t>(b).subspan(wire::off::kBody, 16));
}
}  // namespace detail

// 1, a deal batch: 16..27 twelve tiles.
struct DealBatch {
  const wire::Received& f;
  std::array<TileCode, 12> Tiles() const {
    std::array<TileCode, 12> t{};
    for (std::size_t k = 0; k < t.size(); ++k) t[k] = f.bytes.at(wire::off::kBody + k);
    return t;
  }
};

// 4, a hand start: value(0..3) the dice, the seat the dealer; byte 18 the dice doubling.
struct HandStart {
  const wire::Received& f;
  int DiceDoubling() const { return f.bytes.at(18); }
};

// 6, a turn notice: byte 100 the turn's seconds.
struct TurnNotice {
  const wire::Received& f;
  int Seconds() const { return f.bytes.at(100); }
};

// 9, a hand's result: value(1) = 1 when a fee was taken; 27..46 its text, whose last
// double-byte character may run on.
struct HandResult {
  const wire::Received& f;
  bool HasFee() const { return f.value[1] == 1; }
  std::string FeeText() const {
    return text::DoubleByteAwareText(detail::Bytes(f).subspan(27, 20), detail::Bytes(f).subspan(47));
  }
};

// 15, a revealed hand: value(0..3) four of the seat's tiles; 16..20 the next tiles of the wall
// (in the hand's first reveal).
struct Reveal {
  const wire::Received& f;
  std::array<TileCode, 5> WallTiles() const {
    std::array<TileCode, 5> t{};
    for (std::size_t k = 0; k < t.size(); ++k) t[k] = f.bytes.at(wire::off::kBody + k);
    return t;
  }
};

// 17, a seat's settlement: value(1) and value(3) items 0 and 1; byte 14 + k item k (k >= 2);
// byte 86 the fee percent.
struct Settlement {
  const wire::Received& f;
  int Item(std::size_t k) const { return k == 0 ? f.value[1] : k == 1 ? f.value[3] : f.bytes.at(14 + k); }
  int FeePercent() const { return f.bytes.at(86); }
};

// 40, one seat of a snapshot: 16..63 pairs (kind in the high four bits, tile); kind 2 an
// exposed tile, 1 a concealed one.
struct SnapshotSeat {
  const wire::Received& f;
  struct Tiles {
    std::vector<TileCode> exposed, concealed;
  };
  Tiles SeatTiles() const {
    Tiles t;
    for (std::size_t at = wire::off::kBody; at < 64; at += 2) {
      const int kind = f.bytes.at(at) >> 4;
      if (kind == 2) t.exposed.push_back(f.bytes.at(at + 1));
      if (kind == 1) t.concealed.push_back(f.bytes.at(at + 1));
    }
    return t;
  }
};

// 18, the login reply: value(1) & 15 the turn seconds, value(3) the result; byte 9 the
// timeout limit; 16..115 the advertisement text.
struct LoginReply {
  const wire::Received& f;
  int Result() const { return f.value[3]; }
  int TurnSeconds() const { return f.value[1] & 15; }
  int TimeoutLimit() const { return f.bytes.at(9); }
  std::string AdText() const {
    return text::SingleByteText(detail::Bytes(f).subspan(wire::off::kBody, 100));
  }
};

// 3, a seat name: 16..31 the next piece of the seat's name.
struct SeatName {
  const wire::Received& f;
  std::string Piece() const { return detail::Name16(f.bytes); }
};

// 16, table control: byte 11 the shuffle flag (ask to continue) or the seats short of coins
// in their own room (coins short); 16..19 the wealth multiple; 268..271 the reconnection key.
struct TableControl {
  const wire::Received& f;
  bool Shuffle() const { return f.bytes.at(11) == 1; }
  int ShortInOwnRoom() const { return f.bytes.at(11); }
  std::int32_t WealthMultiple() const {
    return static_cast<std::int32_t>(wire::GetLE(detail::Bytes(f), wire::off::kBody, 4));
  }
  std::uint32_t ReconnectKey() const {
    return static_cast<std::uint32_t>(wire::GetLE(detail::Bytes(f), wire::off::kReconnectKey, 4));
  }
};

// 21, a departure: byte 8 = 1 when the name's first byte comes one code too high; byte 11 = 1
// the short countdown; 16..31 the name of who left.
struct Departure {
  const wire::Received& f;
  bool ShortCountdown() const { return f.bytes.at(11) == 1; }
  std::string Name() const {
    wire::Frame b = f.bytes;
    if (b.at(8) == 1 && b.at(wire::off::kBody) != 0) --b.at(wire::off::kBody);
    return detail::Name16(b);
  }
};

// 22, the game over: 16..215 the notice, whose last double-byte character may run on.
struct GameOver {
  const wire::Received& f;
  std::string Notice() const {
    return text::DoubleByteAwareText(detail::Bytes(f).subspan(wire::off::kBody, 200),
                                     detail::Bytes(f).subspan(wire::off::kBody + 200));
  }
};

// 23, a ready mark: value(3) = 1 marks the player; 16..31 its name.
struct ReadyMark {
  const wire::Received& f;
  bool Marks() const { return f.value[3] == 1; }
  std::string Name() const { return detail::Name16(f.bytes); }
};

}  // namespace orvl::frames

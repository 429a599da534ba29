#pragma once
// The fixed 272-byte frame exchanged with the game server, both directions.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace orvl::wire {

inline constexpr std::size_t kFrameSize = 272;
using Frame = std::array<std::uint8_t, kFrameSize>;
static_assert(sizeof(Frame) == 272, "frames are exactly 272 bytes on the wire");

// Offsets inside a frame.
namespace off {
inline constexpr std::size_t kNumberHi = 2, kNumberLo = 3, kAux = 5, kSeat = 6, kCount = 7;
inline constexpr std::size_t kValues = 8;  // value(k) at 8 + 2k (high), 9 + 2k (low)
inline constexpr std::size_t kBody = 16;
inline constexpr std::size_t kLinkTag = 260;  // two echo bytes
inline constexpr std::size_t kTail = 262;     // body continued up to the end
inline constexpr std::size_t kReconnectKey = 268;  // four bytes
}  // namespace off

// Decoded header of a frame.
struct Instruction {
  std::int16_t number = 0;
  std::uint8_t aux = 0;
  std::uint8_t seat = 0;
  std::uint8_t count = 0;
  std::array<std::int16_t, 4> value{};
};

// A received frame as its handler reads it: the decoded header's fields and the raw bytes.
struct Received : Instruction {
  Frame bytes{};
};

// Packs the header (offsets 0..15) into a zero frame.
Frame PackHeader(const Instruction& ins);
void PutValue(Frame& f, int k, std::int16_t v);

// Decodes a received header the way the client reads it: the number from offset 3 alone,
// the seat masked with 15, values signed for instructions 15 and 17 and the low byte for
// every other instruction.
Instruction DecodeReceived(const Frame& f);
inline Received Receive(const Frame& f) {
  Received r{DecodeReceived(f)};
  r.bytes = f;
  return r;
}
// Decodes a frame the way its sender packed it (all 16 bits, signed): what the server reads.
Instruction DecodeSent(const Frame& f);

// Instruction 19 carries a props message when bytes 236..239 (big-endian) hold 272 or 260,
// and a chat line otherwise.
bool IsPropsMessage(const Frame& f);
// The chat line's text: offsets 16..215 as double-byte-aware GBK, in UTF-8.
std::string ChatText(const Frame& f);

// Little-endian numbers inside bodies, bounds-checked (throw std::out_of_range).
std::uint64_t GetLE(std::span<const std::uint8_t> f, std::size_t at, std::size_t width);
void PutLE(std::span<std::uint8_t> f, std::size_t at, std::size_t width, std::uint64_t v);
std::uint32_t GetBE32(std::span<const std::uint8_t> f, std::size_t at);
void PutBE32(std::span<std::uint8_t> f, std::size_t at, std::uint32_t v);

}  // namespace orvl::wire

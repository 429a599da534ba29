/*
 * Packs an instruction's number, aux, seat, count and four 16-bit values into a fixed-size frame,
 * and decodes frames back with separate rules for received and sent frames. It also reads and
 * writes little- and big-endian fields, tells props messages apart and extracts chat text. Every
 * field helper throws std::out_of_range when a field would run past the span.
 */
#include "wire/frame.h"

#include <stdexcept>

#include "wire/gbk.h"

namespace orvl::wire {

// Each value takes two bytes, high byte first; for example -1 is stored as 0xFF, 0xFF.
void PutValue(Frame& f, int k, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  f.at(off::kValues + 2 * static_cast<std::size_t>(k)) = static_cast<std::uint8_t>(u >> 8);
  f.at(off::kValues + 2 * static_cast<std::size_t>(k) + 1) = static_cast<std::uint8_t>(u & 0xFF);
}

Frame PackHeader(const Instruction& ins) {
  Frame f{};
  auto n = static_cast<std::uint16_t>(ins.number);
  f[off::kNumberHi] = static_cast<std::uint8_t>(n >> 8);
  f[off::kNumberLo] = static_cast<std::uint8_t>(n & 0xFF);
  f[off::kAux] = ins.aux;
  f[off::kSeat] = ins.seat;
  f[off::kCount] = ins.count;
  for (int k = 0; k < 4; ++k) PutValue(f, k, ins.value[static_cast<std::size_t>(k)]);
  return f;
}

namespace {
std::int16_t Signed16(std::uint8_t hi, std::uint8_t lo) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo));
}
}  // namespace

Instruction DecodeReceived(const Frame& f) {
  Instruction ins;
  ins.number = f[off::kNumberLo];
  ins.aux = f[off::kAux];
  // Only the seat's low four bits are kept.
  ins.seat = f[off::kSeat] & 15;
  ins.count = f[off::kCount];
  // Values are signed only for numbers 15 and 17; for other numbers the high byte is dropped, so
  // bytes 0x01, 0x02 decode as 2.
  const bool isSigned = ins.number == 15 || ins.number == 17;
  for (std::size_t k = 0; k < 4; ++k) {
    std::uint8_t hi = f[off::kValues + 2 * k], lo = f[off::kValues + 2 * k + 1];
    ins.value[k] = isSigned ? Signed16(hi, lo) : lo;
  }
  return ins;
}

Instruction DecodeSent(const Frame& f) {
  Instruction ins;
  // Unlike received frames, sent frames keep the full 16-bit number and the whole seat byte.
  ins.number = Signed16(f[off::kNumberHi], f[off::kNumberLo]);
  ins.aux = f[off::kAux];
  ins.seat = f[off::kSeat];
  ins.count = f[off::kCount];
  for (std::size_t k = 0; k < 4; ++k)
    ins.value[k] = Signed16(f[off::kValues + 2 * k], f[off::kValues + 2 * k + 1]);
  return ins;
}

namespace {
constexpr std::size_t kPropsLength = 236;  // four bytes, big-endian
constexpr std::size_t kChatTextEnd = 216;  // chat text: offsets 16..215
}  // namespace

bool IsPropsMessage(const Frame& f) {
  // A frame counts as a props message when the four bytes at offset 236 hold either kFrameSize or
  // off::kLinkTag.
  const std::uint32_t len = GetBE32(f, kPropsLength);
  return len == kFrameSize || len == off::kLinkTag;
}

std::string ChatText(const Frame& f) {
  std::span<const std::uint8_t> m(f);
  // The tail lets a double-byte character whose lead byte ends the field at 215 keep its trail
  // byte.
  return text::DoubleByteAwareText(m.subspan(off::kBody, kChatTextEnd - off::kBody),
                                   m.subspan(kChatTextEnd));
}

std::uint64_t GetLE(std::span<const std::uint8_t> f, std::size_t at, std::size_t width) {
  // The width limit keeps each shift under 64 bits; for example, bytes 0x34, 0x12 with width 2
  // give 0x1234.
  if (width > 8 || at + width > f.size()) throw std::out_of_range("frame field");
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{f[at + i]} << (8 * i);
  return v;
}

void PutLE(std::span<std::uint8_t> f, std::size_t at, std::size_t width, std::uint64_t v) {
  if (width > 8 || at + width > f.size()) throw std::out_of_range("frame field");
  for (std::size_t i = 0; i < width; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetBE32(std::span<const std::uint8_t> f, std::size_t at) {
  if (at + 4 > f.size()) throw std::out_of_range("frame field");
  return std::uint32_t{f[at]} << 24 | std::uint32_t{f[at + 1]} << 16 |
         std::uint32_t{f[at + 2]} << 8 | f[at + 3];
}

void PutBE32(std::span<std::uint8_t> f, std::size_t at, std::uint32_t v) {
  if (at + 4 > f.size()) throw std::out_of_range("frame field");
  for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace orvl::wire

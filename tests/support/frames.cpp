/*
 * Builds frames for tests by starting from a packed header and changing bytes in place. Every
 * setter returns the builder, so calls chain, and each write is bounds-checked before it touches
 * the frame. Free functions join frames into one byte stream and read the echo tag back as a
 * number.
 */
#include "support/frames.h"

#include <stdexcept>

#include "wire/gbk.h"

namespace orvl::test {

FrameOf::FrameOf(int number) {
  // Only the instruction number is set in the header. The cast to int16 wraps any value outside
  // that range.
  f_ = wire::PackHeader(wire::Instruction{.number = static_cast<std::int16_t>(number)});
}

// These setters cast to uint8, so 258 is written as 2. Byte does the write, so a bad offset
// throws.
FrameOf& FrameOf::Seat(int seat) { return Byte(wire::off::kSeat, static_cast<std::uint8_t>(seat)); }
FrameOf& FrameOf::Aux(int aux) { return Byte(wire::off::kAux, static_cast<std::uint8_t>(aux)); }
FrameOf& FrameOf::Count(int count) {
  return Byte(wire::off::kCount, static_cast<std::uint8_t>(count));
}

FrameOf& FrameOf::Value(int k, int v) {
  // The index is checked here, before wire::PutValue runs, so only slots 0..3 can be written.
  if (k < 0 || k > 3) throw std::out_of_range("value index");
  wire::PutValue(f_, k, static_cast<std::int16_t>(v));
  return *this;
}

FrameOf& FrameOf::Values(int v0, int v1, int v2, int v3) {
  return Value(0, v0).Value(1, v1).Value(2, v2).Value(3, v3);
}

FrameOf& FrameOf::Byte(std::size_t at, std::uint8_t b) {
  // at() throws std::out_of_range instead of writing past the frame.
  f_.at(at) = b;
  return *this;
}

FrameOf& FrameOf::Bytes(std::size_t at, std::span<const std::uint8_t> bytes) {
  // The check uses subtraction rather than at + size, so a huge offset cannot wrap. An empty span
  // at offset size() is allowed.
  if (at > f_.size() || bytes.size() > f_.size() - at) throw std::out_of_range("frame bytes");
  std::copy(bytes.begin(), bytes.end(), f_.begin() + static_cast<std::ptrdiff_t>(at));
  return *this;
}

namespace {
std::span<std::uint8_t> Field(wire::Frame& f, std::size_t at, std::size_t width) {
  // A zero width at the frame's end yields an empty span.
  if (at > f.size() || width > f.size() - at) throw std::out_of_range("frame field");
  return std::span<std::uint8_t>(f).subspan(at, width);
}
}  // namespace

FrameOf& FrameOf::Latin1(std::size_t at, std::string_view utf8, std::size_t width) {
  // The text writer sees only the width-byte span, so it cannot write past the field.
  text::PutLatin1(Field(f_, at, width), utf8);
  return *this;
}

FrameOf& FrameOf::Gbk(std::size_t at, std::string_view utf8, std::size_t width) {
  text::PutGbk(Field(f_, at, width), utf8);
  return *this;
}

FrameOf& FrameOf::LE(std::size_t at, std::size_t width, std::uint64_t v) {
  wire::PutLE(f_, at, width, v);
  return *this;
}

FrameOf& FrameOf::BE32(std::size_t at, std::uint32_t v) {
  wire::PutBE32(f_, at, v);
  return *this;
}

FrameOf& FrameOf::Tag(std::uint8_t hi, std::uint8_t lo) {
  // The high byte is written first; TagOf reads the two bytes back in the same order.
  return Byte(wire::off::kLinkTag, hi).Byte(wire::off::kLinkTag + 1, lo);
}

std::vector<std::uint8_t> Stream(std::span<const wire::Frame> frames) {
  std::vector<std::uint8_t> out;
  // Reserves the exact total length before appending the frames.
  out.reserve(frames.size() * wire::kFrameSize);
  for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

std::vector<std::uint8_t> Stream(std::initializer_list<wire::Frame> frames) {
  return Stream(std::span<const wire::Frame>(frames.begin(), frames.size()));
}

int TagOf(const wire::Frame& f) {
  // For example, Tag(0, 9) reads back as 9 and Tag(1, 2) as 258.
  return f[wire::off::kLinkTag] * 256 + f[wire::off::kLinkTag + 1];
}

}  // namespace orvl::test

#pragma once
// Builders for frames as the server sends them, and readers for frames the client sent.
//
//   wire::Frame f = test::FrameOf(17).Seat(2).Value(1, -1).Gbk(16, "你好", 200).Tag(0, 9);
//   t.Receive(f);
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "wire/frame.h"

namespace orvl::test {

class FrameOf {
 public:
  // A zero frame carrying instruction `number` (offsets 2..3, high byte first).
  explicit FrameOf(int number);

  FrameOf& Seat(int seat);
  FrameOf& Aux(int aux);
  FrameOf& Count(int count);
  // value(k) as 16-bit two's complement, high byte first.
  FrameOf& Value(int k, int v);
  FrameOf& Values(int v0, int v1, int v2, int v3);
  // Raw bytes at an offset; throws std::out_of_range past the frame's end.
  FrameOf& Byte(std::size_t at, std::uint8_t b);
  FrameOf& Bytes(std::size_t at, std::span<const std::uint8_t> bytes);
  // Texts of bodies, written into a zero-filled field of `width` bytes.
  FrameOf& Latin1(std::size_t at, std::string_view utf8, std::size_t width);
  FrameOf& Gbk(std::size_t at, std::string_view utf8, std::size_t width);
  // Body numbers: little-endian of 1..8 bytes, big-endian 32 bits.
  FrameOf& LE(std::size_t at, std::size_t width, std::uint64_t v);
  FrameOf& BE32(std::size_t at, std::uint32_t v);
  // The two echo bytes at 260..261.
  FrameOf& Tag(std::uint8_t hi, std::uint8_t lo);

  const wire::Frame& frame() const { return f_; }
  operator const wire::Frame&() const { return f_; }

 private:
  wire::Frame f_{};
};

// Frames back to back, as they travel on the connection.
std::vector<std::uint8_t> Stream(std::initializer_list<wire::Frame> frames);
std::vector<std::uint8_t> Stream(std::span<const wire::Frame> frames);

// The LinkTag bytes of a frame as one number (hi * 256 + lo).
int TagOf(const wire::Frame& f);

}  // namespace orvl::test

// The frame codec: packing, decoding, the chat text and the echo bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "link/link_fixture.h"
#include "wire/gbk.h"

namespace orvl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Tests for the frame codec and the link around it: per-instruction decoding of the four 16-bit
// values at offsets 8–15, sent-frame layout and tag, chat text cut and encoded in GBK, ring-buffer
// parsing, seat names and props detection. Codec tests build frames with FrameOf and call wire
// functions directly. LinkTest tests drive the fixture's link, advance time with t.Ticks and read
// the fake socket through Sent. Here value[1] comes from bytes 10–11: instructions 17 and 15 read
// them as signed big-endian, while 7, 4 and 6 keep only the low byte, so 0x80 0x00 gives -32768 or
// 0.
TEST(FrameCodec, ReceivedValuesDecodeByInstruction) {
  struct Case {
    int number;
    std::uint8_t hi, lo;
    int value;
  } cases[] = {
      {17, 0xFF, 0xFF, -1},    {15, 0xFF, 0xFF, -1},  {7, 0xFF, 0xFF, 255},
      {17, 0x80, 0x00, -32768}, {17, 0x7F, 0xFF, 32767}, {15, 0x01, 0x02, 258},
      {4, 0x01, 0x02, 2},      {6, 0x80, 0x00, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    wire::Frame f = FrameOf(c.number).Byte(10, c.hi).Byte(11, c.lo);
    EXPECT_EQ(wire::DecodeReceived(f).value[1], c.value);
  }
}

TEST(FrameCodec, ReceivedHeaderTakesTheLowNumberByteAndTheLowSeatBits) {
  // Number 0x0105 and seat 0xF4 carry high bits that decoding drops: the number keeps its low byte
  // 5 and the seat its low bits 4.
  wire::Frame f = FrameOf(0x0105).Seat(0xF4).Aux(7).Count(9);
  auto ins = wire::DecodeReceived(f);
  EXPECT_EQ(ins.number, 5);
  EXPECT_EQ(ins.seat, 4);
  EXPECT_EQ(ins.aux, 7);
  EXPECT_EQ(ins.count, 9);
}

TEST_F(LinkTest, SentFrameLayoutAndValueRoundTrip) {
  link().LinkTag = {0x12, 0x34};
  link().SendFrame({.number = 7, .aux = 0, .seat = 8, .count = 3, .value = {1, -1, 300, -300}});
  t.Ticks(1);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& f = sent[0];
  // The number sits at offset 3, the seat at 6 and the count at 7, then the four values big-endian
  // from offset 8, e.g. 300 as 01 2C and -300 as FE D4.
  const std::uint8_t header[] = {0, 0, 0, 7, 0, 0, 8, 3, 0x00, 0x01, 0xFF, 0xFF, 0x01, 0x2C, 0xFE, 0xD4};
  EXPECT_TRUE(std::equal(std::begin(header), std::end(header), f.begin()));
  EXPECT_EQ(TagOf(f), 0x1234);
  // Without chat text the body from 16 up to 260 stays zero, so the nonzero tag must lie outside
  // it.
  EXPECT_TRUE(std::all_of(f.begin() + 16, f.begin() + 260, [](auto b) { return b == 0; }));

  // The same bytes received back: signed in instruction 17, the low byte in instruction 7.
  wire::Frame back = f;
  // Relabelled as 17, the bytes read back signed. Left as 7, each value keeps only its low byte,
  // so 300 gives 0x2C = 44 and -300 gives 0xD4 = 212.
  back[wire::off::kNumberLo] = 17;
  const auto signedValues = ParseNow(back);
  EXPECT_EQ(signedValues.number, 17);
  EXPECT_EQ(signedValues.value, (std::array<std::int16_t, 4>{1, -1, 300, -300}));
  const auto lowBytes = ParseNow(f);
  EXPECT_EQ(lowBytes.number, 7);
  EXPECT_EQ(lowBytes.value, (std::array<std::int16_t, 4>{1, 255, 44, 212}));
}

TEST_F(LinkTest, ChatTextIsCutTo100CharactersInGbk) {
  struct Case {
    std::string text;
    text::Bytes body;  // expected bytes from offset 16
  } cases[] = {
      {std::string(120, 'a'), text::Bytes(100, 'a')},
      {[] {
         std::string s;
         // These are 120 two-byte GBK characters, and only the first 100 survive, as 200 bytes of
         // D6 D0.
         for (int i = 0; i < 120; ++i) s += "中";
         return s;
       }(),
       [] {
         text::Bytes b;
         for (int i = 0; i < 100; ++i) b.insert(b.end(), {0xD6, 0xD0});
         return b;
       }()},
      {"ok你好", {'o', 'k', 0xC4, 0xE3, 0xBA, 0xC3}},
  };
  for (const auto& c : cases) {
    t.fake.socket.raw.clear();
    link().SendText = c.text;
    link().SendFrame({.number = 19, .seat = 1, .value = {1, 0, 3, 4}});
    // SendFrame consumes SendText, so a following frame carries no text.
    EXPECT_TRUE(link().SendText.empty());
    t.Ticks(1);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const auto& f = sent[0];
    EXPECT_EQ(wire::DecodeSent(f).value, (std::array<std::int16_t, 4>{1, 0, 3, 4}));
    EXPECT_TRUE(std::equal(c.body.begin(), c.body.end(), f.begin() + 16));
    EXPECT_TRUE(std::all_of(f.begin() + 16 + static_cast<std::ptrdiff_t>(c.body.size()),
                            f.begin() + 260, [](auto b) { return b == 0; }));
  }

  // No text: nothing is queued at all.
  t.fake.socket.raw.clear();
  // Instruction 19 without text is dropped: neither the socket nor SendRing gets anything, even
  // after two ticks.
  link().SendFrame({.number = 19, .seat = 1});
  t.Ticks(2);
  EXPECT_TRUE(t.fake.socket.raw.empty());
  EXPECT_EQ(link().SendRing.Waiting(), 0u);
}

TEST_F(LinkTest, EverySentFrameCarriesTheLastDispatchedTag) {
  t.Receive(Tagged(44, 0x0102));
  t.Ticks(2);
  ASSERT_EQ(LastDispatched(), 0x0102);

  // The raw frame's own tag AA BB is overwritten with the last dispatched tag 0x0102, while its
  // body byte 100 passes through unchanged.
  wire::Frame raw = FrameOf(45).Tag(0xAA, 0xBB).Byte(100, 7);
  link().SendRawFrame(raw);
  link().SendFrame({.number = 2});
  t.Ticks(2);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(TagOf(sent[0]), 0x0102);
  EXPECT_EQ(sent[0][100], 7);
  EXPECT_EQ(TagOf(sent[1]), 0x0102);
}

TEST_F(LinkTest, ParsingAdvancesOneFrameEachTimeAcrossTheRingEnd) {
  // The second start leaves room for only three frames before the ring end, so the ten frames wrap
  // around it.
  for (std::size_t start : {std::size_t{0}, kRingSize - 3 * wire::kFrameSize}) {
    link().RecvRing.read = link().RecvRing.write = start;
    std::vector<wire::Frame> frames;
    for (int i = 1; i <= 10; ++i) frames.push_back(Tagged(44, i));
    auto bytes = Stream(frames);
    link().OnData(bytes);
    for (int i = 1; i <= 10; ++i) {
      const auto f = link().ParseFrame();
      ASSERT_TRUE(f.has_value());
      EXPECT_EQ(TagOf(f->bytes), i);
    }
    // Ten frames of 272 bytes move read by 2720, taken modulo kRingSize for the wrapped start.
    EXPECT_EQ(link().RecvRing.read, (start + 2720) % kRingSize);
    // With nothing waiting, parsing changes nothing.
    EXPECT_FALSE(link().ParseFrame().has_value());
    EXPECT_EQ(link().RecvRing.read, (start + 2720) % kRingSize);
  }
}

TEST_F(LinkTest, SeatNamesAddUpByTheSeatsLowBits) {
  DispatchNow(FrameOf(3).Seat(0x14).Latin1(16, "bob", 16));
  // Both seats share their low bits, so the names append into one slot. The second name has no
  // terminator, so it stops at the field's 16 characters.
  DispatchNow(FrameOf(3).Seat(4).Latin1(16, "0123456789abcdefXYZ", 19));  // no terminator
  // Up to the field's 16 characters.
  EXPECT_EQ(t->st.SeatNames[2], "bob0123456789abc");

}

TEST(FrameCodec, ChatTextEndsAtItsTerminatorOrItsField) {
  EXPECT_EQ(wire::ChatText(FrameOf(19).Gbk(16, "你好abcd", 8).Byte(30, 'z')), "你好abcd");

  // No terminator: the text runs to the end of its field, and a lead byte in its last
  // place takes its trail byte from beyond the field.
  FrameOf full(19);
  // This fills the 200-byte field 16–215 with xy pairs, then puts a GBK lead byte in its last
  // place and the trail byte just past it.
  for (std::size_t at = 16; at < 216; at += 2) full.Byte(at, 'x').Byte(at + 1, 'y');
  full.Byte(215, 0xD6).Byte(216, 0xD0);
  std::string expected;
  for (int i = 0; i < 99; ++i) expected += "xy";
  EXPECT_EQ(wire::ChatText(full), expected + "x中");
}

TEST(FrameCodec, PropsLengthMarksAPropsMessage) {
  for (std::uint32_t len : {272u, 260u, 271u, 0u, 0x10010000u}) {
    SCOPED_TRACE(len);
    // Only the big-endian 32-bit value 272 or 260 at offset 236 marks a props message. The nearby
    // value 271, zero and the large value don't.
    EXPECT_EQ(wire::IsPropsMessage(FrameOf(19).BE32(236, len)), len == 272 || len == 260);
  }
}

TEST_F(LinkTest, ChatLinesReachTheChatAndPropsMessagesDoNot) {
  auto shown = [&] {
    std::string all;
    for (auto id : t->view.Sysmsg)
      for (const auto& line : t->scene[id].lines) all += line + "\n";
    return all;
  };
  // The length 272 marks this frame as props, so its text stays out of the Sysmsg lines, while 271
  // lets "hello" through.
  DispatchNow(FrameOf(19).Seat(1).Gbk(16, "props", 200).BE32(236, 272));
  EXPECT_THAT(shown(), Not(HasSubstr("props")));
  DispatchNow(FrameOf(19).Seat(1).Gbk(16, "hello", 200).BE32(236, 271));
  EXPECT_THAT(shown(), HasSubstr("hello"));
}

}  // namespace
}  // namespace orvl::test

// Reading match logs: what the writer wrote comes back whole; damaged, foreign or newer
// files give a message and nothing else; a log cut short gives its whole records.
#include <gtest/gtest.h>

#include <functional>

#include "matchlog/format.h"
#include "replay/reader.h"

namespace orvl::replay {
namespace {

using matchlog::Kind;

// A frame of wire::kFrameSize zero bytes with its number in byte 3 and 0xEE in byte 271. Byte 271
// is the last byte when a frame is 272 bytes, as the record sizes below assume.
std::vector<std::uint8_t> Frame(int number) {
  std::vector<std::uint8_t> f(wire::kFrameSize, 0);
  f[3] = static_cast<std::uint8_t>(number);
  f[271] = 0xEE;
  return f;
}

// A log of two received frames and one sent, ended in order.
std::vector<std::uint8_t> GoodLog() {
  matchlog::Header h;
  h.name = "alice";
  h.robot = true;
  h.watched = 77;
  h.caption = "line\nbreak";
  // The header is encoded first, and each record is appended after it in call order.
  auto out = matchlog::EncodeHeader(h);
  auto add = [&](Kind k, std::uint32_t ms, const std::vector<std::uint8_t>& payload) {
    auto r = matchlog::EncodeRecord(k, ms, payload.data(), payload.size());
    out.insert(out.end(), r.begin(), r.end());
  };
  add(Kind::Sent, 0, Frame(18));
  add(Kind::Received, 40, Frame(18));
  add(Kind::Received, 40, Frame(3));
  add(Kind::End, 90, {});
  return out;
}

constexpr std::size_t kHeaderEnd = 14;  // the preamble; the text follows

// The line break in the caption comes back as a space. The End record is not among the three
// records read back, but it makes the log complete.
TEST(LogReader, ReadsBackWhatWasWritten) {
  const auto log = ReadLog(GoodLog(), "match-000001.orvlog");
  EXPECT_EQ(log.version, 1);
  EXPECT_TRUE(log.complete);
  EXPECT_TRUE(log.notice.empty());
  EXPECT_EQ(log.header.name, "alice");
  EXPECT_TRUE(log.header.robot);
  EXPECT_FALSE(log.header.spectator);
  EXPECT_EQ(log.header.watched, 77u);
  // A value never spans lines.
  EXPECT_EQ(log.header.caption, "line break");
  ASSERT_EQ(log.records.size(), 3u);
  EXPECT_EQ(log.records[0].kind, Kind::Sent);
  EXPECT_EQ(log.records[1].kind, Kind::Received);
  EXPECT_EQ(log.records[1].ms, 40u);
  EXPECT_EQ(log.records[2].frame[3], 3);
  EXPECT_EQ(log.records[2].frame[271], 0xEE);
}

// The End record is kRecordHead bytes, and each frame record is 7 + 272 = 279 bytes. Cutting only
// the End record keeps all 3 frames. Cutting 1 or 100 bytes more breaks the third frame, leaving
// 2. Cutting 279 + 3 more removes the third and breaks the second, leaving 1.
TEST(LogReader, CutShortGivesTheWholeRecordsAndSaysSo) {
  auto bytes = GoodLog();
  const std::size_t endRecord = matchlog::kRecordHead;
  for (std::size_t cut : {endRecord, endRecord + 1, endRecord + 100, endRecord + 279 + 3}) {
    auto b = bytes;
    b.resize(b.size() - cut);
    const auto log = ReadLog(b, "m.orvlog");
    EXPECT_FALSE(log.complete) << cut;
    EXPECT_NE(log.notice.find("不完整"), std::string::npos) << cut;
    EXPECT_EQ(log.records.size(), cut == endRecord ? 3u : cut < 200 ? 2u : 1u) << cut;
  }
}

TEST(LogReader, RefusesWhatItCannotReplayWithAMessage) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* message;
  };
  // Three frame records of 279 bytes and the 7-byte End record lie after the header, so this
  // offset is where the first record begins.
  const std::size_t first = GoodLog().size() - 3 * (7 + 272) - 7;  // the first record
  // Bytes 8 and 12 of the preamble are damaged for the version and header-length cases. Record
  // damage is measured from first: the kind at +0, a length byte at +5, and byte 1 of the third
  // record for the time case.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "不是对局记录文件"},
      {"another file", [](auto& b) { b[0] = 'P'; }, "不是对局记录文件"},
      {"cut in the preamble", [](auto& b) { b.resize(11); }, "不完整"},
      {"cut in the header", [](auto& b) { b.resize(kHeaderEnd + 5); }, "不完整"},
      {"newer version", [](auto& b) { b[8] = 2; }, "格式版本为 2，本程序只能读取版本 1"},
      {"version 0", [](auto& b) { b[8] = 0; }, "已损坏"},
      {"header too long", [](auto& b) { b[12] = 0x7F; }, "已损坏"},
      {"unknown kind", [first](auto& b) { b[first] = 9; }, "第 1 条记录的类型未知"},
      {"wrong length", [first](auto& b) { b[first + 5] = 10; }, "第 1 条记录的长度不对"},
      {"time runs back", [first](auto& b) { b[first + 2 * (7 + 272) + 1] = 0; }, "第 3 条记录的时间倒退"},
      {"after the end", [](auto& b) {
         auto more = matchlog::EncodeRecord(Kind::End, 90, nullptr, 0);
         b.insert(b.end(), more.begin(), more.end());
       }, "在结束记录之后"},
  };
  for (const auto& c : cases) {
    auto b = GoodLog();
    c.damage(b);
    try {
      ReadLog(b, "m.orvlog");
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const LogError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(LogReader, AMissingFileIsAMessage) {
  // An unreadable path raises LogError, the same error as a damaged file.
  EXPECT_THROW(ReadLogFile("/nonexistent/match-000001.orvlog"), LogError);
}

}  // namespace
}  // namespace orvl::replay

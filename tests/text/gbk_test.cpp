#include "wire/gbk.h"

#include <gtest/gtest.h>

namespace orvl::text {
namespace {

TEST(Gbk, RoundTripsChineseAndAscii) {
  const std::string s = "正在连接服务器... abc";
  Bytes gbk = Utf8ToGbk(s);
  // "正" is D5 FD in GBK; ASCII stays one byte.
  ASSERT_GE(gbk.size(), 2u);
  EXPECT_EQ(gbk[0], 0xD5);
  EXPECT_EQ(gbk[1], 0xFD);
  EXPECT_EQ(GbkToUtf8(gbk), s);
}

TEST(Gbk, WindowsCodePageBytes) {
  // 0x80 alone is the euro sign in the Windows code page.
  EXPECT_EQ(GbkToUtf8(Bytes{0x80}), "€");
}

TEST(Gbk, InvalidBytesNeverThrow) {
  for (Bytes b : {Bytes{0x81}, Bytes{0x81, 0x20}, Bytes{0x81, 0x7F}, Bytes{0x41, 0xFE}}) {
    std::string out;
    EXPECT_NO_THROW(out = GbkToUtf8(b));
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos) << out;
  }
  EXPECT_EQ(Utf8ToGbk("\xF0\x9F\x98\x80"), Bytes{'?'});  // not in GBK
}

TEST(Gbk, ColumnsCountDoubleWidthAsTwo) {
  EXPECT_EQ(Columns("ab"), 2);
  EXPECT_EQ(Columns("你好a"), 5);
  EXPECT_EQ(CharCount("你好a"), 3u);
  EXPECT_EQ(LeftChars("你好abc", 3), "你好a");
}

TEST(Gbk, BodyTextEncodings) {
  // Single-byte: stops at 0 or the field's end.
  Bytes f{'b', 'o', 'b', 0, 'x'};
  EXPECT_EQ(SingleByteText(f), "bob");
  // Double-byte-aware: a lead byte at the field's end takes its trail from the tail.
  Bytes zh = Utf8ToGbk("你");
  Bytes field{'a', zh[0]};
  Bytes tail{zh[1]};
  EXPECT_EQ(DoubleByteAwareText(field, tail), "a你");
  // Pairs: read two at a time, ending at a 0 first byte.
  Bytes pairs = Utf8ToGbk("北京");
  pairs.push_back(0);
  pairs.push_back(0x41);
  EXPECT_EQ(DoubleBytePairs(pairs), "北京");
}

TEST(Gbk, PutNeverSplitsACharacter) {
  std::uint8_t buf[5];
  EXPECT_EQ(PutGbk(buf, "a你好"), 5u);
  EXPECT_EQ(PutGbk(buf, "ab你好"), 4u);  // "好" would need bytes 4..5
  EXPECT_EQ(buf[4], 0);
}

}  // namespace
}  // namespace orvl::text

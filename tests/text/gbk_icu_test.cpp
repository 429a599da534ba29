// The GBK tables against ICU's converter, which the wire library asked at run time before it
// had tables: every byte, every byte pair, every code point, and texts good and bad, through
// the library's functions and through the ICU calls they replaced.

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wire/gbk.h"

namespace orvl::text {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

UConverter* IcuGbk() {
  static std::unique_ptr<UConverter, ConverterCloser> conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open("windows-936-2000", &err);
    if (U_FAILURE(err)) {
      err = U_ZERO_ERROR;
      c = ucnv_open("gbk", &err);
    }
    EXPECT_TRUE(c) << u_errorName(err);
    err = U_ZERO_ERROR;
    if (c) ucnv_setSubstChars(c, "?", 1, &err);
    return std::unique_ptr<UConverter, ConverterCloser>(c);
  }();
  return conv.get();
}

void IcuAppendUtf8(std::string& out, UChar32 cp) {
  if (cp > 0x10FFFF || U_IS_SURROGATE(cp)) cp = 0xFFFD;
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, cp, error);
  if (!error) out.append(buf, static_cast<std::size_t>(n));
}

// The code points of a UTF-8 text as ICU walks it, with the bytes each came from.
std::vector<std::pair<UChar32, std::string>> IcuCodePoints(std::string_view s) {
  std::vector<std::pair<UChar32, std::string>> out;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto len = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < len) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    out.emplace_back(c < 0 ? 0xFFFD : c, std::string(s.substr(start, i - start)));
  }
  return out;
}

std::string IcuGbkToUtf8(const Bytes& gbk) {
  std::string out;
  UConverter* c = IcuGbk();
  ucnv_resetToUnicode(c);
  const char* src = reinterpret_cast<const char*>(gbk.data());
  const char* end = src + gbk.size();
  while (src < end) {
    UErrorCode err = U_ZERO_ERROR;
    UChar32 cp = ucnv_getNextUChar(c, &src, end, &err);
    if (U_FAILURE(err)) {
      if (err == U_INDEX_OUTOFBOUNDS_ERROR) break;
      cp = 0xFFFD;
    }
    IcuAppendUtf8(out, cp);
  }
  return out;
}

Bytes IcuUtf8ToGbk(std::string_view utf8) {
  Bytes out;
  UConverter* c = IcuGbk();
  for (const auto& [cp, bytes] : IcuCodePoints(utf8)) {
    if (cp < 0x80) {
      out.push_back(static_cast<std::uint8_t>(cp));
      continue;
    }
    UChar u16[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(u16, n, cp);
    char buf[8];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(c);
    int32_t len = ucnv_fromUChars(c, buf, sizeof buf, u16, n, &err);
    if (U_FAILURE(err) || len <= 0 || len > 2 || (len == 1 && buf[0] == '?')) {
      out.push_back('?');
    } else {
      out.insert(out.end(), buf, buf + len);
    }
  }
  return out;
}

std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (auto x : b) {
    std::snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  return s;
}

Bytes AsBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Decoding the same bytes both ways; false (and a failure naming the bytes) when they differ.
bool DecodesAsIcu(const Bytes& gbk) {
  const std::string want = IcuGbkToUtf8(gbk);
  const std::string got = GbkToUtf8(gbk);
  EXPECT_EQ(got, want) << "GBK bytes " << Hex(gbk);
  return got == want;
}

// Every UTF-8 walk of the library against ICU's, and the encoding of the text.
bool WalksAndEncodesAsIcu(std::string_view utf8) {
  const auto icu = IcuCodePoints(utf8);
  std::vector<std::string> chars;
  Bytes latin1;
  for (const auto& [cp, bytes] : icu) {
    chars.push_back(bytes);
    latin1.push_back(cp <= 0xFF ? static_cast<std::uint8_t>(cp) : '?');
  }
  const bool same = SplitChars(utf8) == chars && CharCount(utf8) == icu.size() &&
                    Utf8ToLatin1(utf8) == latin1 && Utf8ToGbk(utf8) == IcuUtf8ToGbk(utf8);
  EXPECT_TRUE(same) << "UTF-8 bytes " << Hex(AsBytes(utf8)) << "-> GBK " << Hex(Utf8ToGbk(utf8))
                    << "instead of " << Hex(IcuUtf8ToGbk(utf8));
  return same;
}

TEST(GbkAgainstIcu, EveryByteAndEveryPairDecodes) {
  ASSERT_TRUE(IcuGbk());
  for (int a = 0; a < 256; ++a) {
    if (!DecodesAsIcu({static_cast<std::uint8_t>(a)})) return;
    for (int b = 0; b < 256; ++b)
      if (!DecodesAsIcu({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)})) return;
  }
}

TEST(GbkAgainstIcu, BadAndTruncatedSequencesDecode) {
  const std::vector<Bytes> cases = {
      {0xD5},                    // a lead byte alone
      {0x41, 0xD5},              // ... at the end
      {0xD5, 0xFD, 0xD5},        // ... after a pair
      {0xD5, 0xD5, 0xFD},        // a lead byte as the trail byte: it leads the next pair
      {0x81, 0x7F, 0x81, 0x40},  // 0x7F is no trail byte
      {0x81, 0x3F, 0x81, 0xFF},  // neither are bytes below 0x40 nor 0xFF
      {0xFE, 0xFE, 0xFE},        // the last pair and a lead
      {0x80, 0x80, 0xFF, 0xFF},  // single bytes from the Windows code page
      {0xA1, 0x00, 0x41},        // a zero after a lead
      {0xAA, 0xA1, 0xA1, 0xA1},  // user-defined area, then an ordinary pair
      {0xD7, 0xFA, 0xD7, 0xFE},  // the end of the second level
      {0x81, 0x30, 0x81, 0x30},  // the start of a four-byte form of the larger code page
  };
  for (const Bytes& b : cases) DecodesAsIcu(b);
}

TEST(GbkAgainstIcu, RandomTextsDecode) {
  std::mt19937 rng(936);
  // Mostly bytes of the lead and trail ranges, so that pairs and bad pairs meet.
  std::discrete_distribution<int> kind({1, 4, 4, 1});
  std::uniform_int_distribution<int> len(1, 48), any(0, 255), lead(0x81, 0xFE), trail(0x40, 0xFE),
      low(0x00, 0x40);
  for (int n = 0; n < 20000; ++n) {
    Bytes b(static_cast<std::size_t>(len(rng)));
    for (auto& x : b) {
      const int k = kind(rng);
      x = static_cast<std::uint8_t>(k == 0 ? any(rng) : k == 1 ? lead(rng) : k == 2 ? trail(rng) : low(rng));
    }
    if (!DecodesAsIcu(b)) return;
  }
}

TEST(GbkAgainstIcu, EveryCodePointEncodes) {
  ASSERT_TRUE(IcuGbk());
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates as three bytes each: ill-formed UTF-8, three replacement characters.
    std::string utf8;
    if (cp < 0x80) {
      utf8 = {static_cast<char>(cp)};
    } else if (cp < 0x800) {
      utf8 = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
      utf8 = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
              static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    const Bytes want = IcuUtf8ToGbk(utf8);
    const Bytes got = Utf8ToGbk(utf8);
    if (got != want) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << " encodes to " << Hex(got)
                    << "instead of " << Hex(want);
      return;
    }
  }
}

TEST(GbkAgainstIcu, IllFormedUtf8WalksAsIcu) {
  // Every text of up to four bytes from the bytes where UTF-8's rules change.
  const std::uint8_t edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                0xC2, 0xDF, 0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::string s;
  auto walk = [&](auto& self, int depth) -> bool {
    if (!WalksAndEncodesAsIcu(s)) return false;
    if (depth == 4) return true;
    for (std::uint8_t b : edges) {
      s.push_back(static_cast<char>(b));
      const bool ok = self(self, depth + 1);
      s.pop_back();
      if (!ok) return false;
    }
    return true;
  };
  walk(walk, 0);

  std::mt19937 rng(8);
  std::uniform_int_distribution<int> len(1, 24), pick(0, std::size(edges) - 1), any(0, 255);
  for (int n = 0; n < 20000; ++n) {
    std::string t(static_cast<std::size_t>(len(rng)), '\0');
    for (char& c : t) c = static_cast<char>(n % 2 ? any(rng) : edges[pick(rng)]);
    if (!WalksAndEncodesAsIcu(t)) return;
  }
}

}  // namespace
}  // namespace orvl::text

#include "wire/gbk.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <memory>

namespace orvl::text {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// One converter per thread: opening one costs far more than a conversion.
UConverter* Gbk() {
  thread_local std::unique_ptr<UConverter, ConverterCloser> conv = [] {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open("windows-936-2000", &err);
    if (U_FAILURE(err)) {
      err = U_ZERO_ERROR;
      c = ucnv_open("gbk", &err);
    }
    if (c) {
      err = U_ZERO_ERROR;
      ucnv_setSubstChars(c, "?", 1, &err);
    }
    return std::unique_ptr<UConverter, ConverterCloser>(c);
  }();
  return conv.get();
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(cp), error);
  if (!error) out.append(buf, static_cast<std::size_t>(n));
}

// Walks the code points of a UTF-8 text; invalid sequences yield U+FFFD.
template <typename F>
void ForEachCodePoint(std::string_view s, F&& f) {
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto len = static_cast<int32_t>(s.size());
  while (i < len) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0) c = 0xFFFD;
    f(static_cast<char32_t>(c), s.substr(static_cast<std::size_t>(start),
                                         static_cast<std::size_t>(i - start)));
  }
}

}  // namespace

std::string GbkToUtf8(std::span<const std::uint8_t> gbk) {
  std::string out;
  if (gbk.empty()) return out;
  UConverter* c = Gbk();
  if (!c) {
    for (auto b : gbk) AppendUtf8(out, b < 0x80 ? b : 0xFFFD);
    return out;
  }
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
    AppendUtf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  return GbkToUtf8(std::span(reinterpret_cast<const std::uint8_t*>(gbk.data()), gbk.size()));
}

Bytes Utf8ToGbk(std::string_view utf8) {
  Bytes out;
  UConverter* c = Gbk();
  ForEachCodePoint(utf8, [&](char32_t cp, std::string_view) {
    if (cp < 0x80) {
      out.push_back(static_cast<std::uint8_t>(cp));
      return;
    }
    if (!c) {
      out.push_back('?');
      return;
    }
    UChar u16[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(u16, n, static_cast<UChar32>(cp));
    char buf[8];
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(c);
    int32_t len = ucnv_fromUChars(c, buf, sizeof buf, u16, n, &err);
    if (U_FAILURE(err) || len <= 0 || len > 2 || (len == 1 && buf[0] == '?')) {
      out.push_back('?');
    } else {
      out.insert(out.end(), buf, buf + len);
    }
  });
  return out;
}

std::string Utf8ToGbkString(std::string_view utf8) {
  Bytes b = Utf8ToGbk(utf8);
  return std::string(b.begin(), b.end());
}

std::string Latin1ToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (auto b : bytes) AppendUtf8(out, b);
  return out;
}

Bytes Utf8ToLatin1(std::string_view utf8) {
  Bytes out;
  ForEachCodePoint(utf8, [&](char32_t cp, std::string_view) {
    out.push_back(cp <= 0xFF ? static_cast<std::uint8_t>(cp) : '?');
  });
  return out;
}

std::size_t CharCount(std::string_view utf8) {
  std::size_t n = 0;
  ForEachCodePoint(utf8, [&](char32_t, std::string_view) { ++n; });
  return n;
}

std::string LeftChars(std::string_view utf8, std::size_t n) {
  std::string out;
  ForEachCodePoint(utf8, [&](char32_t, std::string_view ch) {
    if (n > 0) {
      out.append(ch);
      --n;
    }
  });
  return out;
}

std::vector<std::string> SplitChars(std::string_view utf8) {
  std::vector<std::string> out;
  ForEachCodePoint(utf8, [&](char32_t, std::string_view ch) { out.emplace_back(ch); });
  return out;
}

int CharColumns(std::string_view oneChar) {
  // ASCII is one byte in GBK; everything else that GBK holds takes two.
  return oneChar.size() == 1 ? 1 : 2;
}

int Columns(std::string_view utf8) {
  int cols = 0;
  ForEachCodePoint(utf8, [&](char32_t cp, std::string_view) { cols += cp < 0x80 ? 1 : 2; });
  return cols;
}

std::string Trim(std::string_view s, std::string_view chars) {
  auto b = s.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(chars);
  return std::string(s.substr(b, e - b + 1));
}

namespace {
// Received text never carries a control character on: as a line break it could forge lines
// of a file it is stored in.
std::string Printable(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return s;
}
}  // namespace

std::string SingleByteText(std::span<const std::uint8_t> field) {
  std::size_t n = 0;
  while (n < field.size() && field[n] != 0) ++n;
  return Printable(Latin1ToUtf8(field.first(n)));
}

std::string DoubleByteAwareText(std::span<const std::uint8_t> field,
                                std::span<const std::uint8_t> tail) {
  Bytes raw;
  for (std::size_t i = 0; i < field.size() && field[i] != 0; ++i) {
    raw.push_back(field[i]);
    if (field[i] >= 0x80) {
      // The trail byte belongs to the character even past the field's end.
      ++i;
      if (i < field.size()) {
        raw.push_back(field[i]);
      } else if (!tail.empty()) {
        raw.push_back(tail[0]);
      }
    }
  }
  return Printable(GbkToUtf8(raw));
}

std::string DoubleBytePairs(std::span<const std::uint8_t> field) {
  Bytes raw;
  for (std::size_t i = 0; i + 1 < field.size() && field[i] != 0; i += 2) {
    raw.push_back(field[i]);
    raw.push_back(field[i + 1]);
  }
  return Printable(GbkToUtf8(raw));
}

namespace {
std::size_t PutEncoded(std::span<std::uint8_t> field, std::string_view utf8, bool gbk) {
  std::fill(field.begin(), field.end(), 0);
  std::size_t at = 0;
  bool full = false;
  ForEachCodePoint(utf8, [&](char32_t, std::string_view ch) {
    if (full) return;
    Bytes b = gbk ? Utf8ToGbk(ch) : Utf8ToLatin1(ch);
    if (at + b.size() > field.size()) {
      full = true;
      return;
    }
    std::copy(b.begin(), b.end(), field.begin() + static_cast<std::ptrdiff_t>(at));
    at += b.size();
  });
  return at;
}
}  // namespace

std::size_t PutGbk(std::span<std::uint8_t> field, std::string_view utf8) {
  return PutEncoded(field, utf8, true);
}
std::size_t PutLatin1(std::span<std::uint8_t> field, std::string_view utf8) {
  return PutEncoded(field, utf8, false);
}

}  // namespace orvl::text

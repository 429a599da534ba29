#include "wire/gbk.h"

#include <algorithm>

#include "wire/gbk_tables.h"

namespace orvl::text {
namespace {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  auto put = [&](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | cp >> 6);
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | cp >> 12);
    put(0x80 | (cp >> 6 & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | cp >> 18);
    put(0x80 | (cp >> 12 & 0x3F));
    put(0x80 | (cp >> 6 & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

// The code point at p[i], moving i past it. An ill-formed sequence is U+FFFD and takes its
// first byte and as many of the bytes after it as could still have continued it.
char32_t NextCodePoint(const std::uint8_t* p, std::size_t len, std::size_t& i) {
  const std::uint8_t lead = p[i++];
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t cp = 0;
  // The range of the first trail byte, narrowed where it would allow an overlong form, a
  // surrogate or a code point past U+10FFFF.
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0xFFFD;
  }
  for (; more > 0; --more) {
    if (i >= len || p[i] < lo || p[i] > hi) return 0xFFFD;
    cp = cp << 6 | (p[i++] & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  return cp;
}

// Walks the code points of a UTF-8 text; invalid sequences yield U+FFFD.
template <typename F>
void ForEachCodePoint(std::string_view s, F&& f) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    const char32_t cp = NextCodePoint(p, s.size(), i);
    f(cp, s.substr(start, i - start));
  }
}

// The GBK bytes of a code point from 0x80 on, as in gbk::kPages; 0 when it has none.
std::uint16_t GbkCode(char32_t cp) {
  if (cp > 0xFFFF) return 0;
  const std::uint8_t page = gbk::kPageOf[cp >> 8];
  return page == 0 ? 0 : gbk::kPages[page - 1][cp & 0xFF];
}

}  // namespace

std::string GbkToUtf8(std::span<const std::uint8_t> gbk) {
  std::string out;
  std::size_t i = 0;
  while (i < gbk.size()) {
    const std::uint8_t b = gbk[i++];
    char16_t cp = gbk::kSingle[b];
    if (b >= gbk::kFirstLead && b <= gbk::kLastLead && i < gbk.size() &&
        gbk[i] >= gbk::kFirstTrail && gbk[i] <= gbk::kLastTrail) {
      // A byte that is no trail byte of this lead starts the next character.
      if (char16_t pair = gbk::kPair[b - gbk::kFirstLead][gbk[i] - gbk::kFirstTrail]) {
        cp = pair;
        ++i;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  return GbkToUtf8(std::span(reinterpret_cast<const std::uint8_t*>(gbk.data()), gbk.size()));
}

Bytes Utf8ToGbk(std::string_view utf8) {
  Bytes out;
  ForEachCodePoint(utf8, [&](char32_t cp, std::string_view) {
    if (cp < 0x80) {
      out.push_back(static_cast<std::uint8_t>(cp));
      return;
    }
    const std::uint16_t code = GbkCode(cp);
    if (code == 0) {
      out.push_back('?');
    } else if (code < 0x100) {
      out.push_back(static_cast<std::uint8_t>(code));
    } else {
      out.push_back(static_cast<std::uint8_t>(code >> 8));
      out.push_back(static_cast<std::uint8_t>(code & 0xFF));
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

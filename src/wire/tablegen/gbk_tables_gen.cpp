// Writes the GBK tables of gbk_tables.h from ICU's converter, asking it exactly what the wire
// library asked it at run time before it had tables: the first character ucnv_getNextUChar
// reads of every byte and every byte pair, and what ucnv_fromUChars makes of every code point.
// Fails when the converter does something the tables cannot say.
//
// Usage: gbk_tables_gen OUTPUT.cpp

#include <unicode/ucnv.h>
#include <unicode/uclean.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "wire/gbk_tables.h"

namespace {

using namespace orvl::text::gbk;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "gbk_tables_gen: %s\n", why.c_str());
  std::exit(1);
}

std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

UConverter* Open() {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open("windows-936-2000", &err);
  if (U_FAILURE(err)) {
    err = U_ZERO_ERROR;
    c = ucnv_open("gbk", &err);
  }
  if (U_FAILURE(err) || !c) Fail(std::string("no GBK converter in ICU: ") + u_errorName(err));
  err = U_ZERO_ERROR;
  ucnv_setSubstChars(c, "?", 1, &err);
  if (U_FAILURE(err)) Fail(std::string("substitution character: ") + u_errorName(err));
  return c;
}

struct Step {
  char32_t cp;
  int consumed;
  bool operator==(const Step&) const = default;
};

// The first character of a text, as decoded before: a failure other than running out of input
// became U+FFFD, and so did a surrogate when it was written as UTF-8.
Step FirstChar(UConverter* c, const std::vector<std::uint8_t>& bytes) {
  ucnv_resetToUnicode(c);
  const char* src = reinterpret_cast<const char*>(bytes.data());
  const char* start = src;
  UErrorCode err = U_ZERO_ERROR;
  UChar32 cp = ucnv_getNextUChar(c, &src, start + bytes.size(), &err);
  if (err == U_INDEX_OUTOFBOUNDS_ERROR) Fail("a non-empty text decoded to nothing");
  if (U_FAILURE(err)) cp = 0xFFFD;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  return {static_cast<char32_t>(cp), static_cast<int>(src - start)};
}

// What a code point from 0x80 on encoded to before: 0 for '?', else the bytes as in kPages.
std::uint32_t Encode(UConverter* c, UChar32 cp) {
  UChar u16[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(u16, n, cp);
  char buf[8];
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(c);
  int32_t len = ucnv_fromUChars(c, buf, sizeof buf, u16, n, &err);
  if (U_FAILURE(err) || len <= 0 || len > 2 || (len == 1 && buf[0] == '?')) return 0;
  const auto b0 = static_cast<std::uint8_t>(buf[0]);
  if (len == 1) {
    if (b0 == 0) Fail("U+" + Hex(cp, 4) + " encodes to a zero byte");
    return b0;
  }
  if (b0 == 0) Fail("U+" + Hex(cp, 4) + " encodes to a pair led by a zero byte");
  return std::uint32_t{b0} << 8 | static_cast<std::uint8_t>(buf[1]);
}

bool IsLead(int b) { return b >= kFirstLead && b <= kLastLead; }
bool IsTrailRange(int b) { return b >= kFirstTrail && b <= kLastTrail; }

template <typename T, std::size_t N>
void WriteRow(std::ofstream& out, const std::array<T, N>& row, int digits) {
  for (std::size_t i = 0; i < N; ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << Hex(row[i], digits) << ',';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) Fail("usage: gbk_tables_gen OUTPUT.cpp");
  UConverter* c = Open();

  std::array<char16_t, 256> single{};
  for (int b = 0; b < 256; ++b) {
    Step s = FirstChar(c, {static_cast<std::uint8_t>(b)});
    if (s.consumed != 1 || s.cp > 0xFFFF) Fail("byte " + Hex(b, 2) + " alone decodes oddly");
    single[b] = static_cast<char16_t>(s.cp);
  }

  std::vector<std::array<char16_t, kTrails>> pair(kLeads);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      Step s = FirstChar(c, {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
      const Step alone{single[a], 1};
      if (s == alone) continue;
      if (!IsLead(a) || !IsTrailRange(b) || s.consumed != 2 || s.cp == 0 || s.cp > 0xFFFF)
        Fail("bytes " + Hex(a, 2) + " " + Hex(b, 2) + " decode to U+" + Hex(s.cp, 4) + " from " +
             std::to_string(s.consumed) + " byte(s)");
      pair[a - kFirstLead][b - kFirstTrail] = static_cast<char16_t>(s.cp);
    }
  }
  std::map<int, std::array<std::uint16_t, 256>> pages;
  for (UChar32 cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // a UTF-8 walk never yields one
    if (std::uint32_t e = Encode(c, cp)) pages[cp >> 8][cp & 0xFF] = static_cast<std::uint16_t>(e);
  }
  for (UChar32 cp = 0x10000; cp <= 0x10FFFF; ++cp) {
    if (Encode(c, cp)) Fail("U+" + Hex(cp, 4) + " encodes, and the tables hold the BMP only");
  }
  if (pages.size() > 255) Fail("too many pages for one byte of index");

  ucnv_close(c);
  u_cleanup();

  std::ofstream out(argv[1]);
  out << "// Written by gbk_tables_gen from ICU's converter at build time.\n"
         "#include \"wire/gbk_tables.h\"\n\n"
         "namespace orvl::text::gbk {\n\n"
         "const char16_t kSingle[256] = {";
  WriteRow(out, single, 4);
  out << "\n};\n\nconst char16_t kPair[kLeads][kTrails] = {";
  for (int a = 0; a < kLeads; ++a) {
    out << "\n  {  // " << Hex(a + kFirstLead, 2);
    WriteRow(out, pair[a], 4);
    out << "\n  },";
  }
  std::array<std::uint8_t, 256> pageOf{};
  int index = 0;
  for (const auto& [page, entries] : pages) pageOf[page] = static_cast<std::uint8_t>(++index);
  out << "\n};\n\nconst std::uint8_t kPageOf[256] = {";
  WriteRow(out, pageOf, 2);
  out << "\n};\n\nconst std::uint16_t kPages[][256] = {";
  for (const auto& [page, entries] : pages) {
    out << "\n  {  // U+" << Hex(page << 8, 4);
    WriteRow(out, entries, 4);
    out << "\n  },";
  }
  out << "\n};\n\n}  // namespace orvl::text::gbk\n";
  out.close();
  if (!out) Fail(std::string("cannot write ") + argv[1]);
  return 0;
}

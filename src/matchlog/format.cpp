/*
 * Encodes the match log's preamble, header and records as byte vectors with numbers low byte
 * first, and maps log numbers to file names and back.
 */
#include "matchlog/format.h"

#include <cstdio>

namespace orvl::matchlog {

namespace {
// Low byte first: 0x0102 in two bytes gives 02 01.
void PutLE(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A value stays on its line: line breaks (and other control characters) become spaces.
std::string OneLine(const std::string& s) {
  std::string out = s;
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
  return out;
}
}  // namespace

std::vector<std::uint8_t> EncodeHeader(const Header& h) {
  std::string text;
  auto line = [&](const char* key, const std::string& value) {
    text += key;
    text += '=';
    text += OneLine(value);
    text += '\n';
  };
  line("name", h.name);
  line("spectator", h.spectator ? "1" : "0");
  line("watched", std::to_string(h.watched));
  line("robot", h.robot ? "1" : "0");
  line("location", h.location);
  line("caption", h.caption);
  line("server", h.server);
  // The cut keeps the text length within the four-byte length field.
  if (text.size() > kMaxHeaderText) text.resize(kMaxHeaderText);
  // Preamble: 8 magic bytes, 2 of version, 4 of text length, which is kPreambleSize's 14.
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  PutLE(out, kVersion, 2);
  PutLE(out, text.size(), 4);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<std::uint8_t> EncodeRecord(Kind kind, std::uint32_t ms, const std::uint8_t* data,
                                       std::size_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(kRecordHead + size);
  // One kind byte, four of milliseconds and two of payload length make kRecordHead's 7.
  out.push_back(static_cast<std::uint8_t>(kind));
  PutLE(out, ms, 4);
  PutLE(out, size, 2);
  out.insert(out.end(), data, data + size);
  return out;
}

std::string LogFileName(long long number) {
  char name[40];
  // Six digits at least: 42 gives match-000042.orvlog; 1234567 gives seven digits.
  std::snprintf(name, sizeof name, "match-%06lld.orvlog", number);
  return name;
}

long long LogNumber(const std::string& fileName) {
  constexpr std::string_view prefix = "match-", suffix = ".orvlog";
  if (fileName.size() <= prefix.size() + suffix.size() || !fileName.starts_with(prefix) ||
      !fileName.ends_with(suffix))
    return -1;
  const std::string digits =
      fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  // At most 15 digits keeps n far below the long long limit; a non-digit or empty middle gives -1,
  // while unpadded "match-42.orvlog" still reads 42.
  if (digits.size() > 15) return -1;
  long long n = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return -1;
    n = n * 10 + (ch - '0');
  }
  return n;
}

}  // namespace orvl::matchlog

#pragma once
// The match log's layout, shared by the writer and the reader (described in FORMAT.md).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvl::matchlog {

inline constexpr std::array<std::uint8_t, 8> kMagic{'O', 'R', 'V', 'L', 'O', 'G', '\r', '\n'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kPreambleSize = 14;  // magic, version, header length
inline constexpr std::size_t kMaxHeaderText = 65536;
inline constexpr std::size_t kRecordHead = 7;     // kind, milliseconds, length
inline constexpr std::size_t kKeptLogs = 100;

enum class Kind : std::uint8_t { Received = 1, Sent = 2, End = 3 };

// What the log says about the table entry it holds.
struct Header {
  std::string name;
  bool spectator = false;
  std::uint64_t watched = 0;
  bool robot = false;
  std::string location;
  std::string caption;
  std::string server;
};

// The header text (key=value lines) and the preamble before it.
std::vector<std::uint8_t> EncodeHeader(const Header& h);
// One record's bytes.
std::vector<std::uint8_t> EncodeRecord(Kind kind, std::uint32_t ms, const std::uint8_t* data,
                                       std::size_t size);

// "match-000042.orvlog" for 42; the number a log file's name carries, or -1 for any other name.
std::string LogFileName(long long number);
long long LogNumber(const std::string& fileName);

}  // namespace orvl::matchlog

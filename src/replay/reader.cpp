/*
 * Parses a match log from bytes. A log is a magic tag, then a preamble carrying a format version
 * and a header-text length, then key=value header text, then records. Each record has a kind byte,
 * a 4-byte millisecond time and a 2-byte length. ReadLogFile loads a file into memory and hands
 * the bytes to ReadLog. ReadLog raises LogError for anything malformed, but keeps the whole
 * records of a log cut short and marks it incomplete with a notice.
 */
#include "replay/reader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace orvl::replay {

namespace {

// Reads n bytes at `at` as a little-endian number, starting from the highest byte, so bytes 0x34
// 0x12 with n 2 give 0x1234. The caller must already have checked that at + n is in range.
std::uint64_t GetLE(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Accepts decimal digits only. Any other character, or a value that could overflow on the next
// digit, gives 0, so a malformed watched id reads as 0.
std::uint64_t Number(std::string_view s) {
  std::uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9' || v > (UINT64_MAX - 9) / 10) return 0;
    v = v * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return v;
}

// Lines without '=' and unknown keys are skipped, and a repeated key keeps its last value.
matchlog::Header ParseHeader(std::string_view text) {
  matchlog::Header h;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string value(line.substr(eq + 1));
    if (key == "name") h.name = value;
    else if (key == "spectator") h.spectator = value == "1";
    else if (key == "watched") h.watched = Number(value);
    else if (key == "robot") h.robot = value == "1";
    else if (key == "location") h.location = value;
    else if (key == "caption") h.caption = value;
    else if (key == "server") h.server = value;
  }
  return h;
}

}  // namespace

Log ReadLog(std::span<const std::uint8_t> bytes, const std::string& name) {
  using namespace matchlog;
  const std::string damaged = "对局记录 " + name + " 已损坏，无法回放";
  if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
    throw LogError(name + " 不是对局记录文件");
  if (bytes.size() < kPreambleSize) throw LogError("对局记录 " + name + " 不完整，无法回放");
  Log log;
  log.version = static_cast<std::uint16_t>(GetLE(bytes, 8, 2));
  if (log.version == 0) throw LogError(damaged + "（版本号为 0）");
  if (log.version > kVersion)
    throw LogError("对局记录 " + name + " 的格式版本为 " + std::to_string(log.version) +
                   "，本程序只能读取版本 " + std::to_string(kVersion) + "，请更新 orvl");
  const std::uint64_t textSize = GetLE(bytes, 10, 4);
  if (textSize > kMaxHeaderText) throw LogError(damaged + "（文件头过长）");
  // This subtraction cannot wrap, because the length was checked against kPreambleSize above.
  if (bytes.size() - kPreambleSize < textSize)
    throw LogError("对局记录 " + name + " 不完整，无法回放");
  const auto text = bytes.subspan(kPreambleSize, static_cast<std::size_t>(textSize));
  log.header = ParseHeader(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));

  std::size_t at = kPreambleSize + static_cast<std::size_t>(textSize);
  std::uint32_t lastMs = 0;
  while (at < bytes.size()) {
    const std::size_t n = log.records.size() + 1;
    auto fail = [&](const std::string& why) {
      return LogError(damaged + "（第 " + std::to_string(n) + " 条记录" + why + "）");
    };
    // The End record must come last; any record after it is an error rather than being ignored.
    if (log.complete) throw fail("在结束记录之后");
    // A partial record head or body at the end stops reading without an error. complete stays
    // false, so the notice below is set.
    if (bytes.size() - at < kRecordHead) {
      break;  // cut short: the whole records so far
    }
    const auto kind = bytes[at];
    const auto ms = static_cast<std::uint32_t>(GetLE(bytes, at + 1, 4));
    const auto size = static_cast<std::size_t>(GetLE(bytes, at + 5, 2));
    if (kind < 1 || kind > 3) throw fail("的类型未知");
    // End records carry no frame, while the other two kinds carry exactly one frame each.
    const std::size_t want = kind == static_cast<std::uint8_t>(Kind::End) ? 0 : wire::kFrameSize;
    if (size != want) throw fail("的长度不对");
    // Record times may repeat but never go backwards.
    if (ms < lastMs) throw fail("的时间倒退");
    if (bytes.size() - at - kRecordHead < size) {
      break;  // cut short: the whole records so far
    }
    lastMs = ms;
    if (kind == static_cast<std::uint8_t>(Kind::End)) {
      log.complete = true;
    } else {
      Record r;
      r.kind = static_cast<Kind>(kind);
      r.ms = ms;
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + kRecordHead), size, r.frame.begin());
      log.records.push_back(r);
    }
    at += kRecordHead + size;
  }
  if (!log.complete)
    log.notice = "对局记录 " + name + " 不完整（程序未正常结束），只回放其中完整的 " +
                 std::to_string(log.records.size()) + " 条记录";
  return log;
}

Log ReadLogFile(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LogError("无法打开对局记录 " + file.string());
  // A log is a few hundred kilobytes; anything far larger is not one of ours.
  constexpr std::uintmax_t kLargest = 256u << 20;
  std::error_code ec;
  // When file_size fails it sets ec and returns its error value, so the check is skipped and
  // reading goes ahead. The cap is 256 MiB.
  if (std::filesystem::file_size(file, ec) > kLargest && !ec)
    throw LogError(name + " 不是对局记录文件（文件过大）");
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw LogError("无法读取对局记录 " + file.string());
  return ReadLog(bytes, name);
}

}  // namespace orvl::replay

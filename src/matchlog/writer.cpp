/*
 * Opens each log as the next number after the largest in the folder, writes the header, then trims
 * the folder; Append and Close add records through Write, which flushes each one. Any open or
 * write failure goes through GiveUp, which reports it and closes the file, so IsOpen turns false
 * and later Appends do nothing until the next Open.
 */
#include "matchlog/writer.h"

#include <algorithm>
#include <vector>

namespace orvl::matchlog {

namespace fs = std::filesystem;

namespace {
// The numbers of the logs in `folder`, smallest first.
std::vector<long long> LogNumbers(const fs::path& folder) {
  std::vector<long long> numbers;
  std::error_code ec;
  // A missing or unreadable folder ends the listing without failing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const long long n = LogNumber(it->path().filename().string());
    if (n >= 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}
}  // namespace

bool LogWriter::Open(const fs::path& folder, const Header& header) {
  Close(false);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    GiveUp("match log: cannot make " + folder.string() + ": " + ec.message());
    return false;
  }
  const auto numbers = LogNumbers(folder);
  // Numbers are never reused: with logs 3 and 7 present the next is 8.
  const long long next = numbers.empty() ? 1 : numbers.back() + 1;
  path_ = folder / LogFileName(next);
  out_.open(path_, std::ios::binary | std::ios::trunc);
  if (!out_) {
    GiveUp("match log: cannot create " + path_.string());
    return false;
  }
  lastMs_ = 0;
  Write(EncodeHeader(header));
  // A failed header write has already closed the file, so no rotation follows it.
  if (IsOpen()) Rotate(folder, next);
  return IsOpen();
}

void LogWriter::Rotate(const fs::path& folder, long long newest) {
  auto numbers = LogNumbers(folder);
  std::erase_if(numbers, [&](long long n) { return n > newest; });
  if (numbers.size() <= kKeptLogs) return;
  // Only the newest kKeptLogs stay: with 103 numbers, indexes 0 to 2 are removed; a failed removal
  // is reported and the rest go on.
  for (std::size_t i = 0; i + kKeptLogs < numbers.size(); ++i) {
    std::error_code ec;
    fs::remove(folder / LogFileName(numbers[i]), ec);
    if (ec) diag_.Report("match log: cannot remove an old log: " + ec.message());
  }
}

void LogWriter::Append(Kind kind, std::uint32_t ms, std::span<const std::uint8_t> payload) {
  if (!IsOpen()) return;
  // The clock never runs back in a log, whatever the platform's clock did.
  lastMs_ = std::max(lastMs_, ms);
  Write(EncodeRecord(kind, lastMs_, payload.data(), payload.size()));
}

void LogWriter::Close(bool ended) {
  if (!IsOpen()) return;
  if (ended) Write(EncodeRecord(Kind::End, lastMs_, nullptr, 0));
  // Write may have given up and closed the file already.
  if (IsOpen()) out_.close();
}

void LogWriter::Write(const std::vector<std::uint8_t>& bytes) {
  // Each record is flushed, so a log of a client that was killed ends with whole records
  // (up to the last one written).
  out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out_.flush();
  if (!out_) GiveUp("match log: cannot write " + path_.string() + "; play goes on without it");
}

void LogWriter::GiveUp(const std::string& why) {
  diag_.Report(why);
  if (out_.is_open()) {
    out_.clear();
    out_.close();
  }
}

}  // namespace orvl::matchlog

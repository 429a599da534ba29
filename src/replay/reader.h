#pragma once
// Reads match logs (src/matchlog/FORMAT.md). Bad input never crashes the reader: a file
// that is not a log, is damaged or of a newer version gives a message for the viewer; a
// log cut short gives the whole records it holds and says so.
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "matchlog/format.h"
#include "wire/frame.h"

namespace orvl::replay {

// A log that cannot be replayed; what() is the message for the viewer.
struct LogError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Record {
  matchlog::Kind kind = matchlog::Kind::Received;
  std::uint32_t ms = 0;
  wire::Frame frame{};
};

struct Log {
  std::uint16_t version = 0;
  matchlog::Header header;
  std::vector<Record> records;
  // The end record was there: the table entry ended in order.
  bool complete = false;
  // For the viewer when the log was cut short; empty otherwise.
  std::string notice;
};

// `name` names the log in messages (its file name).
Log ReadLog(std::span<const std::uint8_t> bytes, const std::string& name);
Log ReadLogFile(const std::filesystem::path& file);

}  // namespace orvl::replay

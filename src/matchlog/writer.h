#pragma once
// Writes match logs: one file per table entry in a folder of its own, the newest 100 kept.
// A log that cannot be written (no folder, a full disk) is given up with one report; play
// never stops for it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

#include "matchlog/format.h"
#include "platform/failure.h"

namespace orvl::matchlog {

class LogWriter {
 public:
  explicit LogWriter(const Diagnostics& diag) : diag_(diag) {}
  ~LogWriter() { Close(false); }
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Starts the next log in `folder` (made when missing) and removes the oldest logs beyond
  // the newest 100. False when it cannot start one.
  bool Open(const std::filesystem::path& folder, const Header& header);
  void Append(Kind kind, std::uint32_t ms, std::span<const std::uint8_t> payload);
  // Ends the log; `ended` writes the end record (the table entry ended in order).
  void Close(bool ended);
  bool IsOpen() const { return out_.is_open(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  void Write(const std::vector<std::uint8_t>& bytes);
  void GiveUp(const std::string& why);
  void Rotate(const std::filesystem::path& folder, long long newest);

  const Diagnostics& diag_;
  std::ofstream out_;
  std::filesystem::path path_;
  std::uint32_t lastMs_ = 0;
};

}  // namespace orvl::matchlog

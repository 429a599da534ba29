#pragma once
// Records a table entry's frames into a match log: from the login frame that enters the
// table to leaving it. The login credential and the reconnection key never reach the file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "matchlog/writer.h"
#include "platform/ports.h"
#include "wire/frame.h"

namespace orvl::matchlog {

class Recorder {
 public:
  Recorder(Scheduler& sched, const Diagnostics& diag) : sched_(sched), writer_(diag) {}

  // Off: nothing is written (a replay logs nothing of its own).
  bool enabled = true;
  // Where the logs go and what their header says, asked when a log starts.
  std::function<std::filesystem::path()> folder;
  std::function<Header()> header;

  // Bytes as they arrived from the game server; whole frames are written, with the
  // reconnection key of a table-control frame zeroed.
  void OnReceived(std::span<const std::uint8_t> bytes);
  // A frame leaving for the server. A login (18) starts a new log; a reconnection (28)
  // drops the part of a frame the broken link had cut, as the link does.
  void OnSent(const wire::Frame& frame);
  // The table entry ended (the player left, the client ended).
  void Close();
  bool Recording() const { return writer_.IsOpen(); }
  const std::filesystem::path& Path() const { return writer_.Path(); }

 private:
  std::uint32_t Ms() const;

  Scheduler& sched_;
  LogWriter writer_;
  std::vector<std::uint8_t> partial_;
  double start_ = 0;
};

// The frame as it may be written: a login's or reconnection's secrets zeroed.
wire::Frame Redacted(const wire::Frame& sent);

}  // namespace orvl::matchlog

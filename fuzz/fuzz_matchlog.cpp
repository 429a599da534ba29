// The match log reader on any bytes: a message or a log, never a crash; what it gives
// keeps the format's rules.
#include <cstddef>
#include <cstdint>
#include <span>

#include "replay/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvl;
  try {
    const auto log = replay::ReadLog(std::span(data, size), "fuzz.orvlog");
    std::uint32_t last = 0;
    for (const auto& r : log.records) {
      if (r.kind != matchlog::Kind::Received && r.kind != matchlog::Kind::Sent) __builtin_trap();
      if (r.ms < last) __builtin_trap();
      last = r.ms;
    }
    if (log.complete != log.notice.empty()) __builtin_trap();
  } catch (const replay::LogError&) {
  }
  return 0;
}

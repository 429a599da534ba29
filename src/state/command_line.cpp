/*
 * Splits the lobby's launch line into LaunchParams: fields are cut at each '$' in a fixed order,
 * and numeric fields go through ParseNumber. A line that does not end in '$' marks a spectator,
 * whose watched player's id follows the fifth field.
 */
#include "state/command_line.h"

#include <charconv>

#include "wire/gbk.h"

namespace orvl {

// The whole trimmed text must be one decimal number: "42" gives 42, while "42x", an empty string
// or a value beyond long long all give 0.
long long ParseNumber(std::string_view s) {
  std::string t = text::Trim(s, " \t");
  long long v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return 0;
  return v;
}

namespace {
// 16-bit integer fields keep the low 16 bits of what was written.
std::int16_t Int16(std::string_view s) { return static_cast<std::int16_t>(ParseNumber(s)); }
}  // namespace

LaunchParams ParseCommandLine(std::string_view raw) {
  LaunchParams p;
  std::string line = text::Trim(raw);
  if (line.empty()) return p;
  p.empty = false;
  p.IsSpectator = line.back() != '$';

  std::string_view rest = line;
  // Only text before a '$' becomes a field, so text after the last '$' is dropped and fields past
  // the fifteenth are ignored.
  for (int i = 1; i <= 15; ++i) {
    auto dollar = rest.find('$');
    if (dollar == std::string_view::npos) break;
    std::string_view f = rest.substr(0, dollar);
    rest = rest.substr(dollar + 1);
    switch (i) {
      case 1: p.LoginName = std::string(f); break;
      case 2: p.LoginTicket = std::string(f); break;
      case 3: p.ServerHost = std::string(f); break;
      case 4: p.ServerPort = static_cast<std::uint16_t>(Int16(f)); break;
      case 5:
        p.LocationText = std::string(f);
        // The whole remainder must be a number: "a$t$h$80$loc$123" gives 123, and any field after
        // it gives 0.
        if (p.IsSpectator) p.SpectatedUserId = static_cast<std::uint64_t>(ParseNumber(rest));
        break;
      case 6: p.ProxyMode = Int16(f); break;
      case 7: p.ProxyHost = std::string(f); break;
      case 8: p.ProxyPort = static_cast<std::uint16_t>(Int16(f)); break;
      case 9:
        p.ProxyUser = std::string(f);
        p.ProxyUserLen = static_cast<std::uint8_t>(text::CharCount(f));
        break;
      case 10:
        p.ProxyPassword = std::string(f);
        p.ProxyPasswordLen = static_cast<std::uint8_t>(text::CharCount(f));
        break;
      case 11: p.RobotMode = ParseNumber(f) == 1; break;
      case 12: p.LobbyTitle = std::string(f); break;
      case 13: p.WindowCaption = std::string(f); break;
      case 14: p.PropsSwitch = Int16(f); break;
      case 15: p.PropsArg = Int16(f); break;
    }
  }
  return p;
}

}  // namespace orvl

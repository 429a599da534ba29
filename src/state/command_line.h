#pragma once
// The lobby's '$'-terminated command line.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvl {

struct LaunchParams {
  bool empty = true;  // nothing after trimming: not started from the lobby
  bool IsSpectator = false;
  std::string LoginName;
  std::string LoginTicket;  // never logged, shown or written
  std::string ServerHost;
  std::uint16_t ServerPort = 0;
  std::string LocationText;
  int ProxyMode = 0;
  std::string ProxyHost;
  std::uint16_t ProxyPort = 0;
  std::string ProxyUser;
  std::uint8_t ProxyUserLen = 0;
  std::string ProxyPassword;  // never logged, shown or written
  std::uint8_t ProxyPasswordLen = 0;
  bool RobotMode = false;
  std::string LobbyTitle;
  std::string WindowCaption;
  int PropsSwitch = 0;  // 1 allows the props plug-in
  int PropsArg = 0;
  std::uint64_t SpectatedUserId = 0;  // a spectator's watched player
};

LaunchParams ParseCommandLine(std::string_view line);

// A decimal field as the lobby writes it; anything unparsable is 0.
long long ParseNumber(std::string_view s);

}  // namespace orvl

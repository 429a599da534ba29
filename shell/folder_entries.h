#pragma once
// Device nodes looked for by name, with plain directory reading: Qt's name filters would
// bring in its regular expressions at start-up.
#include <filesystem>
#include <string>
#include <system_error>

namespace orvl::shell {

// True when `folder` holds an entry whose name `matches`; false for a folder that cannot be read.
template <typename Matches>
bool HasEntry(const std::string& folder, Matches&& matches) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (matches(it->path().filename().string())) return true;
  return false;
}

}  // namespace orvl::shell

#pragma once
// Real programs started from the end-to-end tests, and the places they run in.
#include <filesystem>
#include <string>

#include "launch/process.h"

namespace orvl::e2e {

using launch::Process;
using launch::ReadFile;

// The build's program folder layout.
std::filesystem::path GameDir();
// A fresh folder under the system's temporary folder.
std::filesystem::path TempDir(const std::string& tag);
// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();

}  // namespace orvl::e2e

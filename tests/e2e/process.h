#pragma once
// Real programs started from the end-to-end tests, and the places they run in.
#include <filesystem>
#include <string>

#include "launch/process.h"

namespace orvl::e2e {

using launch::ReadFile;

// A program started by a test. When it goes, so does every program of its process group
// (a lobby's client too, even after the lobby itself has ended), and a sanitizer report in
// its output fails the running test: a build with the sanitizers runs these same tests.
class Process : public launch::Process {
 public:
  using launch::Process::Process;
  ~Process();
};

// The sanitizer reports in a program's output (AddressSanitizer, LeakSanitizer,
// UndefinedBehaviorSanitizer), from the first to the end; empty when there is none.
std::string SanitizerReport(const std::string& output);

// The build's program folder layout.
std::filesystem::path GameDir();
// A fresh folder under the system's temporary folder.
std::filesystem::path TempDir(const std::string& tag);
// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();

}  // namespace orvl::e2e

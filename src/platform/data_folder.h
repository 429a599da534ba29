#pragma once
// Where the client keeps the files it writes: the records, the settings, the lock.
#include <filesystem>
#include <string>

#include "platform/ports.h"

namespace orvl {

// Files the program folder ships as defaults of files the client may write; the user's
// folder starts from copies of them.
inline constexpr const char* kUserDefaults[] = {"vidiosetting.ini", "chat.ini"};

struct DataFolder {
  std::filesystem::path folder;
  // What went wrong on the way, for the diagnostics; empty when nothing did.
  std::string problem;
};

// The program folder when the program may write there (a build tree, a copy of one's own);
// otherwise the user's folder, made on first use with copies of the defaults it lacks.
// When there is no user's folder to use, the program folder stays, and writes fail as they
// always did there.
DataFolder ChooseDataFolder(System& system);

}  // namespace orvl

#include "platform/data_folder.h"

#include <system_error>

namespace orvl {

namespace fs = std::filesystem;

DataFolder ChooseDataFolder(System& system) {
  const fs::path program = system.ProgramFolder();
  if (system.IsWritable(program)) return {program, {}};
  const fs::path user = system.UserFolder();
  if (user.empty()) return {program, "the program folder is read-only and there is no user's folder"};
  std::error_code ec;
  fs::create_directories(user, ec);
  if (ec || !fs::is_directory(user))
    return {program, "the program folder is read-only and " + user.string() + " cannot be made: " +
                         (ec ? ec.message() : "not a folder")};
  DataFolder chosen{user, {}};
  for (const char* name : kUserDefaults) {
    const fs::path from = program / name, to = user / name;
    // The user's own copy, changed or not, stays as it is.
    std::error_code probe;
    if (fs::exists(fs::symlink_status(to, probe)) || !fs::exists(from, probe)) continue;
    fs::copy_file(from, to, ec);
    // An installed default is read-only; the user's copy must not be.
    if (!ec) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    if (ec) {
      if (!chosen.problem.empty()) chosen.problem += "; ";
      chosen.problem += "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
      // No half copy that a later start would take for the user's own.
      fs::remove(to, ec);
    }
  }
  return chosen;
}

}  // namespace orvl

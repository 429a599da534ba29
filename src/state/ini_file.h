#pragma once
// Settings and records in INI files, read and written the way the Windows private-profile
// functions do: [sections], key=value lines, case-insensitive names, GBK on disk.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvl {

class IniFile {
 public:
  std::filesystem::path INIFileName;

  // Writes the value, creating the file, section or key as needed; every other line stays.
  // Throws std::invalid_argument for a CR or LF in any of the three.
  void WriteIniKey(const std::string& section, const std::string& key, const std::string& value);
  // The value trimmed of spaces, or empty when the file, section or key is missing.
  std::string GetIniKey(const std::string& section, const std::string& key) const;
  void DelIniKey(const std::string& section, const std::string& key);
  void DelIniSec(const std::string& section);

  // Holds the file in memory while it lives: many reads and writes cost one read, and one
  // write at the end when anything changed. A batch inside another one changes nothing.
  class Batch {
   public:
    explicit Batch(IniFile& f);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    IniFile& f_;
    bool owner_;
  };

 private:
  // Runs change(lines) on the held lines or on the file's; the file is written when it
  // reports a change.
  template <class Change>
  void Edit(Change change);

  std::optional<std::vector<std::string>> held_;
  bool heldChanged_ = false;
};

}  // namespace orvl

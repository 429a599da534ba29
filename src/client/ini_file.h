#pragma once
// Settings and records in INI files, read and written the way the Windows private-profile
// functions do: [sections], key=value lines, case-insensitive names, GBK on disk.
#include <filesystem>
#include <string>

namespace orvl {

class classIniFile {
 public:
  std::filesystem::path INIFileName;

  // Writes the value, creating the file, section or key as needed; every other line stays.
  void WriteIniKey(const std::string& section, const std::string& key, const std::string& value);
  // The value trimmed of spaces, or empty when the file, section or key is missing.
  std::string GetIniKey(const std::string& section, const std::string& key) const;
  void DelIniKey(const std::string& section, const std::string& key);
  void DelIniSec(const std::string& section);
};

}  // namespace orvl

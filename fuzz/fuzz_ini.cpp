// The INI files a user may edit and a crash may cut short: the records file that the Score
// board reads back, the chat phrases, and the reader and writer themselves. What is written
// must read back, and a write must change no other entry.
//
// Input: one control byte, then the file's bytes.
//   bits 0..2  the hand whose record the board shows (1..8)
//   bit 3      the reader's checks run inside a batch (the file held in memory)
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "state/ini_file.h"
#include "support/fake_platform.h"
#include "wire/gbk.h"

namespace {

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Section and key names as the file spells them (at most 24), in UTF-8 as callers pass them.
std::vector<std::pair<std::string, std::string>> NamesIn(std::span<const std::uint8_t> bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string section;
  std::string line;
  auto take = [&] {
    if (!line.empty() && line.front() == '[') {
      const auto close = line.find(']');
      if (close != std::string::npos) section = line.substr(1, close - 1);
    } else if (const auto eq = line.find('='); eq != std::string::npos && out.size() < 24) {
      out.emplace_back(orvl::text::GbkToUtf8(section), orvl::text::GbkToUtf8(line.substr(0, eq)));
    }
    line.clear();
  };
  for (std::uint8_t b : bytes) {
    if (b == '\n') take();
    else line.push_back(static_cast<char>(b));
  }
  take();
  return out;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  // The client reads its phrases as it starts; the board reads a hand's record when asked.
  orvl::test::TestClient t;
  WriteFile(t->DataFile("chat.ini"), file);
  t.StartConnected();
  WriteFile(t->DataFile("info.qm"), file);
  t->results.LoadHandRecord(1 + (control & 7));

  orvl::IniFile ini;
  ini.INIFileName = t->DataFile("any.ini");
  WriteFile(ini.INIFileName, file);
  std::optional<orvl::IniFile::Batch> batch;
  if (control & 8) batch.emplace(ini);

  const auto names = NamesIn(file);
  std::vector<std::string> before;
  for (const auto& [section, key] : names) before.push_back(ini.GetIniKey(section, key));

  const std::string kSection = "Fuzz", kKey = "Key", kValue = "a value";
  ini.WriteIniKey(kSection, kKey, kValue);
  Check(ini.GetIniKey(kSection, kKey) == kValue);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& [section, key] = names[i];
    const bool same = Lower(orvl::text::Trim(section, " \t")) == "fuzz" && Lower(orvl::text::Trim(key, " \t")) == "key";
    if (!same) Check(ini.GetIniKey(section, key) == before[i]);
  }
  if (!names.empty()) {
    ini.DelIniKey(names.front().first, names.front().second);
    ini.DelIniSec(names.back().first);
  }
  ini.DelIniSec(kSection);
  return 0;
}

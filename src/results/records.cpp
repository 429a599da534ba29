// The records file info.qm: one INI section per hand with the Score window's players,
// lists and colours, so that any earlier hand can be shown again.
#include <algorithm>

#include "results/results.h"
#include "state/ini_file.h"

namespace orvl {

namespace {
// A damaged file must not make a list of millions of lines.
constexpr long long kMaxStoredLines = 2000;

std::string Section(int n) { return "juNum:" + std::to_string(n); }
std::string NameKey(int i) { return "name( " + std::to_string(i) + " )"; }
std::string PicKey(int i) { return "PicIndex( " + std::to_string(i) + " )"; }
std::string CountKey(int i) { return "count( " + std::to_string(i) + " )"; }
std::string LineKey(int i, std::size_t j) { return CountKey(i) + "( " + std::to_string(j) + " )"; }
std::string ColourKey(int i) { return CountKey(i) + " ForeColor"; }

// Whole decimal numbers only; anything else does not convert.
bool ToNumber(const std::string& s, long long& out) {
  if (s.empty() || s.size() > 18) return false;
  std::size_t k = s[0] == '-' ? 1 : 0;
  if (k == s.size() || !std::all_of(s.begin() + static_cast<std::ptrdiff_t>(k), s.end(),
                                    [](char ch) { return ch >= '0' && ch <= '9'; }))
    return false;
  out = std::stoll(s);
  return true;
}
}  // namespace

void Results::SaveHandRecord(int n) {
  IniFile ini;
  ini.INIFileName = c_.DataFile("info.qm");
  const IniFile::Batch once(ini);  // one read and one write for the whole sheet
  const std::string sec = Section(n);
  auto put = [&](const std::string& key, const std::string& value) {
    c_.BestEffort([&] { ini.WriteIniKey(sec, key, value); });
  };
  for (int i = 0; i < 4; ++i) {
    const auto& p = BoardPlayer.at(static_cast<std::size_t>(i));
    put(NameKey(i), p.name);
    put(PicKey(i), p.PicIndex);
  }
  for (int i = 0; i < 8; ++i) {
    const auto& lines = c_.scene[score.State.at(static_cast<std::size_t>(i))].lines;
    put(CountKey(i), std::to_string(lines.size()));
    // The "@" on both sides keeps leading and trailing spaces through the INI trimming.
    for (std::size_t j = 0; j < lines.size(); ++j) put(LineKey(i, j), "@" + lines[j] + "@");
  }
  for (int i = 0; i < 4; ++i) {
    const auto colour = c_.scene[score.State.at(static_cast<std::size_t>(i))].foreColor;
    put(ColourKey(i), std::to_string(sheet::SwapRB(colour & 0xFFFFFF)));
  }
}

void Results::LoadHandRecord(int n) {
  if (n == 0) return;
  auto& sc = c_.scene;
  IniFile ini;
  ini.INIFileName = c_.DataFile("info.qm");
  const IniFile::Batch once(ini);
  const std::string sec = Section(n);
  auto get = [&](const std::string& key) {
    std::string v;
    c_.BestEffort([&] { v = ini.GetIniKey(sec, key); });
    return v;
  };

  long long pic = 0;  // an index that does not convert keeps the one before
  for (int i = 0; i < 4; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    sc.SetCaption(score.ID[ii], get(NameKey(i)));
    const std::string p = get(PicKey(i));
    if (p.empty()) continue;
    long long v = 0;
    if (ToNumber(p, v)) pic = v;
    ShowAvatar(score.Tou[ii], static_cast<int>(std::clamp(pic, -1LL, 1000LL)));
  }

  for (int i = 0; i < 8; ++i) {
    const std::string count = get(CountKey(i));
    if (count.empty()) return;  // the rest of the window stays as it is
    long long lines = 0;
    ToNumber(count, lines);
    lines = std::clamp(lines, 0LL, kMaxStoredLines);
    auto& l = sc[score.State[static_cast<std::size_t>(i)]].lines;
    l.resize(static_cast<std::size_t>(lines), " ");
    for (std::size_t j = 0; j < l.size(); ++j) {
      std::string stored = get(LineKey(i, j));
      if (stored.empty()) {
        l[j] = " ";
        continue;
      }
      std::erase(stored, '@');
      l[j] = stored;
    }
    sc.MarkDirty();
  }

  long long colour = 0;
  for (int i = 0; i < 4; ++i) {
    long long v = 0;
    if (ToNumber(get(ColourKey(i)), v)) colour = v;
    sc[score.State[static_cast<std::size_t>(i)]].foreColor =
        sheet::SwapRB(static_cast<std::uint32_t>(colour) & 0xFFFFFF);
  }
  sc.MarkDirty();
}

}  // namespace orvl

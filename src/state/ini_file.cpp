/*
 * Edits INI files held as lines of GBK bytes: each call finds the first section with a matching
 * header, then the first matching key inside it, and reads or changes that line. Callers' UTF-8
 * names are converted to GBK before matching, and values are converted back to UTF-8 on read. Edit
 * decides where a change lands: on the lines a live Batch holds, which its destructor writes once,
 * or on a fresh load that is saved at once through a temporary file.
 */
#include "state/ini_file.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "wire/gbk.h"

namespace orvl {
namespace {

// Lines are kept as raw GBK bytes so that lines we do not touch are written back as read.
using Lines = std::vector<std::string>;

// A file that cannot be opened reads as no lines. Lines are split at LF with one trailing CR
// dropped, so "a\r\nb\n" gives {"a", "b"}; a final newline adds no empty line.
Lines LoadFile(const std::filesystem::path& file) {
  Lines out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  std::size_t start = 0;
  while (start < all.size()) {
    auto nl = all.find('\n', start);
    std::string line = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

// Written beside the file and renamed over it, so that a crash or a full disk mid-write
// leaves the old file whole.
bool SaveFile(const std::filesystem::path& file, const Lines& lines) {
  auto temp = file;
  temp += ".new";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  for (const auto& l : lines) out << l << "\r\n";
  out.close();
  std::error_code ec;
  // The rename happens only when every write and the close succeeded; otherwise the temporary file
  // is removed and the original stays as it was.
  if (out) std::filesystem::rename(temp, file, ec);
  if (!out || ec) std::filesystem::remove(temp, ec);
  return out && !ec;
}

std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

const char* kBlank = " \t";

// The section name of a "[name]" line, compared case-insensitively.
std::optional<std::string> SectionOf(const std::string& line) {
  std::string t = text::Trim(line, kBlank);
  // Text after the first ']' is ignored, so "[ Main ] ;note" names the section "main".
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  auto close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Lower(text::Trim(t.substr(1, close - 1), kBlank));
}

// The key of a "key=value" line; lines without '=' hold no key.
std::optional<std::string> KeyOf(const std::string& line) {
  auto eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Lower(text::Trim(line.substr(0, eq), kBlank));
}

std::string ValueOf(const std::string& line) {
  // The value starts after the first '=', and one pair of matching quotes around it is removed, so
  // "x = 'a b' " gives a b.
  std::string v = text::Trim(line.substr(line.find('=') + 1), kBlank);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

// [first, end) of a section's lines after its header, or nullopt when absent.
struct Span {
  std::size_t header, first, end;
};
std::optional<Span> FindSection(const Lines& lines, const std::string& section) {
  const std::string want = Lower(text::Trim(section, kBlank));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto s = SectionOf(lines[i]);
    if (!s || *s != want) continue;
    // The section runs to the next header or to the end of the file; later headers with the same
    // name are never reached.
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionOf(lines[end])) ++end;
    return Span{i, i + 1, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const Lines& lines, const Span& sec, const std::string& key) {
  const std::string want = Lower(text::Trim(key, kBlank));
  for (std::size_t i = sec.first; i < sec.end; ++i) {
    auto k = KeyOf(lines[i]);
    if (k && *k == want) return i;
  }
  return std::nullopt;
}

std::string Gbk(const std::string& utf8) { return text::Utf8ToGbkString(utf8); }

}  // namespace

// Only the outermost batch loads and owns the lines; a nested one finds held_ already set, and its
// destructor does nothing.
IniFile::Batch::Batch(IniFile& f) : f_(f), owner_(!f.held_) {
  if (owner_) f_.held_ = LoadFile(f_.INIFileName);
}

IniFile::Batch::~Batch() {
  if (!owner_) return;
  if (f_.heldChanged_) SaveFile(f_.INIFileName, *f_.held_);
  f_.held_.reset();
  f_.heldChanged_ = false;
}

template <class Change>
void IniFile::Edit(Change change) {
  if (held_) {
    // change runs before heldChanged_ is tested, so it is still applied when an earlier call has
    // already marked the lines changed.
    heldChanged_ = change(*held_) || heldChanged_;
    return;
  }
  Lines lines = LoadFile(INIFileName);
  if (change(lines)) SaveFile(INIFileName, lines);
}

void IniFile::WriteIniKey(const std::string& section, const std::string& key,
                               const std::string& value) {
  // A line break would start a line of its own: a forged key or section.
  for (const std::string* part : {&section, &key, &value})
    if (part->find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("a line break in a settings file entry");
  // Always reports a change, so the file is rewritten even when the value was already there.
  Edit([&](Lines& lines) {
    std::string entry = Gbk(key) + "=" + Gbk(value);
    auto sec = FindSection(lines, Gbk(section));
    if (!sec) {
      lines.push_back("[" + Gbk(section) + "]");
      lines.push_back(entry);
    } else if (auto at = FindKey(lines, *sec, Gbk(key))) {
      lines[*at] = entry;
    } else {
      // New keys go after the section's last non-blank line.
      std::size_t at2 = sec->end;
      while (at2 > sec->first && text::Trim(lines[at2 - 1], kBlank).empty()) --at2;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at2), entry);
    }
    return true;
  });
}

std::string IniFile::GetIniKey(const std::string& section, const std::string& key) const {
  Lines loaded;
  // Inside a batch the held lines are read, so values written earlier in that batch are seen
  // without reading the disk.
  const Lines& lines = held_ ? *held_ : (loaded = LoadFile(INIFileName));
  auto sec = FindSection(lines, Gbk(section));
  if (!sec) return {};
  auto at = FindKey(lines, *sec, Gbk(key));
  if (!at) return {};
  std::string v = ValueOf(lines[*at]);
  // Values are cut to 1023 bytes, trimmed again and stripped of NUL bytes before the conversion to
  // UTF-8.
  if (v.size() > 1023) v.resize(1023);
  std::string clean;
  for (char c : text::Trim(v)) if (c != '\0') clean.push_back(c);
  return text::GbkToUtf8(clean);
}

void IniFile::DelIniKey(const std::string& section, const std::string& key) {
  Edit([&](Lines& lines) {
    auto sec = FindSection(lines, Gbk(section));
    // Returning false when the section or key is absent keeps the file from being rewritten; only
    // the first matching key line is removed.
    if (!sec) return false;
    auto at = FindKey(lines, *sec, Gbk(key));
    if (!at) return false;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
  });
}

void IniFile::DelIniSec(const std::string& section) {
  Edit([&](Lines& lines) {
    auto sec = FindSection(lines, Gbk(section));
    if (!sec) return false;
    // Removes the header and every line up to the next header, blank lines included.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(sec->header),
                lines.begin() + static_cast<std::ptrdiff_t>(sec->end));
    return true;
  });
}

}  // namespace orvl

/*
 * Reads an accounts file of lines "player|spectator NAME CREDENTIAL key=value…" into Account
 * records and checks logins against them. A credential is either an Argon2id string, checked
 * through libsodium, or plain text, compared byte by byte. Parse keeps the whole text and the
 * offsets of every plain credential. RewriteHashed uses those offsets to splice hashes into the
 * same text and replaces the file through WritePrivateFile. Only Load records a path, so rewriting
 * needs Load rather than a bare Parse. WriteDemoAccounts creates a first file with random
 * credentials when none exists.
 */
#include "net/accounts.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sodium.h>
#include <sstream>
#include <unistd.h>

namespace orvl::server {

namespace {

// Splits on runs of spaces and tabs, so "player  a\tb" gives three fields. The views point into
// `line` and live only as long as the text behind it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole string must be consumed: "12x" fails, and so does an empty string. from_chars takes no
// leading '+'.
template <typename T>
bool Number(std::string_view s, T& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Account names travel as single bytes in 16-byte fields; printable ASCII keeps them simple.
bool ValidName(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  for (char c : s)
    if (c <= ' ' || c > '~') return false;
  return true;
}

// Uses the same printable range as names, so a credential never holds a space and stays one field.
// Bytes above 0x7F fail whether char is signed or not.
bool ValidCredential(std::string_view s) {
  if (s.empty() || s.size() > 200) return false;
  for (char c : s)
    if (c <= ' ' || c > '~') return false;
  return true;
}

// sodium_init runs once, through the function-local static. Every later call returns that first
// result.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// An unknown name is checked against this, as long as it takes to check a real hash.
constexpr const char* kStandInHash =
    "$argon2id$v=19$m=65536,t=2,p=1$wLNc0Z7oHLJKaB5zYg1KXg$qKPFQLVznPBGTqPCorVgWcaUMFOXLUrMYLa6/ahuQSw";

// When libsodium cannot start, every hashed account fails to log in.
bool VerifyHash(const std::string& hash, std::string_view credential) {
  if (!SodiumReady()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), credential.data(), credential.size()) == 0;
}

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

// Returns an empty string on any failure, and callers treat empty as an error. crypto_pwhash_str
// writes a NUL-terminated string into the buffer.
std::string HashCredential(std::string_view credential) {
  if (!SodiumReady()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, credential.data(), credential.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return out;
}

// Only the Argon2id prefix counts, so a plain credential beginning with this text would be treated
// as a hash.
bool IsHashed(std::string_view field) { return field.starts_with("$argon2id$"); }

// Writes path + ".new" with mode 0600, syncs it, then renames it over `path`. A reader sees the
// old file or the new one, never a partial write. O_EXCL makes the open fail if the unlink left
// something behind.
bool WritePrivateFile(const std::string& path, std::string_view text, std::string* error) {
  const std::string temp = path + ".new";
  auto fail = [&](const std::string& what) {
    if (error) *error = what + " " + temp + ": " + std::strerror(errno);
    return false;
  };
  // A file left by a crash is not reused: its mode could be anything.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create");
  // Loops over partial writes and retries EINTR. A zero-byte write counts as failure so the loop
  // cannot spin.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved across close and unlink so the message reports the write's own error.
      const int e = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = e;
      return fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is synced before the rename, so the renamed file holds the full text.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(temp.c_str());
    return fail("cannot write");
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    errno = e;
    return fail("cannot rename");
  }
  return true;
}

// Runs over the longer length and ORs every byte difference. A length mismatch alone sets diff to
// 1. For "abc" against "abd", 'c'^'d' is 7, so the result is false.
bool SameSecret(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

// Keeps a copy in text_ because the plain_ offsets and RewriteHashed's file comparison refer to
// that exact text. Clearing path_ means a bare Parse disables rewriting.
bool Accounts::Parse(std::string_view whole, std::string* error) {
  accounts_.clear();
  plain_.clear();
  anyHashed_ = false;
  path_.clear();
  text_ = std::string(whole);
  std::string_view text = text_;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    accounts_.clear();
    plain_.clear();
    return false;
  };
  // A last line without a newline is still read. lineNo counts from 1 for the error messages.
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto f = Fields(line);
    // f[0] is never empty, so f[0][0] exists. Any line whose first field starts with '#' is
    // skipped.
    if (f.empty() || f[0][0] == '#') continue;
    if (f.size() < 3) return fail("expected: player|spectator NAME CREDENTIAL [key=value ...]");
    auto a = std::make_unique<Account>();
    if (f[0] == "spectator") a->spectator = true;
    else if (f[0] != "player") return fail("unknown kind (player or spectator)");
    if (!ValidName(f[1])) return fail("account name: 1 to 16 printable ASCII characters");
    if (!ValidCredential(f[2])) return fail("credential: 1 to 200 printable ASCII characters");
    // Find sees only the accounts added so far, which is enough to catch a second listing of a
    // name.
    if (Find(f[1])) return fail("account listed twice");
    a->name = std::string(f[1]);
    if (IsHashed(f[2])) {
      a->hash = std::string(f[2]);
      anyHashed_ = true;
    } else {
      a->credential = std::string(f[2]);
      // The offset is taken relative to text_, since every field views into it. Spans are recorded
      // in file order, which lets RewriteHashed splice front to back.
      plain_.push_back({static_cast<std::size_t>(f[2].data() - text_.data()), f[2].size()});
    }
    for (std::size_t i = 3; i < f.size(); ++i) {
      // Splits at the first '=', so a value may itself contain '='. A repeated key overwrites the
      // earlier value.
      std::size_t eq = f[i].find('=');
      if (eq == std::string_view::npos) return fail("expected key=value");
      std::string_view k = f[i].substr(0, eq), v = f[i].substr(eq + 1);
      bool ok = true;
      if (k == "nick") a->nick = std::string(v);
      else if (k == "face") a->face = std::string(v);
      else if (k == "sex") ok = Number(v, a->sex) && (a->sex == 0 || a->sex == 1);
      else if (k == "location") a->location = std::string(v);
      else if (k == "title") a->title = std::string(v);
      else if (k == "tag") a->tag = std::string(v);
      else if (k == "points") ok = Number(v, a->points);
      else if (k == "credit") ok = Number(v, a->credit);
      else if (k == "coins") ok = Number(v, a->coins) && a->coins >= 0;
      else if (k == "userid") ok = Number(v, a->userid);
      else if (k == "watch") ok = Number(v, a->watch);
      else return fail("unknown key " + std::string(k));
      if (!ok) return fail("bad value for " + std::string(k));
    }
    if (a->spectator && a->watch == 0) return fail("a spectator needs watch=USERID");
    // An empty or absent nick falls back to the account name.
    if (a->nick.empty()) a->nick = a->name;
    accounts_.push_back(std::move(a));
  }
  return true;
}

// path_ is set only after a successful parse.
bool Accounts::Load(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadWhole(path, text)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  if (!Parse(text, error)) return false;
  path_ = path;
  return true;
}

// Copies the text between spans and replaces each plain credential with a fresh hash. For "player
// a pw\n" with a span at 9 of size 2, the output is "player a " + hash + "\n". `stop` is checked
// before each slow hash.
bool Accounts::RewriteHashed(const std::atomic<bool>& stop, std::string* error) const {
  if (plain_.empty() || path_.empty()) return true;
  std::string out;
  std::size_t from = 0;
  for (const Span& sp : plain_) {
    if (stop) {
      if (error) *error = "stopped";
      return false;
    }
    const std::string hash = HashCredential(std::string_view(text_).substr(sp.at, sp.size));
    if (hash.empty()) {
      if (error) *error = "cannot hash a credential";
      return false;
    }
    out.append(text_, from, sp.at - from);
    out += hash;
    from = sp.at + sp.size;
  }
  // Appends everything after the last credential.
  out.append(text_, from);
  // Someone may have edited the file since: their text wins.
  std::string now;
  // The file is read again after the hashing, so edits made during that time cause a refusal
  // instead of being overwritten.
  if (!ReadWhole(path_, now) || now != text_) {
    if (error) *error = "the file changed since it was read";
    return false;
  }
  return WritePrivateFile(path_, out, error);
}

// Linear scan; names are unique because Parse rejects duplicates.
const Account* Accounts::Find(std::string_view name) const {
  for (auto& a : accounts_)
    if (a->name == name) return a.get();
  return nullptr;
}

Account* Accounts::Find(std::string_view name) {
  for (auto& a : accounts_)
    if (a->name == name) return a.get();
  return nullptr;
}

// A hashed account is verified with libsodium. An unknown name, when any hash is loaded, runs one
// verification and its result is ignored. Every other case compares against the plain credential,
// or against kDummy for an unknown name, so both paths do a comparison.
const Account* Accounts::Check(std::string_view name, std::string_view credential) const {
  const Account* a = Find(name);
  if (a && !a->hash.empty()) return VerifyHash(a->hash, credential) ? a : nullptr;
  // An unknown name costs what a known one does, so timing tells little.
  if (!a && anyHashed_) {
    VerifyHash(kStandInHash, credential);
    return nullptr;
  }
  static const std::string kDummy(32, 'x');
  const bool ok = SameSecret(a ? std::string_view(a->credential) : std::string_view(kDummy), credential);
  return a && ok ? a : nullptr;
}

// True exactly when Check will run a hash verification for this name: a known hashed account, or
// an unknown name while any hash is loaded.
bool Accounts::SlowCheck(std::string_view name) const {
  const Account* a = Find(name);
  return a ? !a->hash.empty() : anyHashed_;
}

// An existing accounts.txt is returned untouched and `fresh` stays empty. A create_directories
// error is ignored here and surfaces through WritePrivateFile.
std::string WriteDemoAccounts(const std::string& dir, std::string* error,
                              std::vector<std::pair<std::string, std::string>>* fresh) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path path = fs::path(dir) / "accounts.txt";
  if (fs::exists(path, ec)) return path.string();
  std::random_device rd;
  // Each secret is 16 hex digits, each taken as rd() % 16.
  auto secret = [&] {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) s += kHex[rd() % 16];
    return s;
  };
  static const char* kNicks[] = {"东风", "南风", "西风", "北风", "红中", "白板", "一筒", "九条"};
  std::ostringstream out;
  out << "# orvl-server demo accounts (written by --demo-accounts); see server/README.md\n";
  // Creates demo1 to demo8 with userids 1001 to 1008. Odd i gets face m and sex 1: i=3 gives
  // face=m3, sex=1, userid=1003.
  for (int i = 1; i <= 8; ++i)
    out << "player demo" << i << ' ' << secret() << " userid=" << 1000 + i << " nick=" << kNicks[i - 1]
        << " face=" << (i % 2 ? "m" : "w") << i << " sex=" << (i % 2) << " coins=20000 title=雀友 tag=演示"
        << " location=本地\n";
  // 1001 and 1002 are the userids of demo1 and demo2.
  out << "spectator watch1 " << secret() << " watch=1001\n";
  out << "spectator watch2 " << secret() << " watch=1002\n";
  // The first robot the server makes: a seat of the demo's table, or of the first robot table.
  out << "spectator watch3 " << secret() << " watch=900001\n";
  // The clear copy first: once the server's file exists, a second start takes it as it is.
  const std::string text = out.str();
  // On failure the function returns an empty path, and `error` is filled by WritePrivateFile.
  if (!WritePrivateFile((fs::path(dir) / "demo-credentials.txt").string(), text, error) ||
      !WritePrivateFile(path.string(), text, error))
    return {};
  if (fresh) {
    std::istringstream lines(text);
    // Takes the name and credential from each player or spectator line. getline discards the rest
    // of each line, including the header, whose first word is "#".
    for (std::string kind, name, credential; lines >> kind;) {
      if (kind == "player" || kind == "spectator") {
        lines >> name >> credential;
        fresh->emplace_back(name, credential);
      }
      std::getline(lines, kind);
    }
  }
  return path.string();
}

}  // namespace orvl::server

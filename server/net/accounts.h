#pragma once
// The accounts file: who may log in, with which credential, and what the table shows of them.
// One account per line; see server/README.md for the format.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvl::server {

struct Account {
  bool spectator = false;
  std::string name;        // account name: single-byte, at most 16 characters
  std::string credential;  // a plain entry's credential; never logged or printed
  std::string hash;        // a hashed entry's Argon2id string, in place of the credential
  std::string nick;        // UTF-8; the account name when empty
  std::string face = "m1";
  int sex = 1;
  std::string location, title, tag;
  std::int64_t points = 0, credit = 0, coins = 10000;
  std::uint64_t userid = 0;
  std::uint64_t watch = 0;  // spectators: the userid of the player watched
};

class Accounts {
 public:
  // Parses the text of an accounts file. On error returns false and names the line (never
  // the credential).
  bool Parse(std::string_view text, std::string* error);
  bool Load(const std::string& path, std::string* error);

  const Account* Find(std::string_view name) const;
  Account* Find(std::string_view name);
  // The account when the name exists and the credential matches: a plain entry compared in
  // constant time, a hashed one by Argon2id, which takes a good part of a second (see
  // SlowCheck). Only reads this object, so it may run on another thread.
  const Account* Check(std::string_view name, std::string_view credential) const;
  // Whether Check costs a hash: a hashed entry, or an unknown name while any entry is hashed
  // (it is checked against a stand-in, so that timing does not tell which names exist).
  bool SlowCheck(std::string_view name) const;
  std::size_t Size() const { return accounts_.size(); }

  // Entries whose credential is still in the clear, and the file they came from (empty when
  // parsed from text).
  std::size_t PlainEntries() const { return plain_.size(); }
  const std::string& Path() const { return path_; }
  // Writes the loaded file again with each plain credential replaced by its hash, every other
  // byte as it was, mode 0600. Nothing is written when the file changed since it was loaded or
  // `stop` turned true first. Slow (one hash per entry): run it on a thread of its own; it
  // only reads this object.
  bool RewriteHashed(const std::atomic<bool>& stop, std::string* error) const;

 private:
  std::vector<std::unique_ptr<Account>> accounts_;
  std::string path_, text_;  // the file as loaded
  struct Span {
    std::size_t at, size;
  };
  std::vector<Span> plain_;  // plain credentials in text_
  bool anyHashed_ = false;
};

// A credential's Argon2id hash (libsodium's interactive limits), "$argon2id$..."; empty when
// it cannot be made (out of memory).
std::string HashCredential(std::string_view credential);
// An accounts file's credential field that holds a hash rather than a credential.
bool IsHashed(std::string_view field);
// Writes `text` to `path` through a file beside it that is created with mode 0600 and renamed
// over it, so that the file is never readable by others, nor ever half written.
bool WritePrivateFile(const std::string& path, std::string_view text, std::string* error);

// Equal byte strings, in time that depends only on the lengths.
bool SameSecret(std::string_view a, std::string_view b);

// Writes a demo accounts file into `dir` unless one is there (players demo1..demo8, three
// spectators) and returns its path; empty with `error` set on failure. The credentials go
// in the clear to `dir/demo-credentials.txt` as well (same lines; the lobby stand-in, the demo
// and the tests read them there), since the server's own file is soon rewritten hashed.
// `fresh` receives each new account's name and credential when the files were written now.
std::string WriteDemoAccounts(const std::string& dir, std::string* error,
                              std::vector<std::pair<std::string, std::string>>* fresh = nullptr);

}  // namespace orvl::server

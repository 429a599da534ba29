#pragma once
// The accounts file: who may log in, with which credential, and what the table shows of them.
// One account per line; see server/README.md for the format.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvl::server {

struct Account {
  bool spectator = false;
  std::string name;        // account name: single-byte, at most 16 characters
  std::string credential;  // never logged or printed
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
  // The account when the name exists and the credential matches, compared in constant time.
  const Account* Check(std::string_view name, std::string_view credential) const;
  std::size_t Size() const { return accounts_.size(); }

 private:
  std::vector<std::unique_ptr<Account>> accounts_;
};

// Equal byte strings, in time that depends only on the lengths.
bool SameSecret(std::string_view a, std::string_view b);

// Writes a demo accounts file into `dir` unless one is there (players demo1..demo8, three
// spectators) and returns its path; empty with `error` set on failure.
std::string WriteDemoAccounts(const std::string& dir, std::string* error);

}  // namespace orvl::server

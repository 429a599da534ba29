#pragma once
// Every account's coins, bank savings and props, in an SQLite database in the server's data
// folder. Each change is one transaction in WAL mode with full sync, so a restart keeps what
// was written and a crash mid-write loses nothing that was committed.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct sqlite3;

namespace orvl::server {

// The props on sale: code (instruction 45's value 0), name and price in bank savings.
struct PropItem {
  int code;
  const char* name;
  std::int64_t price;
};
inline constexpr PropItem kPropItems[] = {
    {0x0101, "鲜花", 10},
    {0x0102, "鸡蛋", 10},
    {0x0408, "烟雾", 50},
    {0x0C10, "烟花", 100},
};
const PropItem* FindPropItem(int code);

class PropsStore {
 public:
  PropsStore() = default;
  ~PropsStore();
  PropsStore(const PropsStore&) = delete;
  PropsStore& operator=(const PropsStore&) = delete;

  // Opens (creating when needed) the database file; false with `error` set on failure.
  bool Open(const std::string& path, std::string* error);

  // An account seen for the first time starts with `coins` (from the accounts file), the
  // starting savings and a few props.
  static constexpr std::int64_t kStartSavings = 1000;
  static constexpr int kStartFlowers = 3, kStartEggs = 3;
  // The account's coins; creates its row when missing.
  std::int64_t Coins(const std::string& account, std::int64_t initial);
  bool SetCoins(const std::string& account, std::int64_t coins);
  // Adds to the coins (a reward); the new amount, or nothing on failure.
  std::optional<std::int64_t> AddCoins(const std::string& account, std::int64_t amount);
  std::int64_t Savings(const std::string& account);
  std::map<int, std::int64_t> Inventory(const std::string& account);

  // The answer codes of the bank state (instruction 44's value 1); the last two are the room's.
  enum class Result { Ok, NotEnough, UnknownItem, NotOwned, Failed, TooFewCoins, InHand, BadAmount };
  // Pays the item's price from the savings and adds one to the inventory, in one transaction.
  Result Buy(const std::string& account, int code);
  // Takes one of the item from the inventory.
  Result Use(const std::string& account, int code);
  // Moves `toSavings` coins from the coins into the savings (a negative amount the other way),
  // in one transaction; the coins never go below `keepCoins` nor the savings below 0. The new
  // figures are in `coins` and `savings` when it is done.
  Result Transfer(const std::string& account, std::int64_t toSavings, std::int64_t keepCoins,
                  std::int64_t& coins, std::int64_t& savings);

 private:
  bool Exec(const char* sql);
  void EnsureAccount(const std::string& account, std::int64_t coins);
  std::int64_t ReadNumber(const char* sql, const std::string& account, int code, std::int64_t fallback);

  sqlite3* db_ = nullptr;
};

}  // namespace orvl::server

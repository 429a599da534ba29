/*
 * Keeps each account's coins, savings and props inventory in two SQLite tables, which Open creates
 * when missing. Open must succeed first: while db_ is null, readers return their fallback and
 * changes report failure. Changes that touch more than one row run inside a Transaction and return
 * before Commit on any failed step. Use and SetCoins rely on a single statement each.
 */
#include "net/props_store.h"

#include <sqlite3.h>

#include "net/sql.h"

namespace orvl::server {

const PropItem* FindPropItem(int code) {
  for (const auto& it : kPropItems)
    if (it.code == code) return &it;
  return nullptr;
}

PropsStore::~PropsStore() {
  if (db_) sqlite3_close(db_);
}

bool PropsStore::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool PropsStore::Open(const std::string& path, std::string* error) {
  // sqlite3_open_v2 can return a handle even when it fails, and that handle still has to be
  // closed. It returns none only when it cannot allocate one, which is the out-of-memory case
  // below.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (error) *error = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // A statement waits up to 2 s for a lock held by another connection before it fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // The CREATE statements do nothing when the tables exist, so reopening a file keeps its rows.
  // The (name, item) key gives one inventory row per item per account.
  const bool ok = Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=FULL") &&
                  Exec("CREATE TABLE IF NOT EXISTS account("
                       " name TEXT PRIMARY KEY, coins INTEGER NOT NULL, savings INTEGER NOT NULL)") &&
                  Exec("CREATE TABLE IF NOT EXISTS inventory("
                       " name TEXT NOT NULL, item INTEGER NOT NULL, count INTEGER NOT NULL,"
                       " PRIMARY KEY (name, item))");
  if (!ok) {
    if (error) *error = path + ": " + sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return ok;
}

void PropsStore::EnsureAccount(const std::string& account, std::int64_t coins) {
  Transaction tx(db_);
  if (!tx.ok()) return;
  Statement add(db_, "INSERT OR IGNORE INTO account(name, coins, savings) VALUES(?1, ?2, ?3)");
  add.Bind(1, account).Bind(2, coins).Bind(3, kStartSavings);
  if (add.Step() != SQLITE_DONE) return;
  // INSERT OR IGNORE changes a row only for a new account, so the starting props are given once.
  // An existing account keeps its coins and savings, whatever `coins` is passed.
  if (sqlite3_changes(db_) == 1) {
    for (auto [item, n] : {std::pair{0x0101, kStartFlowers}, std::pair{0x0102, kStartEggs}}) {
      Statement give(db_, "INSERT INTO inventory(name, item, count) VALUES(?1, ?2, ?3)");
      if (give.Bind(1, account).Bind(2, std::int64_t{item}).Bind(3, std::int64_t{n}).Step() != SQLITE_DONE)
        return;
    }
  }
  tx.Commit();
}

std::int64_t PropsStore::ReadNumber(const char* sql, const std::string& account, int code,
                                    std::int64_t fallback) {
  Statement q(db_, sql);
  q.Bind(1, account);
  if (code >= 0) q.Bind(2, std::int64_t{code});
  return q.Step() == SQLITE_ROW ? q.Column(0) : fallback;
}

std::int64_t PropsStore::Coins(const std::string& account, std::int64_t initial) {
  if (!db_) return initial;
  EnsureAccount(account, initial);
  return ReadNumber("SELECT coins FROM account WHERE name = ?1", account, -1, initial);
}

bool PropsStore::SetCoins(const std::string& account, std::int64_t coins) {
  if (!db_) return false;
  // EnsureAccount creates the row first, so the UPDATE finds a row even for an account seen for
  // the first time.
  EnsureAccount(account, coins);
  Statement q(db_, "UPDATE account SET coins = ?2 WHERE name = ?1");
  return q.Bind(1, account).Bind(2, coins).Step() == SQLITE_DONE;
}

std::optional<std::int64_t> PropsStore::AddCoins(const std::string& account, std::int64_t amount) {
  if (!db_) return std::nullopt;
  Transaction tx(db_);
  if (!tx.ok()) return std::nullopt;
  // max(0, ...) stops at 0: 50 coins plus -80 stores 0, not -30. When no row is returned, the
  // account does not exist and the result is nothing.
  Statement q(db_, "UPDATE account SET coins = max(0, coins + ?2) WHERE name = ?1 RETURNING coins");
  q.Bind(1, account).Bind(2, amount);
  if (q.Step() != SQLITE_ROW) return std::nullopt;
  const std::int64_t coins = q.Column(0);
  if (q.Step() != SQLITE_DONE || !tx.Commit()) return std::nullopt;
  return coins;
}

std::int64_t PropsStore::Savings(const std::string& account) {
  if (!db_) return 0;
  return ReadNumber("SELECT savings FROM account WHERE name = ?1", account, -1, 0);
}

std::map<int, std::int64_t> PropsStore::Inventory(const std::string& account) {
  std::map<int, std::int64_t> out;
  if (!db_) return out;
  Statement q(db_, "SELECT item, count FROM inventory WHERE name = ?1 AND count > 0 ORDER BY item");
  q.Bind(1, account);
  while (q.Step() == SQLITE_ROW) out[static_cast<int>(q.Column(0))] = q.Column(1);
  return out;
}

PropsStore::Result PropsStore::Buy(const std::string& account, int code) {
  const PropItem* item = FindPropItem(code);
  if (!item) return Result::UnknownItem;
  if (!db_) return Result::Failed;
  Transaction tx(db_);
  if (!tx.ok()) return Result::Failed;
  // The savings test is in the WHERE clause, so a successful step with no changed row means too
  // little savings or no account. For example, 40 in savings cannot buy an item priced 50.
  Statement pay(db_, "UPDATE account SET savings = savings - ?2 WHERE name = ?1 AND savings >= ?2");
  if (pay.Bind(1, account).Bind(2, item->price).Step() != SQLITE_DONE) return Result::Failed;
  if (sqlite3_changes(db_) != 1) return Result::NotEnough;
  Statement add(db_,
                "INSERT INTO inventory(name, item, count) VALUES(?1, ?2, 1)"
                " ON CONFLICT(name, item) DO UPDATE SET count = count + 1");
  if (add.Bind(1, account).Bind(2, std::int64_t{code}).Step() != SQLITE_DONE) return Result::Failed;
  return tx.Commit() ? Result::Ok : Result::Failed;
}

PropsStore::Result PropsStore::Use(const std::string& account, int code) {
  if (!FindPropItem(code)) return Result::UnknownItem;
  if (!db_) return Result::Failed;
  // count > 0 keeps counts from going negative; no changed row means the account holds none of the
  // item.
  Statement take(db_, "UPDATE inventory SET count = count - 1 WHERE name = ?1 AND item = ?2 AND count > 0");
  if (take.Bind(1, account).Bind(2, std::int64_t{code}).Step() != SQLITE_DONE) return Result::Failed;
  return sqlite3_changes(db_) == 1 ? Result::Ok : Result::NotOwned;
}

PropsStore::Result PropsStore::Transfer(const std::string& account, std::int64_t toSavings,
                                         std::int64_t keepCoins, std::int64_t& coins,
                                         std::int64_t& savings) {
  if (!db_) return Result::Failed;
  Transaction tx(db_);
  if (!tx.ok()) return Result::Failed;
  std::int64_t haveCoins = 0, haveSavings = 0;
  {
    Statement q(db_, "SELECT coins, savings FROM account WHERE name = ?1");
    if (q.Bind(1, account).Step() != SQLITE_ROW) return Result::Failed;
    haveCoins = q.Column(0);
    haveSavings = q.Column(1);
  }
  // Deposit: with 5000 coins and keepCoins 1000, moving 4500 would leave 500 and is refused, while
  // 4000 is allowed. Withdraw: with 300 in savings, -400 would leave -100 and is refused.
  if (toSavings > 0 && haveCoins - toSavings < keepCoins) return Result::TooFewCoins;
  if (toSavings < 0 && haveSavings + toSavings < 0) return Result::NotEnough;
  Statement move(db_, "UPDATE account SET coins = coins - ?2, savings = savings + ?2 WHERE name = ?1");
  if (move.Bind(1, account).Bind(2, toSavings).Step() != SQLITE_DONE || sqlite3_changes(db_) != 1)
    return Result::Failed;
  if (!tx.Commit()) return Result::Failed;
  // The new figures come from the values read inside the same transaction, with no second read.
  coins = haveCoins - toSavings;
  savings = haveSavings + toSavings;
  return Result::Ok;
}

}  // namespace orvl::server

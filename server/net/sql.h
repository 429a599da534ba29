#pragma once
// Small helpers over SQLite for the server's stores: a prepared statement and a transaction,
// each cleaning up after itself.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace orvl::server {

// A prepared statement that finalises itself; values are always bound, never pasted in.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return st_ != nullptr; }
  Statement& Bind(int k, const std::string& s) {
    if (st_) sqlite3_bind_text(st_, k, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int k, std::int64_t v) {
    if (st_) sqlite3_bind_int64(st_, k, v);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return st_ ? sqlite3_step(st_) : SQLITE_ERROR; }
  std::int64_t Column(int k) { return sqlite3_column_int64(st_, k); }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    ok_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (ok_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool ok() const { return ok_; }
  // A COMMIT that fails (the database busy) leaves the transaction open: it is rolled back
  // at the end of the scope like any other, so the connection never stays inside it.
  bool Commit() {
    done_ = ok_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return done_;
  }

 private:
  sqlite3* db_;
  bool ok_ = false, done_ = false;
};

}  // namespace orvl::server

// Props on the server: the store of coins, savings and items, and the room's props
// instructions (44 bank and shop, 45 an item used on a seat, 46 the rewards of a hand).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "net/accounts.h"
#include "net/props_store.h"
#include "net/sql.h"
#include "net/room.h"
#include "net_client.h"

namespace orvl::server {
namespace {

using namespace orvl::server::testing;
using Result = PropsStore::Result;

// Each instance gets its own folder, named from the process id and a running count. Tests in one
// process and tests in parallel processes therefore never share a database, and the whole folder
// is deleted on destruction.
struct TempDb {
  TempDb() {
    dir = std::filesystem::temp_directory_path() / ("orvl-props-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(counter++));
    std::filesystem::create_directories(dir);
    path = (dir / "props.db").string();
  }
  ~TempDb() { std::filesystem::remove_all(dir); }
  static inline int counter = 0;
  std::filesystem::path dir;
  std::string path;
};

// The inner scope closes the first store before a second one opens the same file, so every figure
// afterwards must come from disk. Buying 0x0C10 costs 100 from savings, not coins, so coins stay
// at 770. Using a 0x0101 takes the starting three down to two.
TEST(PropsStore, KeepsCoinsSavingsAndItemsAcrossARestart) {
  TempDb db;
  {
    PropsStore s;
    ASSERT_TRUE(s.Open(db.path, nullptr));
    EXPECT_EQ(s.Coins("alice", 500), 500);
    EXPECT_EQ(s.Coins("alice", 9999), 500);  // the file's figure counts only the first time
    EXPECT_TRUE(s.SetCoins("alice", 730));
    EXPECT_EQ(s.AddCoins("alice", 40), 770);
    EXPECT_EQ(s.Savings("alice"), PropsStore::kStartSavings);
    EXPECT_EQ(s.Inventory("alice"), (std::map<int, std::int64_t>{{0x0101, 3}, {0x0102, 3}}));
    EXPECT_EQ(s.Buy("alice", 0x0C10), Result::Ok);
    EXPECT_EQ(s.Use("alice", 0x0101), Result::Ok);
  }
  PropsStore again;
  ASSERT_TRUE(again.Open(db.path, nullptr));
  EXPECT_EQ(again.Coins("alice", 500), 770);
  EXPECT_EQ(again.Savings("alice"), PropsStore::kStartSavings - 100);
  EXPECT_EQ(again.Inventory("alice"), (std::map<int, std::int64_t>{{0x0101, 2}, {0x0102, 3}, {0x0C10, 1}}));
}

TEST(PropsStore, RefusesWhatIsNotOwnedOrNotAffordable) {
  TempDb db;
  PropsStore s;
  ASSERT_TRUE(s.Open(db.path, nullptr));
  s.Coins("bob", 100);
  EXPECT_EQ(s.Use("bob", 0x0408), Result::NotOwned);
  EXPECT_EQ(s.Use("bob", 0x7777), Result::UnknownItem);
  EXPECT_EQ(s.Buy("bob", 0x7777), Result::UnknownItem);
  // Ten purchases at 100 bring savings from the starting amount to exactly zero. The eleventh buy
  // then fails, and the failed buy adds nothing to the inventory.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(s.Buy("bob", 0x0C10), Result::Ok);
  EXPECT_EQ(s.Savings("bob"), 0);
  EXPECT_EQ(s.Buy("bob", 0x0101), Result::NotEnough);
  EXPECT_EQ(s.Inventory("bob").at(0x0101), 3);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(s.Use("bob", 0x0101), Result::Ok);
  EXPECT_EQ(s.Use("bob", 0x0101), Result::NotOwned);
  // Names are data, never SQL.
  const std::string odd = "x'); DROP TABLE account; --";
  // The quoted name simply becomes a new account seeded with 42. Bob still reading 100 afterwards
  // shows the account table survived.
  EXPECT_EQ(s.Coins(odd, 42), 42);
  EXPECT_EQ(s.Coins("bob", 0), 100);
}

// Transfer moves a positive amount from coins to savings and a negative amount back, and the coins
// may not fall below the floor. Moving 300 from 500 with a floor of 100 leaves 200. Moving 101
// more would leave 99, below the floor, so it fails. Taking 50 back gives 250 coins and
// kStartSavings + 250 saved.
TEST(PropsStore, TransfersKeepTheFloorAndTheSavingsAndSurviveARestart) {
  TempDb db;
  {
    PropsStore s;
    ASSERT_TRUE(s.Open(db.path, nullptr));
    s.Coins("cy", 500);
    std::int64_t coins = -1, savings = -1;
    EXPECT_EQ(s.Transfer("cy", 300, 100, coins, savings), Result::Ok);
    EXPECT_EQ(coins, 200);
    EXPECT_EQ(savings, PropsStore::kStartSavings + 300);
    EXPECT_EQ(s.Transfer("cy", 101, 100, coins, savings), Result::TooFewCoins);
    EXPECT_EQ(s.Transfer("cy", -(PropsStore::kStartSavings + 301), 100, coins, savings), Result::NotEnough);
    EXPECT_EQ(s.Transfer("nobody", 1, 0, coins, savings), Result::Failed);
    EXPECT_EQ(s.Transfer("cy", -50, 100, coins, savings), Result::Ok);
    EXPECT_EQ(coins, 250);
  }
  PropsStore again;
  ASSERT_TRUE(again.Open(db.path, nullptr));
  EXPECT_EQ(again.Coins("cy", 0), 250);
  EXPECT_EQ(again.Savings("cy"), PropsStore::kStartSavings + 250);
}

TEST(PropsStore, AnUnwritableFolderIsAnError) {
  PropsStore s;
  std::string error;
  // The folder does not exist, so Open fails, and the error text names the file it tried.
  EXPECT_FALSE(s.Open("/nonexistent-folder/props.db", &error));
  EXPECT_NE(error.find("props.db"), std::string::npos);
}

// A COMMIT the database refuses (another connection still reading it) leaves nothing open:
// the change is rolled back and the next transaction on the connection can begin.
TEST(PropsStore, ACommitThatFailsIsRolledBack) {
  TempDb db;
  sqlite3 *writer = nullptr, *reader = nullptr;
  ASSERT_EQ(sqlite3_open(db.path.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(db.path.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    Statement reading(reader, "SELECT x FROM t");
    // This stepped statement keeps a read lock on the file. That lock stops the writer's COMMIT
    // from taking the exclusive lock it needs.
    ASSERT_EQ(reading.Step(), SQLITE_ROW);  // holds its lock until finalised
    Transaction tx(writer);
    ASSERT_TRUE(tx.ok());
    ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES(2)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(tx.Commit());
  }
  // A nonzero autocommit flag means no transaction is left open on the writer after the failed
  // commit.
  EXPECT_NE(sqlite3_get_autocommit(writer), 0);
  {
    Transaction again(writer);
    EXPECT_TRUE(again.ok());
  }
  {
    Statement count(reader, "SELECT count(*) FROM t");
    ASSERT_EQ(count.Step(), SQLITE_ROW);
    // Only the first row is present, so the row inserted inside the failed transaction was rolled
    // back.
    EXPECT_EQ(count.Column(0), 1);
  }
  sqlite3_close(writer);
  sqlite3_close(reader);
}

// Records delivered and resent frames in one list, in arrival order. Numbered then picks out the
// frames whose decoded instruction number matches.
struct FakePeer : Peer {
  std::vector<Frame> live;
  void Deliver(const Frame& f) override { live.push_back(f); }
  void Resend(const Frame& f) override { live.push_back(f); }
  void Released() override {}
  std::vector<Frame> Numbered(int n) const {
    std::vector<Frame> out;
    for (const auto& f : live)
      if (wire::DecodeSent(f).number == n) out.push_back(f);
    return out;
  }
};

// Two players (seats 0 and 1) and two robots at a table with props.
struct PropsRoom {
  // startSeconds of 0 starts a hand at once, and the short robot delay lets ticking finish a hand
  // quickly. Each player's account starts with coins taken from the store, seeded at 5000.
  PropsRoom() {
    EXPECT_TRUE(store.Open(db.path, nullptr));
    RoomOptions o;
    o.startSeconds = 0;
    o.rules.robotDelayMs = 10;
    o.props = true;
    o.store = &store;
    a.name = "pa";
    b.name = "pb";
    a.coins = store.Coins("pa", 5000);
    b.coins = store.Coins("pb", 5000);
    room = std::make_unique<Room>(1, o, 7, 0);
    room->Open({{&pa, &a}, {&pb, &b}}, 0);
  }
  // Members are destroyed in reverse order: the room first, while the store and peers it points to
  // still exist, and the database folder last, after the store is closed.
  TempDb db;
  PropsStore store;
  Account a, b;
  FakePeer pa, pb;
  std::unique_ptr<Room> room;
};

TEST(PropsRoom, AnItemGoesToTheTableOnlyWhenOwnedAndAimedAtAnotherSeat) {
  PropsRoom t;
  // Sends instruction 45 from seat 0 with an item code and a target. Target 2 is the one that
  // reaches pb.
  const auto use = [&](int code, int target) { t.room->OnFrame(&t.pa, MakeFrame(45, 1, code, target), 0); };
  use(0x0101, 2);  // a flower from seat 0 to seat 1
  ASSERT_EQ(t.pb.Numbered(45).size(), 1u);
  const Frame seen = t.pb.Numbered(45)[0];
  EXPECT_EQ(seen[6], 1);
  EXPECT_EQ(wire::DecodeSent(seen).value[0], 0x0101);
  EXPECT_EQ(wire::DecodeSent(seen).value[1], 2);
  // The sender also receives its own use of the item, and one flower is taken from its stock.
  EXPECT_EQ(t.pa.Numbered(45).size(), 1u);
  EXPECT_EQ(t.store.Inventory("pa").at(0x0101), 2);

  use(0x0101, 1);   // on itself
  use(0x0101, 3);   // no such seat
  use(0x0101, 16);  // outside the table
  use(0x0408, 2);   // not owned
  // None of the four refused uses reaches pb or spends a flower.
  EXPECT_EQ(t.pb.Numbered(45).size(), 1u);
  EXPECT_EQ(t.store.Inventory("pa").at(0x0101), 2);
  // The refusal tells the sender why, in its bank state.
  EXPECT_EQ(wire::DecodeSent(t.pa.Numbered(44).back()).value[1], static_cast<int>(Result::NotOwned));
}

TEST(PropsRoom, BankStateAndShop) {
  PropsRoom t;
  // Kind 2 is a purchase. Item 0x0408 costs 50 from savings, while the table's 5000 coins are
  // untouched.
  t.room->OnFrame(&t.pa, MakeFrame(44, 1, 2, 0x0408), 0);  // buy smoke
  ASSERT_EQ(t.pa.Numbered(44).size(), 1u);
  const Frame f = t.pa.Numbered(44)[0];
  EXPECT_EQ(wire::DecodeSent(f).value[1], 0);
  EXPECT_EQ(wire::GetLE(f, 16, 8), 5000u);
  EXPECT_EQ(wire::GetLE(f, 24, 8), static_cast<std::uint64_t>(PropsStore::kStartSavings - 50));
  // In the answer, coins sit at byte 16 and savings at byte 24. Byte 32 holds the number of items,
  // followed by six-byte entries of a two-byte code and a four-byte count. The third entry
  // therefore starts at 45 and is the newly bought 0x0408 with count 1.
  EXPECT_EQ(f[32], 3);
  EXPECT_EQ(wire::GetLE(f, 33 + 12, 2), 0x0408u);
  EXPECT_EQ(wire::GetLE(f, 35 + 12, 4), 1u);
  // A purchase is answered only to the buyer.
  EXPECT_TRUE(t.pb.Numbered(44).empty());
}

// Coins between the table and the bank: the amount in the body, checked on the server, the
// table's figure and the database moved together, and every client told the seat's coins.
TEST(PropsRoom, CoinsMoveBetweenTheTableAndTheBank) {
  PropsRoom t;
  // Kind 3 deposits and kind 4 withdraws, with the amount at byte 16. Both logs are cleared first,
  // so Numbered sees only this move's frames. The result code is returned, or -1 when no answer
  // came.
  const auto move = [&](int kind, std::uint64_t amount) {
    Frame f = MakeFrame(44, 1, kind);
    wire::PutLE(f, 16, 8, amount);
    t.pa.live.clear();
    t.pb.live.clear();
    t.room->OnFrame(&t.pa, f, 0);
    EXPECT_FALSE(t.pa.Numbered(44).empty());
    return t.pa.Numbered(44).empty() ? -1 : wire::DecodeSent(t.pa.Numbered(44).back()).value[1];
  };
  // Not while a hand is played: the table's coins are at stake.
  ASSERT_TRUE(t.room->Engine().InHand());
  const std::int64_t inHand = t.room->Engine().Coins(0);
  EXPECT_EQ(move(3, 100), static_cast<int>(Result::InHand));
  EXPECT_EQ(t.room->Engine().Coins(0), inHand);
  EXPECT_TRUE(t.pb.Numbered(44).empty());

  // Advances the room from event to event until one hand is done, stopping after 200000 steps so a
  // stuck room cannot loop forever.
  for (int step = 0; step < 200000 && t.room->Engine().HandsPlayed() < 1; ++step)
    t.room->Tick(t.room->Engine().NextEventAt());
  ASSERT_FALSE(t.room->Engine().InHand());
  const std::int64_t coins = t.room->Engine().Coins(0), savings = t.store.Savings("pa");
  ASSERT_EQ(t.store.Coins("pa", 0), coins);
  struct Case {
    const char* name;
    int kind;
    std::uint64_t amount;
    Result result;
    std::int64_t change;  // of the table's coins
  };
  // Changes are measured from the coins before the loop, not from the previous case. Depositing
  // 1200 and then withdrawing 200 leaves -1000. The table then holds coins - 1000, so depositing
  // coins - 1000 - 9 would leave 9, below a floor of 10. Depositing one more coin leaves exactly
  // 10 and succeeds. An amount of zero, or all bits set, is refused.
  const Case cases[] = {
      {"deposit", 3, 1200, Result::Ok, -1200},
      {"withdraw", 4, 200, Result::Ok, -1000},
      {"below the table's floor", 3, static_cast<std::uint64_t>(coins - 1000 - 9), Result::TooFewCoins, -1000},
      {"more than saved", 4, static_cast<std::uint64_t>(savings + 1001), Result::NotEnough, -1000},
      {"nothing", 3, 0, Result::BadAmount, -1000},
      {"negative as a number", 4, ~std::uint64_t{0}, Result::BadAmount, -1000},
      {"down to the floor", 3, static_cast<std::uint64_t>(coins - 1000 - 10), Result::Ok, 10 - coins},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(move(c.kind, c.amount), static_cast<int>(c.result));
    EXPECT_EQ(t.room->Engine().Coins(0), coins + c.change);
    EXPECT_EQ(t.store.Coins("pa", 0), coins + c.change);
    // Savings move by the same amount in the opposite direction to the table's coins.
    EXPECT_EQ(t.store.Savings("pa"), savings - c.change);
    const Frame answer = t.pa.Numbered(44).back();
    EXPECT_EQ(static_cast<std::int64_t>(wire::GetLE(answer, 16, 8)), coins + c.change);
    EXPECT_EQ(static_cast<std::int64_t>(wire::GetLE(answer, 24, 8)), savings - c.change);
    // The table hears of a move, and only of a move.
    const auto told = t.pb.Numbered(44);
    ASSERT_EQ(told.size(), c.result == Result::Ok ? 1u : 0u);
    if (!told.empty()) {
      // pb hears kind 5 with the seat's new coins at byte 16.
      EXPECT_EQ(wire::DecodeSent(told[0]).value[0], 5);
      EXPECT_EQ(told[0][6], 1);
      EXPECT_EQ(static_cast<std::int64_t>(wire::GetLE(told[0], 16, 8)), coins + c.change);
    }
  }
}

TEST(PropsRoom, RewardsComeBeforeTheResultsAndAreInTheCoins) {
  PropsRoom t;
  for (int step = 0; step < 200000 && t.room->Engine().HandsPlayed() < 1; ++step)
    t.room->Tick(t.room->Engine().NextEventAt());
  ASSERT_GE(t.room->Engine().HandsPlayed(), 1);
  for (FakePeer* p : {&t.pa, &t.pb}) {
    // Both positions start at the list's size, meaning "not seen". If no 46 arrived, at46 equals
    // the size and the check below fails.
    std::size_t at46 = p->live.size(), at9 = p->live.size();
    for (std::size_t k = 0; k < p->live.size(); ++k) {
      const int n = wire::DecodeSent(p->live[k]).number;
      if (n == 46 && at46 == p->live.size()) at46 = k;
      if (n == 9 && at9 == p->live.size()) at9 = k;
    }
    ASSERT_LT(at46, at9);
    EXPECT_EQ(p->Numbered(46).size(), 1u);
  }
  const Frame r = t.pa.Numbered(46)[0];
  for (int s = 0; s < 4; ++s) {
    // Each of the four seats has a four-byte reward at 16 + 4 × seat, and each reward lies between
    // 10 and 100.
    const auto reward = wire::GetLE(r, 16 + 4 * static_cast<std::size_t>(s), 4);
    EXPECT_GE(reward, 10u);
    EXPECT_LE(reward, 100u);
  }
  // The stored coins are the table's, rewards included.
  EXPECT_EQ(t.store.Coins("pa", 0), t.room->Engine().Coins(0));
  EXPECT_EQ(t.store.Coins("pb", 0), t.room->Engine().Coins(1));
}

}  // namespace
}  // namespace orvl::server

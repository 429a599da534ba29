// Props with the real plug-in: the treasure-box draw after a hand, its rewards on the sheet,
// in the records file and in the server's database, and an item used on another seat.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <thread>

#include "e2e/table.h"
#include "wire/gbk.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

// The coins the server keeps for an account, straight from its database.
std::int64_t StoredCoins(const std::filesystem::path& db, const std::string& account) {
  sqlite3* h = nullptr;
  std::int64_t coins = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT coins FROM account WHERE name = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, account.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) coins = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return coins;
}

// The caption of a scene element, as the dump writes it after the rectangle and flags.
std::string CaptionOf(const std::string& scene, const std::string& name) {
  std::istringstream in(scene);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + " ", 0) == 0) return line;
  return {};
}

// One client at a table with three robots: it opens a box by a click, the count-up shows,
// and the rewards reach the sheet, the records file and the server's coins.
void BoxDraw(Server& server, Seat& seat);

TEST(Props, BoxDrawRewardsAgreeWithTheServer) {
  // Slow enough that the five seconds of the draw leave time for the click. One hand: the
  // server's game-over and the link's end come while the boxes are still out.
  Server server({.robots = 3, .hands = 1, .timeScale = 2, .continueSeconds = 30, .extraArgs = {"--props"}});
  ASSERT_NE(server.port, 0) << server.process->Output();
  Seat seat(server, "demo1", {.lobbyArgs = {"--props"}});
  try {
    BoxDraw(server, seat);
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\n" << seat.lobby->Output() << "\n" << server.Record();
  }
}

void BoxDraw(Server& server, Seat& seat) {
  std::string scene = seat.WaitForScene("请选择一个宝箱打开", 120s);
  ASSERT_NE(scene.find("请选择一个宝箱打开"), std::string::npos) << seat.lobby->Output() << server.Record() << scene;
  const auto box = Seat::RectOf(scene, "BaoBox(2)");
  ASSERT_TRUE(box.has_value());
  seat.Order("click " + std::to_string(box->x + box->w / 2) + " " + std::to_string(box->y + box->h / 2));
  // The count-up ends on the rewards (the label shows them for a moment; the chat history
  // keeps them), then the sheet comes.
  scene = seat.WaitForScene("宝箱奖励：", 30s);
  const std::string history = CaptionOf(scene, "frmChat.List@frmChat");
  bool counted = false, reward = false;
  for (std::size_t at = history.find('|'); at != std::string::npos; at = history.find('|', at + 1)) {
    const std::string line = history.substr(at + 1, history.find('|', at + 1) - at - 1);
    reward = reward || line.find("宝箱奖励：") != std::string::npos;
    // The count-up's lines: a name and its amount.
    counted = counted || (line.find("宝箱奖励") == std::string::npos && std::regex_search(line, std::regex("[0-9]+金币")));
  }
  EXPECT_TRUE(counted) << history;
  EXPECT_TRUE(reward) << history;
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (seat.HandsRecorded() < 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(200ms);
  ASSERT_EQ(seat.HandsRecorded(), 1) << seat.lobby->Output() << seat.Scene();
  // The records file is GBK.
  EXPECT_NE(seat.Records().find(text::Utf8ToGbkString("宝箱奖励：")), std::string::npos);

  // The table's coins caption against the server's database.
  std::int64_t coins = -1;
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    std::smatch m;
    const std::string cash = CaptionOf(seat.Scene(), "Cash(0)");
    const std::int64_t stored = StoredCoins(server.dir / "props.db", "demo1");
    if (std::regex_search(cash, m, std::regex("([0-9]+)金币"))) coins = std::stoll(m[1]);
    if (coins >= 0 && coins == stored) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(coins, StoredCoins(server.dir / "props.db", "demo1"));
  EXPECT_NE(server.Record().find("rewards room="), std::string::npos);
  // Then the game-over, and no attempt to get back to a table that is closed.
  scene = seat.WaitForScene("游戏结束", 20s);
  EXPECT_NE(CaptionOf(scene, "frmOtherExit.Label1@frmOtherExit").find("本桌已打完1局，游戏结束！"), std::string::npos);
  std::this_thread::sleep_for(3s);  // a reconnection would have begun by now (1 s + 3 s at 2x)
  EXPECT_EQ(seat.lobby->Output().find("重连"), std::string::npos) << seat.lobby->Output();
}

// Two clients at one table: one uses a flower (F2, on the next seat) and both see it.
TEST(Props, ItemUsedOnAnotherSeatIsSeenByBoth) {
  Server server({.robots = 2, .hands = 1, .timeScale = 20, .extraArgs = {"--props"}});
  ASSERT_NE(server.port, 0) << server.process->Output();
  Seat a(server, "demo1", {.lobbyArgs = {"--props"}});
  Seat b(server, "demo2", {.lobbyArgs = {"--props"}});
  // Both are seated when the other's name is on the table.
  ASSERT_NE(a.WaitForScene("Bank", 60s).find("Bank"), std::string::npos);
  std::string sa, sb;
  for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
    a.Order("key F2");
    std::this_thread::sleep_for(500ms);
    sa = a.Scene();
    sb = b.Scene();
    if (sa.find("使用了鲜花") != std::string::npos && sb.find("使用了鲜花") != std::string::npos) break;
  }
  EXPECT_NE(sa.find("使用了鲜花"), std::string::npos) << CaptionOf(sa, "PropsLabel");
  EXPECT_NE(sb.find("使用了鲜花"), std::string::npos) << CaptionOf(sb, "PropsLabel");
  EXPECT_NE(server.Record().find("item room="), std::string::npos) << server.Record();
}

}  // namespace
}  // namespace orvl::e2e

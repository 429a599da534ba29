// Table chat between real clients through orvl-server: what each player types reaches the
// table, and a whisper reaches only its addressee.
#include <gtest/gtest.h>

#include <thread>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

using namespace std::chrono_literals;

// The table plays on while they chat, ten times faster than a person would.
constexpr double kFast = 10;

// The demo accounts' nicknames.
const std::string kEast = "东风", kSouth = "南风", kWest = "西风";

// The view seat (1..3) at which a player sees the one with this nickname, or 0.
int ViewSeatOf(const std::string& scene, const std::string& nick) {
  for (int v = 1; v <= 3; ++v) {
    const std::string label = "Nid(" + std::to_string(v) + ") ";
    const auto at = scene.find("\n" + label);
    if (at == std::string::npos) continue;
    const auto line = scene.substr(at + 1, scene.find('\n', at + 1) - at - 1);
    if (line.find("] " + nick + "\"") != std::string::npos) return v;
  }
  return 0;
}

void Say(Seat& s, const std::string& words) {
  s.ClickOn("Chat");
  s.Order("type " + words);
  s.Order("key Return");
}

TEST(Chat, MessagesAndAWhisperBetweenRealClients) {
  Server server({.robots = 1, .hands = 8, .timeScale = kFast});  // three players and a robot
  ASSERT_NE(server.port, 0) << server.process->Output();
  Seat east(server, "demo1"), south(server, "demo2"), west(server, "demo3");
  // Everybody sees the other two at the table.
  for (Seat* s : {&east, &south, &west})
    for (const auto& nick : {kEast, kSouth, kWest}) {
      const auto scene = s->WaitForScene("] " + nick + "\"", 60s);
      ASSERT_NE(scene.find("] " + nick + "\""), std::string::npos) << scene << s->lobby->Output();
    }

  // A table message: the sender sees it back as "你", everybody else under its name.
  Say(east, "大家好 hello");
  EXPECT_NE(east.WaitForScene("你说道: 大家好 hello", 20s).find("你说道: 大家好 hello"),
            std::string::npos);
  for (Seat* s : {&south, &west}) {
    const auto scene = s->WaitForScene(kEast + "说道: 大家好 hello", 20s);
    EXPECT_NE(scene.find(kEast + "说道: 大家好 hello"), std::string::npos) << scene;
  }
  // Enter is closed for 800 ms of the client's clock after a send.
  std::this_thread::sleep_for(std::chrono::duration<double>(2.0 / kFast));

  // A click on a player's portrait starts a whisper to that player; Backspace right after
  // the prefix takes it back.
  const int v = ViewSeatOf(east.Scene(), kSouth);
  ASSERT_GE(v, 1);
  const std::string portrait = "Tou(" + std::to_string(v) + ")";
  east.ClickOn(portrait);
  EXPECT_NE(east.Scene().find("\"你对" + kSouth + "说: \""), std::string::npos);
  east.Order("key Backspace");
  EXPECT_EQ(east.Scene().find("你对" + kSouth), std::string::npos);

  east.ClickOn(portrait);
  east.Order("type 只给你看");
  east.Order("key Return");
  const auto whispered = south.WaitForScene(kEast + "对你说: 只给你看", 20s);
  EXPECT_NE(whispered.find(kEast + "对你说: 只给你看"), std::string::npos) << whispered;
  EXPECT_NE(east.WaitForScene("你对" + kSouth + "说: 只给你看", 20s).find("你对" + kSouth + "说: 只给你看"),
            std::string::npos);

  // The third player speaks after the whisper went out: once that line is back, the
  // whisper would have arrived before it.
  Say(west, "收到");
  const auto third = west.WaitForScene("你说道: 收到", 20s);
  EXPECT_NE(third.find("你说道: 收到"), std::string::npos) << third;
  EXPECT_EQ(third.find("只给你看"), std::string::npos) << third;
  EXPECT_NE(south.WaitForScene(kWest + "说道: 收到", 20s).find(kWest + "说道: 收到"),
            std::string::npos);

  for (Seat* s : {&east, &south, &west}) {
    s->lobby->Write("quit\n");
    EXPECT_TRUE(s->lobby->Wait(30s).has_value()) << s->lobby->Output();
  }
}

}  // namespace
}  // namespace orvl::e2e

// orvl-server on loopback, driven by scripted clients: login, table entry, whole hands, chat,
// departures, endings, reconnection, spectators, and clients that flood or stall.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "net_harness.h"
#include "wire/gbk.h"

namespace orvl::server {
namespace {

using namespace orvl::server::testing;

std::string Gbk(const char* utf8) { return text::Utf8ToGbkString(utf8); }
std::uint64_t LE(const Frame& f, std::size_t at, std::size_t n) { return wire::GetLE(f, at, n); }

TEST(NetServer, LoginReplies) {
  auto o = FastOptions();
  o.robots = 0;  // nobody is seated: an accepted client waits in the lobby
  o.room.rules.turnSeconds = 12;
  o.timeoutLimit = 3;
  o.adText = "http://ad.example/orvl";
  ServerRun run(o);
  struct Case {
    const char* name;
    Frame login;
    int number, result;
    bool closed;
  };
  const Case cases[] = {
      {"right credential", LoginFrame("p1", "secret-one"), 18, 1, false},
      {"wrong credential", LoginFrame("p2", "secret-twO"), 18, 3, true},
      {"credential prefix", LoginFrame("p2", "secret"), 18, 3, true},
      {"credential longer", LoginFrame("p2", "secret-two!"), 18, 3, true},
      {"unknown account", LoginFrame("nobody", "secret-one"), 18, 3, true},
      {"not a login", MakeFrame(7, 1, 1), 18, 3, true},
      {"reconnection without a seat", LoginFrame("p3", "secret-three", 28, 1234), 29, 0, true},
  };
  std::vector<std::unique_ptr<NetClient>> keep;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto link = std::make_unique<NetClient>();
    ASSERT_TRUE(link->Connect(run.port));
    link->Send(c.login);
    auto r = link->Next(3000);
    ASSERT_TRUE(r);
    EXPECT_EQ(Num(*r), c.number);
    EXPECT_EQ((*r)[15], c.result);
    if (c.result == 1) {
      EXPECT_EQ(V(*r, 1), 12);
      EXPECT_EQ((*r)[9], 3);
      EXPECT_EQ(Text(*r, 16, 100), "http://ad.example/orvl");
    }
    EXPECT_EQ(link->ClosedWithin(c.closed ? 3000 : 300), c.closed);
    keep.push_back(std::move(link));
  }
}

// A table for friends: it waits for four players, and once the first has waited the fill
// time, robots take the seats still empty.
TEST(NetServer, RobotsFillTheEmptySeatsAfterTheWait) {
  auto o = FastOptions();
  o.robots = 0;
  o.fillSeconds = 1;
  ServerRun run(o);
  Seated p1("p1"), p2("p2");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(p1.Login(run.port, "secret-one"));
  ASSERT_TRUE(p2.Login(run.port, "secret-two"));
  auto names = [](Seated& p) {
    std::set<std::string> seen;
    while (seen.size() < 4) {
      auto f = p.link.Next(5000);
      if (!f) break;
      if (Num(*f) == 3) seen.insert(Text(*f, 16, 16));
    }
    return seen;
  };
  const auto first = names(p1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  ASSERT_EQ(first.size(), 4u);
  EXPECT_TRUE(first.count("p1") && first.count("p2"));
  EXPECT_EQ(names(p2), first);  // the same table
}

TEST(NetServer, OneHumanThreeRobotsEnterAndPlayWholeHands) {
  auto o = FastOptions();
  o.room.rules.turnSeconds = 9;
  ServerRun run(o);
  Seated p1("p1");
  ASSERT_TRUE(p1.Login(run.port, "secret-one"));
  ASSERT_TRUE(p1.PlayUntil(IsAskContinue(), 10000));
  const auto& f = p1.seen;
  ASSERT_GE(f.size(), 20u);

  // Four seat names, the own profile, then the three others as newcomers in view order.
  std::string names[4];
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Num(f[static_cast<std::size_t>(i)]), 3);
    ASSERT_EQ(SeatBitIn(f[static_cast<std::size_t>(i)]), 1 << i);
    names[i] = Text(f[static_cast<std::size_t>(i)], 16, 16);
  }
  const int own = BitIndex(p1.player.seatBit_);
  ASSERT_EQ(names[own], "p1");
  const Frame& me = f[4];
  EXPECT_EQ(Num(me), 20);
  EXPECT_EQ(me[6], 15);
  EXPECT_EQ(Text(me, 16, 32), Gbk("东风"));
  EXPECT_EQ(Text(me, 48, 16), "w3");
  EXPECT_EQ(me[64], 0);
  EXPECT_EQ(Text(me, 72, 8), Gbk("北京"));
  EXPECT_EQ(LE(me, 96, 8), 5000u);
  EXPECT_EQ(Text(me, 112, 16), Gbk("雀士"));
  EXPECT_EQ(Text(me, 168, 16), "p1");
  EXPECT_EQ(Text(me, 184, 24), Gbk("新手"));
  EXPECT_EQ(me[208], 0);
  EXPECT_EQ(LE(me, 226, 8), 101u);
  for (int v = 1; v < 4; ++v) {
    const Frame& p = f[static_cast<std::size_t>(4 + v)];
    EXPECT_EQ(Num(p), 20);
    EXPECT_EQ(p[6], 0);
    EXPECT_EQ(Text(p, 168, 16), names[(own - v + 4) % 4]);
    EXPECT_EQ(p[208], 1);  // robots are ready
    EXPECT_GT(LE(p, 96, 8), 0u);
  }
  // Game start with the dealer and a key, then the hand in the client's order.
  const Frame& start = f[8];
  ASSERT_EQ(Num(start), 16);
  EXPECT_EQ(V(start, 3), 2);
  const std::uint32_t key1 = static_cast<std::uint32_t>(LE(start, 268, 4));
  EXPECT_NE(key1, 0u);
  std::vector<int> nums;
  for (std::size_t i = 9; i < 20; ++i) nums.push_back(Num(f[i]));
  EXPECT_EQ(nums, (std::vector<int>{4, 1, 1, 1, 1, 5, 5, 5, 5, 5, 14}));
  EXPECT_EQ(SeatBitIn(f[9]), SeatBitIn(start));
  int results = 0;
  for (const auto& x : f) {
    if (Num(x) == 6) {
      EXPECT_EQ(x[100], 9);
    }
    if (Num(x) == 9) ++results;
  }
  EXPECT_EQ(results, 4);

  // Continuing shows the own ready mark and the next game start brings a fresh key.
  std::size_t mark = p1.seen.size();
  auto next = p1.PlayUntil([](const Frame& x) { return Num(x) == 16 && V(x, 3) == 2; }, 10000);
  ASSERT_TRUE(next);
  bool ready = false;
  for (std::size_t i = mark; i < p1.seen.size(); ++i)
    ready = ready || (Num(p1.seen[i]) == 23 && Text(p1.seen[i], 16, 16) == "p1" && V(p1.seen[i], 3) == 1);
  EXPECT_TRUE(ready);
  EXPECT_NE(LE(*next, 268, 4), key1);
  ASSERT_TRUE(p1.PlayUntil([&](const Frame&) { return p1.player.results >= 12; }, 20000));
  EXPECT_TRUE(p1.player.errors.empty()) << p1.player.errors.front();
  EXPECT_EQ(p1.player.serverPlayed, 0);
}

// Two humans at one table, both playing.
struct Pair {
  explicit Pair(int port) : a("p1"), b("p2") {
    EXPECT_TRUE(a.Login(port, "secret-one"));
    EXPECT_TRUE(b.Login(port, "secret-two"));
    EXPECT_TRUE(a.PlayUntil(IsNum(4), 5000));
    EXPECT_TRUE(b.PlayUntil(IsNum(4), 5000));
  }
  Seated a, b;
};

TEST(NetServer, ChatRelayWhispersAndVoices) {
  auto o = FastOptions();
  o.robots = 2;
  ServerRun run(o);
  Pair t(run.port);
  const int abit = t.a.player.seatBit_, bbit = t.b.player.seatBit_;
  int robotBit = 0;
  for (int s = 0; s < 4; ++s)
    if ((1 << s) != abit && (1 << s) != bbit) robotBit = 1 << s;
  auto chat = [&](int seat, int v0, int v1, int v2, int v3, const char* words) {
    Frame f = MakeFrame(19, seat, v0, v1, v2, v3);
    text::PutGbk(std::span<std::uint8_t>(f).subspan(16, 200), words);
    return f;
  };
  Frame props = chat(abit, 0, 0, 0, 0, "props");
  wire::PutBE32(props, 236, 272);
  t.a.link.Send(MakeFrame(24, abit));
  t.a.link.Send(chat(abit, 0, bbit, 0, 0, "东风对p2说: 悄悄话"));
  t.a.link.Send(chat(abit, 0, robotBit, 0, 0, "对机器人说"));
  t.a.link.Send(props);
  t.a.link.Send(chat(abit, 1, 0, 200, 5, "坏的语音"));
  t.a.link.Send(chat(bbit, 1, 0, 'a', 5, "东风说道: 快点吧"));  // a false seat byte
  auto isChat = [](const char* words) {
    return [w = Gbk(words)](const Frame& f) { return Num(f) == 19 && Text(f, 16, 200) == w; };
  };
  // p2 gets the whisper, the table lines and nothing else.
  std::vector<Frame> chats;
  ASSERT_TRUE(t.b.PlayUntil(isChat("东风说道: 快点吧"), 5000));
  for (auto& f : t.b.seen)
    if (Num(f) == 19) chats.push_back(f);
  ASSERT_EQ(chats.size(), 3u);
  EXPECT_EQ(Text(chats[0], 16, 200), Gbk("东风对p2说: 悄悄话"));
  EXPECT_EQ(V(chats[0], 1), bbit);
  EXPECT_EQ(Text(chats[1], 16, 200), Gbk("坏的语音"));
  EXPECT_EQ(V(chats[1], 0), 0);  // malformed voice values are not passed on
  EXPECT_EQ(V(chats[1], 2), 0);
  const Frame& voice = chats[2];
  EXPECT_EQ(SeatBitIn(voice), abit);  // the real sender
  EXPECT_EQ(V(voice, 0), 1);
  EXPECT_EQ(V(voice, 2), 'a');
  EXPECT_EQ(V(voice, 3), 5);
  EXPECT_FALSE(wire::IsPropsMessage(voice));
  // The sender sees both of its whispers come back.
  ASSERT_TRUE(t.a.PlayUntil(isChat("东风说道: 快点吧"), 5000));
  int whispersBack = 0;
  for (auto& f : t.a.seen)
    if (Num(f) == 19 && V(f, 1) != 0) ++whispersBack;
  EXPECT_EQ(whispersBack, 2);
}

TEST(NetServer, DepartureIsToldBetweenHandsAndTheTableIsEnteredAgain) {
  auto o = FastOptions();
  o.robots = 2;
  ServerRun run(o);
  Pair t(run.port);
  const int bbit = t.b.player.seatBit_;
  t.b.link.Send(MakeFrame(16, bbit, 0, 0, 0, 0));  // leaves during the hand
  EXPECT_TRUE(t.b.link.ClosedWithin(8000));
  std::size_t from = t.a.seen.size();
  ASSERT_TRUE(t.a.PlayUntil([](const Frame& f) { return Num(f) == 16 && V(f, 3) == 2; }, 15000));
  std::vector<Frame> after(t.a.seen.begin() + static_cast<std::ptrdiff_t>(from), t.a.seen.end());
  auto at = [&](auto pred) {
    return static_cast<int>(std::find_if(after.begin(), after.end(), pred) - after.begin());
  };
  const int ask = at([](const Frame& f) { return Num(f) == 16 && V(f, 3) == 0; });
  const int left = at([](const Frame& f) { return Num(f) == 21; });
  ASSERT_LT(left, static_cast<int>(after.size()));
  EXPECT_LT(ask, left);  // not during the hand
  EXPECT_EQ(Text(after[static_cast<std::size_t>(left)], 16, 16), "p2");
  const Frame& newcomer = after.at(static_cast<std::size_t>(left + 1));
  EXPECT_EQ(Num(newcomer), 20);
  EXPECT_EQ(newcomer[6], 0);
  const std::string robot = Text(newcomer, 168, 16);
  EXPECT_EQ(robot.rfind("bot", 0), 0u);
  // Before the next game start: four seat names (the robot in p2's seat) and four profiles.
  const std::size_t n = after.size();
  ASSERT_GE(n, 9u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Frame& name = after[n - 9 + i];
    ASSERT_EQ(Num(name), 3);
    if (SeatBitIn(name) == bbit) {
      EXPECT_EQ(Text(name, 16, 16), robot);
    }
  }
  EXPECT_EQ(after[n - 5][6], 15);
  for (std::size_t i = n - 4; i < n - 1; ++i) {
    EXPECT_EQ(Num(after[i]), 20);
    EXPECT_NE(after[i][6], 0);  // by seat this time
  }
  EXPECT_TRUE(t.a.player.errors.empty());
}

TEST(NetServer, GameEndings) {
  struct Case {
    const char* name;
    int robots;
    std::function<void(ServerOptions&)> setup;
    int number, v3;
  };
  const Case cases[] = {
      {"coins shortage", 3, [](ServerOptions& o) { o.room.minCoins = 1'000'000; }, 16, 3},
      {"hands played", 3, [](ServerOptions& o) { o.room.hands = 1; }, 22, 0},
      {"a player left", 2, [](ServerOptions& o) { o.room.leaveEndsGame = true; }, 16, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = FastOptions();
    o.robots = c.robots;
    c.setup(o);
    ServerRun run(o);
    Seated a("p1");
    ASSERT_TRUE(a.Login(run.port, "secret-one"));
    std::unique_ptr<Seated> b;
    if (c.robots == 2) {
      b = std::make_unique<Seated>("p2");
      ASSERT_TRUE(b->Login(run.port, "secret-two"));
      ASSERT_TRUE(b->PlayUntil(IsNum(4), 5000));
      b->link.Send(MakeFrame(16, b->player.seatBit_, 0, 0, 0, 0));
    }
    auto end = a.PlayUntil([&](const Frame& f) { return Num(f) == c.number && (c.number == 22 || V(f, 3) == c.v3); },
                           15000);
    ASSERT_TRUE(end);
    const int own = a.player.seatBit_;
    if (c.v3 == 3) {
      EXPECT_EQ(SeatBitIn(*end) & own, 0);  // p1 may not stay
      EXPECT_EQ((*end)[11], own);           // but still holds coins: "change rooms"
    } else if (c.v3 == 1) {
      EXPECT_EQ(SeatBitIn(*end), 15 & ~b->player.seatBit_);
    } else {
      EXPECT_EQ(text::GbkToUtf8(Text(*end, 16, 200)), "本桌已打完1局，游戏结束！");
    }
    // The link stays until the client has handled the end and leaves; a silent client is
    // let go after the linger.
    EXPECT_FALSE(a.link.ClosedWithin(1000));
    if (c.number == 22) {
      EXPECT_TRUE(a.link.ClosedWithin(5000));
    } else {
      a.link.Send(MakeFrame(16, own, 0, 0, 0, 0));
      EXPECT_TRUE(a.link.ClosedWithin(1000));
    }
  }
}

// With the tables' clock a thousand times faster, a player who never answers still gets
// through two hands in seconds: in real time the first hand alone would wait 30 s to start.
TEST(NetServer, TimeScaleShortensTheWaitsOfTheTable) {
  auto o = FastOptions();
  o.room.startSeconds = 30;
  o.room.rules.turnSeconds = 15;
  o.room.rules.graceMs = 2000;
  o.room.rules.continueSeconds = 20;
  o.room.rules.robotDelayMs = 700;
  o.timeScale = 1000;
  ServerRun run(o);
  Seated p1("p1");
  p1.player.answer = false;        // every decision of p1 times out and the server plays it
  p1.player.autoContinue = false;  // the next hand starts when the continue wait is over
  ASSERT_TRUE(p1.Login(run.port, "secret-one"));
  ASSERT_TRUE(p1.PlayUntil([&](const Frame&) { return p1.player.hands >= 2; }, 10000))
      << p1.player.hands << " hands";
  EXPECT_GT(p1.player.serverPlayed, 0);
  EXPECT_TRUE(p1.player.errors.empty()) << p1.player.errors.front();
}

// The match record of --record: each complete line as its first word and its key=value words.
struct RecordLine {
  std::string kind, text;
  std::map<std::string, std::string> w;
  std::int64_t Num(const std::string& key) const { return std::stoll(w.at(key)); }
};

// A record file of this process, removed afterwards.
struct RecordFile {
  explicit RecordFile(const char* name)
      : path((std::filesystem::temp_directory_path() /
              ("orvl-record-" + std::to_string(::getpid()) + "-" + name + ".txt"))
                 .string()) {
    std::filesystem::remove(path);
  }
  ~RecordFile() { std::filesystem::remove(path); }
  const std::string path;
};

std::vector<RecordLine> ReadRecord(const std::string& path) {
  std::vector<RecordLine> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line) && !in.eof()) {  // a line still being written has no end yet
    RecordLine r;
    r.text = line;
    std::istringstream words(line);
    words >> r.kind;
    for (std::string word; words >> word;) {
      const auto eq = word.find('=');
      r.w[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<int> Codes(const std::string& list) {
  std::vector<int> out;
  std::istringstream in(list);
  for (std::string c; std::getline(in, c, ',');) out.push_back(std::stoi(c));
  return out;
}

// The link dies while frames are on the wire and in the server's queue; the client kept nine
// whole frames of the twelve it received and reconnects from the ninth.
TEST(NetServer, ReconnectionByTagReplaysEveryFrameAfterIt) {
  auto o = FastOptions();
  o.room.rules.turnSeconds = 1;
  o.room.rules.robotDelayMs = 30;
  o.paceFps = 100;  // frames wait in the server's queue
  o.paceBurst = 4;
  const RecordFile record("reconnect");
  o.recordPath = record.path;
  ServerRun run(o);
  auto p1 = std::make_unique<Seated>("p1");
  ASSERT_TRUE(p1->Login(run.port, "secret-one"));
  std::vector<Frame> got, answers;
  for (int i = 0; i < 12; ++i) {
    auto f = p1->link.Next(3000);
    ASSERT_TRUE(f);
    got.push_back(*f);
  }
  for (int i = 0; i < 9; ++i) p1->player.OnFrame(got[static_cast<std::size_t>(i)], answers);
  p1->link.Close();
  const std::uint32_t key = p1->player.key_;
  const std::uint16_t tag = p1->player.tag_;
  ASSERT_NE(key, 0u);
  ASSERT_EQ(tag, 9);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the server plays the seat

  struct Refused {
    const char* name;
    Frame login;
  };
  const Refused refused[] = {
      {"wrong key", LoginFrame("p1", "secret-one", 28, key + 1, tag)},
      {"wrong credential", LoginFrame("p1", "secret-two", 28, key, tag)},
      {"another account", LoginFrame("p2", "secret-two", 28, key, tag)},
      {"a tag never sent", LoginFrame("p1", "secret-one", 28, key, 30000)},
      {"no tag", LoginFrame("p1", "secret-one", 28, key, 0)},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    NetClient c;
    ASSERT_TRUE(c.Connect(run.port));
    c.Send(r.login);
    auto reply = c.Next(3000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Num(*reply), 29);
    EXPECT_EQ((*reply)[15], 0);
    EXPECT_TRUE(c.ClosedWithin(3000));
  }

  // The same player state goes on: the tenth frame comes next, and every frame after it
  // must fit what the player holds.
  NetClient again;
  ASSERT_TRUE(again.Connect(run.port));
  again.Send(LoginFrame("p1", "secret-one", 28, key, tag));
  auto reply = again.Next(3000);
  ASSERT_TRUE(reply);
  ASSERT_EQ(Num(*reply), 29);
  EXPECT_EQ((*reply)[15], 1);
  p1->link.TakeOver(again);
  std::vector<Frame> replayed;
  ASSERT_TRUE(p1->PlayUntil([&](const Frame& f) { replayed.push_back(f); return replayed.size() == 3; }, 3000));
  EXPECT_EQ(replayed, std::vector<Frame>(got.begin() + 9, got.end()));
  ASSERT_TRUE(p1->PlayUntil([&](const Frame&) { return p1->player.results >= 8; }, 20000));
  EXPECT_GT(p1->player.serverPlayed, 0);  // the server played the seat while it was away
  EXPECT_TRUE(p1->player.errors.empty()) << p1->player.errors.front();

  const std::string who = "room=1 seat=" + std::to_string(BitIndex(p1->player.seatBit_)) + " account=p1";
  std::vector<std::string> links;
  std::int64_t count = -1;
  for (const auto& r : ReadRecord(o.recordPath)) {
    if (r.kind == "reconnect") count = r.Num("replayed");
    if (r.kind == "drop" || r.kind.rfind("reconnect", 0) == 0)
      links.push_back(r.text.substr(0, r.text.find(" replayed=")));
  }
  EXPECT_EQ(links, (std::vector<std::string>{
                       "drop " + who,
                       "reconnect-refused " + who + " tag=9",
                       "reconnect-refused room= seat= account=p1 tag=9",
                       "reconnect-refused room= seat= account=p2 tag=9",
                       "reconnect-refused " + who + " tag=30000",
                       "reconnect-refused " + who + " tag=0",
                       "reconnect " + who + " tag=9",
                   }));
  EXPECT_GT(count, 3);  // besides the three cut off, what was queued and what came while away
}

// Thousands of frames made while the player was away reach it at the pace of the link, past
// a queue limit far smaller, and the game goes on.
TEST(NetServer, LongAbsenceIsReplayedWhole) {
  auto o = FastOptions();
  o.timeScale = 100;
  o.room.rules.continueSeconds = 1;
  o.room.reconnectSeconds = 3600;
  o.room.missedLimit = 1'000'000;
  o.paceFps = 100;
  o.paceBurst = 64;
  o.maxQueue = 400;
  const RecordFile record("absence");
  o.recordPath = record.path;
  ServerRun run(o);
  Seated p1("p1");
  ASSERT_TRUE(p1.Login(run.port, "secret-one"));
  ASSERT_TRUE(p1.PlayUntil([&](const Frame& f) { return Num(f) == 6 && SeatBitIn(f) == p1.player.seatBit_; }, 5000));
  p1.link.Close();
  const std::uint16_t tag = p1.player.tag_;
  // Away until the seat's frames are thousands ahead (its hand lines carry the newest tag).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (bool ahead = false; !ahead && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& r : ReadRecord(o.recordPath))
      ahead = ahead || (r.kind == "hand" && r.Num("tag") > tag + 3000);
  }

  NetClient again;
  ASSERT_TRUE(again.Connect(run.port));
  again.Send(LoginFrame("p1", "secret-one", 28, p1.player.key_, tag));
  auto reply = again.Next(3000);
  ASSERT_TRUE(reply);
  ASSERT_EQ((*reply)[15], 1);
  p1.link.TakeOver(again);
  std::int64_t replayed = 0;
  for (const auto& r : ReadRecord(o.recordPath))
    if (r.kind == "reconnect") replayed = r.Num("replayed");
  ASSERT_GT(replayed, 3000);
  // Nobody answers what is long over: a player answering every old prompt at once would
  // be dropped for flooding.
  p1.player.answer = p1.player.autoContinue = false;
  std::int64_t n = 0;
  ASSERT_TRUE(p1.PlayUntil([&](const Frame&) { return ++n == replayed; }, 30000)) << n << " of " << replayed;
  p1.player.answer = p1.player.autoContinue = true;
  const int results = p1.player.results;
  ASSERT_TRUE(p1.PlayUntil([&](const Frame&) { return p1.player.results >= results + 8; }, 20000));
  EXPECT_TRUE(p1.player.errors.empty()) << p1.player.errors.front();
}

// Two hands of one player and three robots: the hand lines match what the player holds at
// their tags, the settle lines what the results told, and no credential is written.
TEST(NetServer, RecordOfAMatch) {
  auto o = FastOptions();
  o.room.hands = 2;
  const RecordFile record("match");
  o.recordPath = record.path;
  ServerRun run(o);
  Seated p1("p1");
  ASSERT_TRUE(p1.Login(run.port, "secret-one"));
  struct Held {
    std::vector<int> concealed, melds;
    bool inHand;
  };
  std::map<std::uint16_t, Held> held;
  std::map<std::pair<int, int>, std::int64_t> told;  // (hand, seat): the result shown
  ASSERT_TRUE(p1.PlayUntil(
      [&](const Frame& f) {
        held[p1.player.tag_] = {p1.player.Concealed(), p1.player.Melds(), p1.player.InHand()};
        if (Num(f) == 9) {
          const auto v = static_cast<std::int64_t>(LE(f, 16, 8));
          told[{p1.player.hands, BitIndex(SeatBitIn(f))}] = V(f, 1) ? v : -v;
        }
        return Num(f) == 22;
      },
      20000));
  ASSERT_TRUE(p1.player.errors.empty()) << p1.player.errors.front();
  const int own = BitIndex(p1.player.seatBit_);

  std::ifstream whole(o.recordPath);
  const std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("secret"), std::string::npos);
  int hands = 0, compared = 0;
  std::string previous;
  std::map<std::pair<int, int>, std::int64_t> amounts, coins;
  for (const auto& r : ReadRecord(o.recordPath)) {
    SCOPED_TRACE(r.text);
    ASSERT_EQ(r.w.at("room"), "1");
    if (r.kind == "hand") {
      ++hands;
      ASSERT_EQ(r.Num("seat"), own);
      EXPECT_EQ(r.w.at("account"), "p1");
      const std::string lists = r.w.at("concealed") + " " + r.w.at("melds");
      EXPECT_NE(lists, previous);  // written only when something changed
      previous = lists;
      const auto it = held.find(static_cast<std::uint16_t>(r.Num("tag")));
      ASSERT_NE(it, held.end());
      if (!it->second.inHand) continue;  // the end of a hand shows the tiles otherwise
      ++compared;
      EXPECT_EQ(Codes(r.w.at("concealed")), it->second.concealed);
      EXPECT_EQ(Codes(r.w.at("melds")), it->second.melds);
    } else if (r.kind == "settle") {
      const std::pair<int, int> at{static_cast<int>(r.Num("hand")), static_cast<int>(r.Num("seat"))};
      amounts[at] = r.Num("amount");
      coins[at] = r.Num("coins");
      const std::string account = r.w.at("account");
      EXPECT_TRUE(at.second == own ? account == "p1" : account.rfind("bot", 0) == 0) << account;
    } else {
      ADD_FAILURE() << "unexpected line";
    }
  }
  EXPECT_GE(compared, 10);
  EXPECT_GT(hands, compared);
  EXPECT_EQ(amounts, told);
  auto at = [](int hand, int seat) { return std::make_pair(hand, seat); };
  for (int s = 0; s < 4; ++s) EXPECT_EQ(coins[at(2, s)], coins[at(1, s)] + amounts[at(2, s)]) << s;
  EXPECT_EQ(coins[at(2, own)], 5000 + amounts[at(1, own)] + amounts[at(2, own)]);
}

TEST(NetServer, SpectatorGetsSnapshotThenPlay) {
  auto o = FastOptions();
  ServerRun run(o);
  Seated p1("p1");
  ASSERT_TRUE(p1.Login(run.port, "secret-one"));
  p1.player.answer = false;  // hold the hand on p1's first turn
  auto turn = p1.PlayUntil([&](const Frame& f) { return Num(f) == 6 && SeatBitIn(f) == p1.player.seatBit_; }, 5000);
  ASSERT_TRUE(turn);
  const int own = p1.player.seatBit_;

  Seated s1("s1");
  ASSERT_TRUE(s1.Login(run.port, "secret-watch"));
  std::vector<Frame> entry;
  for (int i = 0; i < 9; ++i) {
    auto f = s1.link.Next(3000);
    ASSERT_TRUE(f);
    entry.push_back(*f);
  }
  for (const Frame& f : entry) EXPECT_EQ(TagOf(f), 0);  // spectators' frames are not numbered
  const Frame& header = entry[0];
  ASSERT_EQ(Num(header), 41);
  const Frame* hand = nullptr;
  for (auto& f : p1.seen)
    if (Num(f) == 4) hand = &f;
  ASSERT_TRUE(hand);
  EXPECT_EQ(SeatBitIn(header), SeatBitIn(*hand));
  EXPECT_EQ(V(header, 0), V(*hand, 0) + V(*hand, 1));
  EXPECT_EQ(V(header, 1), V(*hand, 2) + V(*hand, 3));
  int bits = 0;
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(Num(entry[static_cast<std::size_t>(i)]), 20);
    bits |= SeatBitIn(entry[static_cast<std::size_t>(i)]);
    if (SeatBitIn(entry[static_cast<std::size_t>(i)]) == own) {
      EXPECT_EQ(LE(entry[static_cast<std::size_t>(i)], 226, 8), 101u);
    }
  }
  EXPECT_EQ(bits, 15);
  for (int i = 5; i <= 8; ++i) {
    const Frame& snap = entry[static_cast<std::size_t>(i)];
    ASSERT_EQ(Num(snap), 40);
    int concealed = 0, faces = 0;
    for (std::size_t e = 16; e < 64; e += 2)
      if ((snap[e] >> 4) == 1) {
        ++concealed;
        faces += snap[e + 1] != 0;
      }
    EXPECT_EQ(faces, SeatBitIn(snap) == own ? concealed : 0);
    if (SeatBitIn(snap) == own) {
      EXPECT_EQ(concealed, 14);
    }
  }
  // p1 plays on; the spectator follows without options.
  p1.player.answer = true;
  std::vector<Frame> out;
  p1.player.OnFrame(*turn, out);
  ASSERT_EQ(out.size(), 1u);
  p1.link.Send(out[0]);
  auto seen = s1.link.WaitFor([&](const Frame& f) { return Num(f) == Num(out[0]) && SeatBitIn(f) == own; }, 5000,
                              &s1.seen);
  ASSERT_TRUE(seen);
  EXPECT_EQ(V(*seen, 3), V(out[0], 3) & 0xFF);  // the discarded or laid-out tile
  for (auto& f : s1.seen) {
    EXPECT_NE(Num(f), 3);
    if (Num(f) == 6) {
      EXPECT_EQ(V(f, 0), 0);
    }
  }
}

TEST(NetServer, FloodingAndStalledClientsAreDropped) {
  {
    auto o = FastOptions();
    o.robots = 0;
    ServerRun run(o);
    NetClient c;
    ASSERT_TRUE(c.Connect(run.port));
    c.Send(LoginFrame("p1", "secret-one"));
    ASSERT_TRUE(c.Next(3000));
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 400; ++i) {
      Frame f = MakeFrame(24, 1);
      burst.insert(burst.end(), f.begin(), f.end());
    }
    c.SendBytes(burst.data(), burst.size());
    EXPECT_TRUE(c.ClosedWithin(3000));
  }
  {
    auto o = FastOptions();
    o.paceFps = 1;  // what is not read piles up in the server
    o.paceBurst = 1;
    o.maxQueue = 40;
    o.room.rules.turnSeconds = 1;
    ServerRun run(o);
    NetClient c;
    ASSERT_TRUE(c.Connect(run.port));
    c.Send(LoginFrame("p1", "secret-one"));
    EXPECT_TRUE(c.ClosedWithin(15000));
  }
}

}  // namespace
}  // namespace orvl::server

namespace orvl::server {
namespace {

TEST(AccountsFile, ErrorsNameTheLineButNeverTheCredential) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"comments and blanks", "# c\n\nplayer a hush-1 userid=5 nick=小明\r\nspectator w hush-2 watch=5\n", ""},
      {"unknown kind", "admin a hush-1\n", "line 1"},
      {"name too long", "player abcdefghijklmnopq hush-1\n", "line 1"},
      {"spectator without a player", "player a hush-1\nspectator w hush-2\n", "line 2"},
      {"listed twice", "player a hush-1\nplayer a hush-3\n", "line 2"},
      {"unknown key", "player a hush-1 colour=red\n", "line 1"},
      {"bad number", "player a hush-1 coins=-5\n", "line 1"},
      {"missing credential", "player a\n", "line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts a;
    std::string error;
    const bool ok = a.Parse(c.text, &error);
    EXPECT_EQ(ok, std::string(c.error).empty());
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(error.find("hush"), std::string::npos);
    if (ok) {
      EXPECT_TRUE(a.Check("a", "hush-1"));
      EXPECT_FALSE(a.Check("a", "hush-"));
      EXPECT_FALSE(a.Check("a", "hush-11"));
      EXPECT_FALSE(a.Check("w", "hush-1"));
      EXPECT_EQ(a.Find("w")->watch, 5u);
    }
  }
}

}  // namespace
}  // namespace orvl::server

// Match logs as a client writes them: one file per table entry, whole frames with their
// times, secrets zeroed, the newest 100 kept, and play untouched when the disk says no.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "matchlog/recorder.h"
#include "replay/reader.h"
#include "support/fake_platform.h"
#include "support/frames.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::FrameOf;
using test::TestClient;

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MatchLog : public ::testing::Test {
 protected:
  fs::path Logs() { return t->dataFolder / "logs"; }
  void Start() {
    t.StartConnected(TestClient::PlayerLine("alice", 1));
    t.Ticks(4);  // the login goes out
  }
  std::vector<std::string> Diagnostics() { return reports; }
  void SetUp() override {
    t->diagnostics.sink = [this](const std::string& why) { reports.push_back(why); };
  }
  TestClient t;
  std::vector<std::string> reports;
};

TEST_F(MatchLog, OneTableEntryFromLoginToLeaving) {
  Start();
  ASSERT_TRUE(t->recorder.Recording());
  const fs::path file = Logs() / "match-000001.orvlog";
  EXPECT_EQ(t->recorder.Path(), file);

  // Frames cut anywhere on the wire are logged whole, at the time their last byte came.
  const wire::Frame reply = FrameOf(18).Value(3, 1).Value(1, 8);
  const wire::Frame name = FrameOf(3).Seat(1).Latin1(16, "alice", 16);
  auto bytes = test::Stream({reply, name});
  t->OnSocketData(std::span(bytes).first(300));
  t.Ticks(10);
  t->OnSocketData(std::span(bytes).subspan(300));
  t.Ticks(4);
  t->OnLobbyMessage(1024);  // leave
  EXPECT_FALSE(t->recorder.Recording());

  const auto log = replay::ReadLogFile(file);
  EXPECT_TRUE(log.complete);
  EXPECT_TRUE(log.notice.empty());
  EXPECT_EQ(log.header.name, "alice");
  EXPECT_TRUE(log.header.robot);
  EXPECT_EQ(log.header.server, "127.0.0.1:4000");
  ASSERT_GE(log.records.size(), 4u);
  EXPECT_EQ(log.records[0].kind, matchlog::Kind::Sent);
  EXPECT_EQ(log.records[0].frame[3], 18);
  EXPECT_EQ(log.records[1].kind, matchlog::Kind::Received);
  EXPECT_EQ(log.records[1].frame, reply);
  EXPECT_EQ(log.records[2].kind, matchlog::Kind::Received);
  EXPECT_EQ(log.records[2].frame, name);
  EXPECT_GE(log.records[2].ms, log.records[1].ms + 400);  // ten ticks later
  // The leave frame went out straight to the socket, and is logged too.
  EXPECT_EQ(log.records.back().kind, matchlog::Kind::Sent);
  EXPECT_EQ(log.records.back().frame[3], 16);

  // The credential is nowhere in the file, though the login frame that went out held it.
  const wire::Frame sent = t.fake.socket.Frames().front();
  EXPECT_NE(std::string(sent.begin(), sent.end()).find("secret"), std::string::npos);
  EXPECT_EQ(FileText(file).find("secret"), std::string::npos);
  for (std::size_t i = 32; i < wire::kFrameSize; ++i)
    if (i != 260 && i != 261) {
      EXPECT_EQ(log.records[0].frame[i], 0) << i;
    }
}

TEST_F(MatchLog, EachLoginStartsTheNextLogAndOnlyTheNewest100Stay) {
  fs::create_directories(t.fake.system.folder / "logs");
  for (int n = 1; n <= 104; ++n) std::ofstream(t.fake.system.folder / "logs" / matchlog::LogFileName(n)) << "x";
  std::ofstream(t.fake.system.folder / "logs" / "notes.txt") << "mine";
  Start();
  EXPECT_EQ(t->recorder.Path().filename(), "match-000105.orvlog");
  t->OnLobbyMessage(1024);
  t->OnLobbyMessage(22);
  t.Ticks(4);
  EXPECT_EQ(t->recorder.Path().filename(), "match-000106.orvlog");

  std::vector<long long> numbers;
  for (const auto& e : fs::directory_iterator(Logs()))
    if (auto n = matchlog::LogNumber(e.path().filename().string()); n >= 0) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  ASSERT_EQ(numbers.size(), 100u);
  EXPECT_EQ(numbers.front(), 7);
  EXPECT_EQ(numbers.back(), 106);
  EXPECT_TRUE(fs::exists(Logs() / "notes.txt"));
}

TEST_F(MatchLog, ReconnectionKeepsTheLogAndDropsTheCutFrame) {
  Start();
  const wire::Frame reply = FrameOf(18).Value(3, 1).Value(1, 8);
  t->OnSocketData(reply);
  const wire::Frame start = FrameOf(16).Seat(1).Value(3, 2).LE(268, 4, 0xA1B2C3D4).Tag(0, 5);
  t->OnSocketData(start);
  t->OnSocketData(std::span(reply).first(50));  // the link breaks mid-frame
  t->link.PrepareReconnection(0xA1B2C3D4);
  t->link.SendNow(t->link.LoginFrame);
  t->OnSocketData(reply);
  t->recorder.Close();
  const auto log = replay::ReadLogFile(t->recorder.Path());
  std::vector<int> kinds;
  for (const auto& r : log.records) kinds.push_back(static_cast<int>(r.kind));
  EXPECT_EQ(kinds, (std::vector<int>{2, 1, 1, 2, 1}));
  EXPECT_EQ(log.records[3].frame[3], 28);
  // The reconnection key is a secret as well, where it is sent and where it was received;
  // the rest of the game start stays as it came.
  for (std::size_t i = 268; i < 272; ++i) {
    EXPECT_EQ(log.records[3].frame[i], 0) << i;
    EXPECT_EQ(log.records[2].frame[i], 0) << i;
  }
  EXPECT_TRUE(std::equal(start.begin(), start.begin() + 268, log.records[2].frame.begin()));
}

TEST_F(MatchLog, AnUnwritableFolderNeverStopsPlay) {
  std::ofstream(t.fake.system.folder / "logs") << "a file where the folder should be";
  Start();
  EXPECT_FALSE(t->recorder.Recording());
  EXPECT_FALSE(t->Ended());
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports.front().find("match log"), std::string::npos);
  t.Receive(FrameOf(18).Value(3, 1).Value(1, 8));
  t.Ticks(4);
  EXPECT_TRUE(t->st.LoggedIn);
}

TEST(MatchLogWriter, AFullDiskEndsTheLogNotThePlay) {
  // A file size limit fails writes the way a full disk does (the signal it raises is
  // ignored, as a full disk raises none).
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  Diagnostics diag;
  std::vector<std::string> reports;
  diag.sink = [&](const std::string& w) { reports.push_back(w); };
  const fs::path dir = fs::temp_directory_path() / ("orvl-full-" + std::to_string(::getpid()));
  matchlog::LogWriter w(diag);
  ASSERT_TRUE(w.Open(dir, {}));
  rlimit small = old;
  small.rlim_cur = 2000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const wire::Frame f{};
  for (int i = 0; i < 20; ++i) w.Append(matchlog::Kind::Received, static_cast<std::uint32_t>(i), f);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(w.IsOpen());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("cannot write"), std::string::npos);
  // What was written before stays readable.
  const auto log = replay::ReadLogFile(w.Path());
  EXPECT_FALSE(log.complete);
  EXPECT_FALSE(log.records.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvl

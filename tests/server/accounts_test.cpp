// Credentials at rest: hashed entries, the rewrite of plain ones, the demo's files, and logins
// whose hash is checked away from the thread that plays the tables.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/accounts.h"
#include "net/server.h"
#include "net_client.h"

namespace orvl::server {
namespace {

using namespace orvl::server::testing;
namespace fs = std::filesystem;

// "hashed-secret" under libsodium's interactive limits.
constexpr const char* kHashed =
    "$argon2id$v=19$m=65536,t=2,p=1$LOn2N9nWlC7IZo6uQME79Q$bCRaxwA6y7AjjpDnN521UIJFeaW/ykMK0RR3DhzBk4E";

// Reads in binary, so tabs, line ends and trailing spaces compare byte for byte.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns only the permission bits, or 0 when stat fails, so a missing file never passes as 0600.
unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

struct TempFolder {
  // The process id and the test name keep each test's files apart; the constructor clears
  // leftovers and the destructor removes the folder.
  fs::path dir = fs::temp_directory_path() / ("orvl-accounts-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempFolder() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempFolder() { fs::remove_all(dir); }
};

TEST(AccountsFile, HashedEntriesAreCheckedByTheirHash) {
  Accounts a;
  std::string error;
  // The hashed entry carries a key=value field after its hash, and the second entry's credential
  // is plain text.
  ASSERT_TRUE(a.Parse(std::string("player h ") + kHashed + " userid=7\nplayer p plain-one\n", &error)) << error;
  EXPECT_TRUE(a.Check("h", "hashed-secret"));
  EXPECT_FALSE(a.Check("h", "hashed-secreT"));
  EXPECT_FALSE(a.Check("h", kHashed));  // the hash itself is no credential
  EXPECT_TRUE(a.Check("p", "plain-one"));
  EXPECT_FALSE(a.Check("nobody", "hashed-secret"));
  // Only the plain entry counts; the entry given as a hash is already in its final form.
  EXPECT_EQ(a.PlainEntries(), 1u);
  // The slow ones: the hashed entry, and unknown names while any entry is hashed.
  EXPECT_TRUE(a.SlowCheck("h"));
  EXPECT_FALSE(a.SlowCheck("p"));
  EXPECT_TRUE(a.SlowCheck("nobody"));
  // Without any hashed entry, an unknown name needs no slow check.
  Accounts plain;
  ASSERT_TRUE(plain.Parse("player p plain-one\n", &error));
  EXPECT_FALSE(plain.SlowCheck("nobody"));
}

TEST(AccountsFile, PlainCredentialsAreRewrittenHashedAndNothingElseChanges) {
  TempFolder t;
  const fs::path file = t.dir / "accounts.txt";
  const std::string text = std::string("# ours\nplayer a first-one userid=1 nick=小明\n\nplayer h ") + kHashed +
                           "\nspectator w\tsecond-two watch=1   \n";
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms(0644));
  Accounts a;
  std::string error;
  ASSERT_TRUE(a.Load(file.string(), &error)) << error;
  // Entries a and w are plain; h is already hashed.
  ASSERT_EQ(a.PlainEntries(), 2u);
  std::atomic<bool> stop{false};
  // The stop flag stays false, so the rewrite runs to the end.
  ASSERT_TRUE(a.RewriteHashed(stop, &error)) << error;

  const std::string now = Slurp(file);
  EXPECT_EQ(now.find("first-one"), std::string::npos);
  EXPECT_EQ(now.find("second-two"), std::string::npos);
  // The file was written as 0644 and ends up 0600, and no file with the ".new" suffix is left
  // beside it.
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  // Every byte but the two credentials as it was.
  std::istringstream lines(now);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "# ours");
  std::getline(lines, line);
  // Only the credential field changes: the separator (a space or a tab) and the fields after it,
  // trailing spaces included, stay as they were.
  EXPECT_TRUE(line.starts_with("player a $argon2id$")) << line;
  EXPECT_TRUE(line.ends_with(" userid=1 nick=小明")) << line;
  std::getline(lines, line);
  EXPECT_EQ(line, "");
  std::getline(lines, line);
  EXPECT_EQ(line, std::string("player h ") + kHashed);
  std::getline(lines, line);
  EXPECT_TRUE(line.starts_with("spectator w\t$argon2id$")) << line;
  EXPECT_TRUE(line.ends_with(" watch=1   ")) << line;

  // After reloading, no plain entries remain, each original credential still checks through its
  // hash, and a hash accepts only its own credential.
  Accounts again;
  ASSERT_TRUE(again.Load(file.string(), &error)) << error;
  EXPECT_EQ(again.PlainEntries(), 0u);
  EXPECT_TRUE(again.Check("a", "first-one"));
  EXPECT_TRUE(again.Check("w", "second-two"));
  EXPECT_FALSE(again.Check("a", "second-two"));
  EXPECT_TRUE(again.RewriteHashed(stop, &error));  // nothing left to do
}

TEST(AccountsFile, AFileEditedSinceItWasReadIsLeftAlone) {
  TempFolder t;
  const fs::path file = t.dir / "accounts.txt";
  std::ofstream(file) << "player a first-one\n";
  Accounts a;
  std::string error;
  ASSERT_TRUE(a.Load(file.string(), &error));
  // Appending a line after Load makes the file differ from what was read, so RewriteHashed refuses
  // and both lines stay unchanged.
  std::ofstream(file, std::ios::app) << "player b second-two\n";
  std::atomic<bool> stop{false};
  EXPECT_FALSE(a.RewriteHashed(stop, &error));
  EXPECT_EQ(Slurp(file), "player a first-one\nplayer b second-two\n");
  // The file again matches what was read, but with stop set the rewrite still returns false and
  // writes nothing.
  stop = true;
  std::ofstream(file) << "player a first-one\n";
  EXPECT_FALSE(a.RewriteHashed(stop, &error));
  EXPECT_EQ(Slurp(file), "player a first-one\n");
}

TEST(AccountsFile, DemoAccountsArePrivateAndTheirCredentialsKeptForTheDemo) {
  TempFolder t;
  std::string error;
  std::vector<std::pair<std::string, std::string>> fresh;
  // Returns the accounts path and fills fresh with name and credential pairs; the clear
  // credentials go to a separate file, also mode 0600.
  const auto path = WriteDemoAccounts(t.dir.string(), &error, &fresh);
  ASSERT_EQ(path, (t.dir / "accounts.txt").string()) << error;
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(t.dir / "demo-credentials.txt"), 0600u);
  ASSERT_EQ(fresh.size(), 11u);
  const std::string clear = Slurp(t.dir / "demo-credentials.txt");
  Accounts a;
  ASSERT_TRUE(a.Load(path, &error)) << error;
  for (const auto& [name, credential] : fresh) {
    // Each pair must appear in the clear file as "name credential " and must check against the
    // loaded accounts.
    EXPECT_NE(clear.find(name + " " + credential + " "), std::string::npos) << name;
    EXPECT_TRUE(a.Check(name, credential)) << name;
  }
  // A second start finds the file and writes nothing.
  std::vector<std::pair<std::string, std::string>> again;
  EXPECT_EQ(WriteDemoAccounts(t.dir.string(), &error, &again), path);
  EXPECT_TRUE(again.empty());
}

// A server without sockets whose tables only move when told; the answers of a link collect in
// `out`.
struct PipeServer {
  explicit PipeServer(const std::string& accountsText) {
    ServerOptions o;
    // No listening socket and no start delay; three robots are set, and errors from Parse or Start
    // are reported without stopping the test.
    o.listen = false;
    o.robots = 3;
    o.room.startSeconds = 0;
    Accounts a;
    std::string error;
    EXPECT_TRUE(a.Parse(accountsText, &error)) << error;
    server = std::make_unique<Server>(io, std::move(o), std::move(a));
    EXPECT_TRUE(server->Start(&error)) << error;
  }
  std::shared_ptr<Server::Pipe> Open(const std::string& address, std::vector<std::uint8_t>& out) {
    // The callback holds `out` by reference, so `out` has to outlive the pipe; each test hangs up
    // before its vectors are destroyed.
    return server->OpenPipe(address, [&out](std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); });
  }
  // Runs posted work until `out` holds a frame or ten seconds pass.
  bool AwaitFrame(const std::vector<std::uint8_t>& out) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.size() < wire::kFrameSize && std::chrono::steady_clock::now() < end) {
      // An io_context that has run out of work stays stopped until restart, so it is restarted
      // before every poll; Step moves the tables, and the sleep leaves time for checks that finish
      // off this thread.
      io.restart();
      io.poll();
      server->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return out.size() >= wire::kFrameSize;
  }
  asio::io_context io{1};
  std::unique_ptr<Server> server;
};

TEST(HashedLogins, AreCheckedAwayFromTheTablesThread) {
  PipeServer s(std::string("player h ") + kHashed + " userid=7\n");
  struct Case {
    const char* name;
    const char* credential;
    int result;
  };
  for (const Case c : {Case{"right", "hashed-secret", 1}, Case{"wrong", "hashed-secreT", 3}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> out;
    // Byte 3 of the answer is 18 in both cases, and byte 15 is 1 for the right credential and 3
    // for the wrong one.
    auto link = s.Open(std::string("10.0.0.") + (c.result == 1 ? "1" : "2"), out);
    ASSERT_TRUE(link);
    link->Push(LoginFrame("h", c.credential));
    // The push came back before the check was done: the answer comes later.
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(s.AwaitFrame(out));
    EXPECT_EQ(out[3], 18);
    EXPECT_EQ(out[15], c.result);
    link->Hangup();  // `out` goes with this turn of the loop
  }
}

TEST(HashedLogins, BeyondTheWaitingChecksALoginIsToldToTryLater) {
  PipeServer s(std::string("player h ") + kHashed + " userid=7\n");
  std::vector<std::vector<std::uint8_t>> outs(65);
  std::vector<std::shared_ptr<Server::Pipe>> links;
  for (std::size_t i = 0; i < outs.size(); ++i) {
    links.push_back(s.Open("10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200), outs[i]));
    ASSERT_TRUE(links.back());
    links.back()->Push(LoginFrame("nobody" + std::to_string(i), "guess"));
  }
  s.io.restart();
  s.io.poll();
  // After one poll, the first 64 logins are still waiting for their checks, while the 65th has
  // already been answered.
  for (std::size_t i = 0; i + 1 < outs.size(); ++i) EXPECT_TRUE(outs[i].empty()) << i;
  ASSERT_GE(outs.back().size(), wire::kFrameSize);
  EXPECT_EQ(outs.back()[3], 18);
  EXPECT_EQ(outs.back()[15], 2);  // cannot start now
  // Hanging up every link stops further writes into the `outs` vectors before they are destroyed.
  for (auto& l : links) l->Hangup();
}

}  // namespace
}  // namespace orvl::server

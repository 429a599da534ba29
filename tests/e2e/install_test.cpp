// The installed game: this build installed with `cmake --install` into a temporary prefix
// that the player cannot write, and the program of its desktop entry started as that player
// plays a hand. What the client writes goes to the player's own folder; the prefix stays as
// installed. And the Debian package holds the same layout and names its libraries.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <thread>

#include "e2e/table.h"

namespace orvl::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Who plays: this user, or `nobody` when the tests run as root, for whom no permission bit
// stops a write.
struct Player {
  std::vector<std::string> runAs;  // a command line prefix that runs a program as the player
  uid_t uid = 0;
  gid_t gid = 0;
  std::string problem;  // why there is none
};

Player ChoosePlayer() {
  if (::geteuid() != 0) return {{}, ::geteuid(), ::getegid(), {}};
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) return {{}, 0, 0, "the tests run as root and there is no user 'nobody' to play as"};
  if (!fs::exists("/usr/bin/setpriv"))
    return {{}, 0, 0, "the tests run as root and /usr/bin/setpriv (util-linux) is missing"};
  return {{"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid),
           "--regid=" + std::to_string(pw->pw_gid), "--clear-groups", "--"},
          pw->pw_uid, pw->pw_gid, {}};
}

std::unique_ptr<Process> RunAs(const Player& p, const fs::path& program, std::vector<std::string> args,
                               std::map<std::string, std::string> env = {}, const fs::path& dir = {}) {
  if (p.runAs.empty()) return std::make_unique<Process>(program, std::move(args), std::move(env), dir);
  std::vector<std::string> all(p.runAs.begin() + 1, p.runAs.end());
  all.push_back(program.string());
  all.insert(all.end(), args.begin(), args.end());
  return std::make_unique<Process>(p.runAs.front(), std::move(all), std::move(env), dir);
}

// Every folder and file under `root` loses (or gets back) its write permission; links have
// none of their own.
void SetWritable(const fs::path& root, bool writable) {
  const auto all = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  auto apply = [&](const fs::path& p) {
    if (writable) fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    else fs::permissions(p, all, fs::perm_options::remove);
  };
  apply(root);
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_symlink()) apply(e.path());
}

// Each path under `root` with its size, so that a changed file shows too.
std::set<std::string> Listing(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string line = fs::relative(e.path(), root).string();
    if (e.is_regular_file() && !e.is_symlink()) line += " " + std::to_string(e.file_size());
    out.insert(line);
  }
  return out;
}

std::size_t FilesIn(const fs::path& dir) {
  if (!fs::is_directory(dir)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Installs this build under `root`/usr, which the player may pass through.
fs::path Install(const fs::path& root) {
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const fs::path prefix = root / "usr";
  Process install(ORVL_E2E_CMAKE, {"--install", ORVL_E2E_BUILD_DIR, "--prefix", prefix.string()});
  const auto code = install.Wait(300s);
  EXPECT_EQ(code, 0) << install.Output();
  return prefix;
}

class Installed : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    if (fs::exists(root / "usr")) SetWritable(root / "usr", true);
    fs::remove_all(root, ec);
  }
  fs::path root = TempDir("install");
};

TEST_F(Installed, PlaysAHandFromAReadOnlyPrefixAndWritesOnlyInThePlayersFolder) {
  const Player player = ChoosePlayer();
  ASSERT_TRUE(player.problem.empty()) << player.problem
                                      << ": the installed program folder cannot be made unwritable";
  // Where the client's folders are follows from HOME alone.
  for (const char* v : {"ORVL_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) ::unsetenv(v);

  const fs::path prefix = Install(root);
  ASSERT_FALSE(HasFailure());
  const fs::path program = prefix / "lib/orvl/orvl";
  // The relations the programs rely on.
  EXPECT_TRUE(fs::is_regular_file(program / "orvl"));
  EXPECT_TRUE(fs::is_regular_file(program / "chat.ini"));
  for (const char* p : {"orvl-start", "orvl-lobby", "orvl-server"})
    EXPECT_EQ(fs::canonical(prefix / "bin" / p), fs::canonical(prefix / "lib/orvl" / p)) << p;
  EXPECT_EQ(fs::canonical(program / "../common"), fs::canonical(prefix / "share/orvl/common"));
  for (const char* sub : {"music", "mj"})
    EXPECT_EQ(FilesIn(program / "../common" / sub), FilesIn(GameDir() / "common" / sub)) << sub;
  const std::string entry = ReadFile(prefix / "share/applications/orvl.desktop");
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(entry, exec, std::regex("\nExec=([^ \n]+)"))) << entry;
  EXPECT_NE(entry.find("\nIcon=orvl\n"), std::string::npos) << entry;
  EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/scalable/apps/orvl.svg"));

  SetWritable(prefix, false);
  const auto installed = Listing(prefix);
  const fs::path home = root / "home";
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(::chown(home.c_str(), player.uid, player.gid), 0);

  // The player must truly be unable to write there, or the test proves nothing.
  const auto probe = RunAs(player, "/usr/bin/touch", {(program / "probe").string()});
  ASSERT_TRUE(probe->Wait(30s).value_or(0) != 0 && !fs::exists(program / "probe"))
      << "the installed program folder is still writable for the player; the per-user folder "
         "cannot be tested\n"
      << probe->Output();

  // The desktop entry's program, found among the installed ones, plays one click away: it
  // runs the installed server itself, with the player's own data folder.
  const auto start = RunAs(
      player, prefix / "bin" / exec[1].str(),
      {"--title", "start-installed-" + std::to_string(::getpid()), "--robot", "--orders",
       "--server-arg=--time-scale", "--server-arg=20"},
      {{"QT_QPA_PLATFORM", "offscreen"},
       {"ORVL_HEADLESS", "1"},
       {"HOME", home.string()},
       {"XDG_RUNTIME_DIR", home.string()},
       {"ORVL_TIME_SCALE", "20"}},
      home);
  for (const char* order : {"set hands 1", "set robotSpeed 快", "set turnSeconds 5", "click playHere"}) start->Write(std::string(order) + "\n");

  const fs::path user = home / ".local/share/orvl";
  const auto end = std::chrono::steady_clock::now() + 5min;
  while (ReadFile(user / "info.qm").find("[juNum:1]") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "no hand recorded\n" << start->Output();
    ASSERT_TRUE(start->Running()) << start->Output();
    ASSERT_EQ(start->Output().find("orvl-start: error"), std::string::npos) << start->Output();
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(fs::exists(user / "orvl.lock"));
  EXPECT_EQ(ReadFile(user / "chat.ini"), ReadFile(program / "chat.ini"));
  EXPECT_NE(ReadFile(user / "vidiosetting.ini").find("vidiovalue=1"), std::string::npos);
  EXPECT_TRUE(fs::exists(user / "server/accounts.txt"));
  for (const auto& e : fs::recursive_directory_iterator(user)) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, player.uid) << e.path();
  }

  start->Write("quit\n");
  EXPECT_EQ(start->Wait(30s), 0) << start->Output();
  EXPECT_EQ(Listing(prefix), installed);
}

// The package CPack makes of this build: its name, the libraries it declares and the layout.
TEST_F(Installed, DebianPackageNamesItsLibrariesAndHoldsTheLayout) {
  Process cpack(ORVL_E2E_CPACK, {"-G", "DEB", "-B", root.string(), "--config",
                                 std::string(ORVL_E2E_BUILD_DIR) + "/CPackConfig.cmake"});
  ASSERT_EQ(cpack.Wait(590s), 0) << cpack.Output();
  fs::path deb;
  for (const auto& e : fs::directory_iterator(root))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << cpack.Output();
  EXPECT_EQ(deb.filename().string().rfind("orvl_", 0), 0u) << deb;

  Process fields("/usr/bin/dpkg-deb", {"--field", deb.string(), "Package", "Depends", "Recommends"});
  ASSERT_EQ(fields.Wait(30s), 0) << fields.Output();
  const std::string control = fields.Output();
  EXPECT_NE(control.find("Package: orvl\n"), std::string::npos) << control;
  for (const char* dep : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
                          "libqt6multimedia6", "libqt6svg6", "qt6-qpa-plugins"})
    EXPECT_NE(control.find(dep), std::string::npos) << dep << " is not declared\n" << control;
  EXPECT_NE(control.find("fonts-wqy-microhei"), std::string::npos) << control;

  Process contents("/usr/bin/dpkg-deb", {"--contents", deb.string()});
  ASSERT_EQ(contents.Wait(30s), 0) << contents.Output();
  const std::string files = contents.Output();
  for (const char* path : {" ./usr/bin/orvl-start -> ../lib/orvl/orvl-start\n",
                           " ./usr/bin/orvl-lobby -> ../lib/orvl/orvl-lobby\n",
                           " ./usr/bin/orvl-server -> ../lib/orvl/orvl-server\n", " ./usr/lib/orvl/orvl-start\n",
                           " ./usr/lib/orvl/orvl-lobby\n", " ./usr/lib/orvl/orvl-server\n", " ./usr/lib/orvl/orvl/orvl\n",
                           " ./usr/lib/orvl/orvl/chat.ini\n",
                           " ./usr/lib/orvl/common -> ../../share/orvl/common\n",
                           " ./usr/share/applications/orvl.desktop\n",
                           " ./usr/share/icons/hicolor/scalable/apps/orvl.svg\n"})
    EXPECT_NE(files.find(path), std::string::npos) << path << "is missing\n" << files;
  const std::regex voice(R"( \./usr/share/orvl/common/mj/\S+\.wav\n)");
  EXPECT_EQ(static_cast<std::size_t>(std::distance(std::sregex_iterator(files.begin(), files.end(), voice),
                                                   std::sregex_iterator())),
            FilesIn(GameDir() / "common/mj"));
}

}  // namespace
}  // namespace orvl::e2e

// Where the client writes: the program folder when it may, else the user's own folder.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/data_folder.h"
#include "support/fake_platform.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::FakeSystem;
using test::TestClient;
using Files = std::map<std::string, std::string>;

// Writes text in binary mode, creating or truncating the file, so the contents read back later
// match byte for byte.
void Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Maps each file name in folder to its contents; a missing folder gives an empty map, the same as
// an empty one, so whether the folder exists is checked separately.
Files Read(const fs::path& folder) {
  Files files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(DataFolder, ChoiceAndDefaults) {
  enum class Where { Program, User };
  struct Case {
    const char* what;
    bool writable;
    Files program;        // the program folder's files, made read-only
    Files userBefore;     // the user's folder before; "-" alone: a file in its place
    bool userNamed;       // the system names a user's folder
    Where chosen;
    Files userAfter;
    bool problem;
  } cases[] = {
      {"a build tree: nothing moves", true, {{"chat.ini", "shipped"}}, {}, true, Where::Program, {}, false},
      {"installed, first start: the defaults are copied", false,
       {{"chat.ini", "shipped"}, {"vidiosetting.ini", "v=0"}, {"orvl", "program"}}, {}, true, Where::User,
       {{"chat.ini", "shipped"}, {"vidiosetting.ini", "v=0"}}, false},
      {"installed, later start: the user's own files stay", false,
       {{"chat.ini", "shipped"}, {"vidiosetting.ini", "v=0"}}, {{"chat.ini", "mine"}, {"info.qm", "r"}}, true,
       Where::User, {{"chat.ini", "mine"}, {"vidiosetting.ini", "v=0"}, {"info.qm", "r"}}, false},
      {"installed without defaults: an empty user's folder", false, {}, {}, true, Where::User, {}, false},
      {"no user's folder named: the program folder stays", false, {{"chat.ini", "shipped"}}, {}, false,
       Where::Program, {}, true},
      {"the user's folder cannot be made", false, {{"chat.ini", "shipped"}}, {{"-", ""}}, true,
       Where::Program, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem sys;
    sys.folderWritable = c.writable;
    for (const auto& [name, text] : c.program) {
      Write(sys.folder / name, text);
      // Program files are made read-only so the copies' own write permission can be told apart
      // from that of the defaults.
      fs::permissions(sys.folder / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    // A lone "-" entry puts a plain file where the user's folder should be, so that folder cannot
    // be created.
    if (c.userBefore.count("-")) {
      Write(sys.userFolder, "");
    } else if (!c.userBefore.empty()) {
      fs::create_directories(sys.userFolder);
      for (const auto& [name, text] : c.userBefore) Write(sys.userFolder / name, text);
    }
    if (!c.userNamed) sys.userFolder.clear();

    const DataFolder d = ChooseDataFolder(sys);
    EXPECT_EQ(d.folder, c.chosen == Where::Program ? sys.folder : sys.userFolder);
    EXPECT_EQ(d.problem.empty(), !c.problem) << d.problem;
    // In every case the program folder's files are left exactly as they were.
    EXPECT_EQ(Read(sys.folder), c.program);
    // In the later-start case chat.ini keeps "mine", info.qm stays and only the missing
    // vidiosetting.ini is copied; in the first-start case the file named orvl is not copied.
    if (c.chosen == Where::User) {
      EXPECT_EQ(Read(sys.userFolder), c.userAfter);
      // The copies are the user's to change, though the defaults are read-only.
      for (const auto& [name, text] : c.userAfter)
        EXPECT_NE(fs::status(sys.userFolder / name).permissions() & fs::perms::owner_write, fs::perms::none)
            << name;
    } else if (c.userNamed && c.userBefore.empty()) {
      // When the program folder is kept and nothing was there before, the user's folder must not
      // have been created.
      EXPECT_FALSE(fs::exists(sys.userFolder)) << "the user's folder was made for nothing";
    }
  }
}

// A read-only program folder: the lock, the settings, the phrases and the records all live
// in the user's folder, and nothing is written beside the program.
TEST(DataFolder, ClientWritesOnlyInTheUsersFolderWhenTheProgramFolderIsReadOnly) {
  TestClient t;
  auto& sys = t.fake.system;
  sys.folderWritable = false;
  Write(sys.folder / "chat.ini", "[Phrase1]\nnum=1\n1=shipped\n");
  const Files program = Read(sys.folder);
  t.StartConnected();
  ASSERT_FALSE(t->Ended());
  // The lock is taken in the user's folder, and the phrase list is filled from the chat.ini copied
  // there.
  EXPECT_EQ(sys.lockedFolder, sys.userFolder);
  EXPECT_EQ(t->scene[t->chat.List1].lines, std::vector<std::string>{"shipped"});
  // Saving a hand record writes info.qm into the user's folder; ResetClient later removes it, and
  // the program folder still matches its snapshot from before start-up.
  t->results.SaveHandRecord(1);
  Files user = Read(sys.userFolder);
  EXPECT_TRUE(user.count("vidiosetting.ini"));
  EXPECT_TRUE(user.count("chat.ini"));
  EXPECT_NE(user["info.qm"].find("[juNum:1]"), std::string::npos);
  t->ResetClient();
  EXPECT_FALSE(fs::exists(sys.userFolder / "info.qm"));
  EXPECT_EQ(Read(sys.folder), program);
}

// A writable program folder keeps the lock and the settings file there and never creates the
// user's folder.
TEST(DataFolder, ClientKeepsToTheProgramFolderWhenItMayWrite) {
  TestClient t;
  t.StartConnected();
  EXPECT_EQ(t.fake.system.lockedFolder, t.fake.system.folder);
  EXPECT_TRUE(fs::exists(t.fake.system.folder / "vidiosetting.ini"));
  EXPECT_FALSE(fs::exists(t.fake.system.userFolder));
}

}  // namespace
}  // namespace orvl

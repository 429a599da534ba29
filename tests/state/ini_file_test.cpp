/*
 * Tests the INI reader and writer on a GBK file in a temporary folder of their own, so each test
 * starts with no file. The fixture writes and reads the file's bytes directly, converting from and
 * to UTF-8, so each test states the exact text on disk, CRLF included. Lookups ignore case and
 * trim; writes keep every other line, refuse line breaks and cut long values. A Batch reads the
 * file once and writes it once when the outermost one ends, and a write that cannot make its .new
 * file leaves the old file as it was.
 */
#include "state/ini_file.h"

#include <gtest/gtest.h>

#include <tuple>

#include <fstream>
#include <sstream>

#include "support/fake_platform.h"
#include "wire/gbk.h"

namespace orvl {
namespace {

class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override { ini.INIFileName = sys.folder / "test.ini"; }
  // Goes around IniFile, so the file is exactly what the test wrote.
  void Write(const std::string& utf8) {
    std::ofstream(ini.INIFileName, std::ios::binary) << text::Utf8ToGbkString(utf8);
  }
  std::string Raw() {
    std::ifstream in(ini.INIFileName, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return text::GbkToUtf8(ss.str());
  }
  test::FakeSystem sys;
  IniFile ini;
};

TEST_F(IniFiles, ReadsAHandWrittenFile) {
  Write(
      "; made by hand\r\n"
      "[VidioSetting]\r\n"
      "  vidiovalue =   1  \r\n"
      "no equals sign here\r\n"
      "VIDIOVALUE=2\r\n"
      "quoted=\"  spaced  \"\r\n"
      "[聊天]\n"
      "第一句=你好，大家好\n");
  // A line without '=' reads as nothing, the same as a missing key.
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"vidiosetting", "vidiovalue", "1"},  // case-insensitive, trimmed, first duplicate wins
      {"VIDIOSETTING", "VidioValue", "1"},
      {"vidiosetting", "quoted", "spaced"},  // quotes removed, then trimmed
      {"vidiosetting", "no equals sign here", ""},
      {"vidiosetting", "missing", ""},
      {"nosuch", "vidiovalue", ""},
      {"聊天", "第一句", "你好，大家好"},  // GBK on disk, LF line ends accepted
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.GetIniKey(c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST_F(IniFiles, MissingFileReadsEmptyAndWriteCreatesIt) {
  EXPECT_EQ(ini.GetIniKey("a", "b"), "");
  ini.WriteIniKey("vidiosetting", "vidiovalue", "1");
  // The first write to a missing file creates it with the section header and the key.
  EXPECT_EQ(Raw(), "[vidiosetting]\r\nvidiovalue=1\r\n");
  EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "1");
}

TEST_F(IniFiles, WritesKeepEveryOtherLine) {
  Write("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
  ini.WriteIniKey("A", "X", "9");    // replaces the existing key
  ini.WriteIniKey("a", "z", "3");    // new key at the end of its section, before the blank
  ini.WriteIniKey("c", "w", "中文");  // new section at the end of the file
  // The replaced key takes the caller's spelling X; a new section follows the last line directly,
  // with no blank line before it.
  EXPECT_EQ(Raw(), "[a]\r\nX=9\r\nz=3\r\n\r\n[b]\r\ny=2\r\n[c]\r\nw=中文\r\n");
}

TEST_F(IniFiles, ALineBreakIsRefusedAndNothingIsWritten) {
  Write("[a]\r\nx=1\r\n");
  for (auto [section, key, value] : {std::tuple{"a\r\n[b]", "k", "v"}, {"a", "k\n[b]", "v"},
                                     {"a", "k", "v\r\n[juNum:9]"}, {"a", "k", "v\rw=2"}}) {
    // Each case puts a CR or LF into the section, key or value; each throws, and the file keeps
    // its one key.
    EXPECT_THROW(ini.WriteIniKey(section, key, value), std::invalid_argument) << key << value;
  }
  EXPECT_EQ(Raw(), "[a]\r\nx=1\r\n");
}

TEST_F(IniFiles, DeletesKeysAndSections) {
  Write("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n[c]\r\nq=4\r\n");
  // Deletion ignores case, a section goes with all its keys, and a missing section changes
  // nothing.
  ini.DelIniKey("a", "X");
  ini.DelIniSec("B");
  ini.DelIniKey("nosuch", "x");
  EXPECT_EQ(Raw(), "[a]\r\ny=2\r\n[c]\r\nq=4\r\n");
}

TEST_F(IniFiles, LongValuesAreCut) {
  // A 2000-character value reads back as 1023 characters.
  ini.WriteIniKey("s", "k", std::string(2000, 'v'));
  EXPECT_EQ(ini.GetIniKey("s", "k").size(), 1023u);
}

TEST_F(IniFiles, ABatchReadsOnceAndWritesOnceAtItsEnd) {
  Write("[keep]\r\nold=1\r\n");
  {
    const IniFile::Batch once(ini);
    // Overwritten at the batch's end: the batch's lines replace whatever the file holds then.
    Write("[changed]\r\nbehind=the batch\r\n");  // not seen: the batch read before
    for (int i = 0; i < 50; ++i) ini.WriteIniKey("hand", "k" + std::to_string(i), "值");
    ini.DelIniKey("keep", "old");
    EXPECT_EQ(ini.GetIniKey("hand", "k49"), "值");
    EXPECT_EQ(ini.GetIniKey("changed", "behind"), "");
    {
      // Ending an inner batch writes nothing; only the outer one's end does.
      const IniFile::Batch inner(ini);  // nested: the outer batch still owns the lines
      ini.WriteIniKey("hand", "k0", "改");
    }
    EXPECT_EQ(Raw(), "[changed]\r\nbehind=the batch\r\n");  // nothing written yet
  }
  const std::string after = Raw();
  // keep stays as an empty section, and k0 holds the inner batch's value.
  EXPECT_EQ(after.find("[keep]\r\n[hand]\r\nk0=改\r\nk1=值\r\n"), 0u) << after;
  EXPECT_EQ(ini.GetIniKey("hand", "k49"), "值");
}

TEST_F(IniFiles, AWriteThatFailsLeavesTheOldFileWhole) {
  Write("[a]\r\nb=1\r\n");
  // The new file cannot be made beside the old one.
  std::filesystem::create_directory(ini.INIFileName.string() + ".new");
  // Neither this write nor the batch's end throws, though neither can replace the file.
  ini.WriteIniKey("a", "b", "2");
  {
    const IniFile::Batch once(ini);
    ini.WriteIniKey("a", "c", "3");
  }
  EXPECT_EQ(Raw(), "[a]\r\nb=1\r\n");
  std::filesystem::remove(ini.INIFileName.string() + ".new");
  // With the blocking folder gone, the same write goes through.
  ini.WriteIniKey("a", "b", "2");
  EXPECT_EQ(Raw(), "[a]\r\nb=2\r\n");
}

}  // namespace
}  // namespace orvl

// The start window's rules: the accounts it writes for its own server, the server's options,
// and its words for how a game ended.
#include <gtest/gtest.h>

#include "start_options.h"

namespace {

// With no guest secret the file holds only the player's line, with the nickname's space and tab
// removed; given one, each guest i shares that secret, gets userid 1001 + i (guest1 is 1002) and
// the nickname 好友i.
TEST(StartOptions, AccountsFileHoldsThePlayerAndOnlyForFriendsTheGuests) {
  const LocalAccount me{"player", "S3CRET", " 小 明\t", "w3"};
  const QString alone = QString::fromUtf8(AccountsText(me, {}));
  EXPECT_TRUE(alone.contains("\nplayer player S3CRET userid=1001 nick=小明 face=w3 sex=0 tag=玩家 title=新手 location=本机\n")) << qPrintable(alone);
  EXPECT_FALSE(alone.contains("guest"));

  // A face name that is not valid comes out as m1 with sex=1.
  const QString hosted = QString::fromUtf8(AccountsText({"player", "S3CRET", "主人", "no-such-face"}, "ABC234"));
  EXPECT_TRUE(hosted.contains("face=m1 sex=1")) << qPrintable(hosted);
  for (int i = 1; i <= kGuests; ++i)
    EXPECT_TRUE(hosted.contains(QString("player guest%1 ABC234 userid=%2 nick=好友%1 ").arg(i).arg(1001 + i)))
        << qPrintable(hosted);
}

// Nicknames lose whitespace, '=' and control bytes, and are cut to 16 characters, as the
// 18-character case shows; an empty or all-blank one becomes 玩家, and full-width letters stay.
TEST(StartOptions, NicknamesFitTheAccountsFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"小 明", "小明"},          {"", "玩家"},          {"  \t ", "玩家"},     {"a=b", "ab"},
      {"雀\xF0\x9F\x80\x84士", "雀士"}, {"一二三四五六七八九十一二三四五六七八", "一二三四五六七八九十一二三四五六"},
      {"Ｐｌａｙ", "Ｐｌａｙ"}, {"tab\x01x", "tabx"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanNickname(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
  // Faces are checked by name, so a path such as ../x is refused along with an unknown number.
  EXPECT_TRUE(ValidFace("w10"));
  EXPECT_FALSE(ValidFace("m11"));
  EXPECT_FALSE(ValidFace("../x"));
}

// With the last field false the server binds as given with three robots, --no-video and no
// --fill-seconds; with it true it waits one start second, fills no seats with robots and adds the
// fill seconds and --props.
TEST(StartOptions, ServerOptionsForThisComputerAndForFriends) {
  StartOptions o;
  o.robotMs = 400;
  o.hands = 2;
  o.props = false;
  o.diceDoubling = true;
  o.fillSeconds = 45;
  const QStringList here = ServerArguments(o, {"/d/accounts.txt", "/d", "127.0.0.1", 0, false});
  EXPECT_EQ(here.join(' '),
            "--port 0 --bind 127.0.0.1 --accounts /d/accounts.txt --data /d --robot-ms 400 --turn-seconds 15 "
            "--stake 10 --hands 2 --start-seconds 0 --robots 3 --no-video --dice-doubling");
  o.props = true;
  const QStringList lan = ServerArguments(o, {"/d/accounts.txt", "/d", "192.168.1.5", 4000, true});
  EXPECT_TRUE(lan.join(' ').contains("--port 4000 --bind 192.168.1.5 "));
  EXPECT_TRUE(lan.join(' ').endsWith("--start-seconds 1 --robots 0 --fill-seconds 45 --props --dice-doubling"));
}

// Exit code 0 on a normal exit gives no text; 3, 5, 7 and 8 get fixed sentences with the server
// h:1 or proxy p:2 filled in, other codes are quoted, and a crash gets its own sentence whatever
// its code.
TEST(StartOptions, EndingsInPlainWords) {
  const struct {
    int code;
    QProcess::ExitStatus status;
    const char* text;
  } cases[] = {
      {0, QProcess::NormalExit, ""},
      {3, QProcess::NormalExit, "登录被拒绝：帐号或密码错误。"},
      {5, QProcess::NormalExit, "无法连接服务器 h:1，请检查地址、端口和网络。"},
      {7, QProcess::NormalExit, "代理服务器 p:2 拒绝了用户名或密码。"},
      {8, QProcess::NormalExit, "代理服务器 p:2 无法连接到游戏服务器 h:1。"},
      {42, QProcess::NormalExit, "游戏客户端出错退出（代码 42）。"},
      {0, QProcess::CrashExit, "游戏客户端意外退出。"},
  };
  for (const auto& c : cases) EXPECT_EQ(EndingText(c.code, c.status, "h:1", "p:2"), QString::fromUtf8(c.text)) << c.code;
}

// Two secrets must differ, and every character comes from digits 2-9 and capitals without I, L and
// O.
TEST(StartOptions, SecretsAreRandomAndEasyToType) {
  const QString a = RandomSecret(24), b = RandomSecret(24);
  EXPECT_EQ(a.size(), 24);
  EXPECT_NE(a, b);
  for (const QChar c : a + b) EXPECT_TRUE(QString("23456789ABCDEFGHJKMNPQRSTUVWXYZ").contains(c)) << c.toLatin1();
}

}  // namespace

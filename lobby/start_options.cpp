/*
 * Converts StartOptions to and from a QSettings store and builds the texts the start window needs:
 * the accounts file, the game server's arguments, random secrets and the messages for client exit
 * codes. Load reads every key with the field's current value as the fallback, so the struct
 * defaults cover missing keys, and Save writes the same keys back and syncs. CleanNickname and
 * ValidFace guard the two player-chosen fields that end up inside an accounts line.
 */
#include "start_options.h"

#include <QRandomGenerator>
#include <QRegularExpression>

void StartOptions::Load(QSettings& s) {
  // Each helper passes the field's current value as the default, so a missing key keeps it; a
  // stored text where a number belongs becomes 0 through toInt.
  auto text = [&](const char* key, QString& v) { v = s.value(QLatin1String(key), v).toString(); };
  auto number = [&](const char* key, int& v) { v = s.value(QLatin1String(key), v).toInt(); };
  auto flag = [&](const char* key, bool& v) { v = s.value(QLatin1String(key), v).toBool(); };
  text("local/nickname", nickname);
  text("local/face", face);
  // A face edited by hand into anything outside the valid forms falls back to m1.
  if (!ValidFace(face)) face = QStringLiteral("m1");
  number("local/robotMs", robotMs);
  number("local/turnSeconds", turnSeconds);
  number("local/stake", stake);
  flag("local/diceDoubling", diceDoubling);
  flag("local/wealthMultiple", wealthMultiple);
  flag("local/props", props);
  number("local/hands", hands);
  text("server/host", host);
  number("server/port", port);
  text("server/account", account);
  flag("server/rememberPassword", rememberPassword);
  flag("proxy/on", proxy);
  text("proxy/host", proxyHost);
  number("proxy/port", proxyPort);
  text("proxy/user", proxyUser);
  text("watch/user", watchUser);
  text("lan/address", lanAddress);
  number("lan/port", lanPort);
  number("lan/fillSeconds", fillSeconds);
}

void StartOptions::Save(QSettings& s) const {
  s.setValue("local/nickname", nickname);
  s.setValue("local/face", face);
  s.setValue("local/robotMs", robotMs);
  s.setValue("local/turnSeconds", turnSeconds);
  s.setValue("local/stake", stake);
  s.setValue("local/diceDoubling", diceDoubling);
  s.setValue("local/wealthMultiple", wealthMultiple);
  s.setValue("local/props", props);
  s.setValue("local/hands", hands);
  s.setValue("server/host", host);
  s.setValue("server/port", port);
  s.setValue("server/account", account);
  s.setValue("server/rememberPassword", rememberPassword);
  s.setValue("proxy/on", proxy);
  s.setValue("proxy/host", proxyHost);
  s.setValue("proxy/port", proxyPort);
  s.setValue("proxy/user", proxyUser);
  s.setValue("watch/user", watchUser);
  s.setValue("lan/address", lanAddress);
  s.setValue("lan/port", lanPort);
  s.setValue("lan/fillSeconds", fillSeconds);
  // sync writes to disk now instead of waiting for the QSettings object to be destroyed.
  s.sync();
}

QString CleanNickname(const QString& nick) {
  QString out;
  // What every GBK table has: printable ASCII, the common hanzi and full-width forms.
  for (const QChar c : nick) {
    const char16_t u = c.unicode();
    // The 0x21..0x7E range drops spaces and control characters, and '=' is dropped as well,
    // because AccountsText writes each field as key=value on a space-separated line. For example,
    // "Li Wei=1" keeps "LiWei1".
    const bool kept = (u > 0x20 && u < 0x7F && u != '=') || (u >= 0x4E00 && u <= 0x9FA5) ||
                      (u >= 0xFF01 && u <= 0xFF5E);
    if (kept) out += c;
  }
  // The cut to 16 comes after filtering, so dropped characters do not count. Every kept range lies
  // in the BMP, so each kept character is one UTF-16 unit.
  out = out.left(16);
  return out.isEmpty() ? QStringLiteral("玩家") : out;
}

bool ValidFace(const QString& face) {
  // Anchored at both ends: m1..m9 or m10, and the same with w. m0, m11 and M1 all fail.
  static const QRegularExpression form(QStringLiteral("^[mw]([1-9]|10)$"));
  return form.match(face).hasMatch();
}

QString GuestName(int i) { return QStringLiteral("guest%1").arg(i); }

QByteArray AccountsText(const LocalAccount& p, const QString& guestCode) {
  // Any face starting with w gives sex 0; everything else gives 1.
  const int sex = p.face.startsWith(QLatin1Char('w')) ? 0 : 1;
  QString text = QStringLiteral("# Written by the start window each time it starts a table.\n");
  text += QStringLiteral("player %1 %2 userid=1001 nick=%3 face=%4 sex=%5 tag=玩家 title=新手 location=本机\n")
              .arg(p.name, p.credential, CleanNickname(p.nick), ValidFace(p.face) ? p.face : "m1")
              .arg(sex);
  // Guest lines are written only when there is a guest code. guest1..guest3 get user numbers
  // 1002..1004, nicknames 好友1..好友3 and faces m2..m4, and all share the one code as their
  // credential.
  if (!guestCode.isEmpty())
    for (int i = 1; i <= kGuests; ++i)
      text += QStringLiteral("player %1 %2 userid=%3 nick=好友%4 face=%5 tag=好友 title=新手 location=局域网\n")
                  .arg(GuestName(i), guestCode)
                  .arg(1001 + i)
                  .arg(i)
                  .arg(QStringLiteral("m%1").arg(i + 1));
  return text.toUtf8();
}

QString RandomSecret(int n) {
  // No 0/O, 1/I/L: read aloud across a room, they are mistaken for each other.
  static const char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
  QString out;
  auto* random = QRandomGenerator::system();
  // sizeof counts the closing NUL, so the minus one leaves the 31 usable characters, and
  // bounded(31) picks an index from 0 to 30. Six characters give 31^6, about 887 million possible
  // codes.
  for (int i = 0; i < n; ++i) out += QLatin1Char(kAlphabet[random->bounded(int(sizeof kAlphabet - 1))]);
  return out;
}

QString EndingText(int code, QProcess::ExitStatus status, const QString& where, const QString& proxy) {
  // A crash outranks any exit code. Code 0 gives an empty text, which callers treat as a normal
  // end; an unlisted code such as 12 gets the generic text with the number in it.
  if (status == QProcess::CrashExit) return QStringLiteral("游戏客户端意外退出。");
  switch (code) {
    case 0: return {};
    case 3: return QStringLiteral("登录被拒绝：帐号或密码错误。");
    case 4: return QStringLiteral("服务器暂时无法为您安排座位，请稍后再试。");
    case 5: return QStringLiteral("无法连接服务器 %1，请检查地址、端口和网络。").arg(where);
    case 6: return QStringLiteral("无法通过代理服务器 %1 连接：代理没有响应或拒绝了请求。").arg(proxy);
    case 7: return QStringLiteral("代理服务器 %1 拒绝了用户名或密码。").arg(proxy);
    case 8: return QStringLiteral("代理服务器 %1 无法连接到游戏服务器 %2。").arg(proxy, where);
    case 9: return QStringLiteral("与服务器的连接断开，重新连接没有成功。");
    case 10: return QStringLiteral("服务器拒绝了重新连接，您的座位已被收回。");
    case 11: return QStringLiteral("游戏已经在运行。");
    default: return QStringLiteral("游戏客户端出错退出（代码 %1）。").arg(code);
  }
}

QStringList ServerArguments(const StartOptions& o, const ServerPlan& plan) {
  QStringList a{QStringLiteral("--port"), QString::number(plan.port),
                QStringLiteral("--bind"), plan.bind,
                QStringLiteral("--accounts"), plan.accounts,
                QStringLiteral("--data"), plan.data,
                QStringLiteral("--robot-ms"), QString::number(o.robotMs),
                QStringLiteral("--turn-seconds"), QString::number(o.turnSeconds),
                QStringLiteral("--stake"), QString::number(o.stake),
                QStringLiteral("--hands"), QString::number(o.hands)};
  // For friends, the first hand waits 1 second, no robots sit down at start, and empty seats are
  // filled after fillSeconds, raised to at least 1, so a stored 0 becomes 1.
  if (plan.lan) {
    a << QStringLiteral("--start-seconds") << QStringLiteral("1") << QStringLiteral("--robots")
      << QStringLiteral("0") << QStringLiteral("--fill-seconds") << QString::number(std::max(1, o.fillSeconds));
  } else {
    // Alone with robots, who are always ready: the first hand at once, and nobody to see
    // on video.
    a << QStringLiteral("--start-seconds") << QStringLiteral("0") << QStringLiteral("--robots")
      << QStringLiteral("3") << QStringLiteral("--no-video");
  }
  // The three rule flags are appended only when set; an off flag sends the server no option at
  // all.
  if (o.props) a << QStringLiteral("--props");
  if (o.diceDoubling) a << QStringLiteral("--dice-doubling");
  if (o.wealthMultiple) a << QStringLiteral("--wealth-multiple");
  return a;
}

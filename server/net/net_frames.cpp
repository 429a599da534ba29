/*
 * Builds the fixed-size frames the server sends and reads the login frames clients send. Each
 * builder starts from a header holding an instruction number, a seat byte and four 16-bit values,
 * then writes text and numbers at fixed byte offsets. Depending on the field, text goes in as
 * Latin-1, as GBK, or as GBK double-byte pairs only. Numbers are little-endian, and negative
 * amounts are sent as 0. ParseLogin and MakeChatRelay take only named fields from a received
 * frame.
 */
#include "net/net_frames.h"

#include <algorithm>
#include <span>

#include "net/accounts.h"
#include "match/frames.h"
#include "wire/gbk.h"

namespace orvl::server {

namespace {

// The values are narrowed to 16 bits and the seat to 8 bits by plain casts, so callers clamp first
// where the range matters, as MakeLoginReply does.
wire::Frame Header(int number, int seat, int v0 = 0, int v1 = 0, int v2 = 0, int v3 = 0) {
  wire::Instruction ins;
  ins.number = static_cast<std::int16_t>(number);
  ins.seat = static_cast<std::uint8_t>(seat);
  ins.value = {static_cast<std::int16_t>(v0), static_cast<std::int16_t>(v1), static_cast<std::int16_t>(v2),
               static_cast<std::int16_t>(v3)};
  return wire::PackHeader(ins);
}

std::span<std::uint8_t> Field(wire::Frame& f, std::size_t at, std::size_t n) {
  return std::span<std::uint8_t>(f).subspan(at, n);
}

// Raw single-byte text up to the first zero or the end of the field.
std::string RawText(const wire::Frame& f, std::size_t at, std::size_t n) {
  std::string s;
  // A field with no zero byte yields all n bytes, so a 16-byte name field gives at most 16
  // characters.
  for (std::size_t i = at; i < at + n && f[i]; ++i) s += static_cast<char>(f[i]);
  return s;
}

bool Printable(std::string_view s) {
  // Only visible ASCII from 0x21 to 0x7E passes. Spaces, control bytes and any byte of 0x80 or
  // above fail, whether char is signed or not.
  return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c <= '~'; });
}

// Fields read as double-byte pairs carry only double-byte characters.
void PutPairs(wire::Frame& f, std::size_t at, std::size_t n, std::string_view utf8) {
  text::Bytes gbk = text::Utf8ToGbk(utf8);
  std::size_t out = at;
  for (std::size_t i = 0; i < gbk.size();) {
    // A lead byte of 0x80 or above with a byte after it is copied as a pair. Lone ASCII bytes and
    // a trailing lead byte are dropped. Copying stops before a pair that would overrun the field,
    // so the 8-byte location field holds four characters.
    if (gbk[i] >= 0x80 && i + 1 < gbk.size()) {
      if (out + 2 > at + n) break;
      f[out++] = gbk[i];
      f[out++] = gbk[i + 1];
      i += 2;
    } else {
      ++i;
    }
  }
}

}  // namespace

std::optional<LoginRequest> ParseLogin(const wire::Frame& f) {
  const wire::Instruction ins = wire::DecodeSent(f);
  if (ins.number != 18 && ins.number != 28) return std::nullopt;
  LoginRequest r;
  r.reconnect = ins.number == 28;
  r.name = RawText(f, 16, 16);
  // The credential runs from byte 32 up to the link-tag offset, so it never reaches the tag bytes.
  r.credential = RawText(f, 32, wire::off::kLinkTag - 32);
  // Only the name's characters are checked; any non-zero credential byte is accepted.
  if (r.name.empty() || !Printable(r.name) || r.credential.empty()) return std::nullopt;
  r.key = static_cast<std::uint32_t>(wire::GetLE(f, wire::off::kReconnectKey, 4));
  r.tag = LinkTagOf(f);
  return r;
}

std::uint16_t LinkTagOf(const wire::Frame& f) {
  return static_cast<std::uint16_t>(wire::GetLE(f, wire::off::kLinkTag, 2));
}

void SetLinkTag(wire::Frame& f, std::uint16_t tag) { wire::PutLE(f, wire::off::kLinkTag, 2, tag); }

wire::Frame MakeLoginReply(int result, int turnSeconds, int timeoutLimit, std::string_view adText) {
  // Value 0 holds the timeout limit, clamped to 0..255. Value 1 holds the turn time, clamped to
  // 1..15 seconds. Value 3 holds the result. The ad text fills the 100 bytes from offset 16.
  wire::Frame f = Header(18, 0, std::clamp(timeoutLimit, 0, 255), std::clamp(turnSeconds, 1, 15), 0, result);
  text::PutLatin1(Field(f, 16, 100), adText);
  return f;
}

wire::Frame MakeSeatName(int seat, std::string_view account) {
  wire::Frame f = Header(3, SeatBitOf(seat));
  text::PutLatin1(Field(f, 16, 16), account);
  return f;
}

Profile ProfileOf(const Account& a) {
  Profile p;
  p.account = a.name;
  p.nick = a.nick.empty() ? a.name : a.nick;
  p.face = a.face;
  p.location = a.location;
  p.title = a.title;
  p.tag = a.tag;
  p.sex = a.sex;
  p.points = a.points;
  p.credit = a.credit;
  p.coins = a.coins;
  p.userid = a.userid;
  return p;
}

wire::Frame MakeProfile(int seatByte, const Profile& p) {
  wire::Frame f = Header(20, seatByte);
  text::PutGbk(Field(f, 16, 32), p.nick);
  text::PutLatin1(Field(f, 48, 16), p.face);
  f[64] = static_cast<std::uint8_t>(p.sex);
  PutPairs(f, 72, 8, p.location);
  // Points, credit and coins are written unsigned, so negative figures go out as 0. Wins and
  // losses are capped at 0x7FFFFFFF.
  wire::PutLE(f, 80, 8, static_cast<std::uint64_t>(std::max<std::int64_t>(p.points, 0)));
  wire::PutLE(f, 88, 8, static_cast<std::uint64_t>(std::max<std::int64_t>(p.credit, 0)));
  wire::PutLE(f, 96, 8, static_cast<std::uint64_t>(std::max<std::int64_t>(p.coins, 0)));
  PutPairs(f, 112, 16, p.title);
  wire::PutLE(f, 160, 4, std::min<std::uint32_t>(p.wins, 0x7FFFFFFF));
  wire::PutLE(f, 164, 4, std::min<std::uint32_t>(p.losses, 0x7FFFFFFF));
  text::PutLatin1(Field(f, 168, 16), p.account);
  PutPairs(f, 184, 24, p.tag);
  f[208] = p.ready ? 1 : 0;
  text::PutLatin1(Field(f, 210, 8), "00");
  text::PutLatin1(Field(f, 218, 8), "10");
  wire::PutLE(f, 226, 8, p.userid);
  f[255] = p.propsOff ? 1 : 0;
  wire::PutLE(f, 234, 4, p.wealthMultiple);
  return f;
}

wire::Frame MakeReadyMark(std::string_view account) {
  wire::Frame f = Header(23, 0, 0, 0, 0, 1);
  text::PutLatin1(Field(f, 16, 16), account);
  return f;
}

wire::Frame MakePlayerLeft(std::string_view account, bool shortCountdown) {
  wire::Frame f = Header(21, 0, 0, shortCountdown ? 1 : 0);
  text::PutLatin1(Field(f, 16, 16), account);
  return f;
}

wire::Frame MakePlayersLeft(int remainingMask) { return Header(16, remainingMask & 15, 0, 0, 0, 1); }

wire::Frame MakeCoinsShort(int mayStayMask, int changeRoomMask) {
  return Header(16, mayStayMask & 15, 0, changeRoomMask & 15, 0, 3);
}

wire::Frame MakeGameOver(std::string_view textUtf8) {
  wire::Frame f = Header(22, 0);
  text::PutGbk(Field(f, 16, 200), textUtf8);
  return f;
}

wire::Frame MakeReconnectReply(bool accepted) { return Header(29, 0, 0, 0, 0, accepted ? 1 : 0); }

int WhisperTarget(const wire::Frame& chat) {
  const int v = wire::DecodeSent(chat).value[1];
  // Only a single seat bit counts as an addressee; 0, 3 or 15, for example, all give 0.
  return v == 1 || v == 2 || v == 4 || v == 8 ? v : 0;
}

wire::Frame MakeChatRelay(const wire::Frame& received, int senderSeat) {
  const wire::Instruction in = wire::DecodeSent(received);
  // Voice needs value 0 to be 1, value 2 to be a lowercase letter and value 3 to be within 1..99.
  // Otherwise the relay carries 0 in all three, so a malformed voice request goes out as plain
  // text.
  const bool voice = in.value[0] == 1 && in.value[2] >= 'a' && in.value[2] <= 'z' && in.value[3] >= 1 &&
                     in.value[3] <= 99;
  wire::Frame f = Header(19, SeatBitOf(senderSeat), voice ? 1 : 0, WhisperTarget(received), voice ? in.value[2] : 0,
                         voice ? in.value[3] : 0);
  // The text area only; bytes 236..239 stay zero, so the frame never reads as a props message.
  std::copy(received.begin() + 16, received.begin() + 216, f.begin() + 16);
  return f;
}

}  // namespace orvl::server

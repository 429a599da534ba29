/*
 * Reads a fixed 272-byte profile record into a UserInfo, using the offsets in profile.h. Texts go
 * through the double-byte-aware helpers, money and ids are 8-byte little-endian numbers, and the
 * four counters are 4-byte values masked to 31 bits. Face and voice codes are checked against
 * their form after reading and replaced by defaults when they fail. WealthMultiple reads a
 * separate 4-byte field of the same record.
 */
#include "protocol/profile.h"

#include <span>

#include "wire/frame.h"
#include "wire/gbk.h"

namespace orvl::profile {

namespace {
// These defaults for failed voice codes have the two-digit form that ValidVoice accepts.
constexpr const char* kDefaultVoice1 = "00";
constexpr const char* kDefaultVoice2 = "10";

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Counters are below 2^31 on the wire; a larger value is not trusted as a sign bit.
std::int32_t Counter(std::span<const std::uint8_t> m, std::size_t at) {
  // Masking clears bit 31, so a wire value of 0x80000001 becomes 1 and never a negative count.
  return static_cast<std::int32_t>(wire::GetLE(m, at, 4) & 0x7FFFFFFF);
}
}  // namespace

bool ValidFace(std::string_view face) {
  // A face code is the letter plus one or two digits: "w12" passes, while "m" and "m123" fail on
  // length.
  if (face.size() < 2 || face.size() > 3) return false;
  if (face[0] != 'm' && face[0] != 'w') return false;
  for (std::size_t i = 1; i < face.size(); ++i)
    if (!IsDigit(face[i])) return false;
  return true;
}

bool ValidVoice(std::string_view code) {
  return code.size() == 2 && IsDigit(code[0]) && IsDigit(code[1]);
}

void Decode(const std::array<std::uint8_t, 272>& msg, UserInfo& u) {
  std::span<const std::uint8_t> m(msg);
  // A lead byte at the field's last offset takes its trail byte from the next field.
  u.name = text::DoubleByteAwareText(m.subspan(kName, 32), m.subspan(kName + 32));
  u.face = text::SingleByteText(m.subspan(kFace, 16));
  if (!ValidFace(u.face)) u.face = kDefaultFace;
  // The sex byte is stored raw, with no form check unlike face and voice.
  u.sex = m[kSex];
  u.location = text::DoubleBytePairs(m.subspan(kLocation, 8));
  u.points = wire::GetLE(m, kPoints, 8);
  u.credit = wire::GetLE(m, kCredit, 8);
  u.coins = wire::GetLE(m, kCoins, 8);
  u.title = text::DoubleBytePairs(m.subspan(kTitle, 16));
  u.logins = Counter(m, kCounters);
  u.disconnects = Counter(m, kCounters + 4);
  u.wins = Counter(m, kCounters + 8);
  u.losses = Counter(m, kCounters + 12);
  u.account = text::SingleByteText(m.subspan(kAccount, 16));
  u.tag = text::DoubleBytePairs(m.subspan(kTag, 24));
  u.voice1 = text::SingleByteText(m.subspan(kVoice1, 8));
  if (!ValidVoice(u.voice1)) u.voice1 = kDefaultVoice1;
  u.voice2 = text::SingleByteText(m.subspan(kVoice2, 8));
  if (!ValidVoice(u.voice2)) u.voice2 = kDefaultVoice2;
  u.userid = wire::GetLE(m, kUserId, 8);
}

std::int32_t WealthMultiple(const std::array<std::uint8_t, 272>& msg) {
  // Unlike Counter, the four bytes are not masked before the cast to a signed 32-bit value.
  return static_cast<std::int32_t>(wire::GetLE(std::span<const std::uint8_t>(msg), kWealth, 4));
}

}  // namespace orvl::profile

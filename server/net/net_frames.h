#pragma once
// Frames of table entry, table control and the link that the network side builds, and the
// login frames it reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/frame.h"

namespace orvl::server {

struct Account;

// Login (18) or reconnection login (28) as a client sends it.
struct LoginRequest {
  bool reconnect = false;
  std::string name;
  std::string credential;
  std::uint32_t key = 0;  // reconnection only
  std::uint16_t tag = 0;  // reconnection: the newest whole frame the client received
};
// Nothing when the frame is not a well-formed login.
std::optional<LoginRequest> ParseLogin(const wire::Frame& f);

// The sequence tag of the echo bytes (260..261, little-endian). The room counts the frames of
// each seat 1..65535 and round again, never 0; the client sends back the one it has handled.
std::uint16_t LinkTagOf(const wire::Frame& f);
void SetLinkTag(wire::Frame& f, std::uint16_t tag);

enum LoginResult : int { kLoginAccepted = 1, kLoginCannotStart = 2, kLoginRefused = 3 };
wire::Frame MakeLoginReply(int result, int turnSeconds, int timeoutLimit, std::string_view adText);
wire::Frame MakeSeatName(int seat, std::string_view account);

// What a profile frame shows of a player.
struct Profile {
  std::string account, nick, face = "m1", location, title, tag;
  int sex = 1;
  std::int64_t points = 0, credit = 0, coins = 0;
  std::uint32_t wins = 0, losses = 0;
  std::uint64_t userid = 0;
  bool ready = false;
  std::uint32_t wealthMultiple = 0;
  bool propsOff = false;  // the table offers no props service
};
Profile ProfileOf(const Account& a);
// `seatByte`: 15 the receiver's own, 1/2/4/8 a seat, 0 a newcomer.
wire::Frame MakeProfile(int seatByte, const Profile& p);

wire::Frame MakeReadyMark(std::string_view account);
wire::Frame MakePlayerLeft(std::string_view account, bool shortCountdown);
// Endings: the seats that remain (players left) or that may stay (coins); `changeRoom` marks
// the short players who still hold some coins.
wire::Frame MakePlayersLeft(int remainingMask);
wire::Frame MakeCoinsShort(int mayStayMask, int changeRoomMask);
wire::Frame MakeGameOver(std::string_view textUtf8);
wire::Frame MakeReconnectReply(bool accepted);

// A chat frame to relay: the sender's seat, the voice values when they are well formed, the
// whisper addressee, and the text area; nothing else of the received frame.
wire::Frame MakeChatRelay(const wire::Frame& received, int senderSeat);
// The addressee of a whisper (SeatBit 1, 2, 4 or 8), or 0.
int WhisperTarget(const wire::Frame& chat);

}  // namespace orvl::server

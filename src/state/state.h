#pragma once
// The players' records and the table-wide values that many subsystems read and write.
#include <array>
#include <cstdint>
#include <string>

#include "wire/tilecode.h"

namespace orvl {

// Flags kept as -1 (true) and 0 (false) in the records.
inline constexpr std::int16_t kTrue = -1;

enum class SlotState : std::int16_t {
  Empty = 0,
  Concealed = 1,
  ChiMeld = 2,
  PengMeld = 3,
  ExposedGang = 4,
  ConcealedGang = 5,
  SingleGang = 6
};

struct TileSlot {
  SlotState state = SlotState::Empty;
  std::int16_t code = 0;   // TileCode, 0 when hidden
  std::int16_t image = -1; // tile image 0..135, -1 for none
};

inline constexpr int kSlots = 21;

struct TablePlayer {
  std::string name;
  std::int32_t result = 0;
  std::uint8_t seat = 0;  // SeatBit
  std::int16_t isDealer = 0;
  std::int16_t discardX = 0, discardY = 0;
  std::int16_t discardRowX = 0, discardRowY = 0;
  std::int16_t handX = 0, handY = 0;
  std::array<TileSlot, kSlots> tiles{};
  std::int16_t meldEnd = 0;
  std::int16_t handStart = 0;
  std::int16_t sum = 0;
  std::int16_t greenCount = 0;
  std::int16_t greenGangs = 0, wildGangs = 0;
};

// Slot i of a player's row, and the tile it holds without the marks a claim adds.
inline TileSlot& Slot(TablePlayer& p, int i) { return p.tiles.at(static_cast<std::size_t>(i)); }
inline TileCode CodeAt(const TablePlayer& p, int i) {
  return static_cast<TileCode>(p.tiles.at(static_cast<std::size_t>(i)).code & 0xFF);
}
// The last of slots [from, end) holding tile t, or -1.
inline int LastSlotOf(const TablePlayer& p, int from, int end, TileCode t) {
  for (int i = end - 1; i >= from; --i)
    if (CodeAt(p, i) == t) return i;
  return -1;
}

struct UserInfo {
  std::string name;
  std::string face;
  std::uint8_t sex = 0;
  std::string location;
  std::uint64_t points = 0, credit = 0, coins = 0;
  std::string title;
  std::int32_t logins = 0, disconnects = 0, wins = 0, losses = 0;
  std::string account;
  std::string tag;
  std::string voice1, voice2;
  std::uint8_t voiceSex = 0;
  std::uint64_t userid = 0;

  // What a departure clears; account, tag, voices and userid stay until overwritten.
  void ClearProfile() {
    name.clear();
    face.clear();
    sex = 0;
    location.clear();
    points = credit = coins = 0;
    title.clear();
    logins = disconnects = wins = losses = 0;
  }
};

// Seat codes: the server's one-hot SeatBit and its index.
constexpr int SeatIndex(int seatBit) { return BitIndex(seatBit & 15); }

// "北西南东北西南": the dealer label shows position SeatIndex + 1 (counting from 1).
inline constexpr std::array<const char*, 7> WindChars = {"北", "西", "南", "东",
                                                          "北", "西", "南"};
inline const char* WindChar(int seatIndex) { return WindChars.at(static_cast<std::size_t>(seatIndex)); }

// The state of the table and the players, owned by the Client.
struct TableState {
  // The players at the table by ViewSeat: seat code, places on the table and tiles.
  std::array<TablePlayer, 4> custom{};
  std::array<UserInfo, 4> userinfo{};
  std::array<std::string, 4> SeatNames{};  // by SeatIndex
  std::array<std::string, 3> PrevNames{};  // ViewSeats 1..3
  std::array<std::int32_t, 4> WealthBase{};

  bool IsSpectator = false;
  bool RobotMode = false;
  bool AwaitingLogin = false;
  bool LoggedIn = false;
  bool g_bCanRecon = false;
  bool Reconnected = false;
  bool InHand = false;
  bool HasPlayed = false;
  bool TableCleared = false;
  bool GameOverShown = false;
  bool Hidden = false;
  bool FreshMatch = true;  // no start pressed since the login: the start button shows "start"
  int juNum = 0;
  int OthersSeated = 0;
  int EntryCount = 0;
  int WealthMultiple = 0;  // the table's wealth multiple; 0: the table plays without one
  int TurnSeconds = 8;
  int TimeoutLimit = 0;
  int TimeoutCount = 0;

  // ViewSeat of a seat code: 0 bottom (local), 1 left, 2 top, 3 right.
  int ViewSeat(int seatBit) const {
    return (SeatIndex(custom[0].seat) - SeatIndex(seatBit) + 4) % 4;
  }
  // The SeatBit shown at a ViewSeat.
  int SeatAtView(int view) const {
    return BitValue((SeatIndex(custom[0].seat) - view + 4) % 4);
  }
  // Smallest positive wealth base, preferring the local one; 0 when none is above 0.
  std::int32_t WealthMin() const;
};

}  // namespace orvl

#pragma once
// How the client comes to sit at a table: the login reply (18), the seat names (3) and the
// player profiles (20), up to the seat winds and the players' voices.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ports.h"
#include "wire/frame.h"

namespace orvl {
class BetweenHands;
class Diagnostics;
class HandCycle;
class Lifecycle;
class Link;
class Props;
class Results;
class Spectator;
class Video;
struct LaunchParams;
struct TableState;
namespace table {
class Scene;
class TableView;
}  // namespace table

class TableEntry {
 public:
  struct Deps {
    table::Scene& scene;
    table::TableView& view;
    TableState& st;
    Ports ports;
    const LaunchParams& params;
    const bool& VideoEnabled;
    bool& HoldDepartures;
    Link& link;
    Props& props;
    Results& results;
    Video& video;
    Spectator& spectator;
    BetweenHands& betweenHands;
    Lifecycle& lifecycle;
    const Diagnostics& diagnostics;
    HandCycle& handCycle;
  };
  explicit TableEntry(Deps deps) : c_(std::move(deps)) {}

  void OnLoginReply(const wire::Received& f);  // 18
  void OnSeatName(const wire::Received& f);    // 3
  void OnProfile(const wire::Received& f);     // 20

  // Set by the seat names: profiles now count towards table entry.
  bool EntryMark = false;
  // The login reply's advertisement text, and the page it names.
  std::string AdText, AdPage;
  std::array<std::string, 4> SavedVoice{};
  // Times the table's players changed since start-up (the first one resets the video).
  int PlayerChanges = 0;
  // The player profiles a spectator keeps until the fourth arrives.
  std::array<std::array<std::uint8_t, 272>, 4> SpectatorSlots{};

 private:
  void FinishEntry();
  int SeatNewcomer(const std::string& account);
  void ShowSeatBox(int j);
  void AssignVoices();

  Deps c_;
};

}  // namespace orvl

#pragma once
// Between hands: the server's table control (16), departures (21), the game over (22), the
// ready marks (23), the continue countdown and the seat shuffle, and the duties of a new hand
// (4) before play takes it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ports.h"
#include "platform/pump_task.h"
#include "wire/frame.h"

namespace orvl {
class Diagnostics;
class HandCycle;
class Lifecycle;
class Link;
class Play;
class Props;
class Reconnection;
class Results;
class Video;
class Waits;
struct TableState;
namespace table {
class Scene;
class TableView;
}  // namespace table

class BetweenHands {
 public:
  struct Deps {
    table::Scene& scene;
    table::TableView& view;
    TableState& st;
    Ports ports;
    const double& TableScale;
    Link& link;
    Reconnection& reconnection;
    Props& props;
    Results& results;
    Video& video;
    Play& play;
    Waits& waits;
    bool& HoldDepartures;
    Lifecycle& lifecycle;
    const Diagnostics& diagnostics;
    HandCycle& handCycle;
    // The game-over window with its text; the exit dialog taken down.
    std::function<void(const std::string&)> ShowGameOver;
    std::function<void()> CloseExitDialog;
  };
  explicit BetweenHands(Deps deps) : c_(std::move(deps)) {}

  // A departure waits at the head of the ring while departures are held back, and the game
  // over while the props hold a sheet: true leaves the frame for later.
  bool Holds(const wire::Received& f);

  void OnTableControl(const wire::Received& f);  // 16
  void OnPlayerLeft(const wire::Received& f);    // 21
  void OnGameOver(const wire::Received& f);      // 22
  void OnReadyMark(const wire::Received& f);     // 23
  // The duties of a new hand (4) before play deals with it.
  void OnHandStart(const wire::Received& f);

  // Table entry's marks: a login answered, the seats named, a profile come.
  void LoginAnswered();
  void SeatsNamed() { ShuffleSeats = false; }
  void ProfileCame();
  // The page shown under the seat-shuffle notice; empty for none.
  void SetShufflePage(std::string page) { shufflePage_ = std::move(page); }

  // The one-second continue countdown between hands.
  void ContinueTick();
  // Sends the continue instruction (16, value(3) = 1) with the seat-shuffle step; also what
  // the start button does.
  void SendContinue();
  // Empties the seat box and the records of ViewSeat k (1..3). The lighter form used when
  // the game ends leaves PrevNames, the props plug-in, the wealth and the video alone.
  void ClearSeat(int k, bool full = true);
  void HideShuffle();

  // The continue countdown between hands: its beat on the pump and the seconds left.
  SecondBeat ContinueBeat;
  int ContinueCountdown = 0;
  // The next ask-to-continue is laid out and the next departure starts a countdown.
  bool PromptArmed = false;
  bool ContinueAsked = false;
  bool ShuffleSeats = false;
  bool ShuffleShown = false;
  // After a departure the props plug-in is set up again once per hand.
  bool PropsReinitArmed = false;
  std::uint32_t ReconnectKey = 0;

 private:
  // The four meanings of instruction 16.
  void OnContinueAsked(const wire::Received& f);
  void OnGameStarts(const wire::Received& f);
  void OnPlayersLeft(const wire::Received& f);
  void OnCoinsShort(const wire::Received& f);
  void EndIfSpectator();
  // The seat-shuffle notice with its page under it.
  void LayoutShuffle();
  void ShowShuffle();
  std::string ClockText();

  Deps c_;
  std::string shufflePage_;
};

}  // namespace orvl

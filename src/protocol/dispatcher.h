#pragma once
// Routes every received instruction to its handler and turns handler failures into the
// orderly exit. Also holds table entry (login reply, seat names, profiles) and the
// departures and continuation between hands, with the state they share.
#include <array>
#include <cstdint>
#include <string>

#include "platform/pump_task.h"
#include "wire/frame.h"

namespace orvl {
class Client;

class Dispatcher {
 public:
  // The whole client: table entry, departures and the continuation drive every subsystem.
  explicit Dispatcher(Client& c) : c_(c) {}

  // Every decoded frame comes here. False leaves it for later: a departure while departures
  // are held back.
  bool Take(const wire::Received& f);
  // Routes one frame to its handler; a failure in the handler ends the program in order.
  void Dispatch(const wire::Received& f);
  // A handler is still at work (waiting inside an animation, say).
  bool Busy() const { return depth_ > 0; }
  // The one-second continue countdown between hands.
  void ContinueTick();

  // Instruction handlers of table entry.
  void OnLoginReply(const wire::Received& f);  // 18
  void OnSeatName(const wire::Received& f);    // 3
  void OnProfile(const wire::Received& f);     // 20
  // Instruction handlers of departures and continuation.
  void OnTableControl(const wire::Received& f);  // 16
  void OnPlayerLeft(const wire::Received& f);    // 21
  void OnGameOver(const wire::Received& f);      // 22
  void OnReadyMark(const wire::Received& f);     // 23
  // The dispatcher's own duties at the start of a hand (4), then the hand start.
  void OnHandStartDuties(const wire::Received& f);
  // Props messages: 44, 45, 46 and every number nobody else takes.
  void OnPropsMessage(const wire::Received& f);

  // Empties the seat box and the records of ViewSeat k (1..3). The lighter form used when
  // the game ends leaves PrevNames, the props plug-in, the wealth and the video alone.
  void ClearSeat(int k, bool full = true);
  // Sends the continue instruction (16, value(3) = 1) with the seat-shuffle step; also what
  // the start button does.
  void SendContinue();
  // The seat-shuffle notice with the advertisement page under it.
  void LayoutShuffle();
  void ShowShuffle();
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
  // Set by the seat names: profiles now count towards table entry.
  bool EntryMark = false;
  std::string AdText, AdPage;
  std::array<std::string, 4> SavedVoice{};
  // Times the table's players changed since start-up (the first one resets the video).
  int PlayerChanges = 0;
  std::uint32_t ReconnectKey = 0;
  // The player profiles a spectator keeps until the fourth arrives.
  std::array<std::array<std::uint8_t, 272>, 4> SpectatorSlots{};

 private:
  // The four meanings of instruction 16.
  void OnContinueAsked(const wire::Received& f);
  void OnGameStarts(const wire::Received& f);
  void OnPlayersLeft(const wire::Received& f);
  void OnCoinsShort(const wire::Received& f);
  void EndIfSpectator();
  void FinishEntry();
  int SeatNewcomer(const std::string& account);
  void ShowSeatBox(int j);
  void AssignVoices();
  void ShowWealthMin(bool fonts);
  void ShowNoticeWindow(const std::string& text);
  std::string ClockText();

  Client& c_;
  int depth_ = 0;
};

}  // namespace orvl

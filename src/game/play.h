#pragma once
// Play state shared by the hand handlers and the automatic player.
namespace orvl {
class Client;

class Play {
 public:
  explicit Play(Client& c) : c_(c) {}

  int WildTile = -1;
  int CurrentDiscard = 0;
  int CurrentDiscardImage = -1;
  int LastDiscarder = -1;
  int WinnerSeat = -1;
  bool MayDiscard = false;

  // Last-discard blink: remaining toggles and the image that blinked before.
  int BlinkCount = 0;
  int PrevBlinkImage = -1;

  // One second of the turn countdown.
  void TurnTimerTick();

 private:
  Client& c_;
};

}  // namespace orvl

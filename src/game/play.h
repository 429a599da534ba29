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
  int TurnTimerRuns = 0;  // seconds counted so far, for observers

  // Instruction handlers of the player side, called by the dispatcher.
  void OnHandStart();    // 4, after the dispatcher's own duties
  void OnDealBatch();    // 1
  void OnDiscard();      // 2
  void OnSingleTile();   // 5
  void OnTurnNotice();   // 6
  void OnClaim();        // 7
  void OnWildTile();     // 14
  void OnReveal();       // 15

  // The right mouse button released over the table: the pass shortcut.
  void OnRightPass();

 private:
  Client& c_;
};

}  // namespace orvl

#pragma once
// Play state shared by the hand handlers, the action panel and the automatic player, and the
// player side's handlers of the game instructions.
#include <array>
#include <span>

#include "client/input.h"
#include "game/tiles.h"

namespace orvl {
class Client;

class Play {
 public:
  explicit Play(Client& c) : c_(c) {}

  // ---- the hand ----
  int WildTile = -1;        // TileCode of the wild tile, -1 until announced
  int WildIndicator = 0;    // the tile turned up to fix it (the spectator shows it)
  int CurrentDiscard = 0;   // TileCode of the last discard, 0 when none
  int CurrentDiscardImage = -1;
  int LastDiscarder = -1;   // ViewSeat
  int WinnerSeat = -1;      // ViewSeat of the first winner, -1 while none
  bool MayDiscard = false;
  bool DrawFromHead = true;        // false: the next single tile is a replacement from WallBack
  bool SkipDiscardFiling = false;  // after a gang the next draw files nothing
  int WallFront = 0;               // image of the next ordinary draw
  int WallBack = 0;                // image of the next replacement draw
  int DiceDoubling = 0, DiceMultiple = 0;
  TileCounts SeenCounts{};

  // ---- the turn ----
  bool MyTurn = false;
  bool ResponseSent = false;
  // 0 waiting; 1 a button was used; 2 an action or discard in progress; 3 played by the timer.
  int ActionState = 0;
  int OfferMask = 0;
  std::array<int, 5> ButtonState{};  // 2: offered by the last turn notice

  // Last-discard blink: remaining toggles and the image that blinked before.
  int BlinkCount = 0;
  int PrevBlinkImage = -1;

  // ---- tiles and hands ----
  // Sorts the first n concealed tiles of ViewSeat v (Green dragons first, then dots,
  // characters, bamboo, honours, ranks ascending), counts the Green dragons, redraws them.
  void SortHand(int v, int n);
  // The local concealed slot holding tile image `image`, or -1.
  int SlotOfImage(int image) const;
  bool IsInHand(int image) const { return SlotOfImage(image) >= 0; }
  // Moves WallBack one replacement draw on: stack by stack backwards, upper tile first.
  void AdvanceWallBack();

  // ---- instruction handlers, called by the dispatcher ----
  void OnHandStart();    // 4, after the dispatcher's own duties
  void OnDealBatch();    // 1
  void OnDiscard();      // 2
  void OnSingleTile();   // 5
  void OnTurnNotice();   // 6
  void OnClaim();        // 7
  void OnWildTile();     // 14
  void OnReveal();       // 15
  // Tiles dealt (12) or drawn (1) by a seat.
  void TakeTiles(int seat, std::span<const TileCode> tiles);

  // ---- the turn timer ----
  // One second of the turn countdown (the pump calls it while it runs).
  void TurnTimerTick();
  int TurnTimerRuns = 0;  // seconds counted so far, for observers
  // Stops the countdown and hides it; the next one starts from TurnSeconds.
  void StopTurnTimer();

  // ---- the local player's tiles ----
  void OnTileMouseDown(int image, MouseButton button);
  void OnTileHover(int image);
  // The right mouse button released over the table: the pass shortcut.
  void OnRightPass();

  // ---- frames sent ----
  void SendDiscard(TileCode t);
  void SendPass();
  // Lays slot s of the local row out as a gang of its own (a Green dragon, or a fourth tile
  // for an exposed peng): the meld holder slot is prepared and the claim sent.
  void SendSingleGang(int s);
  // The five action buttons greyed, disabled and hidden.
  void CloseActionPanel();

  // ---- the automatic player, when the turn timer runs out ----
  void TimeoutPlay();
  void RobotPlay();

 private:
  void ShowTimer(int x, int y);
  void FileWaitingDiscard(int drawer, bool single);
  void TakeLocal(int slot, std::span<const TileCode> tiles);
  void TakeOther(int v, int slot, std::span<const TileCode> tiles);
  // The local discard of slot s: the tile to the middle, the gap closed, the row sorted.
  void ThrowToMiddle(int image, TileCode t);
  void RegisterTileInput();

  Client& c_;
  bool tileInput_ = false;
};

}  // namespace orvl

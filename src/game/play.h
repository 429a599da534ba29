#pragma once
// Play state shared by the hand handlers, the action panel and the automatic player, and the
// player side's handlers of the game instructions.
#include <array>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include "game/tiles.h"
#include "link/link.h"
#include "platform/failure.h"
#include "platform/hand_cycle.h"
#include "platform/keys.h"
#include "platform/ports.h"
#include "platform/pump_task.h"
#include "platform/waits.h"
#include "sound/sound.h"
#include "state/hand_state.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"
#include "wire/frame.h"

namespace orvl {
class Results;

class Play {
 public:
  // A hand moves tiles, sends claims, plays sounds, colours the boards of a win, ends turns
  // by the timer and hides the window after too many timeouts; a dealer nobody sits at ends
  // the program.
  struct Deps {
    Ports ports;
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    TableState& st;
    HandState& hand;
    Link& link;
    Sound& sound;
    Results& results;
    Waits& waits;
    const Diagnostics& diagnostics;
    const bool& Replaying;
    std::function<void()> RestoreLobby;
    // Too many timeouts hide the client as F1 does.
    std::function<void()> hideAsF1;
    void Hold(double seconds) { waits.Hold(seconds); }
    [[noreturn]] void EndProgram(int code = 0) const { throw ProgramEnd{code}; }
    // The orderly exit: the reason reported, the lobby back, the end.
    [[noreturn]] void FailOrderly(const std::string& why) const {
      diagnostics.Report(why);
      RestoreLobby();
      EndProgram(1);
    }
    template <typename F>
    void BestEffort(F&& step) const {
      diagnostics.BestEffort(step);
    }
  };
  explicit Play(Deps deps) : c_(std::move(deps)) {}

  // ---- the hand (its shared values are the HandState's) ----
  bool MayDiscard = false;
  bool SkipDiscardFiling = false;  // after a gang the next draw files nothing

  // ---- the turn ----
  bool MyTurn = false;
  bool ResponseSent = false;
  // 0 waiting; 1 a button was used; 2 an action or discard in progress; 3 played by the timer.
  int ActionState = 0;
  int OfferMask = 0;
  std::array<int, 5> ButtonState{};  // 2: offered by the last turn notice

  // Last-discard blink: on from the first hand, remaining toggles; one step of it every few
  // pump ticks.
  PumpTask BlinkOn;
  int BlinkCount = 0;
  void BlinkStep();

  // ---- tiles and hands ----
  // Sorts the first n concealed tiles of ViewSeat v (Green dragons first, then dots,
  // characters, bamboo, honours, ranks ascending), counts the Green dragons, redraws them.
  void SortHand(int v, int n);
  // The local concealed slot holding tile image `image`, or -1.
  int SlotOfImage(int image) const;
  bool IsInHand(int image) const { return SlotOfImage(image) >= 0; }
  // Moves WallBack one replacement draw on: stack by stack backwards, upper tile first.
  void AdvanceWallBack();

  // ---- instruction handlers, called by the router ----
  void OnHandStart(const wire::Received& f);    // 4, after the between-hands duties
  void OnDealBatch(const wire::Received& f);    // 1
  void OnDiscard(const wire::Received& f);      // 2
  void OnSingleTile(const wire::Received& f);   // 5
  void OnTurnNotice(const wire::Received& f);   // 6
  void OnClaim(const wire::Received& f);        // 7
  void OnWildTile(const wire::Received& f);     // 14
  void OnRevealTiles(const wire::Received& f);  // 15, players and spectators
  // Tiles dealt (12) or drawn (1) by a seat.
  void TakeTiles(int seat, std::span<const TileCode> tiles);

  // ---- the turn timer ----
  // One second of the turn countdown (the pump calls it at each beat); seconds left on it.
  SecondBeat TurnBeat;
  int TurnCountdown = 0;
  void TurnTimerTick();
  int TurnTimerRuns = 0;  // seconds counted so far, for observers
  // Stops the countdown and hides it; the next one starts from TurnSeconds.
  void StopTurnTimer();
  // Stops the countdown where it stands, still shown (the settlement covers it).
  void HaltTurnCountdown() { TurnBeat.running = false; }

  // ---- the local player's tiles ----
  void OnTileMouseDown(int image, MouseButton button);
  void OnTileHover(int image);
  // The pointer at (x, y) over the felt: a raised tile it has left goes back into the row.
  void OnFeltHover(int x, int y);
  // The right-button pass: released over the table, or pressed on a tile image outside the
  // local row (then it neither needs nor changes an idle ActionState).
  void OnRightPass(bool fromTile = false);

  // ---- the action panel ----
  // Slots of the chi pairs (pair p in 2p, 2p + 1) and of the gang candidates; entries 0 (and
  // 1) hold what was finally sent.
  std::array<int, 6> ChiChoices{};
  std::array<int, 5> GangChoices{};
  int ChiChoiceCount = 0, GangChoiceCount = 0;
  void OnActionButton(int k);  // Operation(k): 0 chi, 1 peng, 2 gang, 3 hu, 4 pass
  void ShowChiChoices(TileCode discard);
  void OnChiChoice(int index);
  // Collects the gang candidates of OfferMask; sends at once when one (or, played by the
  // timer, the first) fits, else shows the pictures.
  void ShowGangChoices();
  void OnGangChoice(int index);

  // ---- claims announced ----
  // The tiles instruction 7 makes visible, counted for players and spectators alike.
  void CountClaimTiles(const wire::Received& f);
  // The claim bubble by seat m (1..3) and the claim word on it, both shown in front.
  void PlaceClaimBubble(int m);
  // Where meld slot n of seat m lies on the player side, in the seat's current tile size.
  table::Rect MeldRect(int m, int n) const;
  struct HiddenGang {
    int image = -1;  // -1 once turned over
    TileCode code = 0;
    int view = 0;
  };
  // Fourth tiles of the other players' concealed gangs, turned over by a click after a win.
  std::array<HiddenGang, 16> HiddenGangs{};
  int HiddenGangCount = 0;

  // ---- the end-of-hand reveal ----
  std::array<std::array<TileCode, 14>, 4> RevealedHands{};  // by ViewSeat 1..3, arrival order
  struct PeekTile {
    TileCode code = 0;
    int image = -1;  // wall position; -1 once shown
  };
  std::array<PeekTile, 5> WallPeek{};
  int WallPeekCount = 0;
  // A click on a tile image after a won hand: a hidden gang tile or a peeked wall tile.
  void OnRevealClick(int image);
  // The table reset's part: no discard allowed, the hand's values back to their start,
  // stacks, revealed hands and what we sent unanswered. The wall's building: gangs and peeks.
  void JoinHandCycle(HandCycle& cycle);
  void ResetHand();
  void ClearClaimRecords();
  void ClearPeeks();

  // ---- frames sent ----
  // The discard of local slot s; remembered until the server says which tile it took.
  void SendDiscard(int s);
  void SendPass();
  // Claims (0x2000 marks), each preparing the meld slots the announcement fills; a and b, s
  // are local slots. SendPeng without a pair of `tile` in the row sends nothing: false.
  void SendChi(int a, int b);
  bool SendPeng(TileCode tile);
  void SendExposedGang(int s);
  void SendConcealedGang(int s);
  // Lays slot s of the local row out as a gang of its own (a Green dragon, or a fourth tile
  // for an exposed peng): the meld holder slot is prepared and the claim sent.
  void SendSingleGang(int s);
  void SendWin();
  // The five action buttons greyed, disabled and hidden.
  void CloseActionPanel();

  // ---- the automatic player, when the turn timer runs out ----
  void TimeoutPlay();
  void RobotPlay();

  // A discard left the row and the server has not answered it yet.
  bool DiscardUnanswered() const { return discardSent_.image >= 0; }

 private:
  void TakeWallPeek(const wire::Received& f);
  void ShowTimer(int x, int y);
  void FileWaitingDiscard(int drawer, bool single);
  void TakeLocal(int slot, std::span<const TileCode> tiles);
  void TakeOther(int v, int slot, std::span<const TileCode> tiles);
  // The local discard of slot s: the tile to the middle, the gap closed, the row sorted.
  void TakeOutOfHand(int s);
  // Instruction 2 for the local seat: the echo of our discard, or one the server played for
  // us (we were away or too late), which may not be the tile we threw.
  void LocalDiscardAnnounced(TileCode tile);
  void ThrowToMiddle(int image, TileCode t);
  // A tile we threw that the server did not take goes back to the row.
  void ReturnThrownTile();
  // The server played our turn: nothing more goes out for it, and the panel, the choice
  // pictures and the clock come down.
  void TurnPlayedByServer();
  void RegisterTileInput();
  void RegisterPanelInput();
  // Action panel helpers.
  void GreyButtons();
  void HideButtons(std::initializer_list<int> ks);
  void RestartTimer(int seconds);
  void HideChoices();
  // Claim announcement pieces.
  void AnnounceClaim(int m, int sub, TileCode t3);
  void OtherChiPeng(int m, bool peng, const std::array<TileCode, 3>& t);
  void OtherGang(int m, bool concealed, TileCode t1);
  void SingleGangTile(int m, TileCode t3, int image);
  void LocalClaim(int sub, const std::array<TileCode, 3>& t);
  void LocalSingleGang(TileCode t3);
  // Whether instruction 7 for the local seat announces the claim this client sent.
  bool IsOurClaim(int sub, const std::array<TileCode, 3>& t) const;
  // A claim the server made for us: the meld slots prepared from its tiles, as sending does.
  void PrepareClaimForUs(int sub, const std::array<TileCode, 3>& t);
  // What sending a claim prepares in the local record (slots of the local row).
  void PrepareChi(int a, int b);
  bool PreparePeng(TileCode tile);
  void PrepareGang(int s, SlotState state);
  void PrepareSingleGang(int s);
  // Instruction 7 of the local seat with its values as they go on the wire.
  void SendClaim(int sub, const std::array<int, 3>& values);
  void AnnounceWin(int m);
  // Moves local slots [from, to] by `by` places; their images follow along the row.
  void ShiftLocal(int from, int to, int by);

  Deps c_;
  bool tileInput_ = false;
  // What the local seat last sent and the server has not announced yet: the discard (the
  // image left the row) and the claim (sub-code 0: none).
  struct {
    TileCode code = 0;
    int image = -1;
  } discardSent_;
  struct {
    int sub = 0;
    std::array<TileCode, 3> t{};
  } claimSent_;
};

}  // namespace orvl

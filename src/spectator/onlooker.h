#pragma once
// The spectator: a running table rebuilt from the server's snapshot (the header, the four
// players, the tiles of each seat), then its play followed from the watched player's side.
// The watched player's concealed tiles stay face down, and nothing a player sends is sent.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include <functional>

#include "game/play.h"
#include "platform/failure.h"
#include "platform/hand_cycle.h"
#include "platform/ports.h"
#include "platform/waits.h"
#include "results/results.h"
#include "sound/sound.h"
#include "state/hand_state.h"
#include "state/state.h"
#include "table/scene.h"
#include "table/view.h"
#include "wire/frame.h"
#include "wire/tilecode.h"

namespace orvl {

class Spectator {
 public:
  // The entry resets the table, seats the players from the profiles table entry kept and
  // rebuilds every hand record; the watched play drives the play state, the sounds and the
  // boards.
  struct Deps {
    table::Scene& scene;
    table::TableView& view;
    TableState& st;
    HandState& hand;
    Play& play;
    Sound& sound;
    Results& results;
    Window& window;
    Waits& waits;
    const std::array<std::array<std::uint8_t, 272>, 4>& SpectatorSlots;
    const Diagnostics& diagnostics;
    HandCycle& handCycle;
    // The table is up mid-hand: the players' pictures need not wait for the next hand.
    std::function<void()> TableUp;
    void Hold(double seconds) { waits.Hold(seconds); }
    template <typename F>
    void BestEffort(F&& step) const {
      diagnostics.BestEffort(step);
    }
  };
  explicit Spectator(Deps deps) : c_(std::move(deps)) {}

  // ---- entry ----
  void OnHeader(const wire::Received& f);    // 41
  void OnSnapshot(const wire::Received& f);  // 40
  // The fourth player-data frame is kept: seat the players around the watched one.
  void SeatWatchedTable();
  void MarkDealerAndWall();
  // Higher suit bit first (dots, characters, bamboo, honours), lower rank first in a suit.
  static void SortExposed(std::span<TileCode> list);
  void PlaceIndicator(int image);
  void FillDiscards();

  // ---- the watched play ----
  // The play's instructions as they arrive: a deal batch (1), a discard (2), a single tile
  // (5), a claim (7).
  void MirrorDealBatch(const wire::Received& f);
  void MirrorDiscard(const wire::Received& f);
  void MirrorSingleTile(const wire::Received& f);
  void MirrorClaim(const wire::Received& f);
  void OnSpectatorTiles(int seat, std::span<const TileCode> tiles);  // 1 (12 tiles), 5 (one)
  void OnSpectatorDiscard(int seat, TileCode tile);                  // 2
  void OnSpectatorClaim(int sub, int seat, TileCode t1, TileCode t2, TileCode t3);  // 7

  // The hand's records go with the table reset.
  void ResetHand();
  void JoinHandCycle(HandCycle& cycle);

  // ---- header state (instruction 41) ----
  int DealerSeat = 0;
  std::array<int, 2> ThrowSums{};
  int IndicatorTile = 0;

  // ---- snapshot state ----
  int SnapshotFrames = 0;
  int FrontCount = 0, BackCount = 0;
  int ImagesUsed = 0;
  std::array<int, 4> DiscardCount{};
  int IndicatorImage = -1;
  bool EnlargeDiscards = false;

 private:
  // The tile image the rebuilt table takes next: the images the wall's front gave out, then
  // those the replacement draws took from its back; -1 when none is left.
  int NextImage();
  bool Handed(int image) const;
  // The wall after the snapshot: WallBack moved by BackCount, the rest shown.
  void ShowRemainingWall();
  void SetAside(int v, bool green, TileCode t);
  void PlaceExposed(int v, std::span<const TileCode> list);
  void PlaceConcealed(int v, std::span<const TileCode> list);
  void RestackSides();
  // Tile image `image` to the front or the back of the table (no tile there: nothing).
  void Restack(int image, bool front);
  // The tile image of set-aside stack `row` of ViewSeat v.
  int Stack(int row, int v) const;
  // The size of seat v's meld and set-aside tiles.
  void SetMeldSize(int v);
  struct Place {
    int x, y;
  };
  // Where meld slot n of seat v lies, in the seat's current tile size.
  Place MeldPlace(int v, int n) const;
  // Where the entry lays meld slot n and concealed slot n of seat v: its side seats step
  // by 5, 10 and 17 whole pixels at either table scale.
  Place EntryMeldPlace(int v, int n) const;
  Place EntryHandPlace(int v, int n) const;
  void Lay(int v, int image, int sprite, Place at, int z);
  // Claims.
  void Announce(int v, int sub, TileCode t3);
  void TakeDiscardBack();
  void ChiPeng(int v, bool peng, const std::array<TileCode, 3>& t);
  void Gang(int v, bool concealed, const std::array<TileCode, 3>& t);
  void SingleGang(int v, TileCode t3);
  void RestackAfterClaim(int v, int sub);
  // The watched player's row keeps the codes of the hand it holds, whichever images leave.
  std::vector<TileCode> WatchedRowWithout(std::initializer_list<TileCode> gone);
  void SetWatchedRow(const std::vector<TileCode>& codes);

  Deps c_;
  std::vector<int> handed_;  // images handed out by this entry, in order
};

}  // namespace orvl

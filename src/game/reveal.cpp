// The end of a hand: the other players' concealed tiles laid open (instruction 15), the wall
// peek, and the clicks that turn hidden gang tiles and peeked wall tiles over.
#include "game/play.h"
#include "wire/views.h"

namespace orvl {
namespace {

constexpr int kWallImages = 136;

void SetOpenSizes(table::TableView& view) {
  constexpr double kW[4] = {48, 45, 36, 45}, kH[4] = {60, 35, 39, 35};
  for (std::size_t v = 0; v < 4; ++v) {
    view.TileW.at(v) = view.Scaled(kW[v]);
    view.TileH.at(v) = view.Scaled(kH[v]);
  }
}

}  // namespace

// Both steps run through the hand cycle: per-hand claim state is reset at ResetHandState, while
// hidden gangs and the wall peek are cleared only when the wall is built, so TakeWallPeek's
// once-per-hand guard sees a zero count again.
void Play::JoinHandCycle(HandCycle& cycle) {
  cycle.On(HandCycle::Phase::ResetHandState, [this] { ResetHand(); });
  cycle.On(HandCycle::Phase::BuildWall, [this] { ClearPeeks(); });
}

void Play::ResetHand() {
  MayDiscard = false;
  c_.hand.Reset();
  ClearClaimRecords();
}

void Play::ClearClaimRecords() {
  // Zeroing RevealedHands matters because OnRevealTiles appends after the first zero slot, so
  // leftovers from the previous hand would push new tiles further along.
  for (auto& row : c_.hand.GreenStacks) row.fill(0);
  for (auto& hand : RevealedHands) hand.fill(0);
  discardSent_ = {};
  claimSent_ = {};
}

void Play::ClearPeeks() {
  HiddenGangs = {};
  HiddenGangCount = 0;
  WallPeek = {};
  WallPeekCount = 0;
}

void Play::OnRevealTiles(const wire::Received& f) {
  auto& st = c_.st;
  auto& view = c_.view;
  auto& sc = c_.scene;
  // The tiles answer clicks from here on; a spectator who came in during this hand has seen
  // no hand start that would have made them do so.
  RegisterTileInput();
  SetOpenSizes(view);
  // View seat 0 is the local row; its tiles are never filled from a reveal frame.
  const int v = st.ViewSeat(f.seat);

  if (v != 0) {
    auto& p = st.custom.at(static_cast<std::size_t>(v));
    auto& hand = RevealedHands.at(static_cast<std::size_t>(v));
    std::size_t k = 0;
    while (k < hand.size() && hand.at(k) != 0) ++k;
    // Up to four tiles are taken, from value[3] down to value[0]; p.sum counts tiles still unknown
    // and stops the copy at zero.
    for (int i = 3; i >= 0 && p.sum > 0 && k < hand.size(); --i, ++k) {
      const auto t = static_cast<TileCode>(f.value.at(static_cast<std::size_t>(i)) & 0xFF);
      hand.at(k) = t;
      p.tiles.at(static_cast<std::size_t>(p.handStart) + k).code = t;
      --p.sum;
    }
  }

  bool allKnown = true;
  // Laying out waits until every other seat has no unknown tile left.
  for (int i = 1; i <= 3; ++i) allKnown = allKnown && st.custom.at(static_cast<std::size_t>(i)).sum <= 0;
  if (v != 0 && allKnown) {
    // The local row lies down where it stands; a spectator's is sorted first.
    c_.BestEffort([&] {
      auto& me = st.custom[0];
      if (st.IsSpectator) SortHand(0, me.sum);
      for (int i = me.handStart; i < me.handStart + me.sum; ++i) {
        const auto& slot = me.tiles.at(static_cast<std::size_t>(i));
        const auto e = view.TileImage(slot.image);
        if (e == table::kNoElem) continue;
        if (st.IsSpectator) {
          const auto r = sc[e].rect;
          // The row was face down: every tile turns up, moved by the sort or not.
          view.SetTileSprite(slot.image, table::FaceSprite(4, static_cast<TileCode>(slot.code)));
          sc.Place(e, {r.x, r.y, view.TileW[0], view.TileH[0]});
        } else {
          view.SetTileSprite(slot.image, table::FaceSprite(0, static_cast<TileCode>(slot.code)));
        }
      }
    });
    for (int i = 1; i <= 3; ++i) {
      c_.BestEffort([&] {
        auto& p = st.custom.at(static_cast<std::size_t>(i));
        const auto& hand = RevealedHands.at(static_cast<std::size_t>(i));
        int n = 0;
        while (n < static_cast<int>(hand.size()) && hand.at(static_cast<std::size_t>(n)) != 0) ++n;
        const bool winner = i == c_.hand.WinnerSeat;
        // Holding 3k+2 tiles means the winner drew the last one: 14 gives (14-2)%3 == 0, while 13
        // does not.
        const bool selfDrawn = n >= 2 && (n - 2) % 3 == 0;
        if (winner && selfDrawn) {
          // The self-drawn tile keeps its place apart, face up.
          const auto& drawn = p.tiles.at(static_cast<std::size_t>(p.handStart + n - 1));
          view.SetTileSprite(drawn.image, table::FaceSprite(i, static_cast<TileCode>(drawn.code)));
          SortHand(i, n - 1);
        } else {
          SortHand(i, n);
        }
        const int w = view.TileW.at(static_cast<std::size_t>(i)), h = view.TileH.at(static_cast<std::size_t>(i));
        for (int s = p.handStart; s < p.handStart + n; ++s) {
          const auto e = view.TileImage(p.tiles.at(static_cast<std::size_t>(s)).image);
          if (e == table::kNoElem) continue;
          const auto r = sc[e].rect;
          sc.Place(e, {r.x, r.y, w, h});
        }
        // Only a winner who took a discard goes on; everyone else is done here.
        if (!winner || selfDrawn) return;
        // Won on a discard: the discard lies beside the hand.
        view.SetTileSprite(c_.hand.CurrentDiscardImage,
                           table::FaceSprite(i, static_cast<TileCode>(c_.hand.CurrentDiscard)));
        const auto d = view.TileImage(c_.hand.CurrentDiscardImage);
        if (d == table::kNoElem) return;
        const auto last = view.TileImage(n > 0 ? p.tiles.at(static_cast<std::size_t>(p.handStart + n - 1)).image : -1);
        // With no tile element to lean on, the hand's origin stands in as the anchor.
        const auto r = last == table::kNoElem ? table::Rect{p.handX, p.handY, w, h} : sc[last].rect;
        const double s = view.s();
        // Each side offsets the discard differently; at s = 1, seat 1 puts it 5 left and h-13
        // below the last tile.
        if (i == 1) {
          sc.Place(d, {table::Round(r.x - 5 * s), table::Round(r.y + h - 13 * s), w, h});
          sc.BringToFront(d);
        } else if (i == 2) {
          sc.Place(d, {table::Round(p.handX - w * (p.handStart + n) - 5 * s), p.handY, w, h});
        } else {
          sc.Place(d, {table::Round(r.x - 5 * s), table::Round(r.y - h + 13 * s), w, h});
          sc.SendToBack(d);
        }
      });
    }
  }
  TakeWallPeek(f);
}

// The first reveal of the hand names the next tiles of the wall.
void Play::TakeWallPeek(const wire::Received& f) {
  // Only the first reveal of a hand fills the peek; ClearPeeks at wall building resets the count.
  if (WallPeekCount != 0) return;
  const auto next = frames::Reveal{f}.WallTiles();
  int count = 0;
  for (std::size_t k = 0; k < WallPeek.size(); ++k) {
    WallPeek.at(k) = {next.at(k), -1};
    // Count covers every nonzero code in the array, not just a leading run.
    count += WallPeek.at(k).code != 0;
  }
  WallPeekCount = count;
  if (count == 0) return;
  WallPeek[0].image = c_.hand.WallBack;
  // Odd WallBack takes (WallBack+133)%136 (5 gives 2), even takes the next image (4 gives 5).
  WallPeek[1].image = c_.hand.WallBack % 2 ? (c_.hand.WallBack + 133) % kWallImages
                                           : (c_.hand.WallBack + 1) % kWallImages;
  for (int k = 2; k < count; ++k)
    WallPeek.at(static_cast<std::size_t>(k)).image = (c_.hand.WallFront + k - 2) % kWallImages;
}

void Play::OnRevealClick(int image) {
  // Clicks count only once a winner seat from 0 to 3 is set.
  if (c_.hand.WinnerSeat < 0 || c_.hand.WinnerSeat > 3 || image < 0) return;
  auto& view = c_.view;
  auto& sc = c_.scene;
  for (int g = 0; g < HiddenGangCount && g < static_cast<int>(HiddenGangs.size()); ++g) {
    auto& gang = HiddenGangs.at(static_cast<std::size_t>(g));
    if (gang.image != image) continue;
    c_.BestEffort([&] { view.SetTileSprite(image, table::FaceSprite(gang.view, gang.code)); });
    // Setting the image to -1 makes a second click on the same tile match nothing.
    gang.image = -1;
    return;
  }
  int i = 0;
  while (i < WallPeekCount && i < static_cast<int>(WallPeek.size()) &&
         WallPeek.at(static_cast<std::size_t>(i)).image != image)
    ++i;
  if (i >= WallPeekCount || i >= static_cast<int>(WallPeek.size())) return;
  auto& peek = WallPeek.at(static_cast<std::size_t>(i));

  // A lower tile turned over: the upper tile of its stack, still standing, drops into its place.
  c_.BestEffort([&] {
    // Only odd images have a standing upper tile at image-1 to drop.
    if (image % 2 == 0) return;
    const bool upperStands =
        i >= 2
            ? WallPeek.at(static_cast<std::size_t>(i - 1)).image != -1 && image != c_.hand.WallFront
            : i == 1 && c_.hand.WallBack % 2 == 0 && WallPeek[0].image != -1;
    if (!upperStands) return;
    const auto upper = view.TileImage(image - 1), lower = view.TileImage(image);
    if (upper == table::kNoElem || lower == table::kNoElem) return;
    sc.Place(upper, sc[lower].rect);
    if (image - 1 >= 68 && image - 1 <= 101) sc.SendToBack(upper);
  });
  c_.BestEffort([&] {
    view.SetTileSprite(image, table::FaceSprite(0, peek.code));
    const double s = view.s();
    if (const auto e = view.TileImage(image); e != table::kNoElem) {
      // Turned tiles form a row; the third peek (i = 2) lands at x = 490*s.
      sc.Place(e, {table::Round((400 + 45 * i) * s), view.Scaled(340), view.Scaled(45), view.Scaled(60)});
      sc.BringToFront(e);
    }
  });
  // The tile is marked as shown, so later clicks on it are ignored.
  peek.image = -1;
}

}  // namespace orvl

// The watched play once the table stands: tiles into the hands, discards straight into
// their areas, claims laid out beside the claimer's hand. The watched player is drawn like
// the others, from its own side and face down.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "spectator/onlooker.h"
#include "wire/views.h"

namespace orvl {
namespace {

// Tile images are numbered from 0 to 135, and the wall's front index wraps at this count, so a
// front draw at image 135 moves WallFront back to 0.
constexpr int kWallImages = 136;
// The sprite the watched seat's concealed tiles are laid with. It equals 36 * v + 7 for seat 0,
// the same back the other seats get.
constexpr int kWatchedBack = 7;
// These are the claim kinds carried in the low byte of the claim frame's first value.
// OnSpectatorClaim matches them by equality, so a byte with several bits set matches no case and
// only gets the restack.
enum Sub {
  kChi = 4,
  kPeng = 8,
  kExposedGang = 16,
  kConcealedGang = 32,
  kSingleGang = 64,
  kHu = 128
};

}  // namespace

void Spectator::JoinHandCycle(HandCycle& cycle) {
  // The lambda captures this, so the Spectator must outlive the cycle it joins.
  cycle.On(HandCycle::Phase::ResetHandState, [this] { ResetHand(); });
}

void Spectator::ResetHand() {
  // Only the snapshot frame count and the turned-up tile are cleared. The other snapshot fields
  // keep their values until the next entry sets them.
  SnapshotFrames = 0;
  IndicatorImage = -1;
}

void Spectator::MirrorDealBatch(const wire::Received& f) {
  c_.sound.PlaySound("qupai.wav");
  OnSpectatorTiles(f.seat, frames::DealBatch{f}.Tiles());
}

void Spectator::MirrorDiscard(const wire::Received& f) {
  c_.sound.PlaySound("dapai.wav");
  OnSpectatorDiscard(f.seat, static_cast<TileCode>(f.value[3] & 0xFF));
}

void Spectator::MirrorSingleTile(const wire::Received& f) {
  // A one-element span marks the draw as single in OnSpectatorTiles. Only a single tile can come
  // from the wall's back.
  const std::array<TileCode, 1> tile{static_cast<TileCode>(f.value[3] & 0xFF)};
  OnSpectatorTiles(f.seat, tile);
}

void Spectator::MirrorClaim(const wire::Received& f) {
  auto tile = [&](int k) { return static_cast<TileCode>(f.value.at(static_cast<std::size_t>(k)) & 0xFF); };
  OnSpectatorClaim(f.value[0] & 0xFF, f.seat, tile(1), tile(2), tile(3));
}

void Spectator::OnSpectatorTiles(int seat, std::span<const TileCode> tiles) {
  auto& st = c_.st;
  auto& hand = c_.hand;
  auto& play = c_.play;
  auto& view = c_.view;
  const int v = st.ViewSeat(seat);
  auto& p = st.custom.at(static_cast<std::size_t>(v));
  view.SetHandSizes();
  // The first free slot after the seat's concealed tiles. The count is raised before any tile is
  // laid, so each tile k goes to slot n0 + k.
  const int n0 = p.handStart + p.sum;
  p.sum = static_cast<std::int16_t>(p.sum + static_cast<int>(tiles.size()));
  const bool single = tiles.size() == 1;
  // A single tile drawn while DrawFromHead is false is a replacement from the back. Gang and
  // SingleGang clear the flag, and the end of this method sets it again, so only the first single
  // tile after a gang is taken from the back.
  const bool fromBack = single && !hand.DrawFromHead;
  auto take = [&] {
    const int image = fromBack ? hand.WallBack : hand.WallFront;
    if (fromBack)
      play.AdvanceWallBack();
    else
      hand.WallFront = (hand.WallFront + 1) % kWallImages;
    // The turned-up tile is the next replacement: once drawn it is a hand tile like any.
    if (image == IndicatorImage) IndicatorImage = -1;
    return image;
  };

  if (v != 0) {
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      const int slot = n0 + static_cast<int>(k);
      const int image = take();
      // Other seats' faces are unknown, so the slot keeps code 0 and only the image.
      Slot(p, slot) = {SlotState::Concealed, 0, static_cast<std::int16_t>(image)};
      // A replacement of the right seat lands one step lower along its row.
      const auto r = view.HandTileRect(v, fromBack && v == 3 ? slot - 1 : slot);
      // The right seat lays its tiles at depth -1 and the others at depth 1.
      Lay(v, image, 36 * v + 7, {r.x, r.y}, v == 3 ? -1 : 1);
    }
    // A new tile of the left seat could cover the watched player's wild-tile stacks (GreenStacks
    // rows 4 to 7, column 0), so each stack that still has a picture is raised. At most four rows
    // are visited.
    if (v == 1) {
      const auto& me = st.custom[0];
      for (int r = 0; r < me.wildGangs && r < 4; ++r)
        if (const auto e = view.TileImage(hand.GreenStacks.at(static_cast<std::size_t>(4 + r))[0]);
            e != table::kNoElem)
          c_.scene.BringToFront(e);
    }
  } else {
    const int w = view.TileW[0];
    auto store = [&](int slot, TileCode t, int image, int apart) {
      // The watched seat keeps each tile's real code in its slot while the picture stays face
      // down.
      Slot(p, slot) = {SlotState::Concealed, t, static_cast<std::int16_t>(image)};
      Lay(0, image, kWatchedBack, {p.handX + w * slot + apart, p.handY}, 1);
    };
    if (!single) {
      for (std::size_t k = 0; k < tiles.size(); ++k)
        store(n0 + static_cast<int>(k), tiles[k], take(), 0);
    } else {
      const bool wild = hand.WildTile >= 1;
      // Before a front draw with a wild tile set, the existing row is moved back to its plain
      // spacing. This closes the half-tile gap the last single tile opened.
      if (!fromBack && wild) {
        for (int s = p.handStart; s < n0; ++s)
          if (const auto e = view.TileImage(Slot(p, s).image); e != table::kNoElem)
            c_.scene.Move(e, p.handX + w * s, p.handY);
      }
      // A replacement, or any single draw when a wild tile is set, sits half a tile apart. For
      // example, with w 40 and n0 13 it lands at handX + 520 + 20.
      store(n0, tiles[0], take(), fromBack || wild ? w / 2 : 0);
    }
  }
  hand.DrawFromHead = true;
}

void Spectator::OnSpectatorDiscard(int seat, TileCode tile) {
  auto& st = c_.st;
  auto& hand = c_.hand;
  const int v = st.ViewSeat(seat);
  // A bad seat throws before any state changes.
  if (v < 0 || v > 3) throw std::out_of_range("discarding seat");
  hand.CurrentDiscard = tile;
  // A zero code still overwrites CurrentDiscard, so the current discard becomes empty and nothing
  // moves.
  if (tile == 0) return;  // nothing was discarded
  // A code that names no tile still takes a tile from the hand, so that the seat keeps the
  // server's count; its face is unknown, so it lies face down.
  const bool known = IsValidTile(tile);
  if (known) c_.BestEffort([&] { c_.sound.PlayVoice(v, VoiceDigits(tile) + ".wav"); });

  int image = -1;
  std::vector<TileCode> keep;
  // If this block fails (for example, with no concealed tile), image stays -1 and the discard is
  // dropped at the check below.
  c_.BestEffort([&] {
    hand.LastDiscarder = v;
    auto& p = st.custom.at(static_cast<std::size_t>(v));
    if (p.sum < 1) throw std::out_of_range("no concealed tile to discard");
    // The codes are taken before the image moves, so the list still holds the discarded tile and
    // loses exactly one copy of it.
    if (v == 0) keep = WatchedRowWithout({tile});
    // The picture that leaves is always the last concealed slot, whatever its code. The watched
    // row's codes are then rewritten so the remaining slots match the hand.
    image = Slot(p, p.handStart + p.sum - 1).image;
    hand.CurrentDiscardImage = image;
    c_.view.SetTileSprite(image, known ? table::FaceSprite(v, tile) : 36 * v + 8);
  });
  if (image < 0) return;
  c_.BestEffort([&] { c_.view.SpectatorDiscard(v, image, EnlargeDiscards); });
  if (v == 0) c_.BestEffort([&] { SetWatchedRow(keep); });
  c_.BestEffort([&] {
    // After a discard, the turned-up tile is raised again so the new discard does not cover it
    // while it still lies on the table.
    if (const auto e = c_.view.TileImage(IndicatorImage); e != table::kNoElem)
      c_.scene.BringToFront(e);
  });
}

void Spectator::OnSpectatorClaim(int sub, int seat, TileCode t1, TileCode t2, TileCode t3) {
  const int v = c_.st.ViewSeat(seat);
  const std::array<TileCode, 3> t{t1, t2, t3};
  // Only other seats are announced, because Announce indexes Speak by v - 1.
  if (v >= 1 && EnlargeDiscards) Announce(v, sub, t3);
  switch (sub) {
    case kChi:
      ChiPeng(v, false, t);
      break;
    case kPeng:
      ChiPeng(v, true, t);
      break;
    case kExposedGang:
      Gang(v, false, t);
      break;
    case kConcealedGang:
      Gang(v, true, t);
      break;
    case kSingleGang:
      SingleGang(v, t3);
      break;
    case kHu: {
      auto& hand = c_.hand;
      // Only the first hu of a hand sets the win colours and the winner.
      if (hand.WinnerSeat >= 0) break;
      c_.results.WinColours(v);
      hand.WinnerSeat = v;
      break;
    }
    default:
      break;
  }
  // Every claim, including an unknown one, ends with the side seats restacked.
  RestackAfterClaim(v, sub);
}

// The bubble and word by the claimer, its voice, and two seconds in which nothing else runs.
void Spectator::Announce(int v, int sub, TileCode t3) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  // Every claim kind in Sub is above 1, so each known claim places a bubble.
  if (sub > 1) c_.play.PlaceClaimBubble(v);
  int word = -1;
  // Exposed gangs, concealed gangs and plain single gangs keep this default voice.
  const char* tail = "03.wav";
  switch (sub) {
    case kChi:
      word = 0, tail = "01.wav";
      break;
    case kPeng:
      word = 1, tail = "02.wav";
      break;
    case kExposedGang:
      word = 2;
      break;
    case kConcealedGang:
      word = 3;
      break;
    case kSingleGang:
      if (t3 == kGreenDragon)
        word = 4, tail = "04.wav";
      else if (IsValidTile(t3) && t3 == c_.hand.WildTile)
        word = 5, tail = "05.wav";
      else
        word = 6;
      break;
    case kHu:
      word = 7, tail = "09.wav";
      break;
    default:
      break;
  }
  if (word >= 0) {
    view.LoadResourceImage(table::ImageIds::At(view.ids.WordsIds, word), view.Words);
    c_.BestEffort([&] { c_.sound.PlayVoice(v, tail); });
  } else {
    // An unknown claim shows no word.
    sc.Hide(view.Words);
  }
  c_.window.SceneChanged();
  // The scene is redrawn before the hold, so the bubble stays visible for the two seconds.
  c_.Hold(2);
  sc.Hide(view.Speak.at(static_cast<std::size_t>(v - 1)));
  sc.Hide(view.Words);
}

// A chi, a peng or an exposed gang takes the discard back out of its discarder's area.
void Spectator::TakeDiscardBack() {
  const int d = c_.hand.LastDiscarder;
  // Before any discard, LastDiscarder is outside 0 to 3 and nothing is taken back.
  if (d < 0 || d > 3) return;
  auto& view = c_.view;
  auto& p = c_.st.custom[static_cast<std::size_t>(d)];
  // The discarder's next discard goes to where the claimed one lay.
  p.discardX = static_cast<std::int16_t>(view.LastDiscardX);
  p.discardY = static_cast<std::int16_t>(view.LastDiscardY);
  // The right seat's count does not drop below zero.
  if (d == 3 && view.RightDiscardCount > 0) --view.RightDiscardCount;
}

void Spectator::ChiPeng(int v, bool peng, const std::array<TileCode, 3>& t) {
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  auto& view = c_.view;
  TakeDiscardBack();
  std::vector<TileCode> keep;
  // The two tiles from the watched hand are removed from the codes before the slots change.
  if (v == 0) keep = WatchedRowWithout({t[0], t[1]});
  const int hs = p.handStart, me = p.meldEnd;
  TakeChiPengSlots(p, peng, t, c_.hand.CurrentDiscardImage);
  // The hand now starts three slots later, past the new meld.
  p.handStart = static_cast<std::int16_t>(hs + 3);

  SetMeldSize(v);
  // The meld fills slots meldEnd - 2 to meldEnd. Its depth is 0 for the top seat, -1 for the right
  // seat and 1 otherwise.
  for (int k = 0; k < 3; ++k) {
    const int slot = me - 2 + k;
    Lay(v, Slot(p, slot).image, table::FaceSprite(v, t.at(static_cast<std::size_t>(k))),
        MeldPlace(v, slot),
        v == 2   ? 0
        : v == 3 ? -1
                 : 1);
  }
  p.meldEnd = static_cast<std::int16_t>(me + 3);

  if (v == 0) {
    SetWatchedRow(keep);
    return;
  }
  // The concealed image that moved to the end of the row goes to that slot's place along
  // the row (in the hand's size; the other coordinate stays).
  const int n = p.handStart + p.sum - 1;
  const auto e = view.TileImage(Slot(p, n).image);
  // SetMeldSize changed the seat's tile size, so the hand size is set again before HandTileRect.
  // Otherwise the rect would be in the meld size.
  view.SetHandSize(v);
  if (e == table::kNoElem) return;
  const auto to = view.HandTileRect(v, n);
  const auto r = c_.scene[e].rect;
  // The top seat's row runs across, so only x changes. The side seats' rows run down, so only y
  // changes.
  if (v == 2)
    c_.scene.Move(e, to.x, r.y);
  else
    c_.scene.Move(e, r.x, to.y);
}

void Spectator::Gang(int v, bool concealed, const std::array<TileCode, 3>& t) {
  auto& hand = c_.hand;
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  // The next single tile is a replacement from the wall's back.
  hand.DrawFromHead = false;
  if (!concealed) TakeDiscardBack();
  std::vector<TileCode> keep;
  if (v == 0)
    keep = concealed ? WatchedRowWithout({t[2], t[2], t[2], t[2]})
                     : WatchedRowWithout({t[2], t[2], t[2]});
  const int hs = p.handStart, me = p.meldEnd;
  // The three slots are copied first and then written in reverse, so slot hs lands at meldEnd. The
  // copy keeps the reads intact where the two ranges share slots.
  const std::array<TileSlot, 3> row{Slot(p, hs), Slot(p, hs + 1), Slot(p, hs + 2)};
  for (int k = 0; k < 3; ++k) Slot(p, me - k) = row.at(static_cast<std::size_t>(k));
  int fourth = hand.CurrentDiscardImage;
  if (concealed) {
    // A concealed gang's fourth is the last concealed tile, read before the count drops. It
    // becomes the current discard image.
    fourth = Slot(p, hs + p.sum - 1).image;
    hand.CurrentDiscardImage = fourth;
  }
  p.sum = static_cast<std::int16_t>(p.sum - 3);
  p.handStart = static_cast<std::int16_t>(hs + 3);
  SetMeldSize(v);

  const double s = c_.view.s();
  const int lyingBack = 36 * v + 8;
  for (int k = 0; k < 3; ++k) {
    const int slot = me - 2 + k;
    // The watched seat shows all three tiles as the gang tile. Other seats show their concealed
    // gangs lying face down.
    const int sprite = v == 0 || !concealed
                           ? table::FaceSprite(v, t.at(static_cast<std::size_t>(v == 0 ? 2 : k)))
                           : lyingBack;
    Lay(v, Slot(p, slot).image, sprite, MeldPlace(v, slot), v == 1 ? 1 : v == 3 ? -1 : 0);
  }
  // The fourth lies on the middle tile.
  auto at = MeldPlace(v, me - 1);
  // The fourth sits 18 * s above the middle tile. For example, with s = 1 and handY 100, it sits
  // at y 82 for the watched seat.
  if (v == 2)
    at = {p.handX - c_.view.TileW[2] * (me - 1), table::Round(p.handY - 18 * s)};
  else if (v == 0)
    at.y = table::Round(p.handY - 18 * s);
  else
    at.y = table::Round(at.y - 18 * s);
  Lay(v, fourth, v != 0 && concealed ? lyingBack : table::FaceSprite(v, t[2]), at, 1);
  // A concealed gang also takes the fourth from the concealed count.
  if (concealed) --p.sum;
  p.meldEnd = static_cast<std::int16_t>(me + 3);
  if (v == 0) SetWatchedRow(keep);
}

// A tile laid out alone: the Green dragon and the wild tile on their columns beside the
// hand, any other tile as the fourth of the claimer's peng of it.
void Spectator::SingleGang(int v, TileCode t3) {
  using table::Round;
  auto& hand = c_.hand;
  auto& view = c_.view;
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  hand.DrawFromHead = false;
  std::vector<TileCode> keep;
  if (v == 0) keep = WatchedRowWithout({t3});
  const int me = p.meldEnd;
  // The last concealed tile moves to slot meldEnd - 2, and meldEnd itself does not change.
  Slot(p, me - 2) = Slot(p, p.handStart + p.sum - 1);
  const int image = Slot(p, me - 2).image;
  SetMeldSize(v);
  p.sum = static_cast<std::int16_t>(p.sum - 1);
  if (v == 0) SetWatchedRow(keep);
  // As on the player side, the gang tile is the one a robbing win would take.
  hand.CurrentDiscardImage = image;
  hand.CurrentDiscard = t3;
  // The first Green dragon gang also keeps a copy in slot 0. The left seat's restack tests that
  // slot.
  if (t3 == kGreenDragon && p.greenGangs == 0) Slot(p, 0) = Slot(p, me - 2);

  const double s = view.s();
  const int w = view.TileW.at(static_cast<std::size_t>(v)),
            h = view.TileH.at(static_cast<std::size_t>(v));
  const int g = p.greenGangs, wg = p.wildGangs;
  auto stack = [&](int row) {
    // The top seat's stacks are not recorded in GreenStacks.
    if (v != 2)
      hand.GreenStacks.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(v)) = image;
  };
  Place at{};
  int z = 1;
  constexpr auto kWatched = table::TableView::GangTable::Watched;
  if (t3 == kGreenDragon) {
    const auto r = view.GreenStackSpot(kWatched, v, p.handX, p.handY, g);
    at = {r.x, r.y};
    // The left seat's column goes to the back once it is laid.
    if (v == 1) z = -1;
    stack(g);
    ++p.greenGangs;
  } else if (IsValidTile(t3) && t3 == hand.WildTile) {
    const auto r = view.SideColumnSpot(kWatched, v, p.handX, p.handY, wg);
    at = {r.x, r.y};
    if (v == 1) z = -1;
    stack(4 + wg);
    ++p.wildGangs;
  } else {
    // The watched player's triples start one slot earlier than the others'.
    int i = -1;
    // The search visits triples up to meldEnd - 5 and takes the first peng of t3. For example, the
    // watched seat checks slots 1, 4, 7 and onward.
    for (int k = v == 0 ? 1 : 2; k <= me - 5 && i < 0; k += 3)
      if (Slot(p, k).state == SlotState::PengMeld && CodeAt(p, k) == t3) i = k;
    if (i < 0) {
      // No peng to lay it on: it keeps its place and picture, in the meld size, in front.
      if (const auto e = view.TileImage(image); e != table::kNoElem) {
        // This path leaves the concealed count already lowered and the slot already overwritten.
        c_.scene.Place(e, {c_.scene[e].rect.x, c_.scene[e].rect.y, w, h});
        c_.scene.BringToFront(e);
      }
      return;
    }
    switch (v) {
      case 0:
        // For example, with s = 1, w = 40 and i = 1, x is handX + 38 * 2 = handX + 76.
        at = {Round(p.handX + (w - 2 * s) * (i + 1)), Round(p.handY - 18 * s)};
        break;
      case 1:
        at = {Round(p.handX - 5 * s * (i + 1)), Round(p.handY + (h - 17 * s) * (i + 1) - 17 * s)};
        break;
      case 2:
        at = {p.handX - w * (i + 1), Round(p.handY - 18 * s)};
        break;
      default: {
        const auto e = view.TileImage(Slot(p, i + 1).image);
        // The right seat aligns with the tile at slot i + 1 when it is shown, and falls back to a
        // computed x otherwise.
        const int x =
            e == table::kNoElem ? Round(p.handX - 5 * s * (i + 1) - 10 * s) : c_.scene[e].rect.x;
        at = {x, Round(p.handY - (h - 17 * s) * (i + 1) - 17 * s)};
        break;
      }
    }
  }
  Lay(v, image, table::FaceSprite(v, t3), at, 1);
  if (z < 0) Restack(image, false);
}

void Spectator::RestackAfterClaim(int v, int sub) {
  auto& sc = c_.scene;
  auto& view = c_.view;
  const auto z = [this](int image, bool front) { Restack(image, front); };
  const auto stack = [this](int row, int seat) { return Stack(row, seat); };
  auto row = [&](int seat, bool front) {
    const auto& p = c_.st.custom.at(static_cast<std::size_t>(seat));
    for (int i = p.handStart; i < p.handStart + p.sum; ++i) {
      const int image = p.tiles.at(static_cast<std::size_t>(i)).image;
      const auto e = view.TileImage(image);
      if (e == table::kNoElem) continue;
      // Each concealed tile of the side seats is hidden and shown again. Then the left seat's
      // tiles go to the front and the right seat's to the back.
      sc.Hide(e);
      sc.Show(e);
      z(image, front);
    }
  };
  row(1, true);
  row(3, false);
  if (sub != kSingleGang) return;
  if (v == 1) {
    const auto& p = c_.st.custom[1];
    if (p.tiles[1].image >= 0) z(p.tiles[1].image, false);
    // The left seat's wild stacks start at row 5. For example, with wildGangs 2 only row 5 is
    // visited.
    for (int r = 5; r <= 3 + p.wildGangs; ++r) z(stack(r, 1), true);
    if (p.tiles[0].image >= 0) {
      for (int r = 0; r < p.greenGangs; ++r) z(stack(r, 1), false);
      // Rows from wildGangs up to greenGangs - 1 go back to the front after all green rows went
      // back.
      for (int r = p.wildGangs; r < p.greenGangs; ++r) z(stack(r, 1), true);
    }
  } else if (v == 3) {
    const auto& p = c_.st.custom[3];
    // The right seat's wild and green stacks all go to the front.
    for (int r = 4; r <= 3 + p.wildGangs; ++r) z(stack(r, 3), true);
    for (int r = 0; r < p.greenGangs; ++r) z(stack(r, 3), true);
  }
}

std::vector<TileCode> Spectator::WatchedRowWithout(std::initializer_list<TileCode> gone) {
  const auto& me = c_.st.custom[0];
  std::vector<TileCode> row;
  for (int i = me.handStart; i < me.handStart + me.sum; ++i) row.push_back(CodeAt(me, i));
  // Each code removes one copy, so duplicates in gone remove several copies. A code not in the
  // row, such as an unknown discard, removes nothing.
  for (TileCode t : gone)
    if (auto it = std::find(row.begin(), row.end(), t); it != row.end()) row.erase(it);
  return row;
}

void Spectator::SetWatchedRow(const std::vector<TileCode>& codes) {
  auto& me = c_.st.custom[0];
  // At most the concealed count is written, and nothing is written when the count is zero or
  // below. If codes is shorter, the trailing slots keep their old codes. Only codes change and
  // images stay.
  const std::size_t n =
      std::min<std::size_t>(codes.size(), me.sum > 0 ? static_cast<std::size_t>(me.sum) : 0);
  for (std::size_t k = 0; k < n; ++k) Slot(me, me.handStart + static_cast<int>(k)).code = codes[k];
}

}  // namespace orvl

// Tile geometry: the wall, the concealed rows and the discard areas of the four seats.
#include <cstdlib>
#include <stdexcept>

#include "table/view.h"

namespace orvl::table {
namespace {

struct Size {
  double w, h;
};
// By ViewSeat: 0 bottom (local), 1 left, 2 top, 3 right.
constexpr Size kWallSize[4] = {{36, 50}, {48, 35}, {30, 36}, {48, 35}};
constexpr Size kHandSize[4] = {{48, 78}, {35, 66}, {36, 50}, {35, 66}};

// Turns a view seat into an array index and throws std::out_of_range outside 0..3, so every
// per-seat size lookup below is checked.
std::size_t Seat(int v) {
  if (v < 0 || v > 3) throw std::out_of_range("seat");
  return static_cast<std::size_t>(v);
}

}  // namespace

// TileW/TileH hold one current size per seat; the wall, discard and hand helpers overwrite them,
// so callers set the right size before placing tiles.
void TableView::SetWallSizes() {
  for (int v = 0; v < 4; ++v) {
    TileW[Seat(v)] = Scaled(kWallSize[v].w);
    TileH[Seat(v)] = Scaled(kWallSize[v].h);
  }
}

// Discards use the same per-seat sizes as the wall.
void TableView::SetDiscardSize(int v) {
  TileW[Seat(v)] = Scaled(kWallSize[Seat(v)].w);
  TileH[Seat(v)] = Scaled(kWallSize[Seat(v)].h);
}

void TableView::SetHandSize(int v) {
  TileW[Seat(v)] = Scaled(kHandSize[Seat(v)].w);
  TileH[Seat(v)] = Scaled(kHandSize[Seat(v)].h);
}

void TableView::SetHandSizes() {
  for (int v = 0; v < 4; ++v) SetHandSize(v);
}

void TableView::LayoutWall() {
  auto& sc = c_.scene;
  SetWallSizes();
  const double k1 = s();
  auto place = [&](int image, int x, int y, int v) {
    sc.Place(TileImage(image), {x, y, TileW[Seat(v)], TileH[Seat(v)]});
  };
  // Wall 0 runs leftwards from the bottom right; upper tiles cover the lower ones.
  int x = Scaled(809);
  // Even image 2k is the upper tile of stack k, odd 2k+1 the lower one 22 design units down. x
  // steps left one tile width per stack: at scale 1 stack 16 sits at 809 - 16*36 = 233.
  for (int k = 0; k < 17; ++k, x -= TileW[0]) {
    place(2 * k, x, Scaled(476), 0);
    place(2 * k + 1, x, Round((476 + 22) * k1), 0);
    sc.BringToFront(TileImage(2 * k));
    sc.SendToBack(TileImage(2 * k + 1));
  }
  // Images 0 and 2 are raised again after the loop, above the stacks raised after them.
  sc.BringToFront(TileImage(0));
  sc.BringToFront(TileImage(2));
  // Wall 1 climbs the left side; nearer stacks cover farther ones.
  for (int k = 0; k < 17; ++k) {
    // Each stack moves 4 right and 15 up; at scale 1 stack 16 is at (228, 236), with its lower
    // image 20 below.
    const double ux = (164 + 4 * k) * k1, uy = (476 - 15 * k) * k1;
    place(34 + 2 * k, Round(ux), Round(uy), 1);
    place(35 + 2 * k, Round(ux), Round(uy + 20 * k1), 1);
  }
  // Raising from 67 down to 34 leaves 34 on top, so the nearer, lower-numbered stacks cover the
  // farther ones.
  for (int i = 67; i >= 34; --i) sc.BringToFront(TileImage(i));
  // Wall 2 runs rightwards along the top.
  x = Scaled(236);
  // x steps right by TileW[2]; at scale 1 that is 30, so stack 16 sits at 236 + 480 = 716, with
  // its lower image 16 design units down.
  for (int k = 0; k < 17; ++k, x += TileW[2]) {
    place(68 + 2 * k, x, Scaled(192), 2);
    place(69 + 2 * k, x, Round((192 + 16) * k1), 2);
    sc.BringToFront(TileImage(68 + 2 * k));
    sc.SendToBack(TileImage(69 + 2 * k));
  }
  // The lower images of the first two stacks are sent to the back once more after the loop.
  sc.SendToBack(TileImage(69));
  sc.SendToBack(TileImage(71));
  // Wall 3 descends the right side, each stack over the previous one.
  for (int k = 0; k < 17; ++k) {
    // Each stack moves 4 right and 15 down; raising the lower image before the upper keeps the
    // upper above it and both above earlier stacks.
    const double ux = (748 + 4 * k) * k1, uy = (192 + 15 * k) * k1;
    place(102 + 2 * k, Round(ux), Round(uy), 3);
    place(103 + 2 * k, Round(ux), Round(uy + 20 * k1), 3);
    sc.BringToFront(TileImage(103 + 2 * k));
    sc.BringToFront(TileImage(102 + 2 * k));
  }
}

// Slot n's rectangle: the bottom seat runs right and the top seat left by one width per tile,
// while the side seats step half a width along y and 5 scaled units across. E.g. seat 1 at scale 1
// with w 35 and n 2 gives (handX - 10, handY + 35); seat 3 counts from n + 1 and moves up.
Rect TableView::HandTileRect(int v, int n) const {
  const auto& p = c_.st.custom[Seat(v)];
  const double k1 = s();
  const int w = TileW[Seat(v)], h = TileH[Seat(v)];
  switch (v) {
    case 0: return {p.handX + w * n, p.handY, w, h};
    case 1: return {Round(p.handX - 5 * k1 * n), Round(p.handY + w * n / 2.0), w, h};
    case 2: return {p.handX - w * n, p.handY, w, h};
    default:
      return {Round(p.handX - 5 * k1 * (n + 1)), Round(p.handY - w * (n + 1) / 2.0), w, h};
  }
}

void TableView::PlaceHandTile(int v, int n) {
  // at throws for n past the slot array; a slot image of -1 gives kNoElem and the slot is skipped.
  const auto& slot = c_.st.custom[Seat(v)].tiles.at(static_cast<std::size_t>(n));
  const ElemId e = TileImage(slot.image);
  if (e == kNoElem) return;
  c_.scene.Place(e, HandTileRect(v, n));
  int sprite = 36 * v + 7;
  // Only the local seat shows the tile's face; the other seats get one sprite per seat.
  if (v == 0) {
    const int face = FaceSprite(4, slot.code);
    sprite = face >= 0 ? face : 36 * 4 + 7;
  }
  SetTileSprite(slot.image, sprite);
  // The right seat's tiles go to the back, just above the backdrop; the others go to the front.
  if (v == 3)
    c_.scene.SendToBack(e);
  else
    c_.scene.BringToFront(e);
}

void TableView::PlaceCentred(int image, int w, int h) {
  const ElemId e = TileImage(image);
  if (e == kNoElem) return;
  const auto& g = c_.geometry;
  // Centres a w by h rectangle on the table, e.g. tableW 1024 and w 40 give x 492.
  c_.scene.Place(e, {Round((g.tableW - w) / 2.0), Round((g.tableH - h) / 2.0), w, h});
}

void TableView::FileDiscard(int v, int image) {
  const ElemId e = TileImage(image);
  auto& p = c_.st.custom[Seat(v)];
  // The discard size is set before the kNoElem check, so TileW/TileH change even when there is no
  // image to place.
  SetDiscardSize(v);
  if (e == kNoElem) return;
  c_.scene.Place(e, {p.discardX, p.discardY, TileW[Seat(v)], TileH[Seat(v)]});
  if (v == 0 || v == 3)
    c_.scene.SendToBack(e);
  else
    c_.scene.BringToFront(e);
  // LastDiscardX/Y keep where this tile landed, before the cursor moves on.
  LastDiscardX = p.discardX;
  LastDiscardY = p.discardY;
  AdvanceDiscard(v);
  if (v == 3) RestackRightDiscards(image);
}

// Moves the seat's discard cursor one tile on; after eight it starts the next row/column.
void TableView::AdvanceDiscard(int v) {
  auto& p = c_.st.custom[Seat(v)];
  const double k1 = s();
  const int w = TileW[Seat(v)], h = TileH[Seat(v)];
  int x = p.discardX, y = p.discardY;
  // A row ends once the cursor is eight steps from the row start; a zero step never ends one. Seat
  // 0 at scale 1 with w 36 and h 50: after the eighth tile x is row start + 288, so x goes back to
  // the row start and y moves up by 50 - 18 = 32.
  auto full = [](int distance, int step) { return step != 0 && std::abs(distance) == 8 * std::abs(step); };
  switch (v) {
    case 0:
      x += w;
      if (full(x - p.discardRowX, w)) {
        x = p.discardRowX;
        y = Round(y - h + 18 * k1);
      }
      break;
    case 1:
      // The left seat steps down by h - 17 scaled units and 5 unscaled units left; a full column
      // jumps right by w + 40 - 5 scaled units.
      y = Round(y + h - 17 * k1);
      x -= 5;
      if (full(y - p.discardRowY, Round(h - 17 * k1))) {
        y = p.discardRowY;
        x = Round(x + w + 40 - 5 * k1);
      }
      break;
    case 2:
      // Mirrors seat 0: leftwards, and a full row moves down by h - 14 scaled units.
      x -= w;
      if (full(p.discardRowX - x, w)) {
        x = p.discardRowX;
        y = Round(y + h - 14 * k1);
      }
      break;
    default:
      y = Round(y - h + 17 * k1);
      x -= 5;
      if (full(p.discardRowY - y, Round(h - 17 * k1))) {
        y = p.discardRowY;
        x = Round(x - w + 40 + 5 * k1);
      }
      break;
  }
  p.discardX = static_cast<std::int16_t>(x);
  p.discardY = static_cast<std::int16_t>(y);
}

// Within a column of the right seat the earlier (lower) tile covers the later one.
void TableView::RestackRightDiscards(int image) {
  // The image is recorded only while room remains; beyond kRightDiscards the count stops growing.
  if (RightDiscardCount < kRightDiscards) RightDiscards[static_cast<std::size_t>(RightDiscardCount++)] = image;
  const int k = RightDiscardCount;
  auto front = [&](int from, int to) {
    for (int i = from; i >= to; --i) {
      const ElemId e = TileImage(RightDiscards[static_cast<std::size_t>(i)]);
      if (e != kNoElem) c_.scene.BringToFront(e);
    }
  };
  // The current column is raised from newest to oldest, so the oldest ends on top: with 10
  // discards, images 9 then 8 are raised. Past 16 the second column is raised again before the
  // third.
  if (k <= 8) {
    front(k - 1, 0);
  } else if (k <= 16) {
    front(k - 1, 8);
  } else {
    front(15, 8);
    front(k - 1, 16);
  }
}

void TableView::SpectatorDiscard(int v, int image, bool enlargeFirst) {
  SetDiscardSize(v);
  const ElemId e = TileImage(image);
  // When asked, the tile is first shown at 1.2 times its discard size in the table centre and held
  // for a second.
  if (enlargeFirst && e != kNoElem) {
    PlaceCentred(image, Round(1.2 * TileW[Seat(v)]), Round(1.2 * TileH[Seat(v)]));
    if (v == 0 || v == 3)
      c_.scene.SendToBack(e);
    else
      c_.scene.BringToFront(e);
    c_.window.SceneChanged();
    c_.waits.Hold(1.0);
  }
  FileDiscard(v, image);
  // The seat is left at its hand size after the discard is filed.
  SetHandSize(v);
  // The override is applied after SetHandSize, which would otherwise set it back.
  if (v == 2) TileW[2] = Scaled(37);  // the opposite seat's row is a little wider after a discard
  // The seat's sum drops by one for each discard.
  --c_.st.custom[Seat(v)].sum;
}

Rect TableView::GreenStackSpot(GangTable table, int v, int handX, int handY, int row) const {
  const double k = s();
  const bool played = table == GangTable::Played;
  // Each row lifts the rectangle 18 scaled units: at scale 1, row 2 is 36 above handY.
  Rect r{handX, Round(handY - 18 * k * row), TileW.at(static_cast<std::size_t>(v)),
         TileH.at(static_cast<std::size_t>(v))};
  switch (v) {
    case 0:
      // The local player's row stands lower than a watched player's.
      if (played) r.y = Round(handY - 18 * k * row + 29 * k);
      break;
    case 1:
      if (played) r.y = Round(handY - 17 * k * row);
      break;
    case 3:
      // Played: a quarter of the left seat's hand height, what its size holds after any draw.
      r.x = played ? handX - Scaled(66) / 4 : Round(handX - 10 * k);
      if (played) r.y = Round(handY - 17 * k * row);
      break;
    default:
      break;
  }
  return r;
}

Rect TableView::SideColumnSpot(GangTable table, int v, int handX, int handY, int row) const {
  const double k = s();
  const int w = TileW.at(static_cast<std::size_t>(v)), h = TileH.at(static_cast<std::size_t>(v));
  switch (v) {
    case 0:
      // Played: one tile width right of the hand, 29 scaled units lower, lifting 18 per row;
      // otherwise 2 unscaled pixels left of one width.
      return table == GangTable::Played
                 ? Rect{Round(handX + w - 2 * k), Round(handY + 29 * k - 18 * k * row), w, h}
                 : Rect{handX + w - 2, Round(handY - 18 * k * row), w, h};
    case 1:
      return {Round(handX - 5 * k), Round(handY + h - 17 * k - 18 * k * row), w, h};
    case 2:
      return {handX - w, Round(handY - 18 * k * row), w, h};
    default:
      // The 17 here is not scaled.
      return {Round(handX - 15 * k), Round(handY - h + 17 - 18 * k * row), w, h};
  }
}

}  // namespace orvl::table


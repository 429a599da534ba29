// Entering a running table: the header (41), the four players seated around the watched
// one, and each seat's tiles (40) laid out until the fourth frame finishes the table.
#include <algorithm>
#include <vector>

#include "spectator/onlooker.h"
#include "wire/views.h"

namespace orvl {
namespace {

// The wall has 136 images in four walls of 34, so image / 34 gives an image's wall.
constexpr int kWallImages = 136;
// Each entry equals 36w + 8. PlaceConcealed and FillDiscards use the same per-seat step: 36v + 7
// for a standing back and 36v + 8 for a lying one.
constexpr int kWallBack[4] = {8, 44, 80, 116};  // lying back of each wall
constexpr int kIndicatorRise[4] = {22, 20, 16, 20};
constexpr int kWatchedBack = 7;  // standing back of view 0

// Keeps the remainder in 0..m-1 for a negative a too, e.g. Mod(-3, 4) is 1.
int Mod(int a, int m) {
  return (a % m + m) % m;
}
bool IsSeatBit(int s) {
  return s == 1 || s == 2 || s == 4 || s == 8;
}
bool IsTile(int t) {
  return IsValidTile(static_cast<TileCode>(t));
}

}  // namespace

// Resets the wall bookkeeping for this entry but leaves SnapshotFrames, FrontCount and BackCount
// to the snapshot frames. The three AnNiu buttons are disabled, showing pictures 1, 3 and 5 of
// their table.
void Spectator::OnHeader(const wire::Received& f) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  for (int k = 0; k < 3; ++k) view.AnNiuPressed.at(static_cast<std::size_t>(k)) = true;
  c_.handCycle.NextHand();
  constexpr int kLit[3] = {1, 3, 5};
  for (int k = 0; k < 3; ++k) {
    const auto e = view.AnNiu.at(static_cast<std::size_t>(k));
    sc[e].enabled = false;
    view.LoadResourceImage(table::ImageIds::At(view.ids.AnNiuIds, kLit[k]), e);
  }
  sc.SetCaption(view.Zhuang, WindChar(SeatIndex(f.seat)));
  sc.Show(view.Host);
  sc.Show(view.Zhuang);
  sc.BringToFront(view.Zhuang);

  DealerSeat = f.seat & 15;
  c_.hand.WildTile = f.value[2] & 0xFF;
  IndicatorTile = f.value[3] & 0xFF;
  ThrowSums = {f.value[0], f.value[1]};
  // Every entry rebuilds the table from the front of the wall again.
  ImagesUsed = 0;
  handed_.clear();
  DiscardCount = {};
  IndicatorImage = -1;
}

// The entry whose userid matches seat 0's becomes view 0, and every other valid seat goes to its
// ViewSeat. If no entry matches, seat 0's earlier seat decides the views; if that seat is not a
// single bit, no one else is placed.
void Spectator::SeatWatchedTable() {
  auto& st = c_.st;
  const auto& slots = c_.SpectatorSlots;
  std::array<UserInfo, 4> profiles{};
  for (std::size_t k = 0; k < 4; ++k) Results::DecodeProfile(slots[k], profiles[k]);
  auto seatOf = [&](std::size_t k) { return slots[k][wire::off::kSeat] & 15; };

  std::size_t own = 4;
  for (std::size_t k = 0; k < 4 && own == 4; ++k)
    if (profiles[k].userid == st.userinfo[0].userid) own = k;
  if (own < 4) {
    st.custom[0].seat = static_cast<std::uint8_t>(seatOf(own));
    st.custom[0].name = profiles[own].account;
    c_.view.ShowCompass();
    st.userinfo[0] = profiles[own];
  }
  const int o = st.custom[0].seat;
  for (std::size_t k = 0; k < 4; ++k) {
    const int s = seatOf(k);
    if (k == own || !IsSeatBit(s) || !IsSeatBit(o) || s == o) continue;
    const auto v = static_cast<std::size_t>(st.ViewSeat(s));
    st.custom[v].seat = static_cast<std::uint8_t>(s);
    st.custom[v].name = profiles[k].account;
    st.userinfo[v] = profiles[k];
  }
  MarkDealerAndWall();
  for (int j = 0; j < 4; ++j) {
    const auto& u = st.userinfo[static_cast<std::size_t>(j)];
    c_.results.SetBoardPlayer(j, u.name, table::PortraitIndex(u.face));
    c_.results.ShowPlayer(j);
  }
}

// With throw sums t0 and t1 and the dealer at view j, the front is 2*(t0 + t1 + 17*((j + 13 - t0)
// mod 4)) mod 136. E.g. t0 3, t1 4 and j 0 give 2*(7 + 34) = 82, and WallBack is 80. If no seat
// matches the dealer, the wall is left unchanged.
void Spectator::MarkDealerAndWall() {
  auto& st = c_.st;
  for (int j = 0; j < 4; ++j) {
    auto& p = st.custom[static_cast<std::size_t>(j)];
    if (p.seat != DealerSeat) continue;
    p.isDealer = kTrue;
    auto& hand = c_.hand;
    hand.WallFront =
        Mod(2 * (ThrowSums[0] + ThrowSums[1] + 17 * Mod(j + 13 - ThrowSums[0], 4)), kWallImages);
    hand.WallBack = (hand.WallFront + 134) % kWallImages;
    return;
  }
}

// Sorts by suit descending, then rank ascending within a suit. Equal tiles end up adjacent, which
// PlaceExposed's fourth-of-a-kind test needs because it compares each tile with the one three
// places back.
void Spectator::SortExposed(std::span<TileCode> list) {
  const std::size_t n = list.size();
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const int si = SuitOf(list[i]), sj = SuitOf(list[j]);
      if (si < sj || (si == sj && RankOf(list[i]) > RankOf(list[j]))) std::swap(list[i], list[j]);
    }
}

// The front of the wall gave out FrontCount images; the replacement draws took theirs from
// its back, walking from WallFront + 134 to where BackCount puts WallBack. Images beyond
// those two runs are the wall still standing, so the rebuilt table never takes one of them.
int Spectator::NextImage() {
  const auto& hand = c_.hand;
  int image = -1;
  if (ImagesUsed < FrontCount) {
    image = (hand.WallFront + ImagesUsed) % kWallImages;
  } else {
    const int start = (hand.WallFront + 134) % kWallImages;
    const int end = Mod(start + BackCount + ((135 - BackCount) % 2 ? -3 : 1), kWallImages);
    int q = start;
    for (int k = FrontCount; k < ImagesUsed && q != end; ++k)
      q = q % 2 ? (q + 133) % kWallImages : (q + 1) % kWallImages;
    if (q != end) image = q;
  }
  // A -1 result uses nothing up: ImagesUsed and handed_ grow only for real images.
  if (image < 0 || ImagesUsed >= kWallImages) return -1;
  ++ImagesUsed;
  handed_.push_back(image);
  return image;
}

bool Spectator::Handed(int image) const {
  return std::find(handed_.begin(), handed_.end(), image) != handed_.end();
}

// Each frame carries one seat. Frame 1 sets FrontCount and BackCount, and later frames keep the
// largest front count and the smallest back count. Images are handed out in arrival order:
// set-aside tiles, then melds, then concealed tiles, and after the fourth frame the discards.
void Spectator::OnSnapshot(const wire::Received& f) {
  auto& st = c_.st;
  const int v = st.ViewSeat(f.seat);
  DiscardCount.at(static_cast<std::size_t>(v)) = f.count;
  ++SnapshotFrames;
  if (SnapshotFrames == 1) {
    FrontCount = f.value[1];
    BackCount = f.value[3];
  } else {
    FrontCount = std::max<int>(FrontCount, f.value[1]);
    BackCount = std::min<int>(BackCount, f.value[3]);
  }

  auto [exposed, concealed] = frames::SnapshotSeat{f}.SeatTiles();

  // Must come before SetAside and PlaceExposed, since Lay reads TileW and TileH; PlaceConcealed
  // switches to the hand size itself.
  SetMeldSize(v);
  const int wild = c_.hand.WildTile;
  for (std::size_t i = 0; i < exposed.size();) {
    const TileCode t = exposed[i];
    const bool green = t == kGreenDragon;
    // The wild tile matches only when it is a valid tile code. A removed tile is not stepped past,
    // because the erase moves the next tile into i.
    if (!green && !(IsTile(wild) && t == wild)) {
      ++i;
      continue;
    }
    SetAside(v, green, t);
    exposed.erase(exposed.begin() + static_cast<std::ptrdiff_t>(i));
  }
  SortExposed(exposed);
  PlaceExposed(v, exposed);
  PlaceConcealed(v, concealed);
  RestackSides();

  if (SnapshotFrames < 4) return;
  SnapshotFrames = 0;
  auto& view = c_.view;
  // The players' data said who was ready before the hand; a hand is under way now.
  for (table::ElemId ok : view.OK) c_.scene.Hide(ok);
  if (const int sprite = table::FaceSprite(4, wild); sprite >= 0) {
    view.LoadResourceImage(table::ImageIds::At(view.ids.TileIds, sprite), view.QM_Image);
    c_.scene.Show(view.QM_Image);
  }
  // Runs before WallFront advances, since both this call and NextImage count from the unadvanced
  // front.
  ShowRemainingWall();
  // The indicator is the tile at WallBack itself, turned up: no image of the wall is spare.
  const int back = c_.hand.WallBack;
  if (IsTile(IndicatorTile) && !Handed(back)) {
    PlaceIndicator(back);
    IndicatorImage = back;
  }
  FillDiscards();
  // Live play goes on drawing after the images the front already gave out.
  c_.hand.WallFront = (c_.hand.WallFront + FrontCount) % kWallImages;
  EnlargeDiscards = true;
  c_.BestEffort(c_.TableUp);
}

void Spectator::SetMeldSize(int v) {
  constexpr double kW[4] = {45, 45, 34, 45}, kH[4] = {56, 35, 40, 35};
  const auto i = static_cast<std::size_t>(v);
  c_.view.TileW.at(i) = c_.view.Scaled(kW[i]);
  c_.view.TileH.at(i) = c_.view.Scaled(kH[i]);
}

// A Green dragon or a wild tile laid out alone beside the hand, in one of two columns.
void Spectator::SetAside(int v, bool green, TileCode t) {
  auto& view = c_.view;
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  auto& count = green ? p.greenGangs : p.wildGangs;
  // g counts earlier set-asides of the same kind, so stack rows 0..3 hold Green dragons and rows
  // 4..7 hold wild tiles, each lifted 18 pixels above the one before.
  const int g = count;
  const int image = NextImage();
  c_.hand.GreenStacks.at(static_cast<std::size_t>((green ? 0 : 4) + g))
      .at(static_cast<std::size_t>(v)) = image;
  ++count;
  const int w = view.TileW.at(static_cast<std::size_t>(v)),
            h = view.TileH.at(static_cast<std::size_t>(v));
  Place at{p.handX, p.handY - 18 * g};
  int z = 1;
  if (green) {
    if (v == 3) at.x = p.handX - 10;
    if (v == 1 && count <= 1) z = -1;
  } else {
    if (v == 0) at = {p.handX + w - 2, p.handY - 18 * g};
    if (v == 1) at = {p.handX - 5, p.handY + h - 18 * g - 17}, z = -1;
    if (v == 2) at = {p.handX - w, p.handY - 18 * g};
    if (v == 3) at = {p.handX - 15, p.handY - h - 18 * g + 17};
  }
  Lay(v, image, table::FaceSprite(v, t), at, z);
}

// Melds: triples side by side, a fourth tile of a kind on top of the middle one.
void Spectator::PlaceExposed(int v, std::span<const TileCode> list) {
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  const int first = p.meldEnd - 2;
  std::vector<int> images;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const int image = NextImage();
    images.push_back(image);
    const int sprite = table::FaceSprite(v, list[k]);
    // A tile equal to the one three back is a fourth of a kind. It takes no slot and lies 17
    // pixels above the middle of the three, image k-2; e.g. in A A A A, tile 3 sits on tile 1. It
    // still uses up an image, even when it has no element to lay.
    if (k >= 3 && list[k] == list[k - 3]) {
      const auto under = c_.view.TileImage(images.at(k - 2));
      if (under == table::kNoElem) continue;
      const auto r = c_.scene[under].rect;
      Lay(v, image, sprite, {r.x, r.y - 17}, 1);
      continue;
    }
    // Stored where it is drawn, as the claims of the watched play store their melds.
    const int slot = p.meldEnd - 2;
    Slot(p, slot) = {SlotState::ChiMeld, list[k], static_cast<std::int16_t>(image)};
    Lay(v, image, sprite, EntryMeldPlace(v, slot), v == 2 ? 0 : v == 3 ? -1 : 1);
    ++p.meldEnd;
  }
  const int end = p.meldEnd - 2;
  // Any three equal codes in a row among the new slots are then marked as a pung.
  for (int s = first; s + 2 < end; ++s)
    if (CodeAt(p, s) == CodeAt(p, s + 1) && CodeAt(p, s) == CodeAt(p, s + 2))
      for (int k = 0; k < 3; ++k) Slot(p, s + k).state = SlotState::PengMeld;
  // The row starts after the slots the melds took.
  p.handStart = static_cast<std::int16_t>(p.handStart + end - first);
}

// Each tile raises the concealed count and fills the next slot after handStart, showing a back:
// view 0's standing back, or 36v + 7 for the other seats.
void Spectator::PlaceConcealed(int v, std::span<const TileCode> list) {
  auto& view = c_.view;
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  view.SetHandSize(v);
  for (TileCode t : list) {
    ++p.sum;
    const int n = p.handStart + p.sum - 1;
    const int image = NextImage();
    Slot(p, n) = {SlotState::Concealed, t, static_cast<std::int16_t>(image)};
    Lay(v, image, v == 0 ? kWatchedBack : 36 * v + 7, EntryHandPlace(v, n), v == 3 ? -1 : 1);
  }
}

// The left seat's row covers its stacks and the right seat's stacks cover its row.
void Spectator::Restack(int image, bool front) {
  const auto e = c_.view.TileImage(image);
  if (e == table::kNoElem) return;
  if (front)
    c_.scene.BringToFront(e);
  else
    c_.scene.SendToBack(e);
}

int Spectator::Stack(int row, int v) const {
  return c_.hand.GreenStacks.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(v));
}

// Each Restack moves an image to the very front or the very back, so the later call wins and the
// order below decides the final layering. For the right seat the row goes behind and every stack
// goes in front.
void Spectator::RestackSides() {
  const auto z = [this](int image, bool front) { Restack(image, front); };
  const auto stack = [this](int row, int v) { return Stack(row, v); };

  const auto& left = c_.st.custom[1];
  for (int i = left.handStart; i < left.handStart + left.sum; ++i)
    z(left.tiles.at(static_cast<std::size_t>(i)).image, true);
  if (left.tiles[1].image >= 0) z(left.tiles[1].image, false);
  for (int r = 1; r < left.wildGangs; ++r) z(stack(4 + r, 1), true);
  if (left.tiles[0].image >= 0) {
    for (int r = 0; r < left.greenGangs; ++r) z(stack(r, 1), false);
    for (int r = left.wildGangs; r < left.greenGangs; ++r) z(stack(r, 1), true);
  }

  const auto& right = c_.st.custom[3];
  for (int i = right.handStart; i < right.handStart + right.sum; ++i)
    z(right.tiles.at(static_cast<std::size_t>(i)).image, false);
  for (int r = 0; r < right.wildGangs; ++r) z(stack(4 + r, 3), true);
  for (int r = 0; r < right.greenGangs; ++r) z(stack(r, 3), true);
}

// WallBack moves by the same formula as NextImage's end, so the standing wall runs from WallFront
// + FrontCount up to it, and each image there that was not handed out gets its wall's lying back.
// E.g. a BackCount of 130 leaves an odd 5, so the step is -3.
void Spectator::ShowRemainingWall() {
  auto& hand = c_.hand;
  auto& view = c_.view;
  const bool odd = (135 - BackCount) % 2 != 0;
  hand.WallBack = Mod(hand.WallBack + BackCount + (odd ? -3 : 1), kWallImages);
  auto back = [&](int image) {
    if (!Handed(image)) view.SetTileSprite(image, kWallBack[image / 34]);
  };
  int i = (hand.WallFront + FrontCount) % kWallImages;
  for (int steps = 0; steps < kWallImages; ++steps) {
    back(i);
    if (i == hand.WallBack) break;
    i = (i + 1) % kWallImages;
  }
  // When odd, the image just before WallBack is hidden; when even, the image after it also shows a
  // back.
  if (odd) {
    const int upper = (hand.WallBack + kWallImages - 1) % kWallImages;
    if (!Handed(upper)) c_.scene.Hide(view.TileImage(upper));
  } else {
    back((hand.WallBack + 1) % kWallImages);
  }
}

// Called with WallBack's own image, so its rect is read before the image moves. The tile is raised
// by its wall's rise, sized for that wall, and brought to the front only when WallBack is even.
void Spectator::PlaceIndicator(int image) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  const int back = c_.hand.WallBack;
  const int w = back / 34;
  constexpr double kW[4] = {36, 48, 30, 48}, kH[4] = {50, 35, 36, 35};
  const auto on = sc[view.TileImage(back)].rect;
  const auto e = view.TileImage(image);
  if (e == table::kNoElem) return;
  view.SetTileSprite(image, table::FaceSprite(w, IndicatorTile));
  sc.Place(e, {on.x, on.y - kIndicatorRise[w], view.Scaled(kW[w]), view.Scaled(kH[w])});
  if (back % 2 == 0) sc.BringToFront(e);
  sc.Show(e);
}

// Only the number of each seat's discards is known: their places fill with lying backs.
void Spectator::FillDiscards() {
  auto& view = c_.view;
  int last = -1;
  for (int v = 0; v < 4; ++v) {
    // Images go out seat by seat from view 0, and when the wall runs out the rest stay unfilled.
    // LastDiscarder becomes the last view that received one, and CurrentDiscardImage the last
    // image handed out.
    for (int k = 0; k < DiscardCount[static_cast<std::size_t>(v)]; ++k) {
      const int image = NextImage();
      if (image < 0) {
        if (last >= 0) c_.hand.LastDiscarder = last;
        return;
      }
      c_.hand.CurrentDiscardImage = image;
      view.SetTileSprite(image, 36 * v + 8);
      view.FileDiscard(v, image);
      last = v;
    }
  }
  if (last >= 0) c_.hand.LastDiscarder = last;
}

Spectator::Place Spectator::MeldPlace(int v, int n) const {
  const auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  if (v != 0) {
    const auto r = c_.play.MeldRect(v, n);
    return {r.x, r.y};
  }
  // The watched player's melds lie in its row's line, a little narrower than its tiles.
  return {table::Round(p.handX + (c_.view.TileW[0] - 2 * c_.view.s()) * n), p.handY};
}

Spectator::Place Spectator::EntryMeldPlace(int v, int n) const {
  const auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  const int h = c_.view.TileH.at(static_cast<std::size_t>(v));
  switch (v) {
    // Side seats step diagonally. On the left each slot is 5 left and h - 17 down, e.g. 18 with h
    // 35; the right seat goes up and starts 10 further left.
    case 1: return {p.handX - 5 * n, p.handY + (h - 17) * n};
    case 3: return {p.handX - 5 * n - 10, p.handY - (h - 17) * n};
    default: return MeldPlace(v, n);
  }
}

Spectator::Place Spectator::EntryHandPlace(int v, int n) const {
  const auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  const int w = c_.view.TileW.at(static_cast<std::size_t>(v));
  switch (v) {
    // The left seat steps 5 left and half a tile width down per slot. The right seat counts from n
    // + 1 and goes up, so slot 0 is already one step in.
    case 1: return {p.handX - 5 * n, table::Round(p.handY + w * n / 2.0)};
    case 3: return {p.handX - 5 * (n + 1), table::Round(p.handY - w * (n + 1) / 2.0)};
    default: {
      const auto r = c_.view.HandTileRect(v, n);
      return {r.x, r.y};
    }
  }
}

// An image with a picture in seat v's current tile size: z 1 in front, -1 behind, 0 kept.
void Spectator::Lay(int v, int image, int sprite, Place at, int z) {
  auto& view = c_.view;
  const auto e = view.TileImage(image);
  if (e == table::kNoElem) return;
  view.SetTileSprite(image, sprite);
  auto& sc = c_.scene;
  const auto i = static_cast<std::size_t>(v);
  // The size is the seat's current TileW and TileH, so the caller must set the meld or hand size
  // first.
  sc.Place(e, {at.x, at.y, view.TileW.at(i), view.TileH.at(i)});
  if (z > 0) sc.BringToFront(e);
  if (z < 0) sc.SendToBack(e);
}

}  // namespace orvl

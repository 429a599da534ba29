// Claims the server announces (instruction 7): melds laid out beside the claimer's hand, the
// claim bubble and voice, the first win.
#include <algorithm>
#include <array>
#include <utility>

#include "game/play.h"
#include "results/results.h"

namespace orvl {
namespace {

// Claim kinds as carried in the low byte of a claim frame's first value. The Send methods use the
// same numbers, and 1 is the pass, which OnClaim never announces because it requires sub > 1.
enum Sub { kChi = 4, kPeng = 8, kExposedGang = 16, kConcealedGang = 32, kSingleGang = 64, kHu = 128 };
// The lying back of each seat's melds: front, slanted left, opposite, slanted right.
constexpr int kMeldBack[4] = {8, 180, 80, 181};

// Overwrites TileW/TileH of view seat v (0..3) with the scaled meld size. MeldRect reads those
// sizes, so this must run before it for the same seat.
void SetMeldSize(table::TableView& view, int v) {
  constexpr double kW[4] = {45, 45, 34, 45}, kH[4] = {60, 35, 40, 35};
  const auto i = static_cast<std::size_t>(v);
  view.TileW.at(i) = view.Scaled(kW[i]);
  view.TileH.at(i) = view.Scaled(kH[i]);
}

// How Lay orders a placed image: brought to front, left where it is, or sent to back.
enum class Z { Front, Keep, Back };
// Meld tiles: the near seats in front, the opposite seat as it was, the right seat behind.
constexpr Z kMeldZ[4] = {Z::Front, Z::Front, Z::Keep, Z::Back};

// A tile image with a picture at a place.
void Lay(const Play::Deps& c, int image, int sprite, table::Rect r, Z z) {
  // The sprite is set before the element lookup, so the image index gets its picture even when it
  // has no scene element. Only the placing and ordering are skipped then.
  c.view.SetTileSprite(image, sprite);
  const auto e = c.view.TileImage(image);
  if (e == table::kNoElem) return;
  c.scene.Place(e, r);
  if (z == Z::Front) c.scene.BringToFront(e);
  if (z == Z::Back) c.scene.SendToBack(e);
}

// Brings an image to the front only if it has a scene element. OnClaim uses it on seat 3's
// green-stack and wild-column tiles.
void Front(const Play::Deps& c, int image) {
  if (const auto e = c.view.TileImage(image); e != table::kNoElem) c.scene.BringToFront(e);
}

// The seen count of a tile as claims count it: a rank of 0 is rank 1.
std::int16_t* Seen(TileCounts& counts, int value) {
  // Only the low byte is the tile code. counts is indexed [suit][rank].
  const auto t = static_cast<TileCode>(value & 0xFF);
  const int rank = RankOf(t) == 0 ? 1 : RankOf(t);
  // Ranks above 9 have no counter, so the caller gets null and must skip it.
  if (rank > 9) return nullptr;
  return &counts.at(static_cast<std::size_t>(SuitIndex(t))).at(static_cast<std::size_t>(rank));
}

}  // namespace

// Slot n of view seat m's melds, measured from the seat's handX/handY with the sizes SetMeldSize
// stored. For example, with s = 1 and TileW[0] = 45, slot 2 of seat 0 lies at handX + 3·43 = handX
// + 129, handY + 29.
table::Rect Play::MeldRect(int m, int n) const {
  const auto& p = c_.st.custom.at(static_cast<std::size_t>(m));
  const double s = c_.view.s();
  const int w = c_.view.TileW.at(static_cast<std::size_t>(m)), h = c_.view.TileH.at(static_cast<std::size_t>(m));
  using table::Round;
  switch (m) {
    case 0: return {Round(p.handX + (n + 1) * (w - 2 * s)), Round(p.handY + 29 * s), w, h};
    // Seat 1 runs down the table: each slot is h − 17s lower and 5s further left.
    case 1: return {Round(p.handX - 5 * s * n), Round(p.handY + n * (h - 17 * s)), w, h};
    // The opposite seat runs leftward by whole tile widths, in integer math with no rounding.
    case 2: return {p.handX - w * n, p.handY, w, h};
    // Seat 3 mirrors seat 1 upward, with an extra 10s shift left.
    default: return {Round(p.handX - 5 * s * n - 10 * s), Round(p.handY - n * (h - 17 * s)), w, h};
  }
}

// Updates the seen counts from a claim frame. Chi and peng add one to each of the first two named
// tiles. Exposed and single gangs set the second tile's count from the third's. Concealed gangs
// and wins change nothing.
void Play::CountClaimTiles(const wire::Received& f) {
  const int sub = f.value[0] & 0xFF;
  auto* t1 = Seen(c_.hand.SeenCounts, f.value[1]);
  auto* t2 = Seen(c_.hand.SeenCounts, f.value[2]);
  auto* t3 = Seen(c_.hand.SeenCounts, f.value[3]);
  if (sub == kChi || sub == kPeng) {
    if (t1) ++*t1;
    if (t2) ++*t2;
  } else if ((sub == kExposedGang || sub == kSingleGang) && t2 && t3) {
    *t2 = static_cast<std::int16_t>(*t3 + (sub == kExposedGang ? 3 : 1));
  }
}

void Play::OnClaim(const wire::Received& f) {
  // View seat of the claimer; 0 is the local player.
  const int m = c_.st.ViewSeat(f.seat);
  const int sub = f.value[0] & 0xFF;
  const std::array<TileCode, 3> t{static_cast<TileCode>(f.value[1] & 0xFF),
                                  static_cast<TileCode>(f.value[2] & 0xFF),
                                  static_cast<TileCode>(f.value[3] & 0xFF)};
  // The claim moves the image the pump may still be blinking: the blink ends with it shown,
  // or a meld or gang tile could be left hidden.
  if (BlinkCount > 0) {
    // Zeroing the count stops the blinking. Both the current discard and the previous blink image
    // are then shown.
    BlinkCount = 0;
    for (int image : {c_.hand.CurrentDiscardImage, c_.hand.PrevBlinkImage})
      if (const auto e = c_.view.TileImage(image); e != table::kNoElem) c_.scene.Show(e);
  }
  // The server decides every claim: its tiles are applied as they come, and a failing step
  // leaves the others to run.
  if (m != 0) {
    // The announcement runs in its own step, so a failure there does not skip the meld layout.
    if (sub > 1) c_.BestEffort([&] { AnnounceClaim(m, sub, t[2]); });
    c_.BestEffort([&] {
      switch (sub) {
        case kChi: OtherChiPeng(m, false, t); break;
        case kPeng: OtherChiPeng(m, true, t); break;
        case kExposedGang: OtherGang(m, false, t[0]); break;
        case kConcealedGang: OtherGang(m, true, t[0]); break;
        // Another seat's single gang takes its last concealed tile out of the row.
        case kSingleGang: {
          auto& p = c_.st.custom.at(static_cast<std::size_t>(m));
          // With no concealed tile left, nothing is moved.
          if (p.sum < 1) return;
          // The next single-tile draw for this seat then counts as a replacement from WallBack.
          // The current discard is also not filed with its discarder.
          c_.hand.DrawFromHead = false;
          SkipDiscardFiling = true;
          // The meld holder slot (meldEnd − 2) receives a copy of the last concealed slot. That
          // slot's image is hidden until SingleGangTile lays it with its face.
          auto& holder = Slot(p, p.meldEnd - 2);
          holder = Slot(p, p.handStart + p.sum - 1);
          if (const auto e = c_.view.TileImage(holder.image); e != table::kNoElem) c_.scene.Hide(e);
          // The gang tile becomes the current discard, so a later win on it or the next draw sees
          // it.
          c_.hand.CurrentDiscardImage = holder.image;
          c_.hand.CurrentDiscard = t[2];
          --p.sum;
          SingleGangTile(m, t[2], holder.image);
          break;
        }
        default: break;
      }
    });
  } else {
    c_.BestEffort([&] {
      // If the server's claim differs from the one we sent, the hand slots are prepared from the
      // frame's tiles. A throw from PrepareClaimForUs leaves this step before LocalClaim runs.
      if (!IsOurClaim(sub, t)) PrepareClaimForUs(sub, t);
      LocalClaim(sub, t);
    });
  }
  // Cleared after every claim, so IsOurClaim only ever compares with a claim sent after this one.
  claimSent_ = {};
  // Runs for any claimer, the local player included.
  if (sub == kHu) c_.BestEffort([&] { AnnounceWin(m); });

  // After the melds are laid, seat 1's concealed tiles go to the front and seat 3's to the back.
  c_.BestEffort([&] {
    auto concealed = [&](int v, bool front) {
      auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
      for (int i = p.handStart; i < p.handStart + p.sum; ++i)
        if (const auto e = c_.view.TileImage(Slot(p, i).image); e != table::kNoElem) {
          if (front)
            c_.scene.BringToFront(e);
          else
            c_.scene.SendToBack(e);
        }
    };
    concealed(1, true);
    concealed(3, false);
    // Seat 3's entries (column 3) of its green stacks and wild columns are lifted back to the
    // front. There are at most 4 of each kind.
    if (sub == kSingleGang && m == 3) {
      const auto& p = c_.st.custom[3];
      for (int g = 0; g < p.greenGangs && g < 4; ++g)
        Front(c_, c_.hand.GreenStacks.at(static_cast<std::size_t>(g))[3]);
      for (int w = 0; w < p.wildGangs && w < 4; ++w)
        Front(c_, c_.hand.GreenStacks.at(static_cast<std::size_t>(4 + w))[3]);
    }
  });
}

// Bubble for view seat m is Speak[m − 1], so m must be 1..3. Seats 1 and 3 use fixed scaled spots,
// and seat 2 is placed relative to Tou[2].
void Play::PlaceClaimBubble(int m) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  const auto bubble = view.Speak.at(static_cast<std::size_t>(m - 1));
  if (m == 1) {
    sc.Move(bubble, view.Scaled(8), view.Scaled(280));
  } else if (m == 2) {
    const auto tou = sc[view.Tou[2]].rect;
    sc.Move(bubble, table::Round(tou.x + 0.8 * tou.w - 60 * view.s()),
            table::Round(tou.y + 0.8 * tou.h + 65 * view.s()));
  } else {
    sc.Move(bubble, view.Scaled(936), view.Scaled(280));
  }
  sc.Show(bubble);
  sc.BringToFront(bubble);
  // The word is placed inside the bubble only after the bubble has moved. A bubble at (8, 280)
  // sized 200×100 puts the word at (42, 304).
  const auto b = sc[bubble].rect;
  sc.Move(view.Words, table::Round(b.x + 0.17 * b.w), table::Round(b.y + 0.24 * b.h));
  sc.Show(view.Words);
  sc.BringToFront(view.Words);
}

void Play::AnnounceClaim(int m, int sub, TileCode t3) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  const auto k = static_cast<std::size_t>(m - 1);
  PlaceClaimBubble(m);

  // Gangs keep the default voice tail; chi, peng and win choose their own.
  int word = -1;
  const char* tail = "03.wav";
  switch (sub) {
    case kChi: word = 0, tail = "01.wav"; break;
    case kPeng: word = 1, tail = "02.wav"; break;
    case kExposedGang: word = 2; break;
    case kConcealedGang: word = 3; break;
    // A single gang of the Green dragon shows word 4, and any other single gang shows word 6.
    case kSingleGang: word = t3 == kGreenDragon ? 4 : 6; break;
    case kHu: word = 7, tail = "09.wav"; break;
    default: break;
  }
  if (word >= 0)
    view.LoadResourceImage(table::ImageIds::At(view.ids.WordsIds, word), view.Words);
  else
    sc.Hide(view.Words);  // an unknown claim has a bubble but no word
  // The voice file depends on the seat and the tail. An unknown claim plays no voice.
  if (word >= 0) c_.sound.PlayVoice(c_.sound.VoiceFile(m, tail));
  c_.view.BubbleShown.Set();
  // Hides the other two bubbles; k is this seat's bubble index.
  for (std::size_t j = 0; j < 3; ++j)
    if (j != k) sc.Hide(view.Speak.at(j));
}

// Another seat's chi or peng: the meld slots are filled, the row start moves past three slots, and
// the three tiles are laid beside the hand. sum is left unchanged here.
void Play::OtherChiPeng(int m, bool peng, const std::array<TileCode, 3>& t) {
  auto& p = c_.st.custom.at(static_cast<std::size_t>(m));
  auto& view = c_.view;
  const int hs = p.handStart, me = p.meldEnd;
  TakeChiPengSlots(p, peng, t, c_.hand.CurrentDiscardImage);
  p.handStart = static_cast<std::int16_t>(hs + 3);

  SetMeldSize(view, m);
  for (int k = 0; k < 3; ++k) {
    const int slot = me - 2 + k;
    // In a peng, tile k lies face down when the last discarder is (m + 1 + k) mod 4. For m = 1 and
    // discarder 3, only the middle tile (k = 1) is face down.
    const bool down = peng && c_.hand.LastDiscarder == (m + 1 + k) % 4;
    const int sprite = down ? kMeldBack[m] : table::FaceSprite(m, t.at(static_cast<std::size_t>(k)));
    Lay(c_, Slot(p, slot).image, sprite, MeldRect(m, slot), kMeldZ[m]);
  }
  // meldEnd grows only after the loop, because the loop addresses slots from the old value.
  p.meldEnd = static_cast<std::int16_t>(me + 3);

  // The new last concealed tile stands apart, as a drawn tile does, until the discard.
  const int last = p.handStart + p.sum - 1;
  // The last tile is placed relative to the one before it, so it needs at least two concealed
  // tiles.
  if (p.sum < 2) return;
  const auto e = view.TileImage(Slot(p, last).image), prev = view.TileImage(Slot(p, last - 1).image);
  if (e == table::kNoElem || prev == table::kNoElem) return;
  const auto r = c_.scene[prev].rect;
  const double s = view.s();
  // Seats 1 and 3 shift the tile 0.65 tile widths along their column. Seat 2 recomputes x from
  // handX with a 0.3-width gap.
  if (m == 1)
    c_.scene.Move(e, table::Round(r.x - 5 * s), table::Round(r.y + 0.65 * view.TileW[1]));
  else if (m == 2)
    c_.scene.Move(e, table::Round(p.handX - (last + 1.3) * view.TileW[2]), c_.scene[e].rect.y);
  else
    c_.scene.Move(e, table::Round(r.x - 5 * s), table::Round(r.y - 0.65 * view.TileW[3]));
}

// Another seat's exposed or concealed gang. The first three concealed slots become the meld,
// copied in reverse into meldEnd, meldEnd − 1 and meldEnd − 2.
void Play::OtherGang(int m, bool concealed, TileCode t1) {
  auto& p = c_.st.custom.at(static_cast<std::size_t>(m));
  auto& view = c_.view;
  c_.hand.DrawFromHead = false;
  SkipDiscardFiling = true;
  const int hs = p.handStart, me = p.meldEnd;
  const std::array<TileSlot, 3> row{Slot(p, hs), Slot(p, hs + 1), Slot(p, hs + 2)};
  for (int k = 0; k < 3; ++k) Slot(p, me - k) = row.at(static_cast<std::size_t>(k));
  int fourth = c_.hand.CurrentDiscardImage;
  // A concealed gang takes its fourth tile from the end of the row. It is recorded in HiddenGangs
  // while there is room.
  if (concealed) {
    fourth = Slot(p, hs + p.sum - 1).image;
    c_.hand.CurrentDiscardImage = fourth;
    if (HiddenGangCount < static_cast<int>(HiddenGangs.size()))
      HiddenGangs.at(static_cast<std::size_t>(HiddenGangCount++)) = {fourth, t1, m};
  }
  p.sum = static_cast<std::int16_t>(p.sum - 3);
  p.handStart = static_cast<std::int16_t>(hs + 3);

  SetMeldSize(view, m);
  for (int k = 0; k < 3; ++k) {
    const int slot = me - 2 + k;
    // A concealed gang lies fully face down. An exposed gang flips the tile facing the discarder,
    // by the same rule as a peng.
    const bool down = concealed || c_.hand.LastDiscarder == (m + 1 + k) % 4;
    Lay(c_, Slot(p, slot).image, down ? kMeldBack[m] : table::FaceSprite(m, t1), MeldRect(m, slot),
        kMeldZ[m]);
  }
  // The fourth tile lies face up on the middle one.
  auto r = MeldRect(m, me - 1);
  // The opposite seat recomputes x from handX and lifts the tile 16s above handY. Other seats lift
  // it 18s above the middle slot.
  if (m == 2) {
    r.x = p.handX - view.TileW[2] * (me - 1);
    r.y = table::Round(p.handY - 16 * view.s());
  } else {
    r.y = table::Round(r.y - 18 * view.s());
  }
  Lay(c_, fourth, table::FaceSprite(m, t1), r, Z::Front);
  // A concealed gang removes four tiles from sum. An exposed gang removes three, since its fourth
  // tile is the discard.
  if (concealed) --p.sum;
  p.meldEnd = static_cast<std::int16_t>(me + 3);
}

// Another player's single-tile gang: a Green dragon on the seat's stack, a fourth tile on its
// peng, anything else (a wild tile) in the second column beside the stack.
void Play::SingleGangTile(int m, TileCode t3, int image) {
  auto& p = c_.st.custom.at(static_cast<std::size_t>(m));
  auto& view = c_.view;
  const double s = view.s();
  SetMeldSize(view, m);
  const int w = view.TileW.at(static_cast<std::size_t>(m)), h = view.TileH.at(static_cast<std::size_t>(m));
  using table::Round;
  table::Rect r{0, 0, w, h};
  bool front = true;
  constexpr auto kPlayed = table::TableView::GangTable::Played;
  if (t3 == kGreenDragon) {
    // The current greenGangs value picks the stack before it is incremented. Stack g holds one
    // image per seat.
    const int g = p.greenGangs;
    r = view.GreenStackSpot(kPlayed, m, p.handX, p.handY, g);
    c_.hand.GreenStacks.at(static_cast<std::size_t>(g)).at(static_cast<std::size_t>(m)) = image;
    ++p.greenGangs;
  } else {
    int target = -1;
    // Looks for a peng of the same tile among the seat's meld slots, starting at slot 2.
    for (int k = 2; k <= p.meldEnd - 3 && target < 0; ++k)
      if (Slot(p, k).state == SlotState::PengMeld && CodeAt(p, k) == t3) target = k;
    if (target >= 0) {
      // If the next slot matches too, the tile goes on the middle of the three. A peng in slots 2,
      // 3, 4 gives target 3.
      if (Slot(p, target + 1).state == SlotState::PengMeld && CodeAt(p, target + 1) == t3) ++target;
      const auto on = MeldRect(m, target);
      r.x = on.x;
      r.y = m == 2 ? Round(p.handY - 18 * s) : Round(on.y - 17 * s);
    } else {
      // With no matching peng, the tile goes into wild column wildGangs, kept in GreenStacks[4 +
      // col].
      const int col = p.wildGangs;
      r = view.SideColumnSpot(kPlayed, m, p.handX, p.handY, col);
      // Seat 1's wild tile is sent behind instead of in front.
      front = m != 1;
      c_.hand.GreenStacks.at(static_cast<std::size_t>(4 + col)).at(static_cast<std::size_t>(m)) =
          image;
      ++p.wildGangs;
    }
  }
  view.SetTileSprite(image, table::FaceSprite(m, t3));
  if (const auto e = view.TileImage(image); e != table::kNoElem) {
    c_.scene.Place(e, r);
    if (front)
      c_.scene.BringToFront(e);
    else
      c_.scene.SendToBack(e);
  }
}

// Copies slots from..to by `by` places and moves each image by by·Scaled(48) horizontally. The
// source slots are not cleared. An empty range (from > to) does nothing.
void Play::ShiftLocal(int from, int to, int by) {
  auto& me = c_.st.custom[0];
  auto& view = c_.view;
  auto move = [&](int i) {
    auto& dest = Slot(me, i + by);
    dest = Slot(me, i);
    if (const auto e = view.TileImage(dest.image); e != table::kNoElem)
      c_.scene.Move(e, c_.scene[e].rect.x + by * view.Scaled(48), c_.scene[e].rect.y);
  };
  // Moving right goes high to low and moving left goes low to high, so each slot is read before it
  // is overwritten. For example, 3..5 by +2 copies 5→7, 4→6, then 3→5.
  if (by > 0)
    for (int i = to; i >= from; --i) move(i);
  else
    for (int i = from; i <= to; ++i) move(i);
}

// The local player's single-tile gang: the tile leaves the hand for the Green stack, the peng
// it completes, or the wild column beside the stack.
void Play::LocalSingleGang(TileCode t3) {
  using table::Round;
  auto& me = c_.st.custom[0];
  auto& view = c_.view;
  const double s = view.s();
  const int end = me.handStart + me.sum, mend = me.meldEnd;
  // GangChoices[0] and the holder slot at meldEnd − 2 are set by PrepareSingleGang, so it must run
  // first.
  const int gs = GangChoices[0];
  const int image = Slot(me, mend - 2).image;
  c_.hand.CurrentDiscardImage = image;
  // The code is read before the shift below overwrites slot gs.
  c_.hand.CurrentDiscard = CodeAt(me, gs);
  // Closes the gap: every tile after gs moves one slot left.
  ShiftLocal(gs + 1, end - 1, -1);
  me.sum = static_cast<std::int16_t>(me.sum - 1);
  table::Rect r{0, 0, view.TileW[0], view.TileH[0]};
  constexpr auto kPlayed = table::TableView::GangTable::Played;
  if (t3 == kGreenDragon) {
    const int g = me.greenGangs;
    r = view.GreenStackSpot(kPlayed, 0, me.handX, me.handY, g);
    c_.hand.GreenStacks.at(static_cast<std::size_t>(g))[0] = image;
    ++me.greenGangs;
  } else {
    int target = -1;
    // The local search starts at slot 1, while other seats start at 2.
    for (int k = 1; k <= mend - 3 && target < 0; ++k)
      if (Slot(me, k).state == SlotState::PengMeld && CodeAt(me, k) == t3) target = k;
    if (target >= 0) {
      if (Slot(me, target + 1).state == SlotState::PengMeld && CodeAt(me, target + 1) == t3) ++target;
      // Inset by one pixel on each side and set 11s below handY.
      r = {MeldRect(0, target).x + 1, Round(me.handY + 11 * s), view.TileW[0] - 2, view.TileH[0]};
    } else {
      const int col = me.wildGangs;
      r = view.SideColumnSpot(kPlayed, 0, me.handX, me.handY, col);
      c_.hand.GreenStacks.at(static_cast<std::size_t>(4 + col))[0] = image;
      ++me.wildGangs;
    }
  }
  Lay(c_, image, table::FaceSprite(0, t3), r, Z::Front);
}

// hs, end and mend are captured before grow changes them. Every shift and lay below uses the old
// layout.
void Play::LocalClaim(int sub, const std::array<TileCode, 3>& t) {
  using table::Round;
  auto& me = c_.st.custom[0];
  auto& view = c_.view;
  const double s = view.s();
  const int hs = me.handStart, end = me.handStart + me.sum, mend = me.meldEnd;
  SetMeldSize(view, 0);
  auto triple = [&](auto sprite) {
    for (int k = 0; k < 3; ++k) {
      const int slot = mend - 2 + k;
      Lay(c_, Slot(me, slot).image, sprite(k), MeldRect(0, slot), Z::Front);
    }
  };
  auto faceOrDown = [&](int k) {
    // Same face-down rule as OtherChiPeng with m = 0.
    return c_.hand.LastDiscarder == (1 + k) % 4 ? kMeldBack[0] : table::FaceSprite(0, t[0]);
  };
  // A gang's fourth tile lies on the middle tile of the triple.
  auto fourthOnMiddle = [&](int image) {
    auto r = MeldRect(0, mend - 1);
    Lay(c_, image, table::FaceSprite(0, t[0]), {r.x + 1, Round(me.handY + 11 * s), view.TileW[0] - 2, view.TileH[0]},
        Z::Front);
  };
  // The row always starts three slots later. sum drops by the number of hand tiles used.
  auto grow = [&](int fewer) {
    me.sum = static_cast<std::int16_t>(me.sum - fewer);
    me.handStart = static_cast<std::int16_t>(hs + 3);
    me.meldEnd = static_cast<std::int16_t>(mend + 3);
  };
  auto afterGang = [&] {
    c_.hand.DrawFromHead = false;
    SkipDiscardFiling = true;
  };

  switch (sub) {
    case kChi: {
      triple([&](int k) { return table::FaceSprite(0, t.at(static_cast<std::size_t>(k))); });
      auto [a, b] = std::minmax(ChiChoices[0], ChiChoices[1]);
      // These three shifts move every kept tile to start at hs + 3. With hs = 0, a = 2, b = 5, end
      // = 8, the originals 0, 1, 3, 4, 6, 7 end in slots 3..8.
      ShiftLocal(a + 1, b - 1, 1);
      ShiftLocal(hs, a - 1, 2);
      ShiftLocal(hs + 2, end - 1, 1);
      grow(2);
      break;
    }
    case kPeng: {
      triple(faceOrDown);
      int pair = -1;
      for (int i = hs; i + 1 < end && pair < 0; ++i)
        if (CodeAt(me, i) == t[0] && CodeAt(me, i + 1) == t[0]) pair = i;
      // Without a pair in the row, the tiles stay where they are but the counters still grow.
      if (pair >= 0) {
        ShiftLocal(hs, pair - 1, 2);
        ShiftLocal(hs + 2, end - 1, 1);
      }
      grow(2);
      break;
    }
    case kExposedGang: {
      const int gs = GangChoices[0];
      triple(faceOrDown);
      fourthOnMiddle(c_.hand.CurrentDiscardImage);
      // The tiles before the run jump past it. Those after it already sit where the shrunk row
      // needs them.
      ShiftLocal(hs, gs - 1, 3);
      grow(3);
      afterGang();
      break;
    }
    case kConcealedGang: {
      const int gs = GangChoices[0];
      const int fourth = Slot(me, gs + 3).image;
      triple([](int) { return kMeldBack[0]; });
      fourthOnMiddle(fourth);
      // With hs = 0, gs = 2, end = 8, slots 0, 1 go to 4, 5, then 4..7 go to 3..6. The kept tiles
      // end in slots 3..6.
      ShiftLocal(hs, gs - 1, 4);
      ShiftLocal(hs + 4, end - 1, -1);
      grow(4);
      afterGang();
      break;
    }
    case kSingleGang: {
      LocalSingleGang(t[2]);
      afterGang();
      break;
    }
    default: break;
  }
}

bool Play::IsOurClaim(int sub, const std::array<TileCode, 3>& t) const {
  if (claimSent_.sub != sub) return false;
  const auto& sent = claimSent_.t;
  switch (sub) {
    // For a chi, the first two tiles are compared as an unordered pair and the third exactly.
    case kChi: return std::minmax(sent[0], sent[1]) == std::minmax(t[0], t[1]) && sent[2] == t[2];
    // A single gang names its tile only in the third value.
    case kSingleGang: return sent[2] == t[2];
    case kHu: return true;
    default: return sent[0] == t[0];  // a peng or a gang names its tile three times
  }
}

void Play::PrepareClaimForUs(int sub, const std::array<TileCode, 3>& t) {
  // Unknown claim kinds return before anything is changed.
  if (sub != kChi && sub != kPeng && sub != kExposedGang && sub != kConcealedGang &&
      sub != kSingleGang && sub != kHu)
    return;
  ReturnThrownTile();
  TurnPlayedByServer();
  auto& me = c_.st.custom[0];
  const int hs = me.handStart, end = hs + me.sum;
  auto held = [&](int slot) {
    // A missing tile throws, which ends the preparation and, in OnClaim, skips LocalClaim.
    if (slot < 0) throw std::out_of_range("claimed tile not in hand");
    return slot;
  };
  // The first slot of n equal tiles in the row.
  auto run = [&](TileCode tile, int n) {
    // Only the first and last of the n slots are compared.
    for (int i = hs; i + n - 1 < end; ++i)
      if (CodeAt(me, i) == tile && CodeAt(me, i + n - 1) == tile) return i;
    return held(-1);
  };
  switch (sub) {
    case kChi: {
      const int a = held(LastSlotOf(me, hs, end, t[0])), b = held(LastSlotOf(me, hs, end, t[1]));
      // Both chi tiles resolving to the same slot is rejected.
      if (a == b) throw std::out_of_range("chi of one tile");
      PrepareChi(a, b);
      break;
    }
    case kPeng:
      if (!PreparePeng(t[0])) throw std::out_of_range("no pair of the claimed tile");
      break;
    case kExposedGang: PrepareGang(run(t[0], 3), SlotState::ExposedGang); break;
    case kConcealedGang:
      SortHand(0, me.sum);  // the drawn tile may be the fourth
      PrepareGang(run(t[0], 4), SlotState::ConcealedGang);
      break;
    case kSingleGang: PrepareSingleGang(held(LastSlotOf(me, hs, end, t[2]))); break;
    default: break;  // a win prepares nothing
  }
}

void Play::AnnounceWin(int m) {
  // Only the first win records the winner and sets the colours. Later wins in the same hand only
  // reach the layout check.
  if (c_.hand.WinnerSeat < 0) {
    c_.results.WinColours(m);
    c_.hand.WinnerSeat = m;
  }
  auto& me = c_.st.custom[0];
  // The layout runs only when the local player won with sum mod 3 = 1. For example, 13 tiles
  // leaves the winning tile as the current discard.
  if (c_.hand.WinnerSeat != 0 || me.sum % 3 != 1) return;
  // Won on a discard: the tile joins the right end of the row, a gap apart.
  auto& view = c_.view;
  const auto last = view.TileImage(Slot(me, me.handStart + me.sum - 1).image);
  const auto x = last == table::kNoElem ? me.handX : c_.scene[last].rect.x;
  const int sprite = table::FaceSprite(0, static_cast<TileCode>(c_.hand.CurrentDiscard));
  view.SetTileSprite(c_.hand.CurrentDiscardImage, sprite);
  if (const auto e = view.TileImage(c_.hand.CurrentDiscardImage); e != table::kNoElem) {
    // Placed one and a half hand-tile widths to the right of the last tile, or of handX when that
    // tile has no element.
    c_.scene.Place(e, {table::Round(x + 1.5 * view.Scaled(48)), me.handY, view.Scaled(48), view.Scaled(78)});
    c_.scene.BringToFront(e);
  }
}

}  // namespace orvl

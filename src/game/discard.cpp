// Discards: the local player's click on a tile, the pointer over the hand, and every
// discard the server announces.
#include <algorithm>
#include <utility>

#include "game/play.h"

namespace orvl {

void Play::OnTileMouseDown(int image, MouseButton button) {
  auto& st = c_.st;
  if (ActionState == 3 || !st.LoggedIn) return;
  // A spectator discards and passes nothing, but may turn over what a won hand lets it see.
  if (st.IsSpectator) {
    OnRevealClick(image);
    return;
  }
  if (!IsInHand(image)) {
    if (button == MouseButton::Right) OnRightPass(true);
    OnRevealClick(image);
    return;
  }
  if (!MayDiscard) return;  // any button discards
  st.TimeoutCount = 0;
  auto& me = st.custom[0];
  const int s = SlotOfImage(image);
  const auto code = static_cast<TileCode>(me.tiles.at(static_cast<std::size_t>(s)).code);
  // The Green dragon is never discarded; the turn goes on.
  if (code == kGreenDragon) return;

  ActionState = 2;
  MayDiscard = false;
  StopTurnTimer();
  if (!ResponseSent) {
    SendPass();
    ResponseSent = true;
  }
  CloseActionPanel();
  if (DiscardDue(me.sum)) {
    SendDiscard(s);
    MayDiscard = false;
  }
  TakeOutOfHand(s);
}

void Play::TakeOutOfHand(int s) {
  auto& me = c_.st.custom[0];
  const auto& taken = me.tiles.at(static_cast<std::size_t>(s));
  ThrowToMiddle(taken.image, static_cast<TileCode>(taken.code));

  // Close the gap: the tiles right of it move one place left.
  auto& view = c_.view;
  view.SetHandSize(0);
  for (int i = s; i <= me.handStart + me.sum - 2; ++i) {
    auto& slot = me.tiles.at(static_cast<std::size_t>(i));
    slot = me.tiles.at(static_cast<std::size_t>(i + 1));
    const auto e = view.TileImage(slot.image);
    if (e != table::kNoElem) c_.scene.Place(e, view.HandTileRect(0, i));
  }
  SortHand(0, me.sum - 1);
  --me.sum;
}

void Play::LocalDiscardAnnounced(TileCode tile) {
  if (discardSent_.image >= 0) {
    if (discardSent_.code == tile) {
      discardSent_ = {};  // the click or the timer already moved it
      return;
    }
    // The server had thrown another tile for us and ignored ours.
    ReturnThrownTile();
  }
  auto& me = c_.st.custom[0];
  if (!DiscardDue(me.sum)) return;
  const int slot = LastSlotOf(me, me.handStart, me.handStart + me.sum, tile);
  if (slot < 0) throw std::out_of_range("discarded tile not in hand");
  TurnPlayedByServer();
  TakeOutOfHand(slot);
}

void Play::ReturnThrownTile() {
  const auto sent = std::exchange(discardSent_, {});
  if (sent.image < 0 || IsInHand(sent.image)) return;
  auto& me = c_.st.custom[0];
  const int slot = me.handStart + me.sum;
  Slot(me, slot) = {SlotState::Concealed, sent.code, static_cast<std::int16_t>(sent.image)};
  c_.view.SetHandSize(0);
  c_.view.PlaceHandTile(0, slot);
  ++me.sum;
  SortHand(0, me.sum);
  // The tile is ours again: no draw may file it, no blink may hide it.
  if (c_.hand.CurrentDiscardImage == sent.image) c_.hand.CurrentDiscardImage = -1;
}

void Play::ThrowToMiddle(int image, TileCode t) {
  auto& view = c_.view;
  const int sprite = table::FaceSprite(0, t);
  if (sprite >= 0) view.SetTileSprite(image, sprite);
  c_.hand.CurrentDiscardImage = image;
  c_.hand.LastDiscarder = 0;
  view.PlaceCentred(image, view.Scaled(36), view.Scaled(50));
  const auto e = view.TileImage(image);
  if (e != table::kNoElem) {
    c_.scene.SendToBack(e);
    c_.scene.Show(e);
  }
}

void Play::OnTileHover(int image) {
  auto& sc = c_.scene;
  auto& view = c_.view;
  const auto e = view.TileImage(image);
  if (e == table::kNoElem) return;
  const auto& me = c_.st.custom[0];
  // A hand is in progress while the start button is locked.
  const bool playing = !c_.st.IsSpectator && view.AnNiuPressed[2];
  const int raised = me.handY - view.Scaled(10);
  if (!playing || sc[e].rect.y < raised || !IsInHand(image)) {
    sc[e].cursor = table::Cursor::Default;
    sc.MarkDirty();
    return;
  }
  sc[e].cursor = table::Cursor::Hand;
  sc.MarkDirty();
  if (sc[e].rect.y != me.handY) return;
  for (int i = me.handStart; i < me.handStart + me.sum; ++i) {
    const auto other = view.TileImage(me.tiles.at(static_cast<std::size_t>(i)).image);
    if (other != table::kNoElem && sc[other].rect.y == raised)
      sc.Move(other, sc[other].rect.x, me.handY);
  }
  sc.Move(e, sc[e].rect.x, raised);
}

void Play::OnFeltHover(int x, int y) {
  auto& sc = c_.scene;
  auto& view = c_.view;
  if (c_.st.IsSpectator || !view.AnNiuPressed[2]) return;
  const auto& me = c_.st.custom[0];
  const int raised = me.handY - view.Scaled(10);
  const int end = std::min(me.handStart + me.sum, static_cast<int>(kSlots));
  for (int i = std::max<int>(me.handStart, 0); i < end; ++i) {
    const auto e = view.TileImage(me.tiles.at(static_cast<std::size_t>(i)).image);
    if (e == table::kNoElem || sc[e].rect.y != raised) continue;
    // The place the tile rose from still counts as on it.
    auto r = sc[e].rect;
    r.h += view.Scaled(10);
    if (!r.Contains(x, y)) sc.Move(e, r.x, me.handY);
  }
}

void Play::OnDiscard(const wire::Received& f) {
  auto& st = c_.st;
  auto& view = c_.view;
  auto& sc = c_.scene;
  c_.sound.PlaySound("dapai.wav");
  c_.hand.CurrentDiscard = f.value[3] & 0xFF;
  const auto tile = static_cast<TileCode>(c_.hand.CurrentDiscard);
  const int v = st.ViewSeat(f.seat);

  if (c_.hand.CurrentDiscard != 0) {
    c_.BestEffort([&] {
      c_.waits.HoldToWatch(0.05);
      c_.sound.PlayVoice(c_.sound.VoiceFile(v, VoiceDigits(tile) + ".wav"));
    });
    c_.BestEffort([&] { c_.hand.LastDiscarder = v; });
    c_.BestEffort([&] {
      if (v == 0) {
        LocalDiscardAnnounced(tile);
        return;
      }
      auto& p = st.custom.at(static_cast<std::size_t>(v));
      if (p.sum < 1) throw std::out_of_range("no concealed tile");
      view.SetDiscardSize(v);
      const int image = p.tiles.at(static_cast<std::size_t>(p.handStart + p.sum - 1)).image;
      c_.hand.CurrentDiscardImage = image;
      const int sprite = table::FaceSprite(v, tile);
      if (sprite >= 0) view.SetTileSprite(image, sprite);
      view.PlaceCentred(image, view.TileW.at(static_cast<std::size_t>(v)),
                        view.TileH.at(static_cast<std::size_t>(v)));
      if (const auto e = view.TileImage(image); e != table::kNoElem) {
        if (v == 3)
          sc.SendToBack(e);
        else
          sc.BringToFront(e);
      }
      --p.sum;
    });
  }

  // Follow-the-dealer: a bubble by the seat that completed it.
  if (f.value[0] == 3 && v >= 1 && v <= 3) {
    const auto k = static_cast<std::size_t>(v - 1);
    const auto bubble = view.tsSpeak.at(k);
    view.LoadResourceImage(table::ImageIds::At(view.ids.FollowIds, v - 1), bubble);
    if (v == 1) {
      sc.Move(bubble, view.Scaled(8), view.Scaled(280));
    } else if (v == 2) {
      const auto tou = sc[view.Tou[2]].rect;
      sc.Move(bubble, table::Round(tou.x + 0.8 * tou.w), table::Round(tou.y + 0.8 * tou.h));
    } else {
      sc.Move(bubble, view.Scaled(936), view.Scaled(280));
    }
    sc.Hide(view.Speak.at(k));
    sc.BringToFront(bubble);
    sc.Show(bubble);
    c_.view.BubbleShown.Set();
  }

  // Honours are not counted as seen.
  if (IsValidTile(tile) && SuitIndex(tile) >= 1) CountTile(c_.hand.SeenCounts, tile);
}

// One step of the last discard's blink: the tile shows and hides a few times, then stays.
void Play::BlinkStep() {
  auto& sc = c_.scene;
  auto image = [&](int i) { return c_.view.TileImage(i); };
  // A tile whose blink ended hidden just as a newer discard took its place is shown again,
  // whether or not the newer one blinks.
  if (c_.hand.PrevBlinkImage >= 0 && c_.hand.PrevBlinkImage != c_.hand.CurrentDiscardImage &&
      image(c_.hand.PrevBlinkImage) != table::kNoElem)
    sc.Show(image(c_.hand.PrevBlinkImage));
  if (BlinkCount > 0) {
    --BlinkCount;
    if (c_.hand.CurrentDiscardImage >= 0 && image(c_.hand.CurrentDiscardImage) != table::kNoElem) {
      auto id = image(c_.hand.CurrentDiscardImage);
      sc.Show(id, !sc[id].visible);
    }
    c_.hand.PrevBlinkImage = c_.hand.CurrentDiscardImage;
  } else if (c_.hand.CurrentDiscardImage >= 0 &&
             image(c_.hand.CurrentDiscardImage) != table::kNoElem) {
    sc.Show(image(c_.hand.CurrentDiscardImage));
  }
}

}  // namespace orvl

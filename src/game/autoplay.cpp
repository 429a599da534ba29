// The automatic player's entry points, run when the local player's turn timer runs out.
#include "client/client.h"
#include "game/play.h"

namespace orvl {

void Play::TimeoutPlay() {
  auto& sc = c_.scene;
  auto& view = c_.view;
  CloseActionPanel();
  for (auto e : view.Gang) {
    if (e == table::kNoElem) continue;
    sc[e].enabled = false;
    sc.Hide(e);
  }
  for (auto e : view.Chi) {
    if (e == table::kNoElem) continue;
    sc[e].enabled = false;
    sc.Hide(e);
  }
  if (!ResponseSent) {
    SendPass();
    ResponseSent = true;
  }
  auto& me = c_.st.custom[0];
  // A claim on someone else's discard: the pass was the answer.
  if (!DiscardDue(me.sum)) return;

  MayDiscard = false;
  const int last = me.handStart + me.sum - 1;
  auto code = [&](int i) { return static_cast<TileCode>(me.tiles.at(static_cast<std::size_t>(i)).code & 0xFF); };
  int thrown = last;
  if (code(last) == kGreenDragon) {
    // Nothing but Green dragons: the first one is laid out as a gang of its own.
    if (code(last - 1) == kGreenDragon && code(me.handStart) == kGreenDragon) {
      OfferMask = 64;
      SendSingleGang(me.handStart);
      return;
    }
    thrown = last - 1;  // a Green dragon is never thrown
  }
  const auto tile = code(thrown);
  const int image = me.tiles.at(static_cast<std::size_t>(thrown)).image;
  SendDiscard(tile);
  ThrowToMiddle(image, tile);

  if (thrown != last) {
    // The Green dragon takes the freed place and the row is sorted again.
    view.SetHandSize(0);
    auto& freed = me.tiles.at(static_cast<std::size_t>(thrown));
    freed = me.tiles.at(static_cast<std::size_t>(last));
    if (const auto e = view.TileImage(freed.image); e != table::kNoElem)
      sc.Place(e, view.HandTileRect(0, thrown));
    SortHand(0, me.sum - 1);
  }
  --me.sum;
}

// Until the hand evaluator exists the robot plays a timed-out turn the simple way.
void Play::RobotPlay() { TimeoutPlay(); }

}  // namespace orvl

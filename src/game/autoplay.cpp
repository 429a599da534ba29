// The automatic player, run when the local player's turn timer runs out: the plain timeout
// (pass, throw the drawn tile) and the robot, which plays with the hand evaluator.
#include <stdexcept>

#include "game/evaluator.h"
#include "game/play.h"

namespace orvl {
namespace {

// A failure while the timer plays the turn gives the lobby its window back and ends.
template <typename F>
void OrEnd(const Play::Deps& c, F&& play) {
  RunGuarded(play, [&](const std::exception* e) {
    c.FailOrderly(e ? std::string("automatic play: ") + e->what() : "automatic play");
  });
}

}  // namespace

void Play::TimeoutPlay() {
  OrEnd(c_, [&] {
    auto& sc = c_.scene;
    auto& view = c_.view;
    CloseActionPanel();
    HideChoices();
    if (!ResponseSent) {
      SendPass();
      ResponseSent = true;
    }
    auto& me = c_.st.custom[0];
    // A claim on someone else's discard: the pass was the answer.
    if (!DiscardDue(me.sum)) return;

    MayDiscard = false;
    const int last = me.handStart + me.sum - 1;
    int thrown = last;
    if (CodeAt(me, last) == kGreenDragon) {
      // Nothing but Green dragons: the first one is laid out as a gang of its own.
      if (CodeAt(me, last - 1) == kGreenDragon && CodeAt(me, me.handStart) == kGreenDragon) {
        OfferMask = 64;
        ShowGangChoices();
        return;
      }
      thrown = last - 1;  // a Green dragon is never thrown
    }
    const auto tile = CodeAt(me, thrown);
    const int image = me.tiles.at(static_cast<std::size_t>(thrown)).image;
    SendDiscard(thrown);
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
  });
}

void Play::RobotPlay() {
  OrEnd(c_, [&] {
    auto& sc = c_.scene;
    auto& view = c_.view;
    auto& me = c_.st.custom[0];
    auto voice = [&](const char* tail) { c_.sound.PlayVoice(c_.sound.VoiceFile(0, tail)); };
    CloseActionPanel();
    HideChoices();

    bool claimed = false;  // a win or a claim went out in this routine
    if (!ResponseSent && ButtonState[3] == 2) {
      ResponseSent = true;
      voice("09.wav");
      if (me.sum % 3 == 1) {
        // A win on a discard: the discard joins the end of the row.
        const auto last =
            view.TileImage(me.tiles.at(static_cast<std::size_t>(me.handStart + me.sum - 1)).image);
        const int sprite = table::FaceSprite(0, c_.hand.CurrentDiscard);
        if (sprite >= 0) view.SetTileSprite(c_.hand.CurrentDiscardImage, sprite);
        const auto e = view.TileImage(c_.hand.CurrentDiscardImage);
        if (last != table::kNoElem && e != table::kNoElem)
          sc.Place(e, {sc[last].rect.x + 48, me.handY, 48, 78});
      }
      SendWin();
      claimed = true;
    }

    // Every Green dragon is laid out at once, offered or not.
    for (int i = me.handStart; i < me.handStart + me.sum; ++i) {
      if (CodeAt(me, i) != kGreenDragon) continue;
      ResponseSent = true;
      OfferMask = 64;
      const int state = ActionState;
      ActionState = 3;
      ShowGangChoices();
      ActionState = state;
      return;
    }

    if (!ResponseSent && !claimed) {
      Evaluator ev(me, c_.hand.SeenCounts);
      const auto discard = static_cast<TileCode>(c_.hand.CurrentDiscard & 0xFF);
      if (ButtonState[2] == 2 && ev.WantsGang()) {
        ResponseSent = true;
        if (OfferMask & 32) SortHand(0, me.sum);
        const int state = ActionState;
        ActionState = 3;
        ShowGangChoices();
        ActionState = state;
        // No tile of the hand fits the offer (a gang of the wild tile, say): nothing went
        // out, so the turn is still to be answered and played.
        claimed = GangChoiceCount > 0;
        ResponseSent = claimed;
      } else if (ButtonState[1] == 2 && ev.WantsClaim(2, discard)) {
        ResponseSent = true;
        voice("02.wav");
        claimed = SendPeng(static_cast<TileCode>(ev.ClaimTiles[0]));
        ResponseSent = claimed;
      } else if (ButtonState[0] == 2 && ev.WantsClaim(1, discard)) {
        ResponseSent = true;
        voice("01.wav");
        ChiChoices[0] = ev.ClaimTiles[0];
        ChiChoices[1] = ev.ClaimTiles[1];
        SendChi(ChiChoices[0], ChiChoices[1]);
        claimed = true;
      }
    }
    if (!ResponseSent) {
      SendPass();
      ResponseSent = true;
    }
    if (claimed || !DiscardDue(me.sum)) return;

    MayDiscard = false;
    const TileCode t = Evaluator(me, c_.hand.SeenCounts).ChooseDiscard();
    const int end = me.handStart + me.sum;
    int slot = end - 1;
    for (int i = me.handStart; i < end; ++i)
      if (CodeAt(me, i) == t) {
        slot = i;
        break;
      }
    SendDiscard(slot);
    TakeOutOfHand(slot);
  });
}

}  // namespace orvl

// The action panel: the five buttons a turn notice arms, the chi and gang choice pictures,
// and the right-button pass.
#include <array>

#include "game/play.h"

namespace orvl {
namespace {

// The colour given to the countdown number each time RestartTimer runs.
constexpr std::uint32_t kGreen = 0x00FF00;
// Indices into view.Operation and ButtonState. OnActionButton stops the turn timer at once only
// for indices below kHu.
enum Button { kChi, kPeng, kGang, kHu, kPass };
// Where a gang candidate came from, which decides the claim sent for it.
enum class Found { Green, OnPeng, WithDiscard, FourInHand };

}  // namespace

void Play::RegisterPanelInput() {
  auto& view = c_.view;
  // Each handler reacts only to the left button and runs its action inside BestEffort. The five
  // action buttons, the six chi pictures and the five gang pictures each pass their own index.
  auto left = [this](auto action) {
    return [this, action](MouseButton b, int, int) {
      if (b == MouseButton::Left) c_.BestEffort([&] { action(); });
    };
  };
  for (int k = 0; k < 5; ++k)
    c_.input.On(view.Operation.at(static_cast<std::size_t>(k)),
                {.down = left([this, k] { OnActionButton(k); })});
  for (int i = 0; i < 6; ++i)
    c_.input.On(view.Chi.at(static_cast<std::size_t>(i)),
                {.down = left([this, i] { OnChiChoice(i); })});
  for (int i = 0; i < 5; ++i)
    c_.input.On(view.Gang.at(static_cast<std::size_t>(i)),
                {.down = left([this, i] { OnGangChoice(i); })});
}

// Disables all five buttons and gives button k the image at position 3*k of OperationIds; for
// example, button 2 gets entry 6.
void Play::GreyButtons() {
  auto& view = c_.view;
  for (int k = 0; k < 5; ++k) {
    const auto e = view.Operation.at(static_cast<std::size_t>(k));
    c_.scene[e].enabled = false;
    view.LoadResourceImage(table::ImageIds::At(view.ids.OperationIds, 3 * k), e);
  }
}

void Play::HideButtons(std::initializer_list<int> ks) {
  for (int k : ks) c_.scene.Hide(c_.view.Operation.at(static_cast<std::size_t>(k)));
}

// The turn timer again, where it stands, at `seconds`.
void Play::RestartTimer(int seconds) {
  auto& sc = c_.scene;
  // Sets the countdown, redraws the timer where the Time_Img element sits, and paints the number
  // green.
  TurnCountdown = seconds;
  const auto r = sc[c_.view.Time_Img].rect;
  ShowTimer(r.x, r.y);
  sc[c_.view.Number].foreColor = kGreen;
}

void Play::HideChoices() {
  auto& sc = c_.scene;
  for (auto e : c_.view.Chi) {
    sc[e].enabled = false;
    sc.Hide(e);
  }
  for (auto e : c_.view.Gang) {
    sc[e].enabled = false;
    sc.Hide(e);
  }
}

void Play::OnActionButton(int k) {
  auto& st = c_.st;
  // Acts only on a button whose state is 2, while logged in and with ActionState 0. ActionState is
  // 2 while handling and 1 afterwards, so a repeated click is ignored until ActionState is back to
  // 0.
  if (k < 0 || k > 4 || ButtonState.at(static_cast<std::size_t>(k)) != 2 || !st.LoggedIn || ActionState != 0)
    return;
  ActionState = 2;
  // Clearing every state means no button passes the state-2 check again until it is re-armed.
  ButtonState.fill(0);
  GreyButtons();
  // Hu keeps the clock running. Pass stops it below only when no discard is due.
  if (k < kHu) StopTurnTimer();
  c_.view.SetHandSize(0);
  // A deliberate answer resets TimeoutCount to zero.
  st.TimeoutCount = 0;
  auto voice = [&](const char* tail) { c_.sound.PlayVoice(c_.sound.VoiceFile(0, tail)); };
  auto& me = st.custom[0];

  switch (k) {
    case kChi:
      MayDiscard = false;
      HideButtons({1, 2, 3, 4});
      voice("01.wav");
      ShowChiChoices(static_cast<TileCode>(c_.hand.CurrentDiscard));
      break;
    case kPeng:
      MayDiscard = false;
      HideButtons({0, 1, 2, 3, 4});
      voice("02.wav");
      // Without the pair nothing goes out and the timer plays the turn.
      if (!SendPeng(static_cast<TileCode>(c_.hand.CurrentDiscard))) RestartTimer(5);
      break;
    case kGang:
      MayDiscard = false;
      HideButtons({0, 1, 3, 4});
      // Under offer bit 32 the row is sorted first, so four equal tiles lie side by side.
      if (OfferMask & 32) SortHand(0, me.sum);
      ShowGangChoices();
      break;
    case kHu:
      MayDiscard = false;
      SendWin();
      voice("09.wav");
      HideButtons({0, 1, 2, 3, 4});
      break;
    default:
      HideButtons({0, 1, 2, 3, 4});
      // On the player's own turn a pass only closes the panel: a discard is still due.
      if (!DiscardDue(me.sum)) {
        StopTurnTimer();
        if (!ResponseSent) SendPass();
      }
      break;
  }
  GreyButtons();
  ActionState = 1;
}

void Play::ShowChiChoices(TileCode discard) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  auto& me = c_.st.custom[0];
  view.SetHandSizes();
  view.TileH[2] = view.Scaled(50);
  view.TileW[2] = view.Scaled(37);
  SortHand(0, me.sum);

  // The run of the discard's suit in the sorted row, counted by rank.
  const int end = me.handStart + me.sum;
  int lo = me.handStart;
  while (lo < end && SuitOf(CodeAt(me, lo)) != SuitOf(discard)) ++lo;
  std::array<int, 11> count{};
  for (int i = lo; i < end && SuitOf(CodeAt(me, i)) == SuitOf(discard); ++i) {
    const int r = RankOf(CodeAt(me, i));
    if (r >= 1 && r <= 9) ++count.at(static_cast<std::size_t>(r));
  }
  // The slot of the last tile of rank r in the run.
  auto lastOf = [&](int r) {
    int before = 0;
    for (int q = 1; q <= r; ++q) before += count.at(static_cast<std::size_t>(q));
    return lo + before - 1;
  };
  auto held = [&](int r) { return r >= 1 && r <= 9 && count.at(static_cast<std::size_t>(r)) > 0; };
  const int r = RankOf(discard);
  ChiChoiceCount = 0;
  // These are the three sequences holding the discard. Each one whose two ranks are held adds two
  // slots. A discard of rank 5 with ranks 3, 4 and 6 held gives (3,4) and (4,6), so ChiChoiceCount
  // is 4. A rank outside 1..9 is never held.
  for (auto [x, y] : {std::pair{r - 2, r - 1}, {r - 1, r + 1}, {r + 1, r + 2}}) {
    if (!held(x) || !held(y)) continue;
    ChiChoices.at(static_cast<std::size_t>(ChiChoiceCount++)) = lastOf(x);
    ChiChoices.at(static_cast<std::size_t>(ChiChoiceCount++)) = lastOf(y);
  }

  // Nothing to choose: nothing is shown, and the clock runs again so that the automatic
  // player answers the turn (as after a peng without its pair).
  if (ChiChoiceCount == 0) {
    RestartTimer(5);
    return;
  }
  // Exactly one pair means the chi goes out at once, with no pictures shown.
  if (ChiChoiceCount == 2) {
    HideButtons({0});
    SendChi(ChiChoices[0], ChiChoices[1]);
    return;
  }
  // Only the chi button, index 0, stays visible beside the pictures.
  for (int k = 1; k < 5; ++k) {
    const auto e = view.Operation.at(static_cast<std::size_t>(k));
    sc.Hide(e);
    sc[e].enabled = false;
  }
  const int w = view.Scaled(0.8 * 48), h = view.Scaled(0.8 * 78);
  const auto op0 = sc[view.Operation[0]].rect, op1 = sc[view.Operation[1]].rect;
  // Pictures are 80% of a 48x78 tile. i%2 picks the column from Operation[1]'s x, and i/2 the row
  // going up from Operation[0]'s y, so each pair shares a row; i=3 lands in the second column, one
  // row up.
  for (int i = 0; i < ChiChoiceCount; ++i) {
    const auto e = view.Chi.at(static_cast<std::size_t>(i));
    const int sprite = table::FaceSprite(4, CodeAt(me, ChiChoices.at(static_cast<std::size_t>(i))));
    view.LoadResourceImage(table::ImageIds::At(view.ids.TileIds, sprite), e);
    sc.Place(e, {table::Round(op1.x + 0.8 * 48 * view.s() * (i % 2)),
                 table::Round(op0.y - 0.8 * 78 * view.s() * (i / 2)), w, h});
    sc[e].enabled = true;
    sc.Show(e);
    sc.BringToFront(e);
  }
  // The player has five seconds to pick a pair.
  RestartTimer(5);
}

void Play::OnChiChoice(int index) {
  // Ignored while ActionState is 3, the value the robot sets while it shows gang choices.
  if (ActionState == 3 || !c_.st.LoggedIn) return;
  if (index < 0 || index >= ChiChoiceCount) return;
  TurnBeat.running = false;  // the clock stays up until the next turn notice
  // Either picture of a pair sends that pair. Index 3 maps to 2, so ChiChoices[2] and [3] go out.
  const int first = index % 2 ? index - 1 : index;
  HideChoices();
  c_.scene.Hide(c_.view.Operation[0]);
  SendChi(ChiChoices.at(static_cast<std::size_t>(first)), ChiChoices.at(static_cast<std::size_t>(first + 1)));
}

void Play::ShowGangChoices() {
  auto& view = c_.view;
  auto& sc = c_.scene;
  auto& me = c_.st.custom[0];
  const int end = me.handStart + me.sum;
  std::array<Found, 5> found{};
  GangChoiceCount = 0;
  // Duplicates are dropped, and at most five candidates are kept, one for each Gang picture; found
  // records the kind of each.
  auto add = [&](int slot, Found how) {
    for (int k = 0; k < GangChoiceCount; ++k)
      if (GangChoices.at(static_cast<std::size_t>(k)) == slot) return;
    if (GangChoiceCount >= 5) return;
    found.at(static_cast<std::size_t>(GangChoiceCount)) = how;
    GangChoices.at(static_cast<std::size_t>(GangChoiceCount++)) = slot;
  };
  // Returns the first slot of the hand holding t, or -1 if there is none.
  auto firstHolding = [&](TileCode t) {
    for (int i = me.handStart; i < end; ++i)
      if (CodeAt(me, i) == t) return i;
    return -1;
  };

  // Under bit 64, candidates are a held Green dragon and a held tile matching each PengMeld among
  // slots 1..meldEnd-3.
  if (OfferMask & 64) {
    if (const int g = firstHolding(kGreenDragon); g >= 0) add(g, Found::Green);
    for (int k = 1; k <= me.meldEnd - 3; ++k) {
      if (me.tiles.at(static_cast<std::size_t>(k)).state != SlotState::PengMeld) continue;
      if (const int s = firstHolding(CodeAt(me, k)); s >= 0) add(s, Found::OnPeng);
    }
  }
  // Under bit 16, only the first slot whose tile and the tile two places on both equal the current
  // discard is added.
  if (OfferMask & 16) {
    for (int i = me.handStart; i + 2 < end; ++i)
      if (CodeAt(me, i) == c_.hand.CurrentDiscard && CodeAt(me, i + 2) == c_.hand.CurrentDiscard) {
        add(i, Found::WithDiscard);
        break;
      }
  }
  if (OfferMask & 32) {
    SortHand(0, me.sum);
    for (int i = me.handStart; i + 3 < end; ++i) {
      const TileCode t = CodeAt(me, i);
      if (t == kGreenDragon || CodeAt(me, i + 3) != t) continue;
      // A tile is added only when no equal tile follows i+3. With slots 2..5 holding the same
      // tile, i=2 adds slot 2.
      bool later = false;
      for (int j = i + 4; j < end; ++j) later = later || CodeAt(me, j) == t;
      if (!later) add(i, Found::FourInHand);
    }
  }

  // Sends for GangChoices[0] only: WithDiscard becomes an exposed gang, FourInHand a concealed
  // gang, and Green or OnPeng a single gang.
  auto sendKind = [&](Found how) {
    const int s = GangChoices[0];
    if (how == Found::WithDiscard)
      SendExposedGang(s);
    else if (how == Found::FourInHand)
      SendConcealedGang(s);
    else
      SendSingleGang(s);
  };
  // The robot's pass sends the first candidate straight away, with no pictures and no voice.
  if (ActionState == 3) {
    if (GangChoiceCount > 0) sendKind(found[0]);
    return;
  }
  if (GangChoiceCount == 1) {
    HideButtons({2});
    // With one candidate, a Green dragon decides the kind by itself. Otherwise the offer bits
    // decide it, in the order 16 and then 32, and OnPeng is used when neither is set.
    if (found[0] == Found::Green)
      sendKind(Found::Green);
    else if (OfferMask & 16)
      sendKind(Found::WithDiscard);
    else if (OfferMask & 32)
      sendKind(Found::FourInHand);
    else
      sendKind(Found::OnPeng);
    c_.sound.PlayVoice(c_.sound.VoiceFile(0, "03.wav"));
    return;
  }
  // The gang button, index 2, stays visible beside the pictures.
  HideButtons({0, 1, 3, 4});
  const int w = view.Scaled(0.8 * 48), h = view.Scaled(0.8 * 78);
  const auto op0 = sc[view.Operation[0]].rect, op3 = sc[view.Operation[3]].rect;
  for (int k = 0; k < GangChoiceCount; ++k) {
    const auto e = view.Gang.at(static_cast<std::size_t>(k));
    const int sprite = table::FaceSprite(4, CodeAt(me, GangChoices.at(static_cast<std::size_t>(k))));
    view.LoadResourceImage(table::ImageIds::At(view.ids.TileIds, sprite), e);
    // Pictures stack upward in Operation[3]'s column, one tile height apart.
    sc.Place(e, {op3.x, table::Round(op0.y - 0.8 * 78 * view.s() * k), w, h});
    sc[e].enabled = true;
    sc.Show(e);
    sc.BringToFront(e);
  }
  // Half a turn to choose, rounded up so that a one-second turn still counts one.
  RestartTimer((c_.st.TurnSeconds + 1) / 2);
}

void Play::OnGangChoice(int index) {
  if (ActionState == 3 || !c_.st.LoggedIn) return;
  if (index < 0 || index >= GangChoiceCount) return;
  TurnBeat.running = false;
  HideChoices();
  HideButtons({0, 1, 2, 3, 4});
  auto& me = c_.st.custom[0];
  const int s = GangChoices.at(static_cast<std::size_t>(index));
  // The kind is read again from the row around the chosen slot, not from found.
  const TileCode t = CodeAt(me, s);
  const int end = me.handStart + me.sum;
  auto voice = [&] { c_.sound.PlayVoice(c_.sound.VoiceFile(0, "03.wav")); };

  if (t == kGreenDragon) {
    voice();
    SendSingleGang(s);
    return;
  }
  bool voiced = false;
  if (OfferMask & 64) {
    voice();
    voiced = true;
    // A tile without a twin beside it goes on its peng.
    const int neighbour = s + 1 < end ? s + 1 : s - 1;
    if (CodeAt(me, neighbour) != t) {
      SendSingleGang(s);
      return;
    }
  }
  // A fourth equal tile at s+3 means a concealed gang, and otherwise a third at s+2 means an
  // exposed gang. If neither matches, nothing is sent.
  if ((OfferMask & 32) && s + 3 < end && CodeAt(me, s + 3) == t) {
    if (!voiced) voice();
    SendConcealedGang(s);
  } else if ((OfferMask & 16) && s + 2 < end && CodeAt(me, s + 2) == t) {
    if (!voiced) voice();
    SendExposedGang(s);
  }
}

void Play::OnRightPass(bool fromTile) {
  auto& sc = c_.scene;
  const auto pass = c_.view.Operation[4];
  // Works only while logged in and while the pass button is visible.
  if (!c_.st.LoggedIn || !sc[pass].visible) return;
  // Coming from a tile, the pass is allowed whatever ActionState holds, and the earlier value is
  // restored at the end; otherwise it needs ActionState 0 and finishes at 1.
  if (!fromTile && ActionState != 0) return;
  const int before = ActionState;
  ActionState = 2;
  HideButtons({0, 1, 2, 3, 4});
  // When a discard is still due, the clock keeps running for it.
  if (!DiscardDue(c_.st.custom[0].sum)) StopTurnTimer();
  if (!ResponseSent) SendPass();
  GreyButtons();
  ActionState = fromTile ? before : 1;
}

}  // namespace orvl

// Turn notices, the action buttons they arm, and the turn timer with its timeout.
#include "game/play.h"
#include "wire/views.h"

namespace orvl {
namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr int kNoButton = -1;
// The action button of each option-mask bit: pass, nothing, chi, peng, three gangs, hu.
constexpr int kButtonOfBit[8] = {4, kNoButton, 0, 1, 2, 2, 2, 3};
constexpr int kGangOrWin = 16 | 32 | 64 | 128;

}  // namespace

void Play::ShowTimer(int x, int y) {
  auto& view = c_.view;
  auto& sc = c_.scene;
  sc.Move(view.Time_Img, x, y);
  sc.Show(view.Time_Img);
  sc.BringToFront(view.Time_Img);
  sc.Move(view.Number, x + view.Scaled(48), y + view.Scaled(5));
  sc.SetCaption(view.Number, std::to_string(TurnCountdown));
  sc[view.Number].foreColor = kGreen;
  sc.Show(view.Number);
  sc.BringToFront(view.Number);
  TurnBeat.Start(c_.ports.scheduler.Now());
}

void Play::OnTurnNotice(const wire::Received& f) {
  auto& st = c_.st;
  auto& view = c_.view;
  auto& sc = c_.scene;
  const int turnSeconds = frames::TurnNotice{f}.Seconds();
  auto rect = [&](table::ElemId e) { return sc[e].rect; };

  // A spectator follows every turn, the watched player's too, as another player's: it never
  // arms the panel, may not discard and its clock plays nothing when it runs out.
  if (st.IsSpectator || (f.seat & 15) != (st.custom[0].seat & 15)) {
    const int v = st.ViewSeat(f.seat);
    TurnCountdown = st.Hidden ? 1 : turnSeconds;
    MyTurn = false;
    const auto host = rect(view.Host);
    if (v == 1) {
      ShowTimer(host.x, host.y + host.h + view.Scaled(20));
    } else if (v == 2) {
      ShowTimer(rect(view.Tou[2]).x - view.Scaled(20), host.y - view.Scaled(40));
    } else if (v == 3) {
      const auto q = rect(view.Quelm);
      ShowTimer(q.x, q.y + q.h);
    } else if (st.IsSpectator) {
      const auto w = rect(view.Imgwealth);
      ShowTimer(w.x, w.y + view.Scaled(200));
    } else {
      ShowTimer(rect(view.Time_Img).x, rect(view.Time_Img).y);
    }
    return;
  }

  ResponseSent = false;
  ActionState = 0;
  ButtonState.fill(0);
  claimSent_ = {};
  const int mask = f.value[0] & 0xFF;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(mask & (1 << bit))) continue;
    const int k = kButtonOfBit[bit];
    if (k == kNoButton) continue;
    const auto e = view.Operation.at(static_cast<std::size_t>(k));
    sc[e].enabled = true;
    view.LoadResourceImage(table::ImageIds::At(view.ids.OperationIds, 3 * k + 1), e);
    ButtonState.at(static_cast<std::size_t>(k)) = 2;
    if (bit >= 4 && bit <= 6) OfferMask = f.value[0];
  }
  const int sum = st.custom[0].sum;
  if (sum > 0 || (sum == 0 && (mask & kGangOrWin))) {
    for (auto e : view.Operation) {
      sc.Show(e);
      sc.BringToFront(e);
    }
  }
  if (DiscardDue(sum)) MayDiscard = true;
  TurnCountdown = st.Hidden ? 1 : (turnSeconds < 2 ? 8 : turnSeconds);
  MyTurn = true;
  const auto w = rect(view.Imgwealth);
  ShowTimer(w.x, w.y + view.Scaled(200));
}

void Play::StopTurnTimer() {
  auto& sc = c_.scene;
  TurnBeat.running = false;
  TurnCountdown = c_.st.TurnSeconds;
  sc.Hide(c_.view.Time_Img);
  sc.Hide(c_.view.Number);
}

void Play::TurnPlayedByServer() {
  ActionState = 2;
  MayDiscard = false;
  ResponseSent = true;
  StopTurnTimer();
  CloseActionPanel();
  HideChoices();
}

void Play::TurnTimerTick() {
  ++TurnTimerRuns;
  auto& st = c_.st;
  auto& sc = c_.scene;
  const auto number = c_.view.Number;
  int& countdown = TurnCountdown;
  if (countdown > 0) {
    --countdown;
    sc.SetCaption(number, std::to_string(countdown));
    sc[number].foreColor = countdown < 6 ? kRed : kGreen;
    if (countdown < 6) c_.sound.PlaySound("tishi.wav");
  }
  if (countdown != 0) return;
  if (!MyTurn) {
    StopTurnTimer();
    return;
  }
  // The player finished acting: the clock stays on 0 until the action hides it.
  if (ActionState >= 2) return;
  // A replay of a person's play makes no move: the log's next frames show what the player
  // did. A robot's replay plays as the robot did (what it sends goes nowhere).
  if (c_.Replaying && !st.RobotMode) return;

  ActionState = 3;
  if (!st.Hidden) {
    ++st.TimeoutCount;
    // Too many timeouts in a row: the client hides itself as F1 does.
    if (st.TimeoutLimit > 0 && st.TimeoutCount >= st.TimeoutLimit)
      c_.hideAsF1();
  }
  StopTurnTimer();
  if (st.RobotMode)
    RobotPlay();
  else
    TimeoutPlay();
}

}  // namespace orvl

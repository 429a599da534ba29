#pragma once
// The props plug-in as the table sees it: loading and giving it up, what it is told, its
// outgoing items, the held props frames, the deferred settlement, the treasure-box draw with
// its count-up, and the bank button.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat/chat.h"
#include "link/link.h"
#include "platform/failure.h"
#include "platform/hand_cycle.h"
#include "platform/ports.h"
#include "platform/props.h"
#include "platform/waits.h"
#include "state/command_line.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"
#include "wire/frame.h"

namespace orvl {

class Results;

class Props {
 public:
  // It draws on the table, runs the settlement, writes to the chat, sends through the link
  // and loads the plug-in with the launch's login.
  struct Deps {
    Ports ports;
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    TableState& st;
    const LaunchParams& params;
    const double& TableScale;
    Link& link;
    Chat& chat;
    Results& results;
    Waits& waits;
    const Diagnostics& diagnostics;
    void WaitWithEvents(double seconds) { waits.WaitWithEvents(seconds); }
    template <typename F>
    void BestEffort(F&& step) const {
      diagnostics.BestEffort(step);
    }
  };
  explicit Props(Deps deps) : c_(std::move(deps)) {}

  // -1 off for this run, 0 not loaded, 1 active, 2 active with treasure boxes.
  int State() const { return Prop_GameDllState; }
  bool Enabled() const { return Prop_GameDllState >= 1; }
  bool Loaded() const { return plugin != nullptr; }
  bool Active() const { return Enabled() && Loaded(); }
  // A plug-in already made, in the given state (tests hand theirs in so).
  void UsePlugin(std::unique_ptr<Varnel> p, int state) {
    plugin = std::move(p);
    Prop_GameDllState = state;
  }
  // The pump polls the plug-in while it is set.
  bool Running = false;

  bool HoldSmoke = false, HoldSmokeFx = false;
  wire::Frame HeldSmoke{}, HeldSmokeFx{};

  // Instruction 46 came: the plug-in has the hand's rewards.
  bool ScoreInfoReady = false;
  // The local player picked a box in this draw.
  bool OwnChosen = false;
  // The first deal of this hand told the plug-in already.
  bool NewHandDone = false;

  BoxInfo Bao;
  std::array<int, 4> Prop_BaoChs{-1, -1, -1, -1};
  // Per view seat: display name and "|"-separated reward lines.
  std::array<std::array<std::string, 2>, 4> SeatRewards{};

  // Box images and the props label; made when the plug-in first loads.
  std::vector<table::ElemId> Boxes;
  table::ElemId Label = table::kNoElem;

  // ---- entry points ----
  // Instruction 20 allows props: loads the plug-in when it is not loaded.
  void Enable();
  // A profile that refuses props turns them off for the run; one that allows them loads the
  // plug-in unless it was tried already.
  void Allow(bool allowed);
  // SetUserinfo for view seat i; a refusal gives the plug-in up for the run.
  void Player(int view);
  void ClearSeat(int view);
  // Hands a received frame to the plug-in when it is active; otherwise drops it.
  void RecMsg(const wire::Frame& msg);
  // A received props message: 44, 45, 46 and every number nobody else takes.
  void OnMessage(const wire::Received& f);
  // Tells the plug-in whether the server link is up.
  void LinkState(bool up);
  // A queued props frame about to be sent: the smoke props are kept back (one each) while
  // their hold is on, the effect only between hands. True when kept.
  bool HoldBack(const wire::Frame& f, bool inHand);
  // The per-tick polling: outgoing items, the deferred settlement, the box countdown.
  void Poll();
  // The first deal of a hand (once per hand).
  void NewHand();
  // The table's reset between hands: the settlement's wait ends and the bank shows again.
  void TableReset();
  // TableReset, once the table is cleared for the next hand.
  void JoinHandCycle(HandCycle& cycle);
  // InitExit and the display taken down; state 0.
  void Shutdown();
  // After a departure: seats 1..3 back to the plug-in, then its set-up file again.
  void Reinit();

  // ---- what the rest of the table tells the plug-in ----
  // These need an active plug-in: the effects switch, the own props saved on leaving, the
  // bank window closed, a key of the main window, the window moved (its buffs follow).
  void EffectsSwitched(bool on);
  void SaveOwnProps();
  void BankClosed();
  void KeyDown(int key);
  void WindowMoved();
  // These need a loaded one: a seat's picture covered or open, a hand's sheet coming.
  void SeatPicture(int view, bool closed);
  void SheetComing();
  // The program ends: an active plug-in is stopped, then its object is let go.
  void Release();
  // Takes the props display down (boxes, label, timers).
  void CloseDisplay();
  // The table is going away (link lost, plug-in given up) or the next hand starts while the
  // hand's sheet is still with the props: the draw stops and the sheet comes now, with the
  // rewards when they are known.
  void SettleNow();
  // The hand's sheet waits for the props (their rewards or a box draw).
  bool SheetHeld() const;
  // A notice: into the chat history and the status lines.
  void Notice(const std::string& text);
  // The props timer.
  void OnTimer();
  // A click on box image k.
  void ClickBox(int k);
  void BankClick();
  // The pointer over the bank, over a seat's picture, and over the table.
  void BankHover();
  void SeatHover(int view);
  void TableHover();
  // The bank's own picture again when the pointer lit it.
  void BankNormal();

  // ---- the draw (public for tests) ----
  void BoxDraw();
  void CountdownTick();
  void OpenBox(int k);
  int Countdown = 0;
  bool CountdownOn = false;
  // Count-up frames drawn so far and how many in all; running amounts and steps per seat.
  int CountFrame = 0, CountFrames = 0;
  std::array<double, 4> Running_{}, Step{};

 private:
  int Prop_GameDllState = 0;
  std::unique_ptr<Varnel> plugin;

  enum class TimerUse { None, LabelHide, CountUp };
  void EnsureElements();
  bool CallOk(const std::function<void()>& call);
  void TakeItem(const SendItem& item);
  void ShowLabel(const std::string& text, table::Rect r, std::uint32_t colour, int align,
                 int fontSize = 15);
  void HideBoxes();
  void FlyIn(int k);
  void FlyOut(int seat);
  void StartCountUp();
  std::string CountUpText(bool exact) const;
  void CountUpDone();
  // The hand's sheet, then the plug-in told that its next show may begin.
  void RunSettlement();
  void TakeRewards(const ScoreInfo& info);
  void StopTimer();
  int RandomBox();

  Deps c_;
  TimerUse timerUse_ = TimerUse::None;
  int labelTicks_ = 0, labelTicksLeft_ = 0;
  int pumpTicks_ = 0;
  int scoreWaitTicks_ = 0;
  bool ownDraw_ = false;  // this draw is the local player's choice
  int nameWidth_ = 0, numberWidth_ = 0;
  int hoverSeat_ = 0;     // seat + 1 that ShowQmVideo asked to remember, 0 none
  bool hoverNoted_ = false;
  // A box draw began and its settlement has not run yet.
  bool sheetOwed_ = false;
  bool handlersMade_ = false;
};

}  // namespace orvl

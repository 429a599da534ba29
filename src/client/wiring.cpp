// The one place that knows every subsystem: each is made with what it touches, and the
// link's hooks, the pump's tasks and the instruction routes are wired here.
#include "client/client.h"

namespace orvl {

namespace {
// The count handed to BlinkOn.Due before each blink step; kBubbleTicks is the count handed to
// BubbleShown.Due before the speech bubbles are hidden.
constexpr int kBlinkTicks = 8;
constexpr int kBubbleTicks = 40;
}  // namespace

// Each subsystem gets references to the parts it touches. The lambdas only capture this and run
// when called, so they may name members that appear later in the list, such as windowShell or
// betweenHands. The hooks set in the body are assigned after every member has been built.
Client::Client(Ports p)
    : ports(p),
      link(p.scheduler, p.socket, diagnostics),
      view({scene, st, geometry, TableScale, waits, p.window, p.random, diagnostics}),
      play({p, scene, view, input, st, hand, link, sound, results, waits, diagnostics, Replaying,
            [this] { RestoreLobby(); },
            [this] { windowShell.F1OnSurface(); }}),
      chat({scene, view, input, st, link, p.scheduler, geometry, TableScale, diagnostics,
            [this](std::string_view name) { return DataFile(name); },
            [this](int v, std::string_view tail) { sound.PlayVoice(v, tail); },
            windowShell.toggleChat, windowShell.showChat, windowShell.sendChatNow}),
      props({p, scene, view, input, st, params, TableScale, link, chat, results, waits, diagnostics}),
      video({p, scene, view, input, st, params, VideoEnabled, TableScale, geometry, props, chat, results,
             diagnostics, [this](std::string_view name) { return DataFile(name); },
             [this](const std::function<void()>& step) { OnComponentEvent(step); }}),
      results({scene, view, input, st, geometry, TableScale, p.window, p.scheduler, HoldDepartures,
               props, hand, diagnostics, [this](std::string_view name) { return DataFile(name); },
               [this] { play.HaltTurnCountdown(); },
               [this](int seconds) {
                 // Results hands back the seconds the player has to continue. The between-hands
                 // beat starts from the scheduler's current time, so ContinueTick counts down from
                 // now.
                 betweenHands.ContinueBeat.Start(ports.scheduler.Now());
                 betweenHands.ContinueCountdown = seconds;
               }}),
      spectator({scene, view, st, hand, play, sound, results, p.window, waits,
                 tableEntry.SpectatorSlots, diagnostics, handCycle,
                 [this] { video.OnHandStart(); }}),
      router({link, st, diagnostics, *this}),
      betweenHands({scene, view, st, p, TableScale, link, reconnection, props, results, video, play, waits,
                    HoldDepartures, *this, diagnostics, handCycle,
                    [this](const std::string& text) { ShowGameOver(text); },
                    [this] { scene.form(frmExit).visible = false; }}),
      tableEntry({scene, view, st, p, params, VideoEnabled, HoldDepartures, link, props, results, video,
                  spectator, betweenHands, *this, diagnostics, handCycle}),
      windowShell({scene, view, input, st, p, params, play, chat, props, results, sound, betweenHands, *this,
                   diagnostics, frmExit, [this] { OpenExitDialog(); },
                   [this] {
                     // The hand cycle's Leave phase, which WireHandCycle binds to ResetClient,
                     // runs before BackToLobby, so the client is reset before the lobby takes
                     // over.
                     handCycle.Leave();
                     BackToLobby();
                   },
                   handCycle}) {
  // View, sound and waits call client-level functions through these hooks. sound.quiet and
  // waits.behind both answer with Behind(), the same test the link's behind hook uses.
  view.playEffect = [this](std::string_view file) { sound.PlaySound(file); };
  view.notifyLobby = [this](int message) { NotifyLobby(message); };
  sound.videoSwitch = [this](bool on) { video.VideoSwitch(on); };
  sound.effectsSwitched = [this](bool on) { props.EffectsSwitched(on); };
  sound.quiet = [this] { return Behind(); };
  windowShell.toggleSettings = [this] { sound.ToggleDialog(); };
  waits.lobbyMessage = [this](int message) { LobbyWndProc(message); };
  waits.behind = [this] { return Behind(); };
  // The link hooks and pump tasks are wired first, then the routes that TakeFrame dispatches into,
  // then the hand-cycle phases.
  WireLink();
  WireRoutes();
  WireHandCycle();
}

// Who resets what between hands, in the order the steps run within each moment: the discard
// is forgotten before the view clears its tiles; the view resets before the records of the
// play, the results and the spectator; the chat's history goes after the view's reset; the
// props' reset comes last before the table counts as cleared.
void Client::WireHandCycle() {
  using P = HandCycle::Phase;
  // Kept ahead of every JoinHandCycle call so that the order described above holds within
  // ClearTable.
  handCycle.On(P::ClearTable, [this] { hand.ForgetDiscard(); });
  view.JoinHandCycle(handCycle);
  play.JoinHandCycle(handCycle);
  chat.JoinHandCycle(handCycle);
  results.JoinHandCycle(handCycle);
  spectator.JoinHandCycle(handCycle);
  props.JoinHandCycle(handCycle);
  // Leave is the phase the window shell's LeaveForLobby starts.
  handCycle.On(P::Leave, [this] { ResetClient(); });
}

// What the link hears from the rest of the client, and the pump's tasks in their order.
void Client::WireLink() {
  auto& h = link.hooks;
  // TakeFrame's result tells the link whether the frame was dispatched or held back by
  // betweenHands.
  h.frame = [this](const wire::Received& f) { return TakeFrame(f); };
  h.behind = [this] { return Behind(); };
  // A replay may pause in a hand for as long as the viewer likes.
  h.expectingFrames = [this] { return st.InHand && !Replaying; };
  // Raw received bytes and sent frames go to the recorder. Its folder is the data file "logs" and
  // its header comes from LogHeader.
  h.received = [this](std::span<const std::uint8_t> bytes) { recorder.OnReceived(bytes); };
  h.sent = [this](const wire::Frame& f) { recorder.OnSent(f); };
  recorder.folder = [this] { return DataFile("logs"); };
  recorder.header = [this] { return LogHeader(); };
  h.silence = [this] { LinkSilent(); };
  // The lobby is always notified, and props always learn the link is up. AwaitingLogin is set only
  // if the login was actually sent, and LoginRunDone gets the same flag.
  h.loginRun = [this](bool sent) {
    NotifyLobby(22);
    if (sent) st.AwaitingLogin = true;
    props.LinkState(true);
    LoginRunDone(sent);
  };
  h.lost = [this] { LinkLost(); };
  // Props decide for each frame the link asks about, and they are told whether a hand is in play.
  h.holdBack = [this](const wire::Frame& f) { return props.HoldBack(f, st.InHand); };
  // A non-null failure text is shown in a message box and passed to ProxyRefused, and the success
  // path is skipped. A null one means the proxy connected, and the status line says so.
  h.proxyDone = [this](const char* failure) {
    if (failure) {
      ports.window.MessageBox("提示", failure);
      ProxyRefused(failure);
      return;
    }
    NotifyLobby(771);
    view.SetStatusLine(0, "连接代理服务器成功！");
  };
  WireReconnection();

  // The second lambda of each registration is the slot's reset, which clears or resets the beat
  // the first one checks; PropsPoll has no reset. One Due check here drives both play's and chat's
  // blink step.
  link.Register(
      PumpSlot::Blink,
      [this] {
        if (!play.BlinkOn.Due(kBlinkTicks)) return;
        play.BlinkStep();
        chat.BlinkStep();
      },
      [this] { play.BlinkOn.Clear(); });
  link.Register(
      PumpSlot::TurnCountdown,
      [this] {
        // The turn beat and the continue beat are checked against the scheduler's clock and the
        // logged-in flag, so each tick runs only when its beat reports due.
        if (play.TurnBeat.Due(ports.scheduler.Now(), st.LoggedIn)) play.TurnTimerTick();
      },
      [this] { play.TurnBeat.Reset(); });
  link.Register(
      PumpSlot::ContinueCountdown,
      [this] {
        if (betweenHands.ContinueBeat.Due(ports.scheduler.Now(), st.LoggedIn))
          betweenHands.ContinueTick();
      },
      [this] { betweenHands.ContinueBeat.Reset(); });
  link.Register(
      PumpSlot::Bubbles,
      [this] {
        if (view.BubbleShown.Due(kBubbleTicks)) view.HideBubbles();
      },
      [this] { view.BubbleShown.Clear(); });
  link.Register(PumpSlot::PropsPoll, [this] { props.Poll(); });
  link.Register(PumpSlot::VideoRetry, [this] { video.RetryTick(); }, [this] { video.ResetRetry(); });
}

bool Client::TakeFrame(const wire::Received& f) {
  // The guard raises frameDepth_ on entry and lowers it on every exit, including by exception, so
  // only the outermost call sees a depth of 1.
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(frameDepth_);
  // InHand is sampled before dispatch to catch a hand that ends inside this frame. With InHand
  // true before and false after, juNum above zero and handEnded set, handEnded runs once, and only
  // at the outermost depth, never from a nested frame.
  const bool outermost = frameDepth_ == 1, wasInHand = st.InHand;
  // A frame that betweenHands holds is not dispatched, and the link is told false.
  const bool taken = !betweenHands.Holds(f);
  if (taken) router.Dispatch(f);
  if (outermost && wasInHand && !st.InHand && st.juNum > 0 && handEnded) BestEffort(handEnded);
  return taken;
}

void Client::WireRoutes() {
  using In = const wire::Received&;
  // Where two handlers are given, the first drives the local player's play and the second the
  // spectator's mirror of it. Routes 40 and 41 give only the second.
  auto& r = router;
  r.On(
      1,
      [this](In f) {
        video.RequestVideo();
        // props.NewHand runs on a deal batch only while the local seat's sum is zero, that is,
        // before it holds any tile.
        if (st.custom[0].sum == 0) props.NewHand();
        play.OnDealBatch(f);
      },
      [this](In f) {
        video.RequestVideo();
        spectator.MirrorDealBatch(f);
      });
  r.On(
      2,
      [this](In f) {
        video.RequestVideo();
        play.OnDiscard(f);
      },
      [this](In f) {
        video.RequestVideo();
        spectator.MirrorDiscard(f);
      });
  r.On(3, [this](In f) { tableEntry.OnSeatName(f); });
  r.On(4, [this](In f) {
    video.OnHandStart();
    betweenHands.OnHandStart(f);
    play.OnHandStart(f);
  });
  r.On(
      5,
      [this](In f) {
        // Both sides stop the between-hands continue beat, so its countdown no longer ticks once a
        // single tile arrives.
        betweenHands.ContinueBeat.running = false;
        play.OnSingleTile(f);
      },
      [this](In f) {
        betweenHands.ContinueBeat.running = false;
        spectator.MirrorSingleTile(f);
      });
  r.On(6, [this](In f) { play.OnTurnNotice(f); });
  r.On(
      7,
      [this](In f) {
        // Claim tiles are counted for the player and for the spectator alike, before either
        // handler runs.
        play.CountClaimTiles(f);
        play.OnClaim(f);
      },
      [this](In f) {
        play.CountClaimTiles(f);
        spectator.MirrorClaim(f);
      });
  // The hand's result; the video windows close first.
  r.On(9, [this](In f) {
    BestEffort([&] { video.VideoTearDown(); });
    results.OnHandResult(f);
  });
  r.On(14, [this](In f) { play.OnWildTile(f); });
  r.On(15, [this](In f) { play.OnRevealTiles(f); });
  r.On(16, [this](In f) { betweenHands.OnTableControl(f); });
  r.On(17, [this](In f) { results.OnSettlement(f); });
  r.On(18, [this](In f) { tableEntry.OnLoginReply(f); });
  // A props message or a chat line.
  r.On(19, [this](In f) {
    BestEffort([&] {
      if (wire::IsPropsMessage(f.bytes))
        props.RecMsg(f.bytes);
      else
        chat.ReceiveChat(f.seat, wire::ChatText(f.bytes), f.value[0], f.value[2], f.value[3]);
    });
  });
  r.On(20, [this](In f) { tableEntry.OnProfile(f); });
  r.On(21, [this](In f) { betweenHands.OnPlayerLeft(f); });
  r.On(22, [this](In f) { betweenHands.OnGameOver(f); });
  r.On(23, [this](In f) { betweenHands.OnReadyMark(f); });
  r.On(29, [this](In f) { OnReconnectReply(f); });
  r.On(40, nullptr, [this](In f) { spectator.OnSnapshot(f); });
  r.On(41, nullptr, [this](In f) { spectator.OnHeader(f); });
  // 44, 45, 46 and every number nobody else takes.
  r.OnUnknown([this](In f) { props.OnMessage(f); });
}

}  // namespace orvl

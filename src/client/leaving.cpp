// The lobby's messages, leaving the table, the exit dialog and the game-over window.
#include "client/client.h"
#include "wire/gbk.h"

namespace orvl {

namespace {
// Divided by 10.0 when used: 0.8 s after a reconnection, 0.4 s otherwise.
constexpr int kLeaveWaitReconnected = 8;  // tenths of a second
constexpr int kLeaveWait = 4;
}  // namespace

void Client::OnLobbyMessage(int message) {
  GuardAndRepaint([&] { waits.OnLobbyMessage(message); });
}

void Client::LobbyWndProc(int message) {
  // Held for the whole switch, so every path out, including the early returns, releases it.
  Waits::Leaving leaving(waits);
  switch (message) {
    // Answered only while the lobby window exists: 1125 back when in a hand, 1024 otherwise.
    case 1125:
      if (!ports.lobby.Exists(LobbyTitle)) return;
      ports.lobby.Post(LobbyTitle, st.InHand ? 1125 : 1024);
      break;
    case 771:
      if (!ports.lobby.Exists(LobbyTitle)) return;
      // While logging in the lobby hears 1126 and nothing is torn down; in a hand it hears 1125.
      if (st.AwaitingLogin) {
        ports.lobby.Post(LobbyTitle, 1126);
      } else if (st.InHand) {
        ports.lobby.Post(LobbyTitle, 1125);
      } else {
        // The leave frame needs a live socket; the reset and the 1024 reply happen either way.
        if (ports.socket.IsConnected()) {
          link.WatchLink.Clear();
          LeaveTable();
        }
        ResetClient();
        handCycle.Run(HandCycle::Phase::ResetTable);
        ports.lobby.Post(LobbyTitle, 1024);
      }
      break;
    // Leaves and resets like 771 but sends the lobby no reply.
    case 1024:
      if (ports.socket.IsConnected()) {
        link.WatchLink.Clear();
        LeaveTable();
      }
      ResetClient();
      break;
    case 22:
      LoginAgain();
      break;
    default:
      break;
  }
}

void Client::LoginAgain() {
  link.DirectMode = true;
  st.AwaitingLogin = true;
  // A new table entry: the seat names find our seat by our name, which leaving emptied,
  // and need an empty list to fill (the lobby's leave order keeps the last table's).
  st.custom[0].name = params.LoginName;
  for (auto& name : st.SeatNames) name.clear();
  // An ordinary login on either path: a reconnection may have left 28 here; its tag bytes stay.
  link.LoginFrame[wire::off::kNumberLo] = 18;
  // Only ProxyMode 0 and 5 start a connection; any other value still resets the start button
  // below.
  if (params.ProxyMode == 0) {
    link.ResetRings();
    ports.socket.SetRemote(params.ServerHost, params.ServerPort);
    // An open or half-open socket is closed first so Connect starts from a closed state.
    if (ports.socket.State() != SocketState::Closed) ports.socket.Close();
    ports.socket.Connect();
    link.StartPump();
    link.LoginPending.Set();
  } else if (params.ProxyMode == 5) {
    link.LoginPending.Clear();
    StartProxy();
  }
  // Button 2 is released and shows AnNiuIds entry 4, the unlit start picture, so a fresh press is
  // possible.
  view.AnNiuPressed.at(2) = false;
  view.LoadResourceImage(view.ids.AnNiuIds.at(4), view.AnNiu.at(2));
  scene.Hide(view.Time_Img);
  scene.Hide(view.Number);
}

void Client::LeaveTable() {
  // Video leaves and the pump state resets before the leave frame, whether or not a frame can be
  // sent.
  BestEffort([&] { video.VideoLeave(); });
  link.ResetPumpState();
  ports.scheduler.StopTimer(TimerId::KeepAlive);
  if (ports.socket.IsConnected()) {
    wire::Frame leave{};
    // Leave is frame number 16 carrying our seat.
    leave[wire::off::kNumberLo] = 16;
    leave[wire::off::kSeat] = st.custom[0].seat;
    link.SendNow(leave);
  }
  // Events keep running during the wait, so the frame can go out before anything closes.
  WaitWithEvents((st.Reconnected ? kLeaveWaitReconnected : kLeaveWait) / 10.0);
  // Cleared after leaving so reconnection paths no longer treat the seat as recoverable.
  st.g_bCanRecon = false;
  betweenHands.ContinueAsked = betweenHands.ShuffleShown = false;
  BestEffort([&] { betweenHands.HideShuffle(); });
  video.RetryFlag = false;
}

// ---- the two small windows --------------------------------------------------------------

void Client::CreateDialogs() {
  const auto& g = geometry;
  auto centred = [&](int w, int h) {
    // Example: window 800 wide and form 320 gives x = windowX + 240.
    return table::Rect{g.windowX + (g.windowW - w) / 2, g.windowY + (g.windowH - h) / 2, w, h};
  };
  auto button = [&](const std::string& name, int form, table::Rect r, int picture) {
    auto id = scene.Add(name, table::Kind::Button, r, form);
    scene[id].picture = picture;
    scene[id].cursor = table::Cursor::Hand;
    return id;
  };
  auto label = [&](const std::string& name, int form, table::Rect r, const std::string& text) {
    auto id = scene.Add(name, table::Kind::Label, r, form);
    scene[id].caption = text;
    scene[id].fontSize = 11;
    scene[id].align = 2;
    return id;
  };

  // Both dialogs are 320 by 180 and centred on the window as it is now; ShowGameOver centres its
  // form again on each showing.
  frmExit = scene.AddForm("frmExit", "退出", centred(320, 180));
  scene.form(frmExit).opacity = 200;
  scene.form(frmExit).design = "exit_dialog";
  dialog.exitText = label("frmExit.Label1", frmExit, {20, 40, 280, 24}, "您真的要退出吗？");
  dialog.exitWarning =
      label("frmExit.Label2", frmExit, {20, 74, 280, 24}, "游戏正在进行，逃跑会扣分！");
  scene[dialog.exitWarning].foreColor = 0xC00000;
  // Entries 0 and 2 of DialogButtonIds are the OK and Cancel pictures shared by both dialogs.
  const int dialogOk = view.ids.DialogButtonIds.at(0), dialogCancel = view.ids.DialogButtonIds.at(2);
  dialog.exitOk = button("frmExit.OK", frmExit, {70, 124, 65, 30}, dialogOk);
  dialog.exitCancel = button("frmExit.Cancel", frmExit, {185, 124, 65, 30}, dialogCancel);
  // The handlers fire on mouse-down with any button.
  input.On(dialog.exitOk, {.down = [this](MouseButton, int, int) { ExitConfirm(); }});
  input.On(dialog.exitCancel, {.down = [this](MouseButton, int, int) { CloseForm(frmExit); }});

  frmOtherExit = scene.AddForm("frmOtherExit", "退出", centred(320, 180));
  scene.form(frmOtherExit).opacity = 200;
  scene.form(frmOtherExit).design = "game_over_dialog";
  dialog.otherText = label("frmOtherExit.Label1", frmOtherExit, {20, 40, 280, 60}, "");
  dialog.otherOk = button("frmOtherExit.OK", frmOtherExit, {65, 124, 70, 30}, dialogOk);
  dialog.otherCancel =
      button("frmOtherExit.Cancel", frmOtherExit, {185, 124, 70, 30}, dialogCancel);
  input.On(dialog.otherOk, {.down = [this](MouseButton, int, int) { GameOverOk(); }});
  input.On(dialog.otherCancel, {.down = [this](MouseButton, int, int) { GameOverCancel(); }});
}

void Client::CloseForm(int form) {
  scene.form(form).visible = false;
  scene.MarkDirty();
}

void Client::OpenExitDialog() {
  // The penalty warning is shown only to a player in a hand.
  scene.Show(dialog.exitWarning, !st.IsSpectator && st.InHand);
  // Over the shuffle notice the dialog loses its background picture.
  scene.form(frmExit).design = betweenHands.ShuffleShown ? "" : "exit_dialog";
  scene.form(frmExit).visible = true;
  scene.MarkDirty();
}

void Client::ShowGameOver(const std::string& text) {
  // A negative id means the form was never created; the call is dropped.
  if (frmOtherExit < 0) return;
  scene.SetCaption(dialog.otherText, text);
  auto& form = scene.form(frmOtherExit);
  form.visible = true;
  form.rect.x = geometry.windowX + (geometry.windowW - form.rect.w) / 2;
  form.rect.y = geometry.windowY + (geometry.windowH - form.rect.h) / 2;
  form.topmost = true;
  scene.MarkDirty();
}

void Client::BackToLobby() {
  // Without a lobby window to return to, the program ends.
  if (ports.lobby.Exists(LobbyTitle)) {
    ports.window.Minimize();
    RestoreLobby();
  } else {
    EndProgram();
  }
}

void Client::ExitConfirm() {
  Waits::Leaving leaving(waits);
  // Props are saved, with a quarter second for them to go out, before the leave frame.
  if (props.Active()) {
    props.SaveOwnProps();
    WaitWithEvents(0.25);
  }
  if (ports.socket.IsConnected()) {
    link.WatchLink.Clear();
    LeaveTable();
  }
  // The hand cycle leaves and the dialog closes only after the server has been told.
  handCycle.Leave();
  CloseForm(frmExit);
  BackToLobby();
}

void Client::GameOverOk() {
  Waits::Leaving leaving(waits);
  handCycle.Leave();
  CloseForm(frmOtherExit);
  BackToLobby();
}

void Client::GameOverCancel() {
  // The window stays open; with GameOverShown set, the start button next leaves for the lobby
  // instead of continuing.
  st.GameOverShown = true;
  st.InHand = false;
  link.WatchLink.Clear();
  CloseForm(frmOtherExit);
}

}  // namespace orvl

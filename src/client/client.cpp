#include "client/client.h"

#include <cmath>

#include "platform/data_folder.h"
#include "platform/exit_codes.h"
#include "wire/gbk.h"

namespace orvl {

namespace {
constexpr const char* kDefaultLobbyTitle = "Quelmhall";
constexpr double kSocketCloseWait = 5.0;  // seconds at most for the socket to close
// Pump ticks a lost link waits on received frames that are not taken (ten seconds).
constexpr int kLostWaitTicks = 200;
// Receive runs in a row without a frame after which a replay is taken as handled: a gap of one
// run in its arrival does not end the catching up, and live play, whose frames come with
// pauses between them, soon shows again at its pace.
constexpr int kCaughtUpRuns = 2;
}  // namespace

bool Client::Behind() {
  if (behind_ && link.IdleReceiveRuns() >= kCaughtUpRuns) behind_ = false;
  return behind_;
}

matchlog::Header Client::LogHeader() const {
  matchlog::Header h;
  h.name = params.LoginName;
  h.spectator = params.IsSpectator;
  h.watched = params.SpectatedUserId;
  h.robot = params.RobotMode;
  h.location = params.LocationText;
  h.caption = params.WindowCaption;
  h.server = params.ServerHost + ":" + std::to_string(params.ServerPort);
  return h;
}

// Minutes without a frame in a hand: the link is taken for dead and the table is left.
void Client::LinkSilent() {
  if (!ports.lobby.Exists(LobbyTitle)) EndProgram();
  view.SetStatusLine(0, "已经与服务器断开连接，请重新入座！");
  props.SettleNow();
  props.CloseDisplay();
  ports.window.Minimize();
  RestoreLobby();
  handCycle.Leave();
}

// The watched socket is no longer connected.
void Client::LinkLost() {
  // The server's last frames (the others' ready marks, a game-over) come before its close, and
  // a busy machine or a sheet the props hold may not have handled them yet: a game-over among
  // them leaves nothing to reconnect to. They are handled before the link is given up, unless
  // the ring stops moving for a while.
  if (link.RecvRing.Waiting() >= wire::kFrameSize) {
    if (link.RecvRing.read != lostAtRead_) {
      lostAtRead_ = link.RecvRing.read;
      lostWaits_ = 0;
      return;
    }
    if (props.SheetHeld() || ++lostWaits_ < kLostWaitTicks) return;
  }
  lostWaits_ = 0;
  props.LinkState(false);
  if (!ports.lobby.Exists(LobbyTitle)) EndProgram();
  if (st.g_bCanRecon) {
    st.LoggedIn = false;
    link.WatchLink.Clear();
    reconnection.Start();
  }
}

void Client::Finish(const ProgramEnd& end) {
  waits.ProgramEnded(end.code);
  Shutdown();
  ports.window.Quit(end.code);
}

void Client::EndProgram(int code) { throw ProgramEnd{code}; }

void Client::FailOrderly(const std::string& why) {
  diagnostics.Report(why);
  RestoreLobby();
  Client::EndProgram(1);  // not virtual here, so the compiler sees it does not return
}

void Client::FailFromEntry(const std::string& why) {
  // Restoring the lobby failed as well: end all the same.
  RunGuarded([&] { FailOrderly(why); }, [&](const std::exception*) { Finish(ProgramEnd{1}); },
             [&](const ProgramEnd& end) { Finish(end); });
}

std::filesystem::path Client::ProgramFile(std::string_view name) const {
  return ports.system.ProgramFolder() / std::filesystem::path(std::string(name));
}

std::filesystem::path Client::DataFile(std::string_view name) const {
  if (dataFolder.empty()) return ProgramFile(name);
  return dataFolder / std::filesystem::path(std::string(name));
}

// ---- lobby -------------------------------------------------------------------------------

void Client::RestoreLobby() {
  if (text::Trim(LobbyTitle).empty()) return;
  if (!ports.lobby.Exists(LobbyTitle)) EndProgram();
  ports.lobby.Restore(LobbyTitle);
}

void Client::MinimizeLobby() {
  if (text::Trim(LobbyTitle).empty()) return;
  if (!ports.lobby.Exists(LobbyTitle)) EndProgram();
  ports.lobby.Minimize(LobbyTitle);
}

void Client::NotifyLobby(int message) {
  if (ports.lobby.Exists(LobbyTitle)) ports.lobby.Post(LobbyTitle, message);
}

// ---- start-up ----------------------------------------------------------------------------

void Client::ChooseGeometry() {
  const int sw = ports.system.ScreenWidth(), sh = ports.system.ScreenHeight();
  Geometry g;
  if (sh > 768) {
    g.windowH = 796;
    g.tableH = 768;
    g.tableY = 20;
  } else {
    g.windowH = sh;
    g.tableH = sh;
  }
  if (sw > 1024) {
    g.windowW = 1040;
    g.tableW = 1024;
    g.tableX = 8;
  } else {
    g.windowW = sw;
    g.tableW = sw;
  }
  // Each dimension larger than the table gets its border.
  g.frameDrawn = sh > 768 || sw > 1024;
  geometry = g;
  TableScale = (sw >= 1024 && sh >= 768) ? 1.0 : 0.78125;
}

void Client::BuildLoginFrame() {
  auto& frame = link.LoginFrame;
  frame = wire::PackHeader(wire::Instruction{.number = 18});
  frame[14] = 1;
  std::span<std::uint8_t> f(frame);
  text::PutLatin1(f.subspan(wire::off::kBody, 16), params.LoginName);
  text::PutLatin1(f.subspan(32, wire::off::kLinkTag - 32), params.LoginTicket);
}

void Client::ReadVideoSetting() {
  if (Replaying) {
    VideoEnabled = false;
    return;
  }
  IniFile ini;
  ini.INIFileName = DataFile("vidiosetting.ini");
  if (std::filesystem::exists(ini.INIFileName)) {
    VideoEnabled = ParseNumber(ini.GetIniKey("vidiosetting", "vidiovalue")) != 0;
  } else {
    ini.WriteIniKey("vidiosetting", "vidiovalue", "1");
    VideoEnabled = true;
  }
  video.VideoStartup();
}

void Client::ConnectDirect() {
  ports.socket.SetRemote(params.ServerHost, params.ServerPort);
  ports.socket.Connect();
  link.StartPump();
  link.LoginPending.Set();
}

void Client::Startup(std::string_view commandLine) { Start(commandLine, nullptr); }

void Client::StartReplay(const LaunchParams& logged) {
  Replaying = true;
  recorder.enabled = false;
  Start({}, &logged);
}

void Client::Start(std::string_view commandLine, const LaunchParams* preset) {
  Guard([&] {
    link.ResetRings();
    const DataFolder data = ChooseDataFolder(ports.system);
    dataFolder = data.folder;
    if (!data.problem.empty()) diagnostics.Report(data.problem);
    if (Replaying) {
      // A replay keeps the records it writes apart from the player's own.
      dataFolder /= std::filesystem::path("logs") / "replay";
      BestEffort([&] {
        std::filesystem::create_directories(dataFolder);
        std::filesystem::remove(dataFolder / "info.qm");
        // The player's settings as they are now (the phrases of the chat, say).
        for (const char* name : kUserDefaults)
          if (std::filesystem::exists(data.folder / name))
            std::filesystem::copy_file(data.folder / name, dataFolder / name,
                                       std::filesystem::copy_options::overwrite_existing);
      });
    }
    if (!ports.system.AcquireInstanceLock(dataFolder)) {
      ports.window.MessageBox("警告", "Orvelle游戏已经运行！");
      EndProgram(exit_code::kAlreadyRunning);
    }
    st.TurnSeconds = 8;
    st.RobotMode = false;
    HoldDepartures = false;
    BestEffort([&] { ports.web.SetVisible(WebPanel::Shuffle, false); });
    ChooseGeometry();
    ports.window.SetGeometry(geometry);
    ports.window.SetCaption("orvl");
    link.ResetPumpState();
    st.AwaitingLogin = false;
    chat.ChatReady = true;
    sound.Startup();
    st.g_bCanRecon = false;
    st.PrevNames = {};
    st.TableCleared = false;
    st.OthersSeated = 0;
    view.InitImageTables();
    view.LayoutSeats();
    st.juNum = 0;

    params = preset ? *preset : ParseCommandLine(commandLine);
    if (params.empty) {
      ports.window.MessageBox("警告", "本游戏需从游戏大厅中启动！");
      EndProgram(1);
    }
    st.IsSpectator = params.IsSpectator;
    st.RobotMode = params.RobotMode;
    st.custom[0].name = params.LoginName;
    if (st.IsSpectator) st.userinfo[0].userid = params.SpectatedUserId;
    if (st.RobotMode) st.TurnSeconds = 1;
    view.SetLocation(params.LocationText);

    ReadVideoSetting();

    view.SetStatusLine(0, "正在连接服务器...");
    link.StopPump();
    link.DirectMode = true;
    BuildLoginFrame();

    if (params.ProxyMode == 0) {
      ConnectDirect();
    } else if (params.ProxyMode == 5) {
      link.LoginPending.Clear();
      StartProxy();
    }

    LobbyTitle = params.LobbyTitle;
    RestoreLobby();
    ports.window.Show();
    if (st.RobotMode) {
      ports.window.SetCaption(params.WindowCaption);
    } else {
      LobbyTitle = kDefaultLobbyTitle;
    }
    view.LayoutPlayArea();
    video.Layout();
    CreateDialogs();
    chat.CreateWindows();
    sound.CreateDialog();
    windowShell.Setup();
    keyboard.Setup();
    st.custom[0].seat = 0;
    st.Reconnected = false;
    st.GameOverShown = false;
    if (st.IsSpectator) st.juNum = 0;
    ports.window.SceneChanged();
  });
}

// ---- entry points ------------------------------------------------------------------------

void Client::OnTimer(TimerId id) {
  GuardAndRepaint([&] {
    switch (id) {
      case TimerId::Bong: link.Pump(); break;
      case TimerId::KeepAlive: link.KeepAliveTick(st.custom[0].seat); break;
      case TimerId::ChatGate: chat.OnGateTimer(); break;
      case TimerId::ReconnectTick: reconnection.OnDelayTimer(); break;
      case TimerId::ReconnectRetry: reconnection.OnAttemptTimer(); break;
      case TimerId::Props: props.OnTimer(); break;
      case TimerId::VideoRedraw: video.OnRedrawTimer(); break;
      case TimerId::VideoZoom: video.OnZoomTimer(); break;
      default: break;
    }
  });
}

void Client::OnSocketData(std::span<const std::uint8_t> bytes) {
  Guard([&] { link.OnData(bytes); });
}

void Client::OnSocketClosed() {
  Guard([&] { link.OnClosed(); });
}

void Client::OnWebPanelLoaded(WebPanel panel) {
  GuardAndRepaint([&] { windowShell.WebPanelLoaded(panel); });
}

void Client::OnWebPanelFailed(WebPanel panel) {
  GuardAndRepaint([&] { windowShell.WebPanelFailed(panel); });
}

void Client::OnMouseDown(int form, int x, int y, MouseButton b) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] { input.MouseDown(form, x, y, b); });
}

void Client::OnMouseUp(int form, int x, int y, MouseButton b) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] { input.MouseUp(form, x, y, b); });
}

void Client::OnMouseMove(int form, int x, int y) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] { input.MouseMove(form, x, y); });
}

void Client::OnDoubleClick(int form, int x, int y) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] { input.DoubleClick(form, x, y); });
}

void Client::OnListSelect(table::ElemId list, int row) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] { input.ListSelect(list, row); });
}

void Client::OnListDoubleClick(table::ElemId list, int row) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] { input.ListDoubleClick(list, row); });
}

void Client::OnKeyDown(int key, bool alt, Input::KeyPlace place) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] { input.KeyDown(key, alt, place); });
}

void Client::OnTextChanged(table::ElemId box, const std::string& text) {
  Guard([&] {
    scene[box].caption = text;
    if (input.textChanged) input.textChanged(box, text);
  });
}

void Client::OnTextFocus(table::ElemId box, bool focused) {
  Guard([&] {
    if (input.textFocus) input.textFocus(box, focused);
  });
}

void Client::OnTextCaret(table::ElemId box, int caret) {
  Guard([&] {
    if (input.textCaret) input.textCaret(box, caret);
  });
}

void Client::OnListKey(table::ElemId list, int key, bool alt) {
  if (Replaying) return;  // a replay only shows what happened
  GuardAndRepaint([&] {
    if (input.listKey) input.listKey(list, key, alt);
  });
}

void Client::OnCaption(Caption what) {
  GuardAndRepaint([&] {
    // A replay's close button ends the replay; it has no table to leave.
    if (Replaying) {
      if (what == Caption::CloseClicked) EndProgram(0);
      return;
    }
    switch (what) {
      case Caption::CloseReleased: windowShell.CloseButtonReleased(); break;
      case Caption::CloseClicked: windowShell.CloseButtonClicked(); break;
      case Caption::MinimiseClicked: windowShell.MinimiseButtonClicked(); break;
      case Caption::DragStarted: windowShell.CaptionDragStarted(); break;
    }
  });
}

void Client::OnWindowRestored() {
  GuardAndRepaint([&] { windowShell.WindowRestored(); });
}

void Client::OnWindowMinimized() {
  GuardAndRepaint([&] { video.CloseAllWindows(); });
}

void Client::OnClose() {
  if (Ended()) return;
  waits.ProgramEnded(0);
  Shutdown();
}

void Client::ReplayRestart() {
  GuardAndRepaint([&] {
    Waits::Leaving leaving(waits);
    if (ports.socket.IsConnected()) {
      link.WatchLink.Clear();
      LeaveTable();
    }
    handCycle.Leave();
    // What the end of the match put up is not part of the earlier table.
    scene.SetCaption(dialog.otherText, "");
    CloseForm(frmOtherExit);
    CloseForm(frmExit);
    LoginAgain();
  });
}

void Client::WaitUntil(const std::function<bool()>& done, double seconds) {
  constexpr double kPoll = 0.05;
  for (double waited = 0; !done() && waited < seconds; waited += kPoll) WaitWithEvents(kPoll);
}

void Client::ResetClient() {
  recorder.Close();
  // Handlers waiting on this table stop when their wait ends.
  waits.TableReset();
  Waits::Leaving leaving(waits);
  st.InHand = false;
  behind_ = false;
  view.LockStartButton();
  reconnection.Stop();
  link.ResetPumpState();
  link.StopPump();
  ports.scheduler.StopTimer(TimerId::KeepAlive);
  view.SetStatusLine(0, "");
  view.SetStatusLine(1, "");
  HoldDepartures = false;
  ports.socket.Close();
  st.AwaitingLogin = false;
  WaitUntil([this] { return !ports.socket.IsConnected(); }, kSocketCloseWait);
  for (int v = 0; v < 4; ++v) {
    st.custom[static_cast<std::size_t>(v)].name.clear();
    st.custom[static_cast<std::size_t>(v)].seat = 0;
    st.userinfo[static_cast<std::size_t>(v)].ClearProfile();
  }
  view.ClearSeatBoxes();
  results.ClearBoards();
  for (table::ElemId ok : view.OK) scene.Hide(ok);
  view.HideBubbles();
  chat.ResetOnLeave();
  st.OthersSeated = 0;
  st.InHand = false;
  for (table::ElemId e : {view.QM_Image, view.imgKoupai[0], view.imgKoupai[1]}) scene.Hide(e);
  st.TimeoutCount = 0;
  // The next table starts a new match: button 2 offers "start" again.
  st.FreshMatch = true;
  BestEffort([&] { std::filesystem::remove(DataFile("info.qm")); });
  st.TableCleared = false;
  st.juNum = 0;
  ports.window.Minimize();
  st.WealthBase = {};
  view.ShowWealth(false);
  if (props.Enabled()) props.CloseDisplay();
}

void Client::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  BestEffort([&] { recorder.Close(); });
  for (auto id : {TimerId::Bong, TimerId::KeepAlive, TimerId::ChatGate, TimerId::Props,
                  TimerId::VideoRedraw, TimerId::VideoZoom, TimerId::ReconnectTick,
                  TimerId::ReconnectRetry})
    ports.scheduler.StopTimer(id);
  BestEffort([&] { ports.video.Socket().Logout(); });
  BestEffort([&] { sound.Close(); });
  BestEffort([&] {
    ports.video.Camera().StopCapture();
    ports.video.Camera().Release();
  });
  BestEffort([&] { props.Release(); });
  BestEffort([&] { ports.socket.Close(); });
}

}  // namespace orvl

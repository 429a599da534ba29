#pragma once
// The main window's state owner: the table state, the link, the scene and one object per
// subsystem. Shells and tests make one, give it the ports, and drive its entry points.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "client/command_line.h"
#include "client/ini_file.h"
#include "client/state.h"
#include "link/frame.h"
#include "link/link.h"
#include "platform/ports.h"
#include "chat/chat.h"
#include "game/play.h"
#include "props/props.h"
#include "protocol/dispatcher.h"
#include "table/scene.h"
#include "table/view.h"
#include "video/video.h"

namespace orvl {

// Thrown to unwind to the entry point when the program must end.
struct ProgramEnd {
  int code = 0;
};

class Client {
 public:
  explicit Client(Ports ports);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Runs once when the main window is created.
  void Startup(std::string_view commandLine);

  // Entry points from the shell. Each one catches the end of the program and runs the
  // shutdown sequence, so the shell only has to stop its event loop.
  void OnTimer(TimerId id);
  void OnSocketData(std::span<const std::uint8_t> bytes);
  void OnSocketClosed();
  void OnLobbyMessage(int message);
  void OnWebPanelFailed(WebPanel panel);
  // The main window is closing (by the system or the user's last step).
  void OnClose();

  bool Ended() const { return ended_; }
  int ExitCode() const { return exitCode_; }

  // Ends the program: unwinds to the entry point, which shuts down.
  [[noreturn]] void EndProgram(int code = 0);
  // Runs a best-effort step: a failure is swallowed and the caller goes on.
  void BestEffort(const std::function<void()>& step);

  // Lobby operations. Restore and Minimize end the program when the lobby is gone.
  void RestoreLobby();
  void MinimizeLobby();
  void NotifyLobby(int message);

  std::filesystem::path ProgramFile(std::string_view name) const;

  // Empties the table and every player record, closes the link and minimizes the window.
  void ResetClient();

  Ports ports;
  LaunchParams params;
  TableState st;
  table::Scene scene;
  wire::Frame LoginFrame{};
  double TableScale = 1;
  Geometry geometry;
  std::string LobbyTitle;
  bool VideoEnabled = false;
  bool SoundOn = false, MusicOn = false;
  bool ChatGateOpen = true;
  bool HoldDepartures = false;

  Link link;
  table::TableView view;
  Dispatcher dispatcher;
  Play play;
  Chat chat;
  Props props;
  Video video;

 private:
  template <typename F>
  void Guard(F&& f);
  void Shutdown();
  void BuildLoginFrame();
  void ChooseGeometry();
  void ReadVideoSetting();
  void ConnectDirect();

  bool ended_ = false;
  bool shutDown_ = false;
  int exitCode_ = 0;
};

}  // namespace orvl

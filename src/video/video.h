#pragma once
// Video links and pictures of the four players: when to log in to the video server, which
// peer slot shows which player, the pictures, toolbars, enlarged windows and photos. The
// whole state is rebuilt for every hand.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "chat/chat.h"
#include "platform/failure.h"
#include "platform/ports.h"
#include "platform/video.h"
#include "props/props.h"
#include "state/command_line.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"

namespace orvl {

class Results;

class Video {
 public:
  // The pictures sit on the table's scene beside the avatars, notices go to the status lines
  // and the chat, the props plug-in hears of every picture, the players' records name the
  // peers, and a picture's click opens the player's information.
  struct Deps {
    Ports ports;
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    TableState& st;
    const LaunchParams& params;
    bool& VideoEnabled;
    const double& TableScale;
    const Geometry& geometry;
    Props& props;
    Chat& chat;
    Results& results;
    const Diagnostics& diagnostics;
    std::function<std::filesystem::path(std::string_view)> DataFile;
    // The component's events come in through the client's guarded entry.
    std::function<void(const std::function<void()>& step)> OnComponentEvent;
    template <typename F>
    void BestEffort(F&& step) const {
      diagnostics.BestEffort(step);
    }
  };
  explicit Video(Deps deps);
  ~Video();

  // Start-up: the component's events, the table's toolbars, icons and enlarged windows, and
  // the server's address when video is on (the switch was read before).
  void VideoStartup();
  // The toolbars, "打开视频" icons, table pictures and enlarged windows (after the layout).
  void Layout();

  // ---- the steps other parts call ----
  // Hand start: the camera, the video login and the local picture.
  void OnHandStart();
  // Own table entry: the camera, the video login.
  void VideoEnterOwn();
  // Another player's profile at table entry; `firstChange`: the first change of players
  // since start-up, which resets the video of the previous table first.
  void VideoEnterOther(int seat, bool firstChange);
  void VideoTableChanged();
  // Before instructions 1 and 2, once per hand.
  void RequestVideo();
  // Instruction 9, once per hand.
  void VideoTearDown();
  // A departed player's seat, while its account is still known.
  void DropSeatVideo(int seat);
  // Leaving the table, and the client closing.
  void VideoLeave();
  void Shutdown();
  // The sound settings' video row.
  void VideoSwitch(bool on);
  // The main window was minimised: the enlarged windows close.
  void CloseAllWindows();
  void CloseWindow(int seat);

  // ---- pump and timers ----
  // One pump tick: the delayed show of the local picture.
  void RetryTick();
  void ResetRetry() { RetryCount = 0; }
  void OnRedrawTimer();
  void OnZoomTimer();

  // ---- the component's events ----
  void OnServerState(int state);
  void OnLinked(int slot, int kind);
  void OnData(int slot, const VideoBytes& bytes);
  void OnFrame(const VideoBytes& bmp);
  void OnMouseMove(int index, int button, int shift, int x, int y);

  // The buttons.
  void LocalAlbum();
  void ToggleWindow(int seat);
  void TakePhoto(int seat);
  void LocalVideoOff();
  void OwnVideoOn();
  void BlockSeat(int seat);
  void SeatVideoOn(int seat);
  // The enlarged window's own icons: 0 close, 1 enlarge, 2 shrink.
  void WindowIcon(int seat, int icon);

  // The local picture over the own avatar when the camera runs.
  void ShowLocal();
  // The local date and time for photo names: year, month, day, hour, minute, second.
  std::function<std::array<int, 6>()> clock;

  // One line for scene dumps: camera, login, links, frames shown per seat, blocks.
  std::string StateLine() const;

  // The delayed show (the pump's video retry).
  bool RetryFlag = false;
  int RetryCount = 0;

  bool CameraOn = false;
  bool VideoLoginPending = false;
  bool VideoConfigured = false;
  std::array<VideoBytes, 4> LastFrame{};  // 0: the local camera; 1..3 by ViewSeat
  std::array<bool, 4> Blocked{};
  std::array<int, 4> SentCount{};         // by slot
  std::array<int, 4> FramesShown{};       // on the table, by ViewSeat
  // Enlarged windows by ViewSeat: 0 closed, 1 small, 2 normal, 3 large.
  std::array<int, 4> WindowSize{};

  // Elements made by the layout, by ViewSeat where they are per seat.
  struct LocalBar {
    std::array<table::ElemId, 4> icon{};  // album, enlarge, photo, video off
    table::ElemId tip = table::kNoElem;
  } local;
  std::array<std::array<table::ElemId, 4>, 4> seatIcons{};  // block, enlarge, photo, friend
  // The props hover area around the local picture, shown with it.
  table::ElemId Proponeself = table::kNoElem;
  std::array<int, 4> frmVideo{-1, -1, -1, -1};
  std::array<table::ElemId, 4> windowBack{};
  std::array<std::array<table::ElemId, 3>, 4> windowIcons{};  // close, enlarge, shrink

 private:
  void LayoutWindows();
  class Events;
  bool On() const;
  // Video on and a player: a spectator's camera would cover the watched player's avatar, and
  // the relay links players only.
  bool Joins() const;
  void Configure();
  void Login();
  // The camera at the hand start (`atEntry` false) or the own table entry.
  void StartCamera(bool atEntry);
  // The slot that shows `name`; `stopAtFree` stops the scan at the first free slot.
  int ChooseSlot(int seat, const std::string& name, bool stopAtFree);
  void ClearSeat(int seat, bool disconnect);
  void TellProps(bool closed, int seat);
  void ShowPicture(int seat);
  void PlaceLocalBar();
  void PlaceHoverArea();
  void HighlightLocal(int icon);
  void OpenWindow(int seat, int size);
  void ShowInWindow(int seat);
  int View(int seat) const { return seat - 1; }          // the table's picture of a seat
  int WindowView(int seat) const { return 3 + seat; }   // the enlarged window's picture
  table::ElemId Picture(int seat) const;                  // the picture's place on the table
  bool PictureShown(int seat) const { return pictureShown_.at(static_cast<std::size_t>(seat)); }
  void SetPictureShown(int seat, bool shown);

  Deps c_;
  std::unique_ptr<Events> events_;
  bool cameraStarted_ = false, loggedIn_ = false, linksRequested_ = false, tornDown_ = false;
  std::array<bool, 4> firstShown_{};
  std::array<bool, 4> pictureShown_{};  // the component's picture of the seat is visible
  std::array<ViewPlace, 4> tablePlace_{};
  std::array<bool, 4> redrawDue_{}, zoomDue_{};
  std::string photoHash_;  // of the last photo written, for scene dumps
};

}  // namespace orvl

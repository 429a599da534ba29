/*
 * Connects the table to a video component: the local camera's capture, a socket with user slots
 * 1..kUserCount linking to the other seats' players, each seat's picture on the table and an
 * enlarged window per seat. Component events arrive through Events, each wrapped in
 * c_.OnComponentEvent. OnFrame takes the local camera frame and sends it to linked slots. OnData
 * maps a slot's user name to a seat and shows that seat's frame. LastFrame, WindowSize, Blocked
 * and the per-seat show flags are shared by the buttons, the timers and the tear-down paths.
 * Layout must run after the table's elements exist, and login, camera start and links follow the
 * hand cycle: OnHandStart, then RequestVideo or VideoEnterOther, then VideoTearDown,
 * VideoTableChanged or VideoLeave.
 */
#include "video/video.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "results/results.h"
#include "state/ini_file.h"

namespace orvl {

namespace {
// The socket's port and slot count, set in Configure; kFrameSetting goes both to the camera and to
// each newly linked slot.
constexpr int kVideoPort = 8888;
constexpr int kUserCount = 3;
constexpr int kFrameSetting = 2;
constexpr int kShowAfterTicks = 3;  // the delayed show runs on the tick after these
// A slot whose link state is at least kLinked counts as linked and gets camera frames; exactly
// kEveryFrame gets every frame, and other linked states are thinned in OnFrame.
constexpr int kLinked = 10, kEveryFrame = 15;
// Put into the chat as system lines: kNoCamera when capture does not start, kPhotoSaved after a
// photo is written; kOpenVideo is the tooltip of every ImgShow icon.
constexpr const char* kNoCamera = "您没有视频设备或您的视频源正在使用。";
constexpr const char* kPhotoSaved = "照相成功,照片保存在本机相册中。";
constexpr const char* kOpenVideo = "打开视频";

// Icon pictures: the local toolbar in normal and highlighted pairs, the other seats' four
// icons, the other seats' and the own "打开视频" icon.
constexpr int kLocalIcon = 850, kSeatIcon = 858, kSeatOpenIcon = 862, kOwnOpenIcon = 863;
// Icon size at scale 1; callers scale it with the table scale.
constexpr int kIconW = 17, kIconH = 16;
// Indexed like the local toolbar's click handler (0 album, 1 window, 2 photo, 3 camera off);
// HighlightLocal puts the entry for the icon under the pointer in the tip box.
const char* const kLocalTips[4] = {"像册", "放大", "拍照", "视频开关"};
// Indexed like the seat icons' handler, where index 3 has no action.
const char* const kSeatTips[4] = {"屏蔽", "放大", "照相", "加为好友"};

// Enlarged windows by size 1..3: the window and its picture, at scale 1.
struct WindowShape {
  // w and h size the window form; px, py, pw and ph place the picture view inside it.
  int w, h, px, py, pw, ph;
};
// Index 0 is never used, because WindowSize 0 means closed; for example kNormal at scale 1 is a
// 276 x 215 window holding a 256 x 192 picture at (10, 16).
constexpr WindowShape kShapes[4] = {{0, 0, 0, 0, 0, 0},
                                    {175, 138, 7, 15, 160, 120},
                                    {276, 215, 10, 16, 256, 192},
                                    {434, 341, 16, 32, 400, 300}};
// Sizes index kShapes; WindowIcon steps between kSmall and kLarge and no further.
constexpr int kSmall = 1, kNormal = 2, kLarge = 3;
}  // namespace

// The component's events enter the client like any other event: guarded, then repainted.
class Video::Events : public VideoEvents {
 public:
  explicit Events(Video& v) : v_(v) {}
  // Each override forwards its arguments unchanged to the Video member of the same name inside
  // c_.OnComponentEvent.
  void OnServerState(int state) override {
    v_.c_.OnComponentEvent([&] { v_.OnServerState(state); });
  }
  void OnLinked(int slot, int kind) override {
    v_.c_.OnComponentEvent([&] { v_.OnLinked(slot, kind); });
  }
  void OnData(int slot, const VideoBytes& bytes) override {
    v_.c_.OnComponentEvent([&] { v_.OnData(slot, bytes); });
  }
  void OnFrame(const VideoBytes& bmp) override {
    v_.c_.OnComponentEvent([&] { v_.OnFrame(bmp); });
  }
  void OnMouseMove(int index, int button, int shift, int x, int y) override {
    v_.c_.OnComponentEvent([&] { v_.OnMouseMove(index, button, shift, x, y); });
  }

 private:
  // The owning Video, whose events_ holds this object.
  Video& v_;
};

// clock yields year, month, day, hour, minute and second; TakePhoto builds its file name from it.
Video::Video(Deps deps) : c_(std::move(deps)), events_(std::make_unique<Events>(*this)) {
  clock = [] {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    return std::array<int, 6>{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  };
}
Video::~Video() = default;

bool Video::On() const { return c_.VideoEnabled; }

// A spectator never joins with a camera of its own, even when video is on.
bool Video::Joins() const { return On() && !c_.st.IsSpectator; }

// ---- start-up and layout -----------------------------------------------------------------

void Video::VideoStartup() {
  // The event sink is registered whether or not video is on; the socket is configured only when it
  // is.
  c_.BestEffort([&] { c_.ports.video.SetEvents(events_.get()); });
  if (On()) Configure();
}

void Video::Configure() {
  c_.BestEffort([&] {
    auto& sock = c_.ports.video.Socket();
    sock.SetVideoHost(c_.params.ServerHost);
    sock.SetVideoPort(kVideoPort);
    sock.SetUserCount(kUserCount);
    sock.SetCredential(c_.params.LoginTicket);
  });
  // Set after the block whatever the block did; VideoSwitch logs in only while this is false.
  VideoConfigured = true;
}

// Reads the rects of Tou[0], PicLocal[0..3] and ImgKuang[1..3], so the table's own layout must be
// done first; every element made here starts hidden.
void Video::Layout() {
  using table::Kind;
  auto& sc = c_.scene;
  auto& v = c_.view;
  const double s = c_.TableScale;
  auto scaled = [&](double x) { return table::Round(x * s); };
  // Each icon goes in the scene's container 0, stretched, with a hand cursor, and stays hidden
  // until ShowBar shows it.
  auto icon = [&](const std::string& name, table::Rect r, int picture, const char* tooltip) {
    const auto id = sc.Add(name, Kind::Image, r, 0);
    sc[id].picture = picture;
    sc[id].stretch = true;
    sc[id].tooltip = tooltip;
    sc[id].cursor = table::Cursor::Hand;
    sc.Hide(id);
    return id;
  };

  // The local toolbar: four icons and the tip box to the right of the one under the pointer.
  for (int k = 0; k < 4; ++k) {
    // Icon k shows picture kLocalIcon + 2k; the next number is its highlighted picture, e.g. k = 2
    // uses 854 and 855.
    local.icon[static_cast<std::size_t>(k)] =
        icon("VideoLocalIcon(" + std::to_string(k) + ")", {}, kLocalIcon + 2 * k, "");
    // No leave handler: the highlight goes when the pointer enters PicLocal[0]
    // (HighlightLocal(-1)) or another icon.
    c_.input.On(local.icon[static_cast<std::size_t>(k)],
                {.down = [this, k](MouseButton b, int, int) {
                   if (b != MouseButton::Left) return;
                   switch (k) {
                     case 0: LocalAlbum(); break;
                     case 1: ToggleWindow(0); break;
                     case 2: TakePhoto(0); break;
                     default: LocalVideoOff(); break;
                   }
                 },
                 .enter = [this, k] { HighlightLocal(k); }});
  }
  // The tip label; HighlightLocal places, captions and shows it.
  local.tip = sc.Add("VideoTip", Kind::Label, {}, 0);
  sc[local.tip].transparent = false;
  sc[local.tip].backColor = 0xFFFFE1;
  sc[local.tip].fontSize = 9;
  sc.Hide(local.tip);
  c_.input.On(v.PicLocal[0], {.enter = [this] { HighlightLocal(-1); }});
  // Over the felt the tip goes, wherever the pointer left the toolbar.
  c_.input.On(v.Pic1, {.move = [this](int, int) {
                if (CameraOn) c_.scene.Hide(local.tip);
              }});
  // Needs local.icon filled by the loop above, since it places those icons.
  PlaceLocalBar();

  // Pointing into the area around the local picture opens the props plug-in's video overlay;
  // the felt closes it again.
  Proponeself = sc.Add("Proponeself", Kind::Image, {}, 0);
  // Shown only by SetPictureShown(0, true), together with the camera picture.
  sc.Hide(Proponeself);
  c_.input.On(Proponeself, {.move = [this](int, int) { c_.props.SeatHover(0); }});
  PlaceHoverArea();

  // The other seats' toolbars, their "打开视频" icons and the own one.
  for (int i = 1; i <= 3; ++i) {
    const auto bar = sc[v.PicLocal.at(static_cast<std::size_t>(i))].rect;
    for (int k = 0; k < 4; ++k) {
      // Right-aligned: the bar reaches past the table's left edge at seat 1.
      const table::Rect r{bar.x + bar.w - scaled(122 - 30 * k), bar.y, scaled(kIconW), std::min(bar.h, scaled(kIconH))};
      auto& id = seatIcons.at(static_cast<std::size_t>(i)).at(static_cast<std::size_t>(k));
      id = icon("VideoSeatIcon(" + std::to_string(i) + "," + std::to_string(k) + ")", r, kSeatIcon + k, kSeatTips[k]);
      c_.input.On(id, {.down = [this, i, k](MouseButton b, int, int) {
                    if (b != MouseButton::Left) return;
                    if (k == 0) BlockSeat(i);
                    if (k == 1) ToggleWindow(i);
                    if (k == 2) TakePhoto(i);
                    // 3, add as friend: nothing.
                  }});
    }
  }
  for (int i = 0; i <= 3; ++i) {
    const auto show = v.ImgShow.at(static_cast<std::size_t>(i));
    // Only the own icon swaps to kOwnOpenIcon + 1 while hovered; the others keep kSeatOpenIcon.
    sc[show].picture = i == 0 ? kOwnOpenIcon : kSeatOpenIcon;
    sc[show].stretch = true;
    sc[show].tooltip = kOpenVideo;
    sc[show].cursor = table::Cursor::Hand;
    c_.input.On(show, {.down = [this, i](MouseButton b, int, int) {
                         if (b != MouseButton::Left) return;
                         if (i == 0)
                           OwnVideoOn();
                         else
                           SeatVideoOn(i);
                       },
                       .enter = [this, i] {
                         if (i == 0) c_.scene.SetPicture(c_.view.ImgShow[0], kOwnOpenIcon + 1);
                       },
                       .leave = [this, i] {
                         if (i == 0) c_.scene.SetPicture(c_.view.ImgShow[0], kOwnOpenIcon);
                       }});
  }
  LayoutWindows();
}

// The pictures of the other seats on the table and the enlarged windows, closed.
void Video::LayoutWindows() {
  using table::Kind;
  auto& sc = c_.scene;
  auto& v = c_.view;
  // The table's pictures of the other seats, inside their frames.
  const int pictureH = sc[v.ImgKuang[1]].rect.h - 10;
  for (int i = 1; i <= 3; ++i) {
    const auto k = sc[v.ImgKuang.at(static_cast<std::size_t>(i))].rect;
    // The picture lies over the table's painting, so it stops where the toolbar starts.
    const int barY = sc[v.PicLocal.at(static_cast<std::size_t>(i))].rect.y;
    // Example: a frame at y 100, 130 high, with the bar at y 200, gives min(120, 200 - 100 - 5) =
    // 95. The place starts invisible; SetPictureShown toggles its flag.
    tablePlace_.at(static_cast<std::size_t>(i)) = {k.x + 5, k.y + 5, k.w - 10, std::min(pictureH, barY - k.y - 5),
                                                   false};
    c_.BestEffort([&] {
      auto& view = c_.ports.video.View(View(i));
      // Table views get switches (false, true), the window views (true, true).
      view.SetSwitches(false, true);
      view.Place(tablePlace_.at(static_cast<std::size_t>(i)));
    });
  }

  // The enlarged windows, closed.
  for (int i = 0; i <= 3; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    // Each window form starts at normal size; OpenWindow resizes and places it.
    frmVideo[ii] = sc.AddForm("frmVideo(" + std::to_string(i) + ")", "", {0, 0, kShapes[kNormal].w, kShapes[kNormal].h});
    sc.form(frmVideo[ii]).opacity = 255;
    windowBack[ii] = sc.Add("VideoBack(" + std::to_string(i) + ")", Kind::Image, {}, frmVideo[ii]);
    sc[windowBack[ii]].stretch = true;
    sc[windowBack[ii]].dragsForm = true;  // it covers the whole window
    // Index order matches WindowIcon: 0 close, 1 enlarge, 2 shrink.
    const char* designs[3] = {"video_close", "video_enlarge", "video_shrink"};
    const char* tips[3] = {"", "放大", "缩小"};
    for (int k = 0; k < 3; ++k) {
      auto& id = windowIcons[ii][static_cast<std::size_t>(k)];
      id = sc.Add("VideoWindowIcon(" + std::to_string(i) + "," + std::to_string(k) + ")", Kind::Image, {},
                  frmVideo[ii]);
      sc[id].design = designs[k];
      sc[id].stretch = true;
      sc[id].tooltip = tips[k];
      sc[id].cursor = table::Cursor::Hand;
      c_.input.On(id, {.down = [this, i, k](MouseButton b, int, int) {
                    if (b == MouseButton::Left) WindowIcon(i, k);
                  }});
    }
    c_.BestEffort([&] { c_.ports.video.View(WindowView(i)).SetSwitches(true, true); });
  }
}

// The local toolbar right under the local picture, its icons side by side.
void Video::PlaceLocalBar() {
  auto& sc = c_.scene;
  const auto& v = c_.view;
  const auto tou = sc[v.Tou[0]].rect;
  const auto bar = v.PicLocal[0];
  // The bar overlaps the last 7 pixels of Tou[0]; the camera picture is 7 pixels shorter than
  // Tou[0] (SetPictureShown), so the bar starts where the picture ends.
  sc.Place(bar, {tou.x, tou.y + tou.h - 7, sc[bar].rect.w, sc[bar].rect.h});
  const auto r = sc[bar].rect;
  for (int k = 0; k < 4; ++k)
    sc.Place(local.icon[static_cast<std::size_t>(k)],
             {r.x + 2 + 21 * k * r.w / 87, r.y, table::Round(kIconW * c_.TableScale), r.h});
}

// Around the local picture: 10 pixels further left and up, 15 wider and 35 taller.
void Video::PlaceHoverArea() {
  const auto tou = c_.scene[c_.view.Tou[0]].rect;
  // The camera picture is tou.h - 7 high, so the area is 35 taller than the picture.
  c_.scene.Place(Proponeself, {tou.x - 10, tou.y - 10, tou.w + 15, tou.h - 7 + 35});
}

// icon -1 clears every highlight; (k == icon) adds 1 only to the highlighted icon's picture
// number.
void Video::HighlightLocal(int icon) {
  auto& sc = c_.scene;
  for (int k = 0; k < 4; ++k) sc.SetPicture(local.icon[static_cast<std::size_t>(k)], kLocalIcon + 2 * k + (k == icon));
  if (icon < 0) {
    sc.Hide(local.tip);
    return;
  }
  const auto r = sc[local.icon[static_cast<std::size_t>(icon)]].rect;
  // Tip size is unscaled: 54 wide for the fourth tip, 28 for the others, 16 high.
  sc.Place(local.tip, {r.x + r.w, r.y, icon == 3 ? 54 : 28, 16});
  sc.SetCaption(local.tip, kLocalTips[icon]);
  sc.Show(local.tip);
  sc.BringToFront(local.tip);
}

// The seat's ImgKuang frame; seat 0 has none, so only seats 1..3 are asked for.
table::ElemId Video::Picture(int seat) const { return c_.view.ImgKuang.at(static_cast<std::size_t>(seat)); }

// Seat 0 moves the camera view and the hover area; seats 1..3 flip the visible flag of tablePlace_
// and replace their view.
void Video::SetPictureShown(int seat, bool shown) {
  const auto ii = static_cast<std::size_t>(seat);
  pictureShown_.at(ii) = shown;
  if (seat == 0) {
    // The hover area stays behind the toolbar, which callers bring to the front after it.
    c_.scene.Show(Proponeself, shown);
    if (shown) c_.scene.BringToFront(Proponeself);
    c_.BestEffort([&] {
      const auto tou = c_.scene[c_.view.Tou[0]].rect;
      // The camera view covers Tou[0] down to where the toolbar begins.
      c_.ports.video.Camera().Place({tou.x, tou.y, tou.w, tou.h - 7, shown});
      if (shown) c_.ports.video.Camera().BringToFront();
    });
    return;
  }
  tablePlace_.at(ii).visible = shown;
  c_.BestEffort([&] {
    auto& view = c_.ports.video.View(View(seat));
    view.Place(tablePlace_.at(ii));
    if (shown) view.BringToFront();
  });
}

// The toolbar of a seat with its icons (the local one: its four icons and the tip).
static void ShowBar(const Video::Deps& c, const Video& v, int seat, bool shown) {
  auto& sc = c.scene;
  const auto bar = c.view.PicLocal.at(static_cast<std::size_t>(seat));
  sc.Show(bar, shown);
  if (shown) sc.BringToFront(bar);
  const auto& icons = seat == 0 ? v.local.icon : v.seatIcons.at(static_cast<std::size_t>(seat));
  for (auto id : icons) {
    sc.Show(id, shown);
    if (shown) sc.BringToFront(id);
  }
  if (seat == 0 && !shown) sc.Hide(v.local.tip);
}

void Video::TellProps(bool closed, int seat) {
  c_.props.SeatPicture(seat, closed);
}

// ---- the hand and the table --------------------------------------------------------------

void Video::OnHandStart() {
  // A watcher sees the other players' pictures: it logs in, and links them at the deal.
  if (On() && c_.st.IsSpectator && !loggedIn_) {
    // A spectator only logs in; the camera and the ShowLocal below are for players. Clearing
    // tornDown_ lets the next VideoTearDown run again.
    loggedIn_ = true;
    tornDown_ = false;
    Login();
  }
  if (!Joins()) return;
  // Started once per hand with atEntry false, so the picture is shown by ShowLocal below or by
  // RetryTick rather than by StartCamera.
  if (!cameraStarted_ && !CameraOn) {
    cameraStarted_ = true;
    tornDown_ = false;
    StartCamera(false);
  }
  if (!loggedIn_) {
    loggedIn_ = true;
    tornDown_ = false;
    Login();
    // Does nothing when the camera failed to start.
    ShowLocal();
  }
}

void Video::VideoEnterOwn() {
  // Unlike OnHandStart this has no loggedIn_ guard: every call logs in again, and a camera started
  // here is shown at once.
  if (!Joins()) return;
  if (!CameraOn) StartCamera(true);
  Login();
}

void Video::Login() {
  // Stays true until OnServerState(2); VideoEnterOther connects nothing meanwhile.
  VideoLoginPending = true;
  Configure();
  c_.BestEffort([&] { c_.ports.video.Socket().Login(c_.params.LoginName); });
}

void Video::StartCamera(bool atEntry) {
  auto& sc = c_.scene;
  auto& cam = c_.ports.video.Camera();
  // Picture and bar are hidden first, so a failed start leaves nothing of the local video on
  // screen.
  SetPictureShown(0, false);
  ShowBar(c_, *this, 0, false);
  c_.BestEffort([&] { cam.Prepare(); });
  PlaceHoverArea();
  // Starts at 1, a failure value, and only StartCapture's return changes it; 0 means capture
  // started.
  int result = 1;
  c_.BestEffort([&] {
    cam.SetSwitches(false, true, true);
    cam.SetFrameSetting(kFrameSetting);
    result = cam.StartCapture();
  });
  if (result != 0) {
    CameraOn = false;
    c_.chat.AddSysLine(kNoCamera);
    return;
  }
  CameraOn = true;
  PlaceLocalBar();
  // Arms RetryTick, which calls ShowLocal again a few ticks later.
  RetryFlag = true;
  RetryCount = 0;
  if (atEntry) {
    SetPictureShown(0, true);
    ShowBar(c_, *this, 0, true);
  }
  sc.MarkDirty();
}

void Video::ShowLocal() {
  if (!CameraOn) return;
  auto& sc = c_.scene;
  sc.Show(c_.view.Tou[0]);
  SetPictureShown(0, true);
  ShowBar(c_, *this, 0, true);
  // The open icon goes because the picture itself is up.
  sc.Hide(c_.view.ImgShow[0]);
  TellProps(false, 0);
}

void Video::RetryTick() {
  // Example: RetryCount climbs 1, 2, 3 on the first three ticks without effect; the fourth tick
  // passes and shows the local picture.
  if (!RetryFlag || ++RetryCount <= kShowAfterTicks) return;
  RetryFlag = false;
  RetryCount = 0;
  ShowLocal();
}

void Video::OnServerState(int state) {
  // Only state 2 ends the pending login; every other state is ignored.
  if (state == 2) VideoLoginPending = false;
}

// Example for seat 2 when no slot holds the name: with slots 1 and 3 free, stopAtFree true gives 1
// and false gives 3, the last free one; with no slot free the seat number itself is returned.
int Video::ChooseSlot(int seat, const std::string& name, bool stopAtFree) {
  auto& sock = c_.ports.video.Socket();
  // A slot that holds the player already wins over a free one before it: a second slot would
  // bring every frame twice.
  for (int j = 1; j <= 3; ++j)
    if (sock.UserID(j) == name) return j;
  int s = seat;
  for (int j = 1; j <= 3; ++j) {
    if (sock.LinkState(j) <= 0) {
      s = j;
      if (stopAtFree) return s;
    }
  }
  return s;
}

void Video::RequestVideo() {
  // Once per login: linksRequested_ is cleared only by VideoTearDown and VideoLeave. Seats without
  // a name are skipped.
  if (!On() || linksRequested_) return;
  linksRequested_ = true;
  for (int i = 1; i <= 3; ++i) {
    const std::string& name = c_.st.custom.at(static_cast<std::size_t>(i)).name;
    if (name.empty()) continue;
    c_.BestEffort([&] {
      auto& sock = c_.ports.video.Socket();
      const int s = ChooseSlot(i, name, true);
      // A state above 9 reaches kLinked, so an already linked slot is not connected again.
      if (sock.LinkState(s) > 9 || s > kUserCount) return;
      sock.Connect(s, name);
    });
  }
}

void Video::VideoEnterOther(int seat, bool firstChange) {
  if (!Joins()) return;
  // A changed table first drops every seat and slot and logs out.
  if (firstChange) VideoTableChanged();
  if (VideoLoginPending) return;
  const std::string& name = c_.st.custom.at(static_cast<std::size_t>(seat)).name;
  if (name.empty()) return;
  c_.BestEffort([&] {
    auto& sock = c_.ports.video.Socket();
    const int s = ChooseSlot(seat, name, false);
    if (sock.LinkState(s) < kLinked && s <= kUserCount) sock.Connect(s, name);
  });
}

void Video::OnLinked(int slot, int kind) {
  // On kind 14 or kEveryFrame a player sends the camera format, the frame setting and the latest
  // camera frame, so the new peer has a picture before the next capture.
  if (kind != 14 && kind != kEveryFrame) return;
  if (c_.st.IsSpectator) return;  // a watcher sends nothing
  auto& sock = c_.ports.video.Socket();
  c_.BestEffort([&] { sock.SendFormat(slot, c_.ports.video.Camera().Format()); });
  c_.BestEffort([&] { sock.SendSetting(slot, kFrameSetting); });
  if (!LastFrame[0].empty()) c_.BestEffort([&] { sock.SendVideoFrame(slot, LastFrame[0]); });
}

void Video::OnFrame(const VideoBytes& bmp) {
  // LastFrame[0] always holds the local camera's latest frame, sent or not.
  LastFrame[0] = bmp;
  auto& sock = c_.ports.video.Socket();
  for (int slot = 1; slot <= kUserCount; ++slot) {
    int state = 0;
    c_.BestEffort([&] { state = sock.LinkState(slot); });
    if (state < kLinked) continue;
    bool send = true;
    if (state != kEveryFrame) {
      // The first three frames, then one in 21.
      int& n = SentCount.at(static_cast<std::size_t>(slot));
      // Trace: n 0, 1, 2 send and reach 3; n 3 to 22 skip 20 frames, reaching 23; at 23 n returns
      // to 3 and that frame is sent, one frame in 21.
      if (n < 3) {
        ++n;
      } else if (n < 23) {
        ++n;
        send = false;
      } else {
        n = 3;
      }
    }
    if (send) c_.BestEffort([&] { sock.SendVideoFrame(slot, bmp); });
  }
  // An open own window mirrors every camera frame.
  if (WindowSize[0] > 0) ShowInWindow(0);
}

void Video::OnData(int slot, const VideoBytes& bytes) {
  auto& sock = c_.ports.video.Socket();
  std::string user;
  int state = 0;
  c_.BestEffort([&] {
    user = sock.UserID(slot);
    state = sock.LinkState(slot);
  });
  // Frames from a slot with no user, or a user not seated at 1..3, are dropped.
  if (user.empty()) return;
  int seat = 0;
  for (int i = 1; i <= 3 && !seat; ++i)
    if (c_.st.custom.at(static_cast<std::size_t>(i)).name == user) seat = i;
  if (!seat) return;
  const auto ii = static_cast<std::size_t>(seat);
  // Stored before the blocked and link checks, so photos and redraws use the newest frame even of
  // a blocked seat.
  LastFrame.at(ii) = bytes;
  if (Blocked.at(ii) || state < kLinked) return;
  auto& sc = c_.scene;
  // The automatic show happens once per seat; firstShown_ is cleared only by ClearSeat, so a
  // picture hidden later is not brought back here.
  if (!PictureShown(seat) && !firstShown_.at(ii)) {
    TellProps(false, seat);
    sc.Show(Picture(seat));
    ShowBar(c_, *this, seat, true);
    redrawDue_.at(ii) = true;
    // OnRedrawTimer draws the stored frame again shortly after the picture appears.
    c_.ports.scheduler.StartTimer(TimerId::VideoRedraw, 30);
    SetPictureShown(seat, true);
    firstShown_.at(ii) = true;
  }
  c_.BestEffort([&] { c_.ports.video.View(View(seat)).ShowFrame(bytes); });
  // Counts only frames drawn while the picture is shown; StateLine reports it.
  if (PictureShown(seat)) ++FramesShown.at(ii);
  if (WindowSize.at(ii) > 0) ShowInWindow(seat);
}

void Video::OnRedrawTimer() {
  // Stopped first, so each start fires once and handles every seat marked due.
  c_.ports.scheduler.StopTimer(TimerId::VideoRedraw);
  for (int i = 1; i <= 3; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    if (!redrawDue_.at(ii)) continue;
    redrawDue_.at(ii) = false;
    // Nothing is drawn when the seat's toolbar is hidden or no frame has arrived.
    if (!c_.scene[c_.view.PicLocal.at(ii)].visible || LastFrame.at(ii).empty()) continue;
    // Twice, so that a view that missed the first drawing still shows the picture.
    for (int k = 0; k < 2; ++k)
      c_.BestEffort([&] { c_.ports.video.View(View(i)).ShowFrame(LastFrame.at(ii)); });
  }
}

// The per-seat part of the tear-down.
void Video::ClearSeat(int seat, bool disconnect) {
  auto& sc = c_.scene;
  const auto ii = static_cast<std::size_t>(seat);
  SetPictureShown(seat, false);
  ShowBar(c_, *this, seat, false);
  sc.Hide(Picture(seat));
  sc.Hide(c_.view.ImgShow.at(ii));
  const std::string& name = c_.st.custom.at(ii).name;
  // Disconnects every slot whose user is this seat's player; the tear-down passes true, a table
  // change false.
  if (disconnect && !name.empty()) {
    c_.BestEffort([&] {
      auto& sock = c_.ports.video.Socket();
      for (int slot = 1; slot <= kUserCount; ++slot)
        if (sock.UserID(slot) == name) sock.Disconnect(slot);
    });
  }
  firstShown_.at(ii) = false;
  Blocked.at(ii) = false;
  SentCount.at(ii) = 0;
  redrawDue_.at(ii) = false;
  // The window closes before the frame is cleared, so nothing shows a cleared frame.
  CloseWindow(seat);
  LastFrame.at(ii).clear();
}

void Video::VideoTearDown() {
  // Repeated calls do nothing until OnHandStart clears tornDown_ on its next login or camera
  // start.
  if (tornDown_) return;
  tornDown_ = true;
  cameraStarted_ = loggedIn_ = linksRequested_ = false;
  auto& sc = c_.scene;
  const auto& v = c_.view;
  if (On()) {
    for (int i = 1; i <= 3; ++i) {
      const auto ii = static_cast<std::size_t>(i);
      ClearSeat(i, true);
      sc.Show(v.Tou.at(ii));
      sc.BringToFront(v.Tou.at(ii));
      // The props plug-in is told only about occupied seats.
      if (!c_.st.custom.at(ii).name.empty()) TellProps(true, i);
    }
  }
  if (CameraOn) {
    c_.BestEffort([&] { c_.ports.video.Camera().StopCapture(); });
    SetPictureShown(0, false);
    ShowBar(c_, *this, 0, false);
    sc.Hide(v.ImgShow[0]);
    sc.Show(v.Tou[0]);
    sc.BringToFront(v.Tou[0]);
    TellProps(true, 0);
  }
  c_.BestEffort([&] { c_.ports.video.Socket().Logout(); });
  // CameraOn false makes the next OnHandStart start capture again.
  VideoLoginPending = VideoConfigured = CameraOn = false;
  RetryFlag = false;
}

void Video::DropSeatVideo(int seat) {
  // Seats outside 1..3 are ignored; seat 0's video is not dropped here.
  if (seat < 1 || seat > 3) return;
  ClearSeat(seat, true);
}

void Video::VideoTableChanged() {
  auto& sc = c_.scene;
  for (int i = 1; i <= 3; ++i) {
    // Slots are disconnected all at once below, without matching names; the camera and the login
    // flags stay as they are.
    ClearSeat(i, false);
    sc.Show(c_.view.Tou.at(static_cast<std::size_t>(i)));
  }
  c_.BestEffort([&] {
    auto& sock = c_.ports.video.Socket();
    for (int slot = 1; slot <= kUserCount; ++slot) sock.Disconnect(slot);
  });
  c_.BestEffort([&] { c_.ports.video.Socket().Logout(); });
}

// Ends all video for this client: capture stops, slots close and the names of seats 1..3 are
// cleared from the shared state, so later link requests skip those seats until they are filled
// again.
void Video::VideoLeave() {
  if (!On()) return;
  auto& sock = c_.ports.video.Socket();
  c_.BestEffort([&] { c_.ports.video.Camera().StopCapture(); });
  SetPictureShown(0, false);
  ShowBar(c_, *this, 0, false);
  for (int i = 1; i <= 3; ++i) {
    ClearSeat(i, false);
    c_.BestEffort([&] { sock.Disconnect(i); });
    c_.st.custom.at(static_cast<std::size_t>(i)).name.clear();
  }
  CloseWindow(0);
  c_.BestEffort([&] { sock.Logout(); });
  VideoLoginPending = VideoConfigured = CameraOn = false;
  cameraStarted_ = loggedIn_ = linksRequested_ = false;
  RetryFlag = false;
  RetryCount = 0;
}

void Video::Shutdown() {
  // Logs out and then releases the camera, each call in its own BestEffort block.
  c_.BestEffort([&] { c_.ports.video.Socket().Logout(); });
  c_.BestEffort([&] {
    c_.ports.video.Camera().StopCapture();
    c_.ports.video.Camera().Release();
  });
}

// ---- buttons -----------------------------------------------------------------------------

void Video::LocalAlbum() {
  // The album folder is created if missing, then handed to the web port to open.
  const auto folder = c_.DataFile("photo");
  c_.BestEffort([&] { std::filesystem::create_directories(folder); });
  c_.BestEffort([&] { c_.ports.web.OpenExternal(folder.string()); });
}

void Video::TakePhoto(int seat) {
  const auto& frame = LastFrame.at(static_cast<std::size_t>(seat));
  if (frame.empty()) return;  // nothing shown yet: no photo to take
  const auto folder = c_.DataFile("photo");
  // Outside BestEffort: a failure here reaches the caller before any file is written.
  std::filesystem::create_directories(folder);
  const auto t = clock();
  std::string stem;
  // The six numbers are joined without separators or padding, e.g. hour 9, minute 5, second 2 add
  // "952".
  for (int part : t) stem += std::to_string(part);
  // Two photos within one second keep both.
  auto path = folder / (stem + ".bmp");
  // A name already taken gets "_2", "_3" and so on until a free one is found.
  for (int n = 2; std::filesystem::exists(path); ++n) path = folder / (stem + "_" + std::to_string(n) + ".bmp");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  // 64-bit FNV-1a over the frame bytes, kept as 16 hex digits for StateLine; a failed write throws
  // above and leaves the previous hash.
  std::uint64_t hash = 1469598103934665603ull;
  for (std::uint8_t b : frame) hash = (hash ^ b) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  photoHash_ = hex;
  c_.chat.AddSysLine(kPhotoSaved);
}

void Video::LocalVideoOff() {
  // CameraOn stays true, so OwnVideoOn can restart capture later.
  if (!CameraOn || !PictureShown(0)) return;
  auto& sc = c_.scene;
  const auto& v = c_.view;
  c_.BestEffort([&] { c_.ports.video.Camera().StopCapture(); });
  SetPictureShown(0, false);
  ShowBar(c_, *this, 0, false);
  sc.Show(v.ImgShow[0]);
  sc.BringToFront(v.ImgShow[0]);
  sc.Show(v.Tou[0]);
  sc.BringToFront(v.Tou[0]);
  // With the props plug-in active the portrait is hidden again and the plug-in is told the picture
  // closed.
  if (c_.props.Active()) {
    sc.Hide(v.Tou[0]);
    TellProps(true, 0);
  }
}

void Video::OwnVideoOn() {
  if (!CameraOn) return;
  auto& sc = c_.scene;
  const auto& v = c_.view;
  c_.BestEffort([&] { c_.ports.video.Camera().StartCapture(); });
  SetPictureShown(0, true);
  ShowBar(c_, *this, 0, true);
  sc.Hide(v.ImgShow[0]);
  // The portrait is hidden and disabled while the camera picture covers its place.
  sc.Hide(v.Tou[0]);
  sc[v.Tou[0]].enabled = false;
  TellProps(false, 0);
}

void Video::BlockSeat(int seat) {
  const auto ii = static_cast<std::size_t>(seat);
  // A second block does nothing; SeatVideoOn clears the flag.
  if (Blocked.at(ii)) return;
  Blocked.at(ii) = true;
  auto& sc = c_.scene;
  ShowBar(c_, *this, seat, false);
  if (PictureShown(seat)) {
    SetPictureShown(seat, false);
    sc.Hide(Picture(seat));
    TellProps(true, seat);
  } else {
    // Either way the picture element ends hidden and the open icon is shown for reopening.
    SetPictureShown(seat, true);
    sc.Hide(Picture(seat));
  }
  CloseWindow(seat);
  sc.Show(c_.view.ImgShow.at(ii));
  sc.BringToFront(c_.view.ImgShow.at(ii));
}

void Video::SeatVideoOn(int seat) {
  const auto ii = static_cast<std::size_t>(seat);
  Blocked.at(ii) = false;
  TellProps(false, seat);
  auto& sc = c_.scene;
  sc.Show(Picture(seat));
  ShowBar(c_, *this, seat, true);
  SetPictureShown(seat, true);
  sc.Hide(c_.view.ImgShow.at(ii));
  // Unlike OnData's first show this repeats on every call; the stored frame is drawn again by
  // OnRedrawTimer.
  redrawDue_.at(ii) = true;
  c_.ports.scheduler.StartTimer(TimerId::VideoRedraw, 30);
}

// ---- enlarged windows --------------------------------------------------------------------

void Video::ToggleWindow(int seat) {
  if (WindowSize.at(static_cast<std::size_t>(seat)) > 0) {
    CloseWindow(seat);
    return;
  }
  OpenWindow(seat, kNormal);
}

void Video::WindowIcon(int seat, int icon) {
  const int size = WindowSize.at(static_cast<std::size_t>(seat));
  // Icon 0, or any icon on a closed window, closes it; enlarge stops at kLarge and shrink at
  // kSmall, doing nothing at the limit.
  if (icon == 0 || size == 0) return CloseWindow(seat);
  if (icon == 1 && size < kLarge) OpenWindow(seat, size + 1);
  if (icon == 2 && size > kSmall) OpenWindow(seat, size - 1);
}

void Video::OpenWindow(int seat, int size) {
  const auto ii = static_cast<std::size_t>(seat);
  // Whether the window was closed before decides the side offset below.
  const bool opening = WindowSize.at(ii) == 0;
  WindowSize.at(ii) = size;
  auto& sc = c_.scene;
  const double s = c_.TableScale;
  auto scaled = [&](double x) { return table::Round(x * s); };
  const WindowShape& sh = kShapes[size];
  const int w = scaled(sh.w), h = scaled(sh.h);
  const auto& g = c_.geometry;
  const double W = g.windowW, H = g.windowH;
  // Example at scale 1 in a 1000 x 800 window at (0, 0), seat 1 opening at normal size: w 276, h
  // 215, cx 362, cy 292.5; y = 292.5 - 160 = 132.5 and side 0.25 gives x = 362 - 250 = 112,
  // rounded to (112, 132).
  const double cx = g.windowX + (W - w) / 2.0, cy = g.windowY + (H - h) / 2.0;
  double x = cx, y = cy;
  if (size == kLarge) {
    x = g.windowX + 0.05 * W;
    y = g.windowY + 0.07 * H;
    if (seat == 0) y = g.windowY + H - h - 0.07 * H;
    if (seat == 2) x = g.windowX + W - w - 0.05 * W;
  } else if (seat == 0) {
    x = cx - 0.2 * W, y = cy + 0.2 * H;
  } else {
    y = cy - 0.2 * H;
    const bool opened = opening && size == kNormal;
    // A fresh normal window sits 0.25 of the width aside for seats 1 and 3 and centred for seat 2;
    // a resized one sits 0.2 aside, seat 2 to the right.
    const double side = seat == 2 ? (opened ? 0 : 0.2) : (opened ? 0.25 : 0.2);
    x = seat == 1 ? cx - side * W : seat == 2 ? cx + side * W : (opened ? cx + side * W : cx - side * W);
  }
  auto& form = sc.form(frmVideo[ii]);
  form.rect = {table::Round(x), table::Round(y), w, h};
  form.visible = true;
  form.topmost = true;
  const bool smallScreen = s != 1;
  sc.Place(windowBack[ii], {0, 0, w, h});
  // Frame pictures 0..2 serve sizes 1..3 at scale 1 and 3..5 at any other scale, e.g. large at
  // scale 0.8 uses index 5.
  sc.SetPicture(windowBack[ii], c_.view.ids.VideoFrameIds.at(static_cast<std::size_t>(size - 1 + (smallScreen ? 3 : 0))));
  // Icons along the top edge, right to left: close, enlarge, shrink.
  double iw = 15, ih = 16, right = 10, gap = 7.5, top = 2;
  if (size == kLarge) iw *= 1.5, ih *= 1.5, right = 10, gap = 4, top = 5;
  if (size == kSmall) iw *= 2.0 / 3, ih *= 2.0 / 3, right = 5, gap = 4, top = 2;
  for (int k = 0; k < 3; ++k) {
    const double left = sh.w - right - iw - k * (iw + gap);
    sc.Place(windowIcons[ii][static_cast<std::size_t>(k)], {scaled(left), scaled(top), scaled(iw), scaled(ih)});
  }
  c_.BestEffort([&] {
    c_.ports.video.View(WindowView(seat)).Place({scaled(sh.px), scaled(sh.py), scaled(sh.pw), scaled(sh.ph), true});
  });
  // OnZoomTimer draws the stored frame once into the resized view.
  zoomDue_.at(ii) = true;
  c_.ports.scheduler.StartTimer(TimerId::VideoZoom, 100);
  sc.MarkDirty();
}

void Video::CloseWindow(int seat) {
  const auto ii = static_cast<std::size_t>(seat);
  // A negative form id returns before any state changes.
  if (frmVideo[ii] < 0) return;
  WindowSize.at(ii) = 0;
  zoomDue_.at(ii) = false;
  auto& form = c_.scene.form(frmVideo[ii]);
  if (form.visible) {
    form.visible = false;
    c_.scene.MarkDirty();
  }
  c_.BestEffort([&] { c_.ports.video.View(WindowView(seat)).Place({0, 0, 0, 0, false}); });
}

void Video::CloseAllWindows() {
  for (int i = 0; i <= 3; ++i) CloseWindow(i);
}

void Video::ShowInWindow(int seat) {
  const auto& frame = LastFrame.at(static_cast<std::size_t>(seat));
  if (frame.empty()) return;
  c_.BestEffort([&] {
    auto& view = c_.ports.video.View(WindowView(seat));
    view.ShowFrame(frame);
    view.BringToFront();
  });
}

// Stopped first; every window marked due and still open gets its stored frame.
void Video::OnZoomTimer() {
  c_.ports.scheduler.StopTimer(TimerId::VideoZoom);
  for (int i = 0; i <= 3; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    if (!zoomDue_.at(ii)) continue;
    zoomDue_.at(ii) = false;
    if (WindowSize.at(ii) > 0) ShowInWindow(i);
  }
}

// ---- pointer over a picture and the switch -----------------------------------------------

void Video::OnMouseMove(int index, int, int, int x, int y) {
  // Index 0..2 is the view of seats 1..3; other indexes are ignored.
  if (index < 0 || index > 2) return;
  const int seat = index + 1;
  const auto& r = tablePlace_.at(static_cast<std::size_t>(seat));
  // Points outside 15 times the picture's width or height are ignored.
  if (x < 0 || y < 0 || x >= r.w * 15 || y >= r.h * 15) return;
  // The plug-in's overlay shares its note with the other hover areas, so the felt closes it.
  c_.props.SeatHover(seat);
  c_.results.ShowInformation(seat);
  auto& form = c_.scene.form(c_.results.information.form);
  const auto& g = c_.geometry;
  // The information form goes over the seat's third of the window, 14% of the height down.
  form.rect.x = g.windowX + g.tableX + table::Round((seat - 1) * g.windowW / 3.0);
  form.rect.y = g.windowY + g.tableY + table::Round(0.14 * g.windowH);
  c_.scene.MarkDirty();
}

// The choice is written to the ini file under vidiosetting/vidiovalue as "0" or "1" and mirrored
// in c_.VideoEnabled.
void Video::VideoSwitch(bool on) {
  IniFile ini;
  ini.INIFileName = c_.DataFile("vidiosetting.ini");
  auto& sc = c_.scene;
  const auto& v = c_.view;
  if (!on) {
    ini.WriteIniKey("vidiosetting", "vidiovalue", "0");
    c_.VideoEnabled = false;
    if (PictureShown(0)) {
      LocalVideoOff();
      sc.Hide(v.ImgShow[0]);
    }
    for (int i = 1; i <= 3; ++i) {
      const auto ii = static_cast<std::size_t>(i);
      if (!PictureShown(i)) continue;
      SetPictureShown(i, false);
      sc.Hide(Picture(i));
      ShowBar(c_, *this, i, false);
      sc.Show(v.Tou.at(ii));
      sc.BringToFront(v.Tou.at(ii));
      sc.Hide(v.ImgShow.at(ii));
      if (c_.props.Active()) {
        sc.Hide(v.Tou.at(ii));
        TellProps(true, i);
      }
    }
    CloseAllWindows();
    // Turning off logs out but leaves the camera flag, so turning on can show the own picture
    // again through OwnVideoOn.
    c_.BestEffort([&] { c_.ports.video.Socket().Logout(); });
    VideoLoginPending = VideoConfigured = false;
    return;
  }
  ini.WriteIniKey("vidiosetting", "vidiovalue", "1");
  c_.VideoEnabled = true;
  // Logs in only with a login name and when the socket is not yet configured.
  if (!c_.params.LoginName.empty() && !VideoConfigured) Login();
  OwnVideoOn();
  for (int i = 1; i <= 3; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    // Seats whose open icon is visible are taken to have had their video hidden, and are shown
    // again.
    if (!sc[v.ImgShow.at(ii)].visible) continue;
    SetPictureShown(i, true);
    sc.Show(Picture(i));
    ShowBar(c_, *this, i, true);
    sc.Hide(v.ImgShow.at(ii));
    sc.Hide(v.Tou.at(ii));
    TellProps(false, i);
  }
}

// One line for diagnostics: "shown" gives frame counts only for pictures shown, "windows" includes
// seat 0, and photo stays empty until the first photo.
std::string Video::StateLine() const {
  std::string out = "video on=" + std::to_string(On() ? 1 : 0) + " camera=" + std::to_string(CameraOn ? 1 : 0) +
                    " pending=" + std::to_string(VideoLoginPending ? 1 : 0) + " shown=";
  for (int i = 1; i <= 3; ++i)
    out += (i > 1 ? "," : "") + std::to_string(PictureShown(i) ? FramesShown.at(static_cast<std::size_t>(i)) : 0);
  out += " frames=";
  for (int i = 1; i <= 3; ++i) out += (i > 1 ? "," : "") + std::to_string(FramesShown.at(static_cast<std::size_t>(i)));
  out += " blocked=";
  for (int i = 1; i <= 3; ++i) out += (i > 1 ? "," : "") + std::to_string(Blocked.at(static_cast<std::size_t>(i)) ? 1 : 0);
  out += " windows=";
  for (int i = 0; i <= 3; ++i) out += (i ? "," : "") + std::to_string(WindowSize.at(static_cast<std::size_t>(i)));
  return out + " photo=" + photoHash_ + "\n";
}

}  // namespace orvl

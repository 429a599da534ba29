// Video links and pictures: the camera and the video login at the hand start, which slot
// shows which player, the pacing of the frames sent, the pictures of the other seats, blocks,
// photos, the tear-down, departures, the enlarged windows and the switch.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "props/props_fixture.h"
#include "protocol/protocol_fixture.h"

namespace orvl::test {
namespace {

VideoBytes Bmp(std::uint8_t mark) {
  VideoBytes b(64, mark);
  b[0] = 'B';
  b[1] = 'M';
  return b;
}

class VideoTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    Login();
    Seated(1, {"L", "R", "M", "Q"});
  }
  FakeVideo& fv() { return t.fake.video; }
  Video& video() { return t->video; }
  // What the component's events would do, as the shell raises them.
  void Frame(std::uint8_t mark) { fv().events->OnFrame(Bmp(mark)); }
  void Data(int slot, std::uint8_t mark) { fv().events->OnData(slot, Bmp(mark)); }
  void HandStart() {
    Feed(FrameOf(4).Seat(1).Values(1, 2, 3, 4));
  }
  // Every peer linked both ways, each seat in the slot of its number.
  void LinkAll(int state = 15) {
    fv().linkAnswer = state;
    video().RequestVideo();
    for (int s = 1; s <= 3; ++s) fv().events->OnLinked(s, state);
  }
  bool Visible(const std::string& name) { return Elem(name).visible; }
  // The newest notice is on one of the two status lines.
  bool Notice(const std::string& text) { return StatusLine(0) == text || StatusLine(1) == text; }
  // A new hand: the last one torn down, so links and the camera start again.
  void NextHand() {
    video().OnHandStart();
    video().VideoTearDown();
  }
};

TEST_F(VideoTest, HandStartStartsTheCameraAndLogsInWithTheGameCredential) {
  fv().cameraResult = 0;
  HandStart();
  EXPECT_TRUE(video().CameraOn);
  ASSERT_EQ(fv().logins, std::vector<std::string>{"L"});
  EXPECT_EQ(fv().credential, t->params.LoginTicket);
  EXPECT_FALSE(fv().credential.empty());
  EXPECT_EQ(fv().port, 8888);
  EXPECT_TRUE(video().VideoLoginPending);
  fv().events->OnServerState(2);
  EXPECT_FALSE(video().VideoLoginPending);
  // The local picture covers the own avatar, 7 pixels shorter, with its toolbar under it.
  const auto tou = Elem("Tou(0)").rect;
  EXPECT_TRUE(fv().local.visible);
  EXPECT_EQ(fv().local.x, tou.x);
  EXPECT_EQ(fv().local.w, tou.w);
  EXPECT_EQ(fv().local.h, tou.h - 7);
  EXPECT_TRUE(Visible("PicLocal(0)"));
  EXPECT_EQ(Elem("PicLocal(0)").rect.y, tou.y + tou.h - 7);
  // Once per hand: a second hand start before the tear-down starts nothing again.
  HandStart();
  EXPECT_EQ(fv().captures, 1);
  EXPECT_EQ(fv().logins.size(), 1u);
}

TEST_F(VideoTest, NoCameraGivesTheNoticeAndTheOthersStillShow) {
  HandStart();
  EXPECT_FALSE(video().CameraOn);
  EXPECT_TRUE(Notice("您没有视频设备或您的视频源正在使用。")) << StatusLine(0) << StatusLine(1);
  EXPECT_FALSE(fv().local.visible);
  EXPECT_TRUE(Visible("Tou(0)"));
  LinkAll();
  Data(2, 7);
  EXPECT_TRUE(fv().views[1].place.visible);
  EXPECT_EQ(fv().views[1].shown.size(), 1u);
  EXPECT_TRUE(fv().sent.empty()) << "nothing to send without a camera";
}

TEST_F(VideoTest, SlotsFollowThePlayersNotTheSeats) {
  struct Case {
    const char* what;
    std::array<std::string, 4> held;  // by slot before the request
    std::array<int, 4> state;
    std::vector<std::pair<int, std::string>> connects;
  };
  const Case cases[] = {
      {"fresh", {}, {}, {{1, "R"}, {2, "M"}, {3, "Q"}}},
      {"M and R held, linked", {"", "M", "R", ""}, {0, 15, 15, 0}, {{3, "Q"}}},
      // R sits in seat 1 but is held in slot 2: linked again through slot 2.
      {"R held in slot 2, not linked yet", {"", "Q", "R", ""}, {0, 15, 1, 0}, {{2, "R"}, {3, "M"}}},
      // A free slot before the one that holds R does not take R a second time.
      {"R held in slot 3, slot 1 free", {"", "", "", "R"}, {0, 0, 0, 1}, {{3, "R"}, {1, "M"}, {2, "Q"}}},
  };
  for (const auto& c : cases) {
    NextHand();
    fv().connects.clear();
    fv().user = c.held;
    fv().state = c.state;
    video().RequestVideo();
    EXPECT_EQ(fv().connects, c.connects) << c.what;
    // Once per hand.
    video().RequestVideo();
    EXPECT_EQ(fv().connects, c.connects) << c.what;
  }
  // The deal batch route asks first.
  NextHand();
  fv().connects.clear();
  Feed(FrameOf(1).Seat(1));
  EXPECT_EQ(fv().connects.size(), 3u);
}

TEST_F(VideoTest, FramesArePacedUnlessThePeerTakesEveryFrame) {
  fv().cameraResult = 0;
  HandStart();
  fv().linkAnswer = 14;
  fv().user[1] = "R", fv().state[1] = 14;
  fv().user[2] = "M", fv().state[2] = 15;
  for (int k = 1; k <= 30; ++k) Frame(static_cast<std::uint8_t>(k));
  std::vector<int> toSlot1;
  int toSlot2 = 0;
  for (const auto& [slot, bytes] : fv().sent) {
    if (slot == 1) toSlot1.push_back(bytes[5]);
    if (slot == 2) ++toSlot2;
  }
  EXPECT_EQ(toSlot1, (std::vector<int>{1, 2, 3, 24}));
  EXPECT_EQ(toSlot2, 30);
  // A new link gets the format, the setting and the last frame at once.
  fv().sent.clear();
  fv().events->OnLinked(3, 14);
  EXPECT_EQ(fv().formats, std::vector<int>{3});
  EXPECT_EQ(fv().settings, std::vector<int>{3});
  ASSERT_EQ(fv().sent.size(), 1u);
  EXPECT_EQ(fv().sent[0].second, Bmp(30));
  fv().events->OnLinked(2, 9);
  EXPECT_EQ(fv().formats.size(), 1u) << "other kinds are ignored";
}

TEST_F(VideoTest, TheFirstFrameShowsTheSeatsPictureAndToolbar) {
  LinkAll();
  EXPECT_FALSE(Visible("ImgKuang(2)"));
  Data(2, 5);
  EXPECT_TRUE(Visible("ImgKuang(2)"));
  EXPECT_TRUE(Visible("PicLocal(2)"));
  EXPECT_TRUE(fv().views[1].place.visible);
  // 30 ms later the redraw shows the last frame again, twice.
  t.fake.scheduler.Advance(0.031);
  EXPECT_EQ(fv().views[1].shown, (std::vector<VideoBytes>(3, Bmp(5))));
  Data(2, 6);
  EXPECT_EQ(fv().views[1].shown.back(), Bmp(6));
  EXPECT_EQ(video().FramesShown[2], 2);
  // A peer that is no player of the table is ignored.
  fv().user[3] = "stranger";
  Data(3, 9);
  EXPECT_TRUE(fv().views[2].shown.empty());
  EXPECT_TRUE(video().LastFrame[3].empty());
  // The pictures sit inside their frames.
  const auto k = Elem("ImgKuang(2)").rect;
  EXPECT_EQ(fv().views[1].place.x, k.x + 5);
  EXPECT_EQ(fv().views[1].place.w, k.w - 10);
  EXPECT_NE(t->StateDump().find("video on=1 camera=0 pending=0 shown=0,2,0"), std::string::npos) << t->StateDump();
}

TEST_F(VideoTest, ABlockedSeatKeepsItsLastFrameForPhotosButShowsNothing) {
  LinkAll();
  Data(1, 1);
  video().BlockSeat(1);
  EXPECT_FALSE(fv().views[0].place.visible);
  EXPECT_FALSE(Visible("PicLocal(1)"));
  EXPECT_TRUE(Visible("ImgShow(1)"));
  const auto shownBefore = fv().views[0].shown.size();
  Data(1, 2);
  EXPECT_EQ(fv().views[0].shown.size(), shownBefore);
  EXPECT_EQ(video().LastFrame[1], Bmp(2));

  // The photo is that frame byte for byte, named by the date without leading zeros.
  video().clock = [] { return std::array<int, 6>{2010, 9, 9, 9, 15, 30}; };
  video().TakePhoto(1);
  const auto photo = t->DataFile("photo") / "20109991530.bmp";
  std::ifstream in(photo, std::ios::binary);
  ASSERT_TRUE(in) << photo;
  const VideoBytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, Bmp(2));
  EXPECT_TRUE(Notice("照相成功,照片保存在本机相册中。"));
  video().TakePhoto(1);
  EXPECT_TRUE(std::filesystem::exists(t->DataFile("photo") / "20109991530_2.bmp")) << "the first photo is kept";

  // "打开视频" brings the seat back.
  t->OnMouseDown(0, Elem("ImgShow(1)").rect.x + 2, Elem("ImgShow(1)").rect.y + 2, MouseButton::Left);
  EXPECT_FALSE(video().Blocked[1]);
  Data(1, 3);
  EXPECT_EQ(fv().views[0].shown.back(), Bmp(3));
}

TEST_F(VideoTest, TheTearDownEndsEverythingAndTheNextHandStartsAgain) {
  fv().cameraResult = 0;
  HandStart();
  LinkAll();
  Data(3, 4);
  video().ToggleWindow(3);
  Feed(FrameOf(9).Seat(0).Value(1, 0));
  EXPECT_EQ(fv().logouts, 1);
  EXPECT_EQ(fv().stops, 1);
  EXPECT_FALSE(video().CameraOn);
  EXPECT_FALSE(fv().local.visible);
  EXPECT_FALSE(fv().views[2].place.visible);
  EXPECT_FALSE(Visible("ImgKuang(3)"));
  EXPECT_EQ(video().WindowSize[3], 0);
  EXPECT_TRUE(video().LastFrame[3].empty());
  EXPECT_EQ(fv().disconnects.size(), 3u);
  // No frame flows after it.
  fv().sent.clear();
  Frame(1);
  EXPECT_TRUE(fv().sent.empty());
  HandStart();
  EXPECT_EQ(fv().captures, 2);
  EXPECT_EQ(fv().logins.size(), 2u);
}

TEST_F(VideoTest, ADepartureRemovesThatSeatsPictureOnly) {
  LinkAll();
  Data(1, 1);
  Data(2, 1);
  Feed(FrameOf(21).Latin1(16, "M", 16));
  EXPECT_FALSE(fv().views[1].place.visible);
  EXPECT_FALSE(Visible("ImgKuang(2)"));
  EXPECT_TRUE(fv().views[0].place.visible);
  EXPECT_EQ(fv().disconnects, std::vector<int>{2});
}

TEST_F(VideoTest, EnlargedWindowsTakeThreeSizesAndCloseWhenMinimised) {
  LinkAll();
  Data(2, 8);
  video().ToggleWindow(2);
  const auto& form = t->scene.form(video().frmVideo[2]);
  EXPECT_TRUE(form.visible);
  EXPECT_EQ(form.rect.w, 276);
  EXPECT_EQ(form.rect.h, 215);
  // Its background drags it; its icons do not.
  EXPECT_TRUE(t->scene.DragsForm(4, form.rect.h - 4, video().frmVideo[2]));
  const auto icon = Elem("VideoWindowIcon(2,0)").rect;
  EXPECT_FALSE(t->scene.DragsForm(icon.x + 2, icon.y + 2, video().frmVideo[2]));
  t.fake.scheduler.Advance(0.1);
  EXPECT_EQ(fv().views[5].shown.back(), Bmp(8)) << "the last frame shows 100 ms later";
  struct Step {
    int icon, w, h, pw;
  };
  for (const Step& s : {Step{1, 434, 341, 400}, Step{1, 434, 341, 400}, Step{2, 276, 215, 256},
                        Step{2, 175, 138, 160}, Step{2, 175, 138, 160}}) {
    video().WindowIcon(2, s.icon);
    EXPECT_EQ(form.rect.w, s.w);
    EXPECT_EQ(form.rect.h, s.h);
    EXPECT_EQ(fv().views[5].place.w, s.pw);
  }
  // Frames go to the open window too.
  Data(2, 9);
  EXPECT_EQ(fv().views[5].shown.back(), Bmp(9));
  t->OnWindowMinimized();
  EXPECT_FALSE(form.visible);
  EXPECT_EQ(video().WindowSize[2], 0);
}

TEST_F(VideoTest, TheSwitchWritesTheSettingAndHidesOrShowsThePictures) {
  LinkAll();
  Data(1, 1);
  video().VideoSwitch(false);
  IniFile ini;
  ini.INIFileName = t->DataFile("vidiosetting.ini");
  EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "0");
  EXPECT_FALSE(t->VideoEnabled);
  EXPECT_FALSE(fv().views[0].place.visible);
  EXPECT_GE(fv().logouts, 1);
  video().VideoSwitch(true);
  EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "1");
  EXPECT_TRUE(t->VideoEnabled);
  EXPECT_EQ(fv().logins.back(), "L");
}

// The props plug-in's video overlay: it opens when the pointer is over a seat's picture or in
// the area around the local picture, and the felt closes it, as often as the pointer comes.
class VideoHoverTest : public PropsTest {
 protected:
  void Move(int x, int y) { t->OnMouseMove(0, x, y); }
  void OverPicture(int seat) { t.fake.video.events->OnMouseMove(seat - 1, 0, 0, 15, 15); }
  // A point of the bare felt.
  void OverFelt() {
    for (int y = 200; y < 500; y += 7)
      for (int x = 300; x < 700; x += 7)
        if (t->scene.HitTest(x, y, 0) == t->view.Pic1) return Move(x, y);
    FAIL() << "no felt";
  }
  int Calls(const std::string& call) { return plug->Count(call); }
};

TEST_F(VideoHoverTest, TheOverlayOpensOverAPictureAndAroundTheLocalOneAndTheFeltClosesIt) {
  Load();
  t.fake.video.cameraResult = 0;
  Feed(FrameOf(4).Seat(1).Values(1, 2, 3, 4));
  ASSERT_TRUE(t->video.CameraOn);
  const auto area = Elem("Proponeself");
  const auto tou = Elem("Tou(0)").rect;
  EXPECT_TRUE(area.visible);
  EXPECT_EQ(area.rect.x, tou.x - 10);
  EXPECT_EQ(area.rect.y, tou.y - 10);
  EXPECT_EQ(area.rect.w, tou.w + 15);
  EXPECT_EQ(area.rect.h, tou.h - 7 + 35);

  // Around the local picture, and over it: once until the felt closes it.
  Move(area.rect.x + 2, area.rect.y + 2);
  Move(tou.x + 20, tou.y + 20);
  EXPECT_EQ(Calls("ShowQmVideo(0,in)"), 1);
  OverFelt();
  EXPECT_EQ(Calls("ShowQmVideo(0,out)"), 1);
  OverFelt();
  EXPECT_EQ(Calls("ShowQmVideo(0,out)"), 1) << "closed once";

  // A seat's picture, twice over.
  for (int round = 1; round <= 2; ++round) {
    OverPicture(2);
    OverPicture(2);
    EXPECT_EQ(Calls("ShowQmVideo(2,in)"), round);
    OverFelt();
    EXPECT_EQ(Calls("ShowQmVideo(2,out)"), round);
  }

  // A plug-in that does not want the seat remembered is not told the pointer left.
  plug->qmAnswer = false;
  OverPicture(1);
  OverFelt();
  EXPECT_EQ(Calls("ShowQmVideo(1,in)"), 1);
  EXPECT_EQ(Calls("ShowQmVideo(1,out)"), 0);

  // The toolbar's tip goes over the felt too.
  Move(Elem("VideoLocalIcon(2)").rect.x + 1, Elem("VideoLocalIcon(2)").rect.y + 1);
  EXPECT_TRUE(Elem("VideoTip").visible);
  OverFelt();
  EXPECT_FALSE(Elem("VideoTip").visible);

  // With the local picture switched off the area goes with it.
  t->video.LocalVideoOff();
  EXPECT_FALSE(Elem("Proponeself").visible);
  Move(area.rect.x + 2, area.rect.y + 2);
  EXPECT_EQ(Calls("ShowQmVideo(0,in)"), 1);
}

}  // namespace
}  // namespace orvl::test

// The watched play after the entry: tiles into the hands, discards filed at once, claims
// laid out with their announcement, and nothing sent that a player sends.
#include "spectator/spectator_fixture.h"

namespace orvl::test {
namespace {

// The watched player (seat 4) at the bottom; seat 2 left, seat 1 opposite, seat 8 right.
// Every seat holds thirteen tiles, the watched ones 1..9 dots and 1..4 bamboo; 9 bamboo is
// wild; no discards yet.
class WatchedPlayTest : public SpectatorTest {
 protected:
  static constexpr int kLeft = 2, kOpposite = 1, kRight = 8, kMine = 4;

  void SetUp() override {
    SpectatorTest::SetUp();
    Enter(4);
  }
  void Enter(int snapshots) {
    Header(kMine, 2, 2, 0x29, 0x28);
    Players(kMine);
    std::vector<std::pair<int, int>> mine;
    for (int r = 1; r <= 9; ++r) mine.emplace_back(0x10, 0x80 | r);
    for (int r = 1; r <= 4; ++r) mine.emplace_back(0x10, 0x20 | r);
    const std::pair<int, SeatTiles> seats[] = {{kMine, {mine, 0}},
                                               {kLeft, {Concealed(13), 0}},
                                               {kOpposite, {Concealed(13), 0}},
                                               {kRight, {Concealed(13), 0}}};
    for (int k = 0; k < snapshots; ++k) Snapshot(seats[k].first, seats[k].second, 52, 135);
  }
  double Held() { return t.fake.scheduler.held; }
  int LastRowImage(int v) { return SlotImage(v, Player(v).handStart + Player(v).sum - 1); }
};

TEST_F(WatchedPlayTest, ADiscardShowsEnlargedForASecondThenLiesInItsArea) {
  const int image = LastRowImage(3);
  const double held = Held();
  Discard(kRight, 0x83);
  EXPECT_DOUBLE_EQ(Held() - held, 1.0);
  EXPECT_EQ(RectOf(image), (table::Rect{758, 438, 48, 35}));
  EXPECT_EQ(Sprite(image), 108 + 27 + 2);  // 3 dots from the right
  EXPECT_EQ(Player(3).sum, 12);
  EXPECT_EQ(t->hand.LastDiscarder, 3);
  EXPECT_EQ(Count("dapai.wav"), 1);
  // The turned-up indicator stays on top.
  const auto& sc = t->scene;
  EXPECT_GT(sc.ZOf(t->view.TileImage(t->spectator.IndicatorImage)),
            sc.ZOf(t->view.TileImage(image)));
}

// A code that names no tile still takes a tile out of the hand, face down, so the seat's
// count stays the server's; tile 0 takes nothing.
TEST_F(WatchedPlayTest, ADiscardOfAnUnknownCodeStillLeavesTheHand) {
  for (const int code : {0x3F, 0x0A, 0xFF}) {
    SCOPED_TRACE(code);
    const int image = LastRowImage(3), before = Player(3).sum;
    Discard(kRight, code);
    EXPECT_EQ(Player(3).sum, before - 1);
    EXPECT_EQ(t->hand.CurrentDiscardImage, image);
    EXPECT_EQ(Sprite(image), 108 + 8);  // lying back, as the entry's unknown discards
    EXPECT_EQ(RectOf(image).w, 48);     // in the right seat's discard size
    EXPECT_EQ(t->hand.LastDiscarder, 3);
  }
  const int sum = Player(3).sum;
  Discard(kRight, 0);
  EXPECT_EQ(Player(3).sum, sum);
  EXPECT_EQ(t->hand.CurrentDiscard, 0);
}

TEST_F(WatchedPlayTest, TheWatchedPlayersDiscardLeavesItsCodesTheHand) {
  Discard(kMine, 0x85);
  const auto& p = Player(0);
  std::vector<int> codes;
  for (int n = p.handStart; n < p.handStart + p.sum; ++n) codes.push_back(CodeAt(p, n));
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{0x21, 0x22, 0x23, 0x24, 0x81, 0x82, 0x83, 0x84, 0x86, 0x87,
                                     0x88, 0x89}));
}

TEST_F(WatchedPlayTest, ADrawStandsInTheRowAndAReplacementOfTheRightSeatOneStepLower) {
  const int front = t->hand.WallFront;
  Single(kRight);
  const int slot = Player(3).handStart + 13;
  EXPECT_EQ(SlotImage(3, slot), front);
  EXPECT_EQ(RectOf(front), t->view.HandTileRect(3, slot));
  EXPECT_EQ(Sprite(front), 115);
  Discard(kRight, 0x83);

  const int back = t->hand.WallBack;
  Claim(kLeft, 32, 0x11, 0x11, 0x11);  // a concealed gang: the next draw is from the back
  Single(kRight);
  EXPECT_EQ(SlotImage(3, slot), back);
  t->view.SetHandSizes();
  EXPECT_EQ(RectOf(back), t->view.HandTileRect(3, slot - 1));
  // The turned-up tile was that replacement: the indicator is gone with it.
  EXPECT_EQ(t->spectator.IndicatorImage, -1);
}

TEST_F(WatchedPlayTest, ClaimsLayTheirTilesOutFaceUp) {
  const double s0 = Held();
  Discard(kLeft, 0x45);
  Claim(kOpposite, 8, 0x45, 0x45, 0x45);
  EXPECT_DOUBLE_EQ(Held() - s0, 1.0 + 2.0);  // the discard enlarged, the claim announced
  const auto& p = Player(2);
  for (int n = 2; n <= 4; ++n) {
    EXPECT_EQ(Sprite(SlotImage(2, n)), 72 + 18 + 4) << n;  // all three faces of 5 characters
    EXPECT_EQ(RectOf(SlotImage(2, n)), (table::Rect{842 - 34 * n, 122, 34, 40})) << n;
  }
  EXPECT_EQ(p.sum, 11);
  EXPECT_EQ(p.handStart, 7);
  EXPECT_EQ(Elem("Words").picture, 184);
  EXPECT_FALSE(Elem("Speak(1)").visible);  // the bubble goes after its two seconds
  EXPECT_FALSE(Elem("Words").visible);
  ASSERT_FALSE(Played().empty());
  EXPECT_TRUE(Played().back().ends_with("02.wav")) << Played().back();
  // The discard was taken back out of the left seat's area: its next one lies there again.
  const int next = LastRowImage(1);
  Discard(kLeft, 0x46);
  EXPECT_EQ(RectOf(next), (table::Rect{287, 238, 48, 35}));
}

TEST_F(WatchedPlayTest, ConcealedGangsShowFacesForTheWatchedPlayerAndBacksForOthers) {
  Claim(kMine, 32, 0x81, 0x81, 0x81);
  const auto& me = Player(0);
  EXPECT_EQ(me.sum, 9);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(Sprite(SlotImage(0, n)), 27) << n;  // 1 dot, lying face up
    EXPECT_EQ(RectOf(SlotImage(0, n)), (table::Rect{19 + 43 * n, 564, 45, 56})) << n;
  }
  EXPECT_EQ(Sprite(t->hand.CurrentDiscardImage), 27);
  EXPECT_EQ(RectOf(t->hand.CurrentDiscardImage), (table::Rect{19 + 43 * 2, 564 - 18, 45, 56}));

  Claim(kLeft, 32, 0x11, 0x11, 0x11);
  for (int n = 2; n <= 4; ++n) EXPECT_EQ(Sprite(SlotImage(1, n)), 44) << n;
  EXPECT_EQ(Sprite(t->hand.CurrentDiscardImage), 44);
  EXPECT_EQ(Player(1).sum, 9);
  EXPECT_FALSE(t->hand.DrawFromHead);
}

TEST_F(WatchedPlayTest, AWildTileGangOfTheRightSeatGoesToItsSecondColumn) {
  const int image = LastRowImage(3);
  const double held = Held();
  Claim(kRight, 64, 0, 0, 0x29);
  EXPECT_DOUBLE_EQ(Held() - held, 2.0);
  EXPECT_EQ(RectOf(image), (table::Rect{942 - 15, 560 - 35 + 17, 45, 35}));
  EXPECT_EQ(Sprite(image), 108 + 9 + 8);
  EXPECT_EQ(t->hand.GreenStacks[4][3], image);
  EXPECT_EQ(Player(3).wildGangs, 1);
  EXPECT_EQ(Elem("Words").picture, 188);
  EXPECT_TRUE(Played().back().ends_with("05.wav")) << Played().back();
  // A second one stacks 18 higher.
  const int second = LastRowImage(3);
  Claim(kRight, 64, 0, 0, 0x29);
  EXPECT_EQ(RectOf(second).y, 560 - 35 + 17 - 18);
}

// The names keep the watcher's colours through the sheet that follows.
TEST_F(WatchedPlayTest, OnlyTheFirstWinColoursTheNames) {
  Claim(kOpposite, 128, 0, 0, 0);
  Claim(kRight, 128, 0, 0, 0);
  EXPECT_EQ(t->hand.WinnerSeat, 2);
  const auto& ids = t->results.score.ID;
  auto expectColours = [&] {
    for (int v = 0; v < 4; ++v)
      EXPECT_EQ(t->scene[ids[static_cast<std::size_t>(v)]].foreColor, v == 2 ? 0xFF0000u : 0x00FF00u)
          << v;
  };
  expectColours();
  for (int seat : {kMine, kLeft, kOpposite, kRight})
    Feed(FrameOf(9).Seat(seat).Value(1, seat == kOpposite ? 1 : 0).LE(16, 8, seat == kOpposite ? 30 : 10));
  for (int seat : {kMine, kLeft, kOpposite, kRight}) Feed(FrameOf(17).Seat(seat));
  ASSERT_TRUE(t->scene.form(t->results.score.form).visible);
  expectColours();
}

TEST_F(WatchedPlayTest, ANewHandTakesTheLastBoardDownAndDealsTheWatchedPlayerTwelveBacks) {
  t->results.ShowScoreBoard();  // the last hand's sheet
  Feed(FrameOf(4).Seat(kLeft).Values(1, 2, 3, 4));
  EXPECT_FALSE(t->scene.form(t->results.score.form).visible);
  const int front = t->hand.WallFront;
  Tiles(kMine, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x21, 0x22, 0x23});
  const auto& me = Player(0);
  EXPECT_EQ(me.sum, 12);
  for (int k = 0; k < 12; ++k) {
    const int slot = me.handStart + k;
    EXPECT_EQ(SlotImage(0, slot), (front + k) % 136);
    EXPECT_EQ(Sprite(SlotImage(0, slot)), 7);
    EXPECT_EQ(RectOf(SlotImage(0, slot)), (table::Rect{19 + 48 * slot, 564, 48, 78}));
  }
  EXPECT_EQ(CodeAt(me, me.handStart + 9), 0x21);
  EXPECT_EQ(t->hand.WallFront, (front + 12) % 136);
  EXPECT_EQ(Count("qupai.wav"), 1);
}

// The end of a won hand is the watcher's to look at too: a click on a peeked wall tile turns
// it over into the peek row. Before the win the same click does nothing, and a click on the
// watched player's row never plays for them.
TEST_F(WatchedPlayTest, AfterAWinTheWatcherTurnsOverThePeekedWallTiles) {
  Feed(FrameOf(15).Seat(kMine).Bytes(16, std::vector<std::uint8_t>{0x15, 0, 0, 0, 0}));
  ASSERT_EQ(t->play.WallPeekCount, 1);
  const int back = t->play.WallPeek[0].image;
  ASSERT_EQ(back, t->hand.WallBack);
  auto press = [&](int image) {
    const auto r = RectOf(image);
    ASSERT_EQ(t->scene.HitTest(r.x + r.w / 2, r.y + r.h - 3), t->view.TileImage(image));
    t->OnMouseDown(0, r.x + r.w / 2, r.y + r.h - 3, MouseButton::Left);
  };
  const auto before = RectOf(back);
  press(back);
  EXPECT_EQ(RectOf(back), before);
  EXPECT_EQ(t->play.WallPeek[0].image, back);

  Claim(kOpposite, 128, 0, 0, 0);
  Feed(FrameOf(6).Seat(kMine).Value(0, 0xFF).Byte(100, 15));
  press(LastRowImage(0));
  press(back);
  EXPECT_EQ(RectOf(back), (table::Rect{400, 340, 45, 60}));
  EXPECT_EQ(Sprite(back), table::FaceSprite(0, 0x15));
  EXPECT_EQ(t->play.WallPeek[0].image, -1);
  EXPECT_EQ(Player(0).sum, 13);
  t.Ticks(4);
  EXPECT_EQ(PlayerFramesSent(), 0);
}

TEST_F(WatchedPlayTest, NothingIsSentThatAPlayerSends) {
  Feed(FrameOf(6).Seat(kMine).Value(0, 0xFF).Byte(100, 5));
  for (int k = 0; k < 5; ++k)
    EXPECT_FALSE(Elem("Operation(" + std::to_string(k) + ")").visible) << k;
  Seconds(30);
  // The hand's end: results and the question to continue; the countdown is not a spectator's.
  Feed(FrameOf(16).Value(3, 0));
  Seconds(30);
  EXPECT_EQ(PlayerFramesSent(), 0);
  EXPECT_FALSE(t->Ended());
}

// A watcher logs in to the video as soon as its table is up and links the other players
// at the first deal, to see their pictures; its camera stays off (it would cover the watched
// player's avatar) and it sends nothing over the links.
TEST_F(WatchedPlayTest, AWatcherSeesThePlayersPicturesAndSendsNone) {
  auto& fv = t.fake.video;
  EXPECT_EQ(fv.logins, std::vector<std::string>{"W"}) << "the entry finished mid-hand";
  fv.cameraResult = 0;
  fv.linkAnswer = 14;
  Feed(FrameOf(4).Seat(kLeft).Values(1, 2, 3, 4));
  Tiles(kMine, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x21, 0x22, 0x23});
  EXPECT_EQ(fv.logins.size(), 1u) << "logged in already";
  EXPECT_EQ(fv.connects, (std::vector<std::pair<int, std::string>>{{1, "P2"}, {2, "P1"}, {3, "P8"}}));
  for (int s = 1; s <= 3; ++s) fv.events->OnLinked(s, 14);
  VideoBytes picture(64, 7);
  fv.events->OnData(2, picture);
  EXPECT_TRUE(Elem("PicLocal(2)").visible);
  EXPECT_EQ(fv.views.at(1).shown.front(), picture);
  EXPECT_EQ(fv.captures, 0);
  EXPECT_FALSE(fv.local.visible);
  EXPECT_FALSE(t->video.CameraOn);
  EXPECT_TRUE(fv.formats.empty());
  EXPECT_TRUE(fv.settings.empty());
  EXPECT_TRUE(fv.sent.empty());
  // The switch off and on logs it in again.
  t->video.VideoSwitch(false);
  t->video.VideoSwitch(true);
  EXPECT_EQ(fv.logins.size(), 2u);
  EXPECT_EQ(fv.captures, 0);
}

// The watched player leaves by name (21) or among the seats that left (16, value 3 = 1).
class WatchedLeaves : public WatchedPlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WatchedLeaves, TheWatchEndsWithItsNotice) {
  if (GetParam())
    Feed(FrameOf(21).Latin1(16, "P4", 16));
  else
    Feed(FrameOf(16).Seat(15 & ~kMine).Value(3, 1));
  EXPECT_TRUE(t->Ended());
  ASSERT_EQ(t.fake.window.boxes.size(), 1u);
  EXPECT_EQ(t.fake.window.boxes[0].second, "有用户退出，旁观结束！");
}

INSTANTIATE_TEST_SUITE_P(ByNameOrBySeat, WatchedLeaves, ::testing::Bool());

class EarlyPlay : public WatchedPlayTest {
 protected:
  void SetUp() override {
    SpectatorTest::SetUp();
    Enter(2);  // two seats known, the table not finished
  }
};

TEST_F(EarlyPlay, ADiscardIsFiledAtOnceAndAClaimIsNotAnnounced) {
  const int image = LastRowImage(1);
  const double held = Held();
  Discard(kLeft, 0x45);
  EXPECT_EQ(RectOf(image), (table::Rect{287, 238, 48, 35}));
  Claim(kMine, 8, 0x45, 0x45, 0x45);
  EXPECT_DOUBLE_EQ(Held() - held, 0.0);
  EXPECT_EQ(RectOf(image), (table::Rect{19 + 43 * 3, 564, 45, 56}));  // taken into the meld
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(Elem("Speak(" + std::to_string(k) + ")").visible);
}

}  // namespace
}  // namespace orvl::test

#include <gtest/gtest.h>

#include "game_fixture.h"

namespace orvl::test {
namespace {

const std::vector<std::uint8_t> kMine = {0x89, 0x11, 0x21, 0x16, 0x45, 0x81, 0x29,
                                         0x17, 0x44, 0x12, 0x88, 0x23, 0x41, 0x85};
const std::vector<int> kSorted13 = {0x16, 0x81, 0x88, 0x89, 0x41, 0x44, 0x45,
                                    0x21, 0x23, 0x29, 0x11, 0x12, 0x17};

class Discards : public GameTest {
 protected:
  // A non-dealer with 13 sorted tiles draws 0x42 and is on turn.
  void SetUp() override {
    GameTest::SetUp();
    DealHand(1, kMine);
    Feed(FrameOf(14).Value(2, 0x25).Value(3, 0x24));
    Discard(1, 0x83);
    Single(0, 0x42);
    TurnNotice(0, 0x01, 15);
    t.Ticks(10);
    t.fake.socket.raw.clear();
  }
  void ExpectRowInPlace() {
    for (int i = Me().handStart; i < Me().handStart + Me().sum; ++i) {
      const int image = ImageOfSlot(0, i);
      EXPECT_EQ(Tile(image).rect, (table::Rect{19 + 48 * i, 564, 48, 78})) << i;
      EXPECT_EQ(Sprite(image), HandFace(Me().tiles.at(static_cast<std::size_t>(i)).code)) << i;
    }
  }
  table::Rect Middle(int w, int h) {
    const auto& g = t->geometry;
    return {table::Round((g.tableW - w) / 2.0), table::Round((g.tableH - h) / 2.0), w, h};
  }
  void ExpectSentPassThenDiscard(int tile) {
    t.Ticks(10);
    const auto frames = t.fake.socket.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0][wire::off::kNumberLo], 7);
    EXPECT_EQ(frames[0][wire::off::kValues + 1], 1);
    EXPECT_EQ(frames[1][wire::off::kNumberLo], 2);
    EXPECT_EQ(frames[1][wire::off::kSeat], 1);
    EXPECT_EQ(frames[1][wire::off::kValues + 6], 0x40);
    EXPECT_EQ(frames[1][wire::off::kValues + 7], tile);
  }
};

TEST_F(Discards, ClickingTheDrawnTileThrowsItAndLeavesTheRowSorted) {
  const int drawn = ImageOfSlot(0, 17);
  Click(drawn);
  ExpectSentPassThenDiscard(0x42);
  EXPECT_EQ(Tile(drawn).rect, Middle(36, 50));
  EXPECT_EQ(Sprite(drawn), 9 * 2 + 1);
  EXPECT_EQ(t->scene.ZOf(t->view.TileImage(drawn)), t->scene.ZOf(t->scene.backdrop()) + 1);
  EXPECT_EQ(Row(), kSorted13);
  ExpectRowInPlace();
  EXPECT_FALSE(t->play.MayDiscard);
  EXPECT_EQ(t->play.ActionState, 2);
  EXPECT_FALSE(Elem("Time_Img").visible);
  EXPECT_FALSE(Elem("Operation(4)").visible);
  EXPECT_EQ(Elem("Operation(4)").picture, 141 + 12);
  EXPECT_EQ(t->hand.LastDiscarder, 0);
  EXPECT_EQ(t->hand.CurrentDiscardImage, drawn);
  EXPECT_EQ(t->hand.CurrentDiscard, 0x83);  // set only by the server's echo
  Discard(0, 0x42);
  EXPECT_EQ(t->hand.CurrentDiscard, 0x42);
  EXPECT_EQ(Tile(drawn).rect, Middle(36, 50));
}

TEST_F(Discards, ADiscardTheServerPlayedForUsLeavesTheHand) {
  // Our answer came too late: the server threw the drawn tile and tells us so.
  const int drawn = ImageOfSlot(0, 17);
  t.fake.socket.raw.clear();
  Discard(0, 0x42);
  EXPECT_EQ(Me().sum, 13);
  EXPECT_EQ(Row(), kSorted13);
  EXPECT_EQ(Tile(drawn).rect, Middle(36, 50));
  EXPECT_FALSE(t->play.MayDiscard);
  EXPECT_FALSE(Elem("Time_Img").visible);
  t.Ticks(4);
  EXPECT_TRUE(t.fake.socket.Frames().empty());  // nothing of ours goes out for that turn
  // A tile we do not hold changes nothing: the step is skipped and the game goes on.
  Discard(3, 0x11);
  Single(0, 0x11);
  const auto before = Row();
  int absent = 0x81;
  while (std::count(before.begin(), before.end(), absent)) ++absent;
  Discard(0, absent);
  EXPECT_EQ(Row(), before);
  EXPECT_FALSE(t->Ended());
}

TEST_F(Discards, ClickingAMiddleTileClosesTheGapAndSortsTheDrawnTileIn) {
  const int clicked = ImageOfSlot(0, 8);  // 0x41
  const int right = ImageOfSlot(0, 9);    // 0x44 moves one place left
  Click(clicked);
  ExpectSentPassThenDiscard(0x41);
  EXPECT_EQ(Row(), (std::vector<int>{0x16, 0x81, 0x88, 0x89, 0x42, 0x44, 0x45, 0x21, 0x23, 0x29, 0x11,
                                     0x12, 0x17}));
  ExpectRowInPlace();
  EXPECT_EQ(Tile(right).rect.x, 19 + 48 * 8);
  EXPECT_FALSE(t->play.IsInHand(clicked));
  EXPECT_EQ(Me().sum, 13);
}

TEST_F(Discards, ClicksThatDiscardNothing) {
  // A second click after the discard, and a Green dragon while a discard is allowed.
  const int green = ImageOfSlot(0, 4);
  Click(green);
  t.Ticks(10);
  EXPECT_TRUE(t.fake.socket.Frames().empty());
  EXPECT_TRUE(t->play.MayDiscard);
  EXPECT_TRUE(t->play.TurnBeat.running);
  EXPECT_EQ(Me().sum, 14);
  Click(ImageOfSlot(0, 17));
  Click(ImageOfSlot(0, 10));
  t.Ticks(10);
  EXPECT_EQ(t.fake.socket.Frames().size(), 2u);
  EXPECT_EQ(Me().sum, 13);
  // A tile that is not in the hand.
  t->play.MayDiscard = true;
  t->play.ActionState = 0;
  Click(t->hand.CurrentDiscardImage);
  t.Ticks(10);
  EXPECT_EQ(t.fake.socket.Frames().size(), 2u);
}

TEST_F(Discards, ADiscardIsVoicedShownInTheMiddleAndCounted) {
  auto& left = t->st.userinfo[1];
  left.voice1 = "00";
  left.voice2 = "20";
  left.sex = 0;
  left.voiceSex = 2;
  t->st.userinfo[2].voice1 = "../";  // not two digits: the default voice
  t->st.userinfo[2].voice2 = "31";
  t->st.userinfo[2].sex = 1;
  t->st.userinfo[2].voiceSex = 3;
  Click(ImageOfSlot(0, 17));
  Discard(0, 0x42);
  Single(3);
  Discard(3, 0x87);
  Single(2);
  Discard(2, 0x45);
  Single(1);
  const int before = Player(1).sum;
  const int image = ImageOfSlot(1, Player(1).handStart + before - 1);
  Discard(1, 0x11);
  const auto& played = Played();
  EXPECT_EQ(played.back(), "v00200211.wav");
  EXPECT_EQ(played.at(played.size() - 2), "dapai.wav");
  EXPECT_NE(std::find(played.begin(), played.end(), "v00311385.wav"), played.end());
  EXPECT_EQ(Player(1).sum, before - 1);
  EXPECT_EQ(t->hand.CurrentDiscardImage, image);
  EXPECT_EQ(Tile(image).rect, Middle(48, 35));
  EXPECT_EQ(Sprite(image), 36 + 0);  // East wind seen from the left
  EXPECT_EQ(t->hand.LastDiscarder, 1);
  // Seen: the 7 dots and the 5 characters, never the honour; the local 2 characters too.
  EXPECT_EQ(t->hand.SeenCounts[3][7], 1);
  EXPECT_EQ(t->hand.SeenCounts[2][5], 1);
  EXPECT_EQ(t->hand.SeenCounts[2][2], 1);
  EXPECT_EQ(t->hand.SeenCounts[0][1], 0);
  EXPECT_EQ(t->hand.SeenCounts[3][3], 1);  // from the setup
  HandStart(1, {1, 1, 1, 1});
  EXPECT_EQ(t->hand.SeenCounts[3][7], 0);
}

TEST_F(Discards, FollowingTheDealerShowsTheSeatsBubble) {
  Click(ImageOfSlot(0, 17));
  Discard(0, 0x42, 3);  // the local seat gets no bubble
  for (const char* b : {"tsSpeak(0)", "tsSpeak(1)", "tsSpeak(2)"}) EXPECT_FALSE(Elem(b).visible);
  t->scene.Show(t->view.Speak[1]);
  Single(3);
  Single(2);
  Discard(2, 0, 3);  // no tile, still a bubble
  const auto tou = Elem("Tou(2)").rect;
  EXPECT_TRUE(Elem("tsSpeak(1)").visible);
  EXPECT_EQ(Elem("tsSpeak(1)").picture, 419);
  EXPECT_EQ(Elem("tsSpeak(1)").rect.x, table::Round(tou.x + 0.8 * tou.w));
  EXPECT_EQ(Elem("tsSpeak(1)").rect.y, table::Round(tou.y + 0.8 * tou.h));
  EXPECT_FALSE(Elem("Speak(1)").visible);
  EXPECT_EQ(t->hand.CurrentDiscard, 0);
  Seconds(2.5);
  EXPECT_FALSE(Elem("tsSpeak(1)").visible);
  Discard(3, 0x29, 3);
  EXPECT_EQ(Elem("tsSpeak(2)").rect.x, 936);
  EXPECT_EQ(Elem("tsSpeak(2)").rect.y, 280);
  EXPECT_EQ(Elem("tsSpeak(2)").picture, 420);
}

TEST_F(Discards, PointingAtATileRaisesItAndLowersTheOneBefore) {
  const int a = ImageOfSlot(0, 6), b = ImageOfSlot(0, 7);
  Hover(a);
  EXPECT_EQ(Tile(a).rect.y, 554);
  EXPECT_EQ(Tile(a).cursor, table::Cursor::Hand);
  Hover(b);
  EXPECT_EQ(Tile(a).rect.y, 564);
  EXPECT_EQ(Tile(b).rect.y, 554);
  // A tile outside the hand gets the default pointer and is not moved.
  const int middle = t->hand.CurrentDiscardImage;
  t->hand.CurrentDiscardImage = -1;
  t->scene[t->view.TileImage(middle)].cursor = table::Cursor::Hand;
  t->play.OnTileHover(middle);
  EXPECT_EQ(Tile(middle).cursor, table::Cursor::Default);
  // Between hands nothing is raised.
  const bool locked = t->view.AnNiuPressed[2];
  t->view.AnNiuPressed[2] = false;
  const int c = ImageOfSlot(0, 8);
  t->play.OnTileHover(c);
  EXPECT_EQ(Tile(c).rect.y, 564);
  EXPECT_EQ(Tile(c).cursor, table::Cursor::Default);
  t->view.AnNiuPressed[2] = locked;
}

TEST_F(Discards, ThePointerLeavingARaisedTileForTheFeltLowersIt) {
  const int a = ImageOfSlot(0, 6);
  Hover(a);
  ASSERT_EQ(Tile(a).rect.y, 554);
  const auto r = Tile(a).rect;
  auto felt = [&](int x, int y) {
    ASSERT_EQ(t->scene.HitTest(x, y), t->view.Pic1);
    t->OnMouseMove(0, x, y);
  };
  // Where the tile rose from still counts as on it.
  felt(r.x + r.w / 2, r.y + r.h + 5);
  EXPECT_EQ(Tile(a).rect.y, 554);
  felt(r.x + r.w / 2, r.y + r.h + 15);
  EXPECT_EQ(Tile(a).rect.y, 564);
  // Between hands the felt moves no tile.
  Hover(a);
  t->view.AnNiuPressed[2] = false;
  felt(500, 300);
  EXPECT_EQ(Tile(a).rect.y, 554);
}

}  // namespace
}  // namespace orvl::test

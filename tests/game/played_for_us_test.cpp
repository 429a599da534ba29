// Moves the server makes for the local seat (its player away or too late): the local hand ends
// up as the server holds it, whatever the turn, the panel or the choice pictures were doing.
#include <gtest/gtest.h>

#include <functional>

#include "claims_fixture.h"

namespace orvl::test {
namespace {

// Sorted: 81 81 81 | 42 43 | 22 23 25 26 | 11 11 13 14 in slots 4..16.
const std::vector<std::uint8_t> kHand = {0x22, 0x81, 0x11, 0x43, 0x25, 0x81, 0x13,
                                         0x26, 0x42, 0x11, 0x23, 0x14, 0x81};
// The same with a Green dragon for the North wind: a second gang candidate.
const std::vector<std::uint8_t> kWithGreen = {0x22, 0x81, 0x11, 0x43, 0x25, 0x81, 0x13,
                                              0x26, 0x42, 0x11, 0x23, 0x16, 0x81};
// kHand after sorting, in slot order 4..16; cases that leave the hand as dealt expect this row.
const std::vector<int> kSorted = {0x81, 0x81, 0x81, 0x42, 0x43, 0x22, 0x23,
                                  0x25, 0x26, 0x11, 0x11, 0x13, 0x14};

class PlayedForUs : public ClaimsTest {
 protected:
  // Searches from the right end, so for a repeated code the rightmost copy is taken (0x81 gives
  // slot 6). A missing code fails the test and returns -1.
  int ImageOf(int code) {
    for (int i = Me().handStart + Me().sum - 1; i >= Me().handStart; --i)
      if (Me().tiles.at(static_cast<std::size_t>(i)).code == code) return ImageOfSlot(0, i);
    ADD_FAILURE() << "no " << code << " in the row";
    return -1;
  }
  // Records the image so the checks can confirm that the server's move put the tile back in the
  // hand.
  void ClickTile(int code) {
    clicked_ = ImageOf(code);
    Click(clicked_);
  }
  // A w×h rectangle centred on the table, each coordinate rounded; thrown tiles are checked at
  // 36×50.
  table::Rect Middle(int w, int h) {
    const auto& g = t->geometry;
    return {table::Round((g.tableW - w) / 2.0), table::Round((g.tableH - h) / 2.0), w, h};
  }
  // Reset for every case so that a click made in an earlier case is never checked.
  int clicked_ = -1;  // a tile the player threw before the server's move
};

TEST_F(PlayedForUs, TheLocalHandEndsAsTheServerHoldsIt) {
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>& hand;
    std::function<void()> play;
    std::vector<int> row;
    // The codes expected in slots 1..3, compared after masking off the claim bits; an empty list
    // skips the check.
    std::vector<int> meld;  // slots 1..3, empty: none
    SlotState meldState = SlotState::Empty;
    // 0 skips the check of the middle discard.
    int thrown = 0;  // the tile the server discarded for us
  };
  const Case cases[] = {
      {"discard of the drawn tile", kHand,
       [this] {
         // A draw, a turn with nothing extra offered, then the server's echo throwing the drawn
         // tile.
         Single(0, 0x29);
         TurnNotice(0, 0x00, 15);
         Discard(0, 0x29);
       },
       kSorted, {}, SlotState::Empty, 0x29},
      {"discard of a tile in the middle", kHand,
       [this] {
         Single(0, 0x29);
         TurnNotice(0, 0x00, 15);
         // The 0x42 leaves, and the drawn 0x29 is sorted in between 0x26 and 0x11.
         Discard(0, 0x42);
       },
       {0x81, 0x81, 0x81, 0x43, 0x22, 0x23, 0x25, 0x26, 0x29, 0x11, 0x11, 0x13, 0x14},
       {}, SlotState::Empty, 0x42},
      {"discard while the gang pictures showed", kWithGreen,
       [this] {
         Single(0, 0x81);
         // 0x60 offers both gang bits (32 and 64), and kWithGreen gives two candidates for the
         // choice pictures.
         TurnNotice(0, 0x60, 15);
         Button(2);  // Green dragon or 81
         Discard(0, 0x81);
       },
       {0x16, 0x81, 0x81, 0x81, 0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x11, 0x11, 0x13},
       {}, SlotState::Empty, 0x81},
      {"an echo naming another tile than the click", kHand,
       [this] {
         Single(0, 0x29);
         TurnNotice(0, 0x00, 15);
         // The local click threw 0x13, but the echo names 0x29, so 0x13 must come back into the
         // row.
         ClickTile(0x13);
         Discard(0, 0x29);
       },
       kSorted, {}, SlotState::Empty, 0x29},
      {"an echo naming another tile than the timer threw", kHand,
       [this] {
         Single(0, 0x29);
         TurnNotice(0, 0x00, 3);
         // Four seconds pass the 3-second clock, so the drawn 0x29 is thrown locally; the echo of
         // 0x14 then wins, and 0x29 is sorted into the row.
         Seconds(4);  // the timer throws the drawn tile
         Discard(0, 0x14);
       },
       {0x81, 0x81, 0x81, 0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x29, 0x11, 0x11, 0x13},
       {}, SlotState::Empty, 0x14},
      {"chi with the panel up", kHand,
       [this] {
         Discard(1, 0x24);
         TurnNotice(0, 0x05, 15);
         // The server's chi uses 0x23 and 0x25 with the discard 0x24, which leaves eleven
         // concealed tiles.
         Claim(0, 4, 0x23, 0x25, 0x24);
       },
       {0x81, 0x81, 0x81, 0x42, 0x43, 0x22, 0x26, 0x11, 0x11, 0x13, 0x14},
       {0x23, 0x25, 0x24}, SlotState::ChiMeld},
      {"chi while its pictures showed", kHand,
       [this] {
         Discard(1, 0x24);
         TurnNotice(0, 0x05, 15);
         Button(0);
         Claim(0, 4, 0x22, 0x23, 0x24);
       },
       {0x81, 0x81, 0x81, 0x42, 0x43, 0x25, 0x26, 0x11, 0x11, 0x13, 0x14},
       {0x22, 0x23, 0x24}, SlotState::ChiMeld},
      {"chi of another pair than the one sent", kHand,
       [this] {
         Discard(1, 0x24);
         TurnNotice(0, 0x05, 15);
         Button(0);
         // The local choice (25 26) differs from the server's 22 23, and the server's pair is what
         // leaves the row.
         Press("Chi(4)");  // 25 26
         Claim(0, 4, 0x22, 0x23, 0x24);
       },
       {0x81, 0x81, 0x81, 0x42, 0x43, 0x25, 0x26, 0x11, 0x11, 0x13, 0x14},
       {0x22, 0x23, 0x24}, SlotState::ChiMeld},
      {"peng with the panel up", kHand,
       [this] {
         Discard(1, 0x11);
         TurnNotice(0, 0x09, 15);
         Claim(0, 8, 0x11, 0x11, 0x11);
       },
       {0x81, 0x81, 0x81, 0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x13, 0x14},
       {0x11, 0x11, 0x11}, SlotState::PengMeld},
      {"exposed gang", kHand,
       [this] {
         Discard(1, 0x81);
         TurnNotice(0, 0x11, 15);
         // All three 0x81 leave the row, and the meld slots show them as an exposed gang.
         Claim(0, 16, 0x81, 0x81, 0x81);
       },
       {0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x11, 0x11, 0x13, 0x14},
       {0x81, 0x81, 0x81}, SlotState::ExposedGang},
      {"concealed gang of the drawn fourth while the gang pictures showed", kWithGreen,
       [this] {
         Single(0, 0x81);
         TurnNotice(0, 0x60, 15);
         Button(2);  // Green dragon or 81
         Claim(0, 32, 0x81, 0x81, 0x81);
         // The replacement draw after the gang ends the row, giving 13 dealt + 1 drawn − 4 + 1 =
         // 11 tiles.
         Single(0, 0x29);
       },
       {0x16, 0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x11, 0x11, 0x13, 0x29},
       {0x81, 0x81, 0x81}, SlotState::ConcealedGang},
      {"concealed gang after a click", kHand,
       [this] {
         Single(0, 0x81);
         TurnNotice(0, 0x20, 15);
         ClickTile(0x42);
         // The clicked 0x42 is back in the row; the four 0x81 are gone, leaving ten tiles.
         Claim(0, 32, 0x81, 0x81, 0x81);
       },
       {0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x11, 0x11, 0x13, 0x14},
       {0x81, 0x81, 0x81}, SlotState::ConcealedGang},
      {"Green dragon with the panel up", kHand,
       [this] {
         Single(0, 0x16);
         TurnNotice(0, 0x40, 15);
         // The drawn Green dragon is not kept: the row is the thirteen dealt tiles and no meld
         // slot is set.
         Claim(0, 64, 0x16, 0x16, 0x16);
       },
       kSorted, {}, SlotState::Empty},
      {"fourth tile on a peng the server made too", kHand,
       [this] {
         Discard(1, 0x11);
         Claim(0, 8, 0x11, 0x11, 0x11);
         TurnNotice(0, 0x00, 15);
         Discard(0, 0x14);
         Single(0, 0x11);
         TurnNotice(0, 0x40, 15);
         // Adding the drawn fourth 0x11 keeps the meld slots as a peng of three 0x11.
         Claim(0, 64, 0x11, 0x11, 0x11);
       },
       {0x81, 0x81, 0x81, 0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x13},
       {0x11, 0x11, 0x11}, SlotState::PengMeld},
      {"self-drawn win after a click", kHand,
       [this] {
         Single(0, 0x29);
         TurnNotice(0, 0x80, 15);
         ClickTile(0x13);
         // A win keeps all fourteen tiles, the clicked 0x13 among them.
         Claim(0, 128, 0, 0, 0x29);
       },
       {0x81, 0x81, 0x81, 0x42, 0x43, 0x22, 0x23, 0x25, 0x26, 0x29, 0x11, 0x11, 0x13, 0x14},
       {}, SlotState::Empty},
      {"win on a discard with the panel up", kHand,
       [this] {
         Discard(1, 0x24);
         TurnNotice(0, 0x81, 15);
         Claim(0, 128, 0, 0, 0x24);
       },
       kSorted, {}, SlotState::Empty},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts a new hand for each case on the same table, so state left by the previous case must
    // be cleared by the game itself.
    t->handCycle.NextHand();
    clicked_ = -1;
    Dealt(c.hand);
    c.play();

    EXPECT_EQ(Row(), c.row);
    EXPECT_EQ(Me().sum, static_cast<int>(c.row.size()));
    // Every concealed tile shows its face in its place; a tile drawn last may stand apart.
    const int last = Me().handStart + Me().sum - 1;
    for (int s = Me().handStart; s <= last; ++s) {
      const int image = ImageOfSlot(0, s);
      const auto r = Tile(image).rect;
      // When a discard is due, the last tile may stand 24 px to the right of its place, e.g. slot
      // 17 at 19 + 48·17 + 24 = 859.
      const bool apart = s == last && DiscardDue(Me().sum) && r.x == 19 + 48 * s + 24;
      EXPECT_EQ(r, (table::Rect{apart ? r.x : 19 + 48 * s, 564, 48, 78})) << "slot " << s;
      EXPECT_TRUE(Tile(image).visible) << "slot " << s;
      const int code = Me().tiles.at(static_cast<std::size_t>(s)).code;
      EXPECT_EQ(Sprite(image), HandFace(code)) << "slot " << s;
    }
    if (clicked_ >= 0) {
      EXPECT_TRUE(t->play.IsInHand(clicked_));
      EXPECT_NE(t->hand.CurrentDiscardImage, clicked_);
    }
    for (std::size_t k = 0; k < c.meld.size(); ++k) {
      // Masking with 0xFF drops the claim mark bits from the meld codes.
      EXPECT_EQ(Me().tiles.at(1 + k).code & 0xFF, c.meld[k]) << "meld " << k;
      EXPECT_EQ(Me().tiles.at(1 + k).state, c.meldState) << "meld " << k;
    }
    if (c.thrown != 0) {
      const int image = t->hand.CurrentDiscardImage;
      EXPECT_EQ(t->hand.CurrentDiscard, c.thrown);
      EXPECT_FALSE(t->play.IsInHand(image));
      EXPECT_EQ(Tile(image).rect, Middle(36, 50));
      EXPECT_EQ(Sprite(image), Face(0, c.thrown));
    }

    // The turn is over: the panel, the pictures and the clock are down, and nothing more
    // happens to the hand however long the player waits.
    auto shown = [&](const std::string& name, int i) {
      return Elem(name + "(" + std::to_string(i) + ")").visible;
    };
    // Five Operation buttons, six Chi pictures and five Gang pictures must all be hidden.
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(shown("Operation", k)) << k;
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(shown("Chi", i)) << i;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(shown("Gang", i)) << i;
    EXPECT_FALSE(Elem("Time_Img").visible);
    EXPECT_FALSE(t->play.MayDiscard);
    auto played = [&] {
      t.Ticks(10);
      // Counts discard frames (2) and pass frames (7) sent so far, after letting the queue flush.
      return Sent(2).size() + Sent(7).size();
    };
    const auto sent = played();
    const auto row = Row();
    // Twenty seconds is longer than the 15-second turn clock, so a timer still running would throw
    // or pass here.
    Seconds(20);
    EXPECT_EQ(Row(), row);
    EXPECT_EQ(played(), sent);
    EXPECT_FALSE(t->Ended());
  }
}

}  // namespace
}  // namespace orvl::test

// Playing without the mouse, as one table of keys: each row sets a table up, presses keys
// and checks what a click would have done. Keys the table already used keep their meaning.
#include <gtest/gtest.h>

#include <functional>

#include "claims_fixture.h"

namespace orvl::test {
namespace {

// The bit each named tile carries in a claim frame; the expected claims below add it to the plain
// code, e.g. kMark + 0x45.
constexpr int kMark = 0x2000;

// One table for each row of the test, its helpers open to the rows.
class Keys : public ClaimsTest {
 public:
  using ClaimsTest::ClaimsSent;
  using ClaimsTest::Elem;
  using ClaimsTest::Me;
  using ClaimsTest::SetUp;
  using ClaimsTest::t;
  using ClaimsTest::TearDown;
  // Rows build a Keys object directly instead of going through TEST_F, and gtest's TestBody is
  // pure virtual, so it is overridden empty just so Keys can be instantiated.
  void TestBody() override {}
  // Counts calls of the showChat hook that the Alt row installs; that row expects exactly one.
  int chatShown = 0;

  // Goes straight to OnKeyDown with no hit test, so a key reaches the game whatever the pointer is
  // over.
  void Key(int k, bool alt = false) { t->OnKeyDown(k, alt); }
  // The slot of the local row whose tile stands raised, or -1.
  int Raised() {
    int found = -1;
    for (int i = Me().handStart; i < Me().handStart + Me().sum; ++i)
      if (Tile(ImageOfSlot(0, i)).rect.y == Me().handY - 10) {
        // Two raised tiles fail the test; the last one found is still returned.
        EXPECT_EQ(found, -1) << "two raised tiles";
        found = i;
      }
    return found;
  }
  // The tiles the discards sent so far named.
  std::vector<int> DiscardsSent() {
    // Lets queued frames reach the fake socket before they are read.
    t.Ticks(10);
    std::vector<int> out;
    // Frames numbered 2 are discards, and the tile they name sits at value offset 7.
    for (const auto& f : Sent(2)) out.push_back(f[wire::off::kValues + 7]);
    return out;
  }
  // Own turn: thirteen plain tiles and the drawn 0x29 at the right end.
  void OwnTurn(int mask = 0x01) {
    // The drawn tile lands at slot 17 (handStart 4 plus 13), the slot the rows call last.
    Dealt(kPlain);
    // Play goes to the right, so view 1 throws just before the local turn.
    Discard(1, 0x83);
    Single(0, 0x29);
    TurnNotice(0, mask, 15);
    // Cleared so that only frames caused by the row's keys are counted.
    t.fake.socket.raw.clear();
  }
  // The left player throws `tile` and the local player is offered `mask`.
  void Offered(const std::vector<std::uint8_t>& mine, int tile, int mask) {
    Dealt(mine);
    Discard(1, tile);
    // The mask is the offer: 0x09 offers peng (8) and pass (1), and 0x05 offers chi (4) and pass.
    TurnNotice(0, mask, 15);
    t.fake.socket.raw.clear();
  }
};

// The pair of 0x45 lets the left player's 0x45 be pengged.
const std::vector<std::uint8_t> kPengable = {0x45, 0x45, 0x81, 0x82, 0x83, 0x42, 0x43,
                                             0x21, 0x22, 0x23, 0x27, 0x11, 0x12};
// With the discard 0x25, the tiles 0x23 0x24 0x26 0x26 0x27 make three chi pairs: 23-24, 24-26 and
// 26-27, shown on Chi(0), Chi(2) and Chi(4).
const std::vector<std::uint8_t> kThreeChis = {0x26, 0x81, 0x23, 0x11, 0x44, 0x24, 0x83,
                                              0x12, 0x26, 0x85, 0x27, 0x42, 0x13};

TEST(KeyboardPlay, EveryKeyDoesWhatItsClickDoes) {
  struct Row {
    const char* what;
    std::function<void(Keys&)> setup;
    std::vector<int> keys;
    std::function<void(Keys&)> check;
  };
  const int last = 4 + 13;  // the drawn tile's slot on the own turn (handStart 4)
  // Worked trace of the walking row: Left raises 17, then 16, then 15; Right goes to 16, then 17,
  // and one more Right wraps to slot 4.
  const Row rows[] = {
      {"Left starts at the drawn tile and raises it as the pointer would",
       [](Keys& k) { k.OwnTurn(); }, {kKeyLeft},
       [&](Keys& k) {
         EXPECT_EQ(k.Raised(), last);
         EXPECT_TRUE(k.DiscardsSent().empty());
       }},
      {"Left and Right walk along the row, the old tile going down, and wrap at the ends",
       [](Keys& k) { k.OwnTurn(); }, {kKeyLeft, kKeyLeft, kKeyLeft, kKeyRight, kKeyRight, kKeyRight},
       [&](Keys& k) { EXPECT_EQ(k.Raised(), 4); }},
      {"Right from nothing starts at the left end", [](Keys& k) { k.OwnTurn(); }, {kKeyRight},
       [&](Keys& k) { EXPECT_EQ(k.Raised(), 4); }},
      {"Enter throws the raised tile", [](Keys& k) { k.OwnTurn(); }, {kKeyLeft, kKeyReturn},
       [&](Keys& k) {
         // Only the drawn 0x29 goes out, and the row falls back to thirteen tiles.
         EXPECT_EQ(k.DiscardsSent(), std::vector<int>{0x29});
         EXPECT_EQ(k.Me().sum, 13);
         EXPECT_EQ(k.Raised(), -1);
       }},
      {"Space throws the raised tile too", [](Keys& k) { k.OwnTurn(); },
       {kKeyRight, kKeyRight, kKeySpace},
       [&](Keys& k) { EXPECT_EQ(k.DiscardsSent(), std::vector<int>{0x42}); }},
      {"Enter with nothing raised throws nothing", [](Keys& k) { k.OwnTurn(); }, {kKeyReturn},
       [&](Keys& k) { EXPECT_TRUE(k.DiscardsSent().empty()); }},
      {"Enter in the chat line sends the chat, not the tile",
       [](Keys& k) {
         k.OwnTurn();
         // With the chat line focused, Return goes to the chat instead of to the raised tile.
         k.t->OnTextFocus(k.t->view.Chat, true);
       },
       {kKeyLeft, kKeyReturn},
       [&](Keys& k) { EXPECT_TRUE(k.DiscardsSent().empty()); }},
      {"P pengs", [](Keys& k) { k.Offered(kPengable, 0x45, 0x09); }, {'P'},
       [&](Keys& k) {
         // 8 is the peng claim, followed by the three tiles it names.
         EXPECT_EQ(k.ClaimsSent(), (std::vector<std::array<int, 4>>{{8, kMark + 0x45, kMark + 0x45, kMark + 0x45}}));
       }},
      {"X passes", [](Keys& k) { k.Offered(kPengable, 0x45, 0x09); }, {'X'},
       [&](Keys& k) { EXPECT_EQ(k.ClaimsSent(), (std::vector<std::array<int, 4>>{{1, 0, 0, 0}})); }},
      {"G presses nothing when no gang is offered", [](Keys& k) { k.Offered(kPengable, 0x45, 0x09); },
       {'G', 'H'}, [&](Keys& k) { EXPECT_TRUE(k.ClaimsSent().empty()); }},
      {"C shows the chi pairs and 2 takes the second",
       [](Keys& k) { k.Offered(kThreeChis, 0x25, 0x05); }, {'C', '2'},
       [&](Keys& k) {
         // The second pair, 24-26, is sent first and the claimed 0x25 last.
         EXPECT_EQ(k.ClaimsSent(), (std::vector<std::array<int, 4>>{{4, kMark + 0x24, kMark + 0x26, kMark + 0x25}}));
       }},
      {"Alt then C still opens the chat history and claims nothing",
       [](Keys& k) {
         k.Offered(kThreeChis, 0x25, 0x05);
         // Records the call instead of opening a window; k outlives the row's use of it.
         k.t->windowShell.showChat = [&k] { k.chatShown++; };
       },
       {kKeyAlt, 'C'},
       [&](Keys& k) {
         EXPECT_EQ(k.chatShown, 1);
         EXPECT_TRUE(k.ClaimsSent().empty());
         // The chi button stays up because no claim was made.
         EXPECT_TRUE(k.Elem("Operation(0)").visible);
       }},
      {"Escape still brings up the exit dialog", [](Keys& k) { k.OwnTurn(); }, {kKeyEscape},
       [&](Keys& k) {
         EXPECT_TRUE(k.t->scene.form(k.t->frmExit).visible);
         EXPECT_TRUE(k.DiscardsSent().empty());
       }},
  };
  // Each row gets a fresh table: SetUp and TearDown are called by hand, and SCOPED_TRACE names the
  // row in any failure.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Keys k;
    k.SetUp();
    row.setup(k);
    for (int key : row.keys) k.Key(key);
    row.check(k);
    k.TearDown();
  }
}

TEST(KeyboardPlay, TheActionPanelsButtonsAndChoicesShowTheirKeys) {
  Keys k;
  k.SetUp();
  struct Plate {
    const char* element;
    const char* text;
  } plates[] = {{"Operation(0)", "C"}, {"Operation(1)", "P"}, {"Operation(2)", "G"},
                {"Operation(3)", "H"}, {"Operation(4)", "X"}, {"Chi(0)", "1"},
                {"Chi(2)", "2"},       {"Chi(4)", "3"},       {"Gang(0)", "1"},
                {"Gang(4)", "5"},      {"Chi(1)", ""}};
  // Key plates go on every other Chi element (0, 2, 4 → 1, 2, 3), and Chi(1) shows none.
  for (const auto& p : plates) EXPECT_EQ(k.Elem(p.element).keyPlate, p.text) << p.element;
  k.TearDown();
}

}  // namespace
}  // namespace orvl::test

#include <gtest/gtest.h>

#include "props/props.h"
#include "props_fixture.h"

namespace orvl::test {
namespace {

using Lines = std::vector<std::string>;

class Props : public PropsTest {};

// Whatever goes wrong with the plug-in, a hand still ends on its sheet.
struct FailCase {
  const char* name;
  bool files = true;
  bool loggedIn = true;
  bool create = true;
  std::function<void(ScriptedVarnel&)> script;
  int state;     // after loading and seating
  bool stopped;  // given up after Initdll, so told to stop
};

class PropsFailure : public PropsTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(PropsFailure, GameGoesOnWithoutProps) {
  const FailCase& c = GetParam();
  t->st.LoggedIn = c.loggedIn;
  auto v = std::make_unique<ScriptedVarnel>();
  if (c.script) c.script(*v);
  log = v->log;
  auto holder = std::make_shared<std::unique_ptr<ScriptedVarnel>>(std::move(v));
  t.fake.props.files = c.files;
  if (c.create) t.fake.props.make = [holder]() -> std::unique_ptr<Varnel> { return std::move(*holder); };
  t->props.Enable();
  if (t->props.Loaded()) t->props.Player(0);
  EXPECT_EQ(t->props.State(), c.state);
  // An object that answered Initdll stays, stopped, for a later table.
  EXPECT_EQ(t->props.Loaded(), c.state > 0 || c.stopped);
  EXPECT_EQ(std::count(log->begin(), log->end(), "InitExit"), c.stopped ? 1 : 0);
  Feed(FrameOf(46));
  Hand(0, {SettleSpec{.handScore = 10, .huTotal = 1}, SettleSpec{.handScore = -10}, SettleSpec{},
           SettleSpec{}});
  EXPECT_TRUE(SheetShown());
  EXPECT_EQ(Sheet(4), Lines{"最终分：10金币"});
}

const FailCase kFailCases[] = {
    {"NoLibrary", false, true, true, nullptr, -1, false},
    {"LoginNotConfirmed", true, false, true, nullptr, -1, false},
    {"CreationFails", true, true, false, nullptr, -1, false},
    {"InitdllFalse", true, true, true, [](ScriptedVarnel& v) { v.initOk = false; }, 0, false},
    {"InitdllThrows", true, true, true, [](ScriptedVarnel& v) { v.throws = "Initdll"; }, 0, false},
    {"SetUserinfoFalse", true, true, true, [](ScriptedVarnel& v) { v.userOk = false; }, -1, true},
    {"SetUserinfoThrows", true, true, true, [](ScriptedVarnel& v) { v.throws = "SetUserinfo"; }, -1, true},
    // Boxes that cannot make three rows: props without the draw.
    {"BoxInfoGarbage", true, true, true,
     [](ScriptedVarnel& v) {
       v.withBoxes = true;
       v.boxes.boxes.resize(3);
     },
     1, false},
    // A member that throws or answers nonsense while the sheet waits for it.
    {"ScoreInfoThrows", true, true, true, [](ScriptedVarnel& v) { v.throws = "GetScoreInfo"; }, 1, false},
    {"ScoreInfoGarbage", true, true, true, [](ScriptedVarnel& v) { v.scoreAnswer = 7; }, 1, false},
    {"EveryPollThrows", true, true, true, [](ScriptedVarnel& v) { v.throws = "CheckSendBuff"; }, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, PropsFailure, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plug-in that has its rewards but never fills them holds the sheet back five seconds.
TEST_F(Props, ScoreInfoNeverFilledEndsTheWait) {
  auto v = std::make_unique<ScriptedVarnel>();
  v->scoreAnswer = 0;
  Load(std::move(v));
  PropsHand();
  EXPECT_FALSE(SheetShown());
  t.Ticks(101);
  EXPECT_TRUE(SheetShown());
}

TEST_F(Props, LoadingCallsTheMembersInOrder) {
  t->st.userinfo[0].coins = 500;
  Load(WithBoxes());
  EXPECT_EQ(t->props.State(), 2);
  EXPECT_TRUE(t->props.Running);
  EXPECT_EQ(plug->initArgs, (Lines{"L", "secret", "DLL", "newqmp", "1"}));
  EXPECT_EQ(t->props.Boxes.size(), 15u);
  for (auto id : t->props.Boxes) {
    EXPECT_FALSE(t->scene[id].visible);
    EXPECT_FALSE(t->scene[id].enabled);
  }
  EXPECT_TRUE(Elem("Bank").visible);
  EXPECT_EQ(Elem("Bank").tooltip, "单击打开您的道具仓库");
  t->props.Player(0);
  EXPECT_EQ(plug->users, std::vector<int>{0});
  EXPECT_FALSE(Elem("Tou(0)").visible);

  // The bank: a click opens it, the pointer lights it and the table puts it out.
  const auto bank = Elem("Bank").rect;
  t->OnMouseDown(0, bank.x + 2, bank.y + 2, MouseButton::Left);
  EXPECT_EQ(plug->Count("setbankstate(0)"), 1);
  t->OnMouseMove(0, bank.x + 3, bank.y + 3);
  EXPECT_EQ(Elem("Bank").picture, table::kBankLit);
  const auto felt = Elem("Pic1").rect;
  t->OnMouseMove(0, felt.x + felt.w / 2, felt.y + 5);
  EXPECT_EQ(Elem("Bank").picture, table::kBankNormal);
  // Off the bank onto the location strip around it: out as well.
  t->OnMouseMove(0, bank.x + 3, bank.y + 3);
  const auto strip = Elem("imgLocation").rect;
  ASSERT_EQ(t->scene.HitTest(bank.x + bank.w + 2, strip.y + strip.h - 3), t->scene.Find("imgLocation"));
  t->OnMouseMove(0, bank.x + bank.w + 2, strip.y + strip.h - 3);
  EXPECT_EQ(Elem("Bank").picture, table::kBankNormal);

  // Received props messages; instruction 46 marks the rewards ready.
  Feed(FrameOf(44));
  Feed(FrameOf(46));
  EXPECT_EQ(plug->received, (std::vector<int>{44, 46}));
  EXPECT_TRUE(t->props.ScoreInfoReady);

  // Leaving the table stops it and takes the boxes down.
  t->props.Shutdown();
  EXPECT_EQ(plug->Count("InitExit"), 1);
  EXPECT_EQ(t->props.State(), 0);
  EXPECT_FALSE(t->props.Running);
}

// The main window closing stops the plug-in itself, then lets the object go.
TEST_F(Props, ClosingTheProgramStopsThePluginAndReleasesIt) {
  Load();
  t->OnClose();
  EXPECT_EQ(std::count(log->begin(), log->end(), "InitExit"), 1);
  EXPECT_EQ(log->back(), "InitExit");
  EXPECT_FALSE(t->props.Loaded());
}

// Each kind of outgoing item does its own thing; only kind 2 sends a frame.
TEST_F(Props, OutgoingItemsByKind) {
  Load();
  t.fake.socket.raw.clear();
  SendItem notice{.text = "道具：鲜花已送出", .kind = 0};
  SendItem empty{.kind = 0};
  SendItem label{.text = "鲜花", .kind = 1, .labelRect = {120, 40, 300, 200}, .labelStyle = {100, 3, 18, 0x0000FF, 2}};
  SendItem frame{.kind = 2};
  frame.frame = FrameOf(45).Value(0, 0x0102);
  SendItem shortFrame{.frameSize = 100, .kind = 2};
  SendItem whisper{.kind = 3, .number = 2};
  SendItem info{.kind = 5, .number = 1};
  SendItem unknown{.kind = 9};
  plug->items = {notice, empty, label, frame, shortFrame, whisper, info, unknown};
  t.Ticks(1);
  const double shown = t.fake.scheduler.Now();

  EXPECT_EQ(StatusLine(1), "道具：鲜花已送出");
  const auto& history = Elem("frmChat.List").lines;
  EXPECT_EQ(history.back(), " 道具：鲜花已送出");
  const auto& l = Elem("PropsLabel");
  EXPECT_TRUE(l.visible);
  EXPECT_EQ(l.caption, "鲜花");
  EXPECT_EQ(l.rect, (table::Rect{300, 200, 120, 40}));
  EXPECT_EQ(l.foreColor, 0xFF0000u);
  EXPECT_EQ(l.fontSize, 18);
  EXPECT_EQ(l.align, 2);
  EXPECT_EQ(t->chat.WhisperSeat, t->st.custom[2].seat);
  // The label goes after three ticks of 100 ms.
  t.fake.scheduler.Advance(shown + 0.25 - t.fake.scheduler.Now());
  EXPECT_TRUE(Elem("PropsLabel").visible);
  t.fake.scheduler.Advance(0.1);
  EXPECT_FALSE(Elem("PropsLabel").visible);
  ASSERT_EQ(t.fake.socket.Frames().size(), 1u);
  EXPECT_EQ(t.fake.socket.Frames()[0][wire::off::kNumberLo], 45);
}

// Without boxes the sheet waits for the rewards and shows them; without 46 it comes at once.
TEST_F(Props, DeferredSettlementTakesTheRewards) {
  Load();
  Rewards({std::tuple{50, "L", "宝箱奖励"}, std::tuple{0, "", ""}, std::tuple{0, "", ""}, std::tuple{0, "", ""}});
  PropsHand();
  EXPECT_TRUE(SheetShown());
  EXPECT_EQ(Sheet(4), Lines{"最终分：60金币"});
  EXPECT_TRUE(Has(0, "宝箱奖励"));
  EXPECT_EQ(plug->Count("InitShowEnd"), 1);
  EXPECT_EQ(plug->Count("InitShowNext(false)"), 1);
  EXPECT_EQ(Recorded(1, 4), Lines{"最终分：60金币"});

  // The next hand without a 46: the sheet does not wait.
  t->handCycle.NextHand();
  t->st.juNum = 2;
  Hand(0, {SettleSpec{.handScore = 10, .huTotal = 1}, SettleSpec{.handScore = -10}, SettleSpec{},
           SettleSpec{}});
  EXPECT_EQ(plug->Count("GetScoreInfo"), 1);
  EXPECT_EQ(Sheet(4).back(), "最终分：10金币");
}

// The own draw: five boxes, a click, the count-up of 100 over 20 frames by 5, then the sheet.
TEST_F(Props, OwnBoxDrawCountsUpAndSettles) {
  Load(WithBoxes());
  Rewards({std::tuple{100, "L", "开宝箱得100金币"}, std::tuple{20, "R", ""}, std::tuple{0, "", ""},
           std::tuple{0, "", ""}});
  PropsHand();
  EXPECT_FALSE(SheetShown());
  for (int k = 0; k < 15; ++k) {
    const auto& b = Elem("BaoBox(" + std::to_string(k) + ")");
    EXPECT_EQ(b.visible, k < 5) << k;
    EXPECT_EQ(b.enabled, k < 5) << k;
  }
  EXPECT_EQ(Elem("BaoBox(1)").rect, (table::Rect{180, 200, 60, 60}));
  EXPECT_EQ(Elem("BaoBox(1)").design, "box_closed");
  EXPECT_EQ(LabelText(), "请选择一个宝箱打开\r\n5");
  EXPECT_EQ(Elem("PropsLabel").rect, (table::Rect{400 - 126, 420, 252, 50}));
  t.Ticks(20);
  EXPECT_EQ(LabelText(), "请选择一个宝箱打开\r\n4");

  // A click on box 2 flies it in and starts the count-up.
  const auto box = Elem("BaoBox(2)").rect;
  t->OnMouseDown(0, box.x + 5, box.y + 5, MouseButton::Left);
  EXPECT_EQ(t->props.Prop_BaoChs[0], 2);
  EXPECT_EQ(plug->Count("ShowGif(open)"), 1);
  EXPECT_FALSE(Elem("BaoBox(0)").visible);
  std::vector<std::string> frames;
  for (int k = 0; k < 19; ++k) {
    t.fake.scheduler.Advance(0.05);
    frames.push_back(LabelText());
  }
  EXPECT_EQ(frames[0], "L  0金币\r\nR  0金币");
  EXPECT_EQ(frames[1], "L  5金币\r\nR  1金币");
  EXPECT_EQ(frames[18], "L 90金币\r\nR 18金币");
  t.fake.scheduler.Advance(0.05);
  EXPECT_EQ(LabelText(), "L100金币\r\nR 20金币\r\n开宝箱得100金币");
  EXPECT_EQ(plug->Count("ShowGif(end)"), 1);
  // The open box went to the own seat's target; the sheet holds the reward.
  EXPECT_EQ(Elem("BaoBox(2)").design, "box_open");
  EXPECT_EQ(Elem("BaoBox(2)").rect.x, 400);
  EXPECT_EQ(Elem("BaoBox(2)").rect.y, 600);
  EXPECT_TRUE(SheetShown());
  EXPECT_EQ(Sheet(4), Lines{"最终分：110金币"});
  EXPECT_EQ(Sheet(5), Lines{"最终分：10金币"});
  EXPECT_EQ(t->st.userinfo[0].coins, 1110u);
  const auto& history = Elem("frmChat.List").lines;
  EXPECT_NE(std::find(history.begin(), history.end(), " 开宝箱得100金币"), history.end());
  EXPECT_EQ(plug->Count("InitShowNext(false)"), 1);

  // The next deal clears it away.
  t->handCycle.NextHand();
  Feed(FrameOf(1).Seat(t->st.custom[0].seat));
  EXPECT_FALSE(Elem("BaoBox(2)").visible);
  EXPECT_FALSE(Elem("PropsLabel").visible);
  EXPECT_EQ(plug->Count("InitShowNext(true)"), 1);
}

// Nobody clicks: a random box opens when the five seconds are out.
TEST_F(Props, OwnBoxOpensItselfAfterFiveSeconds) {
  Load(WithBoxes());
  Rewards({std::tuple{30, "L", ""}, std::tuple{0, "", ""}, std::tuple{0, "", ""}, std::tuple{0, "", ""}});
  t.fake.random.values = {0.9};  // 4 x 0.9 = 3.6, box 4
  PropsHand();
  t.Ticks(80);
  EXPECT_EQ(t->props.Prop_BaoChs[0], -1);
  EXPECT_EQ(LabelText(), "请选择一个宝箱打开\r\n1");
  t.Ticks(20);
  EXPECT_EQ(t->props.Prop_BaoChs[0], 4);
}

// Only the others have boxes: a row each, chosen at random, opened at the count of 2.
TEST_F(Props, OthersBoxesOpenAfterThreeSeconds) {
  Load(WithBoxes());
  Rewards({std::tuple{0, "", ""}, std::tuple{40, "R", "R得40"}, std::tuple{0, "", ""},
           std::tuple{10, "Q", ""}});
  t.fake.random.values = {0.125, 0.375};  // 0.5 rounds to 0, 1.5 to 2
  PropsHand();
  EXPECT_EQ(t->props.Prop_BaoChs, (std::array<int, 4>{-1, 0, -1, 7}));
  for (int k = 0; k < 15; ++k) {
    EXPECT_EQ(Elem("BaoBox(" + std::to_string(k) + ")").visible, k < 10) << k;
    EXPECT_FALSE(Elem("BaoBox(" + std::to_string(k) + ")").enabled) << k;
  }
  EXPECT_EQ(LabelText(), "请等待其他玩家打开宝箱\r\n5");
  // A click on a box of theirs removes the boxes and chooses nothing.
  t.Ticks(40);
  EXPECT_EQ(LabelText(), "请等待玩家打开宝箱\r\n3");
  EXPECT_EQ(plug->Count("ShowGif(open)"), 0);
  t.Ticks(20);
  EXPECT_EQ(plug->Count("ShowGif(open)"), 1);
  t.fake.scheduler.Advance(1.2);
  EXPECT_EQ(LabelText(), "R40金币\r\nQ10金币\r\nR得40");
  EXPECT_EQ(Elem("BaoBox(7)").rect.x, 60);  // Q's box went to seat 3's target
  EXPECT_EQ(Elem("BaoBox(0)").rect.x, 700);
  t.fake.scheduler.Advance(1.2);
  EXPECT_TRUE(SheetShown());
  EXPECT_EQ(Sheet(5), Lines{"最终分：30金币"});
}

// The others' ready marks do not clear a table whose sheet still waits for the plug-in.
TEST_F(Props, ReadyMarksWaitForADeferredSheet) {
  auto v = std::make_unique<ScriptedVarnel>();
  v->scoreAnswer = 0;
  Load(std::move(v));
  t->st.HasPlayed = true;
  PropsHand();
  ASSERT_TRUE(t->results.SettlePending);
  for (int k = 1; k <= 3; ++k) t->scene.Show(t->view.OK[static_cast<std::size_t>(k)]);
  Feed(FrameOf(21).Value(3, 1).Latin1(16, "R", 16));
  EXPECT_TRUE(t->results.SettlePending);
  plug->scoreAnswer = 1;
  t.Ticks(1);
  EXPECT_TRUE(SheetShown());
  EXPECT_EQ(Sheet(4), Lines{"最终分：10金币"});
}

// Nobody has an entry: the sheet follows the rewards at once.
TEST_F(Props, NoBoxEntrySettlesAtOnce) {
  Load(WithBoxes());
  Rewards({std::tuple{0, "", ""}, std::tuple{0, "", ""}, std::tuple{0, "", ""}, std::tuple{0, "", ""}});
  PropsHand();
  EXPECT_TRUE(SheetShown());
  EXPECT_FALSE(Elem("BaoBox(0)").visible);
}


// The last hand of a limited game: the server's ready marks and game-over follow the sheet
// frames at once and it closes the link, all while the boxes are still out. The ready marks
// wait for the sheet; the sheet and its record must come all the same, then the game-over.
struct GameOverCase {
  const char* name;
  int clickAfterTicks;  // -1: nobody clicks
  double endAfter;      // seconds from the click (or the sheet frames) to the server's end
  bool readyMarks;      // the others' ready marks come before the game-over
  bool rewardsKnown;    // the plug-in gave its rewards
};
class GameOverInDraw : public PropsTest, public ::testing::WithParamInterface<GameOverCase> {};

TEST_P(GameOverInDraw, SheetRecordAndNoticeStillCome) {
  const auto& c = GetParam();
  Load(WithBoxes());
  Rewards({std::tuple{100, "L", "宝箱奖励：100金币"}, std::tuple{0, "", ""}, std::tuple{0, "", ""},
           std::tuple{0, "", ""}});
  if (!c.rewardsKnown) plug->scoreAnswer = 0;
  PropsHand();
  ASSERT_EQ(Elem("BaoBox(0)").visible, c.rewardsKnown);
  if (c.clickAfterTicks >= 0) {
    t.Ticks(c.clickAfterTicks);
    const auto box = Elem("BaoBox(1)").rect;
    t->OnMouseDown(0, box.x + 5, box.y + 5, MouseButton::Left);
  }
  t.fake.scheduler.Advance(c.endAfter);
  if (c.readyMarks)
    for (const char* name : {"R", "M", "Q"}) t.Receive(FrameOf(21).Value(3, 1).Latin1(16, name, 16));
  t.Receive(FrameOf(22).Gbk(16, "本桌已打完1局，游戏结束！", 200));
  t.fake.socket.state = SocketState::Closed;
  t->OnSocketClosed();
  // The server refuses every reconnection: the table is closed.
  t.fake.socket.autoConnect = true;
  const int connects = t.fake.socket.connects;
  for (int step = 0, answered = connects; step < 100 && !t->Ended(); ++step) {
    t.fake.scheduler.Advance(0.1);
    if (t.fake.socket.connects > answered) {
      answered = t.fake.socket.connects;
      t.Receive(FrameOf(29).Value(3, 0));
    }
  }
  EXPECT_TRUE(SheetShown());
  const Lines total{c.rewardsKnown ? "最终分：110金币" : "最终分：10金币"};
  EXPECT_EQ(Sheet(4), total);
  EXPECT_EQ(Recorded(1, 4), total);
  EXPECT_TRUE(t->scene.form(t->frmOtherExit).visible);
  EXPECT_EQ(Elem("frmOtherExit.Label1").caption, "本桌已打完1局，游戏结束！");
  // The table is gone: nothing to reconnect to.
  EXPECT_EQ(t.fake.socket.connects, connects);
  EXPECT_FALSE(t->Ended());
}

const GameOverCase kGameOverCases[] = {
    {"WhileChoosing", -1, 0.1, true, true},
    {"RightAfterTheClick", 5, 0, true, true},
    {"DuringTheCountUp", 5, 0.5, true, true},
    {"WhileTheOpenBoxRests", 5, 1.5, true, true},
    {"GameOverAloneWhileChoosing", -1, 0.1, false, true},
    {"RewardsNeverGiven", -1, 0.1, true, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, GameOverInDraw, ::testing::ValuesIn(kGameOverCases),
                         [](const auto& info) { return std::string(info.param.name); });


// Coins moved between a seat's table coins and its bank: the server tells the table, and the
// seat's coins and label follow; a bank state or a bad seat code changes nothing.
TEST_F(Props, TableCoinsFollowABankMove) {
  Load();
  struct Case {
    int kind, seat;
    std::uint64_t coins;
    bool shown;
  };
  const Case cases[] = {{5, 1, 4750, true}, {5, 8, 12, true}, {5, 1, 0, true},
                        {1, 1, 9999, false}, {5, 3, 9999, false}, {5, 16, 9999, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " seat " + std::to_string(c.seat));
    const int view = c.seat == 1 || c.seat == 8 ? t->st.ViewSeat(c.seat) : 0;
    const std::string before = Elem("Cash(" + std::to_string(view) + ")").caption;
    Feed(FrameOf(44).Seat(c.seat).Value(0, c.kind).LE(16, 8, c.coins));
    if (c.shown) {
      EXPECT_EQ(t->st.userinfo.at(static_cast<std::size_t>(view)).coins, c.coins);
      EXPECT_EQ(Elem("Cash(" + std::to_string(view) + ")").caption, std::to_string(c.coins) + "金币");
    } else {
      EXPECT_EQ(Elem("Cash(" + std::to_string(view) + ")").caption, before);
    }
  }
  // The plug-in still hears every bank message.
  EXPECT_EQ(std::count(plug->received.begin(), plug->received.end(), 44), 6);

  // With the plug-in stopped the message is dropped: only the link tag follows it.
  t->props.Shutdown();
  const auto view = static_cast<std::size_t>(t->st.ViewSeat(1));
  const auto coins = t->st.userinfo.at(view).coins;
  const std::string caption = Elem("Cash(" + std::to_string(view) + ")").caption;
  Feed(FrameOf(44).Seat(1).Value(0, 5).LE(16, 8, 777).Tag(3, 4));
  EXPECT_EQ(t->st.userinfo.at(view).coins, coins);
  EXPECT_EQ(Elem("Cash(" + std::to_string(view) + ")").caption, caption);
  EXPECT_EQ(t->link.LinkTag, (std::array<std::uint8_t, 2>{3, 4}));
}

// A server that starts the next hand while the boxes are still out: the last hand is settled
// and recorded, and its tiles leave the table before the new deal (they used to stay, and
// the new hand overflowed the row).
TEST_F(Props, NextHandDuringTheDrawSettlesTheLastOne) {
  Load(WithBoxes());
  Rewards({std::tuple{100, "L", "宝箱奖励：100金币"}, std::tuple{0, "", ""}, std::tuple{0, "", ""},
           std::tuple{0, "", ""}});
  t->st.custom[0].sum = 14;  // the last hand's row
  t->st.TableCleared = true;  // as that hand's start left it
  PropsHand();
  ASSERT_TRUE(Elem("BaoBox(0)").visible);
  ASSERT_FALSE(SheetShown());
  Feed(FrameOf(16).Seat(SeatOf(1)).Value(3, 2));
  Feed(FrameOf(4).Seat(SeatOf(1)).Values(2, 2, 4, 3));
  EXPECT_EQ(Recorded(1, 4), Lines{"最终分：110金币"});
  EXPECT_EQ(t->st.custom[0].sum, 0);
  EXPECT_FALSE(Elem("BaoBox(0)").visible);
  EXPECT_FALSE(t->props.SheetHeld());
}

}  // namespace
}  // namespace orvl::test

// Instructions 9 and 17 and the settlement sheet built from them. Every amount comes from
// the server; the sheet only labels item counts and applies the table multipliers.
#include <algorithm>
#include <cmath>
#include <limits>

#include "results/results.h"
#include "state/command_line.h"
#include "wire/gbk.h"
#include "wire/views.h"

namespace orvl {

namespace {
// The separator closes the fan block and the how-won block. WinLines compares the last line
// against it to spot a block that got no lines.
constexpr const char* kSeparator = "--------------------------";
// The countdown length is passed to startContinueCountdown and shown in view.Number.
// ContinuePrompt's status text carries its own 15, so the two are changed together.
constexpr int kCountdownSeconds = 15;
constexpr std::uint32_t kGreen = 0x00FF00;

// Item k of the frame: 0 and 1 are value(1) and value(3); from 2 on, byte k + 14.

std::uint64_t ItemsLE64(const HuItems& items, std::size_t first) {
  // Joins eight items from `first` as little-endian bytes, using each item's low byte. Items
  // {0x10, 0x27, 0, ...} give 10000. at() throws when first + 8 is past the 83 items.
  std::uint64_t v = 0;
  for (std::size_t b = 0; b < 8; ++b)
    v |= static_cast<std::uint64_t>(items.at(first + b) & 0xFF) << (8 * b);
  return v;
}

// Adds a signed amount to an unsigned account; a sum below 0 becomes `floor`.
std::uint64_t AddClamped(std::uint64_t base, double delta, std::uint64_t floor) {
  // As a double this literal rounds to 2^64, so any delta at or beyond it is treated as the
  // largest account value. A NaN or infinite delta leaves the base unchanged.
  constexpr double kTop = 18446744073709551615.0;
  if (!std::isfinite(delta)) return base;
  const std::uint64_t d =
      std::fabs(delta) >= kTop ? std::numeric_limits<std::uint64_t>::max()
                               : static_cast<std::uint64_t>(std::fabs(delta));
  if (delta >= 0)
    return base > std::numeric_limits<std::uint64_t>::max() - d
               ? std::numeric_limits<std::uint64_t>::max()
               : base + d;
  // A debit larger than the base gives `floor`, so base 100 with delta -250 gives 0 for coins and
  // 1 for points. A debit exactly equal to the base gives 0.
  return d > base ? floor : base - d;
}

// A props reward part ends in a colour when its last 8 characters (or all of a shorter
// part) are a decimal number from 0 to 16777215.
bool ColourTail(const std::vector<std::string>& chars, std::uint32_t& colour) {
  // The chars are display characters from SplitChars. Up to the last 8 are joined and trimmed, and
  // must then be 1 to 8 digits, so "  255" at the end yields 255.
  const std::size_t from = chars.size() > 8 ? chars.size() - 8 : 0;
  std::string tail;
  for (std::size_t k = from; k < chars.size(); ++k) tail += chars[k];
  tail = text::Trim(tail);
  if (tail.empty() || tail.size() > 8 ||
      !std::all_of(tail.begin(), tail.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return false;
  const unsigned long v = std::stoul(tail);
  if (v > 16777215) return false;
  colour = static_cast<std::uint32_t>(v);
  return true;
}
}  // namespace

// A nonzero result means the props plug-in is on, and the sheet is deferred to its display instead
// of being made at once.
int Results::PropsActive() const { return c_.props.Enabled(); }

// The currency of seat i is "金币" when the low byte of item 1 (value(3)) is 1, and "金条" otherwise.
std::string Results::Currency(int i) const {
  return (HuInfo.at(static_cast<std::size_t>(i)).at(1) & 0xFF) == 1 ? "金币" : "金条";
}

// Marking dirty before the reference is returned means any change the caller makes is redrawn.
// Lists 0 to 3 are the sheets and 4 to 7 the final lines.
std::vector<std::string>& Results::Lines(int list) {
  c_.scene.MarkDirty();
  return c_.scene[score.State.at(static_cast<std::size_t>(list))].lines;
}

void Results::AddLine(int list, std::string line) { Lines(list).push_back(std::move(line)); }

void Results::JoinHandCycle(HandCycle& cycle) {
  cycle.On(HandCycle::Phase::ResetHandState, [this] { ResetHand(); });
}

// Stamps countHand_ with the current juNum so that NewHandCheck does not reset the counts again.
// Item 16 is cleared because WinLines reads it as how the hand was won. MatchTotal is kept across
// hands.
void Results::ResetHand() {
  count9_ = count17_ = 0;
  countHand_ = c_.st.juNum;
  HandScore.fill(0);
  for (auto& items : HuInfo) items.at(16) = 0;
  SettlePending = SettleDeferred = SettleDrawnMark = SettleShown = LeaveAfterSettle = false;
}

// Frames of a hand that started without a table reset still count from 1.
void Results::NewHandCheck() {
  // The counts reset only when juNum has changed since they were last stamped.
  if (countHand_ == c_.st.juNum) return;
  countHand_ = c_.st.juNum;
  count9_ = count17_ = 0;
}

// Marks the sheet as pending and deferred and records whether it is a drawn hand. It empties the
// props rewards before telling the plug-in that a sheet is coming.
void Results::Defer(bool drawn) {
  SettlePending = SettleDeferred = true;
  SettleDrawnMark = drawn;
  PropScoreText = {};
  PropScore = {};
  c_.props.SheetComing();
}

// A spectator with a winner sees the winner's name red and the others green. Everyone else sees
// every name red with view seat 0 in magenta, and a winner's name and sheet in blue, which
// replaces the magenta when the winner is seat 0. All sheets are set black first.
void Results::WinColours(int winner) {
  auto& sc = c_.scene;
  const bool won = winner >= 0 && winner < 4;
  if (c_.st.IsSpectator && won) {
    // A watcher has no seat of its own to mark: the winner's name red among green ones.
    for (int k = 0; k < 4; ++k) {
      sc[score.ID.at(static_cast<std::size_t>(k))].foreColor = k == winner ? kBoardRed : kBoardGreen;
      sc[score.State.at(static_cast<std::size_t>(k))].foreColor = kBoardBlack;
    }
    sc.MarkDirty();
    return;
  }
  for (int k = 0; k < 4; ++k) {
    sc[score.ID.at(static_cast<std::size_t>(k))].foreColor = kBoardRed;
    sc[score.State.at(static_cast<std::size_t>(k))].foreColor = kBoardBlack;
  }
  sc[score.ID[0]].foreColor = sc[score.State[0]].foreColor = kBoardMagenta;
  if (won) {
    const auto w = static_cast<std::size_t>(winner);
    sc[score.ID.at(w)].foreColor = sc[score.State.at(w)].foreColor = kBoardBlue;
  }
  sc.MarkDirty();
}

// Puts the board players' avatars and names back, since a record loaded meanwhile may have
// replaced them. The parsed index is clamped to the range -1 to 1000.
void Results::FillBoardHeads() {
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& p = BoardPlayer[k];
    long long pic = ParseNumber(p.PicIndex);
    ShowAvatar(score.Tou[k], static_cast<int>(std::clamp(pic, -1LL, 1000LL)));
    c_.scene.SetCaption(score.ID[k], p.name);
  }
}

void Results::OnHandResult(const wire::Received& f) {
  auto& st = c_.st;
  auto& props = c_.props;
  NewHandCheck();

  // Props frames and departures wait until the sheet is up.
  props.HoldSmoke = props.HoldSmokeFx = true;
  props.HeldSmoke = {};
  props.HeldSmokeFx = {};
  c_.HoldDepartures = true;
  // The frame's seat is mapped to a view index, and that seat's sheet and final-line lists are
  // emptied for the new result.
  const int i = st.ViewSeat(f.seat);
  Lines(i).clear();
  Lines(i + 4).clear();

  const auto raw = static_cast<std::int64_t>(
      wire::GetLE(std::span<const std::uint8_t>(f.bytes), 16, 8));
  // Only zero or not matters; the sign is kept and the size bounded.
  std::int64_t result = raw;
  // When value(1) is 0 the amount is negated, with the lowest 64-bit value mapped to the highest
  // so the negation stays in range. It is then clamped to 32 bits: raw 5 with value(1) 0 stores
  // -5.
  if (f.value[1] == 0)
    result = raw == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                             : -raw;
  st.custom.at(static_cast<std::size_t>(i)).result = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(result, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
  // From here ShownHand returns this hand.
  resultHand_ = st.juNum;

  // After the fourth frame, a hand where every result is 0 is drawn. Its sheet is made now or
  // deferred to the props display, and departures are released. A hand that is not drawn keeps
  // departures held until Settle.
  if (++count9_ == 4) {
    count9_ = 0;
    const bool drawn = std::all_of(st.custom.begin(), st.custom.end(),
                                   [](const TablePlayer& p) { return p.result == 0; });
    if (drawn) {
      FillBoardHeads();
      if (!PropsActive())
        DrawnSheet();
      else
        Defer(true);
      c_.HoldDepartures = false;
    }
  }
  // The fee text is kept for the accounts block of the next sheet.
  if (const frames::HandResult result{f}; result.HasFee()) FeeText = result.FeeText();
}

// The drawn-hand sheet straight from instruction 9: nothing changes hands.
void Results::DrawnSheet() {
  auto& st = c_.st;
  auto& sc = c_.scene;
  // The drawn hand adds its number to the Hero list padded to 12 characters, then a 0 for every
  // grade. The form stays hidden while st.Hidden is set, but the record is still saved under this
  // juNum.
  sc[hero.Num].lines.push_back(sheet::RightAlign(std::to_string(st.juNum), 12));
  for (std::size_t k = 0; k < 4; ++k) {
    sc[score.ID[k]].foreColor = kBoardRed;
    sc[score.State[k]].foreColor = kBoardBlack;
    AddLine(static_cast<int>(k), "      黄  庄");
    AddLine(static_cast<int>(k) + 4, "最终分：0金币");
    sc[hero.Grade[k]].lines.push_back(sheet::RightAlign("0", 9) + "金币");
  }
  if (!st.Hidden) {
    CentreOverTable(score.form);
    ShowForm(score.form, true);
  }
  SaveHandRecord(st.juNum);
  ContinuePrompt();
}

// All 83 items of the frame's seat are copied. FeePercent is overwritten by each frame, so the
// fourth frame's value is the one used.
void Results::OnSettlement(const wire::Received& f) {
  NewHandCheck();
  const int i = c_.st.ViewSeat(f.seat);
  auto& items = HuInfo.at(static_cast<std::size_t>(i));
  const frames::Settlement line{f};
  for (std::size_t k = 0; k < items.size(); ++k) items[k] = line.Item(k);
  FeePercent = line.FeePercent();
  if (++count17_ != 4) return;
  count17_ = 0;
  SettlePending = true;
  if (!PropsActive())
    Settle();
  else
    Defer(false);
}

// The hand score comes from items 22 to 29 and the win total from items 64 to 71, and item 30
// equal to 2 makes both negative. Items 31 to 46 give the 16-byte title that is shown as the
// seat's level.
void Results::SettleAmounts() {
  auto& st = c_.st;
  auto& sc = c_.scene;
  // 1. Amounts and titles.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& it = HuInfo[i];
    HandScore[i] = static_cast<double>(ItemsLE64(it, 22));
    HuTotal[i] = static_cast<double>(ItemsLE64(it, 64));
    if (it[30] == 2) {
      HandScore[i] = -HandScore[i];
      HuTotal[i] = -HuTotal[i];
    }
    MatchTotal[i] += HandScore[i];
    std::array<std::uint8_t, 16> title{};
    for (std::size_t k = 0; k < title.size(); ++k)
      title[k] = static_cast<std::uint8_t>(it[31 + k] & 0xFF);
    st.userinfo[i].title = text::DoubleBytePairs(title);
    sc.SetCaption(c_.view.Level[i], st.userinfo[i].title);
  }
}

// FanLines may rewrite item 16, so the way the hand was won is read only after it. Short sheets
// are padded with " " to the longest, so the separators line up across the four columns.
void Results::WinLines(int winner, bool hasWinner) {
  auto& st = c_.st;
  // 5. Fan, dealer and responsibility lines, then how the hand was won.
  const auto fans = sheet::FanLines(HuInfo, hasWinner ? winner : -1);
  for (int i = 0; i < 4; ++i)
    for (const auto& l : fans[static_cast<std::size_t>(i)]) AddLine(i, l);
  std::size_t longest = 0;
  for (int i = 0; i < 4; ++i) longest = std::max(longest, Lines(i).size());
  for (int i = 0; i < 4; ++i) {
    Lines(i).resize(longest, " ");
    AddLine(i, kSeparator);
  }
  // Without a winner nobody won on a discard, a draw or a kong.
  if (hasWinner) {
    const int how = HuInfo[static_cast<std::size_t>(winner)][16];
    for (int i = 0; i < 4; ++i) {
      const auto& it = HuInfo[static_cast<std::size_t>(i)];
      // The winner gets the self-draw line when item 16 is 1, or the discard line when items 16
      // and 10 are both 0. A loser whose item 16 is 1 gets the discarder line. When item 10 is a
      // single bit from 1 to 8, that bit value itself is passed to ViewSeat to pick the list for
      // the extra line.
      if (i == winner) {
        if (it[16] == 1) AddLine(i, "  自      摸   + 2");
        else if (it[16] == 0 && it[10] == 0) AddLine(i, "  吃      炮");
      } else if (it[16] == 1) {
        AddLine(i, "  点      炮");
      }
      if (how == 2) AddLine(i, "  赢  家  杠  开");
      if (it[10] != 0) {
        AddLine(i, "  抢      杠 ");
        const int bit = it[10];
        if (bit == 1 || bit == 2 || bit == 4 || bit == 8) AddLine(st.ViewSeat(bit), "  坐  飞  机");
      }
    }
  }
  // A block that got no lines receives a blank, so two separators never sit next to each other.
  for (int i = 0; i < 4; ++i) {
    if (Lines(i).back() == kSeparator) AddLine(i, "  ");
    AddLine(i, kSeparator);
  }
}

// Coins move by the hand score with a floor of 0 and points with a floor of 1. Wins and losses
// count only when there is a winner, and stop at the largest 32-bit value.
void Results::AccountLines(int winner, bool hasWinner, bool allZero) {
  auto& st = c_.st;
  // 6. Accounts and the multipliers.
  const int wealth = c_.view.ShownWealth();
  const int dice = c_.hand.DiceMultiple;
  const int diceDoubling = c_.hand.DiceDoubling;
  // Each multiplier applies only when both of its values are nonzero. The dice line is shown
  // whenever DiceDoubling is nonzero, and the wealth line whenever WealthMultiple is nonzero.
  const bool wealthOn = st.WealthMultiple != 0 && wealth != 0;
  const bool diceOn = diceDoubling != 0 && dice != 0;
  for (int i = 0; i < 4; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    auto& u = st.userinfo[ii];
    u.coins = AddClamped(u.coins, HandScore[ii], 0);
    // A hand without a winner counts for nobody.
    if (hasWinner) {
      auto& counter = i == winner ? u.wins : u.losses;
      if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
    }
    u.points = AddClamped(u.points, HandScore[ii], 1);
    AddLine(i, " ");
    AddLine(i, "胡牌总分：" + sheet::Num(HuTotal[ii]) + Currency(i));
    AddLine(i, " ");
    AddLine(i, "=======================");
    if (!allZero && (wealthOn || diceOn)) AddLine(i, "  小计:" + sheet::Num(HuTotal[ii]) + "金币");
    if (!allZero && diceDoubling != 0) AddLine(i, "  骰子加倍 ×" + std::to_string(dice));
    if (!allZero && st.WealthMultiple != 0) AddLine(i, "  财富加倍 ×" + std::to_string(wealth));
  }

  // 7. and 8. Totals, fee and cap.
  for (int i = 0; i < 4; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    if (!allZero) {
      // The win total is multiplied in place: 100 with wealth 2 and dice 3 becomes 600.
      if (wealthOn) HuTotal[ii] *= static_cast<double>(wealth);
      if (diceOn) HuTotal[ii] *= static_cast<double>(dice);
      AddLine(i, " ");
      AddLine(i, "总分：" + sheet::Num(HuTotal[ii]) + "金币");
    }
    // Only a seat with a positive hand score shows the fee.
    AddLine(i, HandScore[ii] > 0 ? FeeText + std::to_string(FeePercent) + "%" : " ");
    AddLine(i, " ");
    // "封顶" is shown when both multipliers are enabled and item 63 is positive.
    const bool capped = st.WealthMultiple != 0 && diceDoubling != 0 && HuInfo[ii][63] > 0;
    AddLine(i, capped ? "  封顶" : " ");
  }
}

// Splits each seat's reward text on '|'. A part ending in a colour sets that seat's sheet colour,
// so the last such part wins: "abc00000255" shows "abc" and sets 255, which SwapRB turns into
// 0xFF0000. The reward is then added to the hand score, coins and match total, and cleared.
void Results::PropsRewardLines() {
  auto& st = c_.st;
  auto& sc = c_.scene;
  // 9. Final result and the props rewards.
  for (int i = 0; i < 4; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    AddLine(i, "最终分：" + sheet::Num(HandScore[ii]) + Currency(i));
    if (!PropScoreText[ii].empty()) {
      AddLine(i, " ");
      std::string rest = PropScoreText[ii];
      for (std::size_t from = 0;;) {
        const auto bar = rest.find('|', from);
        const std::string part = rest.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        auto chars = text::SplitChars(part);
        std::uint32_t colour = 0;
        if (ColourTail(chars, colour)) {
          sc[score.State[ii]].foreColor = sheet::SwapRB(colour);
          // Only a colour is cut off; any other ending is part of the text.
          if (chars.size() >= 8) chars.resize(chars.size() - 8);
        }
        std::string shown;
        for (const auto& ch : chars) shown += ch;
        AddLine(i, shown);
        if (bar == std::string::npos) break;
        from = bar + 1;
      }
      AddLine(i, " ");
    }
    HandScore[ii] += PropScore[ii];
    st.userinfo[ii].coins = AddClamped(st.userinfo[ii].coins, PropScore[ii], 0);
    MatchTotal[ii] += PropScore[ii];
    PropScore[ii] = 0;
    PropScoreText[ii].clear();
  }
}

// The steps run in a fixed order: colours, amounts, then allZero before the props rewards change
// HandScore. The Hero row, stake, win lines, accounts, rewards and labels follow. The record is
// saved only once every line is in place.
void Results::Settle() {
  auto& st = c_.st;
  auto& sc = c_.scene;
  SettlePending = false;
  const int winner = c_.hand.WinnerSeat;
  const bool hasWinner = winner >= 0 && winner < 4;
  WinColours(hasWinner ? winner : -1);

  SettleAmounts();
  const bool allZero = std::all_of(HandScore.begin(), HandScore.end(), [](double v) { return v == 0; });

  // 3. The Hero row of this hand.
  sc[hero.Num].lines.push_back(sheet::RightAlign(std::to_string(st.juNum), 12));

  // 4. Stake and starting coins.
  for (int i = 0; i < 4; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    AddLine(i, "   房间底金:  " + std::to_string(HuInfo[ii][0]));
    AddLine(i, " ");
    // The starting coins are printed before AccountLines adds the hand score to them.
    AddLine(i, "初始：" + std::to_string(st.userinfo[ii].coins) + "金币");
    AddLine(i, " ");
  }

  WinLines(winner, hasWinner);

  AccountLines(winner, hasWinner, allZero);

  PropsRewardLines();

  // 10. The labels of the table and the boards.
  for (int i = 0; i < 4; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    const std::string cur = Currency(i);
    sc.SetCaption(c_.view.Cash[ii], std::to_string(st.userinfo[ii].coins) + cur);
    AddLine(i + 4, "最终分：" + sheet::Num(HandScore[ii]) + cur);
    sc[hero.Grade[ii]].lines.push_back(sheet::RightAlign(sheet::Num(HandScore[ii]), 9) + cur);
    sc.SetCaption(hero.sumScore[ii], sheet::Num(MatchTotal[ii]) + cur);
  }

  FillBoardHeads();
  // The board is not shown while the main window is minimized, but the sheet and record are still
  // made.
  if (!c_.window.IsMinimized()) {
    CentreOverTable(score.form);
    ShowForm(score.form, true);
  }
  st.InHand = false;
  c_.stopTurnCountdown();
  c_.HoldDepartures = false;
  ContinuePrompt();
  SaveHandRecord(st.juNum);
  // When a leave was requested, the props plug-in is shut down and the deferral cleared. Otherwise
  // the sheet is marked as shown.
  if (LeaveAfterSettle) {
    c_.props.Shutdown();
    LeaveAfterSettle = false;
    SettleDeferred = false;
  } else {
    SettleShown = true;
  }
}

// The drawn sheet shows the reward parts as they are, with no colour taken off, and always uses
// "金币".
void Results::SettleDrawn() {
  auto& st = c_.st;
  auto& sc = c_.scene;
  SettlePending = false;
  st.InHand = false;
  sc[hero.Num].lines.push_back(sheet::RightAlign(std::to_string(st.juNum), 12));
  for (int k = 0; k < 4; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    AddLine(k, "      黄  庄");
    HandScore[kk] = 0;
    if (!PropScoreText[kk].empty()) {
      AddLine(k, " ");
      std::string rest = PropScoreText[kk];
      for (std::size_t from = 0;;) {
        const auto bar = rest.find('|', from);
        AddLine(k, rest.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
      }
      AddLine(k, " ");
      HandScore[kk] += PropScore[kk];
      st.userinfo[kk].coins = AddClamped(st.userinfo[kk].coins, PropScore[kk], 0);
      MatchTotal[kk] += PropScore[kk];
      PropScore[kk] = 0;
      PropScoreText[kk].clear();
    }
    sc.SetCaption(c_.view.Cash[kk], std::to_string(st.userinfo[kk].coins) + "金币");
    AddLine(k + 4, "最终分：" + sheet::Num(HandScore[kk]) + "金币");
    sc[hero.Grade[kk]].lines.push_back(sheet::RightAlign(sheet::Num(HandScore[kk]), 9) + "金币");
    sc.SetCaption(hero.sumScore[kk], sheet::Num(MatchTotal[kk]) + "金币");
  }
  if (!st.Hidden) {
    CentreOverTable(score.form);
    ShowForm(score.form, true);
  }
  SaveHandRecord(st.juNum);
  if (LeaveAfterSettle) {
    c_.props.Shutdown();
    LeaveAfterSettle = false;
    SettleDeferred = false;
  } else {
    SettleShown = true;
  }
  ContinuePrompt();
}

// Sets both status lines, clears the pressed flag of button 2 and TableCleared. Spectators stop
// there, with no countdown.
void Results::ContinuePrompt() {
  auto& st = c_.st;
  auto& sc = c_.scene;
  c_.view.SetStatusLine(0, "请点击【继续】按钮继续游戏！");
  c_.view.AnNiuPressed[2] = false;
  st.TableCleared = false;
  c_.view.SetStatusLine(1, "游戏将在15秒内开始");
  if (st.IsSpectator) return;
  c_.startContinueCountdown(kCountdownSeconds);
  const auto& view = c_.view;
  sc.SetCaption(view.Number, std::to_string(kCountdownSeconds));
  sc[view.Number].foreColor = kGreen;
  // The countdown number and its time image are shown and raised above the table.
  for (table::ElemId id : {view.Number, view.Time_Img}) {
    sc.Show(id);
    sc.BringToFront(id);
  }
}

}  // namespace orvl

#pragma once
// The end of a hand as the player sees it: the settlement sheet of instructions 9 and 17,
// the Score, Hero and Information windows, and the records file of the match's hands.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/failure.h"
#include "platform/hand_cycle.h"
#include "platform/ports.h"
#include "props/props.h"
#include "state/hand_state.h"
#include "state/state.h"
#include "table/input.h"
#include "table/scene.h"
#include "table/view.h"
#include "wire/frame.h"

namespace orvl {

// Settlement items of one player: item 0 = value(1), item 1 = value(3), items 2..82 =
// frame bytes 16..96.
inline constexpr int kHuItems = 83;
using HuItems = std::array<int, kHuItems>;

// Colours of the boards as the scene keeps them (0xRRGGBB).
inline constexpr std::uint32_t kBoardBlack = 0x000000, kBoardRed = 0xFF0000,
                               kBoardMagenta = 0xFF00FF, kBoardBlue = 0x0000FF,
                               kBoardGreen = 0x00FF00;

// Text helpers of the sheet, public so that their rules can be checked on their own.
namespace sheet {
// A whole number as plain decimal, "-" in front when negative.
std::string Num(double v);
// Pads with ASCII spaces on the right to `columns` display columns.
std::string PadColumns(const std::string& s, int columns);
// Right-aligns in `width` characters; longer texts stay whole.
std::string RightAlign(const std::string& s, std::size_t width);
// The winner's fan lines, then every player's dealer and responsibility lines.
// `items` is updated the way the sheet does (the winner's item 16 becomes 2 after a kong
// replacement win). A winner of -1 (nobody) gets no fan lines.
std::array<std::vector<std::string>, 4> FanLines(std::array<HuItems, 4>& items, int winner);
// Windows colour values (red in the low byte) and the scene's (red in the high byte).
constexpr std::uint32_t SwapRB(std::uint32_t c) {
  return (c & 0x00FF00) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}
}  // namespace sheet

class Results {
 public:
  // The settlement reads the hand, drives the props plug-in, holds the departures back and
  // writes the records file; the boards are its own small windows.
  struct Deps {
    table::Scene& scene;
    table::TableView& view;
    Input& input;
    TableState& st;
    const Geometry& geometry;
    const double& TableScale;
    Window& window;
    Scheduler& scheduler;
    // Departures wait while the sheet is being made.
    bool& HoldDepartures;
    Props& props;
    const HandState& hand;
    const Diagnostics& diagnostics;
    std::function<std::filesystem::path(std::string_view)> DataFile;
    // The turn countdown stops; the continue countdown starts with so many seconds.
    std::function<void()> stopTurnCountdown;
    std::function<void(int seconds)> startContinueCountdown;
    template <typename F>
    void BestEffort(F&& step) const {
      diagnostics.BestEffort(step);
    }
  };
  explicit Results(Deps deps);

  // ---- settlement ----
  void OnHandResult(const wire::Received& f);  // instruction 9, once per frame
  void OnSettlement(const wire::Received& f);  // instruction 17, once per frame
  // The sheet of a won or scored hand (after the fourth 17, or after the props display).
  void Settle();
  // The drawn-hand sheet after a props display.
  void SettleDrawn();
  // The colours of the Score window when a win is announced (winner -1: nobody yet); the
  // sheet puts them back, since a board shown meanwhile may have changed them.
  void WinColours(int winner);
  // The table reset between hands: frame counts, settlement marks and amounts back to 0.
  void ResetHand();
  void JoinHandCycle(HandCycle& cycle);

  // ---- profiles, boards and records ----
  // Fills a profile from an instruction-20 frame.
  static void DecodeProfile(const wire::Frame& frame, UserInfo& record);
  // Seat i's profile on the table and in the two boards.
  void ShowPlayer(int i);
  // The board player of ViewSeat i (name and avatar index), shown on both boards.
  void SetBoardPlayer(int i, const std::string& name, int portrait);
  void SaveHandRecord(int n);
  void LoadHandRecord(int n);
  // The Information window of seat i over the table.
  void ShowInformation(int i);
  void HideInformation();
  // The bar buttons: records (Score) and history (Hero).
  void ToggleScoreBoard();
  void ToggleHeroBoard();
  // Centred over the main window, in front (the notices between hands).
  void ShowScoreBoard();
  void ShowHeroBoard();
  void HideScoreBoard();
  // Leaving the table: both boards and the board players emptied, the windows hidden.
  void ClearBoards();
  // The match totals back to 0 (login confirmed).
  void ClearMatchTotals();

  // ---- state ----
  std::array<HuItems, 4> HuInfo{};
  std::array<double, 4> HandScore{}, HuTotal{}, MatchTotal{};
  std::array<std::string, 4> PropScoreText{};
  std::array<double, 4> PropScore{};
  std::string FeeText;
  int FeePercent = 0;
  // Settlement marks shared with the props display.
  bool SettlePending = false, SettleDeferred = false, SettleDrawnMark = false,
       SettleShown = false, LeaveAfterSettle = false;

  struct BoardPlayerRec {
    std::string name;
    std::string PicIndex;
  };
  std::array<BoardPlayerRec, 4> BoardPlayer{};

  // Elements of the three windows.
  struct ScoreElements {
    int form = -1;
    std::array<table::ElemId, 4> Tou{}, ID{};
    std::array<table::ElemId, 8> State{};
    table::ElemId close = table::kNoElem;
  } score;
  struct HeroElements {
    int form = -1;
    std::array<table::ElemId, 4> Tou{}, ID{}, Grade{}, sumScore{};
    table::ElemId Num = table::kNoElem, caption = table::kNoElem, totalCaption = table::kNoElem,
                  close = table::kNoElem;
  } hero;
  struct InfoElements {
    int form = -1;
    std::array<table::ElemId, 9> caption{}, value{};
  } information;

  // The hand the Score button shows: juNum, or the one before while the new hand's result
  // has not arrived.
  int ShownHand() const;

 private:
  // The steps of Settle: amounts and titles; how the hand was won; accounts, multipliers,
  // fee and cap; the props rewards.
  void SettleAmounts();
  void WinLines(int winner, bool hasWinner);
  void AccountLines(int winner, bool hasWinner, bool allZero);
  void PropsRewardLines();
  void CreateForms();
  void CloseImage(table::ElemId id, int form);
  void NewHandCheck();
  void Defer(bool drawn);
  void DrawnSheet();
  void ContinuePrompt();
  void FillBoardHeads();
  void ShowAvatar(table::ElemId e, int portrait);
  void AddLine(int list, std::string line);
  std::vector<std::string>& Lines(int list);
  void SelectHeroRow(int row);
  void OpenHand(int row);
  void CentreOverTable(int form);
  void CentreOverWindow(int form);
  void ShowForm(int form, bool shown);
  bool FormShown(int form) const;
  std::string Currency(int i) const;
  int PropsActive() const;

  Deps c_;
  int count9_ = 0, count17_ = 0;
  int countHand_ = 0;      // juNum of the frames counted
  int resultHand_ = -1;    // juNum whose instruction 9 arrived
};

}  // namespace orvl

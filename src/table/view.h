#pragma once
// The elements of the table and their places at either scale, the tile geometry (wall,
// hands, discards) and the reset of the table between hands.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/hand_cycle.h"
#include "platform/ports.h"
#include "platform/pump_task.h"
#include "platform/waits.h"
#include "state/state.h"
#include "table/image_ids.h"
#include "table/scene.h"

namespace orvl::table {

// Rounds to the nearest integer, ties to even, as every scaled position is.
int Round(double v);

inline constexpr int kTileImages = 136;
inline constexpr int kRightDiscards = 24;

class TableView {
 public:
  // What the view draws on and reads: the scene, the players' records, the window's
  // geometry and scale, and the few ports its animations use.
  struct Deps {
    Scene& scene;
    TableState& st;
    const Geometry& geometry;
    const double& TableScale;
    Waits& waits;
    Window& window;
    Random& random;
    const Diagnostics& diag;
  };
  explicit TableView(Deps deps) : c_(deps) {}

  // What the view asks of the rest of the client: a table sound, a notice to the lobby.
  std::function<void(std::string_view)> playEffect;
  std::function<void(int)> notifyLobby;

  // ---- pictures ----
  // Id tables, filled once the scale is known.
  void InitImageTables();
  // Puts picture `id` on the element: 1, or 0 (the element keeps its picture) when the id
  // does not exist.
  int LoadResourceImage(int id, ElemId element);
  // The start button shows its continue picture.
  void StartButtonShowsContinue() { LoadResourceImage(ids.AnNiuIds.at(6), AnNiu.at(2)); }
  // Tile image 0..135 gets sprite 0..181 and is shown; out-of-range arguments do nothing.
  void SetTileSprite(int image, int sprite);
  // The portrait of a face code on Tou(v).
  void ShowPortrait(int v, std::string_view face);

  // ---- layout (once per process) ----
  // Seat boxes, button bar and labels; the play area after the window is shown.
  void LayoutSeats();
  void LayoutPlayArea();
  // The compass for the own seat (North when the seat is still unknown).
  void ShowCompass();
  // Two throws of two dice, ending on d0, d1 and then d2, d3 (0 counts as 1).
  void RollDice(int d0, int d1, int d2, int d3);

  // ---- tile geometry ----
  // Sizes in which the next tile of each seat is placed.
  std::array<int, 4> TileW{}, TileH{};
  void SetWallSizes();
  void SetHandSize(int v);
  void SetHandSizes();
  void SetDiscardSize(int v);
  // Sizes and places of the 136 wall images (visibility and pictures untouched).
  void LayoutWall();
  // Where slot n of seat v's concealed row goes, in the current TileW/TileH of the seat.
  Rect HandTileRect(int v, int n) const;
  // Puts the image of slot n of custom(v) there with its sprite (a back for seats 1-3, the
  // standing face for the local player) and its z-order.
  void PlaceHandTile(int v, int n);
  // Files a discard of seat v into its discard area (sized, placed, cursor advanced, seat 3
  // re-stacked); the player side's filing when the next tile is drawn.
  void FileDiscard(int v, int image);
  // The spectator's discard: optionally shown enlarged in the middle for a second first,
  // then filed; the seat's tile size returns to its hand size and its count drops by one.
  void SpectatorDiscard(int v, int image, bool enlargeFirst);
  // The stacks that single-tile gangs build beside seat v's hand, in the seat's current tile
  // size: Green dragons (row `row` of the stack), and in the column beside it the gangs with no
  // peng to join, such as the wild tile's. The local player's table and a watched one differ
  // in a few numbers.
  enum class GangTable { Played, Watched };
  Rect GreenStackSpot(GangTable table, int v, int handX, int handY, int row) const;
  Rect SideColumnSpot(GangTable table, int v, int handX, int handY, int row) const;
  // Tile image centred on the table surface in w x h.
  void PlaceCentred(int image, int w, int h);
  // The place of the last filed discard (claims take the tile back from there).
  int LastDiscardX = 0, LastDiscardY = 0;
  // The right seat's discard images in filing order, for its re-stacking.
  std::array<int, kRightDiscards> RightDiscards{};
  int RightDiscardCount = 0;

  // ---- reset between hands (each subsystem adds its own records) ----
  // Registers the four steps below for their moments of the hand cycle.
  void JoinHandCycle(HandCycle& cycle);
  void ClearTable();
  void ResetTable();
  void ResetHandState();
  // Shows the wall stack by stack and tells the lobby (1127).
  void BuildWall();
  // The face-down draw that turns up the own seat's wind (seat index 0..3).
  void DrawSeatWind(int seatIndex);

  // ---- small entry points the subsystems share ----
  void SetLocation(const std::string& text);
  // The two one-line status lists under the table.
  void SetStatusLine(int line, const std::string& text);
  // Empties portraits, names, coins and titles of the four seat boxes.
  void ClearSeatBoxes();
  // Claim bubbles, follow bubbles and the claim word; shown, they go after a few seconds.
  void HideBubbles();
  PumpTask BubbleShown;
  // The start button ignores clicks until the server asks to continue.
  void LockStartButton();
  // The chat button's normal picture, or its blink picture.
  void ShowChatButton(bool blinkPicture);
  // The wealth multiple display; hiding it also resets its caption to "0".
  void ShowWealth(bool shown);
  // The multiple lbwealth shows. The settlement multiplies by what the player sees, so the
  // caption and this number change together, only here.
  void SetShownWealth(int multiple);
  // The table's lowest wealth multiple on the badge, shown; `fonts` sizes it by its digits.
  void ShowWealthMin(bool fonts);
  int ShownWealth() const { return shownWealth_; }
  // The element of tile image i (0..135), or kNoElem for an index outside that range (a
  // slot or discard without a tile holds -1).
  ElemId TileImage(int i) const;

  double s() const;  // the table scale
  int Scaled(double v) const { return Round(v * s()); }

  ImageIds ids;

  // Elements, by the names of the table. All are made by the two layout steps of start-up,
  // except ImgKuang[0]: the own seat has no video box.
  ElemId Pic1 = kNoElem;
  std::array<ElemId, kTileImages> MJ_Image{};
  std::array<ElemId, 4> Tou{}, Nid{}, Cash{}, Level{}, OK{}, PicLocal{}, ImgShow{}, ImgKuang{};
  std::array<ElemId, 9> AnNiu{};
  std::array<ElemId, 5> Operation{}, Gang{};
  std::array<ElemId, 6> Chi{};
  std::array<ElemId, 3> Speak{}, tsSpeak{}, lbfont{};
  std::array<ElemId, 2> Sysmsg{kNoElem, kNoElem}, Sai_Image{}, imgsezi{}, imgKoupai{};
  std::array<ElemId, 16> DiceCache{};
  ElemId Quelm = kNoElem, QM_Image = kNoElem, Time_Img = kNoElem, Number = kNoElem;
  ElemId ZhiNan = kNoElem, Words = kNoElem, Host = kNoElem, Zhuang = kNoElem;
  // WebBrowser2: the page under the seat-shuffle banner; the shell places its panel there.
  ElemId ImgShuffle = kNoElem, LblShuffle = kNoElem, WebBrowser2 = kNoElem;
  ElemId imgBeishu = kNoElem, lblDifen = kNoElem, Imgwealth = kNoElem, lbwealth = kNoElem;
  ElemId Lbchat = kNoElem, Chat = kNoElem, imgLocation = kNoElem, Location = kNoElem;
  ElemId imgword1 = kNoElem, imgword2 = kNoElem, Bank = kNoElem, Bird = kNoElem;
  ElemId WebBrowser1 = kNoElem;

  // Bar button flags: pressed = locked against clicks, lit = highlighted picture.
  std::array<bool, 9> AnNiuPressed{}, AnNiuLit{};

 private:
  ElemId Add(const std::string& name, Kind kind, Rect r, bool visible = true);
  // Element i of an element array, made (named "name(i)") the first time.
  template <typename Elements>
  ElemId Ensure(Elements& arr, int i, const char* name, Kind kind, bool visible = true);
  void LayoutSeatBoxes();
  void LayoutButtonBar();
  void LayoutMultipliers();
  void LayoutUnderTable();
  void CreateDesignElements();
  void PlayEffect(const char* file);
  void AdvanceDiscard(int v);
  void RestackRightDiscards(int image);

  Deps c_;
  int shownWealth_ = 0;
  bool designCreated_ = false;
  bool playAreaLaid_ = false;
};

}  // namespace orvl::table

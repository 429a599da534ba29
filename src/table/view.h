#pragma once
// The elements of the table and their places, at either scale.
#include <array>
#include <string>

#include "table/scene.h"

namespace orvl {
class Client;
}

namespace orvl::table {

// Rounds to the nearest integer, ties to even, as every scaled position is.
int Round(double v);

class TableView {
 public:
  explicit TableView(Client& c) : c_(c) {}

  // Id tables, filled once the scale is known.
  void InitImageTables();
  // Seat boxes, button bar and labels; the play area after the window is shown.
  void LayoutSeats();
  void LayoutPlayArea();

  void SetLocation(const std::string& text);
  // The two one-line status lists under the table.
  void SetStatusLine(int line, const std::string& text);

  // Table reset between hands (wall rebuilt by the hand start).
  void ResetTable();
  // Empties portraits, names, coins and titles of the four seat boxes.
  void ClearSeatBoxes();
  void HideBubbles();
  // The start button ignores clicks until the server asks to continue.
  void LockStartButton();
  // The chat button's normal picture, or its blink picture.
  void ShowChatButton(bool blinkPicture);
  void ShowWealth(bool shown);
  // The element of tile image i (0..135), or kNoElem.
  ElemId TileImage(int i) const;

  double s() const;  // the table scale
  int Scaled(double v) const { return Round(v * s()); }

  ElemId Pic1 = kNoElem;
  std::array<ElemId, 2> Sysmsg{kNoElem, kNoElem};
  ElemId Location = kNoElem;
  std::array<ElemId, 136> MJ_Image{};
  bool StartButtonLocked = true;

 private:
  Client& c_;
};

}  // namespace orvl::table

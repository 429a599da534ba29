#include "table/view.h"

#include <cmath>

#include "client/client.h"
#include "text/gbk.h"

namespace orvl::table {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

double TableView::s() const { return c_.TableScale; }

void TableView::InitImageTables() {}

void TableView::LayoutSeats() {
  MJ_Image.fill(kNoElem);
  auto& sc = c_.scene;
  const auto& g = c_.geometry;
  Pic1 = sc.Add("Pic1", Kind::Picture, {0, 0, g.tableW, g.tableH});
  if (s() != 1) sc.SendToBack(Pic1);
  Location = sc.Add("Location", Kind::Label, {Scaled(760), Scaled(668), Scaled(250), Scaled(16)});
  sc[Location].fontSize = 12;
}

void TableView::LayoutPlayArea() {
  auto& sc = c_.scene;
  for (int i = 0; i < 2; ++i) {
    if (Sysmsg[static_cast<std::size_t>(i)] != kNoElem) continue;
    int y, h;
    if (s() == 1) {
      h = 13;
      y = 696 + h * i;
    } else {
      h = Round((26 * s() + 4) / 2);
      y = Round(696 * s() - 2) + h * i;
    }
    auto id = sc.Add("Sysmsg(" + std::to_string(i) + ")", Kind::List,
                     {Scaled(312), y, Scaled(281), h});
    sc[id].fontSize = s() == 1 ? 9 : 8;
    Sysmsg[static_cast<std::size_t>(i)] = id;
  }
}

void TableView::ResetTable() {}

void TableView::ClearSeatBoxes() {}

void TableView::HideBubbles() {}

void TableView::LockStartButton() { StartButtonLocked = true; }

void TableView::ShowChatButton(bool blinkPicture) { (void)blinkPicture; }

void TableView::ShowWealth(bool shown) { (void)shown; }

ElemId TableView::TileImage(int i) const {
  if (i < 0 || i >= static_cast<int>(MJ_Image.size())) return kNoElem;
  return MJ_Image[static_cast<std::size_t>(i)];
}

void TableView::SetLocation(const std::string& text) {
  auto& e = c_.scene[Location];
  if (s() != 1) e.fontSize = 10;
  if (text::CharCount(text) > 10) e.fontSize -= 2;
  c_.scene.SetCaption(Location, text);
}

void TableView::SetStatusLine(int line, const std::string& text) {
  if (Sysmsg.at(static_cast<std::size_t>(line)) == kNoElem) LayoutPlayArea();
  auto& e = c_.scene[Sysmsg.at(static_cast<std::size_t>(line))];
  e.lines = {text};
  c_.scene.MarkDirty();
}

}  // namespace orvl::table

#pragma once
// The table drawn into a window of any size: scaled by one factor to fill it with its aspect
// kept, centred, with bars on the sides it does not fill. Painting goes through the forward
// mapping and pointer positions come back through the inverse, so the core always works in
// the table's own coordinates.
namespace orvl::table {

struct Letterbox {
  double scale = 1;  // window pixels per table pixel
  int x = 0, y = 0;  // where the table's top-left corner lands in the window
  int w = 0, h = 0;  // the table's size in the window

  // A point of the window in table coordinates (floor, so that every window pixel belongs to
  // exactly one table pixel).
  int ToTableX(double wx) const;
  int ToTableY(double wy) const;
  // A table coordinate in the window.
  double ToWindowX(double tx) const { return x + tx * scale; }
  double ToWindowY(double ty) const { return y + ty * scale; }
  bool Identity() const { return scale == 1 && x == 0 && y == 0; }
};

// A tableW x tableH table in an areaW x areaH window. An area of exactly the table's size
// gives the identity; an empty table or area gives the identity too.
Letterbox FitTable(int tableW, int tableH, int areaW, int areaH);

}  // namespace orvl::table

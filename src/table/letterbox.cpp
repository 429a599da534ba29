/*
 * Computes the letterbox for a table drawn in a window and converts window points back to table
 * coordinates.
 */
#include "table/letterbox.h"

#include <algorithm>
#include <cmath>

namespace orvl::table {

Letterbox FitTable(int tableW, int tableH, int areaW, int areaH) {
  Letterbox b;
  b.w = tableW;
  b.h = tableH;
  if (tableW <= 0 || tableH <= 0 || areaW <= 0 || areaH <= 0) return b;
  if (areaW == tableW && areaH == tableH) return b;
  // An 800x600 table in a 1000x900 window gets scale 1.25 and size 1000x750, placed at 0, 75.
  b.scale = std::min(static_cast<double>(areaW) / tableW, static_cast<double>(areaH) / tableH);
  // The side that limits the scale is filled exactly; the other is centred.
  b.w = std::min(areaW, static_cast<int>(std::lround(tableW * b.scale)));
  b.h = std::min(areaH, static_cast<int>(std::lround(tableH * b.scale)));
  b.x = (areaW - b.w) / 2;
  b.y = (areaH - b.h) / 2;
  return b;
}

int Letterbox::ToTableX(double wx) const {
  // floor keeps points left of the table negative: a quotient of -0.5 gives -1, not 0.
  return static_cast<int>(std::floor((wx - x) / scale));
}

int Letterbox::ToTableY(double wy) const {
  return static_cast<int>(std::floor((wy - y) / scale));
}

}  // namespace orvl::table

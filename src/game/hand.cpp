// The concealed rows: sorting and redrawing, finding a tile image in the local row.
#include <vector>

#include "game/play.h"

namespace orvl {

void Play::SortHand(int v, int n) {
  auto& p = c_.st.custom.at(static_cast<std::size_t>(v));
  const int first = p.handStart, last = first + n - 1;
  auto code = [&](int i) -> std::int16_t& { return p.tiles.at(static_cast<std::size_t>(i)).code; };

  std::vector<std::int16_t> before;
  for (int i = first; i <= last; ++i) before.push_back(code(i));

  int greens = 0;
  for (int i = first; i <= last; ++i) greens += code(i) == kGreenDragon;
  p.greenCount = static_cast<std::int16_t>(greens);

  // Largest suit bit first, ranks ascending within a suit.
  auto suit = [](int c) { return (c & 0xFF) >> 4; };
  auto rank = [](int c) { return c & 0x0F; };
  for (int i = first; i < last; ++i)
    for (int j = i + 1; j <= last; ++j)
      if (suit(code(i)) < suit(code(j)) || (suit(code(i)) == suit(code(j)) && rank(code(i)) > rank(code(j))))
        std::swap(code(i), code(j));

  // The Green dragons lead the row.
  for (int pos = first; pos <= last; ++pos) {
    if (code(pos) != kGreenDragon) continue;
    for (int k = pos - 1; k >= first; --k) code(k + greens) = code(k);
    for (int k = first; k < first + greens; ++k) code(k) = kGreenDragon;
    break;
  }

  const int view = v == 0 ? 4 : v;
  for (int i = first; i <= last; ++i) {
    const auto& slot = p.tiles.at(static_cast<std::size_t>(i));
    // With a wild tile announced, a local tile whose code did not move keeps its picture.
    if (v == 0 && c_.hand.WildTile >= 1 &&
        slot.code == before.at(static_cast<std::size_t>(i - first)))
      continue;
    const int sprite = table::FaceSprite(view, slot.code);
    if (sprite >= 0) c_.view.SetTileSprite(slot.image, sprite);
  }
}

int Play::SlotOfImage(int image) const {
  const auto& me = c_.st.custom[0];
  for (int i = me.handStart; i < me.handStart + me.sum; ++i)
    if (me.tiles.at(static_cast<std::size_t>(i)).image == image) return i;
  return -1;
}

void Play::AdvanceWallBack() {
  c_.hand.WallBack =
      c_.hand.WallBack % 2 ? (c_.hand.WallBack + 133) % 136 : (c_.hand.WallBack + 1) % 136;
}

}  // namespace orvl

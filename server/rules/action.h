#pragma once
// What a seat does: decoded from a client's frame, or chosen by a robot. Tiles are kinds.
#include <cstdint>

namespace orvl::server {

enum class ActionKind : std::uint8_t {
  None,
  Pass,
  Discard,
  Chi,
  Peng,
  Gang,           // exposed gang with the discard
  ConcealedGang,  // four of a kind from the hand
  SingleGang,     // a Green dragon alone, or a fourth tile added to a peng
  Hu,
  Continue,
  Leave,
};

struct Action {
  ActionKind kind = ActionKind::None;
  int tile = -1;  // the tile (discard, gang, peng) or the claimed discard for a chi
  int a = -1;     // chi: the two tiles from the hand
  int b = -1;
};

// Option mask bits of a turn notice.
namespace opt {
inline constexpr int kPass = 1, kChi = 4, kPeng = 8, kGang = 16, kConcealedGang = 32,
                     kSingleGang = 64, kHu = 128;
}

}  // namespace orvl::server

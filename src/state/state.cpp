/*
 * Returns 0 when no base is above 0; otherwise it starts from entry 0's base and takes any smaller
 * positive one.
 */
#include "state/state.h"

namespace orvl {

std::int32_t TableState::WealthMin() const {
  bool any = false;
  for (auto w : WealthBase) any = any || w > 0;
  if (!any) return 0;
  std::int32_t m = WealthBase[0];
  for (int v = 1; v < 4; ++v)
    if (WealthBase[v] > 0 && WealthBase[v] < m) m = WealthBase[v];
  return m;
}

}  // namespace orvl

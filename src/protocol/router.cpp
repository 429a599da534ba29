#include "protocol/router.h"

#include "link/link.h"
#include "platform/failure.h"
#include "platform/lifecycle.h"
#include "state/state.h"

namespace orvl {

namespace {
// Instructions whose seat byte names one seat, which their handlers turn into a seat position.
// A code of several seats (a damaged or hostile frame) would be taken for the highest of them.
// (The start of a hand looks its dealer up among the seated codes and ends the game when none
// matches.)
bool NamesOneSeat(const wire::Received& f) {
  switch (f.number) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 9: case 15: case 17: case 40: case 41:
      return true;
    case 19:
      return !wire::IsPropsMessage(f.bytes);
    default:
      return false;
  }
}

bool SeveralBits(int seat) { return (seat & (seat - 1)) != 0; }
}  // namespace

void Router::On(int number, Handler player, Handler spectator) {
  routes_[number] = {std::move(player), std::move(spectator)};
}

void Router::Dispatch(const wire::Received& f) {
  ++depth_;
  struct Done {
    int& depth;
    ~Done() { --depth; }
  } done{depth_};
  RunGuarded([&] {
    if (f.bytes[wire::off::kNumberLo] != 29) {
      c_.link.LinkTag = {f.bytes[wire::off::kLinkTag], f.bytes[wire::off::kLinkTag + 1]};
      if (c_.link.LinkTag != std::array<std::uint8_t, 2>{}) ++c_.link.TaggedFrames;
    }
    if (NamesOneSeat(f) && SeveralBits(f.seat)) {
      c_.diagnostics.Report("instruction " + std::to_string(f.number) + ": refused, seat code " +
                            std::to_string(f.seat) + " names several seats");
      return;
    }
    const auto r = routes_.find(f.number);
    const Handler& h = r == routes_.end() ? unknown_ : c_.st.IsSpectator ? r->second.spectator : r->second.player;
    if (h) h(f);
  }, [&](const std::exception* e) {
    const std::string what = "instruction " + std::to_string(f.number);
    c_.lifecycle.FailOrderly(e ? what + ": " + e->what() : what);
  });
}

}  // namespace orvl

#include "game/play.h"

#include "client/client.h"

namespace orvl {

void Play::TurnTimerTick() {}

}  // namespace orvl

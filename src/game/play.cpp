#include "game/play.h"

#include "client/client.h"

namespace orvl {

// Claims announced, the end-of-hand reveal and the right-button pass belong to the action
// panel and the reveal; routed here by the dispatcher and the window.
void Play::OnClaim() {}
void Play::OnReveal() {}
void Play::OnRightPass() {}

}  // namespace orvl

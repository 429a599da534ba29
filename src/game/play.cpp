#include "game/play.h"

#include "client/client.h"

namespace orvl {

void Play::TurnTimerTick() { ++TurnTimerRuns; }

// Filled in by the hand handlers; routed by the dispatcher.
void Play::OnHandStart() {}
void Play::OnDealBatch() {}
void Play::OnDiscard() {}
void Play::OnSingleTile() {}
void Play::OnTurnNotice() {}
void Play::OnClaim() {}
void Play::OnWildTile() {}
void Play::OnReveal() {}
void Play::OnRightPass() {}

}  // namespace orvl

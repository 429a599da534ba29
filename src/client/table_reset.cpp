// The table between hands and on leaving: the view's reset steps, and with them the hand
// records that the play, the chat and the results keep.
#include "client/client.h"

namespace orvl {

void Client::ClearTable() {
  hand.ForgetDiscard();
  view.ClearTable();
}

void Client::ResetTable() {
  view.ResetTable();
  BestEffort([&] { chat.HideHistory(); });
}

void Client::ResetHandState() {
  view.ResetHandState();
  play.ResetHand();
  results.ResetHand();
  spectator.ResetHand();
}

void Client::ResetForNextHand() {
  ClearTable();
  ResetTable();
  ResetHandState();
  props.TableReset();
  st.TableCleared = true;
}

bool Client::ResetForNextHandOnce() {
  if (st.TableCleared) return false;
  ResetForNextHand();
  return true;
}

void Client::ResetOnLeave() {
  st.TableCleared = false;
  ResetClient();
  ResetHandState();
  ResetTable();
}

void Client::BuildWall() {
  view.BuildWall();
  play.ClearPeeks();
}

}  // namespace orvl

#pragma once
// The calls that table entry, departures and the dispatcher make into other subsystems,
// gathered in one place. Where the owning subsystem has no entry point yet, the function
// here is that entry point and its owner fills it in (or moves it and points this here).
#include <string>

#include "wire/frame.h"

namespace orvl {
class Client;
}

namespace orvl::route {

// ---- settlement and boards ----
void OnHandResult(Client& c, const wire::Received& f);   // 9
void OnSettlement(Client& c, const wire::Received& f);   // 17
void ClearMatchTotals(Client& c);
void SetBoardPlayer(Client& c, int view, const std::string& name, int portrait);
void ShowHeroBoard(Client& c);
void ShowScoreBoard(Client& c);
void HideScoreBoard(Client& c);

// ---- chat and props ----
// Instruction 19: a props message or a chat line.
void OnChatOrProps(Client& c, const wire::Received& f);

// ---- reconnection ----
void OnReconnectReply(Client& c, const wire::Received& f);  // 29

// ---- spectator ----
void OnSpectatorSnapshot(Client& c, const wire::Received& f);  // 40
void OnSpectatorHand(Client& c, const wire::Received& f);      // 41
void MirrorDealBatch(Client& c, const wire::Received& f);      // 1
void MirrorDiscard(Client& c, const wire::Received& f);        // 2
void MirrorSingleTile(Client& c, const wire::Received& f);     // 5
void MirrorClaim(Client& c, const wire::Received& f);          // 7
// The fourth kept profile has arrived: seat the watched table.
void SpectatorEntry(Client& c);

// ---- video ----
void VideoRequestStep(Client& c);   // before instructions 1 and 2
void VideoNewHand(Client& c);       // start of a hand
void VideoCloseWindow(Client& c, int view);
void VideoLocalSteps(Client& c);    // log in to the video server, camera preview
void VideoNewcomer(Client& c, int view, bool firstChange);
// A departed player's seat, while its account is still known.
void VideoDropSeat(Client& c, int view);

// ---- props ----
// Instruction 46: the plug-in's score information is ready.
void PropsScoreInfoReady(Client& c);
// Loads the plug-in when props are allowed (instruction 20).
void PropsEnable(Client& c);
// Gives the plug-in up for this table (closes its display).
void PropsShutdown(Client& c);
// A hand's sheet still held by the props comes now (the next hand is starting).
void PropsSettleNow(Client& c);
// After a departure: seats 1..3 back to the plug-in, then its set-up file again.
void PropsReinit(Client& c);
// The plug-in learns who sits at ViewSeat j; false gives the plug-in up.
void PropsPlayer(Client& c, int view);

// ---- table ----
// ClearTable, ResetTable and ResetHandState, in that order, then TableCleared.
void TableReset(Client& c);
// The hand-start reset: ResetTable, then BuildWall.
void ResetTableAndBuildWall(Client& c);
// The table laid out for the local seat at the end of table entry (seat wind, compass).
void LayoutForLocalSeat(Client& c);
// Bar buttons: AnNiuPressed(k) set or cleared; the start button's continue picture.
void LockButton(Client& c, int k, bool locked);
void StartButtonShowsContinue(Client& c);
}  // namespace orvl::route

/*
 * Free functions in orvl::route give protocol code single entry points into the client's
 * subsystems. Most forward one call. The Mirror functions turn a frame's body bytes or value
 * fields into tile codes for the spectator view and play the matching sound. PropsReinit resets
 * the props plug-in's per-seat state and runs its setup again. Steps in the video and plug-in run
 * inside BestEffort, apart from the calls that follow them.
 */
#include "protocol/routes.h"

#include <array>

#include "client/client.h"

namespace orvl::route {

// Entry points whose owners have not filled them in yet do nothing: the table then simply
// lacks that part of the picture, which is what their absence means for the player.

void OnHandResult(Client& c, const wire::Received& f) {
  // The video windows close before the result is shown; only the teardown is wrapped in
  // BestEffort.
  c.BestEffort([&] { c.video.VideoTearDown(); });
  c.results.OnHandResult(f);
}
void OnSettlement(Client& c, const wire::Received& f) { c.results.OnSettlement(f); }
void ClearMatchTotals(Client& c) { c.results.ClearMatchTotals(); }
void SetBoardPlayer(Client& c, int view, const std::string& name, int portrait) {
  c.results.SetBoardPlayer(view, name, portrait);
}
void ShowHeroBoard(Client& c) { c.results.ShowHeroBoard(); }
void ShowScoreBoard(Client& c) { c.results.ShowScoreBoard(); }
void HideScoreBoard(Client& c) { c.results.HideScoreBoard(); }

void OnChatOrProps(Client& c, const wire::Received& f) {
  c.BestEffort([&] {
    // Props and chat share instruction 19, and IsPropsMessage on the raw bytes decides which. On
    // the chat side, value fields 0, 2 and 3 are passed through unchanged.
    if (wire::IsPropsMessage(f.bytes))
      c.props.RecMsg(f.bytes);
    else
      c.chat.ReceiveChat(f.seat, wire::ChatText(f.bytes), f.value[0], f.value[2], f.value[3]);
  });
}

void OnReconnectReply(Client& c, const wire::Received& f) { c.OnReconnectReply(f); }

void OnSpectatorSnapshot(Client& c, const wire::Received& f) { c.spectator.OnSnapshot(f); }
void OnSpectatorHand(Client& c, const wire::Received& f) { c.spectator.OnHeader(f); }

void MirrorDealBatch(Client& c, const wire::Received& f) {
  c.sound.PlaySound("qupai.wav");
  std::array<TileCode, 12> tiles{};
  // The first twelve body bytes become tile codes one by one. at() throws if the frame holds fewer
  // than kBody + 12 bytes.
  for (std::size_t k = 0; k < tiles.size(); ++k) tiles.at(k) = f.bytes.at(wire::off::kBody + k);
  c.spectator.OnSpectatorTiles(f.seat, tiles);
}

void MirrorDiscard(Client& c, const wire::Received& f) {
  c.sound.PlaySound("dapai.wav");
  // Only the low byte of value[3] is the tile code: 0x0123 gives 0x23.
  c.spectator.OnSpectatorDiscard(f.seat, static_cast<TileCode>(f.value[3] & 0xFF));
}

void MirrorSingleTile(Client& c, const wire::Received& f) {
  // A one-element array lets the same OnSpectatorTiles call that takes a deal batch take a single
  // tile.
  const std::array<TileCode, 1> tile{static_cast<TileCode>(f.value[3] & 0xFF)};
  c.spectator.OnSpectatorTiles(f.seat, tile);
}

void MirrorClaim(Client& c, const wire::Received& f) {
  // value[0] and value[1..3] are each cut to their low byte, and at() checks the index of each
  // tile field.
  auto tile = [&](int k) { return static_cast<TileCode>(f.value.at(static_cast<std::size_t>(k)) & 0xFF); };
  c.spectator.OnSpectatorClaim(f.value[0] & 0xFF, f.seat, tile(1), tile(2), tile(3));
}

void SpectatorEntry(Client& c) { c.spectator.SeatWatchedTable(); }

void VideoRequestStep(Client& c) { c.video.RequestVideo(); }
void VideoNewHand(Client& c) { c.video.OnHandStart(); }
void VideoCloseWindow(Client& c, int view) { c.video.CloseWindow(view); }
void VideoLocalSteps(Client& c) { c.video.VideoEnterOwn(); }
void VideoNewcomer(Client& c, int view, bool firstChange) { c.video.VideoEnterOther(view, firstChange); }
void VideoDropSeat(Client& c, int view) { c.video.DropSeatVideo(view); }

void PropsScoreInfoReady(Client& c) { c.props.OnScoreInfo(); }
void PropsEnable(Client& c) { c.props.Enable(); }

void PropsShutdown(Client& c) { c.props.Shutdown(); }
void PropsSettleNow(Client& c) { c.props.SettleNow(); }

void PropsReinit(Client& c) {
  auto& props = c.props;
  // Without a loaded plug-in, no seat state is reset and no Tou element is shown.
  if (!props.plugin) return;
  // Views 1 to 3, the same range as ClearSeat. Each gets rec_state(2, false, m), and its Tou
  // element is shown even when that call fails.
  for (int m = 1; m <= 3; ++m) {
    c.BestEffort([&] { props.plugin->rec_state(2, false, m); });
    c.scene.Show(c.view.Tou[static_cast<std::size_t>(m)]);
  }
  // Ainit runs after the three seat resets, in its own BestEffort, so it is attempted even if they
  // failed.
  c.BestEffort([&] { props.plugin->Ainit(std::string("newqmp") + ".xml"); });
}

void PropsPlayer(Client& c, int view) { c.props.Player(view); }

void TableReset(Client& c) { c.ResetForNextHand(); }

void ResetTableAndBuildWall(Client& c) {
  c.ResetTable();
  c.BuildWall();
}

void LayoutForLocalSeat(Client& c) {
  // The wind is drawn for the local seat's code, mapped through SeatIndex, before the compass is
  // shown.
  c.view.DrawSeatWind(SeatIndex(c.st.custom[0].seat));
  c.view.ShowCompass();
}

void LockButton(Client& c, int k, bool locked) {
  // at() checks k, so an out-of-range button index throws instead of writing past the array.
  c.view.AnNiuPressed.at(static_cast<std::size_t>(k)) = locked;
}

void StartButtonShowsContinue(Client& c) {
  // Loads resource AnNiuIds[6] into element AnNiu[2]; at() checks both indexes.
  c.view.LoadResourceImage(c.view.ids.AnNiuIds.at(6), c.view.AnNiu.at(2));
}

}  // namespace orvl::route

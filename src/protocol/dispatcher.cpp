#include "protocol/dispatcher.h"

#include "client/client.h"
#include "protocol/routes.h"

namespace orvl {

namespace {

using Handler = void (*)(Client&);

// Which handler takes which instruction, on the player side and on the spectator side.
// A null handler means the instruction means nothing on that side.
struct Route {
  int number;
  Handler player;
  Handler spectator;
};

constexpr Route kRoutes[] = {
    {1,
     [](Client& c) {
       route::VideoRequestStep(c);
       c.play.OnDealBatch();
     },
     [](Client& c) {
       route::VideoRequestStep(c);
       route::MirrorDealBatch(c);
     }},
    {2,
     [](Client& c) {
       route::VideoRequestStep(c);
       c.play.OnDiscard();
     },
     [](Client& c) {
       route::VideoRequestStep(c);
       route::MirrorDiscard(c);
     }},
    {3, [](Client& c) { c.dispatcher.OnSeatName(); }, [](Client& c) { c.dispatcher.OnSeatName(); }},
    {4, [](Client& c) { c.dispatcher.OnHandStartDuties(); },
     [](Client& c) { c.dispatcher.OnHandStartDuties(); }},
    {5,
     [](Client& c) {
       c.link.ContinueRunning = false;
       c.play.OnSingleTile();
     },
     [](Client& c) {
       c.link.ContinueRunning = false;
       route::MirrorSingleTile(c);
     }},
    {6, [](Client& c) { c.play.OnTurnNotice(); }, [](Client& c) { c.play.OnTurnNotice(); }},
    {7,
     [](Client& c) {
       c.play.CountClaimTiles();
       c.play.OnClaim();
     },
     [](Client& c) {
       c.play.CountClaimTiles();
       route::MirrorClaim(c);
     }},
    {9, route::OnHandResult, route::OnHandResult},
    {14, [](Client& c) { c.play.OnWildTile(); }, [](Client& c) { c.play.OnWildTile(); }},
    {15, [](Client& c) { c.play.OnRevealTiles(); }, [](Client& c) { c.play.OnRevealTiles(); }},
    {16, [](Client& c) { c.dispatcher.OnTableControl(); },
     [](Client& c) { c.dispatcher.OnTableControl(); }},
    {17, route::OnSettlement, route::OnSettlement},
    {18, [](Client& c) { c.dispatcher.OnLoginReply(); },
     [](Client& c) { c.dispatcher.OnLoginReply(); }},
    // Chat lines and props frames of 19 were handled while parsing.
    {19, nullptr, nullptr},
    {20, [](Client& c) { c.dispatcher.OnProfile(); }, [](Client& c) { c.dispatcher.OnProfile(); }},
    {21, [](Client& c) { c.dispatcher.OnPlayerLeft(); },
     [](Client& c) { c.dispatcher.OnPlayerLeft(); }},
    {22, [](Client& c) { c.dispatcher.OnGameOver(); }, [](Client& c) { c.dispatcher.OnGameOver(); }},
    {23, [](Client& c) { c.dispatcher.OnReadyMark(); },
     [](Client& c) { c.dispatcher.OnReadyMark(); }},
    {29, route::OnReconnectReply, route::OnReconnectReply},
    {40, nullptr, route::OnSpectatorSnapshot},
    {41, nullptr, route::OnSpectatorHand},
};

const Route* FindRoute(int number) {
  for (const auto& r : kRoutes)
    if (r.number == number) return &r;
  return nullptr;  // 44, 45, 46 and every unlisted number: props messages
}

}  // namespace

void Dispatcher::Dispatch() {
  auto& link = c_.link;
  try {
    if (link.Msg[wire::off::kNumberLo] != 29)
      link.LinkTag = {link.Msg[wire::off::kLinkTag], link.Msg[wire::off::kLinkTag + 1]};
    const Route* r = FindRoute(link.info.number);
    if (!r) {
      OnPropsMessage();
      return;
    }
    Handler h = c_.st.IsSpectator ? r->spectator : r->player;
    if (h) h(c_);
  } catch (const ProgramEnd&) {
    throw;
  } catch (const std::exception& e) {
    c_.FailOrderly("instruction " + std::to_string(link.info.number) + ": " + e.what());
  } catch (...) {
    c_.FailOrderly("instruction " + std::to_string(link.info.number));
  }
}

void Dispatcher::OnPropsMessage() {
  auto& props = c_.props;
  if (c_.link.info.number == 46) {
    if (props.Prop_GameDllState < 1) return;
    route::PropsScoreInfoReady(c_);
  }
  props.RecMsg(c_.link.Msg);
}

void Dispatcher::OnHandStartDuties() {
  auto& st = c_.st;
  auto& props = c_.props;
  route::VideoNewHand(c_);
  // Props frames held back since the last hand go out now, from the local seat.
  auto release = [&](wire::Frame& held, bool holding) {
    if (held[wire::off::kNumberLo] == 0 || holding) return;
    held[wire::off::kSeat] = st.custom[0].seat;
    c_.link.SendRawFrame(held);
    held[wire::off::kNumberLo] = 0;
  };
  release(props.HeldSmoke, props.HoldSmoke);
  release(props.HeldSmokeFx, props.HoldSmokeFx);
  props.HoldSmoke = false;
  c_.HoldDepartures = false;
  ShuffleSeats = false;
  st.HasPlayed = true;
  PropsReinitArmed = true;
  c_.scene.form(c_.frmExit).visible = false;
  st.GameOverShown = false;
  if (st.IsSpectator) {
    route::TableReset(c_);
    st.TableCleared = true;
  }
  // A server that starts the next hand before our countdown, start button or the others' ready
  // marks cleared the table would leave the last hand's tiles in the records.
  c_.view.ResetForNextHandOnce();
  c_.link.BlinkOn.Set();
  st.InHand = true;
  for (table::ElemId ok : c_.view.OK) c_.scene.Hide(ok);
  ++st.juNum;
  route::ResetTableAndBuildWall(c_);
  c_.play.OnHandStart();
}

}  // namespace orvl

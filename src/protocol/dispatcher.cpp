#include "protocol/dispatcher.h"

#include "client/client.h"

namespace orvl {

namespace {

using In = const wire::Received&;
using Handler = void (*)(Client&, In);

// Which handler takes which instruction, on the player side and on the spectator side.
// A null handler means the instruction means nothing on that side.
struct Route {
  int number;
  Handler player;
  Handler spectator;
};

// 9: the hand's result; the video windows close first.
void OnHandResult(Client& c, In f) {
  c.BestEffort([&] { c.video.VideoTearDown(); });
  c.results.OnHandResult(f);
}

// 19: a props message or a chat line.
void OnChatOrProps(Client& c, In f) {
  c.BestEffort([&] {
    if (wire::IsPropsMessage(f.bytes))
      c.props.RecMsg(f.bytes);
    else
      c.chat.ReceiveChat(f.seat, wire::ChatText(f.bytes), f.value[0], f.value[2], f.value[3]);
  });
}

constexpr Route kRoutes[] = {
    {1,
     [](Client& c, In f) {
       c.video.RequestVideo();
       if (c.st.custom[0].sum == 0) c.props.NewHand();
       c.play.OnDealBatch(f);
     },
     [](Client& c, In f) {
       c.video.RequestVideo();
       c.spectator.MirrorDealBatch(f);
     }},
    {2,
     [](Client& c, In f) {
       c.video.RequestVideo();
       c.play.OnDiscard(f);
     },
     [](Client& c, In f) {
       c.video.RequestVideo();
       c.spectator.MirrorDiscard(f);
     }},
    {3, [](Client& c, In f) { c.dispatcher.OnSeatName(f); },
     [](Client& c, In f) { c.dispatcher.OnSeatName(f); }},
    {4, [](Client& c, In f) { c.dispatcher.OnHandStartDuties(f); },
     [](Client& c, In f) { c.dispatcher.OnHandStartDuties(f); }},
    {5,
     [](Client& c, In f) {
       c.dispatcher.ContinueBeat.running = false;
       c.play.OnSingleTile(f);
     },
     [](Client& c, In f) {
       c.dispatcher.ContinueBeat.running = false;
       c.spectator.MirrorSingleTile(f);
     }},
    {6, [](Client& c, In f) { c.play.OnTurnNotice(f); }, [](Client& c, In f) { c.play.OnTurnNotice(f); }},
    {7,
     [](Client& c, In f) {
       c.play.CountClaimTiles(f);
       c.play.OnClaim(f);
     },
     [](Client& c, In f) {
       c.play.CountClaimTiles(f);
       c.spectator.MirrorClaim(f);
     }},
    {9, OnHandResult, OnHandResult},
    {14, [](Client& c, In f) { c.play.OnWildTile(f); }, [](Client& c, In f) { c.play.OnWildTile(f); }},
    {15, [](Client& c, In f) { c.play.OnRevealTiles(f); }, [](Client& c, In f) { c.play.OnRevealTiles(f); }},
    {16, [](Client& c, In f) { c.dispatcher.OnTableControl(f); },
     [](Client& c, In f) { c.dispatcher.OnTableControl(f); }},
    {17, [](Client& c, In f) { c.results.OnSettlement(f); },
     [](Client& c, In f) { c.results.OnSettlement(f); }},
    {18, [](Client& c, In f) { c.dispatcher.OnLoginReply(f); },
     [](Client& c, In f) { c.dispatcher.OnLoginReply(f); }},
    {19, OnChatOrProps, OnChatOrProps},
    {20, [](Client& c, In f) { c.dispatcher.OnProfile(f); }, [](Client& c, In f) { c.dispatcher.OnProfile(f); }},
    {21, [](Client& c, In f) { c.dispatcher.OnPlayerLeft(f); },
     [](Client& c, In f) { c.dispatcher.OnPlayerLeft(f); }},
    {22, [](Client& c, In f) { c.dispatcher.OnGameOver(f); }, [](Client& c, In f) { c.dispatcher.OnGameOver(f); }},
    {23, [](Client& c, In f) { c.dispatcher.OnReadyMark(f); },
     [](Client& c, In f) { c.dispatcher.OnReadyMark(f); }},
    {29, [](Client& c, In f) { c.OnReconnectReply(f); },
     [](Client& c, In f) { c.OnReconnectReply(f); }},
    {40, nullptr, [](Client& c, In f) { c.spectator.OnSnapshot(f); }},
    {41, nullptr, [](Client& c, In f) { c.spectator.OnHeader(f); }},
};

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

const Route* FindRoute(int number) {
  for (const auto& r : kRoutes)
    if (r.number == number) return &r;
  return nullptr;  // 44, 45, 46 and every unlisted number: props messages
}

}  // namespace

bool Dispatcher::Take(const wire::Received& f) {
  if (f.number == 21 && c_.HoldDepartures) {
    // The departure waits at the head of the ring; another's leaving keeps the link alive.
    if (f.seat != c_.st.custom[0].seat && !c_.ports.scheduler.IsTimerRunning(TimerId::KeepAlive))
      c_.link.StartKeepAlive();
    return false;
  }
  // The game-over waits, like the departures, for a sheet the props still hold (a box draw
  // ends by itself within seconds).
  if (f.number == 22 && c_.props.SheetHeld()) return false;
  Dispatch(f);
  return true;
}

void Dispatcher::Dispatch(const wire::Received& f) {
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
    const Route* r = FindRoute(f.number);
    if (!r) {
      OnPropsMessage(f);
      return;
    }
    Handler h = c_.st.IsSpectator ? r->spectator : r->player;
    if (h) h(c_, f);
  }, [&](const std::exception* e) {
    const std::string what = "instruction " + std::to_string(f.number);
    c_.FailOrderly(e ? what + ": " + e->what() : what);
  });
}

void Dispatcher::OnPropsMessage(const wire::Received& f) {
  auto& props = c_.props;
  // A player moved coins between the table and the bank (between hands): the table shows the
  // seat's new figure. The server decides it; the plug-in has no say in the table's labels.
  // Without an active plug-in every props message is dropped, this one too.
  constexpr int kBankTableCoins = 5;
  if (f.number == 44 && props.Active() && f.value[0] == kBankTableCoins &&
      (f.seat == 1 || f.seat == 2 || f.seat == 4 || f.seat == 8) && c_.st.custom[0].seat != 0) {
    constexpr std::uint64_t kExact = 1ULL << 53;  // coins are kept as doubles elsewhere
    const auto coins = wire::GetLE(std::span<const std::uint8_t>(f.bytes), wire::off::kBody, 8);
    if (coins <= kExact) {
      const auto j = static_cast<std::size_t>(c_.st.ViewSeat(f.seat));
      c_.st.userinfo.at(j).coins = coins;
      c_.scene.SetCaption(c_.view.Cash.at(j), std::to_string(coins) + "金币");
    }
  }
  if (f.number == 46) {
    if (!props.Enabled()) return;
    c_.props.OnScoreInfo();
  }
  props.RecMsg(f.bytes);
}

void Dispatcher::OnHandStartDuties(const wire::Received& f) {
  auto& st = c_.st;
  auto& props = c_.props;
  c_.video.OnHandStart();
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
  // A server that did not wait for a box draw: the last hand's sheet comes now, so that hand
  // is settled and recorded before its tiles leave the table.
  c_.props.SettleNow();
  if (st.IsSpectator) {
    c_.ResetForNextHand();
    st.TableCleared = true;
    // No continue countdown takes the last hand's board down for a spectator: the new hand does.
    c_.results.HideScoreBoard();
  }
  // A server that starts the next hand before our countdown, start button or the others' ready
  // marks cleared the table would leave the last hand's tiles in the records.
  c_.ResetForNextHandOnce();
  c_.play.BlinkOn.Set();
  st.InHand = true;
  for (table::ElemId ok : c_.view.OK) c_.scene.Hide(ok);
  ++st.juNum;
  c_.ResetTable();
  c_.BuildWall();
  c_.play.OnHandStart(f);
}

}  // namespace orvl

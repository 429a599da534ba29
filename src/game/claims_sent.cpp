// Frames the local player sends during a turn, and the action panel closing.
#include "client/client.h"
#include "game/play.h"

namespace orvl {
namespace {

// High bytes that mark the local client's tiles on the wire.
constexpr int kClaimMark = 0x2000, kDiscardMark = 0x4000;

wire::Instruction Own(Client& c, int number) {
  wire::Instruction ins;
  ins.number = static_cast<std::int16_t>(number);
  ins.seat = c.st.custom[0].seat;
  return ins;
}

}  // namespace

void Play::SendDiscard(TileCode t) {
  auto ins = Own(c_, 2);
  ins.value[3] = static_cast<std::int16_t>(kDiscardMark + t);
  c_.link.SendFrame(ins);
}

void Play::SendPass() {
  auto ins = Own(c_, 7);
  ins.value[0] = 1;
  c_.link.SendFrame(ins);
}

void Play::SendSingleGang(int s) {
  auto& me = c_.st.custom[0];
  auto& holder = me.tiles.at(static_cast<std::size_t>(me.meldEnd - 2));
  holder = me.tiles.at(static_cast<std::size_t>(s));
  holder.state = SlotState::SingleGang;
  auto ins = Own(c_, 7);
  ins.value[0] = 64;
  ins.value[3] = static_cast<std::int16_t>(kClaimMark + (holder.code & 0xFF));
  c_.link.SendFrame(ins);
  ResponseSent = true;
}

void Play::CloseActionPanel() {
  auto& view = c_.view;
  for (int k = 0; k < 5; ++k) {
    const auto e = view.Operation.at(static_cast<std::size_t>(k));
    if (e == table::kNoElem) continue;
    c_.scene[e].enabled = false;
    c_.scene.Hide(e);
    view.LoadResourceImage(table::ImageIds::At(view.ids.OperationIds, 3 * k), e);
  }
}

}  // namespace orvl

// Frames the local player sends during a turn, and the action panel closing.
#include <array>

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

std::int16_t Marked(int code) { return static_cast<std::int16_t>(kClaimMark + (code & 0xFF)); }

// The claim of instruction 7 with three marked tiles.
void SendMeld(Client& c, int sub, int t1, int t2, int t3) {
  auto ins = Own(c, 7);
  ins.value[0] = static_cast<std::int16_t>(sub);
  ins.value[1] = Marked(t1);
  ins.value[2] = Marked(t2);
  ins.value[3] = Marked(t3);
  c.link.SendFrame(ins);
}

// The meld triple copies three local slots in the given state.
void PrepareTriple(TablePlayer& me, int s0, int s1, int s2, SlotState state) {
  const std::array<TileSlot, 3> from{Slot(me, s0), Slot(me, s1), Slot(me, s2)};
  for (int k = 0; k < 3; ++k) {
    auto& to = Slot(me, me.meldEnd - 2 + k);
    to = from.at(static_cast<std::size_t>(k));
    to.state = state;
  }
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
  ResponseSent = true;
}

void Play::SendChi(int a, int b) {
  auto& me = c_.st.custom[0];
  const auto first = Slot(me, a), second = Slot(me, b);
  ChiChoices[0] = a;
  ChiChoices[1] = b;
  Slot(me, me.meldEnd - 2) = {SlotState::ChiMeld, first.code, first.image};
  Slot(me, me.meldEnd - 1) = {SlotState::ChiMeld, second.code, second.image};
  Slot(me, me.meldEnd) = {SlotState::ChiMeld, static_cast<std::int16_t>(CurrentDiscard),
                          static_cast<std::int16_t>(CurrentDiscardImage)};
  SendMeld(c_, 4, first.code, second.code, CurrentDiscard);
  ResponseSent = true;
}

bool Play::SendPeng(TileCode tile) {
  auto& me = c_.st.custom[0];
  // Only slots of the row are read: a row without the pair sends nothing.
  int pair = -1;
  for (int i = me.handStart; i + 1 < me.handStart + me.sum; ++i)
    if (CodeAt(me, i) == tile && CodeAt(me, i + 1) == tile) {
      pair = i;
      break;
    }
  if (pair < 0) return false;
  const auto first = Slot(me, pair), second = Slot(me, pair + 1);
  Slot(me, me.meldEnd - 2) = {SlotState::PengMeld, first.code, first.image};
  Slot(me, me.meldEnd - 1) = {SlotState::PengMeld, second.code, second.image};
  Slot(me, me.meldEnd) = {SlotState::PengMeld, static_cast<std::int16_t>(tile),
                          static_cast<std::int16_t>(CurrentDiscardImage)};
  SendMeld(c_, 8, first.code, first.code, first.code);
  ResponseSent = true;
  return true;
}

void Play::SendExposedGang(int s) {
  auto& me = c_.st.custom[0];
  GangChoices[0] = s;
  PrepareTriple(me, s, s + 1, s + 2, SlotState::ExposedGang);
  SendMeld(c_, 16, CurrentDiscard, CurrentDiscard, CurrentDiscard);
  ResponseSent = true;
}

void Play::SendConcealedGang(int s) {
  auto& me = c_.st.custom[0];
  GangChoices[0] = s;
  const int code = Slot(me, s).code;
  PrepareTriple(me, s, s + 1, s + 2, SlotState::ConcealedGang);
  SendMeld(c_, 32, code, code, code);
  ResponseSent = true;
}

void Play::SendWin() {
  auto ins = Own(c_, 7);
  ins.value[0] = 128;
  c_.link.SendFrame(ins);
}

void Play::SendSingleGang(int s) {
  auto& me = c_.st.custom[0];
  GangChoices[0] = s;  // the announcement takes the slot from here
  auto& holder = me.tiles.at(static_cast<std::size_t>(me.meldEnd - 2));
  holder = me.tiles.at(static_cast<std::size_t>(s));
  holder.state = SlotState::SingleGang;
  auto ins = Own(c_, 7);
  ins.value[0] = 64;
  ins.value[3] = Marked(holder.code);
  c_.link.SendFrame(ins);
  ResponseSent = true;
}

void Play::CloseActionPanel() {
  auto& view = c_.view;
  for (int k = 0; k < 5; ++k) {
    const auto e = view.Operation.at(static_cast<std::size_t>(k));
    c_.scene[e].enabled = false;
    c_.scene.Hide(e);
    view.LoadResourceImage(table::ImageIds::At(view.ids.OperationIds, 3 * k), e);
  }
}

}  // namespace orvl

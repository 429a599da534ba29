// Frames the local player sends during a turn, and the action panel closing.
#include <array>

#include "game/play.h"

namespace orvl {
namespace {

// High bytes that mark the local client's tiles on the wire.
constexpr int kClaimMark = 0x2000, kDiscardMark = 0x4000;

// Every frame the client sends carries its instruction number and the local seat.
wire::Instruction Own(const Play::Deps& c, int number) {
  wire::Instruction ins;
  ins.number = static_cast<std::int16_t>(number);
  ins.seat = c.st.custom[0].seat;
  return ins;
}

// Keeps only the low byte and adds the claim mark: code 0x15 becomes 0x2015.
std::int16_t Marked(int code) { return static_cast<std::int16_t>(kClaimMark + (code & 0xFF)); }

// The meld triple copies three local slots in the given state.
void PrepareTriple(TablePlayer& me, int s0, int s1, int s2, SlotState state) {
  // All three slots are copied out before any write, so overlapping source and meld slots are
  // still read intact.
  const std::array<TileSlot, 3> from{Slot(me, s0), Slot(me, s1), Slot(me, s2)};
  for (int k = 0; k < 3; ++k) {
    auto& to = Slot(me, me.meldEnd - 2 + k);
    to = from.at(static_cast<std::size_t>(k));
    to.state = state;
  }
}

}  // namespace

// Instruction 2 carries the discard in value[3] with the discard mark. The tile and its image are
// kept in discardSent_.
void Play::SendDiscard(int s) {
  const auto& me = c_.st.custom[0];
  const TileCode t = CodeAt(me, s);
  auto ins = Own(c_, 2);
  ins.value[3] = static_cast<std::int16_t>(kDiscardMark + t);
  c_.link.SendFrame(ins);
  discardSent_ = {t, me.tiles.at(static_cast<std::size_t>(s)).image};
}

void Play::SendClaim(int sub, const std::array<int, 3>& values) {
  auto ins = Own(c_, 7);
  ins.value[0] = static_cast<std::int16_t>(sub);
  for (std::size_t k = 0; k < 3; ++k) {
    ins.value.at(k + 1) = static_cast<std::int16_t>(values.at(k));
    // Only low bytes are stored, so IsOurClaim compares bare codes with the server's frame.
    claimSent_.t.at(k) = static_cast<TileCode>(values.at(k) & 0xFF);
  }
  c_.link.SendFrame(ins);
  claimSent_.sub = sub;
}

void Play::SendPass() {
  // Sub 1 is the pass; OnClaim gives it no bubble.
  SendClaim(1, {0, 0, 0});
  ResponseSent = true;
}

void Play::PrepareChi(int a, int b) {
  auto& me = c_.st.custom[0];
  const auto first = Slot(me, a), second = Slot(me, b);
  // LocalClaim reads these two slots to close up the row after the chi.
  ChiChoices[0] = a;
  ChiChoices[1] = b;
  Slot(me, me.meldEnd - 2) = {SlotState::ChiMeld, first.code, first.image};
  Slot(me, me.meldEnd - 1) = {SlotState::ChiMeld, second.code, second.image};
  Slot(me, me.meldEnd) = {SlotState::ChiMeld, static_cast<std::int16_t>(c_.hand.CurrentDiscard),
                          static_cast<std::int16_t>(c_.hand.CurrentDiscardImage)};
}

void Play::SendChi(int a, int b) {
  PrepareChi(a, b);
  const auto& me = c_.st.custom[0];
  SendClaim(4, {Marked(CodeAt(me, a)), Marked(CodeAt(me, b)), Marked(c_.hand.CurrentDiscard)});
  ResponseSent = true;
}

bool Play::PreparePeng(TileCode tile) {
  auto& me = c_.st.custom[0];
  // Only slots of the row are read: a row without the pair prepares nothing.
  int pair = -1;
  // Takes the first adjacent pair of the tile in the row.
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
                          static_cast<std::int16_t>(c_.hand.CurrentDiscardImage)};
  return true;
}

bool Play::SendPeng(TileCode tile) {
  if (!PreparePeng(tile)) return false;
  // The code is read from the prepared meld slot and named three times, as IsOurClaim expects.
  const int code = Marked(Slot(c_.st.custom[0], c_.st.custom[0].meldEnd - 2).code);
  SendClaim(8, {code, code, code});
  ResponseSent = true;
  return true;
}

void Play::PrepareGang(int s, SlotState state) {
  GangChoices[0] = s;
  PrepareTriple(c_.st.custom[0], s, s + 1, s + 2, state);
}

void Play::SendExposedGang(int s) {
  PrepareGang(s, SlotState::ExposedGang);
  // An exposed gang names the discard, not the hand tiles, in all three values.
  SendClaim(16, {Marked(c_.hand.CurrentDiscard), Marked(c_.hand.CurrentDiscard),
                 Marked(c_.hand.CurrentDiscard)});
  ResponseSent = true;
}

void Play::SendConcealedGang(int s) {
  PrepareGang(s, SlotState::ConcealedGang);
  const int code = Marked(Slot(c_.st.custom[0], s).code);
  SendClaim(32, {code, code, code});
  ResponseSent = true;
}

void Play::SendWin() { SendClaim(128, {0, 0, 0}); }

void Play::PrepareSingleGang(int s) {
  auto& me = c_.st.custom[0];
  GangChoices[0] = s;  // the announcement takes the slot from here
  auto& holder = Slot(me, me.meldEnd - 2);
  holder = Slot(me, s);
  holder.state = SlotState::SingleGang;
}

void Play::SendSingleGang(int s) {
  PrepareSingleGang(s);
  // Only the third value carries the tile, which is the one value IsOurClaim compares for a single
  // gang.
  SendClaim(64, {0, 0, Marked(Slot(c_.st.custom[0], s).code)});
  ResponseSent = true;
}

void Play::CloseActionPanel() {
  auto& view = c_.view;
  // Each of the five action buttons is disabled, hidden and reset to image 3·k.
  for (int k = 0; k < 5; ++k) {
    const auto e = view.Operation.at(static_cast<std::size_t>(k));
    c_.scene[e].enabled = false;
    c_.scene.Hide(e);
    view.LoadResourceImage(table::ImageIds::At(view.ids.OperationIds, 3 * k), e);
  }
}

}  // namespace orvl

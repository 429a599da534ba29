#include "props/props.h"

namespace orvl {

void Props::RecMsg(const wire::Frame& msg) {
  if (Prop_GameDllState > 0 && plugin) plugin->Rec_MSG(msg);
}

void Props::LinkState(bool up) {
  if (Prop_GameDllState > 0 && plugin) diag_.BestEffort([&] { plugin->rec_state(3, up); });
}

void Props::CloseDisplay() {}

namespace {
// Held props frames: instruction 45 with value(0)'s two bytes in these ranges.
constexpr int kPropsInstruction = 45;
constexpr std::uint8_t kSmokeHi = 4, kSmokeLoFirst = 8, kSmokeLoLast = 15;
constexpr std::uint8_t kSmokeFxHi = 12, kSmokeFxLoFirst = 16, kSmokeFxLoLast = 23;
}  // namespace

bool Props::HoldBack(const wire::Frame& f, bool inHand) {
  if (f[wire::off::kNumberLo] != kPropsInstruction) return false;
  const std::uint8_t hi = f[wire::off::kValues], lo = f[wire::off::kValues + 1];
  if (hi == kSmokeHi && lo >= kSmokeLoFirst && lo <= kSmokeLoLast && HoldSmoke) {
    HoldSmoke = false;
    HeldSmoke = f;
    return true;
  }
  if (hi == kSmokeFxHi && lo >= kSmokeFxLoFirst && lo <= kSmokeFxLoLast && HoldSmokeFx &&
      !inHand) {
    HoldSmokeFx = false;
    HeldSmokeFx = f;
    return true;
  }
  return false;
}

void Props::Poll() {
  if (Prop_GameDllState <= 0 || !plugin) return;
  diag_.BestEffort([&] {
    while (plugin && plugin->CheckSendBuff() > 0) {
      SendItem item;
      if (!plugin->GetSendBuff(item)) break;
      link_.SendRawFrame(item.frame);
    }
  });
}

}  // namespace orvl

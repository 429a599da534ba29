#include "props/props.h"

#include "client/client.h"

namespace orvl {

void Props::RecMsg(const wire::Frame& msg) {
  if (Prop_GameDllState > 0 && plugin) plugin->Rec_MSG(msg);
}

void Props::LinkState(bool up) {
  if (Prop_GameDllState > 0 && plugin) c_.BestEffort([&] { plugin->rec_state(3, up); });
}

void Props::CloseDisplay() {}

void Props::Poll() {
  if (Prop_GameDllState <= 0 || !plugin) return;
  c_.BestEffort([&] {
    while (plugin && plugin->CheckSendBuff() > 0) {
      SendItem item;
      if (!plugin->GetSendBuff(item)) break;
      c_.link.SendRawFrame(item.frame);
    }
  });
}

}  // namespace orvl

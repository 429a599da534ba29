#pragma once
// The props plug-in as the table sees it: its state, the held props frames and the polling.
#include <memory>

#include "wire/frame.h"
#include "platform/props.h"

namespace orvl {
class Client;

class Props {
 public:
  explicit Props(Client& c) : c_(c) {}

  // Above 0 once the plug-in is initialised.
  int Prop_GameDllState = 0;
  std::unique_ptr<Varnel> plugin;

  bool HoldSmoke = false, HoldSmokeFx = false;
  wire::Frame HeldSmoke{}, HeldSmokeFx{};

  // Hands a received frame to the plug-in when it is active; otherwise drops it.
  void RecMsg(const wire::Frame& msg);
  // Tells the plug-in whether the server link is up.
  void LinkState(bool up);
  // A queued props frame about to be sent: the smoke props are kept back (one each) while
  // their hold is on, the effect only between hands. True when kept.
  bool HoldBack(const wire::Frame& f, bool inHand);
  // The per-tick polling of the plug-in's outgoing items.
  void Poll();
  // Takes the props display down (boxes, labels, pending score display).
  void CloseDisplay();

 private:
  Client& c_;
};

}  // namespace orvl

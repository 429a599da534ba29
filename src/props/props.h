#pragma once
// The props plug-in as the table sees it: its state, the held props frames and the polling.
#include <memory>

#include "link/link.h"
#include "platform/failure.h"
#include "platform/props.h"
#include "wire/frame.h"

namespace orvl {

class Props {
 public:
  // The plug-in's frames go out through the link; its failures are skipped and reported.
  Props(Link& link, const Diagnostics& diag) : link_(link), diag_(diag) {}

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
  Link& link_;
  const Diagnostics& diag_;
};

}  // namespace orvl

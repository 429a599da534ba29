#include "protocol/dispatcher.h"

#include "client/client.h"

namespace orvl {

void Dispatcher::Dispatch() {
  auto& link = c_.link;
  try {
    if (link.Msg[wire::off::kNumberLo] != 29)
      link.LinkTag = {link.Msg[wire::off::kLinkTag], link.Msg[wire::off::kLinkTag + 1]};
  } catch (const ProgramEnd&) {
    throw;
  } catch (...) {
    c_.RestoreLobby();
    c_.EndProgram(1);
  }
}

void Dispatcher::ContinueTick() {}

}  // namespace orvl

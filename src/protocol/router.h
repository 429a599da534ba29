#pragma once
// Hands every received instruction to the handler registered for its number, on the player's
// side or the spectator's, and turns a handler's failure into the orderly exit.
#include <functional>
#include <map>

#include "wire/frame.h"

namespace orvl {
class Diagnostics;
class Lifecycle;
class Link;
struct TableState;

class Router {
 public:
  using Handler = std::function<void(const wire::Received&)>;
  struct Deps {
    Link& link;  // keeps the tag of the last frame
    const TableState& st;
    const Diagnostics& diagnostics;
    Lifecycle& lifecycle;
  };
  explicit Router(Deps deps) : c_(deps) {}

  // A null handler: the instruction means nothing on that side.
  void On(int number, Handler player, Handler spectator);
  void On(int number, const Handler& both) { On(number, both, both); }
  // Every number nobody registered.
  void OnUnknown(Handler h) { unknown_ = std::move(h); }

  // Routes one frame to its handler; a failure in the handler ends the program in order.
  void Dispatch(const wire::Received& f);
  // A handler is still at work (waiting inside an animation, say).
  bool Busy() const { return depth_ > 0; }

 private:
  struct Route {
    Handler player, spectator;
  };
  Deps c_;
  std::map<int, Route> routes_;
  Handler unknown_;
  int depth_ = 0;
};

}  // namespace orvl

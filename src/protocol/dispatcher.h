#pragma once
// Routes every received instruction to its handler and turns handler failures into the
// orderly exit.
namespace orvl {
class Client;

class Dispatcher {
 public:
  explicit Dispatcher(Client& c) : c_(c) {}
  // Handles c.link.info / c.link.Msg.
  void Dispatch();
  // The one-second continue countdown between hands.
  void ContinueTick();

 private:
  Client& c_;
};

}  // namespace orvl

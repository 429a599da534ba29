#pragma once
// What a frame handler may ask of the program as a whole: end it, fail in order, leave the
// table, and move the lobby's window. The client implements it; handlers take it by reference.
#include <string>

namespace orvl {

class Lifecycle {
 public:
  virtual ~Lifecycle() = default;
  // Unwinds to the entry point, which shuts down.
  [[noreturn]] virtual void EndProgram(int code = 0) = 0;
  // The lobby gets its window back and the program ends; the reason goes to the diagnostics.
  [[noreturn]] virtual void FailOrderly(const std::string& why) = 0;
  // Tells the server the player leaves (when connected) and stops the link's work.
  virtual void LeaveTable() = 0;
  // The lobby's window. Restore and Minimize end the program when the lobby is gone.
  virtual void NotifyLobby(int message) = 0;
  virtual void RestoreLobby() = 0;
  virtual void MinimizeLobby() = 0;
};

}  // namespace orvl

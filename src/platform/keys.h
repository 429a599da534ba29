#pragma once
// The mouse buttons and key codes the shell reports to the core.
namespace orvl {

enum class MouseButton { Left, Right, Middle };

// Virtual key codes as the lobby's platform numbered them.
enum Key : int {
  kKeyBackspace = 8,
  kKeyReturn = 13,
  kKeyAlt = 18,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyLeft = 37,
  kKeyRight = 39,
  kKeyF1 = 112,
  kKeyF6 = 117,
};

}  // namespace orvl

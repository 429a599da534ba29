#pragma once
#include <string>

// Table chat.
namespace orvl {
class Client;

class Chat {
 public:
  explicit Chat(Client& c) : c_(c) {}

  // Remaining toggles of the chat button's blink.
  int ChatBlink = 0;

  // A received chat line: sender seat code, text, and the voice line (flag, letter, number).
  void ReceiveChat(int seat, const std::string& text, int voiceFlag, int letter, int number);

 private:
  Client& c_;
};

}  // namespace orvl

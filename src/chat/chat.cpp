#include "chat/chat.h"

#include "client/client.h"

namespace orvl {

void Chat::ReceiveChat(int seat, const std::string& text, int voiceFlag, int letter, int number) {
  (void)voiceFlag;
  (void)letter;
  (void)number;
  const int v = c_.st.ViewSeat(seat);
  const auto& who = c_.st.userinfo.at(static_cast<std::size_t>(v)).name;
  c_.view.SetStatusLine(1, (who.empty() ? std::string("?") : who) + "说道: " + text);
}

}  // namespace orvl

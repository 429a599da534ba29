// The word filter for received chat lines.
#include "chat/chat.h"

namespace orvl {

// Applied in this order. A long word comes before any word it contains, so that it goes
// whole instead of leaving its remains behind.
const std::array<std::string_view, 15> kBannedWords = {
    // national political leaders
    "毛泽东", "邓小平", "江泽民", "胡锦涛",
    // a banned organisation
    "法轮功",
    // profanities: the four-character insult before its two-character stem
    "王八羔子", "王八", "他妈的", "混蛋", "傻逼",
    // sexual content, one of them a single character
    "做爱", "性交", "淫",
    // English profanities, lower case only
    "fuck", "shit",
};

std::string FilterChat(std::string text) {
  for (std::string_view word : kBannedWords) {
    // One left-to-right pass per word: text that closes up around a deletion is not
    // searched again for the same word.
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, from)) {
      out.append(text, from, at - from);
      from = at + word.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
  return text;
}

}  // namespace orvl

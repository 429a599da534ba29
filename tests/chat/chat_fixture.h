#pragma once
// A seated, logged-in player on the fake platform with a known chat.ini, whose login frame
// has gone out: own seat SeatBit 2 "小明", the others "阿强", "老王" and "Lily".
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/frames.h"
#include "wire/gbk.h"

namespace orvl::test {

inline const std::array<std::string, 4> kNames = {"小明", "阿强", "老王", "Lily"};
inline constexpr int kOwnSeat = 2;

// chat.ini as it lies on disk: GBK, CRLF line ends.
inline void WriteChatIni(const std::filesystem::path& folder, const std::string& utf8) {
  std::string crlf;
  for (char ch : utf8) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  std::ofstream(folder / "chat.ini", std::ios::binary) << text::Utf8ToGbkString(crlf);
}

inline const char* kTwoLists =
    "[Phrase1]\nnum=2\n1=大家好\n2=快点吧\n"
    "[Phrase2]\nnum=3\n1=你好！\n2=出牌呀\n3=再见了\n";

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(kTwoLists); }

  void Start(const char* ini, int screenW = 1280, int screenH = 1024) {
    if (ini) WriteChatIni(t.fake.system.folder, ini);
    t.fake.system.width = screenW;
    t.fake.system.height = screenH;
    t.StartConnected();
    t.Ticks(4);  // the login frame goes out
    t.fake.socket.raw.clear();
    auto& st = t->st;
    st.custom[0].seat = kOwnSeat;
    for (int v = 0; v < 4; ++v) {
      const auto i = static_cast<std::size_t>(v);
      st.custom[i].seat = static_cast<std::uint8_t>(st.SeatAtView(v));
      st.userinfo[i].name = kNames[i];
      st.userinfo[i].voice1 = "00";
      st.userinfo[i].voice2 = v == 0 ? "20" : "3" + std::to_string(v);
      st.userinfo[i].sex = v == 0 ? 0 : 1;
      st.userinfo[i].voiceSex = v == 0 ? 2 : 3;
    }
    st.userinfo[0].tag = "7";
    st.LoggedIn = true;
    t->OnTextFocus(t->view.Chat, true);
    t->view.SetStatusLine(0, "");
    t->view.SetStatusLine(1, "");
  }

  Chat& chat() { return t->chat; }
  table::Element& El(table::ElemId id) { return t->scene[id]; }
  std::string Box() { return El(t->view.Chat).caption; }
  void Type(const std::string& s) { t->OnTextChanged(t->view.Chat, s); }
  void Enter() { t->OnKeyDown(kKeyReturn, false); }
  // The frames the client sent since the last call.
  std::vector<wire::Frame> Sent() {
    t.Ticks(4);
    auto f = t.fake.socket.Frames();
    t.fake.socket.raw.clear();
    return f;
  }
  // The text area of a sent chat frame, decoded.
  static std::string TextOf(const wire::Frame& f) {
    return text::DoubleByteAwareText(std::span(f).subspan(16, 200));
  }
  static int ValueOf(const wire::Frame& f, int k) {
    return static_cast<std::int16_t>(f[8 + 2 * k] << 8 | f[9 + 2 * k]);
  }
  // A chat line from seat code `seat` arrives and is parsed.
  void Said(int seat, const std::string& text) {
    t.Receive(FrameOf(19).Seat(seat).Gbk(16, text, 200));
    t.Ticks(2);
  }
  std::vector<std::string> History() { return El(chat().History).lines; }
  std::string Status(int i) {
    const auto& l = El(t->view.Sysmsg[static_cast<std::size_t>(i)]).lines;
    return l.empty() ? "" : l.front();
  }
  int SeatOf(int v) { return t->st.custom[static_cast<std::size_t>(v)].seat; }

  TestClient t;
};

}  // namespace orvl::test

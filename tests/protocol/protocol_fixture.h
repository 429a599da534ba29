#pragma once
// A logged-in client on the fake platform, fed whole frames through the pump.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/frames.h"

namespace orvl::test {

// The fields of a player profile (instruction 20) that the tests set.
struct ProfileSpec {
  int seat = 15;
  std::string account;
  std::string name;
  std::string face = "m1";
  int sex = 0;
  std::uint64_t coins = 0;
  std::string title;
  std::string tag;
  bool ready = false;
  std::uint32_t wealth = 0;
};

inline FrameOf Profile(const ProfileSpec& p) {
  return FrameOf(20)
      .Seat(p.seat)
      .Gbk(16, p.name, 32)
      .Latin1(48, p.face, 16)
      .Byte(64, static_cast<std::uint8_t>(p.sex))
      .LE(96, 8, p.coins)
      .Gbk(112, p.title, 16)
      .Latin1(168, p.account, 16)
      .Gbk(184, p.tag, 24)
      .Byte(208, p.ready ? 1 : 0)
      .LE(234, 4, p.wealth);
}

class ProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  void Start(const std::string& account = "L") {
    t.StartConnected(TestClient::PlayerLine(account));
    t.Ticks(4);  // the login frame goes out
    t.fake.socket.raw.clear();
  }
  // One frame from the server, dispatched by the pump.
  void Feed(const wire::Frame& f) {
    t.Receive(f);
    t.Ticks(2);
  }
  void Login() {
    Feed(FrameOf(18).Value(3, 1).Value(1, 8));
    t.fake.socket.raw.clear();
  }
  // The four seat names by SeatIndex (instruction 3, seats 1, 2, 4, 8).
  void SeatNames(const std::array<std::string, 4>& names) {
    for (int k = 0; k < 4; ++k) Feed(FrameOf(3).Seat(1 << k).Latin1(16, names[k], 16));
  }
  // The players at the table without going through table entry: the local player at
  // `localSeat`, everybody named and with a nickname "nick<account>".
  void Seated(int localSeat, const std::array<std::string, 4>& byView) {
    auto& st = t->st;
    st.custom[0].seat = static_cast<std::uint8_t>(localSeat);
    for (std::size_t v = 0; v < 4; ++v) {
      st.custom[v].seat = static_cast<std::uint8_t>(st.SeatAtView(static_cast<int>(v)));
      st.custom[v].name = byView[v];
      st.userinfo[v].name = "nick" + byView[v];
      st.userinfo[v].account = byView[v];
    }
    st.OthersSeated = 3;
  }

  std::vector<wire::Frame> Sent(int number) {
    std::vector<wire::Frame> out;
    for (const auto& f : t.fake.socket.Frames())
      if (f[wire::off::kNumberLo] == number) out.push_back(f);
    return out;
  }
  const table::Element& Elem(const std::string& name) {
    auto id = t->scene.Find(name);
    EXPECT_NE(id, table::kNoElem) << name;
    return t->scene[id];
  }
  std::string StatusLine(int i) {
    const auto& lines = Elem("Sysmsg(" + std::to_string(i) + ")").lines;
    return lines.empty() ? std::string() : lines.back();
  }
  const table::Form& OtherExit() { return t->scene.form(t->frmOtherExit); }
  std::string OtherExitText() { return Elem("frmOtherExit.Label1").caption; }

  TestClient t;
};

}  // namespace orvl::test

#pragma once
// A seated, logged-in client fed the end-of-hand frames 9 and 17.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/protocol_fixture.h"
#include "state/ini_file.h"

namespace orvl::test {

// One player's settlement frame: items by number (item k sits at byte k + 14).
struct SettleSpec {
  std::map<int, int> items;
  std::int64_t handScore = 0;
  std::int64_t huTotal = 0;
  int base = 10;
  int currency = 1;
  int feePercent = 5;
};

inline std::uint64_t Magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

class ResultsTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    Login();
    // Local seat 1: ViewSeat 1 is seat 8, 2 is seat 4, 3 is seat 2.
    Seated(1, {"L", "R", "M", "Q"});
    for (std::size_t v = 0; v < 4; ++v) {
      t->st.userinfo[v].coins = 1000;
      t->st.userinfo[v].points = 500;
    }
    t->st.juNum = 1;
  }

  int SeatOf(int view) { return t->st.SeatAtView(view); }

  void HandResults(const std::array<std::int64_t, 4>& byView, const std::string& fee = "服务费") {
    for (int v = 0; v < 4; ++v) {
      const std::int64_t r = byView[static_cast<std::size_t>(v)];
      Feed(FrameOf(9)
               .Seat(SeatOf(v))
               .Value(1, r > 0 ? 1 : 0)
               .LE(16, 8, Magnitude(r))
               .Gbk(27, r > 0 ? fee : "", 20));
    }
  }

  static wire::Frame SettlementFrame(int seat, const SettleSpec& s) {
    FrameOf f(17);
    f.Seat(seat).Value(1, s.base).Value(3, s.currency);
    for (const auto& [k, v] : s.items) f.Byte(static_cast<std::size_t>(k) + 14, static_cast<std::uint8_t>(v));
    f.LE(36, 8, Magnitude(s.handScore)).LE(78, 8, Magnitude(s.huTotal));
    if (s.handScore < 0) f.Byte(44, 2);
    f.Byte(86, static_cast<std::uint8_t>(s.feePercent));
    return f;
  }

  void Settlements(const std::array<SettleSpec, 4>& byView) {
    for (int v = 0; v < 4; ++v) Feed(SettlementFrame(SeatOf(v), byView[static_cast<std::size_t>(v)]));
  }

  // A whole hand: results from the hand scores, then the settlement frames.
  void Hand(int winner, const std::array<SettleSpec, 4>& byView) {
    t->hand.WinnerSeat = winner;
    HandResults({byView[0].handScore, byView[1].handScore, byView[2].handScore, byView[3].handScore});
    Settlements(byView);
  }

  // The way the server plays a hand out: the table's wealth multiple on the own profile
  // (0: none), the hand start with its dice and doubling flag, the win announced, then the
  // results and the settlement.
  void PlayedHand(int wealth, const std::array<int, 4>& dice, bool doubling, int winner,
                  const std::array<SettleSpec, 4>& byView) {
    Feed(Profile({.seat = SeatOf(0), .wealth = static_cast<std::uint32_t>(wealth)}));
    Feed(FrameOf(4).Seat(SeatOf(0)).Values(dice[0], dice[1], dice[2], dice[3]).Byte(18, doubling ? 1 : 0));
    Feed(FrameOf(7).Seat(SeatOf(winner)).Value(0, 128));
    HandResults({byView[0].handScore, byView[1].handScore, byView[2].handScore, byView[3].handScore});
    Settlements(byView);
  }
  // The lines of list i of hand n as the records file keeps them, without the "@" wrapping.
  std::vector<std::string> Recorded(int n, int list) {
    IniFile ini;
    ini.INIFileName = t->ProgramFile("info.qm");
    const std::string section = "juNum:" + std::to_string(n);
    const std::string key = "count( " + std::to_string(list) + " )";
    std::vector<std::string> out;
    const long long lines = ParseNumber(ini.GetIniKey(section, key));
    for (long long j = 0; j < lines; ++j) {
      std::string line = ini.GetIniKey(section, key + "( " + std::to_string(j) + " )");
      std::erase(line, '@');
      out.push_back(line);
    }
    return out;
  }

  const std::vector<std::string>& Sheet(int list) {
    return Elem("frmScore.State(" + std::to_string(list) + ")").lines;
  }
  bool Has(int list, const std::string& line) {
    const auto& l = Sheet(list);
    return std::find(l.begin(), l.end(), line) != l.end();
  }
  const table::Form& ScoreForm() { return t->scene.form(t->results.score.form); }
  const table::Form& HeroForm() { return t->scene.form(t->results.hero.form); }
};

}  // namespace orvl::test

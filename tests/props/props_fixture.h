#pragma once
// A seated client whose props plug-in is a scripted object the test keeps a pointer to.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <tuple>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/results_fixture.h"

namespace orvl::test {

// A plug-in whose answers the test sets; every call is logged by name, and a member named in
// `throws` throws.
class ScriptedVarnel : public Varnel {
 public:
  bool Initdll(const std::string& login, const std::string& ticket, const std::string& kind,
               std::uintptr_t, const std::string& game, int scale, int) override {
    Call("Initdll");
    initArgs = {login, ticket, kind, game, std::to_string(scale)};
    return initOk;
  }
  bool GetBaoInfo(BoxInfo& out) override {
    Call("GetBaoInfo");
    out = boxes;
    return withBoxes;
  }
  bool SetUserinfo(const std::string& nick, const std::string&, int, int view, bool, int,
                   const std::string&, const std::string&) override {
    Call("SetUserinfo");
    users.push_back(view);
    return userOk;
  }
  void ClearUser(int) override { Call("ClearUser"); }
  void Ainit(const std::string&) override { Call("Ainit"); }
  void Rec_MSG(const std::array<std::uint8_t, 272>& f) override {
    Call("Rec_MSG");
    received.push_back(f[wire::off::kNumberLo]);
  }
  void rec_state(int, bool, int) override { Call("rec_state"); }
  int CheckSendBuff() override {
    Call("CheckSendBuff");
    return static_cast<int>(items.size());
  }
  bool GetSendBuff(SendItem& out) override {
    Call("GetSendBuff");
    if (items.empty()) return false;
    out = items.front();
    items.pop_front();
    return true;
  }
  int GetScoreInfo(ScoreInfo& out) override {
    Call("GetScoreInfo");
    out = score;
    return scoreAnswer;
  }
  void InitShowEnd() override { Call("InitShowEnd"); }
  void InitShowNext(bool first) override { Call(first ? "InitShowNext(true)" : "InitShowNext(false)"); }
  void ShowGif(int, bool opening) override { Call(opening ? "ShowGif(open)" : "ShowGif(end)"); }
  void SetKeyDown(int) override { Call("SetKeyDown"); }
  void setbankstate(int state) override { Call("setbankstate(" + std::to_string(state) + ")"); }
  bool ShowQmVideo(int seat, bool entering, int) override {
    Call("ShowQmVideo(" + std::to_string(seat) + (entering ? ",in)" : ",out)"));
    return qmAnswer;
  }
  void FixBuffPos() override { Call("FixBuffPos"); }
  void UpdataMyProp(bool) override { Call("UpdataMyProp"); }
  void InitExit(int) override { Call("InitExit"); }

  int Count(const std::string& name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
  }

  bool initOk = true, withBoxes = false, userOk = true, qmAnswer = true;
  BoxInfo boxes;
  std::deque<SendItem> items;
  ScoreInfo score;
  int scoreAnswer = 1;
  std::string throws;
  std::vector<std::string> calls, initArgs;
  // Outlives the object, for plug-ins the client drops.
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  std::vector<int> users, received;

 private:
  void Call(const std::string& name) {
    calls.push_back(name);
    log->push_back(name);
    if (!throws.empty() && name.rfind(throws, 0) == 0) throw std::runtime_error(name + " failed");
  }
};

// Three rows of five boxes, a count-up of 20 frames of 50 ms.
inline BoxInfo TestBoxes() {
  BoxInfo b;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 5; ++k) b.boxes.push_back({100 + 80 * k, 200 + 90 * r});
  b.centre = {400, 300};
  b.seatTargets = {PropsPoint{400, 600}, PropsPoint{700, 300}, PropsPoint{400, 60}, PropsPoint{60, 300}};
  b.label = {400, 420};
  b.frameIntervalMs = 50;
  b.frameCount = 20;
  b.closedPicture = "box_closed";
  b.openPicture = "box_open";
  b.closedW = b.closedH = 60;
  b.openW = b.openH = 80;
  return b;
}

class PropsTest : public ResultsTest {
 protected:
  // Loads a plug-in the test set up in `v` (kept by the client; `plug` points at it).
  void Load(std::unique_ptr<ScriptedVarnel> v = std::make_unique<ScriptedVarnel>()) {
    plug = v.get();
    log = v->log;
    auto holder = std::make_shared<std::unique_ptr<ScriptedVarnel>>(std::move(v));
    t.fake.props.files = true;
    t.fake.props.make = [holder]() -> std::unique_ptr<Varnel> { return std::move(*holder); };
    t->props.Enable();
    t->scene.MarkDirty();
  }
  std::unique_ptr<ScriptedVarnel> WithBoxes() {
    auto v = std::make_unique<ScriptedVarnel>();
    v->withBoxes = true;
    v->boxes = TestBoxes();
    return v;
  }
  // The rewards the plug-in gives after a hand, by view seat: amount, name, reward lines.
  void Rewards(const std::array<std::tuple<std::int64_t, std::string, std::string>, 4>& r) {
    plug->score = {};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto& [amount, name, lines] = r[i];
      plug->score.amounts.push_back(amount);
      plug->score.lines.push_back(lines);
      plug->score.perSeat[i] = {name, lines};
    }
  }
  // A won hand with the props message 46 first (the server sends it before the sheet).
  void PropsHand() {
    Feed(FrameOf(46));
    Hand(0, {SettleSpec{.handScore = 10, .huTotal = 1}, SettleSpec{.handScore = -10}, SettleSpec{},
             SettleSpec{}});
  }
  bool SheetShown() { return ScoreForm().visible; }
  std::string LabelText() { return Elem("PropsLabel").caption; }

  ScriptedVarnel* plug = nullptr;
  std::shared_ptr<std::vector<std::string>> log;
};

}  // namespace orvl::test

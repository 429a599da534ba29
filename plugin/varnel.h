#pragma once
// The props plug-in's interface: the client creates one object through the exported
// factory and calls these members; out parameters become result structs. The plug-in is
// built with the same compiler and standard library as the client.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

struct PropsPoint {
  int x = 0, y = 0;
};

// The treasure boxes: one point per box image (rows of five), where they fly to and from,
// the count-up's label point and pace, and the two pictures by name.
struct BoxInfo {
  std::vector<PropsPoint> boxes;
  PropsPoint centre;
  std::array<PropsPoint, 4> seatTargets{};
  PropsPoint label;
  int frameIntervalMs = 0, frameCount = 0;
  std::string closedPicture, openPicture;
  int closedW = 0, closedH = 0, openW = 0, openH = 0;
};

// One outgoing item. Kind 0 a notice (text); 1 a label (text, labelRect = width, height,
// left, top; labelStyle = timer interval ms, ticks shown, font size, colour as 0xBBGGRR,
// alignment 0 left 1 right 2 centre); 2 a frame for the server; 3 a whisper to view seat n;
// 4 a key press n; 5 the information card of view seat n. n is `number`.
struct SendItem {
  std::string picture;
  std::string text;
  std::array<std::uint8_t, 272> frame{};
  std::size_t frameSize = 272;
  int kind = 0;
  int number = 0;
  std::vector<int> labelRect;
  std::vector<int> labelStyle;
};

// After a hand: per view seat the reward text ("|" between lines) and its amount, and the
// count-up's display name and reward lines.
struct ScoreInfo {
  std::vector<std::string> lines;
  std::vector<std::int64_t> amounts;
  std::array<std::array<std::string, 2>, 4> perSeat;
};

class Varnel {
 public:
  virtual ~Varnel() = default;
  virtual bool Initdll(const std::string& loginName, const std::string& ticket,
                       const std::string& kind, std::uintptr_t window, const std::string& game,
                       int screenScale, int propsArg) = 0;
  virtual bool GetBaoInfo(BoxInfo& out) = 0;
  virtual bool SetUserinfo(const std::string& nickname, const std::string& account, int seatBit,
                           int viewSeat, bool credit, int sex, const std::string& tag,
                           const std::string& avatar) = 0;
  virtual void ClearUser(int viewSeat) = 0;
  virtual void Ainit(const std::string& file) = 0;
  virtual void Rec_MSG(const std::array<std::uint8_t, 272>& frame) = 0;
  virtual void rec_state(int kind, bool flag, int seat = 0) = 0;
  virtual int CheckSendBuff() = 0;
  virtual bool GetSendBuff(SendItem& out) = 0;
  virtual int GetScoreInfo(ScoreInfo& out) = 0;
  virtual void InitShowEnd() = 0;
  virtual void InitShowNext(bool newHand) = 0;
  virtual void ShowGif(int what, bool opening) = 0;
  virtual void SetKeyDown(int key) = 0;
  virtual void setbankstate(int state) = 0;
  virtual bool ShowQmVideo(int viewSeat, bool enter, int reserved) = 0;
  virtual void FixBuffPos() = 0;
  virtual void UpdataMyProp(bool stay) = 0;
  virtual void InitExit(int code) = 0;
};

}  // namespace orvl

// The one exported function of the plug-in's library.
extern "C" orvl::Varnel* orvl_create_varnel();

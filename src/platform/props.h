#pragma once
// The outside props plug-in (items, bank, treasure boxes), late-bound through this
// abstract class. Out parameters become result structs.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvl {

struct PropsPoint {
  int x = 0, y = 0;
};

struct BoxInfo {
  std::vector<PropsPoint> boxes;
  PropsPoint centre;
  std::array<PropsPoint, 4> seatTargets{};
  PropsPoint label;
  int frameIntervalMs = 0, frameCount = 0;
  std::string closedPicture, openPicture;
  int closedW = 0, closedH = 0, openW = 0, openH = 0;
};

struct SendItem {
  std::string picture;
  std::string text;
  std::array<std::uint8_t, 272> frame{};
  int kind = 0;  // 0..5
  int labelX = 0, labelY = 0, labelW = 0, labelH = 0;
  int labelStyle = 0;
};

struct ScoreInfo {
  std::vector<std::string> lines;
  std::vector<std::int64_t> amounts;
  std::array<std::array<std::string, 2>, 4> perSeat{};  // display name, reward lines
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

// Finds and creates the plug-in object from the plug-in folder.
class PropsLoader {
 public:
  virtual ~PropsLoader() = default;
  // The plug-in's files are present (stands in for registering them).
  virtual bool FilesPresent() = 0;
  // Null when the plug-in cannot be created.
  virtual std::unique_ptr<Varnel> Create() = 0;
};

}  // namespace orvl

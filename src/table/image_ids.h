#pragma once
// The pictures the table changes at run time, known by resource id only, and the tables
// that turn a logical index (a button, a tile sprite, a die face) into such an id.
#include <string_view>
#include <vector>

namespace orvl::table {

struct PictureSize {
  int w = 0, h = 0;
  bool operator==(const PictureSize&) const = default;
};

// True for the ids the image store can produce: 101..875 without the unused gaps and
// without 123..125 and 411..417, which nothing shows.
bool ResourceExists(int id);
// The picture's own size in pixels; {0, 0} when the id does not exist.
PictureSize ResourceSize(int id);
// Every id that exists, ascending.
const std::vector<int>& ResourceIdList();

// Portrait entry of TouIds for a face code: "m"/"w" and a number of one or two digits.
// A number above 10 (or a malformed one) falls back to the first portrait of that sex.
int PortraitIndex(std::string_view face);

inline constexpr int kTileSprites = 182;
inline constexpr int kBankNormal = 450;
inline constexpr int kBankLit = 451;

struct ImageIds {
  std::vector<int> AnNiuIds, TileIds, OperationIds, DiceIds, WordsIds, TouIds,
      DialogButtonIds, ZhiNanIds, FollowIds, VideoFrameIds, VideoIconIds, SeziIds;

  // Fills every table; the scale only changes the button bar pictures.
  void Fill(double tableScale);
  // Entry i of a table, or 0 (no picture) when i is out of range.
  static int At(const std::vector<int>& table, int i);
};

// Sprite index of a tile face seen from view 0..4, or -1 for a code that is no tile.
int FaceSprite(int view, int tileCode);

}  // namespace orvl::table

/*
 * Maps resource ids to picture sizes and fills the tables that turn an index into an id.
 * ResourceSize handles the blocks whose sizes are computed (tumbling frames, words, tile sprites,
 * frames 870..875) before it searches the fixed ranges. An id exists when its width is above 0,
 * and ResourceIdList scans 101..875 once to collect those ids. FaceSprite and the TileIds table
 * share one sprite numbering, with 36 sprites per view.
 */
#include "table/image_ids.h"

#include <algorithm>
#include <array>

#include "wire/tilecode.h"

namespace orvl::table {
namespace {

struct Range {
  int first, last;
  PictureSize size;
};

// Sizes of the pictures as the image store draws them (shell/art/image_store.cpp keeps
// the same list); the tile sprites and tumbling frames are worked out below.
constexpr std::array<Range, 20> kRanges{{
    {101, 102, {48, 30}},  {103, 120, {55, 31}},  {126, 129, {77, 77}},
    {130, 133, {70, 29}},  {134, 137, {64, 26}},  {141, 155, {50, 71}},
    {161, 166, {50, 56}},  {191, 200, {85, 90}},  {381, 398, {43, 24}},
    {401, 410, {85, 90}},  {418, 418, {131, 102}}, {419, 419, {129, 100}},
    {420, 420, {131, 102}}, {450, 451, {55, 31}}, {501, 502, {59, 46}},
    {600, 605, {24, 24}},  {850, 861, {17, 16}},  {862, 864, {16, 14}},
    {870, 872, {175, 138}}, {873, 875, {137, 108}},
}};

constexpr std::array<int, 10> kTumble{45, 48, 52, 56, 58, 55, 51, 47, 46, 50};
constexpr std::array<PictureSize, 8> kWords{
    {{56, 56}, {56, 56}, {56, 56}, {84, 42}, {84, 27}, {84, 27}, {84, 42}, {56, 56}}};
constexpr std::array<PictureSize, 6> kFrames{
    {{175, 138}, {276, 215}, {434, 341}, {137, 108}, {216, 168}, {339, 266}}};

// Face, standing back and lying back sizes of each view.
constexpr std::array<std::array<PictureSize, 3>, 5> kTileSizes{{
    {{{50, 58}, {50, 77}, {38, 56}}},
    {{{59, 46}, {33, 66}, {50, 44}}},
    {{{34, 37}, {34, 50}, {33, 37}}},
    {{{59, 46}, {34, 66}, {50, 44}}},
    {{{50, 77}, {50, 77}, {38, 56}}},
}};

// Each view has 36 sprites: k 7 takes the standing back size, k 8 the lying back size and the rest
// the face size. Sprite 79 is view 2 with k 7, which gives {34, 50}.
PictureSize TileSize(int sprite) {
  const auto& v = kTileSizes[static_cast<std::size_t>(sprite / 36)];
  const int k = sprite % 36;
  return k == 7 ? v[1] : k == 8 ? v[2] : v[0];
}

}  // namespace

PictureSize ResourceSize(int id) {
  if (id >= 167 && id <= 176) {
    // For example, id 169 reads kTumble[2] and gives a 52 by 52 square.
    const int s = kTumble[static_cast<std::size_t>(id - 167)];
    return {s, s};
  }
  if (id >= 183 && id <= 190) return kWords[static_cast<std::size_t>(id - 183)];
  if (id >= 201 && id <= 380) return TileSize(id - 201);
  if (id >= 870 && id <= 875) return kFrames[static_cast<std::size_t>(id - 870)];
  // The computed blocks above are checked first, so they take precedence over any range that
  // overlaps them.
  for (const auto& r : kRanges)
    if (id >= r.first && id <= r.last) return r.size;
  return {};
}

bool ResourceExists(int id) { return ResourceSize(id).w > 0; }

const std::vector<int>& ResourceIdList() {
  // Built on the first call and kept for the rest of the program.
  static const std::vector<int> ids = [] {
    std::vector<int> v;
    for (int id = 101; id <= 875; ++id)
      if (ResourceExists(id)) v.push_back(id);
    return v;
  }();
  return ids;
}

int PortraitIndex(std::string_view face) {
  // The first character only sets the sex, and any first character other than 'w' counts as male.
  // "w3" gives 10 + 2 = 12, while "m12", "m0" and "m" all give 0.
  const int female = !face.empty() && face[0] == 'w' ? 10 : 0;
  const auto digits = face.substr(face.empty() ? 0 : 1);
  if (digits.empty() || digits.size() > 2 ||
      !std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return female;
  int n = 0;
  for (char ch : digits) n = n * 10 + (ch - '0');
  const int index = n - 1;
  return female + (index < 0 || index > 9 ? 0 : index);
}

void ImageIds::Fill(double tableScale) {
  auto fill = [](std::vector<int>& t, int n, auto id) {
    t.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = id(i);
  };
  // Any scale other than exactly 1.0 counts as small: entries 0 and 1 stay 101 and 102, and the
  // rest use 381..398, so entry 5 is 384 instead of 106.
  const bool small = tableScale != 1.0;
  fill(AnNiuIds, 20, [&](int i) { return i < 2 || !small ? 101 + i : 379 + i; });
  // Sprites 0..179 are ids 201..380, and the last two are 501 and 502.
  fill(TileIds, kTileSprites, [](int i) { return i < 180 ? 201 + i : 501 + (i - 180); });
  fill(OperationIds, 18, [](int i) { return 141 + i; });
  fill(DiceIds, 16, [](int i) { return 161 + i; });
  fill(WordsIds, 8, [](int i) { return 183 + i; });
  fill(TouIds, 20, [](int i) { return i < 10 ? 191 + i : 391 + i; });
  fill(DialogButtonIds, 8, [](int i) { return 130 + i; });
  fill(ZhiNanIds, 4, [](int i) { return 126 + i; });
  fill(FollowIds, 3, [](int i) { return 418 + i; });
  fill(VideoFrameIds, 6, [](int i) { return 870 + i; });
  fill(VideoIconIds, 13, [](int i) { return 850 + i; });
  fill(SeziIds, 6, [](int i) { return 600 + i; });
}

int ImageIds::At(const std::vector<int>& table, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)]
                                                              : 0;
}

int FaceSprite(int view, int tileCode) {
  const auto t = static_cast<TileCode>(tileCode & 0xFF);
  if (view < 0 || view > 4 || !IsValidTile(t)) return -1;
  // The low byte of the code is the tile; view 1, suit 2, rank 5 gives 36 + 18 + 4 = 58.
  return 36 * view + 9 * SuitIndex(t) + RankOf(t) - 1;
}

}  // namespace orvl::table

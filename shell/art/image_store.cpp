/*
 * Draws pictures on demand by numeric id and keeps each one until the scale changes. A fixed table
 * gives every known id its size, and Ids lists those ids in ascending order. Image sends an id
 * through Generate, which chooses a painter by id range, and stores the result in a vector indexed
 * by id minus kFirstId. The two table backgrounds can be drawn ahead on a worker thread by
 * PrepareBackground and are collected by TableBackground, while named pieces have their own cache.
 * SetScale empties the caches, so the next lookup draws again; tile sprites come from a TileArt
 * made on first use and released by ReleaseTileset.
 */
#include "image_store.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QBuffer>
#include <algorithm>
#include <map>
#include <system_error>

#include "paint_util.h"
#include "pictures.h"
#include "tile_art.h"

namespace orvl::art {
namespace {

// Ids 201..380 are tile sprites 0..179.
constexpr int kTileBase = 201;

// Id ranges do not overlap here, so each id gets exactly one size.
std::map<int, QSize> BuildSizes() {
  std::map<int, QSize> s;
  auto range = [&](int first, int last, QSize size) {
    for (int id = first; id <= last; ++id) s[id] = size;
  };
  range(101, 102, {48, 30});
  range(103, 120, {55, 31});
  range(126, 129, {77, 77});
  range(130, 133, {70, 29});
  range(134, 137, {64, 26});
  range(141, 155, {50, 71});
  range(161, 166, {50, 56});
  // Tumbling frames swell and shrink as the die turns over.
  const int tumble[10] = {45, 48, 52, 56, 58, 55, 51, 47, 46, 50};
  // Ids 167..176, one square size per tumbling frame.
  for (int i = 0; i < 10; ++i) s[167 + i] = {tumble[i], tumble[i]};
  // chi, peng, gang, concealed gang, Green-dragon gang, wild-tile gang, open gang, hu
  const QSize words[8] = {{56, 56}, {56, 56}, {56, 56}, {84, 42}, {84, 27}, {84, 27}, {84, 42}, {56, 56}};
  for (int i = 0; i < 8; ++i) s[183 + i] = words[i];
  range(191, 200, {85, 90});
  // Tile sizes come from the tile art for each sprite index, not from a fixed value.
  for (int i = 0; i < 180; ++i) s[kTileBase + i] = TileSpriteSize(i);
  range(381, 398, {43, 24});
  range(401, 410, {85, 90});
  s[418] = {131, 102};
  s[419] = {129, 100};
  s[420] = {131, 102};
  range(450, 451, {55, 31});
  range(501, 502, {59, 46});
  range(600, 605, {24, 24});
  range(850, 861, {17, 16});
  range(862, 864, {16, 14});
  const QSize frames[6] = {{175, 138}, {276, 215}, {434, 341}, {137, 108}, {216, 168}, {339, 266}};
  for (int i = 0; i < 6; ++i) s[870 + i] = frames[i];
  return s;
}

// The function-local static is built once on first use, with thread-safe initialisation.
const std::map<int, QSize>& Sizes() {
  static const std::map<int, QSize> sizes = BuildSizes();
  return sizes;
}

// The video window backgrounds travel as JPEG; keep their look (and the
// decoder path) the same by passing them through the codec once.
QImage AsJpeg(const QImage& img) {
  // The image is encoded into memory at quality 90 and read back. If decoding fails, the result is
  // still opaque RGB32, like a decoded JPEG. The device pixel ratio is copied over, because a
  // decoded image does not carry it.
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", 90);
  QImage out;
  if (!out.loadFromData(bytes, "JPEG")) return img.convertToFormat(QImage::Format_RGB32);
  out.setDevicePixelRatio(img.devicePixelRatio());
  return out;
}

// The main window's own frame keeps its size at any table scale.
bool FramePiece(Piece piece) {
  // This relies on enum order: every frame piece lies between WindowSkin and AppIcon, the first
  // eight names in PieceName.
  return piece >= Piece::WindowSkin && piece <= Piece::AppIcon;
}

}  // namespace

QString PieceName(Piece piece) {
  static const char* const kNames[] = {
      "window_skin",       "close_normal",      "close_lit",         "close_pressed",     "minimise_normal",
      "minimise_lit",      "minimise_pressed",  "app_icon",          "exit_dialog",       "game_over_dialog",
      "score_window",      "hero_window",       "info_window",       "chat_window",       "phrase_window",
      "settings_dialog",   "settings_caption0", "settings_caption1", "settings_caption2", "settings_caption3",
      "settings_caption4", "board_close",       "board_close_lit",   "video_close",       "video_enlarge",
      "video_shrink",      "wild_tile_box",     "clock",             "video_box",         "ad_frame",
      "location_strip",    "phrase_button1",    "phrase_button2",    "dice_multiple",     "wealth_multiple",
      "dealer_marker",     "claim_bubble",      "shuffle_banner",    "ready_mark",        "chat_button",
      "chat_button_lit",   "box_closed",        "box_open"};
  // Keeps the name table the same length as the enum, so a new Piece without a name fails to
  // compile.
  static_assert(std::size(kNames) == size_t(Piece::Count_));
  const int i = int(piece);
  return i >= 0 && i < int(Piece::Count_) ? QString::fromLatin1(kNames[i]) : QString();
}

// A linear search over every piece. A null piece pointer still gives the yes or no answer.
bool PieceFromName(const QString& name, Piece* piece) {
  for (int i = 0; i < int(Piece::Count_); ++i) {
    if (PieceName(Piece(i)) == name) {
      if (piece) *piece = Piece(i);
      return true;
    }
  }
  return false;
}

namespace {
// An image that was painted on keeps its raster paint engine, with the engine's scratch
// buffers, for as long as it lives; the kept copy has none.
QImage Kept(const QImage& painted) { return painted.isNull() ? painted : painted.copy(); }
// The table surface has no transparency: kept at three bytes a pixel, a quarter less.
QImage KeptOpaque(const QImage& painted) { return painted.convertToFormat(QImage::Format_RGB888); }
}  // namespace

// cache_ holds one slot per id across the whole span, so Image indexes it directly; pieces_ holds
// one slot per Piece.
ImageStore::ImageStore(QString tilesetPath)
    : tilesetPath_(std::move(tilesetPath)), cache_(kLastId - kFirstId + 1), pieces_(int(Piece::Count_)) {}
ImageStore::~ImageStore() = default;

QString ImageStore::DefaultTilesetPath() {
  return QStringLiteral("/usr/share/kmahjongglib/tilesets/default.svgz");
}

// Ascending, because std::map iterates in key order.
const std::vector<int>& ImageStore::Ids() {
  static const std::vector<int> ids = [] {
    std::vector<int> v;
    for (const auto& [id, size] : Sizes()) v.push_back(id);
    return v;
  }();
  return ids;
}

bool ImageStore::Has(int id) const { return Sizes().count(id) != 0; }

QSize ImageStore::Size(int id) const {
  const auto it = Sizes().find(id);
  return it == Sizes().end() ? QSize() : it->second;
}

TileArt& ImageStore::Tiles() {
  if (!tiles_) tiles_ = std::make_unique<TileArt>(tilesetPath_);
  return *tiles_;
}

bool ImageStore::UsesTileset() { return Tiles().UsesTileset(); }

void ImageStore::ReleaseTileset() {
  // Returns early if no TileArt was made or Release reports nothing freed.
  if (!tiles_ || !tiles_->Release()) return;
#ifdef __GLIBC__
  // The document is thousands of small blocks among the pictures'; without a trim the
  // pages they leave stay with the process.
  malloc_trim(0);
#endif
}

// The returned reference points into the cache: it stays valid, but SetScale later empties it. An
// id inside the span but absent from the size table is never drawn and keeps its null slot.
const QImage& ImageStore::Image(int id) {
  if (id < kFirstId || id > kLastId) return null_;
  QImage& slot = cache_[id - kFirstId];
  if (slot.isNull() && Has(id)) {
    const RenderScale at(scale_);
    slot = Kept(Generate(id));
  }
  return slot;
}

// Only ids with a size reach here. For example, id 108 gives bar button 1 + 5/2 = 3, lit because 5
// % 2 = 1; id 145 gives action 1 in state 1; id 163 gives die face 3.
QImage ImageStore::Generate(int id) {
  const QSize size = Size(id);
  QImage img;
  if (id <= 102) {
    img = BarButton(0, id == 102, size);
  } else if (id <= 120) {
    img = BarButton(1 + (id - 103) / 2, (id - 103) % 2 == 1, size);
  } else if (id <= 129) {
    img = Compass(id - 126);
  } else if (id <= 137) {
    img = DialogButton(id - 130, size);
  } else if (id <= 155) {
    img = ActionButton((id - 141) / 3, (id - 141) % 3);
  } else if (id <= 166) {
    img = DieFace(id - 160);
  } else if (id <= 176) {
    img = TumblingDie(id - 167, size.width());
  } else if (id <= 190) {
    img = ClaimWord(id - 183, size);
  } else if (id <= 200) {
    img = Portrait(false, id - 190);
  } else if (id <= 380) {
    img = Tiles().Sprite(id - kTileBase);
  } else if (id <= 398) {
    // Small bar: chat onwards, in the same pairs as 103..120.
    img = BarButton(1 + (id - 381) / 2, (id - 381) % 2 == 1, size);
  } else if (id <= 410) {
    img = Portrait(true, id - 400);
  } else if (id <= 420) {
    img = FollowBubble(id - 417, size);
  } else if (id <= 451) {
    img = PropsStoreButton(id == 451);
  } else if (id <= 502) {
    // Ids 501–502 take sprites 180 and 181, past the 180 tile sprites.
    img = Tiles().Sprite(180 + id - 501);
  } else if (id <= 605) {
    // Ids 600..605 give small dice with 1..6 pips.
    img = SmallDie(id - 599);
  } else if (id <= 864) {
    img = VideoIcon(id, size);
  } else {
    const int i = id - 870;
    // Ids 870..872 are drawn at full size, and 873..875 at 0.78125.
    img = AsJpeg(VideoFrame(size, i < 3 ? 1.0 : 0.78125));
  }
  return img;
}

// Scales of zero or less are ignored. A new scale drops every picture except the frame pieces, and
// a new frame scale drops only the frame pieces. Setting the same value clears nothing.
void ImageStore::SetScale(qreal scale, qreal frameScale) {
  if (scale <= 0 || frameScale <= 0) return;
  if (scale != scale_) {
    scale_ = scale;
    // Destroying the std::async future blocks until its thread ends, so no old-scale result lands
    // after the reset.
    for (auto& job : drawing_) job = {};  // waits for a drawing of the old scale, then drops it
    for (auto& img : cache_) img = QImage();
    for (auto& img : background_) img = QImage();
    for (int i = 0; i < int(Piece::Count_); ++i)
      if (!FramePiece(Piece(i))) pieces_[i] = QImage();
  }
  if (frameScale != frameScale_) {
    frameScale_ = frameScale;
    for (int i = 0; i < int(Piece::Count_); ++i)
      if (FramePiece(Piece(i))) pieces_[i] = QImage();
  }
}

void ImageStore::PrepareBackground(bool small) {
  const int i = small ? 1 : 0;
  // Nothing is started if the picture is already drawn or a drawing is under way.
  if (!background_[i].isNull() || drawing_[i].valid()) return;
  // The scale is copied, so the thread uses the scale at the time of the call and never touches
  // the store.
  const qreal scale = scale_;
  try {
    drawing_[i] = std::async(std::launch::async, [small, scale] {
      const RenderScale at(scale);
      return KeptOpaque(art::TableBackground(small));
    });
  } catch (const std::system_error&) {
    // No thread to be had: TableBackground draws it when it is needed.
  }
}

const QImage& ImageStore::TableBackground(bool small) {
  QImage& slot = background_[small ? 1 : 0];
  // get() waits for the thread and leaves the future invalid, so a later call skips this step.
  if (auto& job = drawing_[small ? 1 : 0]; job.valid()) {
    try {
      slot = job.get();
    } catch (const std::exception&) {
      slot = QImage();  // drawn again below
    }
  }
  if (slot.isNull()) {
    const RenderScale at(scale_);
    slot = KeptOpaque(art::TableBackground(small));
  }
  return slot;
}

const QImage& ImageStore::PieceImage(Piece piece) {
  const int key = int(piece);
  if (key < 0 || key >= int(Piece::Count_)) return null_;
  QImage& slot = pieces_[key];
  if (slot.isNull()) {
    // Frame pieces use frameScale_ and everything else uses scale_, matching what SetScale clears.
    const RenderScale at(FramePiece(piece) ? frameScale_ : scale_);
    slot = Kept(DesignPiece(piece));
  }
  return slot;
}

const QImage& ImageStore::PieceImage(const QString& name) {
  Piece piece;
  return PieceFromName(name, &piece) ? PieceImage(piece) : null_;
}

}  // namespace orvl::art

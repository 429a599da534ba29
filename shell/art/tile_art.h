// Tile pictures: our own tile bodies in the five table views, with faces
// taken from a KDE mahjongg tileset SVG or, when that file is missing,
// drawn from text glyphs.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace orvl::art {

inline constexpr int kTileSprites = 182;  // 5 views x 36, plus the two slanted backs

// Size of the picture for sprite index 0..181 (invalid index: empty size).
QSize TileSpriteSize(int sprite);

class TileArt {
 public:
  // An empty or unreadable path selects the glyph faces.
  explicit TileArt(const QString& tilesetPath);
  ~TileArt();
  TileArt(const TileArt&) = delete;
  TileArt& operator=(const TileArt&) = delete;

  bool UsesTileset() const { return usable_; }

  // Drops the parsed tileset; the next face reads the file again. The parsed document is
  // most of what tile faces cost in memory, and a table needs new faces only now and then.
  // True when there was one to drop.
  bool Release();

  // Picture of sprite index 0..181; null image for anything else.
  QImage Sprite(int sprite) const;

  // An upright face (no body) of suit index 0..3 and rank 1..9, for tests
  // and the wild-tile box.
  QImage Face(int suit, int rank, QSize size) const;

 private:
  void PaintFace(class QPainter& p, int suit, int rank, const class QRectF& r) const;
  // The tileset, read again when it was released; null when that fails.
  QSvgRenderer* Svg() const;
  QString path_;
  bool usable_ = false;
  mutable std::unique_ptr<QSvgRenderer> svg_;
  // Some tilesets leave the White dragon blank; we frame it so it reads as a tile.
  bool whiteBlank_ = false;
};

}  // namespace orvl::art

// The client's pictures by resource id, generated on first use.
//
// Every picture the table changes at run time has a numeric id (101..875);
// the core only ever names ids. The store draws each picture the first time
// it is asked for and keeps it, so later requests are a hash lookup. Tile
// faces come from a KDE mahjongg tileset SVG when one is installed, else from
// text glyphs. The fixed pictures of the window designs (table backgrounds,
// window skin, dialog backgrounds, design-time pictures of the table) are
// separate pieces.
//
// GUI thread only: painting text needs the application's font database (the table
// background alone may be drawn on a thread of its own, see PrepareBackground).
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <future>
#include <memory>
#include <vector>

namespace orvl::art {

class TileArt;

// Fixed pictures of the window designs.
enum class Piece {
  WindowSkin,        // 46 x 220 nine-piece source of the main window's frame
  CloseNormal,       // 16 x 16 caption buttons: ImgClose(1..3), ImgMin(1..3)
  CloseLit,
  ClosePressed,
  MinimiseNormal,
  MinimiseLit,
  MinimisePressed,
  AppIcon,           // 32 x 32, shown stretched to 16 x 16 in the caption
  ExitDialog,        // 320 x 180 frmExit ("退出")
  GameOverDialog,    // 320 x 180 frmOtherExit ("退出")
  ScoreWindow,       // 640 x 480 score board ("战绩板")
  HeroWindow,        // 655 x 454 hero board ("英雄榜")
  InfoWindow,        // 220 x 330 player information card
  ChatWindow,        // 315 x 182 chat history ("聊天")
  PhraseWindow,      // 315 x 182 quick phrases
  SettingsDialog,    // 230 x 370 sound settings
  SettingsCaption0,  // 110 x 30 row captions of the settings dialog, rows 0..4
  SettingsCaption1,
  SettingsCaption2,
  SettingsCaption3,
  SettingsCaption4,
  BoardClose,        // 20 x 20 close image of the boards
  BoardCloseLit,
  VideoClose,        // 15 x 16 icons of the enlarged video windows
  VideoEnlarge,
  VideoShrink,
  WildTileBox,       // 74 x 130 Quelm
  Clock,             // 81 x 38 Time_Img
  VideoBox,          // 126 x 105 ImgKuang
  AdFrame,           // 82 x 80 Bird
  LocationStrip,     // 394 x 39 imgLocation
  PhraseButton1,     // 57 x 13 imgword1
  PhraseButton2,     // 57 x 13 imgword2
  DiceMultiple,      // 48 x 32 imgBeishu
  WealthMultiple,    // 52 x 34 Imgwealth
  DealerMarker,      // 36 x 36 Host
  ClaimBubble,       // 81 x 81 Speak(0..2)
  ShuffleBanner,     // 185 x 35 ImgShuffle
  ReadyMark,         // 56 x 30 OK(v)
  ChatButton,        // 25 x 33 Lbchat, normal and blinking
  ChatButtonLit,
  BoxClosed,         // 60 x 54 the props plug-in's treasure box, closed
  BoxOpen,           // 80 x 72 and open, with its coins
  Count_
};

// Stable file-friendly name of a piece ("window_skin", "close_lit", ...);
// scene elements name their design picture with it.
QString PieceName(Piece piece);
// The piece of a name; false when no piece has that name.
bool PieceFromName(const QString& name, Piece* piece);

class ImageStore {
 public:
  // The tileset is read once, at the first tile picture; a missing or broken
  // file selects the glyph faces.
  explicit ImageStore(QString tilesetPath = DefaultTilesetPath());
  ~ImageStore();
  ImageStore(const ImageStore&) = delete;
  ImageStore& operator=(const ImageStore&) = delete;

  static QString DefaultTilesetPath();

  // Every id the client shows (the 333-picture set without 123-125 and
  // 411-417), ascending.
  static const std::vector<int>& Ids();

  bool Has(int id) const;
  // The picture of `id`; a null image when the id does not exist.
  const QImage& Image(int id);
  // The listed size of `id` (empty when the id does not exist), without drawing it.
  QSize Size(int id) const;

  // Pictures drawn from now on have `scale` device pixels per listed pixel (the
  // main window frame's pieces `frameScale`), so that they stay sharp where they
  // are shown larger; pictures of another scale are dropped. Their
  // device-independent size stays the listed one.
  void SetScale(qreal scale, qreal frameScale = 1);
  qreal Scale() const { return scale_; }

  // True when tile faces come from the tileset rather than glyphs.
  bool UsesTileset();
  // Drops the parsed tileset and hands the memory it took back to the system; the next new
  // tile picture reads it again (a few milliseconds). For after a batch of pictures.
  void ReleaseTileset();

  // Table surface: 1024 x 768, or the small-screen 804 x 604, without alpha (RGB888).
  const QImage& TableBackground(bool small);
  // Starts drawing that surface at the current scale on a thread of its own, so that the
  // window's other pieces are made meanwhile; TableBackground takes the result, waiting for
  // it if need be. The drawing touches nothing of the store.
  void PrepareBackground(bool small);
  bool BackgroundPending(bool small) const { return drawing_[small ? 1 : 0].valid(); }
  const QImage& PieceImage(Piece piece);
  // By piece name; a null image for an unknown name.
  const QImage& PieceImage(const QString& name);

 private:
  TileArt& Tiles();
  QImage Generate(int id);

  QString tilesetPath_;
  std::unique_ptr<TileArt> tiles_;
  // Indexed by id - kFirstId; a null entry is not drawn yet. Fixed-size
  // storage keeps returned references valid for the store's lifetime.
  static constexpr int kFirstId = 101, kLastId = 875;
  std::vector<QImage> cache_;
  std::vector<QImage> pieces_;
  QImage background_[2];
  std::future<QImage> drawing_[2];
  QImage null_;
  qreal scale_ = 1, frameScale_ = 1;
};

}  // namespace orvl::art

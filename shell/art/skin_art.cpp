// The window skin: the main window's frame, its caption buttons, and the
// backgrounds of the small windows.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "paint_util.h"
#include "pictures.h"

namespace orvl::art {

// TablePiece takes every piece that DesignPiece below does not draw itself.
QImage TablePiece(Piece piece);               // table_art.cpp
QImage VideoWindowIcon(int kind, bool lit);  // video_art.cpp

namespace {

// The caption colours are shared by the skin's caption strip and DialogFrame's title strip, so
// both match.
const QColor kCaptionTop(40, 110, 130);
const QColor kCaptionBottom(10, 46, 60);
const QColor kFrame(16, 50, 62);
const QColor kGold(226, 186, 96);
const QColor kGoldDark(140, 98, 30);

QImage WindowSkin() {
  // 46 x 220 laid out as the preview slices it: 8-pixel columns at x 0..8 and 38..46 around a
  // 30-pixel middle, a 20-pixel caption and an 8-pixel bottom.
  QImage img(46, 220, QImage::Format_ARGB32_Premultiplied);
  QPainter p;
  BeginPaint(p, img);
  // Antialiasing is off so the one-pixel lines land on whole pixels and stay crisp when slices are
  // stretched.
  p.setRenderHint(QPainter::Antialiasing, false);
  // Side and bottom borders: a dark frame with a light outer and a gold inner line.
  p.fillRect(QRect(0, 0, 46, 220), kFrame);
  // Across the left column: lighter at the outer edge, dark toward the inside.
  QLinearGradient side(0, 0, 8, 0);
  side.setColorAt(0, QColor(60, 120, 136));
  side.setColorAt(0.5, kFrame);
  side.setColorAt(1, QColor(8, 26, 34));
  p.fillRect(QRect(0, 20, 8, 200), side);
  QLinearGradient rside(38, 0, 46, 0);
  rside.setColorAt(0, QColor(8, 26, 34));
  rside.setColorAt(0.5, kFrame);
  rside.setColorAt(1, QColor(4, 16, 22));
  p.fillRect(QRect(38, 20, 8, 200), rside);
  QLinearGradient bottom(0, 212, 0, 220);
  bottom.setColorAt(0, QColor(8, 26, 34));
  bottom.setColorAt(0.5, kFrame);
  bottom.setColorAt(1, QColor(4, 16, 22));
  // Bottom corners and middle use one vertical gradient, so the three slices line up when
  // stretched.
  p.fillRect(QRect(8, 212, 30, 8), bottom);
  p.fillRect(QRect(0, 212, 8, 8), bottom);
  p.fillRect(QRect(38, 212, 8, 8), bottom);
  // Caption strip.
  QLinearGradient cap(0, 0, 0, 20);
  cap.setColorAt(0, kCaptionTop);
  cap.setColorAt(0.5, QColor(22, 80, 98));
  cap.setColorAt(1, kCaptionBottom);
  // Painted after the borders, the caption covers their top 20 rows.
  p.fillRect(QRect(0, 0, 46, 20), cap);
  p.setPen(QColor(120, 190, 200));
  p.drawLine(0, 0, 45, 0);
  p.setPen(kGold);
  // The gold inner line at x 6 and 39 stays inside the edge columns, and its horizontal parts run
  // through the middle slice, so stretching lengthens them without gaps.
  p.drawLine(6, 19, 39, 19);
  p.drawLine(6, 19, 6, 213);
  p.drawLine(39, 19, 39, 213);
  p.drawLine(6, 213, 39, 213);
  // Outer edge, light on the top-left, dark on the bottom-right.
  p.setPen(QColor(110, 170, 184));
  // Drawn last so the outer edge lies over both the caption and the borders.
  p.drawLine(0, 0, 0, 219);
  p.setPen(QColor(2, 10, 14));
  p.drawLine(45, 0, 45, 219);
  p.drawLine(0, 219, 45, 219);
  p.end();
  return img;
}

// Caption button: kind 0 close, 1 minimise; state 0 normal, 1 lit, 2 pressed.
QImage CaptionButton(int kind, int state) {
  QImage img = Blank(16, 16);
  QPainter p;
  BeginPaint(p, img);
  // The half-pixel inset puts the 1-pixel border on pixel centres.
  const QRectF r(0.5, 0.5, 15, 15);
  QColor top, bottom;
  if (kind == 0) {
    // state 0 uses the normal colours, 1 brighter ones, and any other value the darker pressed
    // ones.
    top = state == 0 ? QColor(200, 90, 70) : state == 1 ? QColor(255, 120, 90) : QColor(150, 30, 20);
    bottom = state == 0 ? QColor(130, 30, 20) : state == 1 ? QColor(210, 40, 20) : QColor(90, 10, 0);
  } else {
    top = state == 0 ? QColor(90, 160, 180) : state == 1 ? QColor(130, 210, 240) : QColor(30, 90, 110);
    bottom = state == 0 ? QColor(20, 80, 100) : state == 1 ? QColor(30, 130, 180) : QColor(10, 50, 66);
  }
  GlossyPanel(p, r, 3.5, top, bottom, QColor(4, 16, 22), 1);
  // Shifts the mark 0.7 right and down when pressed.
  const qreal o = state == 2 ? 0.7 : 0;  // a pressed button's mark sinks a little
  p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
  if (kind == 0) {
    p.drawLine(QPointF(5 + o, 5 + o), QPointF(11 + o, 11 + o));
    p.drawLine(QPointF(11 + o, 5 + o), QPointF(5 + o, 11 + o));
  } else {
    // The minimise mark is one bar at y 11 from x 4.5 to 11.5.
    p.drawLine(QPointF(4.5 + o, 11 + o), QPointF(11.5 + o, 11 + o));
  }
  p.end();
  return img;
}

QImage AppIcon() {
  QImage img = Blank(32, 32);
  QPainter p;
  BeginPaint(p, img);
  // A standing tile showing the red dragon.
  p.setPen(QPen(QColor(60, 60, 50), 1));
  p.setBrush(VGradient(QRectF(4, 1, 24, 30), QColor(60, 170, 100), QColor(20, 100, 56)));
  // The green back is drawn full height, then the ivory face from y 5.5 over it, leaving a 4-pixel
  // green band at the top.
  p.drawRoundedRect(QRectF(4.5, 1.5, 23, 29), 4, 4);
  p.setBrush(VGradient(QRectF(4, 5, 24, 26), QColor(255, 253, 244), QColor(230, 222, 200)));
  p.drawRoundedRect(QRectF(4.5, 5.5, 23, 25), 4, 4);
  TextStyle st;
  st.fill = QColor(200, 20, 20);
  st.maxPixelSize = 20;
  DrawCaption(p, QRectF(6, 7, 20, 22), QStringLiteral("中"), st);
  p.end();
  return img;
}

// Common dialog body: a framed dark panel with a caption strip.
void DialogFrame(QPainter& p, QSize size, const QString& title, qreal strip = 26) {
  const QRectF all(0, 0, size.width(), size.height());
  p.setPen(QPen(kGoldDark, 2));
  p.setBrush(VGradient(all, QColor(28, 70, 84), QColor(8, 28, 38)));
  p.drawRoundedRect(all.adjusted(1, 1, -1, -1), 10, 10);
  // Caption strip across the top.
  QPainterPath head;
  // strip is the title strip's height: 26 by default, 20 for the slim chat and phrase windows.
  head.addRoundedRect(QRectF(3, 3, size.width() - 6, strip), 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(VGradient(QRectF(3, 3, size.width() - 6, strip), kCaptionTop, kCaptionBottom));
  p.drawPath(head);
  p.setPen(QPen(kGold, 1));
  // The strip starts at y 3, so strip + 3 is its bottom edge; the gold line sits half a pixel
  // below it.
  p.drawLine(QPointF(8, strip + 3.5), QPointF(size.width() - 8, strip + 3.5));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 130), 1));
  p.drawRoundedRect(all.adjusted(4.5, 4.5, -4.5, -4.5), 8, 8);
  // Corner ornaments.
  p.setPen(QPen(kGold, 1.4));
  const qreal w = size.width(), h = size.height();
  // Ornaments go only on the two bottom corners: a stroke 8 up and one 8 inward (right on the left
  // corner, left on the right one).
  for (const QPointF& c : {QPointF(10, h - 10), QPointF(w - 10, h - 10)}) {
    p.drawLine(c + QPointF(c.x() < w / 2 ? 0 : 0, -8), c);
    p.drawLine(c, c + QPointF(c.x() < w / 2 ? 8 : -8, 0));
  }
  if (!title.isEmpty()) {
    TextStyle st;
    st.fill = QColor(255, 236, 170);
    st.outline = QColor(0, 20, 30);
    st.outlineWidth = 1.2;
    // Text is capped at 16 px and at strip - 8: 16 for a 26 strip, 12 for a 20 strip.
    st.maxPixelSize = qMin<qreal>(16, strip - 8);
    DrawCaption(p, QRectF(10, 3, size.width() - 20, strip), title, st);
  }
}

// A recessed area where a list sits.
void Well(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(0, 0, 0, 180), 1));
  p.setBrush(QColor(4, 14, 20, 200));
  p.drawRoundedRect(r, 4, 4);
  p.setPen(QPen(QColor(255, 255, 255, 36), 1));
  // A faint highlight half a pixel below the bottom edge, inset 4 each side, makes the well look
  // sunk.
  p.drawLine(r.bottomLeft() + QPointF(4, 0.5), r.bottomRight() + QPointF(-4, 0.5));
}

// Each dialog piece gets a size and title, then its own inner layout; any other piece yields a
// null image.
QImage Dialog(Piece piece) {
  QSize size;
  QString title;
  switch (piece) {
    case Piece::ExitDialog:
    // Both pieces share size, title and contents, so they come out the same.
    case Piece::GameOverDialog:
      size = {320, 180};
      title = QStringLiteral("退出");
      break;
    case Piece::ScoreWindow:
      size = {640, 480};
      title = QStringLiteral("战绩板");
      break;
    case Piece::HeroWindow:
      size = {655, 454};
      title = QStringLiteral("英雄榜");
      break;
    case Piece::InfoWindow:
      size = {220, 330};
      title = QStringLiteral("玩家信息");
      break;
    case Piece::ChatWindow:
      size = {315, 182};
      title = QStringLiteral("聊天");
      break;
    case Piece::PhraseWindow:
      size = {315, 182};
      title = QStringLiteral("快捷短语");
      break;
    case Piece::SettingsDialog:
      size = {230, 370};
      title = QStringLiteral("游戏设置");
      break;
    default:
      return {};
  }
  QImage img = Blank(size.width(), size.height());
  QPainter p;
  BeginPaint(p, img);
  const bool slim = piece == Piece::ChatWindow || piece == Piece::PhraseWindow;
  DialogFrame(p, size, title, slim ? 20 : 26);
  switch (piece) {
    case Piece::ExitDialog:
    case Piece::GameOverDialog: {
      // A warning sign on the left; the texts go to its right.
      const QPointF c(42, 82);
      p.setPen(QPen(QColor(120, 60, 0), 1.5));
      p.setBrush(VGradient(QRectF(20, 60, 44, 40), QColor(255, 220, 90), QColor(230, 150, 20)));
      p.drawPolygon(QPolygonF({c + QPointF(0, -22), c + QPointF(22, 18), c + QPointF(-22, 18)}));
      TextStyle st;
      st.fill = QColor(90, 30, 0);
      st.maxPixelSize = 26;
      DrawCaption(p, QRectF(c.x() - 8, c.y() - 10, 16, 26), QStringLiteral("!"), st);
      break;
    }
    case Piece::ScoreWindow:
      for (int i = 0; i < 4; ++i) {
        // Four 150-wide columns at x 12, 169, 326 and 483; the last ends at 633, inside the 640
        // width.
        const qreal x = 12 + 157 * i;
        Well(p, QRectF(x, 100, 150, 318));
        Well(p, QRectF(x, 422, 150, 50));
      }
      break;
    case Piece::HeroWindow:
      Well(p, QRectF(12, 140, 631, 250));
      Well(p, QRectF(12, 398, 631, 44));
      p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 70), 1));
      // Dividers at x 128, 257, 386 and 515 split the upper well into five columns.
      for (int i = 0; i < 4; ++i) p.drawLine(QPointF(128 + 129 * i, 144), QPointF(128 + 129 * i, 386));
      break;
    case Piece::InfoWindow:
      // Nine rows with alternating shading.
      for (int i = 0; i < 9; ++i) {
        // Rows 31 apart from y 42; the ninth ends at 42 + 8 * 31 + 28 = 318, inside the 330
        // height.
        const QRectF row(10, 42 + i * 31, 200, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 60));
        p.drawRoundedRect(row, 4, 4);
        p.setPen(QPen(QColor(kGold.red(), kGold.green(), kGold.blue(), 60), 1));
        // A divider at x 84 splits each row into a caption part and a value part.
        p.drawLine(QPointF(84, row.top() + 5), QPointF(84, row.bottom() - 5));
      }
      break;
    case Piece::ChatWindow:
    case Piece::PhraseWindow:
      Well(p, QRectF(5, 22, 305, 158));
      break;
    case Piece::SettingsDialog:
      for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 60));
        // Five bands 52 apart; the last ends at 44 + 4 * 52 + 44 = 296.
        p.drawRoundedRect(QRectF(10, 44 + i * 52, 210, 44), 6, 6);
      }
      break;
    default:
      break;
  }
  p.end();
  return img;
}

QImage SettingsCaption(int row) {
  // row indexes this array directly, so it must be 0 to 4; DesignPiece passes the offset from
  // SettingsCaption0.
  static const char16_t* const kText[5] = {u"背景音乐", u"提示声音", u"游戏音效", u"语音播报", u"视频聊天"};
  QImage img = Blank(110, 30);
  QPainter p;
  BeginPaint(p, img);
  TextStyle st;
  st.fill = QColor(255, 236, 170);
  st.outline = QColor(0, 20, 30);
  st.outlineWidth = 1.2;
  st.maxPixelSize = 18;
  DrawCaption(p, QRectF(2, 2, 106, 26), QString::fromUtf16(kText[row]), st);
  p.end();
  return img;
}

QImage BoardClose(bool lit) {
  QImage img = Blank(20, 20);
  QPainter p;
  BeginPaint(p, img);
  // The gradient centre sits up-left of the circle's centre (10, 10), giving a lit-from-above
  // look.
  QRadialGradient g(QPointF(8, 7), 12);
  g.setColorAt(0, lit ? QColor(255, 140, 110) : QColor(220, 110, 90));
  g.setColorAt(1, lit ? QColor(200, 30, 10) : QColor(130, 30, 20));
  p.setPen(QPen(kGold, 1.2));
  p.setBrush(g);
  p.drawEllipse(QRectF(1, 1, 18, 18));
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 13.5));
  p.drawLine(QPointF(13.5, 6.5), QPointF(6.5, 13.5));
  p.end();
  return img;
}

}  // namespace

// Dispatches a piece to its painter; variants are told apart by their offset from the group's
// first member, so CloseNormal/Lit/Pressed, MinimiseNormal/Lit/Pressed, SettingsCaption0..4 and
// VideoClose/Enlarge/Shrink must each be consecutive in that order.
QImage DesignPiece(Piece piece) {
  switch (piece) {
    case Piece::WindowSkin:
      return WindowSkin();
    case Piece::CloseNormal:
    case Piece::CloseLit:
    case Piece::ClosePressed:
      return CaptionButton(0, int(piece) - int(Piece::CloseNormal));
    case Piece::MinimiseNormal:
    case Piece::MinimiseLit:
    case Piece::MinimisePressed:
      return CaptionButton(1, int(piece) - int(Piece::MinimiseNormal));
    case Piece::AppIcon:
      return AppIcon();
    case Piece::ExitDialog:
    case Piece::GameOverDialog:
    case Piece::ScoreWindow:
    case Piece::HeroWindow:
    case Piece::InfoWindow:
    case Piece::ChatWindow:
    case Piece::PhraseWindow:
    case Piece::SettingsDialog:
      return Dialog(piece);
    case Piece::SettingsCaption0:
    case Piece::SettingsCaption1:
    case Piece::SettingsCaption2:
    case Piece::SettingsCaption3:
    case Piece::SettingsCaption4:
      return SettingsCaption(int(piece) - int(Piece::SettingsCaption0));
    case Piece::BoardClose:
    case Piece::BoardCloseLit:
      return BoardClose(piece == Piece::BoardCloseLit);
    case Piece::VideoClose:
    case Piece::VideoEnlarge:
    case Piece::VideoShrink:
      // The video window icons are always requested here in their unlit form.
      return VideoWindowIcon(int(piece) - int(Piece::VideoClose), false);
    default:
      return TablePiece(piece);
  }
}

}  // namespace orvl::art

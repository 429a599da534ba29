/*
 * Frameless top-level window holding the TableWidget, one FormWindow per extra scene form and two
 * lazily made web panels; it carries out the client's window requests. SetGeometry stores the
 * designed geometry, and nothing is laid out until it has run. Every later resize keeps the
 * frame's designed margins and fits the table, panels and forms to the new size. When the design
 * asks for a drawn frame, this class paints the skinned caption and edges itself and turns mouse
 * input into moves, resizes and caption events. The client pointer may be null and is checked at
 * each use.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/client.h"
#include "headless.h"
#include "page_fetch.h"

namespace orvl::shell {

MainWindow::MainWindow(const table::Scene& scene)
    : scene_(scene),
      table_(new TableWidget(scene, painter_, this)) {
  setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
  // The window is not deleted on close; main.cpp owns it on the stack.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

Answer MainWindow::MessageBox(const std::string& title, const std::string& text,
                              Buttons buttons) {
  // Headless runs log the message and answer Yes for YesNo and Ok otherwise, OkCancel included.
  if (Headless()) {
    std::fprintf(stderr, "orvl: message: %s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  const QString t = QString::fromStdString(title), m = QString::fromStdString(text);
  switch (buttons) {
    case Buttons::Ok: QMessageBox::warning(this, t, m); return Answer::Ok;
    case Buttons::OkCancel:
      return QMessageBox::question(this, t, m, QMessageBox::Ok | QMessageBox::Cancel) ==
                     QMessageBox::Ok
                 ? Answer::Ok
                 : Answer::Cancel;
    case Buttons::YesNo:
      return QMessageBox::question(this, t, m, QMessageBox::Yes | QMessageBox::No) ==
                     QMessageBox::Yes
                 ? Answer::Yes
                 : Answer::No;
  }
  // Reached only for a Buttons value outside the three cases.
  return Answer::Ok;
}

void MainWindow::SetGeometry(const Geometry& g) {
  framed_ = g.frameDrawn;
  design_ = g;
  haveDesign_ = true;
  // Tracking lets hover lighting and resize cursors update without a button held, but only for a
  // drawn frame.
  setMouseTracking(framed_);
  // The window opens at its designed size and may then be resized or maximised; the table
  // follows with its aspect kept.
  setMinimumSize(std::max(1, g.windowW / 2), std::max(1, g.windowH / 2));
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Either dimension below 1024x768 picks the small background.
  table_->SetSmallBackground(g.tableW < 1024 || g.tableH < 768);
  setGeometry(g.windowX, g.windowY, g.windowW, g.windowH);
  Layout();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Layout();
}

void MainWindow::Layout() {
  if (!haveDesign_) return;
  const auto& g = design_;
  // The frame keeps its width; the table area takes the rest.
  table_->setGeometry(g.tableX, g.tableY, std::max(1, width() - (g.windowW - g.tableW)),
                      std::max(1, height() - (g.windowH - g.tableH)));
  table_->SetDesign(QSize(g.tableW, g.tableH));
  PlacePanel(WebPanel::Advert);
  PlacePanel(WebPanel::Shuffle);
  SyncForms();
  update();
}

// Maps a rectangle in designed screen coordinates to real global ones: the offset from the
// designed table origin is scaled and added to the letterbox's global origin. With designed origin
// x 108, r.x 208 and scale 1.5, the form lands 150 px right of it. Before SetGeometry the
// rectangle is used unchanged.
QRect MainWindow::FormPlace(const table::Rect& r) const {
  if (!haveDesign_) return QRect(r.x, r.y, r.w, r.h);
  const auto b = table_->Box();
  const QPoint designed(design_.windowX + design_.tableX, design_.windowY + design_.tableY);
  const QPoint origin = table_->mapToGlobal(QPoint(b.x, b.y));
  const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
  const int x = origin.x() + at((r.x - designed.x()) * b.scale);
  const int y = origin.y() + at((r.y - designed.y()) * b.scale);
  return QRect(x, y, at(r.w * b.scale), at(r.h * b.scale));
}

void MainWindow::SyncForms() {
  const double scale = table_->Box().scale;
  // forms_[i] shows scene form i + 1.
  for (std::size_t i = 0; i < forms_.size(); ++i)
    forms_[i]->Sync(client, FormPlace(scene_.form(static_cast<int>(i + 1)).rect), scale);
}

void MainWindow::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void MainWindow::Show() { show(); }

void MainWindow::SceneChanged() {
  table_->client = client;
  table_->Refresh(client);
  // Makes a FormWindow for each form number from forms_.size() + 1 up to formCount() - 1; existing
  // windows are kept, so the list only grows.
  for (std::size_t i = forms_.size() + 1; i < scene_.formCount(); ++i)
    forms_.push_back(new FormWindow(scene_, painter_, static_cast<int>(i), this));
  SyncForms();
  PlacePanel(WebPanel::Advert);
  PlacePanel(WebPanel::Shuffle);
}

void MainWindow::Quit(int code) {
  // Hidden first, so the window is gone before the event loop returns with the code.
  hide();
  QApplication::exit(code);
}

// A reference, so Panel can fill the slot; every panel other than Advert maps to shuffle_.
QTextBrowser*& MainWindow::PanelSlot(WebPanel panel) {
  return panel == WebPanel::Advert ? advert_ : shuffle_;
}

QTextBrowser* MainWindow::Panel(WebPanel panel) {
  QTextBrowser*& b = PanelSlot(panel);
  // Made when first loaded or shown: most tables never show one.
  if (!b) {
    b = new QTextBrowser(this);
    b->hide();
    b->setOpenLinks(false);
    b->setFrameShape(QFrame::NoFrame);
    b->setContextMenuPolicy(Qt::NoContextMenu);  // a panel never shows its own menu
    PlacePanel(panel);
  }
  return b;
}

// Covers the scene element named for the panel; does nothing before the panel exists or when the
// scene lacks that element. table_->pos() is added because the browser is a child of this window,
// not of the table.
void MainWindow::PlacePanel(WebPanel panel) {
  QTextBrowser* b = PanelSlot(panel);
  if (!b) return;
  const char* name = panel == WebPanel::Advert ? "WebBrowser1" : "WebBrowser2";
  auto id = scene_.Find(name);
  if (id == table::kNoElem) return;
  const auto& r = scene_[id].rect;
  const QPoint from = table_->FromTable(QPoint(r.x, r.y));
  const QPoint to = table_->FromTable(QPoint(r.x + r.w, r.y + r.h));
  b->setGeometry(QRect(table_->pos() + from, QSize(to.x() - from.x(), to.y() - from.y())));
}

void MainWindow::NavigatePanel(WebPanel panel, const QString& url) {
  const QUrl u(url);
  // Any other scheme, or the empty scheme of an invalid URL, is reported as failed without a
  // fetch.
  if (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) {
    if (client) client->OnWebPanelFailed(panel);
    return;
  }
  // One network manager, made on the first navigation and reused after.
  if (!net_) net_ = new QNetworkAccessManager(this);
  FetchPage(*net_, u, this, [this, panel](std::optional<QByteArray> page) {
    if (!page) {
      if (client) client->OnWebPanelFailed(panel);
      return;
    }
    // Shown as static rich text: scripts and plug-ins never run.
    Panel(panel)->setHtml(QString::fromUtf8(*page));
    if (client) client->OnWebPanelLoaded(panel);
  });
}

void MainWindow::ShowPanel(WebPanel panel, bool visible) {
  // Hiding a panel that was never made does not create it.
  if (!visible && !PanelSlot(panel)) return;
  PlacePanel(panel);
  Panel(panel)->setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (client) client->OnClose();
  e->accept();
  QApplication::exit(client ? client->ExitCode() : 0);
}

}  // namespace orvl::shell

namespace orvl::shell {

void MainWindow::keyPressEvent(QKeyEvent* e) {
  // VirtualKey returns 0 for a key it does not map, which then goes to the default handling.
  const int vk = VirtualKey(e->key());
  if (vk && client) {
    // A key the table did not take comes here from it while it has the focus.
    const auto place = table_->hasFocus() ? Input::KeyPlace::Surface : Input::KeyPlace::Window;
    client->OnKeyDown(vk, e->modifiers() & Qt::AltModifier, place);
    return;
  }
  QWidget::keyPressEvent(e);
}

void MainWindow::changeEvent(QEvent* e) {
  // Any state change that does not leave the window minimised, maximising included, is reported as
  // a restore.
  if (e->type() == QEvent::WindowStateChange && client) {
    if (isMinimized())
      client->OnWindowMinimized();
    else
      client->OnWindowRestored();
  }
  QWidget::changeEvent(e);
}

}  // namespace orvl::shell

namespace orvl::shell {

MainWindow::CaptionPart MainWindow::CaptionAt(QPoint p) const {
  if (!framed_) return CaptionPart::None;
  if (CloseRect().contains(p)) return CaptionPart::Close;
  if (MinimiseRect().contains(p)) return CaptionPart::Minimise;
  // The strip is the top 19 pixels from x 19 up to the minimise button; both buttons are tested
  // first, so they win where they overlap it.
  if (p.y() < 19 && p.x() >= 19 && p.x() < MinimiseRect().left()) return CaptionPart::Strip;
  return CaptionPart::None;
}

void MainWindow::paintEvent(QPaintEvent*) {
  if (!framed_) return;
  QPainter p(this);
  // Source layout: caption rows 0-20, side rows 20-212 stretched to the window's height, foot rows
  // 212-220; left pieces from x 0, right pieces from x 38, and the middle 8-pixel column stretched
  // across the width.
  const QPixmap* skin = painter_.Design("window_skin");
  const int W = width(), H = height();
  if (skin && !skin->isNull()) {
    // Nine pieces around the table: 8-pixel sides, a 20-pixel caption and an 8-pixel foot.
    struct Piece {
      QRect to, from;
    } pieces[] = {
        {{0, 0, 8, 20}, {0, 0, 8, 20}},          {{8, 0, W - 16, 20}, {8, 0, 8, 20}},
        {{W - 8, 0, 8, 20}, {38, 0, 8, 20}},     {{0, 20, 8, H - 28}, {0, 20, 8, 192}},
        {{W - 8, 20, 8, H - 28}, {38, 20, 8, 192}}, {{0, H - 8, 8, 8}, {0, 212, 8, 8}},
        {{8, H - 8, W - 16, 8}, {8, 212, 8, 8}}, {{W - 8, H - 8, 8, 8}, {38, 212, 8, 8}}};
    for (const auto& piece : pieces) p.drawPixmap(piece.to, *skin, piece.from);
  } else {
    // With no skin the whole window is one flat colour.
    p.fillRect(rect(), QColor(0x2a, 0x3b, 0x4c));
  }
  if (const QPixmap* icon = painter_.Design("app_icon"); icon && !icon->isNull())
    p.drawPixmap(QRect(3, 3, 16, 16), *icon);
  p.setPen(Qt::white);
  p.drawText(QRect(20, 2, MinimiseRect().left() - 24, 16), Qt::AlignLeft | Qt::AlignVCenter, paintedCaption_);
  auto button = [&](QRect r, CaptionPart part, const char* normal, const char* lit,
                    const char* down) {
    // Pressed outranks lit, which outranks normal; a missing pixmap leaves the button undrawn.
    const char* name = pressed_ == part ? down : lit_ == part ? lit : normal;
    if (const QPixmap* pm = painter_.Design(name); pm && !pm->isNull()) p.drawPixmap(r, *pm);
  };
  button(CloseRect(), CaptionPart::Close, "close_normal", "close_lit", "close_pressed");
  button(MinimiseRect(), CaptionPart::Minimise, "minimise_normal", "minimise_lit",
         "minimise_pressed");
}

Qt::Edges MainWindow::EdgesAt(QPoint p) const {
  Qt::Edges edges;
  // Unframed or maximised windows offer no edges. Grips are 6 pixels on the left, right and
  // bottom, but only 3 at the top.
  if (!framed_ || isMaximized()) return edges;
  constexpr int kGrip = 6;
  if (p.x() < kGrip) edges |= Qt::LeftEdge;
  if (p.x() >= width() - kGrip) edges |= Qt::RightEdge;
  if (p.y() < 3) edges |= Qt::TopEdge;
  if (p.y() >= height() - kGrip) edges |= Qt::BottomEdge;
  return edges;
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click on the caption strip maximises the window, or restores it.
  if (e->button() != Qt::LeftButton || CaptionAt(e->position().toPoint()) != CaptionPart::Strip)
    return;
  if (isMaximized())
    showNormal();
  else
    showMaximized();
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
  if (const Qt::Edges edges = EdgesAt(e->position().toPoint());
      edges && e->button() == Qt::LeftButton && windowHandle()) {
    windowHandle()->startSystemResize(edges);
    return;
  }
  const auto part = CaptionAt(e->position().toPoint());
  if (e->button() != Qt::LeftButton || part == CaptionPart::None) return;
  if (part == CaptionPart::Strip) {
    if (client) client->OnCaption(Client::Caption::DragStarted);
    // The move starts once the pointer moves, so that a double click can still maximise.
    moveFrom_ = e->position().toPoint();
    movePending_ = true;
    return;
  }
  pressed_ = part;
  // Only the 20-pixel caption strip is repainted.
  update(0, 0, width(), 20);
}

// Always clears the pending move and lights the part that was pressed. A release outside the
// pressed button reports only CloseReleased, and only for Close.
void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
  movePending_ = false;
  const auto part = pressed_;
  pressed_ = CaptionPart::None;
  lit_ = part;
  update(0, 0, width(), 20);
  if (part == CaptionPart::None) return;
  const bool inside = CaptionAt(e->position().toPoint()) == part;
  // With minimisesItself set, the window minimises without telling the client.
  if (part == CaptionPart::Minimise && inside && minimisesItself) {
    showMinimized();
    return;
  }
  if (!client) return;
  if (part == CaptionPart::Close) {
    client->OnCaption(Client::Caption::CloseReleased);
    if (inside) client->OnCaption(Client::Caption::CloseClicked);
  } else if (inside) {
    client->OnCaption(Client::Caption::MinimiseClicked);
  }
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
  // The move starts only once the pointer has gone the drag distance with the left button still
  // held; the move cursor is shown only while startSystemMove runs.
  if (movePending_ && (e->buttons() & Qt::LeftButton) &&
      (e->position().toPoint() - moveFrom_).manhattanLength() >= QApplication::startDragDistance()) {
    movePending_ = false;
    setCursor(Qt::SizeAllCursor);
    if (windowHandle()) windowHandle()->startSystemMove();
    unsetCursor();
    return;
  }
  const Qt::Edges edges = EdgesAt(e->position().toPoint());
  if (!edges)
    unsetCursor();
  else if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
    setCursor(Qt::SizeHorCursor);
  else if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
    setCursor(Qt::SizeVerCursor);
  else
    setCursor(bool(edges & Qt::LeftEdge) == bool(edges & Qt::TopEdge) ? Qt::SizeFDiagCursor
                                                                        : Qt::SizeBDiagCursor);
  auto part = CaptionAt(e->position().toPoint());
  // The strip itself is never lit, and the caption repaints only when the lit part changes.
  if (part == CaptionPart::Strip) part = CaptionPart::None;
  if (part != lit_) {
    lit_ = part;
    update(0, 0, width(), 20);
  }
}

}  // namespace orvl::shell

#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cstdio>

#include "client/client.h"
#include "headless.h"

namespace orvl::shell {

MainWindow::MainWindow(const table::Scene& scene)
    : scene_(scene),
      table_(new TableWidget(scene, painter_, this)),
      advert_(new QTextBrowser(this)),
      shuffle_(new QTextBrowser(this)),
      net_(new QNetworkAccessManager(this)) {
  setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose, false);
  for (auto* b : {advert_, shuffle_}) {
    b->hide();
    b->setOpenLinks(false);
    b->setFrameShape(QFrame::NoFrame);
    b->setContextMenuPolicy(Qt::NoContextMenu);  // a panel never shows its own menu
  }
}

Answer MainWindow::MessageBox(const std::string& title, const std::string& text,
                              Buttons buttons) {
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
  return Answer::Ok;
}

void MainWindow::SetGeometry(const Geometry& g) {
  framed_ = g.frameDrawn;
  setMouseTracking(framed_);
  setGeometry(g.windowX, g.windowY, g.windowW, g.windowH);
  setFixedSize(g.windowW, g.windowH);
  table_->setGeometry(g.tableX, g.tableY, g.tableW, g.tableH);
  table_->SetSmallBackground(g.tableW < 1024 || g.tableH < 768);
}

void MainWindow::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

void MainWindow::Show() { show(); }

void MainWindow::SceneChanged() {
  table_->client = client;
  table_->Refresh(client);
  for (std::size_t i = forms_.size() + 1; i < scene_.formCount(); ++i)
    forms_.push_back(new FormWindow(scene_, painter_, static_cast<int>(i), this));
  for (auto* f : forms_) f->Sync(client);
  PlacePanel(WebPanel::Advert);
  PlacePanel(WebPanel::Shuffle);
}

void MainWindow::Quit(int code) {
  hide();
  QApplication::exit(code);
}

QTextBrowser* MainWindow::Panel(WebPanel panel) {
  return panel == WebPanel::Advert ? advert_ : shuffle_;
}

void MainWindow::PlacePanel(WebPanel panel) {
  const char* name = panel == WebPanel::Advert ? "WebBrowser1" : "WebBrowser2";
  auto id = scene_.Find(name);
  if (id == table::kNoElem) return;
  const auto& r = scene_[id].rect;
  Panel(panel)->setGeometry(table_->x() + r.x, table_->y() + r.y, r.w, r.h);
}

void MainWindow::NavigatePanel(WebPanel panel, const QString& url) {
  const QUrl u(url);
  if (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) {
    if (client) client->OnWebPanelFailed(panel);
    return;
  }
  QNetworkReply* reply = net_->get(QNetworkRequest(u));
  connect(reply, &QNetworkReply::finished, this, [this, reply, panel] {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
      if (client) client->OnWebPanelFailed(panel);
      return;
    }
    // Shown as static rich text: scripts and plug-ins never run.
    Panel(panel)->setHtml(QString::fromUtf8(reply->readAll()));
    if (client) client->OnWebPanelLoaded(panel);
  });
}

void MainWindow::ShowPanel(WebPanel panel, bool visible) {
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
  const int vk = VirtualKey(e->key());
  if (vk && client) {
    client->OnKeyDown(vk, e->modifiers() & Qt::AltModifier);
    return;
  }
  QWidget::keyPressEvent(e);
}

void MainWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && !isMinimized() && client)
    client->OnWindowRestored();
  QWidget::changeEvent(e);
}

}  // namespace orvl::shell

namespace orvl::shell {

MainWindow::CaptionPart MainWindow::CaptionAt(QPoint p) const {
  if (!framed_) return CaptionPart::None;
  if (CloseRect().contains(p)) return CaptionPart::Close;
  if (MinimiseRect().contains(p)) return CaptionPart::Minimise;
  if (p.y() < 19 && p.x() >= 19 && p.x() < MinimiseRect().left()) return CaptionPart::Strip;
  return CaptionPart::None;
}

void MainWindow::paintEvent(QPaintEvent*) {
  if (!framed_) return;
  QPainter p(this);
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
    p.fillRect(rect(), QColor(0x2a, 0x3b, 0x4c));
  }
  if (const QPixmap* icon = painter_.Design("app_icon"); icon && !icon->isNull())
    p.drawPixmap(QRect(3, 3, 16, 16), *icon);
  p.setPen(Qt::white);
  p.drawText(QRect(20, 2, 200, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orvelle"));
  auto button = [&](QRect r, CaptionPart part, const char* normal, const char* lit,
                    const char* down) {
    const char* name = pressed_ == part ? down : lit_ == part ? lit : normal;
    if (const QPixmap* pm = painter_.Design(name); pm && !pm->isNull()) p.drawPixmap(r, *pm);
  };
  button(CloseRect(), CaptionPart::Close, "close_normal", "close_lit", "close_pressed");
  button(MinimiseRect(), CaptionPart::Minimise, "minimise_normal", "minimise_lit",
         "minimise_pressed");
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
  const auto part = CaptionAt(e->position().toPoint());
  if (e->button() != Qt::LeftButton || part == CaptionPart::None) return;
  if (part == CaptionPart::Strip) {
    if (client) client->OnCaption(Client::Caption::DragStarted);
    setCursor(Qt::SizeAllCursor);
    if (windowHandle()) windowHandle()->startSystemMove();
    unsetCursor();
    return;
  }
  pressed_ = part;
  update(0, 0, width(), 20);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
  const auto part = pressed_;
  pressed_ = CaptionPart::None;
  lit_ = part;
  update(0, 0, width(), 20);
  if (part == CaptionPart::None || !client) return;
  const bool inside = CaptionAt(e->position().toPoint()) == part;
  if (part == CaptionPart::Close) {
    client->OnCaption(Client::Caption::CloseReleased);
    if (inside) client->OnCaption(Client::Caption::CloseClicked);
  } else if (inside) {
    client->OnCaption(Client::Caption::MinimiseClicked);
  }
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
  auto part = CaptionAt(e->position().toPoint());
  if (part == CaptionPart::Strip) part = CaptionPart::None;
  if (part != lit_) {
    lit_ = part;
    update(0, 0, width(), 20);
  }
}

}  // namespace orvl::shell

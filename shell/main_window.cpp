#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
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

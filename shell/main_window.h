#pragma once
// The main window: a frameless window holding the table and the two web panels.
#include <QTextBrowser>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/ports.h"
#include "table/scene.h"
#include "table_widget.h"

class QNetworkAccessManager;

namespace orvl {
class Client;
}

namespace orvl::shell {

class MainWindow : public QWidget, public Window {
 public:
  explicit MainWindow(const table::Scene& scene);

  Client* client = nullptr;

  // Window port.
  Answer MessageBox(const std::string& title, const std::string& text, Buttons buttons) override;
  void SetGeometry(const Geometry& g) override;
  void SetCaption(const std::string& caption) override;
  void Show() override;
  void Minimize() override { showMinimized(); }
  void Restore() override { showNormal(); }
  void BringToTop() override {
    raise();
    activateWindow();
  }
  bool IsMinimized() override { return isMinimized(); }
  bool IsMaximized() override { return isMaximized(); }
  void SceneChanged() override;
  void Quit(int code) override;

  // Web panels: lightweight views that never run downloaded code.
  void NavigatePanel(WebPanel panel, const QString& url);
  void ShowPanel(WebPanel panel, bool visible);

  TableWidget& table() { return *table_; }
  // The window of a small form of the scene, once it exists.
  QWidget* FormWidget(int form) const {
    if (form < 1 || static_cast<std::size_t>(form) > forms_.size()) return nullptr;
    return forms_[static_cast<std::size_t>(form) - 1];
  }
  // A window whose client leaves minimising alone (a replay) minimises itself on its caption
  // button.
  bool minimisesItself = false;

  // The text of the painted caption (a replay shows its file and hand there).
  void SetPaintedCaption(const QString& text) {
    paintedCaption_ = text;
    update(0, 0, width(), 20);
  }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // The table and what lies over it, for the window's size now.
  void Layout();
  // Where a small window goes: its rectangle is given for the table at its own size and place.
  QRect FormPlace(const table::Rect& r) const;
  void SyncForms();
  // The window edges a press at p may drag (a framed window only), or none.
  Qt::Edges EdgesAt(QPoint p) const;
  // The painted caption of a framed window.
  enum class CaptionPart { None, Close, Minimise, Strip };
  CaptionPart CaptionAt(QPoint p) const;
  QRect CloseRect() const { return QRect(width() - 21, 2, 16, 16); }
  QRect MinimiseRect() const { return QRect(width() - 39, 2, 16, 16); }
  // The panel, made on first use; its slot, null until then.
  QTextBrowser* Panel(WebPanel panel);
  QTextBrowser*& PanelSlot(WebPanel panel);
  void PlacePanel(WebPanel panel);

  const table::Scene& scene_;
  ScenePainter painter_;
  TableWidget* table_;
  std::vector<FormWindow*> forms_;
  bool framed_ = false;
  Geometry design_{};
  QPoint moveFrom_;
  bool movePending_ = false;
  bool haveDesign_ = false;
  QString paintedCaption_ = QStringLiteral("Orvelle");
  CaptionPart lit_ = CaptionPart::None, pressed_ = CaptionPart::None;
  QTextBrowser* advert_ = nullptr;
  QTextBrowser* shuffle_ = nullptr;
  QNetworkAccessManager* net_ = nullptr;
};

}  // namespace orvl::shell

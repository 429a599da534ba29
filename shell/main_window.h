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
  bool IsMinimized() override { return isMinimized(); }
  void SceneChanged() override;
  void Quit(int code) override;

  // Web panels: lightweight views that never run downloaded code.
  void NavigatePanel(WebPanel panel, const QString& url);
  void ShowPanel(WebPanel panel, bool visible);

  TableWidget& table() { return *table_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QTextBrowser* Panel(WebPanel panel);
  void PlacePanel(WebPanel panel);

  const table::Scene& scene_;
  ScenePainter painter_;
  TableWidget* table_;
  std::vector<FormWindow*> forms_;
  QTextBrowser* advert_;
  QTextBrowser* shuffle_;
  QNetworkAccessManager* net_;
};

}  // namespace orvl::shell

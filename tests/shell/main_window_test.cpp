// The main window's painted caption.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "app.h"
#include "main_window.h"
#include "table/scene.h"

namespace orvl::shell {
namespace {

using test::App;

// Its minimise button: a replay's window minimises itself; a live table's leaves that to
// the client, which hides the table and brings the lobby back.
TEST(MainWindowCaption, OnlyAReplaysWindowMinimisesItself) {
  App();
  table::Scene scene;
  for (bool itself : {false, true}) {
    SCOPED_TRACE(itself ? "replay" : "live table without a client");
    MainWindow w(scene);
    w.minimisesItself = itself;
    w.SetGeometry({.windowW = 1040, .windowH = 800, .tableX = 8, .tableY = 24, .tableW = 1024,
                   .tableH = 768, .frameDrawn = true});
    w.show();
    const QPointF at(w.width() - 31, 10);  // the middle of the button
    const QPointF global = w.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
    EXPECT_EQ(w.isMinimized(), itself);
  }
}

}  // namespace
}  // namespace orvl::shell

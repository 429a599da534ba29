// A web panel's page is read up to a size: a longer one, announced or streamed without end,
// counts as failed and its connection is closed early.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <optional>

#include "app.h"
#include "main_window.h"
#include "page_fetch.h"
#include "table/scene.h"

namespace orvl::shell {
namespace {

using test::App;

// Answers every request with `body` bytes of 'x' (announced, or until the client hangs up),
// and counts what it sent.
struct PageServer {
  // Every connection's sockets are wired here, but `started` belongs to the server, so only the
  // first request it ever reads gets a reply; later data is drained and ignored.
  PageServer(qint64 body, bool announced) : body(body), announced(announced) {
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        s->readAll();
        if (started) return;
        started = true;
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
        // Without a Content-Length, and with Connection: close, the body can only end when the
        // connection does, which is how the endless case is built.
        if (this->announced) head += "Content-Length: " + QByteArray::number(this->body) + "\r\n";
        s->write(head + "\r\n");
        More(s);
      });
      // Each time queued bytes drain, More tops the queue up again, so an unannounced body keeps
      // flowing until the client hangs up.
      QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { More(s); });
      // `closed` is set whichever side ends the connection; the test reads it to see that a failed
      // fetch was really cut off.
      QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
        closed = true;
        s->deleteLater();
      });
    });
    server.listen(QHostAddress::LocalHost);
  }
  // Writes 64 KiB chunks while connected and under 256 KiB is queued. For an announced 300-byte
  // body that is one 300-byte write; for 1 MiB it is four chunks now and the rest on later
  // bytesWritten signals.
  void More(QTcpSocket* s) {
    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024 &&
           (!announced || sent < body)) {
      const qint64 n = announced ? std::min<qint64>(64 * 1024, body - sent) : 64 * 1024;
      s->write(QByteArray(static_cast<int>(n), 'x'));
      sent += n;
      // disconnectFromHost lets the queued bytes go out first, so the announced body arrives whole
      // before the close.
      if (announced && sent >= body) s->disconnectFromHost();
    }
  }
  // The port is whatever listen on LocalHost picked.
  QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/ad.html").arg(server.serverPort())); }

  QTcpServer server;
  qint64 body;
  bool announced;
  bool started = false, closed = false;
  qint64 sent = 0;
};

TEST(PageFetch, APageBeyondTheLimitFailsAndIsCutOff) {
  App();
  constexpr qint64 kLimit = 1 << 20;
  struct Case {
    const char* name;
    qint64 body;
    bool announced;
    bool loads;
  };
  const Case cases[] = {
      {"small page", 300, true, true},
      {"at the limit", kLimit, true, true},
      {"announced beyond it", 1LL << 30, true, false},
      {"streamed without end", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageServer server(c.body, c.announced);
    QNetworkAccessManager net;
    QObject context;
    bool done = false;
    std::optional<QByteArray> page;
    FetchPage(net, server.Url(), &context, [&](std::optional<QByteArray> p) {
      done = true;
      page = std::move(p);
    }, kLimit);
    QElapsedTimer t;
    t.start();
    while (!(done && (c.loads || server.closed)) && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(done);
    EXPECT_EQ(page.has_value(), c.loads);
    if (c.loads) {
      ASSERT_TRUE(page);
      EXPECT_EQ(page->size(), c.body);
    } else {
      EXPECT_TRUE(server.closed);  // cut off: an endless page would never end otherwise
    }
  }
}

// The web panels are made when a page is first loaded or one is shown: a table that never
// shows one carries neither.
TEST(WebPanels, AreMadeWhenFirstUsed) {
  App();
  table::Scene scene;
  scene.Add("WebBrowser1", table::Kind::Picture, {100, 50, 82, 80});
  scene.Add("WebBrowser2", table::Kind::Picture, {10, 10, 185, 35});
  MainWindow window(scene);
  window.SceneChanged();
  // Hiding a panel that was never made must not create it.
  window.ShowPanel(WebPanel::Shuffle, false);
  EXPECT_TRUE(window.findChildren<QTextBrowser*>().isEmpty());

  PageServer server(300, true);
  window.NavigatePanel(WebPanel::Advert, server.Url().toString());
  QElapsedTimer clock;
  clock.start();
  // Loaded once exactly one browser exists and it holds text.
  const auto loaded = [&] {
    const auto panels = window.findChildren<QTextBrowser*>();
    return panels.size() == 1 && !panels[0]->toPlainText().isEmpty();
  };
  while (!loaded() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(loaded());
  QTextBrowser* advert = window.findChildren<QTextBrowser*>()[0];
  EXPECT_TRUE(advert->toPlainText().startsWith(QLatin1String("xxx")));
  // Loading a page does not show its panel.
  EXPECT_FALSE(advert->isVisible());
  window.ShowPanel(WebPanel::Advert, true);
  EXPECT_FALSE(advert->isHidden());
  // The Advert panel takes the size of WebBrowser1's scene rectangle.
  EXPECT_EQ(advert->size(), QSize(82, 80));
  window.ShowPanel(WebPanel::Shuffle, true);
  // Showing Shuffle creates the second browser.
  EXPECT_EQ(window.findChildren<QTextBrowser*>().size(), 2);
}

}  // namespace
}  // namespace orvl::shell

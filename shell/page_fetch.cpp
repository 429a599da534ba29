/*
 * Starts a GET and watches its progress: once the bytes received or the announced total pass the
 * limit, the reply is aborted and marked too long. On finish the reply is released, and done gets
 * nothing for a too-long or failed reply, else the whole body.
 */
#include "page_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

namespace orvl::shell {

void FetchPage(QNetworkAccessManager& net, const QUrl& url, QObject* context,
               std::function<void(std::optional<QByteArray>)> done, qint64 limit) {
  QNetworkReply* reply = net.get(QNetworkRequest(url));
  auto tooLong = std::make_shared<bool>(false);
  // The announced length, or what has arrived, beyond the limit: no need to wait for the rest.
  QObject::connect(reply, &QNetworkReply::downloadProgress, context,
                   [reply, limit, tooLong](qint64 received, qint64 total) {
                     // An unknown total is -1 and never trips this, so only received can. With the
                     // default 1 << 20 limit, an announced 2 MiB aborts at the first signal.
                     if (*tooLong || (received <= limit && total <= limit)) return;
                     *tooLong = true;
                     reply->abort();
                   });
  QObject::connect(reply, &QNetworkReply::finished, context, [reply, tooLong, done = std::move(done)] {
    reply->deleteLater();
    if (*tooLong || reply->error() != QNetworkReply::NoError) return done(std::nullopt);
    done(reply->readAll());
  });
}

}  // namespace orvl::shell

#pragma once
// A web panel's page, fetched over HTTP(S) and read only up to a size: a page (or a server)
// that sends without end is cut off and counts as failed, instead of filling the memory.
#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace orvl::shell {

inline constexpr qint64 kMaxPageBytes = 1 << 20;

// `done` gets the page, or nothing when it failed or was longer than `limit` bytes. It is
// called once, on the thread of `net`, unless `context` is destroyed first.
void FetchPage(QNetworkAccessManager& net, const QUrl& url, QObject* context,
               std::function<void(std::optional<QByteArray>)> done, qint64 limit = kMaxPageBytes);

}  // namespace orvl::shell

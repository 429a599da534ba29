/*
 * Connects to the lobby's local server under a name derived from its title, sends newline-ended
 * lines and parses incoming ones. Find keeps one socket and reconnects when the title changes or
 * the connection has dropped. ReadLines buffers partial input in pending_ and passes the number of
 * each "MSG n" line to onMessage.
 */
#include "lobby_channel.h"

#include <QCryptographicHash>

namespace orvl::shell {

QString LobbyServerName(const std::string& title) {
  QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(title),
                                             QCryptographicHash::Sha1);
  // The 20-byte hash makes 40 hex digits; only the first 16 are kept.
  return QStringLiteral("orvl-lobby-") + QString::fromLatin1(hash.toHex().left(16));
}

bool LobbyChannel::Find(const std::string& title) {
  if (socket_ && title_ == title && socket_->state() == QLocalSocket::ConnectedState)
    return true;
  socket_ = std::make_unique<QLocalSocket>();
  title_ = title;
  pending_.clear();
  QObject::connect(socket_.get(), &QLocalSocket::readyRead, [this] { ReadLines(); });
  socket_->connectToServer(LobbyServerName(title));
  // Blocks for up to 500 ms; on failure the socket is dropped, so the next Find or Send tries
  // again.
  if (!socket_->waitForConnected(500)) {
    socket_.reset();
    return false;
  }
  return true;
}

void LobbyChannel::Send(const std::string& title, const QByteArray& line) {
  if (!Find(title)) return;
  socket_->write(line + "\n");
  socket_->flush();
}

void LobbyChannel::ReadLines() {
  if (!socket_) return;
  pending_ += socket_->readAll();
  for (int nl; (nl = pending_.indexOf('\n')) >= 0;) {
    QByteArray line = pending_.left(nl).trimmed();
    pending_.remove(0, nl + 1);
    // Other lines are ignored, as is a "MSG" whose number fails to parse.
    if (!line.startsWith("MSG ")) continue;
    bool ok = false;
    int n = line.mid(4).toInt(&ok);
    if (ok && onMessage) onMessage(n);
  }
}

}  // namespace orvl::shell

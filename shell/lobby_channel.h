#pragma once
// The local channel to the lobby program: a QLocalServer the lobby owns, named after a
// hash of its exact title, with ASCII lines in both directions.
#include <QByteArray>
#include <QLocalSocket>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace orvl::shell {

// "orvl-lobby-" followed by 16 hex digits of the SHA-1 of the title (UTF-8).
QString LobbyServerName(const std::string& title);

class LobbyChannel {
 public:
  // Called with the number of every "MSG <n>" line the lobby sends.
  std::function<void(int)> onMessage;

  // True when the lobby of that title answers; keeps the connection for later lines.
  bool Find(const std::string& title);
  void Send(const std::string& title, const QByteArray& line);

 private:
  void ReadLines();
  std::unique_ptr<QLocalSocket> socket_;
  std::string title_;
  QByteArray pending_;
};

}  // namespace orvl::shell

#pragma once
// The game server the start window runs for a table on this computer or for friends: the
// installed orvl-server with the player's own data folder. It ends with the start window,
// even when that is killed.
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class GameServer : public QObject {
 public:
  GameServer();
  ~GameServer() override;

  // The orvl-server beside this program (or the one named by `program`).
  static QString FindProgram(const QString& program = {});
  // Starts it; `ready` gets the port it listens on, `failed` the player's words for why it
  // did not start. Exactly one of them is called.
  void Start(const QString& program, const QStringList& args, std::function<void(int port)> ready,
             std::function<void(const QString&)> failed);
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  // Ends it as an operator would (SIGTERM: it tells the tables), then for good.
  void Stop();
  // Called when it ends by itself after it was ready.
  std::function<void(const QString&)> ended;

 private:
  void Fail(const QString& why);
  QString Said() const;

  QProcess process_;
  QTimer startLimit_;
  QByteArray out_, err_;
  std::function<void(int)> ready_;
  std::function<void(const QString&)> failed_;
  bool up_ = false, stopping_ = false;
  int port_ = 0;
};

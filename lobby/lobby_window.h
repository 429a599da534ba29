#pragma once
// The lobby stand-in: owns the lobby channel under a title, starts the client with its
// command line, shows what the client reports and can send it the lobby's orders.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include "lobby_host.h"

class LobbyWindow : public QWidget {
 public:
  explicit LobbyWindow(LobbySettings settings);
  bool Listen();
  void StartClient();
  // Orders typed on standard input, one per line: a message number, "start", "watch USERID"
  // or "quit".
  void ReadOrders();
  // Starts a spectator client of the player with that user number, beside the lobby's own.
  void Watch(const QString& userid);
  // Ends the client in order, then the lobby.
  void Quit();

 private:
  LobbyHost host_;
  QLineEdit* watchUser_ = nullptr;
  QLabel* state_;
  QListWidget* log_;
};

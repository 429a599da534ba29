#pragma once
// The start window: what a player opens from the desktop menu. It plays at once against
// robots on this computer (running the game server itself), joins a game server, watches a
// player, or hosts a table for friends on this network; it owns the lobby channel of the
// client it starts, and tells in plain words why a game could not start or ended early.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "game_server.h"
#include "lobby_host.h"
#include "start_options.h"

struct StartSetup {
  QString title = QStringLiteral("Quelmhall");  // the lobby channel's title
  QString client;                               // the table client
  QString serverProgram;                        // orvl-server
  QStringList serverExtra;                      // more server options (tests)
  QString dataDir;                              // the local server's folder
  QString settingsFile;
  bool robot = false;                           // the client plays by itself (tests, demos)
};

class StartWindow : public QWidget {
 public:
  explicit StartWindow(StartSetup setup);
  bool Listen(QString* error);
  // Orders on standard input, one per line, as a person would give them: "set NAME VALUE",
  // "click NAME", "tab NAME", "shot FILE", "quit". NAME is a control's object name.
  void ReadOrders();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QWidget* LocalPage();
  QWidget* JoinPage();
  QWidget* WatchPage();
  QWidget* LanPage();
  QWidget* GameOptions(bool lan);
  void ReadForm();
  void FillForm();

  void PlayHere();
  // Joins the server of the join page; as a spectator of `spectate` when it is a user number.
  void Join(const QString& spectate);
  void WatchPlayer();
  void HostForFriends();
  // Writes the accounts and starts the server; then the client.
  void StartTable(const ServerPlan& plan, const QString& guestCode, const QString& location);
  // Tries the server first, so that a wrong address is told at once.
  void ProbeThenLaunch();
  void Launch();
  void OnClientEnded(int code, QProcess::ExitStatus status);
  void Order(const QString& line);

  enum class Mode { None, Local, Lan, Join };
  // A client still running (it left its table and waits for the lobby) logs in again when
  // the same game is asked for; otherwise it is ended first. True when it was reused.
  bool Reuse(Mode mode);

  void Say(const QString& text, bool error);
  void SetBusy(bool busy);
  QString PasswordKey() const;
  QString ProxyKey() const;
  void LoadPasswords();

  StartSetup setup_;
  StartOptions o_;
  QSettings settings_;
  LobbyHost host_;
  GameServer server_;
  QTcpSocket probe_;
  QTimer probeLimit_;
  QString where_, proxyWhere_;
  bool ownServer_ = false;
  Mode mode_ = Mode::None;
  bool loggedIn_ = false;  // the client posted a login accepted since it started
  bool replacing_ = false;  // the client is being ended for another game

  QTabWidget* tabs_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* lanInfo_ = nullptr;
  QList<QPushButton*> goButtons_;
  // Game options, shared by the two pages that start a server.
  QLineEdit* nickname_ = nullptr;
  QComboBox* face_ = nullptr;
  QComboBox* robotSpeed_ = nullptr;
  QSpinBox* turnSeconds_ = nullptr;
  QComboBox* stake_ = nullptr;
  QCheckBox* diceDoubling_ = nullptr;
  QCheckBox* wealthMultiple_ = nullptr;
  QCheckBox* props_ = nullptr;
  QSpinBox* hands_ = nullptr;
  QLineEdit *hostEdit_ = nullptr, *account_ = nullptr, *password_ = nullptr;
  QSpinBox* port_ = nullptr;
  QCheckBox* remember_ = nullptr;
  QCheckBox* proxy_ = nullptr;
  QLineEdit *proxyHost_ = nullptr, *proxyUser_ = nullptr, *proxyPassword_ = nullptr;
  QSpinBox* proxyPort_ = nullptr;
  QLineEdit* watchUser_ = nullptr;
  QComboBox* lanAddress_ = nullptr;
  QSpinBox* lanPort_ = nullptr;
  QSpinBox* fillSeconds_ = nullptr;
};

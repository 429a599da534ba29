#pragma once
// A game server on loopback and the players who sit at it: each a lobby stand-in with its
// client in its own program folder, worked through the client's input script.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "e2e/process.h"

namespace orvl::e2e {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

struct ServerOptions {
  int robots = 3;  // robot seats per table
  int hands = 8;
  // How many times faster the table and its clients run (--time-scale, ORVL_TIME_SCALE).
  double timeScale = 1;
  // How long the server waits beyond a turn's seconds before it plays for a silent player,
  // on the table's clock; -1: ten real seconds, so that busy clients act first.
  int graceMs = -1;
  std::filesystem::path program;  // empty: the build's orvl-server
  // How long the table waits after a hand for its players to continue, on its clock.
  int continueSeconds = 2;
  int robotMs = 400;  // how long a robot thinks
  std::vector<std::string> extraArgs;  // more options, e.g. --props
  // How long a dropped player's seat is kept, on its clock; -1: the server's default.
  int reconnectSeconds = -1;
};

// How a seat reaches the server: another port (a relay), a proxy, more of the environment.
struct SeatOptions {
  int port = 0;  // 0: the server's
  std::vector<std::string> lobbyArgs;
  std::map<std::string, std::string> env;
};

struct Server {
  explicit Server(ServerOptions o);
  // Ends it as its operator would (SIGTERM), so that its way out is checked too.
  ~Server();
  // The secret of a demo account (a player's or a spectator's), from the accounts file the
  // server wrote.
  std::string Credential(const std::string& account) const;
  // The server's own record of the match (--record), as written so far.
  std::string Record() const;

  std::filesystem::path dir = TempDir("server");
  std::unique_ptr<Process> process;
  int port = 0;
  int videoPort = 0;  // the video relay's
  double timeScale = 1;
};

// A client's input script and scene in its program folder `home`: one order, and the
// scene as the client dumps it on the order "dump".
void OrderAt(const std::filesystem::path& home, const std::string& line);
std::string SceneAt(const std::filesystem::path& home);

struct Seat {
  Seat(const Server& server, const std::string& account, SeatOptions o = {});

  std::string Records() const;
  int HandsRecorded() const;

  // One order of the client's input script ("click X Y", "type ...", "key Return").
  void Order(const std::string& line);
  // The client's scene as it is now, one element per line.
  std::string Scene();
  // Waits until the scene shows `text`; returns the last scene seen.
  std::string WaitForScene(const std::string& text, std::chrono::milliseconds timeout);
  // Where a named element of the table lies in the scene, if it is there.
  static std::optional<Box> RectOf(const std::string& scene, const std::string& name);
  void ClickOn(const std::string& name);

  std::filesystem::path home = TempDir("home");
  std::string account;
  std::unique_ptr<Process> lobby;
};

}  // namespace orvl::e2e

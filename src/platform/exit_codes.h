#pragma once
// The program's exit codes. Whoever started the client (the start window) tells the player
// why it ended from them; the client's own message, if any, has been shown by then.
namespace orvl::exit_code {

inline constexpr int kDone = 0;              // closed, left, the game is over
inline constexpr int kFailure = 1;           // something failed while the table was running
inline constexpr int kLoginRefused = 3;      // wrong account or credential
inline constexpr int kCannotStart = 4;       // the server could not seat the player
inline constexpr int kUnreachable = 5;       // no connection to the game server
inline constexpr int kProxyUnreachable = 6;  // the proxy cannot be reached or refused at once
inline constexpr int kProxyAuthRefused = 7;  // the proxy refused its user and password
inline constexpr int kProxyTunnelRefused = 8;  // the proxy cannot reach the game server
inline constexpr int kReconnectFailed = 9;   // the link dropped and could not be made again
inline constexpr int kReconnectRefused = 10;  // the server gave the seat up
inline constexpr int kAlreadyRunning = 11;   // another client uses this data folder

}  // namespace orvl::exit_code

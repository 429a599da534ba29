#pragma once
// `orvl --replay FILE [--replay-speed S]`: a match log played through the table without a
// server. Nothing is sent anywhere; lobby, video, props and web panels are off.
#include <QStringList>
#include <optional>

namespace orvl::shell {

struct ReplayOptions {
  QString file;
  // 0.5 to 8, or 0 for as fast as possible ("max").
  double speed = 1;
  bool play = false;  // start playing at once (any --replay-speed does)
};

// The replay options when the arguments ask for a replay; `error` says what is wrong with
// them when they ask for one badly.
std::optional<ReplayOptions> ParseReplayArgs(const QStringList& args, QString& error);

// Runs the replay window until it closes; the program's exit code. Headless at the fastest
// speed it ends by itself once the log is played, with 0.
int RunReplay(const ReplayOptions& options);

}  // namespace orvl::shell

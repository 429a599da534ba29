#pragma once
// How the core fails. The end of the program unwinds to the entry point as ProgramEnd; a
// reset of the table unwinds a handler that was waiting on it as TableGone; steps that may
// fail without harm run through BestEffort, which reports what it swallowed. Every catch of
// the core goes through RunGuarded.
#include <exception>
#include <functional>
#include <string>

namespace orvl {

// Thrown to unwind to the entry point when the program must end.
struct ProgramEnd {
  int code = 0;
};

// Thrown out of a wait when the table was reset meanwhile: the waiting handler has nothing
// left to draw on. The entry point ends it quietly.
struct TableGone {};

// The core's one catch ladder. Runs `step`; a failure (anything thrown that is neither the
// program's end nor a reset table) goes to `failed` with the exception, or nullptr when what
// was thrown is not a std::exception. The end of the program and a reset table unwind on to
// the entry point; only an entry point passes `ended`, and stops both there: the end goes to
// `ended`, a reset table simply stops the handler.
template <typename Step, typename Failed>
void RunGuarded(Step&& step, Failed&& failed,
                const std::function<void(const ProgramEnd&)>& ended = nullptr) {
  try {
    step();
  } catch (const ProgramEnd& end) {
    if (!ended) throw;
    ended(end);
  } catch (const TableGone&) {
    if (!ended) throw;
  } catch (const std::exception& e) {
    failed(&e);
  } catch (...) {
    failed(nullptr);
  }
}

// The reason of a failure as RunGuarded hands it on.
inline std::string Reason(const std::exception* e, const char* unknown = "unknown failure") {
  return e ? e->what() : unknown;
}

class Diagnostics {
 public:
  // Where reasons go (standard error in headless runs); nowhere by default.
  std::function<void(const std::string&)> sink;

  void Report(const std::string& what) const {
    if (sink) sink(what);
  }

  // Runs a step whose failure is skipped: the reason is reported and the caller goes on.
  template <typename F>
  void BestEffort(F&& step) const {
    RunGuarded(step, [&](const std::exception* e) { Report("step skipped: " + Reason(e)); });
  }
};

}  // namespace orvl

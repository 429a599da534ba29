#pragma once
// How the core fails. The end of the program unwinds to the entry point as ProgramEnd; a
// reset of the table unwinds a handler that was waiting on it as TableGone; steps that may
// fail without harm run through BestEffort, which reports what it swallowed.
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
    try {
      step();
    } catch (const ProgramEnd&) {
      throw;
    } catch (const TableGone&) {
      throw;
    } catch (const std::exception& e) {
      Report(std::string("step skipped: ") + e.what());
    } catch (...) {
      Report("step skipped: unknown failure");
    }
  }
};

}  // namespace orvl

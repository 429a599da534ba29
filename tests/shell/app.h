#pragma once
// One application object for every shell test in the process: widgets need a QApplication,
// offscreen unless a display was asked for.
#include <QApplication>

namespace orvl::shell::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_shell";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace orvl::shell::test

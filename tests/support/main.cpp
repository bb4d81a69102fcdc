#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "support/Fixture.h"

namespace {

// The program's windows live as long as the program, and a test that starts
// one leaves it to the next test's reset or to the end of the process. They
// are freed here, before the application object, so that the leak check at
// exit reports only what was really lost.
void CloseEveryWindow() {
  test::ResetAllGlobals();
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
  // Deleting a window deletes the windows it owns: each is checked again.
  for (const QPointer<QWidget>& w : windows)
    if (w) delete w.data();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  CloseEveryWindow();
  return result;
}

// The main of every Qt test program: a QApplication on the offscreen platform (unless told
// otherwise: test discovery runs the program without the test environment), then the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Settings go to a folder of the tests' own, not the user's configuration.
  QStandardPaths::setTestModeEnabled(true);
  // A test that closes its last window must not end the event loops of the tests after it.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

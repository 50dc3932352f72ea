// The main of every Qt test program: a QApplication on the offscreen platform (unless told
// otherwise: test discovery runs the program without the test environment), then the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // What the programs keep between runs goes to a folder of this run alone: not the user's
  // settings, and not those of a test running beside it.
  QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QApplication::setOrganizationName("yorvane-tests");  // without one QSettings keeps nothing
  // So do the unsaved texts that the editor keeps for recovery.
  QTemporaryDir state;
  qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
  // A test that closes its last window must not end the event loops of the tests after it.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

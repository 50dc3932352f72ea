// Settings kept between runs on the Qt backend: the reads of one turn of the event loop share
// one look at the settings file, yet see at once what this program writes, and on the next turn
// what another program wrote to the file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <string>

#include "platform/win.h"

namespace {

constexpr const char* kSection = "settings-test";

std::string read_setting(const char* key) {
  char buffer[64];
  GetProfileString(kSection, key, "none", buffer, sizeof buffer);
  return buffer;
}

TEST(QtSettings, AReadSeesWhatThisProgramWroteAtOnce) {
  ASSERT_TRUE(WriteProfileString(kSection, "kept", "one"));
  EXPECT_EQ(read_setting("kept"), "one");
  ASSERT_TRUE(WriteProfileString(kSection, "kept", "a second value"));
  EXPECT_EQ(read_setting("kept"), "a second value");  // the same turn of the loop
  ASSERT_TRUE(WriteProfileString(kSection, "kept", nullptr));
  EXPECT_EQ(read_setting("kept"), "none");
}

TEST(QtSettings, AReadOnALaterTurnSeesWhatAnotherProgramWrote) {
  ASSERT_TRUE(WriteProfileString(kSection, "shared", "mine"));
  EXPECT_EQ(read_setting("shared"), "mine");
  const QString path = QSettings().fileName();
  // Another program writes the file as QSettings does: a whole new file, of another length.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[settings-test]\nshared=written by another program\n");
  file.close();
  QCoreApplication::processEvents();
  EXPECT_EQ(read_setting("shared"), "written by another program");
}

}  // namespace

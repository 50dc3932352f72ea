// Settings kept between runs: QSettings of the desktop's configuration folder, one file named
// after the program, each value kept as the bytes it was given.
#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <cstring>

#include "platform/win.h"

namespace {

// The program's own file: "yorvane-editor.conf" in the user's configuration folder.
QSettings program_settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                   QCoreApplication::applicationName());
}

QString setting_key(const char* section, const char* key) {
  return QString::fromLatin1(section ? section : "") + '/' + QString::fromLatin1(key ? key : "");
}

}  // namespace

DWORD GetProfileString(const char* section, const char* key, const char* def, char* buffer,
                       DWORD size) {
  if (!buffer || size == 0) return 0;
  const QVariant v = program_settings().value(setting_key(section, key));
  const QByteArray value = v.isValid() ? v.toByteArray() : QByteArray(def ? def : "");
  const size_t n = std::min<size_t>(size_t(value.size()), size - 1);
  std::memcpy(buffer, value.constData(), n);
  buffer[n] = '\0';
  return DWORD(n);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  QSettings settings = program_settings();
  if (value)
    settings.setValue(setting_key(section, key), QByteArray(value));
  else
    settings.remove(setting_key(section, key));
  settings.sync();
  return settings.status() == QSettings::NoError ? TRUE : FALSE;
}

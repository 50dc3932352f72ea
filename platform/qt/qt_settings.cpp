// Settings kept between runs: the program's QSettings (the file that its organisation and
// application names give, as for everything else it keeps), each value the bytes it was given.
#include <QCoreApplication>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/qt/qt_backend.h"
#include "platform/win.h"

namespace {

QString setting_key(const char* section, const char* key) {
  return QString::fromLatin1(section ? section : "") + '/' + QString::fromLatin1(key ? key : "");
}

}  // namespace

QSettings& settings_for_reading() {
  static std::unique_ptr<QSettings> current;
  if (!current) {
    current = std::make_unique<QSettings>();
    if (QCoreApplication::instance())
      QTimer::singleShot(0, QCoreApplication::instance(), [] { current.reset(); });
  }
  return *current;
}

DWORD GetProfileString(const char* section, const char* key, const char* def, char* buffer,
                       DWORD size) {
  if (!buffer || size == 0) return 0;
  const QVariant v = settings_for_reading().value(setting_key(section, key));
  const QByteArray value = v.isValid() ? v.toByteArray() : QByteArray(def ? def : "");
  const size_t n = std::min<size_t>(size_t(value.size()), size - 1);
  std::memcpy(buffer, value.constData(), n);
  buffer[n] = '\0';
  return DWORD(n);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  QSettings settings;
  if (value)
    settings.setValue(setting_key(section, key), QByteArray(value));
  else
    settings.remove(setting_key(section, key));
  settings.sync();
  return settings.status() == QSettings::NoError ? TRUE : FALSE;
}

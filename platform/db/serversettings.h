#pragma once

#include <QString>

namespace platform {

class SettingsStore;

// Writes the settings that point a program at a server database (section
// [Database]: Driver=QPSQL, Host, Port, Name, User; never a password).
void setServerSettings(SettingsStore &settings, const QString &host, int port, const QString &name,
                       const QString &user);

} // namespace platform

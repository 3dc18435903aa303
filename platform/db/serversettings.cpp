/*
 * Stores the connection values one by one through the settings interface. A port of 0 or below
 * becomes an empty text, which replaces whatever port was stored before.
 */
#include "platform/db/serversettings.h"

#include "platform/db/settingsstore.h"

using namespace Qt::StringLiterals;

namespace platform {

void setServerSettings(SettingsStore &settings, const QString &host, int port, const QString &name, const QString &user)
{
    const QString section = u"Database"_s;
    settings.setValue(section, u"Driver"_s, u"QPSQL"_s);
    settings.setValue(section, u"Host"_s, host);
    settings.setValue(section, u"Port"_s, port > 0 ? QString::number(port) : QString());
    settings.setValue(section, u"Name"_s, name);
    settings.setValue(section, u"User"_s, user);
}

} // namespace platform

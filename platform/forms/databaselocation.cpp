#include "platform/forms/databaselocation.h"

#include "platform/db/database.h"
#include "platform/forms/services.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace platform {

namespace {
const QString kSection = u"Database"_s;
} // namespace

QString databaseLocation(const Services &services, const QString &fileName)
{
    const SettingsStore &s = services.settings;
    if (s.value(kSection, u"Driver"_s).trimmed().compare(u"QPSQL"_s, Qt::CaseInsensitive) != 0)
        return QDir(services.programFolder).filePath(fileName);
    ServerAddress a;
    a.host = s.value(kSection, u"Host"_s).trimmed();
    // Host may list a primary and its standbys ("db1,db2"); Port then
    // holds one port for all, or one per host ("5432,5433").
    const QString port = s.value(kSection, u"Port"_s).trimmed();
    if (port.contains(u','))
        a.ports = QString(port).remove(u' ');
    else
        a.port = port.toInt();
    a.name = s.value(kSection, u"Name"_s).trimmed();
    a.user = s.value(kSection, u"User"_s).trimmed();
    return serverLocation(a);
}

} // namespace platform

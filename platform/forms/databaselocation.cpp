/*
 * Chooses between a file path in the program folder and a server location built from the settings.
 */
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
    // Spaces and case are ignored, so " qpsql " selects the server; other values, empty included,
    // give the file.
    if (s.value(kSection, u"Driver"_s).trimmed().compare(u"QPSQL"_s, Qt::CaseInsensitive) != 0)
        return QDir(services.programFolder).filePath(fileName);
    ServerAddress a;
    a.host = s.value(kSection, u"Host"_s).trimmed();
    // An empty or non-numeric port becomes 0.
    a.port = s.value(kSection, u"Port"_s).trimmed().toInt();
    a.name = s.value(kSection, u"Name"_s).trimmed();
    a.user = s.value(kSection, u"User"_s).trimmed();
    return serverLocation(a);
}

} // namespace platform

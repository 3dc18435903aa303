#include "clinic/records/legacyconversion.h"

#include "clinic/store/clinicdatabase.h"
#include "clinic/store/legacyclinic.h"
#include "platform/db/database.h"
#include "platform/forms/conversionprogress.h"
#include "platform/forms/services.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace clinic {

bool convertLegacyClinicFile(platform::Services &services, QWidget *parent)
{
    const QString path = databasePath(services.programFolder);
    if (!platform::Database::isJetFile(path))
        return true;
    const platform::JetConversionResult result =
        platform::convertJetWithProgress(path, legacyImportOptions(), parent);
    platform::Message m;
    m.title = u"Kalvaro"_s;
    if (!result.ok) {
        m.text = u"تعذر تحويل قاعدة البيانات القديمة (Jet) في الملف Kalvaro.mdb. بقي الملف كما هو.\n\n"_s
            + result.error + u"\n\nسيتم إغلاق البرنامج."_s;
        m.icon = platform::Message::Icon::Stop;
        services.messages.show(m, parent);
        return false;
    }
    m.text = u"تم تحويل قاعدة البيانات القديمة (Jet) إلى التنسيق الجديد.\n"_s
        + platform::conversionSummary(result.import) + u"\nحُفظ الملف الأصلي دون تعديل باسم:\n"_s
        + QFileInfo(result.keptOriginal).fileName();
    m.icon = platform::Message::Icon::Information;
    services.messages.show(m, parent);
    return true;
}

} // namespace clinic

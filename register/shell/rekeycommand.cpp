#include "register/shell/rekeycommand.h"

#include "platform/forms/services.h"
#include "register/backups/registerbackups.h"
#include "register/shell/registerstore.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace ruvelle {

int runRekeyCommand(platform::Services &services, QTextStream &in, QTextStream &out)
{
    const QString path = databasePath(services.programFolder);
    if (!QFileInfo::exists(path)) {
        out << u"قاعدة البيانات «%1» غير موجودة، فلا يوجد ما تُغير كلمة سره."_s.arg(QDir::toNativeSeparators(path))
            << Qt::endl;
        return 1;
    }
    out << u"اكتب كلمة سر قاعدة البيانات الجديدة:"_s << Qt::endl;
    const QString first = in.readLine();
    out << u"اكتبها مرة أخرى للتأكيد:"_s << Qt::endl;
    const QString second = in.readLine();
    if (first.isEmpty()) {
        out << u"لم تُكتب كلمة سر جديدة. لم يتغير شيء."_s << Qt::endl;
        return 1;
    }
    if (first != second) {
        out << u"الكلمتان غير متطابقتين. لم يتغير شيء."_s << Qt::endl;
        return 1;
    }
    const QString old = databasePassword(services.settings);
    QString backup, why;
    if (!backups::rekeyDatabase(services.programFolder, old, first, backups::backupFolder(services.settings, services.documentsFolder), &backup, &why)) {
        out << u"تعذر تغيير كلمة سر قاعدة البيانات، وبقي الملف كما كان."_s << Qt::endl
            << QChar(0x200E) << why << QChar(0x200E) << Qt::endl;
        return 1;
    }
    keepDatabasePassword(services.settings, first);
    out << u"تم تغيير كلمة سر قاعدة البيانات. النسخة الاحتياطية قبل التغيير: «%1» (بكلمة السر القديمة)."_s.arg(
        QDir::toNativeSeparators(backup))
        << Qt::endl;
    return 0;
}

} // namespace ruvelle

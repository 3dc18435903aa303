#include "clinic/maintenance/backupflow.h"

#include "clinic/records/databaselocation.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/maintenance.h"
#include "platform/db/dberrortext.h"
#include "platform/forms/bidi.h"
#include "platform/forms/conversionprogress.h"

#include <QDir>

using namespace Qt::StringLiterals;
using platform::Message;

namespace clinic {

namespace {

// Where the file dialogs open: the documents folder, or the home folder
// where there is none (a missing folder would be taken for a file name).
QString startFolder(const platform::Services &services)
{
    return QDir(services.documentsFolder).exists() ? services.documentsFolder : QDir::homePath();
}

Message errorMessage(const QString &what, const platform::DbError &error)
{
    Message m;
    m.text = what + u"\n\n"_s + platform::leftToRightLines(error.message);
    m.title = u"رسالة خطأ"_s;
    m.icon = Message::Icon::Stop;
    return m;
}

} // namespace

platform::Message BackupDatabase(platform::Services &services, QWidget *parent)
{
    const QString chosen
        = services.files.saveFile(parent, u"الحفظ الاحتياطي"_s, startFolder(services), u"DAT (*.dat)"_s);
    Message m;
    if (chosen.isEmpty()) {
        m.text = u"تم إلغاء عملية الحفظ الاحتياطي"_s;
        m.title = u"الحفظ الاحتياطي"_s;
        m.icon = Message::Icon::Stop;
        return m;
    }
    const QString target = QDir::toNativeSeparators(maintenance::backupTargetName(chosen));
    platform::DbError e;
    if (!maintenance::BackupDatabase(databaseLocation(services), target, &e))
        return errorMessage(u"تعذر حفظ النسخة الاحتياطية، ولم يُترك ملف ناقص. قاعدة البيانات كما هي."_s, e);
    m.text = u"تم حفظ نسخة من قاعدة البيانات باسم "_s + platform::bidi::path(target);
    m.title = u"النسخ الاحتياطي"_s;
    m.icon = Message::Icon::None;
    return m;
}

platform::Message RestoreDatabase(platform::Services &services, QWidget *parent)
{
    const QString source
        = services.files.openFile(parent, u"استعادة البيانات"_s, startFolder(services), u"dat (*.dat)"_s);
    Message m;
    if (source.isEmpty()) {
        m.text = u"تم إلغاء عملية استعادة البيانات "_s;
        m.title = u"استعادة البيانات"_s;
        m.icon = Message::Icon::Stop;
        return m;
    }
    // A backup of the old program is converted with its progress shown.
    const maintenance::JetConverter convert
        = [parent](const QString &path, const platform::LegacyImportOptions &options) {
              return platform::convertJetWithProgress(path, options, parent);
          };
    const maintenance::RestoreResult r = maintenance::RestoreDatabase(source, databaseLocation(services), {}, convert);
    if (!r.ok)
        return errorMessage(u"تعذرت استعادة البيانات من هذا الملف، وبقيت قاعدة البيانات كما كانت."_s, r.error);
    m.text = u"تمت استعادة البيانات بنجاح"_s;
    if (r.convertedFromJet)
        m.text += u"\n"_s + platform::conversionSummary(r.import);
    m.title = u"استعادة البيانات"_s;
    m.icon = Message::Icon::Information;
    return m;
}

} // namespace clinic

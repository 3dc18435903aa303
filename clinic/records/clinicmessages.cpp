#include "clinic/records/clinicmessages.h"

#include "platform/db/dberrortext.h"
#include "platform/db/recordsource.h"
#include "platform/forms/services.h"

using namespace Qt::StringLiterals;
using platform::DbError;

namespace clinic {

void showDatabaseError(platform::Services &services, const DbError &error, AfterError after, QWidget *parent)
{
    QString what;
    switch (error.kind) {
    case DbError::Kind::MissingFile: what = u"ملف قاعدة البيانات Kalvaro.mdb غير موجود."_s; break;
    case DbError::Kind::ReadOnly:
        what = u"تعذر فتح ملف قاعدة البيانات Kalvaro.mdb للقراءة والكتابة أو إنشاؤه."_s;
        break;
    case DbError::Kind::NotADatabase:
        what = u"الملف Kalvaro.mdb ليس قاعدة بيانات صالحة لهذا البرنامج. لم يتم تعديل الملف."_s;
        break;
    case DbError::Kind::LegacyFormat:
        what = u"الملف Kalvaro.mdb قاعدة بيانات من البرنامج القديم (Jet) ولا يمكن فتحه بعد. لم يتم تعديل الملف."_s;
        break;
    case DbError::Kind::MissingTable: what = u"قاعدة البيانات Kalvaro.mdb ناقصة: جدول أو عمود مفقود."_s; break;
    case DbError::Kind::NewerVersion:
        what = u"الملف Kalvaro.mdb كتبه إصدار أحدث من هذا البرنامج، فلا يستطيع هذا الإصدار فتحه. "
               u"استعمل الإصدار الأحدث. لم يتم تعديل الملف."_s;
        break;
    case DbError::Kind::ServerUnreachable:
    case DbError::Kind::AccessDenied:
    case DbError::Kind::MissingDatabase:
    case DbError::Kind::ForeignDatabase:
        what = u"تعذر فتح سجل المرضى على خادم قاعدة البيانات. "_s + platform::dbErrorSentence(error.kind)
            + u" لم يتم تعديل شيء على الخادم."_s;
        break;
    default: what = u"حدث خطأ في قاعدة البيانات Kalvaro.mdb: "_s + platform::dbErrorSentence(error.kind); break;
    }
    platform::Message m;
    m.text = what;
    if (!error.message.trimmed().isEmpty())
        m.text += u"\n\n"_s + platform::leftToRightLines(error.message.trimmed());
    switch (after) {
    case AfterError::ProgramEnds: m.text += u"\n\nسيغلق البرنامج الآن."_s; break;
    case AfterError::WindowCloses: m.text += u"\n\nستغلق هذه النافذة الآن."_s; break;
    case AfterError::GoesOn: break;
    }
    m.title = u"Kalvaro"_s;
    m.icon = platform::Message::Icon::Stop;
    services.messages.show(m, parent);
}

void showStoreError(platform::Services &services, const DbError &error, QWidget *parent)
{
    const QString reason = platform::writeFailureReason(error);
    platform::Message m;
    m.text = u"تعذر حفظ التغيير في قاعدة البيانات Kalvaro.mdb"_s + (reason.isEmpty() ? QString() : u": "_s + reason)
        + u".\nبقيت البيانات المكتوبة كما هي؛ أعد المحاولة بعد قليل.\n\n"_s + platform::leftToRightLines(error.message);
    m.title = u"Kalvaro"_s;
    m.icon = platform::Message::Icon::Exclamation;
    services.messages.show(m, parent);
}

void showReadError(platform::Services &services, const DbError &error, QWidget *parent)
{
    platform::Message m;
    m.text = u"تعذرت قراءة السجلات من قاعدة البيانات Kalvaro.mdb.\n"_s + platform::dbErrorDetail(error);
    m.title = u"Kalvaro"_s;
    m.icon = platform::Message::Icon::Exclamation;
    services.messages.show(m, parent);
}

void reportFailedReads(platform::RecordSource *source, QObject *context, std::function<void(const DbError &)> report)
{
    QObject::connect(source, &platform::RecordSource::errorOccurred, context,
                     [source, report = std::move(report)](const DbError &error) {
                         // A read that failed leaves the source empty and without edits.
                         if (source->isEmpty() && !source->isDirty() && !source->isAdding())
                             report(error);
                     });
}

} // namespace clinic

#include "clinic/records/clinicmessages.h"

#include "clinic/records/databaselocation.h"
#include "platform/db/database.h"
#include "platform/db/dberrortext.h"
#include "platform/db/recordsource.h"
#include "platform/forms/services.h"

using namespace Qt::StringLiterals;
using platform::DbError;

namespace clinic {

namespace {

// The server's name as the settings give it (a primary and its standby
// both), for messages that must say which machine is meant.
QString serverName(const platform::Services &services)
{
    const auto address = platform::serverAddress(databaseLocation(services));
    if (!address)
        return {};
    const QString host = address->host.isEmpty() ? u"localhost"_s : address->host;
    return QString(host).replace(u',', u"، "_s);
}

// Where the register is, in the words of a message: the file, or the server.
QString registerPlace(const platform::Services &services)
{
    const QString server = serverName(services);
    return server.isEmpty() ? u"قاعدة البيانات Kalvaro.mdb"_s
                            : u"سجل المرضى على خادم قاعدة البيانات "_s + platform::leftToRightLines(server);
}

bool lostLink(const DbError &error)
{
    return error.kind == DbError::Kind::ServerUnreachable || error.kind == DbError::Kind::TimedOut;
}

// The engine's own text as a detail line of its own, left to right.
QString detailLine(const DbError &error)
{
    const QString engine = error.message.trimmed();
    return engine.isEmpty() ? QString() : u"\n\n"_s + platform::leftToRightLines(engine);
}

} // namespace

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
    default: what = u"حدث خطأ في "_s + registerPlace(services) + u": "_s + platform::dbErrorSentence(error.kind); break;
    }
    if (onServer(services) && error.kind != DbError::Kind::ServerUnreachable
        && error.kind != DbError::Kind::AccessDenied && error.kind != DbError::Kind::MissingDatabase
        && error.kind != DbError::Kind::ForeignDatabase)
        what = u"حدث خطأ في "_s + registerPlace(services) + u": "_s + platform::dbErrorSentence(error.kind);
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
    platform::Message m;
    if (lostLink(error)) {
        // One message that says what happened and what becomes of the typing.
        m.text = (error.kind == DbError::Kind::TimedOut ? u"لم يرد "_s : u"انقطع الاتصال بـ"_s)
            + registerPlace(services)
            + u".\nلم يحفظ التغيير بعد، وبقيت البيانات المكتوبة كما هي على الشاشة؛ "
              u"تحفظ عند الخطوة التالية بعد عودة الخادم. ويمكن إغلاق البرنامج، فتحفظ البيانات غير المحفوظة "
              u"على هذا الجهاز وتعرض عند التشغيل التالى."_s
            + detailLine(error);
    } else {
        const QString reason = platform::writeFailureReason(error);
        const QString sentence = reason.isEmpty() ? platform::dbErrorSentence(error.kind) : QString();
        m.text = u"تعذر حفظ التغيير في "_s + registerPlace(services) + (reason.isEmpty() ? QString() : u": "_s + reason)
            + u".\n"_s + (sentence.isEmpty() ? QString() : sentence + u'\n')
            + u"بقيت البيانات المكتوبة كما هي؛ أعد المحاولة بعد قليل."_s + detailLine(error);
    }
    m.title = u"Kalvaro"_s;
    m.icon = platform::Message::Icon::Exclamation;
    services.messages.show(m, parent);
}

void showReadError(platform::Services &services, const DbError &error, QWidget *parent)
{
    platform::Message m;
    if (lostLink(error))
        m.text = (error.kind == DbError::Kind::TimedOut ? u"لم يرد "_s : u"انقطع الاتصال بـ"_s)
            + registerPlace(services)
            + u".\nما على الشاشة باق كما هو، وتقرأ السجلات عند الخطوة التالية بعد عودة الخادم."_s + detailLine(error);
    else
        m.text = u"تعذرت قراءة السجلات من "_s + registerPlace(services) + u".\n"_s + platform::dbErrorDetail(error);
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

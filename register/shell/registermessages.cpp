/*
 * Fills in and shows two messages used by several windows: the exit question and the report of an
 * unusable database. Neither ends the program; the caller acts on the answer or the failure.
 */
#include "register/shell/registermessages.h"

#include "platform/db/dberror.h"
#include "platform/db/dberrortext.h"

#include <QDir>

using namespace Qt::StringLiterals;
using platform::DbError;
using platform::Message;

namespace ruvelle {

// Anything other than Yes, such as a dismissed box, counts as No.
bool askExit(platform::Services &services, const QString &title, QWidget *parent)
{
    Message m;
    m.text = u"هل أنت متأكد أنك تريد الخروج من البرنامج ؟"_s;
    m.title = title;
    m.buttons = Message::Buttons::YesNo;
    m.icon = Message::Icon::Question;
    return services.messages.show(m, parent) == Message::Answer::Yes;
}

void showDatabaseError(platform::Services &services, const DbError &error, QWidget *parent)
{
    QString reason;
    switch (error.kind) {
    case DbError::Kind::MissingFile:
        // The two characters are Unicode's left-to-right isolate and its end mark. They keep the
        // slashes and Latin parts of the path in order inside the right-to-left sentence.
        reason = u"ملف قاعدة البيانات Data.mdb غير موجود فى مجلد البرنامج «%1»."_s.arg(
            QChar(0x2066) + QDir::toNativeSeparators(services.programFolder) + QChar(0x2069));
        break;
    case DbError::Kind::LegacyFormat:
        reason
            = u"ملف قاعدة البيانات Data.mdb من النوع القديم (Microsoft Access) ولا يمكن فتحه بهذا الإصدار قبل تحويله."_s;
        break;
    case DbError::Kind::NotADatabase:
        reason = u"تعذر فتح ملف قاعدة البيانات Data.mdb: كلمة سر قاعدة البيانات غير صحيحة أو الملف ليس قاعدة بيانات."_s;
        break;
    case DbError::Kind::MissingTable: reason = u"ملف Data.mdb ليس قاعدة بيانات هذا البرنامج."_s; break;
    case DbError::Kind::NewerVersion:
        reason = u"ملف قاعدة البيانات Data.mdb كتبه إصدار أحدث من هذا البرنامج، فلا يستطيع هذا الإصدار فتحه. "
                 u"استعمل الإصدار الأحدث. لم يتم تعديل الملف."_s;
        break;
    // Error kinds without a text of their own here get the general sentence for that kind.
    default: reason = u"تعذر استخدام ملف قاعدة البيانات Data.mdb: "_s + platform::dbErrorSentence(error.kind); break;
    }
    Message m;
    m.text = reason + u"\nلا يمكن تشغيل البرنامج بدون قاعدة البيانات، وسيتم إغلاقه."_s;
    // Added as a separate paragraph when there is one, so a message without engine details does
    // not end in blank lines.
    const QString engine = platform::engineDetailLine(error);
    if (!engine.isEmpty())
        m.text += u"\n\n"_s + engine;
    m.title = u"خطأ فى قاعدة البيانات"_s;
    m.icon = Message::Icon::Stop;
    services.messages.show(m, parent);
}

} // namespace ruvelle

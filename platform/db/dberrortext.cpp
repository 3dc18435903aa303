/*
 * Builds the Arabic messages for database errors. dbErrorSentence() supplies the sentence for a
 * kind; dbErrorDetail() and dbErrorText() put the engine's own words under it, marked left to
 * right. diskFailureText() stands apart: it works from the native code or the message instead of
 * the kind, and borrows its words for a full disk or an oversized file from the file placement
 * functions.
 */
#include "platform/db/dberrortext.h"

#include "platform/db/fileplacement.h"

#include <QDir>
#include <QStringList>

#include <cerrno>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace platform {

QString dbErrorSentence(DbError::Kind kind)
{
    using Kind = DbError::Kind;
    switch (kind) {
    case Kind::None: return {};
    case Kind::MissingFile: return u"ملف قاعدة البيانات غير موجود."_s;
    case Kind::NotADatabase:
        return u"الملف ليس قاعدة بيانات يعرفها البرنامج، أو أن كلمة سر قاعدة البيانات غير صحيحة."_s;
    case Kind::LegacyFormat: return u"الملف قاعدة بيانات من البرنامج القديم (Jet) ولم يتم تحويلها."_s;
    case Kind::MissingTable: return u"جدول يحتاجه البرنامج غير موجود فى قاعدة البيانات."_s;
    case Kind::UniqueViolation: return u"القيمة مسجلة من قبل، ولا يسمح الجدول بتكرارها."_s;
    case Kind::Constraint: return u"رفضت قاعدة البيانات القيمة لأنها تخالف أحد شروط الجدول."_s;
    case Kind::InvalidValue: return u"قيمة لا يقبلها الحقل، مثل تاريخ غير صحيح."_s;
    case Kind::Busy: return u"قاعدة البيانات مشغولة ببرنامج آخر."_s;
    case Kind::ReadOnly:
        return u"لا يمكن فتح ملف قاعدة البيانات للقراءة والكتابة، فقد يكون الملف أو مجلده محمياً من الكتابة."_s;
    case Kind::NewerVersion: return u"كتب الملف إصدار أحدث من هذا البرنامج."_s;
    case Kind::ServerUnreachable:
        return u"تعذر الاتصال بخادم قاعدة البيانات: تأكد من أن الخادم يعمل ومن اسم الجهاز ورقم المنفذ."_s;
    case Kind::AccessDenied:
        return u"رفض خادم قاعدة البيانات الدخول: اسم المستخدم أو كلمة المرور غير صحيحة، أو لا صلاحية له."_s;
    case Kind::MissingDatabase: return u"لا توجد على خادم قاعدة البيانات قاعدة بيانات بهذا الاسم."_s;
    case Kind::ForeignDatabase:
        return u"قاعدة البيانات على الخادم ليست قاعدة بيانات هذا البرنامج، فهي تحوي جداول برنامج آخر."_s;
    case Kind::RowGone: return u"حذف هذا السجل من جهاز آخر، فلم تحفظ التغييرات عليه."_s;
    case Kind::TimedOut: return u"لم يرد خادم قاعدة البيانات فى الوقت المحدد، فتوقفت العملية."_s;
    case Kind::EditConflict:
        return u"غير جهاز آخر هذا الحقل بعد أن عرض هنا، فلم يحفظ ما كتبته فوقه؛ بقي ما كتبته في النافذة."_s;
    // Other has no sentence of its own and leaves the switch for the general one below.
    case Kind::Other: break;
    }
    return u"رفض محرك قاعدة البيانات العملية."_s;
}

// Marks the lines one by one because a line break starts a new paragraph for text direction. Blank
// lines stay unmarked, so empty text comes back empty and callers can still test it with
// isEmpty().
QString leftToRightLines(const QString &text)
{
    constexpr QChar mark(0x200E); // LEFT-TO-RIGHT MARK
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (!line.trimmed().isEmpty())
            line = mark + line + mark;
    return lines.join(u'\n');
}

QString diskFailureText(const DbError &error, const QString &folder)
{
    // A server's SQLSTATE is five characters; its disk is not this folder's.
    if (error.nativeCode.size() == 5)
        return {};
    bool ok = false;
    // The low byte makes extended codes count as well: 778 & 0xff is 10. Without a readable number
    // this is 0, and the two message tests below may still set it.
    int primary = error.nativeCode.toInt(&ok) & 0xff;
    // A failed commit reaches us with the engine's words but without its code.
    if (!ok && error.message.contains(u"database or disk is full"_s))
        primary = 13;
    else if (!ok && error.message.contains(u"disk I/O error"_s))
        primary = 10;
    if (primary == 13) // SQLITE_FULL
        return folderWriteErrorText(ENOSPC, folder);
    if (primary != 10) // SQLITE_IOERR
        return {};
    // The engine reports a write past the file size limit as a disk error.
    rlimit limit{};
    // Any finite soft limit is taken as the cause. Such a write only gets as far as an error when
    // SIGXFSZ is ignored, which reportOversizeWrites() sees to.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return folderWriteErrorText(EFBIG, folder);
    return u"تعذرت القراءة أو الكتابة على القرص في المجلد %1."_s.arg(QDir::toNativeSeparators(folder));
}

// Appends the engine's text whatever the kind, whereas dbErrorText() leaves it out for the kinds
// that engineDetailLine() passes over.
QString dbErrorDetail(const DbError &error)
{
    if (!error.isError())
        return {};
    const QString sentence = dbErrorSentence(error.kind);
    const QString engine = error.message.trimmed();
    return engine.isEmpty() ? sentence : sentence + u'\n' + leftToRightLines(engine);
}

// The kinds listed here give an empty line, and dbErrorText() then shows the sentence alone. A new
// kind falls under default and shows the engine's text until it is added to the list.
QString engineDetailLine(const DbError &error)
{
    using Kind = DbError::Kind;
    switch (error.kind) {
    case Kind::None:
    case Kind::MissingFile:
    case Kind::NotADatabase:
    case Kind::ReadOnly:
    case Kind::Busy: return {};
    default: break;
    }
    return leftToRightLines(error.message.trimmed());
}

QString dbErrorText(const DbError &error)
{
    if (!error.isError())
        return {};
    const QString engine = engineDetailLine(error);
    const QString sentence = dbErrorSentence(error.kind);
    return engine.isEmpty() ? sentence : sentence + u'\n' + engine;
}

} // namespace platform

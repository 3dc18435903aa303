/*
 * Sorts engine errors into DbError kinds and puts write failures into words for the user.
 * fromSql() takes one of two routes: a server's error is judged by its SQLSTATE, or by its message
 * when there is no code, and an SQLite error by its numeric result code, with the message as a
 * fallback. writeFailureReason() works from the finished DbError and looks at the native code
 * again where the kind is too coarse, as with a full disk.
 */
#include "platform/db/dberror.h"

#include <QSqlError>

using namespace Qt::StringLiterals;

namespace platform {

DbError DbError::make(Kind kind, const QString &message, const QString &nativeCode)
{
    DbError e;
    e.kind = kind;
    e.message = message;
    e.nativeCode = nativeCode;
    return e;
}

namespace {

// PostgreSQL's SQLSTATE classes; a failed connection has no code, only the
// client library's text.
DbError::Kind serverKind(const QString &code, const QString &message)
{
    using Kind = DbError::Kind;
    // Must come before the test for class 23, which this code also belongs to and which would make
    // a duplicate a plain Constraint.
    if (code == u"23505"_s)
        return Kind::UniqueViolation;
    if (code.startsWith(u"23"_s) || code == u"P0001"_s) // integrity, or a trigger's refusal
        return Kind::Constraint;
    if (code.startsWith(u"22"_s))
        return Kind::InvalidValue;
    // A serialisation failure, a deadlock, a lock not granted in time.
    if (code == u"40001"_s || code == u"40P01"_s || code == u"55P03"_s || code == u"55006"_s)
        return Kind::Busy;
    if (code == u"42P01"_s)
        return Kind::MissingTable;
    if (code == u"25006"_s)
        return Kind::ReadOnly;
    if (code.startsWith(u"28"_s) || code == u"42501"_s)
        return Kind::AccessDenied;
    if (code == u"3D000"_s)
        return Kind::MissingDatabase;
    if (code.startsWith(u"08"_s) || code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s)
        return Kind::ServerUnreachable;
    // The text is searched only when there is no code at all; a code that none of the tests above
    // knows is Other, whatever its message says.
    if (!code.isEmpty())
        return Kind::Other;
    const auto says = [&](const char16_t *text) { return message.contains(QStringView(text), Qt::CaseInsensitive); };
    // The causes a server names itself are tested before the unreachable ones: libpq can put
    // "connection to server ... failed" in front of a refused password or an unknown database, and
    // the last test would then claim them.
    if (says(u"password") || says(u"authentication") || says(u"pg_hba.conf") || says(u"permission denied")
        || (says(u"role \"") && says(u"does not exist")))
        return Kind::AccessDenied;
    if (says(u"database \"") && says(u"does not exist"))
        return Kind::MissingDatabase;
    if (says(u"could not connect") || says(u"connection to server") || says(u"connection refused")
        || says(u"could not translate host name") || says(u"timeout expired") || says(u"server closed the connection")
        || says(u"no connection"))
        return Kind::ServerUnreachable;
    return Kind::Other;
}

} // namespace

DbError DbError::fromSql(const QSqlError &error, bool fromServer)
{
    if (error.type() == QSqlError::NoError)
        return {};
    DbError e;
    e.nativeCode = error.nativeErrorCode();
    e.message = error.text().trimmed();
    if (e.message.isEmpty())
        e.message = error.databaseText();
    if (fromServer) {
        e.kind = serverKind(e.nativeCode, e.message);
        return e;
    }
    // SQLite extended result codes; the primary code is the low byte.
    bool ok = false;
    const int code = e.nativeCode.toInt(&ok);
    // The low byte folds extended codes into their family: 517 & 0xff is 5, a busy file. A code
    // that is no number gives -1, which matches no family, so the message decides.
    const int primary = ok ? (code & 0xff) : -1;
    // Needs the full code and has to come first: 2067 & 0xff and 1555 & 0xff are both 19, so the
    // next test would take them as Constraint.
    if (code == 2067 || code == 1555) // SQLITE_CONSTRAINT_UNIQUE, _PRIMARYKEY
        e.kind = Kind::UniqueViolation;
    else if (primary == 19) // SQLITE_CONSTRAINT
        e.kind = Kind::Constraint;
    else if (primary == 26) // SQLITE_NOTADB
        e.kind = Kind::NotADatabase;
    else if (primary == 5 || primary == 6) // SQLITE_BUSY, SQLITE_LOCKED
        e.kind = Kind::Busy;
    else if (primary == 8 || primary == 14) // SQLITE_READONLY, SQLITE_CANTOPEN
        e.kind = Kind::ReadOnly;
    else if (e.message.contains(u"no such table"_s, Qt::CaseInsensitive))
        e.kind = Kind::MissingTable;
    else if (e.message.contains(u"file is not a database"_s, Qt::CaseInsensitive)
             || e.message.contains(u"file is encrypted"_s, Qt::CaseInsensitive))
        e.kind = Kind::NotADatabase;
    else
        e.kind = Kind::Other;
    return e;
}

QString writeFailureReason(const DbError &error)
{
    // A server's SQLSTATE is five characters, letters among them; SQLite's
    // codes are numbers of up to four digits.
    if (error.nativeCode.size() == 5) {
        if (error.kind == DbError::Kind::Busy)
            return u"قاعدة البيانات مشغولة الآن بجهاز أو نافذة أخرى"_s;
        if (error.nativeCode == u"53100"_s)
            return u"القرص ممتلئ على خادم قاعدة البيانات"_s;
        if (error.kind == DbError::Kind::ReadOnly || error.kind == DbError::Kind::AccessDenied)
            return u"لا يسمح خادم قاعدة البيانات بالكتابة لهذا المستخدم"_s;
        if (error.kind == DbError::Kind::ServerUnreachable)
            return u"انقطع الاتصال بخادم قاعدة البيانات"_s;
        return {};
    }
    // Reached by a connection that failed without a code, which the five-character test above does
    // not catch.
    if (error.kind == DbError::Kind::ServerUnreachable)
        return u"انقطع الاتصال بخادم قاعدة البيانات"_s;
    bool ok = false;
    // An unreadable code becomes 0 here with ok false, which is why the number tests below ask for
    // ok as well. An extended code such as 778 gives 10, the disk error.
    const int primary = error.nativeCode.toInt(&ok) & 0xff;
    if (error.kind == DbError::Kind::Busy || (ok && (primary == 5 || primary == 6)))
        return u"الملف مشغول الآن بجهاز أو نافذة أخرى"_s;
    if (ok && primary == 13) // SQLITE_FULL
        return u"القرص ممتلئ"_s;
    if (error.kind == DbError::Kind::RowGone)
        return u"حذف السجل من جهاز آخر"_s;
    if (error.kind == DbError::Kind::EditConflict)
        return u"غير جهاز آخر الحقل نفسه بعد أن عرض هنا"_s;
    if (error.kind == DbError::Kind::ReadOnly)
        return u"لا يسمح بالكتابة في ملف قاعدة البيانات أو في مجلده"_s;
    if (ok && primary == 10) // SQLITE_IOERR
        return u"تعذرت القراءة أو الكتابة على القرص"_s;
    return {};
}

} // namespace platform

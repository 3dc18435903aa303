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

DbError DbError::fromSql(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return {};
    DbError e;
    e.nativeCode = error.nativeErrorCode();
    e.message = error.text().trimmed();
    if (e.message.isEmpty())
        e.message = error.databaseText();
    // SQLite extended result codes; the primary code is the low byte.
    bool ok = false;
    const int code = e.nativeCode.toInt(&ok);
    const int primary = ok ? (code & 0xff) : -1;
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
    bool ok = false;
    const int primary = error.nativeCode.toInt(&ok) & 0xff;
    if (error.kind == DbError::Kind::Busy || (ok && (primary == 5 || primary == 6)))
        return u"الملف مشغول الآن بجهاز أو نافذة أخرى"_s;
    if (ok && primary == 13) // SQLITE_FULL
        return u"القرص ممتلئ"_s;
    if (error.kind == DbError::Kind::RowGone)
        return u"حذف السجل من جهاز آخر"_s;
    if (error.kind == DbError::Kind::ReadOnly)
        return u"لا يسمح بالكتابة في ملف قاعدة البيانات أو في مجلده"_s;
    if (ok && primary == 10) // SQLITE_IOERR
        return u"تعذرت القراءة أو الكتابة على القرص"_s;
    return {};
}

} // namespace platform

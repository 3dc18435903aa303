#pragma once

#include <QString>

class QSqlError;

namespace platform {

// An engine error, classified by its native code so that callers can tell a
// refused duplicate from a broken file.
struct DbError {
    enum class Kind {
        None,
        MissingFile, // the file does not exist
        NotADatabase, // the file is not a database of this engine (or the key is wrong)
        LegacyFormat, // the file is an old Jet database
        MissingTable, // a table or view the program needs is absent
        UniqueViolation, // a unique key refused a duplicate
        Constraint, // another constraint refused the row
        InvalidValue, // a value that the column cannot hold (a date that is no date)
        Busy, // the file is locked by another process
        ReadOnly, // the file or its folder cannot be written
        NewerVersion, // the file was written by a later version of the program
        ServerUnreachable, // no answer from the database server (down, wrong host or port)
        AccessDenied, // the server refused the user (wrong password, no right)
        MissingDatabase, // the server has no database of that name
        ForeignDatabase, // the server's database holds another program's tables
        RowGone, // the row being stored was deleted meanwhile (on another workstation)
        EditConflict, // a field being stored was changed meanwhile (on another workstation)
        Other,
    };

    Kind kind = Kind::None;
    QString message; // the engine's own text
    QString nativeCode; // the engine's code as text ("2067" for a unique violation)

    bool isError() const { return kind != Kind::None; }
    explicit operator bool() const { return isError(); }

    // Classified by SQLite's result codes, or by a server's SQLSTATE.
    static DbError fromSql(const QSqlError &error, bool fromServer = false);
    static DbError make(Kind kind, const QString &message, const QString &nativeCode = {});
};

// Why a write failed, in the user's words, for the causes a user can act on
// (another workstation busy with the file, a full disk, no right to write,
// a disk error); empty for any other failure.
QString writeFailureReason(const DbError &error);

} // namespace platform

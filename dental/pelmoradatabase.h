#pragma once

#include "platform/db/dberror.h"

#include <QString>

namespace platform {
class Database;
}

namespace dental {

// Opens Pelmora.mdb, creating it with its four tables when the file does not
// exist. An existing file is carried forward to the program's version; its
// tables are checked by the pages that show them, but an empty file or one
// with none of them is refused. A file that cannot be
// opened (an old Jet file, a file that is no database, a locked or read-only
// one, one written by a later program) is refused and left untouched.
// The codes of a refusal of a file that is not the program's own (kind
// NotADatabase): an empty file, or a database with none of the four tables.
inline const QString kEmptyFileCode = QStringLiteral("pelmora-empty");
inline const QString kForeignFileCode = QStringLiteral("pelmora-foreign");

bool openPelmoraDatabase(platform::Database &db, const QString &path, platform::DbError *error = nullptr);

// What the user is told when the file is refused, with the engine's detail.
QString openFailureText(const platform::DbError &error, const QString &path);
// What the user is told when a table or one of its columns is missing.
QString missingTableText(const QString &table, const platform::DbError &error, const QString &path);
// What the user is told when the rows of a table could not be read.
QString readFailureText(const QString &table, const platform::DbError &error);
// What the user is told when a row could not be stored.
// A disk that is full or refuses the write is said so, with the folder of
// the database (databaseFolder) that lies on it.
QString storeFailureText(const QString &table, const platform::DbError &error, const QString &databaseFolder = {});

} // namespace dental

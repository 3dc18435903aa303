#pragma once

#include "platform/db/dberror.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class Database;
}

// The rules for writing patient files (TableDataParet) and the name list
// (Agent). Values are the twelve texts in the order of fileColumns().
namespace ruvelle::patientfiles {

// NumberPart, NamePart, NameAgent, PriceAllPart, NumberBlock, PriceMarket,
// Tel, About, Feld1 to Feld4: the order the boxes are checked in, too.
const QStringList &fileColumns();
inline constexpr int NameIndex = 2;

// Each text trimmed of leading and trailing spaces.
QStringList trimmed(const QStringList &values);
// Index of the first text that is empty once trimmed; -1 when none is.
int firstBlank(const QStringList &values);

// True when a file with the same name, opening date, file number and
// nationality exists.
std::optional<bool> isDuplicate(platform::Database &db, const QStringList &values, platform::DbError *error = nullptr);
// Adds the file (and the name to Agent when it is new); the file's ID.
std::optional<qint64> addFile(platform::Database &db, const QStringList &values, platform::DbError *error = nullptr);
// Rewrites the twelve columns of the file; false when it no longer exists.
std::optional<bool> updateFile(platform::Database &db, qint64 id, const QStringList &values,
                               platform::DbError *error = nullptr);
// Deletes the file; the name leaves Agent when this was its last file.
bool deleteFile(platform::Database &db, qint64 id, const QString &name, platform::DbError *error = nullptr);
// The twelve texts of a file; nullopt when it does not exist.
std::optional<QStringList> readFile(platform::Database &db, qint64 id, platform::DbError *error = nullptr);

} // namespace ruvelle::patientfiles

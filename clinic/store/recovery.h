#pragma once

#include "platform/db/dberror.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace platform {
class Database;
class RecordSource;
} // namespace platform

namespace clinic {

// What was typed into a row and could not be stored because the server was
// away when the program closed: kept in a small file on this workstation and
// offered back at the next start.
struct UnsavedRow {
    QString table;
    qint64 rowId = 0; // the row's hidden identity
    qint64 patient = 0; // the patient it belongs to, for the user's eyes
    QVariantMap values; // column -> value as typed
};

// The file beside the program's settings (or in the given folder).
QString recoveryFilePath(const QString &folder);

// The pending edits of a source's current row (nothing for a new row or
// a clean one).
std::optional<UnsavedRow> unsavedRowOf(const platform::RecordSource &source, qint64 patient);

// Written whole or not at all; false when the file cannot be written.
bool saveUnsavedRows(const QString &path, const QList<UnsavedRow> &rows);
QList<UnsavedRow> loadUnsavedRows(const QString &path);

// Writes the kept values into their rows, all or nothing. A table or column
// the register does not have is refused (the file is outside input); a row
// deleted meanwhile is skipped. The number of rows written.
std::optional<int> storeUnsavedRows(platform::Database &db, const QList<UnsavedRow> &rows,
                                    platform::DbError *error = nullptr);

} // namespace clinic

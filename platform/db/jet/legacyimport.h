#pragma once

#include "platform/db/jet/legacysource.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlDatabase;

namespace platform {

struct LegacyImportOptions {
    // The program's own schema. All its tables, views and extra statements are
    // created; a source table whose name matches one (in any letter case) fills
    // it, its columns matched the same way. Source tables and columns the
    // schema does not know are kept under their own names: nothing is dropped.
    // The schema's migrations then run on the new file (opened again with
    // driverName and connectionPassword), so that it has the program's
    // version. Null: the source's tables are copied as they are.
    const SchemaDef *schema = nullptr;

    // Sees every value before it is stored, already in the stored form of its
    // target column, and may replace it (a program hashes stored passwords
    // here). Returning false fails the import; set *error to say why.
    std::function<bool(const QString &table, const QString &column, QVariant &value, QString *error)> transformValue;

    // Told about the table being read: at its start, every progressInterval
    // rows and at its end. rowsTotal is what the source declares.
    std::function<void(const QString &table, qint64 rowsDone, qint64 rowsTotal)> progress;
    qint64 progressInterval = 1000;

    // Runs on the new database right after it is opened, before anything is
    // created (an encrypting driver sets its key here). False fails the import.
    std::function<bool(QSqlDatabase &db, QString *error)> prepareDatabase;
    QString driverName = QStringLiteral("QSQLITE");
    // Given to the new connection before it opens (the key of an encrypting
    // driver); never written anywhere else.
    QString connectionPassword;

    // Whether a file already at the target is replaced. When not, the import
    // refuses such a file, also one that appears while it runs.
    bool replaceTarget = true;
};

struct ImportedTable {
    QString source; // name in the old file
    QString target; // name in the new one
    qint64 rows = 0;
};

struct LegacyImportResult {
    bool ok = false;
    QString error;
    QList<ImportedTable> tables; // in the source's order
    qint64 totalRows() const;
};

// Writes everything the source holds into a new database at targetPath. The
// file is built beside the target under a temporary name, in one transaction,
// checked (integrity, and every table's row count against the source's), and
// only then renamed over the target. On failure the target is as it was and
// no temporary file is left behind.
LegacyImportResult importLegacy(LegacySource &source, const QString &targetPath,
                                const LegacyImportOptions &options = {});

// The declared SQL type of a kind of column in SQLite (the dialect's); text
// is compared ignoring case.
QString sqlColumnType(ColumnType type);

// Turns a value as a LegacySource delivers it for a column of kind `from` into
// what a column of kind `to` stores:
//   Currency  whole ten-thousandths (qlonglong)   Bool  0 or 1
//   DateTime  "yyyy-MM-dd HH:mm:ss"
//   Date      "yyyy-MM-dd", or the full form when the value has a time of day
//   Time      "HH:mm:ss", or the full form when the value has a day other than 1899-12-30
// A conversion that would lose information fails (ok is false).
QVariant toStoredValue(const QVariant &value, ColumnType from, ColumnType to, bool *ok);

// "12.7500" for 127500 ten-thousandths.
QString currencyText(qint64 tenThousandths);

} // namespace platform

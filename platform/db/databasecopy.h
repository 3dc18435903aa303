#pragma once

#include "platform/db/dberror.h"
#include "platform/db/schema.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

class Database;

// What the copy writes into.
enum class CopyTarget {
    // A database with no table at all: the schema is created in it (its
    // migrations included), then filled. Anything in it is refused.
    EmptyDatabase,
    // A database that already has the schema at the source's version: every
    // row of its tables is replaced by the source's.
    ReplaceRows,
};

struct CopyOptions {
    CopyTarget target = CopyTarget::EmptyDatabase;
    // Rows read and written per step; a statement carries at most this many.
    qint64 batchRows = 500;
    // Told at the start of each table, after each batch and at its end.
    std::function<void(const QString &table, qint64 rowsDone, qint64 rowsTotal)> progress;
};

struct CopiedTable {
    QString name;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
    // Over every row in identity order, in an engine-neutral text form of
    // each value: equal on both sides when the copy is faithful.
    QByteArray sourceChecksum;
    QByteArray targetChecksum;
    bool verified() const { return sourceRows == targetRows && sourceChecksum == targetChecksum; }
};

struct CopyResult {
    bool ok = false;
    DbError error;
    QList<CopiedTable> tables; // in the order copied
    qint64 totalRows() const;
};

// Copies every row of the source database into the target, which may be of
// another engine, as one transaction on the target: on any failure the
// target is as it was. The source must be at the schema's version. The
// schema's tables come first, in its order, then any other table the source
// holds (kept under its own name and columns; an engine's own index tables,
// such as a full-text index, are rebuilt by the target instead). Row
// identities and every key are kept as they are; the engine's identity
// counters are set above the copied rows afterwards. Each table is then read
// back and compared by count and checksum; a difference fails the copy.
CopyResult copyDatabase(Database &source, Database &target, const SchemaDef &schema, const CopyOptions &options = {});

// The names of the tables and views the database holds, the engine's own
// catalogue excepted.
QStringList userTables(Database &db, DbError *error = nullptr);

// Sets the engine's counter of the hidden row identity above the largest
// one the table holds, so that the next row added gets a new one (nothing to
// do on SQLite, whose counter is the largest row itself).
bool resetIdentity(Database &db, const QString &table, DbError *error = nullptr);

} // namespace platform

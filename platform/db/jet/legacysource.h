#pragma once

#include "platform/db/schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace platform {

// A column of a database written by the old engine, with its type already
// expressed in our own kinds. The value forms a source delivers per kind:
//   Integer  qlonglong              Real      double
//   Currency qlonglong, whole ten-thousandths (12.75 arrives as 127500)
//   Text, Memo QString              Bool      bool (never null)
//   DateTime QDateTime in UTC, whole seconds (a time alone lies on 1899-12-30)
//   Binary   QByteArray
// A missing value is a null QVariant; an empty text is an empty QString.
struct LegacyColumn {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0; // declared length of short text, 0 where none applies
    bool required = false; // declared as required by the old engine
    bool autoNumber = false; // a counter the old engine filled in
    QString nativeType; // the old engine's own name of the type, for messages
};

struct LegacyIndex {
    QString name;
    QStringList columns;
    bool unique = false;
    bool primaryKey = false;
};

struct LegacyTable {
    QString name;
    QList<LegacyColumn> columns;
    QList<LegacyIndex> indexes;
    qint64 rowCount = 0; // as the file records it; the import verifies against it

    int columnIndex(const QString &columnName) const; // case-insensitive, -1 if none
};

// Receives one row, values in the order of LegacyTable::columns. Returning
// false stops the reading (not an error of the source).
using LegacyRowSink = std::function<bool(const QVariantList &row)>;

// Where an import reads from: the old engine's file, or a double in tests.
class LegacySource {
public:
    virtual ~LegacySource() = default;

    // User tables only, in the file's order.
    virtual QList<LegacyTable> tables() const = 0;

    // Feeds every row of the table to the sink. False on a read failure
    // (errorString() says why); true when all rows were read or the sink stopped.
    virtual bool readRows(const QString &table, const LegacyRowSink &sink) = 0;

    virtual QString errorString() const = 0;
};

} // namespace platform

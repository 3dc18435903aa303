#pragma once

#include "platform/db/jet/legacysource.h"

#include <QHash>

namespace platform {

// An old engine's file held in memory, so that the import code can be fed
// any tables, values and failures a test needs.
class FakeLegacySource final : public LegacySource {
public:
    // Adds a table; its declared row count follows the rows added.
    LegacyTable &addTable(const QString &name, const QList<LegacyColumn> &columns);
    void addIndex(const QString &table, const LegacyIndex &index);
    void addRow(const QString &table, const QVariantList &values);

    // The count the file claims, for a file whose header disagrees with its pages.
    void setDeclaredRowCount(const QString &table, qint64 rows);
    // Reading the table fails after this many rows, with this error.
    void failReading(const QString &table, qint64 afterRows, const QString &error);

    QList<LegacyTable> tables() const override;
    bool readRows(const QString &table, const LegacyRowSink &sink) override;
    QString errorString() const override;

    // Tables asked for by readRows, in order.
    QStringList readLog() const { return m_readLog; }

private:
    struct Failure {
        qint64 afterRows = 0;
        QString error;
    };
    LegacyTable *find(const QString &name);

    QList<LegacyTable> m_tables;
    QHash<QString, QList<QVariantList>> m_rows;
    QHash<QString, Failure> m_failures;
    QStringList m_readLog;
    QString m_error;
};

// Shorthand for a column of a fake table.
LegacyColumn legacyColumn(const QString &name, ColumnType type);

} // namespace platform

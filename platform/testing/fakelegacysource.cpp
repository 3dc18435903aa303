/*
 * Plays a legacy database from lists in memory, with failures on demand. Tables are added first,
 * because addRow(), addIndex() and setDeclaredRowCount() ignore a name that find() does not know.
 * readRows() then passes the stored rows to the sink; errorString() is meaningful after it returns
 * false, as success does not clear it.
 */
#include "platform/testing/fakelegacysource.h"

using namespace Qt::StringLiterals;

namespace platform {

LegacyColumn legacyColumn(const QString &name, ColumnType type)
{
    LegacyColumn column;
    column.name = name;
    column.type = type;
    return column;
}

LegacyTable &FakeLegacySource::addTable(const QString &name, const QList<LegacyColumn> &columns)
{
    LegacyTable table;
    table.name = name;
    table.columns = columns;
    m_tables.append(table);
    // The reference points into m_tables, so it should not be kept past the next addTable(), which
    // may move the elements.
    return m_tables.last();
}

LegacyTable *FakeLegacySource::find(const QString &name)
{
    for (LegacyTable &table : m_tables) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

void FakeLegacySource::addIndex(const QString &table, const LegacyIndex &index)
{
    if (LegacyTable *t = find(table))
        t->indexes.append(index);
}

void FakeLegacySource::addRow(const QString &table, const QVariantList &values)
{
    if (LegacyTable *t = find(table)) {
        m_rows[table].append(values);
        ++t->rowCount;
    }
}

void FakeLegacySource::setDeclaredRowCount(const QString &table, qint64 rows)
{
    // A later addRow() counts on from this number, so set it after the last row.
    if (LegacyTable *t = find(table))
        t->rowCount = rows;
}

void FakeLegacySource::failReading(const QString &table, qint64 afterRows, const QString &error)
{
    m_failures.insert(table, {afterRows, error});
}

QList<LegacyTable> FakeLegacySource::tables() const
{
    return m_tables;
}

bool FakeLegacySource::readRows(const QString &table, const LegacyRowSink &sink)
{
    m_readLog.append(table);
    if (!find(table)) {
        m_error = u"No table \"%1\"."_s.arg(table);
        return false;
    }
    const auto failure = m_failures.constFind(table);
    qint64 done = 0;
    for (const QVariantList &row : m_rows.value(table)) {
        if (failure != m_failures.cend() && done == failure->afterRows) {
            m_error = failure->error;
            return false;
        }
        // A sink that returns false stops the reading early, which is not an error.
        if (!sink(row))
            return true;
        ++done;
    }
    // Catches a failure due exactly after the last row, such as 3 of 3, or 0 in an empty table.
    if (failure != m_failures.cend() && done == failure->afterRows) {
        m_error = failure->error;
        return false;
    }
    return true;
}

QString FakeLegacySource::errorString() const
{
    return m_error;
}

} // namespace platform

/*
 * Hands out report rows one at a time, from memory or from an executed query, and can gather them
 * into a RowSet. A feed starts before its first row, so next() must succeed before value() is
 * asked. readAll() runs that loop and looks at error() afterwards, because next() returns false
 * both at the end and on a failure.
 */
#include "platform/report/rowfeed.h"

#include <QSqlError>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace platform::report {

int RowFeed::columnIndex(const QString &name) const
{
    const QStringList names = columns();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

MemoryFeed::MemoryFeed(RowSet rows) : m_rows(std::move(rows))
{
}

QStringList MemoryFeed::columns() const
{
    return m_rows.columns;
}

bool MemoryFeed::next()
{
    // m_current climbs from -1 and stops at the row count: with two rows it goes 0, 1, 2 and stays
    // there, so further calls keep returning false.
    if (m_current >= m_rows.rows.size())
        return false;
    ++m_current;
    return m_current < m_rows.rows.size();
}

QVariant MemoryFeed::value(int column) const
{
    if (m_current < 0 || m_current >= m_rows.rows.size())
        return {};
    return m_rows.rows.at(m_current).value(column);
}

QueryFeed::QueryFeed(QSqlQuery query) : m_query(std::move(query))
{
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i)
        m_columns.append(record.fieldName(i));
}

QStringList QueryFeed::columns() const
{
    return m_columns;
}

bool QueryFeed::next()
{
    return m_query.isActive() && m_query.next();
}

QVariant QueryFeed::value(int column) const
{
    return m_query.value(column);
}

QString QueryFeed::error() const
{
    if (m_query.lastError().isValid())
        return m_query.lastError().text();
    if (!m_query.isActive())
        return u"The report's query was not run."_s;
    return {};
}

RowSet readAll(RowFeed &feed, QString *error)
{
    RowSet set;
    set.columns = feed.columns();
    const int count = int(set.columns.size());
    while (feed.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(feed.value(i));
        set.rows.append(std::move(row));
    }
    // Rows read before a failure are still returned, so the caller has to look at the error to
    // tell a short set from a full one.
    if (error)
        *error = feed.error();
    return set;
}

} // namespace platform::report

/*
 * Keeps a statement's rows in memory and walks them with a single position. Name lookups resolve
 * to an index first, then share the bounds checks of the index lookup. Both searches move that
 * same position, so a search loses the caller's place.
 */
#include "platform/db/rowset.h"

namespace platform {

RowSet::RowSet(QStringList columns, QList<QVariantList> rows) : m_columns(std::move(columns)), m_rows(std::move(rows))
{
    moveFirst();
}

int RowSet::columnIndex(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant RowSet::value(int column) const
{
    if (!atRow() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(m_pos).value(column);
}

QVariant RowSet::value(const QString &column) const
{
    return value(columnIndex(column));
}

bool RowSet::findFirst(const std::function<bool(const RowSet &)> &test)
{
    for (m_pos = 0; m_pos < count(); ++m_pos) {
        if (test(*this))
            return true;
    }
    return false;
}

bool RowSet::findFirst(const QString &column, const QVariant &value)
{
    const int index = columnIndex(column);
    // Without this exit, index -1 would read as an invalid QVariant, which equals an invalid
    // `value`.
    if (index < 0) {
        m_pos = count();
        return false;
    }
    return findFirst([&](const RowSet &rs) { return rs.value(index) == value; });
}

} // namespace platform

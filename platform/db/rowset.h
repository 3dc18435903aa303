#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace platform {

// The rows of one statement, read whole, with a current position that moves
// first/next/previous/last and tests both ends.
class RowSet {
public:
    RowSet() = default;
    RowSet(QStringList columns, QList<QVariantList> rows);

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QStringList &columns() const { return m_columns; }

    bool isBeforeFirst() const { return m_pos < 0 || isEmpty(); }
    bool isAfterLast() const { return m_pos >= count(); }
    bool atRow() const { return m_pos >= 0 && m_pos < count(); }
    int position() const { return m_pos; }

    void moveFirst() { m_pos = isEmpty() ? count() : 0; }
    void moveLast() { m_pos = count() - 1; }
    void moveNext()
    {
        if (m_pos < count())
            ++m_pos;
    }
    void movePrevious()
    {
        if (m_pos >= 0)
            --m_pos;
    }

    // Letter case of the name is ignored; an invalid QVariant off the rows
    // or for an unknown column.
    QVariant value(const QString &column) const;
    QVariant value(int column) const;
    int columnIndex(const QString &column) const;
    const QVariantList &row(int index) const { return m_rows.at(index); }

    // Moves to the first row from the top for which the test holds; false
    // (and after the last row) when none does.
    bool findFirst(const std::function<bool(const RowSet &)> &test);
    bool findFirst(const QString &column, const QVariant &value);

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_pos = -1;
};

} // namespace platform

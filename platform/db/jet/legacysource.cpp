/*
 * Finds a column's position by linear scan; of names differing only in case, the first wins.
 */
#include "platform/db/jet/legacysource.h"

namespace platform {

int LegacyTable::columnIndex(const QString &columnName) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(columnName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace platform

/*
 * Removes, with one statement over the whole of tab_Public, the single-space phrases and the rows
 * whose num_m is 21 or more, and on request empty and missing texts too.
 */
#include "clinic/store/phraselist.h"

#include "platform/db/database.h"

using namespace Qt::StringLiterals;

namespace clinic {

std::optional<int> purgePhrases(platform::Database &db, PurgeRule rule, platform::DbError *error)
{
    QString sql = u"DELETE FROM \"tab_Public\" WHERE \"list\" = ' ' OR \"num_m\" >= ?"_s;
    if (rule == PurgeRule::BlankOrEmpty)
        sql += u" OR \"list\" = '' OR \"list\" IS NULL"_s; // an erased phrase is stored as missing
    return db.exec(sql, {kJunkList}, error);
}

} // namespace clinic

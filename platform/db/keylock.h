#pragma once

#include "platform/db/dberror.h"

#include <QString>

namespace platform {

class Database;

// Taken inside a transaction before reading the largest key so far to give
// the next one ("largest plus one"): two workstations that add at the same
// moment then take turns, and never read the same largest key. Every writer
// that gives keys of one kind names the same lock. SQLite needs nothing more:
// a transaction of ours holds the file's write lock from its start. On a
// server the lock is held until the transaction ends, and blocks no reader
// and no other write.
bool lockForNewKeys(Database &db, const QString &name, DbError *error = nullptr);

} // namespace platform

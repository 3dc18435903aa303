#pragma once

#include "platform/db/dberror.h"
#include "platform/db/schema.h"

namespace platform {

class Database;

// The declared type a column kind is created with.
QString declaredType(ColumnType type);

// Creates every table (with its hidden row identity), unique key, view and
// extra statement of the schema in one transaction.
bool createSchema(Database &db, const SchemaDef &schema, DbError *error = nullptr);

// Checks that every table and view of the schema exists and that every
// table has its columns; the first one missing fails with the engine's
// wording ("no such table: ...").
bool verifySchema(Database &db, const SchemaDef &schema, DbError *error = nullptr);

} // namespace platform

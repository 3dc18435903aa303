#pragma once

#include "platform/db/dberror.h"
#include "platform/db/schema.h"

#include <optional>

namespace platform {

class Database;

// Creates every table (with its hidden row identity), unique key, view and
// extra statement of the schema, then runs every migration in order and
// stores the schema's version: a new file and a carried-forward one have the
// same shape. One transaction.
bool createSchema(Database &db, const SchemaDef &schema, DbError *error = nullptr);

// Creates one table (with its hidden row identity) and its unique keys,
// unless it exists.
bool createTable(Database &db, const TableDef &table, DbError *error = nullptr);

// The version the file records (user_version in SQLite); nullopt when it cannot
// be read.
std::optional<int> storedVersion(Database &db, DbError *error = nullptr);

// Brings an existing file to the schema's version. A file of a later version
// is refused (Kind::NewerVersion), one missing a base table or column too
// unless `verifyTables` is false (verifySchema); the pending migrations then
// run in one transaction and the new version is stored. On any failure
// nothing is written, and the error holds the engine's text. A file already
// current is not written at all.
bool upgradeSchema(Database &db, const SchemaDef &schema, DbError *error = nullptr, bool verifyTables = true);

// Checks that every table and view of the schema exists and that every
// table has its columns; the first one missing fails with the engine's
// wording ("no such table: ...").
bool verifySchema(Database &db, const SchemaDef &schema, DbError *error = nullptr);

} // namespace platform

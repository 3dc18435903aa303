#pragma once

#include "platform/db/dberror.h"
#include "platform/db/jet/legacyimport.h"
#include "platform/db/history.h"
#include "platform/db/schema.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class Database;
class SettingsStore;
} // namespace platform

// The register's database file and the rules of its password and caption
// tables; no widgets here.
namespace ruvelle {

// The settings section and key of the database password, and the value a
// new installation starts with.
inline const QString kPasswordSection = QStringLiteral("Database");
inline const QString kPasswordKey = QStringLiteral("DatabasePassword");
inline const QString kDefaultDatabasePassword = QStringLiteral("velquard");

// The login password and the captions a new database starts with.
inline const QString kInitialLoginPassword = QStringLiteral("1234");
QStringList initialCaptions();

// The most characters the login box takes.
inline constexpr int kLoginMaxLength = 40;

QString databasePath(const QString &programFolder);
const platform::SchemaDef &registerSchema();
// The patient files, whose every change the history records (the login
// password and the field captions are not).
const QList<platform::TrackedTable> &historyTables();

// The database password from the settings, the default when none is stored
// yet: that is a first run, which may create the database (`firstRun`).
QString databasePassword(const platform::SettingsStore &settings, bool *firstRun = nullptr);
// Stores the password once the first run has made its database.
void keepDatabasePassword(platform::SettingsStore &settings, const QString &password);

// Written once a register has been opened with these settings, so that a
// later start that finds no Data.mdb refuses instead of putting an empty
// register in the place of one that went missing.
inline const QString kRegisterOpenedKey = QStringLiteral("RegisterOpened");
// True while no register has been opened with these settings: the first
// run, also when an administrator set the database password beforehand;
// Data.mdb may then be created, with that password.
bool mayCreateRegister(const platform::SettingsStore &settings);
void noteRegisterOpened(platform::SettingsStore &settings);

// Opens Data.mdb. The file is created with its tables and first rows only
// when `mayCreate` and it does not exist; an existing file is carried forward
// to the program's version, and never written when it is refused (wrong
// password, Jet file, a database of another program or of a later version, a
// failed migration).
bool openRegisterDatabase(platform::Database &db, const QString &path, const QString &password, bool mayCreate,
                          platform::DbError *error = nullptr);

// How an old register file is carried into ours: its tables matched to the
// register's by name, unknown ones kept, stored passwords hashed, the new
// file encrypted with the database password.
platform::LegacyImportOptions legacyImportOptions(const QString &databasePassword);

// True when a row of TablePassWord holds the typed text, letter case
// ignored; nothing trimmed. nullopt when the table cannot be read.
std::optional<bool> CheckPassword(platform::Database &db, const QString &typed, platform::DbError *error = nullptr);
// Rewrites the first row that holds `oldText` with `newText`. False when no
// row matches or the write fails.
bool ReplacePassword(platform::Database &db, const QString &oldText, const QString &newText,
                     platform::DbError *error = nullptr);

// The four captions of the first NameFelds row; four empty texts when the
// table has no row.
QStringList readCaptions(platform::Database &db, platform::DbError *error = nullptr);
// Writes the four captions into the first row (adding it when there is none).
bool saveCaptions(platform::Database &db, const QStringList &captions, platform::DbError *error = nullptr);

} // namespace ruvelle

/*
 * Decides how the register's database file is described, created, opened and unlocked.
 * registerSchema and historyTables hold the table layout that openRegisterDatabase uses both for a
 * new file and for an upgrade, and legacyImportOptions hands the same layout to the conversion of
 * an old file. The database password and the mark that a register has been opened live in the
 * settings store, while the login password and the captions are rows in the database itself.
 * Database failures come back through an optional DbError pointer.
 */
#include "register/shell/registerstore.h"

#include "platform/db/jet/jetconversion.h"

#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/database.h"
#include "platform/db/passwordhash.h"
#include "platform/db/schemabuilder.h"
#include "platform/db/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using platform::ColumnDef;
using platform::ColumnType;
using platform::Database;
using platform::DbError;

namespace ruvelle {

namespace {

ColumnDef text(const QString &name)
{
    return {name, ColumnType::Text};
}

// The public functions default their error pointer to null, so a failure is copied out only when
// the caller asked for it.
void setError(DbError *out, const DbError &e)
{
    if (out)
        *out = e;
}

} // namespace

QStringList initialCaptions()
{
    return {u"الحقل الأول"_s, u"الحقل الثانى"_s, u"الحقل الثالث"_s, u"الحقل الرابع"_s};
}

QString databasePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(u"Data.mdb"_s);
}

// Built once, on the first call, and shared from then on. legacyImportOptions keeps its address,
// so it must stay a static and not become a local copy.
const platform::SchemaDef &registerSchema()
{
    static const platform::SchemaDef schema = [] {
        platform::SchemaDef s;
        s.tables << platform::TableDef{u"TableDataParet"_s,
                                       {{u"ID"_s, ColumnType::Integer, true, true},
                                        text(u"NumberPart"_s),
                                        text(u"NamePart"_s),
                                        text(u"NameAgent"_s),
                                        text(u"PriceAllPart"_s),
                                        text(u"NumberBlock"_s),
                                        text(u"PriceMarket"_s),
                                        text(u"Tel"_s),
                                        {u"About"_s, ColumnType::Memo},
                                        text(u"Feld1"_s),
                                        text(u"Feld2"_s),
                                        text(u"Feld3"_s),
                                        text(u"Feld4"_s),
                                        {u"No"_s, ColumnType::Integer}},
                                       {}};
        s.tables << platform::TableDef{
            u"Agent"_s, {{u"ID"_s, ColumnType::Integer, true, true}, text(u"AgentName"_s)}, {}};
        s.tables << platform::TableDef{
            u"NameFelds"_s, {text(u"NameF1"_s), text(u"NameF2"_s), text(u"NameF3"_s), text(u"NameF4"_s)}, {}};
        // The login password's table and the captions are no patient's data.
        s.tables << platform::TableDef{u"TablePassWord"_s, {text(u"Word"_s)}, {}};
        // Migration 1 is built from historyTables, so a change to that list changes what this step
        // does.
        s.migrations = {platform::historyMigration(1, historyTables())};
        return s;
    }();
    return schema;
}

// The column list repeats the columns of TableDataParet except ID, which identifies the row
// instead. It is kept by hand: a column added to the table in registerSchema is not tracked until
// it is added here too.
const QList<platform::TrackedTable> &historyTables()
{
    static const QList<platform::TrackedTable> tables{
        {u"TableDataParet"_s,
         u"ROW.\"ID\""_s,
         {u"NumberPart"_s, u"NamePart"_s, u"NameAgent"_s, u"PriceAllPart"_s, u"NumberBlock"_s, u"PriceMarket"_s,
          u"Tel"_s, u"About"_s, u"Feld1"_s, u"Feld2"_s, u"Feld3"_s, u"Feld4"_s, u"No"_s}},
    };
    return tables;
}

void keepDatabasePassword(platform::SettingsStore &settings, const QString &password)
{
    settings.setValue(kPasswordSection, kPasswordKey, password);
}

bool mayCreateRegister(const platform::SettingsStore &settings)
{
    // Tests for a missing value: what counts is that the mark exists, not what it says.
    return settings.value(kPasswordSection, kRegisterOpenedKey).isNull();
}

void noteRegisterOpened(platform::SettingsStore &settings)
{
    if (mayCreateRegister(settings))
        settings.setValue(kPasswordSection, kRegisterOpenedKey, u"1"_s);
}

QString databasePassword(const platform::SettingsStore &settings, bool *firstRun)
{
    QString value = settings.value(kPasswordSection, kPasswordKey);
    // Null, not empty, means that nothing is stored. The default is not written here; the caller
    // stores it with keepDatabasePassword once the file is in use, and firstRun tells it to.
    const bool first = value.isNull();
    if (first)
        value = kDefaultDatabasePassword;
    if (firstRun)
        *firstRun = first;
    return value;
}

bool openRegisterDatabase(Database &db, const QString &path, const QString &password, bool mayCreate, DbError *error)
{
    platform::registerCipherDriver();
    // Taken before open, which may create the file; afterwards the two cases could not be told
    // apart. It chooses between building the tables and upgrading them.
    const bool isNew = !QFileInfo::exists(path);
    if (isNew && !mayCreate) {
        setError(error, DbError::make(DbError::Kind::MissingFile, u"Could not find file '%1'."_s.arg(path)));
        return false;
    }
    Database::Options options;
    options.createIfMissing = isNew;
    options.driver = QString(platform::CipherDriverName);
    options.password = password;
    if (!db.open(path, options, error))
        return false;
    if (!isNew) {
        // Refuses a later program's file and carries an older one forward; on
        // failure the file is as it was.
        if (!platform::upgradeSchema(db, registerSchema(), error)) {
            // Closed, so that the caller is not left with a connection to a file that was refused.
            db.close();
            return false;
        }
        return true;
    }
    DbError e;
    bool made = false;
    {
        // The inner block ends the transaction object before the file is closed and removed below.
        // The && chain stops at the first failure, so e holds that step's error, and a failed
        // commit counts as a failed creation.
        platform::Transaction tx(db);
        made = platform::createSchema(db, registerSchema(), &e)
            && db.exec(u"INSERT INTO \"TablePassWord\" (\"Word\") VALUES (?)"_s,
                       {platform::passwords::hashIgnoringCase(kInitialLoginPassword)}, &e)
            && db.exec(
                u"INSERT INTO \"NameFelds\" (\"NameF1\", \"NameF2\", \"NameF3\", \"NameF4\") VALUES (?, ?, ?, ?)"_s,
                {initialCaptions()[0], initialCaptions()[1], initialCaptions()[2], initialCaptions()[3]}, &e)
            && tx.commit(&e);
    }
    if (!made) {
        // Leave no half-made file behind.
        db.close();
        QFile::remove(path);
        setError(error, e);
        return false;
    }
    return true;
}

std::optional<bool> CheckPassword(Database &db, const QString &typed, DbError *error)
{
    DbError e;
    const platform::RowSet rows = db.query(u"SELECT \"Word\" FROM \"TablePassWord\" ORDER BY \"_rid\""_s, {}, &e);
    if (e) {
        setError(error, e);
        return std::nullopt;
    }
    // Word holds a hash, so the typed text is verified row by row here and not matched in the SQL.
    // An empty table gives false, not nullopt.
    for (int i = 0; i < rows.count(); ++i) {
        if (platform::passwords::verifyIgnoringCase(rows.row(i).value(0).toString(), typed))
            return true;
    }
    return false;
}

// The false results differ in error: a failed read, hash or write fills it, while an old password
// that matches no row leaves it untouched. A caller can so tell a wrong password from a database
// failure.
bool ReplacePassword(Database &db, const QString &oldText, const QString &newText, DbError *error)
{
    DbError e;
    const platform::RowSet rows
        = db.query(u"SELECT \"_rid\", \"Word\" FROM \"TablePassWord\" ORDER BY \"_rid\""_s, {}, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    for (int i = 0; i < rows.count(); ++i) {
        if (!platform::passwords::verifyIgnoringCase(rows.row(i).value(1).toString(), oldText))
            continue;
        const QString hashed = platform::passwords::hashIgnoringCase(newText);
        // An empty result means that the hashing failed; the old row is kept rather than
        // overwritten with it.
        if (hashed.isEmpty()) {
            setError(error, DbError::make(DbError::Kind::Other, u"The password could not be protected."_s));
            return false;
        }
        // The row is addressed by _rid, since the table has no key column of its own and two rows
        // may hold the same password.
        return db
            .exec(u"UPDATE \"TablePassWord\" SET \"Word\" = ? WHERE \"_rid\" = ?"_s, {hashed, rows.row(i).value(0)},
                  error)
            .has_value();
    }
    return false;
}

QStringList readCaptions(Database &db, DbError *error)
{
    const platform::RowSet rows = db.query(
        u"SELECT \"NameF1\", \"NameF2\", \"NameF3\", \"NameF4\" FROM \"NameFelds\" ORDER BY \"_rid\" LIMIT 1"_s, {},
        error);
    // Starts as four empty texts, so that a caller can read indexes 0 to 3 even when the table has
    // no row.
    QStringList captions(4);
    if (rows.count())
        for (int i = 0; i < 4; ++i)
            captions[i] = rows.row(0).value(i).toString();
    return captions;
}

bool saveCaptions(Database &db, const QStringList &captions, DbError *error)
{
    const QVariant first = db.scalar(u"SELECT \"_rid\" FROM \"NameFelds\" ORDER BY \"_rid\" LIMIT 1"_s, {}, error);
    // QStringList::value gives an empty text past the end, so a list of fewer than four captions
    // is saved with blanks for the rest.
    QVariantList params{captions.value(0), captions.value(1), captions.value(2), captions.value(3)};
    if (!first.isValid()) {
        return db
            .exec(u"INSERT INTO \"NameFelds\" (\"NameF1\", \"NameF2\", \"NameF3\", \"NameF4\") VALUES (?, ?, ?, ?)"_s,
                  params, error)
            .has_value();
    }
    // Bound last, because the placeholder for _rid comes after the four captions in the statement.
    params << first;
    return db
        .exec(u"UPDATE \"NameFelds\" SET \"NameF1\" = ?, \"NameF2\" = ?, \"NameF3\" = ?, \"NameF4\" = ? "
              "WHERE \"_rid\" = ?"_s,
              params, error)
        .has_value();
}

platform::LegacyImportOptions legacyImportOptions(const QString &databasePassword)
{
    // The conversion at start runs before any register is opened.
    platform::registerCipherDriver();
    platform::LegacyImportOptions options;
    options.schema = &registerSchema();
    options.driverName = QString(platform::CipherDriverName);
    options.connectionPassword = databasePassword;
    // Uses the same hash as ReplacePassword, so that CheckPassword can verify an imported login
    // password.
    options.transformValue
        = platform::hashingTransform({{u"TablePassWord"_s, u"Word"_s}}, &platform::passwords::hashIgnoringCase);
    return options;
}

} // namespace ruvelle

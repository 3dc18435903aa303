#include "clinic/store/clinicdatabase.h"

#include "clinic/store/clinicschema.h"
#include "platform/db/database.h"
#include "platform/db/history.h"
#include "platform/db/schemabuilder.h"
#include "platform/db/dates.h"
#include "platform/db/keylock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace clinic {

QString databasePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(u"Kalvaro.mdb"_s);
}

namespace {

// A server database is made by its administrator: an empty one becomes the
// register, one of ours is carried forward, anything else is refused
// untouched.
bool openServerRegister(Database &db, const QString &location, DbError *error)
{
    if (!db.open(location, error))
        return false;
    const auto tables = db.tableCount(error);
    if (!tables) {
        db.close();
        return false;
    }
    if (*tables == 0) {
        // One transaction: a failure leaves the database empty again.
        if (!platform::createSchema(db, clinicSchema(), error)) {
            db.close();
            return false;
        }
        return true;
    }
    if (!db.hasTable(u"_schema_version"_s) || !db.hasTable(u"tab_person"_s)) {
        if (error)
            *error = DbError::make(DbError::Kind::ForeignDatabase,
                                   u"The database '%1' holds %2 tables or views, but no Kalvaro register."_s
                                       .arg(platform::serverAddress(location)->name)
                                       .arg(*tables));
        db.close();
        return false;
    }
    if (!platform::upgradeSchema(db, clinicSchema(), error)) {
        db.close();
        return false;
    }
    return true;
}

} // namespace

bool openClinicDatabase(Database &db, const QString &path, DbError *error)
{
    if (platform::isServerLocation(path))
        return openServerRegister(db, path, error);
    const bool isNew = !QFileInfo::exists(path);
    if (!db.open(path, isNew ? Database::Options::creating() : Database::Options{}, error))
        return false;
    if (isNew) {
        if (!platform::createSchema(db, clinicSchema(), error)) {
            // Leave no half-made file behind.
            db.close();
            for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s})
                QFile::remove(path + suffix);
            return false;
        }
    } else if (!platform::upgradeSchema(db, clinicSchema(), error)) {
        // Refuses a later program's file and carries an older one forward;
        // on failure the file is as it was.
        db.close();
        return false;
    }
    // Every write of the clinic is a commit of its own: one disk sync each in
    // the write-ahead journal, against several in the rollback journal.
    if (!db.useWriteAheadJournalWhereSafe(error)) {
        db.close();
        return false;
    }
    // What creating or carrying forward wrote goes into the file itself.
    db.checkpoint();
    return true;
}

bool serverSeesNoArabicLetters(Database &db)
{
    if (!db.isServer())
        return false;
    DbError e;
    const QString ctype
        = db.scalar(u"SELECT datctype FROM pg_catalog.pg_database WHERE datname = current_database()"_s, {}, &e)
              .toString();
    return !e && (ctype == u"C"_s || ctype == u"POSIX"_s);
}

QString noArabicLettersWarning()
{
    return u"قاعدة البيانات على الخادم منشأة بنوع الأحرف C، ولا يرى فيه فهرس البحث الحروف العربية: "
           "البحث عن جزء من اسم عربي سيقرأ كل المرضى ويكون بطيئاً. "
           "أنشئ قاعدة البيانات بنوع أحرف UTF-8 (مثل C.UTF-8 أو ar_SA.UTF-8) وانقل السجل إليها."_s;
}

std::optional<qint64> NextNumber(Database &db, const QString &table, const QString &column, const QString &condition,
                                 const QVariantList &params, DbError *error)
{
    return db.nextNumber(table, column, condition, params, error);
}

namespace {

// The three rows of a patient's start: the patient (unless it exists), a
// first visit and its examination row.
bool writeFirstVisit(Database &db, qint64 person, qint64 key, QDate today, DbError *error)
{
    return db.exec(u"INSERT INTO \"tab_visit\" (\"idkey\", \"id_person\", \"num_visit\", \"date_visit\") "
                   "VALUES (?, ?, 1, ?)"_s,
                   {key, person, platform::dates::storageText(today)}, error)
        && db.exec(u"INSERT INTO \"tab_visit1\" (\"id_m\") VALUES (?)"_s, {key}, error);
}

} // namespace

bool lockRegisterKeys(Database &db, DbError *error)
{
    return platform::lockForNewKeys(db, u"clinic.register"_s, error);
}

bool SeedRegister(Database &db, QDate today, DbError *error)
{
    platform::Transaction tx(db);
    const platform::HistoryMark programMade(db, platform::HistoryMode::ByProgram);
    if (!lockRegisterKeys(db, error))
        return false;
    if (!db.exec(u"INSERT INTO \"tab_person\" (\"id\") VALUES (1)"_s, {}, error))
        return false;
    if (!writeFirstVisit(db, 1, 1, today, error))
        return false;
    return tx.commit(error);
}

bool ensureRegisterSeeded(Database &db, QDate today, DbError *error)
{
    const QString count = u"SELECT count(*) FROM \"tab_person\""_s;
    const QVariant before = db.scalar(count, {}, error);
    if (!before.isValid())
        return false;
    if (before.toInt() > 0)
        return true;
    // Counted again under the lock: another workstation may be seeding now.
    platform::Transaction tx(db);
    if (!lockRegisterKeys(db, error))
        return false;
    const QVariant now = db.scalar(count, {}, error);
    if (!now.isValid())
        return false;
    if (now.toInt() == 0 && !SeedRegister(db, today, error))
        return false;
    if (!tx.commit(error))
        return false;
    // Start-up is done: the file alone holds the register from here on.
    db.checkpoint();
    return true;
}

// A new patient's rows are placeholders the program writes; what the user
// types into them is the change.
std::optional<qint64> addPatient(Database &db, QDate today, DbError *error)
{
    platform::Transaction tx(db);
    const platform::HistoryMark programMade(db, platform::HistoryMode::ByProgram);
    if (!lockRegisterKeys(db, error))
        return std::nullopt;
    const auto person = NextNumber(db, u"tab_person"_s, u"id"_s, {}, {}, error);
    const auto key = person ? NextNumber(db, u"tab_visit"_s, u"idkey"_s, {}, {}, error) : std::nullopt;
    if (!person || !key)
        return std::nullopt;
    if (!db.exec(u"INSERT INTO \"tab_person\" (\"id\") VALUES (?)"_s, {*person}, error))
        return std::nullopt;
    if (!writeFirstVisit(db, *person, *key, today, error))
        return std::nullopt;
    if (!tx.commit(error))
        return std::nullopt;
    return person;
}

bool resetRegister(Database &db, QDate today, DbError *error)
{
    platform::Transaction tx(db);
    const platform::HistoryMark programMade(db, platform::HistoryMode::ByProgram);
    if (!lockRegisterKeys(db, error))
        return false;
    if (!db.exec(u"DELETE FROM \"tab_person\""_s, {}, error))
        return false;
    if (!SeedRegister(db, today, error))
        return false;
    return tx.commit(error);
}

} // namespace clinic

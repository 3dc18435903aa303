// Writes the version-0 files of the three programs, as the programs wrote
// them before files carried a version, into the folder given (see README.md).
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "dental/pelmoradatabase.h"
#include "dental/pelmoraschema.h"
#include "platform/db/database.h"
#include "platform/db/schemabuilder.h"
#include "register/shell/registerstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

namespace {

// Hands `ok` back unchanged, so a maker can report and return in one line. The text goes to
// standard error together with the file concerned.
bool done(bool ok, const QString &what, const DbError &e)
{
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(e.message));
    return ok;
}

// Stops at the first statement that fails, and `e` then describes that one. Statements before it
// are not taken back here.
bool run(Database &db, const QStringList &statements, DbError *e)
{
    for (const QString &sql : statements) {
        if (!db.exec(sql, {}, e))
            return false;
    }
    return true;
}

// Small pages keep the committed files small; the page size is no part of
// what a program reads.
const QStringList kCompact{u"PRAGMA page_size = 1024"_s, u"VACUUM"_s};

bool makeClinic(const QString &path)
{
    // Until files carried a version the lookup indexes were part of the base
    // schema (first of its extra statements), now step 1.
    platform::SchemaDef before = clinic::clinicSchema();
    before.extraStatements = clinic::migrations().first().statements + before.extraStatements;
    // `before` is a copy, so the program's own schema keeps its steps. With none left here the
    // file is made at version 0, which TestFileVersions checks first.
    before.migrations.clear();
    Database db;
    DbError e;
    // The chain ends at the first failure, with its error in `e`. The date is fixed so that the
    // rows do not depend on the day. The name given to person 1 is the one sampleOf in
    // TestFileVersions looks for.
    const bool ok = db.open(path, Database::Options::creating(), &e) && platform::createSchema(db, before, &e)
        && clinic::SeedRegister(db, QDate(2026, 3, 14), &e)
        && run(db,
               {u"UPDATE tab_person SET names = 'سلمى الحداد', tel = '0933 123 456' WHERE id = 1"_s,
                u"UPDATE tab_visit SET \"4\" = 'صداع منذ أسبوع' WHERE idkey = 1"_s,
                u"UPDATE tab_visit1 SET \"87\" = 'شقيقة' WHERE id_m = 1"_s,
                u"INSERT INTO Tab_Medicine_Per (id_m, N_D, ch_s, Adad) VALUES (1, 'Paracetamol', 'حبوب', '2')"_s,
                u"INSERT INTO tab_Public (num_m, list) VALUES (1, 'لا شكوى')"_s},
               &e)
        && run(db, kCompact, &e);
    return done(ok, path, e);
}

bool makeRegister(const QString &path)
{
    Database db;
    DbError e;
    // Unlike makeClinic, this uses the program's own opening function, so the file carries
    // whatever version that gives a new register; TestFileVersions needs 0. NamePart of row 1 is
    // read back there.
    const bool ok = ruvelle::openRegisterDatabase(db, path, ruvelle::kDefaultDatabasePassword, true, &e)
        && run(db,
               {u"INSERT INTO TableDataParet (ID, NumberPart, NamePart, Tel, \"No\") "
                "VALUES (1, '17', 'عيادة الشام', '011 222 333', 1)"_s},
               &e);
    return done(ok, path, e);
}

bool makePelmora(const QString &path)
{
    Database db;
    DbError e;
    // Also made by the program's own opening function. The single name stored is what
    // TestFileVersions reads back.
    const bool ok = dental::openPelmoraDatabase(db, path, &e)
        && db.exec(u"INSERT INTO "_s + platform::quoted(dental::names::kNames) + u" ("_s
                       + platform::quoted(dental::names::kPatientName) + u") VALUES (?)"_s,
                   {u"رامي يوسف"_s}, &e)
        && run(db, kCompact, &e);
    return done(ok, path, e);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The list starts with the program's own name, so 2 means one folder was given.
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: make_version_fixtures FOLDER\n");
        return 2;
    }
    const QDir folder(app.arguments().at(1));
    const QString clinicFile = folder.filePath(u"Kalvaro.mdb"_s);
    const QString registerFile = folder.filePath(u"Data.mdb"_s);
    const QString pelmoraFile = folder.filePath(u"Pelmora.mdb"_s);
    // The makers must start from nothing: an older file left here would be opened and added to.
    for (const QString &file : {clinicFile, registerFile, pelmoraFile})
        QFile::remove(file);
    // Stops at the first file that cannot be made, so later ones are then absent from the folder.
    return makeClinic(clinicFile) && makeRegister(registerFile) && makePelmora(pelmoraFile) ? 0 : 1;
}

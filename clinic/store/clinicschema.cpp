// Tables of Kalvaro.mdb, one line each:
//
//   tab_person        patients: identity, contact, habits, medical and gynaecological history
//   tab_visit         visits of a patient: date, number, complaint, general, cardiac, respiratory examination
//   tab_visit1        the rest of a visit's examination sheet (abdomen to final diagnosis), one row per visit
//   usysbas           the login password, as a salted hash; no row means no login
//   tab_work          list of occupations offered for a patient
//   tab_addr          list of addresses offered for a patient
//   tab_Public        reusable phrases, tagged with the number of their list
//   tab_medicine      catalogue of medicines with their pharmaceutical form
//   Tab_Medicine_Per  medicines prescribed at a visit
//   Tab_Print_Per     the staged visit report: complaint, diagnosis, treatment text
//   tab_P_T           laboratory tests requested at a visit, with result, normal range, unit
//   tab_P_T_List      catalogue of laboratory tests with normal range and unit
//   tab_Lab           the heading printed at the top of every report (first row only)
//   Tab_Report        surgical reports of a patient
//   Tab_اسم_المشفى    list of hospitals offered in surgical reports
//   Tab_Calc          account entries of patients: received and still owed
//   tab_calc_visit    the clinic's own payments
//   Tab_Bean_Calc     standard statement texts for account entries
//   Tab_Bean_Calc1    standard statement texts for the clinic's payments
//   tab_date          appointments, at most one per date and hour
//   tab_Names_date    names offered in the appointment book
//   tab_Bean          standard statement texts for appointments
//
// Stored queries: Q_print_Per (a visit with its examination row, for staging
// the visit report) and Q_Find_Date (every visit with its patient's number and
// name, for the search by period).

#include "clinic/store/clinicschema.h"

#include "clinic/store/appointments.h"
#include "platform/db/database.h"
#include "platform/db/namefold.h"
#include "platform/db/sqldialect.h"

#include <QtGlobal>

namespace clinic {

using namespace Qt::Literals::StringLiterals;
using platform::ColumnDef;
using platform::ColumnType;
using platform::Migration;
using platform::SchemaDef;
using platform::TableDef;
using platform::ViewDef;

namespace {

ColumnDef col(const QString &name, ColumnType type = ColumnType::Text)
{
    return ColumnDef{.name = name, .type = type};
}

// A key the program takes itself, as the largest so far plus one.
ColumnDef programKey(const QString &name)
{
    return ColumnDef{.name = name, .type = ColumnType::Integer, .unique = true, .required = true};
}

// A key the store gives a row when it is first stored (see autoNumberTrigger).
ColumnDef storeNumber(const QString &name)
{
    return ColumnDef{.name = name, .type = ColumnType::Integer, .unique = true};
}

// A column named by its number, as the examination sheet has them.
ColumnDef num(int n, ColumnType type = ColumnType::Text)
{
    return col(QString::number(n), type);
}

// Numbered text columns first..last.
QList<ColumnDef> nums(int first, int last)
{
    QList<ColumnDef> columns;
    for (int n = first; n <= last; ++n)
        columns << num(n);
    return columns;
}

TableDef table(const QString &name, const QList<ColumnDef> &columns, const QList<QStringList> &uniqueKeys = {})
{
    TableDef t;
    t.name = name;
    t.columns = columns;
    t.uniqueKeys = uniqueKeys;
    return t;
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// The old file numbered these rows itself when they were first stored, and
// the windows rely on it (an empty id means "not stored yet"). The number is
// the largest so far plus one, given only when the row arrives without one.
QString autoNumberTrigger(const QString &table, const QString &column)
{
    const QString t = quoted(table);
    const QString c = quoted(column);
    return u"CREATE TRIGGER IF NOT EXISTS "_s + quoted(table + u"_number_"_s + column) + u" AFTER INSERT ON "_s + t
        + u" FOR EACH ROW WHEN NEW."_s + c + u" IS NULL BEGIN UPDATE "_s + t + u" SET "_s + c
        + u" = (SELECT IFNULL(MAX("_s + c + u"), 0) + 1 FROM "_s + t + u") WHERE rowid = NEW.rowid; END"_s;
}

// The same on a server: the number is given before the row is written.
QString autoNumberTriggerPg(const QString &table, const QString &column)
{
    const QString t = quoted(table);
    const QString c = quoted(column);
    const QString name = quoted(table + u"_number_"_s + column);
    return u"CREATE OR REPLACE FUNCTION "_s + name + u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW."_s + c
        + u" := (SELECT COALESCE(MAX("_s + c + u"), 0) + 1 FROM "_s + t + u"); RETURN NEW; END $$"_s;
}
QString autoNumberTriggerPgOn(const QString &table, const QString &column)
{
    const QString name = quoted(table + u"_number_"_s + column);
    return u"CREATE TRIGGER "_s + name + u" BEFORE INSERT ON "_s + quoted(table) + u" FOR EACH ROW WHEN (NEW."_s
        + quoted(column) + u" IS NULL) EXECUTE FUNCTION "_s + name + u"()"_s;
}

// The server's numbering functions again, now taking a lock first: two
// workstations storing a row at the same moment would otherwise read the same
// largest number, and the second be refused by the key. The lock is held
// until the storing transaction ends. (On a file, the write lock does this.)
QStringList lockedAutoNumberFunctions()
{
    QStringList out;
    for (const QString &table :
         {u"tab_Public"_s, u"tab_medicine"_s, u"Tab_Report"_s, u"Tab_Calc"_s, u"tab_calc_visit"_s, u"tab_date"_s}) {
        const QString t = quoted(table);
        const QString c = quoted(u"id"_s);
        out << u"CREATE OR REPLACE FUNCTION "_s + quoted(table + u"_number_id"_s)
                + u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                  "PERFORM pg_advisory_xact_lock(hashtextextended('clinic.number."_s
                + table + u"', 0)); NEW."_s + c + u" := (SELECT COALESCE(MAX("_s + c + u"), 0) + 1 FROM "_s + t
                + u"); RETURN NEW; END $$"_s;
    }
    return out;
}

struct Dependent {
    QString table;
    QString column;
};

// Deleting a row of `table` deletes the rows of every dependent whose column
// holds its `key`. Triggers fire for deletes made by other triggers, so
// deleting a patient reaches the rows of the patient's visits too.
QString cascadeTrigger(const QString &table, const QString &key, const QList<Dependent> &dependents)
{
    QString sql = u"CREATE TRIGGER IF NOT EXISTS "_s + quoted(table + u"_delete_cascade"_s) + u" AFTER DELETE ON "_s
        + quoted(table) + u" FOR EACH ROW BEGIN"_s;
    for (const Dependent &d : dependents)
        sql += u" DELETE FROM "_s + quoted(d.table) + u" WHERE "_s + quoted(d.column) + u" = OLD."_s + quoted(key)
            + u';';
    return sql + u" END"_s;
}

// The same on a server, as a function and its trigger.
QStringList cascadeTriggerPg(const QString &table, const QString &key, const QList<Dependent> &dependents)
{
    const QString name = quoted(table + u"_delete_cascade"_s);
    QString body;
    for (const Dependent &d : dependents)
        body += u" DELETE FROM "_s + quoted(d.table) + u" WHERE "_s + quoted(d.column) + u" = OLD."_s + quoted(key)
            + u';';
    return {u"CREATE OR REPLACE FUNCTION "_s + name + u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"_s + body
                + u" RETURN NULL; END $$"_s,
            u"CREATE TRIGGER "_s + name + u" AFTER DELETE ON "_s + quoted(table) + u" FOR EACH ROW EXECUTE FUNCTION "_s
                + name + u"()"_s};
}

// Every table, view and rule of version 0, without the steps after it.
SchemaDef buildBase()
{
    SchemaDef s;

    s.tables << table(u"tab_person"_s,
                      {
                          programKey(u"id"_s),
                          col(u"names"_s),
                          col(u"Date_OneVisit"_s, ColumnType::Date),
                          col(u"addreess"_s),
                          col(u"tel"_s),
                          col(u"ZM_Dm"_s),
                          col(u"W_fam"_s),
                          col(u"work"_s),
                          col(u"wzen"_s),
                          col(u"age"_s),
                          col(u"TADken"_s, ColumnType::Bool), // the box captioned "كحول : "
                          col(u"MAshrob"_s, ColumnType::Bool), // the box captioned "تدخين : "
                          // Multi-line boxes that phrases are appended to without limit.
                          col(u"THasos_Dwae"_s, ColumnType::Memo),
                          col(u"S_Mardea"_s, ColumnType::Memo),
                          col(u"S_Jrahea"_s, ColumnType::Memo),
                          col(u"S_Dwaea"_s, ColumnType::Memo),
                          col(u"Bd_Tamth"_s),
                          col(u"Twator_Tamth"_s),
                          col(u"Adad_Aeam_Tamth"_s),
                          col(u"Kmet_Dm_Tamth"_s),
                          col(u"Alm_Tamth"_s),
                          col(u"Adad_Hmol_Sabeka"_s),
                          col(u"Adad_weladat_sabeka"_s),
                          col(u"Tarek_Aker_Hamel"_s), // typed through a mask, kept as typed
                          col(u"Z_D_Zoj"_s),
                      });

    // Numbered columns shown in long multi-line boxes are memos: phrases are
    // appended to them beyond the typing limit.
    s.tables << table(
        u"tab_visit"_s,
        QList<ColumnDef>{
            programKey(u"idkey"_s), col(u"id_person"_s, ColumnType::Integer), col(u"num_visit"_s, ColumnType::Integer),
            col(u"date_visit"_s, ColumnType::Date), num(4, ColumnType::Memo), // complaint and present illness
        } << nums(5, 18) // general examination
          << num(19, ColumnType::Memo) // its other findings
          << nums(20, 25) // cardiovascular examination
          << nums(26, 33) // respiratory examination
          << num(34, ColumnType::Memo) // its other findings
          << num(255, ColumnType::Memo) // cardiovascular other findings
    );

    s.tables << table(u"tab_visit1"_s,
                      QList<ColumnDef>{col(u"id_m"_s, ColumnType::Integer)}
                          << nums(35, 45) << num(46, ColumnType::Memo) // abdomen and digestion
                          << nums(47, 55) << num(56, ColumnType::Memo) // nervous and motor system
                          << nums(57, 61) << num(62, ColumnType::Memo) // urogenital system
                          << nums(63, 73) << num(74, ColumnType::Memo) // gynaecological examination
                          << num(75, ColumnType::Memo) << num(76, ColumnType::Memo) // investigations
                          << num(77, ColumnType::Memo) << num(78, ColumnType::Memo) << num(79, ColumnType::Memo)
                          << num(82, ColumnType::Memo) // remarks on the laboratory results
                          << num(86, ColumnType::Memo) // other investigations
                          << num(87, ColumnType::Memo) // final diagnosis
    );

    // The column keeps its old name; it holds a salted hash, never the password.
    s.tables << table(u"usysbas"_s, {col(u"bas"_s)});

    s.tables << table(u"tab_work"_s, {col(u"work"_s)});
    s.tables << table(u"tab_addr"_s, {col(u"Addr"_s)});

    s.tables << table(u"tab_Public"_s, {storeNumber(u"id"_s), col(u"num_m"_s, ColumnType::Integer), col(u"list"_s)});

    s.tables << table(u"tab_medicine"_s, {storeNumber(u"id"_s), col(u"N_D"_s), col(u"ch_s"_s)});

    s.tables << table(
        u"Tab_Medicine_Per"_s,
        {col(u"id_m"_s, ColumnType::Integer), col(u"N_D"_s), col(u"ch_s"_s), col(u"Adad"_s), col(u"Molahazat"_s)});

    s.tables << table(u"Tab_Print_Per"_s,
                      {col(u"id_m"_s, ColumnType::Integer), col(u"shk"_s, ColumnType::Memo),
                       col(u"tsh"_s, ColumnType::Memo), col(u"Ad"_s, ColumnType::Memo)});

    s.tables << table(
        u"tab_P_T"_s,
        {col(u"id"_s, ColumnType::Integer), col(u"Test"_s), col(u"Result"_s), col(u"Nor"_s), col(u"Unit"_s)});

    // A test name appears once: the unique index comes with migration 2, so
    // that an old file holding a name twice is still converted.
    s.tables << table(u"tab_P_T_List"_s, {col(u"Test"_s), col(u"Nor"_s), col(u"Unit"_s)});

    s.tables << table(u"tab_Lab"_s, {col(u"lab"_s, ColumnType::Memo)});

    s.tables << table(u"Tab_Report"_s,
                      {
                          storeNumber(u"id"_s),
                          col(u"id_Person"_s, ColumnType::Integer),
                          col(u"التشخيص_البدائي"_s, ColumnType::Memo),
                          col(u"التشخيص_النهائي"_s, ColumnType::Memo),
                          col(u"تاريخ_العملية"_s, ColumnType::Date),
                          col(u"نوع_العمل_الجراحي"_s, ColumnType::Memo),
                          col(u"وصف_العملية"_s, ColumnType::Memo),
                          col(u"اختلاطات"_s, ColumnType::Memo),
                          col(u"ملاحظات_الطبيب"_s, ColumnType::Memo),
                          col(u"اسم_المشفى"_s),
                          col(u"نتيجة_العملية"_s),
                      });

    s.tables << table(u"Tab_اسم_المشفى"_s, {col(u"names"_s)});

    s.tables << table(u"Tab_Calc"_s,
                      {storeNumber(u"id"_s), col(u"bean"_s), col(u"dat"_s, ColumnType::Date),
                       col(u"bake"_s, ColumnType::Currency), col(u"Mk"_s, ColumnType::Currency), col(u"names"_s)});

    s.tables << table(
        u"tab_calc_visit"_s,
        {col(u"almd"_s, ColumnType::Currency), col(u"dat"_s, ColumnType::Date), col(u"bean"_s), storeNumber(u"id"_s)});

    s.tables << table(u"Tab_Bean_Calc"_s, {col(u"Bean"_s)});
    s.tables << table(u"Tab_Bean_Calc1"_s, {col(u"Bean"_s)});

    // One appointment per date and hour: the book answers the refusal.
    s.tables << table(u"tab_date"_s,
                      {storeNumber(u"id"_s), col(u"bean"_s), col(u"tim1"_s, ColumnType::Time), col(u"dy"_s),
                       col(u"dat"_s, ColumnType::Date), col(u"names"_s)},
                      {{u"dat"_s, u"tim1"_s}});

    // Each name once, letter case ignored: the key comes with version 2,
    // which first clears the repeats an old file gathered.
    s.tables << table(u"tab_Names_date"_s, {col(u"names"_s)});
    s.tables << table(u"tab_Bean"_s, {col(u"Bean"_s)});

    // A visit whose examination row is missing still stages its complaint.
    s.views << ViewDef{
        .name = u"Q_print_Per"_s,
        .select = u"SELECT \"tab_visit\".\"idkey\" AS \"idkey\", \"tab_visit\".\"4\" AS \"4\", "
                  "\"tab_visit1\".\"87\" AS \"87\" "
                  "FROM \"tab_visit\" LEFT JOIN \"tab_visit1\" ON \"tab_visit1\".\"id_m\" = \"tab_visit\".\"idkey\""_s,
    };

    s.views << ViewDef{
        .name = u"Q_Find_Date"_s,
        .select
        = u"SELECT \"tab_person\".\"id\" AS \"id\", \"tab_person\".\"names\" AS \"الاسم\", "
          "\"tab_visit\".\"date_visit\" AS \"التاريخ\", \"tab_visit\".\"4\" AS \"الشكاية\", "
          "\"tab_visit\".\"idkey\" AS \"idkey\" "
          "FROM \"tab_visit\" INNER JOIN \"tab_person\" ON \"tab_person\".\"id\" = \"tab_visit\".\"id_person\""_s,
    };

    const QList<Dependent> ofPerson{{u"tab_visit"_s, u"id_person"_s}, {u"Tab_Report"_s, u"id_Person"_s}};
    const QList<Dependent> ofVisit{{u"tab_visit1"_s, u"id_m"_s},
                                   {u"Tab_Medicine_Per"_s, u"id_m"_s},
                                   {u"Tab_Print_Per"_s, u"id_m"_s},
                                   {u"tab_P_T"_s, u"id"_s}};
    s.engineStatements.sqlite << cascadeTrigger(u"tab_person"_s, u"id"_s, ofPerson);
    s.engineStatements.sqlite << cascadeTrigger(u"tab_visit"_s, u"idkey"_s, ofVisit);
    s.engineStatements.postgres << cascadeTriggerPg(u"tab_person"_s, u"id"_s, ofPerson);
    s.engineStatements.postgres << cascadeTriggerPg(u"tab_visit"_s, u"idkey"_s, ofVisit);

    for (const QString &name :
         {u"tab_Public"_s, u"tab_medicine"_s, u"Tab_Report"_s, u"Tab_Calc"_s, u"tab_calc_visit"_s, u"tab_date"_s}) {
        s.engineStatements.sqlite << autoNumberTrigger(name, u"id"_s);
        s.engineStatements.postgres << autoNumberTriggerPg(name, u"id"_s) << autoNumberTriggerPgOn(name, u"id"_s);
    }

    return s;
}

const SchemaDef &baseSchema()
{
    static const SchemaDef base = buildBase();
    return base;
}

SchemaDef build()
{
    SchemaDef s = baseSchema();
    s.migrations = migrations();
    return s;
}

} // namespace

namespace {

// A file that already holds a test name twice keeps its rows: the names are
// the practice's, and the list window shows them all. Such a file goes on
// without the index, and the step says so.
bool uniqueTestNames(platform::Database &db, platform::DbError *error)
{
    const QVariant twice
        = db.scalar(u"SELECT count(*) FROM (SELECT 1 FROM \"tab_P_T_List\" WHERE \"Test\" IS NOT NULL GROUP BY "_s
                        + db.dialect().caseInsensitive(u"\"Test\""_s) + u" HAVING count(*) > 1) AS doubles"_s,
                    {}, error);
    if (!twice.isValid())
        return false;
    if (twice.toInt() > 0) {
        qWarning("Kalvaro.mdb: %d test names of tab_P_T_List appear more than once; they are kept, and new "
                 "names are not checked against them until the doubles are removed.",
                 twice.toInt());
        return true;
    }
    return db
        .exec(u"CREATE UNIQUE INDEX IF NOT EXISTS \"ux_tab_P_T_List_Test\" ON \"tab_P_T_List\" (\"Test\")"_s, {}, error)
        .has_value();
}

// The trigram index of names by any part, now over the folded names; on
// SQLite its triggers fold the name themselves, since the order in which
// triggers of one event run is the engine's.
platform::EngineStatements foldedNameIndexes()
{
    platform::EngineStatements s;
    s.sqlite << u"DROP TRIGGER IF EXISTS \"tab_person_names_insert\""_s
             << u"DROP TRIGGER IF EXISTS \"tab_person_names_delete\""_s
             << u"DROP TRIGGER IF EXISTS \"tab_person_names_update\""_s
             << u"DROP TABLE IF EXISTS \"tab_person_names\""_s
             << u"CREATE VIRTUAL TABLE IF NOT EXISTS \"tab_person_folded_names\" USING fts5(\"names_fold\", "
                "content='tab_person', content_rowid='_rid', tokenize='trigram')"_s
             << u"CREATE TRIGGER IF NOT EXISTS \"tab_person_folded_names_insert\" AFTER INSERT ON \"tab_person\" "
                "BEGIN INSERT INTO \"tab_person_folded_names\" (rowid, \"names_fold\") "
                "VALUES (NEW.\"_rid\", fold_name(NEW.\"names\")); END"_s
             << u"CREATE TRIGGER IF NOT EXISTS \"tab_person_folded_names_delete\" AFTER DELETE ON \"tab_person\" "
                "BEGIN INSERT INTO \"tab_person_folded_names\" (\"tab_person_folded_names\", rowid, \"names_fold\") "
                "VALUES ('delete', OLD.\"_rid\", OLD.\"names_fold\"); END"_s
             << u"CREATE TRIGGER IF NOT EXISTS \"tab_person_folded_names_update\" AFTER UPDATE OF \"names\", \"_rid\" "
                "ON \"tab_person\" BEGIN "
                "INSERT INTO \"tab_person_folded_names\" (\"tab_person_folded_names\", rowid, \"names_fold\") "
                "VALUES ('delete', OLD.\"_rid\", OLD.\"names_fold\"); "
                "INSERT INTO \"tab_person_folded_names\" (rowid, \"names_fold\") "
                "VALUES (NEW.\"_rid\", fold_name(NEW.\"names\")); END"_s
             << u"INSERT INTO \"tab_person_folded_names\" (\"tab_person_folded_names\") VALUES ('rebuild')"_s;
    s.postgres << u"DROP INDEX IF EXISTS \"tab_person_names\""_s
               << u"DROP INDEX IF EXISTS \"tab_person_by_name_start\""_s
               << u"CREATE INDEX IF NOT EXISTS \"tab_person_folded_names\" ON \"tab_person\" "
                  "USING gin (\"names_fold\" gin_trgm_ops)"_s;
    return s;
}

// The patients', the ledger's and the book's names get their folded copies.
bool foldedNames(platform::Database &db, platform::DbError *error)
{
    if (db.dialect().isServer() && !db.exec(platform::foldFunctionPostgres(), {}, error))
        return false;
    // The ledger's searches and totals of a name read its index alone.
    if (!platform::addFoldedCopy(db, u"tab_person"_s, u"names"_s, {}, error)
        || !platform::addFoldedCopy(db, u"Tab_Calc"_s, u"names"_s, {u"names"_s, u"Mk"_s, u"bake"_s}, error)
        || !platform::addFoldedCopy(db, u"tab_date"_s, u"names"_s, {}, error)
        || !platform::addFoldedCopy(db, u"tab_Names_date"_s, u"names"_s, {}, error))
        return false;
    const platform::EngineStatements indexes = foldedNameIndexes();
    for (const QString &sql : indexes.of(db.dialect().engine()))
        if (!db.exec(sql, {}, error))
            return false;
    return true;
}

} // namespace

// The steps that carry a file forward, oldest first. Everything above is
// version 0 and stays as it is; a change to Kalvaro.mdb (a table, a column,
// an index, a key, a data fix) is a new step appended at the end of this
// list with the next version number:
//
//     {.version = 2,
//      .summary = u"appointment names are unique"_s,
//      .statements = {u"CREATE UNIQUE INDEX ..."_s}},
//
// A new file runs every step, an existing one the steps above its version,
// all in one transaction. Never edit, renumber or remove a step once it has
// shipped: practices' files have run it already. Steps that fix data put a
// function in .apply (it runs after the statements); a step that may meet
// what a converted old file already holds says IF NOT EXISTS.
QList<Migration> migrations()
{
    return {
        {.version = 1,
         .summary = u"lookup indexes of visits, examination rows and prescriptions"_s,
         .statements = {
             u"CREATE INDEX IF NOT EXISTS \"tab_visit_by_person\" ON \"tab_visit\" (\"id_person\", \"idkey\")"_s,
             u"CREATE INDEX IF NOT EXISTS \"tab_visit1_by_visit\" ON \"tab_visit1\" (\"id_m\")"_s,
             u"CREATE INDEX IF NOT EXISTS \"Tab_Medicine_Per_by_visit\" ON \"Tab_Medicine_Per\" (\"id_m\")"_s,
         }},
        {.version = 2,
         .summary = u"appointments keep one canonical hour and day, refused in any other form; "
                    "the book's names are each kept once (repeats removed), letter case ignored"_s,
         .apply = [](platform::Database &db, platform::DbError *error) {
             QString done;
             if (!appointments::upgradeAppointmentBook(db, error, &done))
                 return false;
             if (!done.isEmpty())
                 qInfo("Kalvaro.mdb, appointment book: %s", qUtf8Printable(done));
             return true;
         }},
        // The ledger's searches and totals read these indexes alone: a period
        // or a name is a range of one, with the amounts beside it.
        {.version = 3,
         .summary = u"ledger indexes by date and by name, with the amounts"_s,
         .statements = {
             u"CREATE INDEX IF NOT EXISTS \"Tab_Calc_by_date\" ON \"Tab_Calc\" (\"dat\", \"Mk\", \"bake\")"_s,
             u"CREATE INDEX IF NOT EXISTS \"Tab_Calc_by_name\" ON \"Tab_Calc\" (\"names\", \"Mk\", \"bake\")"_s,
             u"CREATE INDEX IF NOT EXISTS \"tab_calc_visit_by_date\" ON \"tab_calc_visit\" (\"dat\", \"almd\")"_s,
         }},
        {.version = 4,
         .summary = u"test names of the laboratory catalogue are unique, letter case ignored"_s,
         .apply = uniqueTestNames},
        // The patient search: names by their first letters (letter case
        // ignored, as the column compares), names by any part through a
        // trigram index that triggers keep in step with tab_person, visits by
        // date.
        {.version = 5,
         .summary = u"patient search indexes: names, names by any part, visit dates"_s,
         .statements = {
             u"CREATE INDEX IF NOT EXISTS \"tab_person_by_name\" ON \"tab_person\" (\"names\")"_s,
             u"CREATE INDEX IF NOT EXISTS \"tab_visit_by_date\" ON \"tab_visit\" (\"date_visit\", \"idkey\")"_s,
         },
         .engineStatements = {.sqlite = {
             u"CREATE VIRTUAL TABLE IF NOT EXISTS \"tab_person_names\" USING fts5(\"names\", content='tab_person', "
             "content_rowid='_rid', tokenize='trigram')"_s,
             u"CREATE TRIGGER IF NOT EXISTS \"tab_person_names_insert\" AFTER INSERT ON \"tab_person\" BEGIN "
             "INSERT INTO \"tab_person_names\" (rowid, \"names\") VALUES (NEW.\"_rid\", NEW.\"names\"); END"_s,
             u"CREATE TRIGGER IF NOT EXISTS \"tab_person_names_delete\" AFTER DELETE ON \"tab_person\" BEGIN "
             "INSERT INTO \"tab_person_names\" (\"tab_person_names\", rowid, \"names\") "
             "VALUES ('delete', OLD.\"_rid\", OLD.\"names\"); END"_s,
             u"CREATE TRIGGER IF NOT EXISTS \"tab_person_names_update\" AFTER UPDATE OF \"names\", \"_rid\" "
             "ON \"tab_person\" BEGIN "
             "INSERT INTO \"tab_person_names\" (\"tab_person_names\", rowid, \"names\") "
             "VALUES ('delete', OLD.\"_rid\", OLD.\"names\"); "
             "INSERT INTO \"tab_person_names\" (rowid, \"names\") VALUES (NEW.\"_rid\", NEW.\"names\"); END"_s,
             // Names already in the file.
             u"INSERT INTO \"tab_person_names\" (\"tab_person_names\") VALUES ('rebuild')"_s,
         },
         // The server's trigram index is an index of the table itself, kept
         // by the engine; it answers LIKE and ILIKE on the text.
         .postgres = {
             u"CREATE INDEX IF NOT EXISTS \"tab_person_names\" ON \"tab_person\" "
             "USING gin ((\"names\"::text) gin_trgm_ops)"_s,
         }}},
        {.version = 6,
         .summary = u"on a server, numbers the store gives are taken under a lock"_s,
         .engineStatements = {.postgres = lockedAutoNumberFunctions()}},
        // The server's LIKE on the case-blind names reads no ordinary index:
        // "first letters" there reads the lowered names by their prefix.
        {.version = 7,
         .summary = u"on a server, names by their first letters, letter case ignored"_s,
         .engineStatements = {.postgres = {
             u"CREATE INDEX IF NOT EXISTS \"tab_person_by_name_start\" ON \"tab_person\" "
             "(lower(\"names\"::text) text_pattern_ops)"_s,
         }}},
        platform::historyMigration(8, historyTables()),
        // Names are found however their letters were written (see
        // platform/db/namefold.h): the patients', the ledger's and the
        // book's names get a folded copy that the searches read, and the
        // patient search's indexes move onto it.
        {.version = 9,
         .summary = u"names are searched by their folded form: a folded copy of each name, "
                    "with the search indexes over it"_s,
         .apply = foldedNames},
    };
}

const QList<platform::TrackedTable> &historyTables()
{
    // The patient a row belongs to: its own number, its visit's patient, or
    // (for the ledger and the book, which name the patient) the first
    // patient of that name.
    static const QList<platform::TrackedTable> tables = [] {
        const QString ofVisit = u"(SELECT \"id_person\" FROM \"tab_visit\" WHERE \"idkey\" = ROW.\"id_m\")"_s;
        const QString byName = u"(SELECT MIN(\"id\") FROM \"tab_person\" WHERE \"names\" = ROW.\"names\")"_s;
        const QList<std::pair<QString, QString>> owners{
            {u"tab_person"_s, u"ROW.\"id\""_s},
            {u"tab_visit"_s, u"ROW.\"id_person\""_s},
            {u"tab_visit1"_s, ofVisit},
            {u"Tab_Medicine_Per"_s, ofVisit},
            {u"tab_P_T"_s, u"(SELECT \"id_person\" FROM \"tab_visit\" WHERE \"idkey\" = ROW.\"id\")"_s},
            {u"Tab_Report"_s, u"ROW.\"id_Person\""_s},
            {u"Tab_Calc"_s, byName},
            {u"tab_date"_s, byName},
        };
        // Keys the store or the program gives and rows' links are no one's
        // change; every other column of the table is recorded.
        const QStringList keys{u"id"_s, u"idkey"_s, u"id_m"_s, u"id_person"_s, u"id_Person"_s};
        QList<platform::TrackedTable> out;
        for (const auto &[name, owner] : owners) {
            platform::TrackedTable t{.table = name, .owner = owner, .columns = {}};
            for (const TableDef &def : baseSchema().tables) {
                if (def.name != name)
                    continue;
                for (const ColumnDef &c : def.columns) {
                    if (!keys.contains(c.name))
                        t.columns << c.name;
                }
            }
            out << t;
        }
        return out;
    }();
    return tables;
}

const SchemaDef &clinicSchema()
{
    static const SchemaDef schema = build();
    return schema;
}

} // namespace clinic

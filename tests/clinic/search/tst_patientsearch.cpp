/*
 * Checks the clinic's patient search against a real database: finding names by any part or by
 * first letters, spotting a patient of the same name, listing visits in a period, and reading
 * typed dates and numbers. init() opens a newly made clinic database for each test, small helpers
 * write rows with plain SQL, and the tests compare what the search functions return with a rule
 * written in C++ or with tables of expected answers. Other tests read the engine's query plans,
 * bring an older file up to date and make sure that searching writes nothing. The tests share one
 * connection and one directory, but no test relies on rows left by another.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/patientsearch.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/namefold.h"
#include "platform/db/sqldialect.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace clinic::patientsearch;
using platform::Database;
using platform::DbError;

// QTest keeps the cells of a data column by their meta type, so the enum must be known to Qt
// before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(clinic::patientsearch::PeriodFault)

namespace {

// Name parts that a search must read literally: LIKE's wildcards and
// escape, the full-text query language's words and signs, quotes, letter case.
const QStringList kParts{
    u"محمد"_s,
    u"أحمد"_s,
    u"احمد"_s,
    u"علي"_s,
    u"عبد الله"_s,
    u"فاطمة"_s,
    u"زينب"_s,
    u"الحسن"_s,
    u"يوسف"_s,
    u"O'Brien"_s,
    u"o'brien"_s,
    u"نجمة*"_s,
    u"100%"_s,
    u"a_b"_s,
    u"a\\b"_s,
    u"\"quoted\""_s,
    u"AND"_s,
    u"and"_s,
    u"NEAR"_s,
    u"NEAR(a b)"_s,
    u"^start"_s,
    u"x*y"_s,
    u"OR"_s,
    u"NOT"_s,
    u"-"_s,
    u"(x)"_s,
    u"Smith"_s,
    u"SMITH"_s,
    u"smithson"_s,
    u"   "_s,
    u"دار  السلام"_s,
    u"Élodie"_s,
    u"élodie"_s,
    u"ΣΟΦΙΑ"_s,
    u"σοφια"_s,
    // The same names written in the ways a reception desk writes them:
    // hamza forms of alef, taa marbuta and haa, alef maqsura and yaa, hamza
    // on waw and yaa, marks, tatweel, Persian letters, digits, presentation
    // forms and invisible marks pasted from elsewhere.
    u"إبراهيم"_s,
    u"ابراهيم"_s,
    u"آمنة"_s,
    u"امنه"_s,
    u"ٱلحسن"_s,
    u"فاطمه"_s,
    u"مصطفى"_s,
    u"مصطفي"_s,
    u"مؤمن"_s,
    u"مومن"_s,
    u"عائشة"_s,
    u"عايشه"_s,
    u"مُحَمَّد"_s,
    u"محـــمد"_s,
    u"کريم"_s,
    u"كريم"_s,
    u"علی"_s,
    u"٣٤"_s,
    u"34"_s,
    u"۳۴"_s,
    u"ﻣﺤﻤﺪ"_s,
    u"\u200Fعلي"_s,
    u"علاء"_s,
    u"علا"_s,
    u"AHMAD"_s,
    u"ahmad"_s,
};

} // namespace

// QTest runs the private slots as tests, except the names it reserves: init() and cleanup() go
// around each test, and a slot ending in _data supplies the rows of the test it is named after. A
// helper must therefore stay out of the slots section, or it may be run as a test itself.
class TestPatientSearch : public QObject {
    Q_OBJECT

private:
    // Declared before the connection, so it is destroyed after it: members go in reverse order,
    // and the directory is removed once the database object is gone.
    QTemporaryDir m_dir;
    Database m_db;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;

    // Returns the identity of the new row, which tests compare with rowId and with the "_rid"
    // column. It is not the patient number: id is a separate column whose value the test chooses.
    qint64 addPerson(qint64 id, const QVariant &name)
    {
        DbError e;
        if (!m_db.exec(u"INSERT INTO tab_person (id, names) VALUES (?, ?)"_s, {id, name}, &e))
            qWarning("%s", qPrintable(e.message));
        return m_db.lastInsertId();
    }
    // The column named 4 takes the complaint and needs its double quotes, since a bare 4 in SQL is
    // a number. The visit number is fixed at 1, as no test here looks at it.
    void addVisit(qint64 key, qint64 person, const QString &date, const QString &complaint = {})
    {
        QVERIFY_EXEC(m_db,
                     u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, ?, 1, ?, ?)"_s,
                     {key, person, date, complaint});
    }
    // The rows matching a condition, in the given order.
    QList<qint64> rows(const Condition &c, const QString &order)
    {
        DbError e;
        // The condition's text and the order are joined into the statement, while the typed text
        // travels in c.params. The order must therefore be a column expression written by the
        // test.
        const platform::RowSet rs
            = m_db.query(u"SELECT \"_rid\" FROM tab_person WHERE "_s + c.sql + u" ORDER BY "_s + order, c.params, &e);
        // Callers see just a list of rows, so this warning is what tells a statement that failed
        // from a search that found nothing.
        if (e)
            qWarning("%s", qPrintable(e.message));
        QList<qint64> out;
        for (int i = 0; i < rs.count(); ++i)
            out << rs.row(i).at(0).toLongLong();
        return out;
    }
    // The rule itself, without SQL: both sides folded, then compared as
    // plain text ("first letters" after the typed text's leading blanks).
    static bool oracle(const QVariant &stored, const QString &typed, NameMatch match)
    {
        // A missing name matches no text, as a comparison with NULL is never true in SQL. Without
        // this line it would become an empty string, and a single blank typed for "first letters"
        // would match it, because nothing is left to compare once the leading blanks are dropped.
        if (stored.isNull())
            return false;
        const QString name = platform::foldForMatch(stored.toString());
        const QString text = platform::foldForMatch(typed);
        // Only the typed text goes through nameStart(); the stored name is compared as folded.
        // "Any part" keeps the typed blanks, so they must occur in the name too.
        return match == NameMatch::AnyPart ? name.contains(text) : name.startsWith(nameStart(text));
    }
    // The last column of SQLite's EXPLAIN QUERY PLAN holds the readable description of a step, so
    // the result is one line of text for each step of the plan.
    QString plan(const QString &sql, const QVariantList &params)
    {
        const platform::RowSet rs = m_db.query(u"EXPLAIN QUERY PLAN "_s + sql, params);
        QStringList lines;
        for (int i = 0; i < rs.count(); ++i)
            lines << rs.row(i).last().toString();
        return lines.join(u'\n');
    }
    // The version of the step that brings the folded names.
    static int foldedStep()
    {
        // The step is found by the word in its summary, and the first one that has it wins.
        // Rewording that summary gives -1, and olderFileGetsTheFoldedNames() would then set the
        // file to version -2 instead of the one just before the step.
        for (const platform::Migration &m : clinic::clinicSchema().migrations)
            if (m.summary.contains(u"folded"_s))
                return m.version;
        return -1;
    }
    // SQLite counts the rows inserted, updated and deleted since the connection was opened, so a
    // single reading says little; compare two taken on the same connection.
    qint64 changes() { return m_db.scalar(u"SELECT total_changes()"_s).toLongLong(); }

private slots:
    // Runs before each test and again before each data row, so a table of twenty rows opens twenty
    // databases.
    void init()
    {
        // The period tests type dates with the day first, such as 15/03/2026. Setting the format
        // here keeps their answers from depending on the machine's own settings.
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_db.close();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir.path());
        QVERIFY_FRESH(*m_fresh);
        const QString path = m_fresh->location();
        // The directory outlives a single test, so a file left at this path would bring its rows
        // into the next one. Nothing needs to be there: remove() then just returns false, which is
        // ignored.
        QFile::remove(path);
        QVERIFY(clinic::openClinicDatabase(m_db, path));
    }
    // Closing after each test lets the next init() remove the file, which Windows refuses while it
    // is open.
    void cleanup() { m_db.close(); }

    // The indexed condition gives the same rows as the plain rule, for every
    // kind of text, in both modes, in name order and in number order.
    void indexedAnswerIsThePlainRule()
    {
        // A fixed seed gives the same names and fragments on each run, so a failure can be
        // repeated. One more or one fewer draw anywhere below shifts everything drawn after it.
        QRandomGenerator fixed(19);
        QStringList names;
        QHash<qint64, QVariant> stored; // by row identity
        {
            // One transaction for all the inserts spares a commit for each of the 3000 rows. The
            // block ends before the searches start, so they read committed rows.
            platform::Transaction tx(m_db);
            for (int i = 1; i <= 3000; ++i) {
                QString name;
                const int words = 1 + int(fixed.bounded(3));
                for (int w = 0; w < words; ++w)
                    name += (w ? u" "_s : QString()) + kParts.at(int(fixed.bounded(kParts.size())));
                // Applies to 30 of the 3000 names (97, 194, up to 2910), which gives "first
                // letters" stored names that begin with blanks.
                if (i % 97 == 0)
                    name = u"  "_s + name; // leading blanks
                names << name;
                // Rows 500, 1000 and so on up to 3000 get NULL as their name, six in all. The text
                // drawn for them stays in names, so a fragment may be cut from a name that no row
                // holds.
                const QVariant value = i % 500 == 0 ? QVariant() : QVariant(name);
                stored.insert(addPerson(i, value), value);
            }
            QVERIFY(tx.commit());
        }
        // Some fragments have one or two characters. A trigram index holds runs of three, so it
        // has no entry for these, and the condition must answer them in another way with the same
        // result.
        QStringList fragments = kParts;
        fragments << u"حمد"_s << u"مد ع"_s << u"o'b"_s << u"SMI"_s << u"%"_s << u"_"_s << u"*"_s << u"\""_s << u"'"_s
                  << u"\\"_s << u"^"_s << u"AND NEAR"_s << u"ND"_s << u"ء"_s << u"لا يوجد ابدا"_s << u"  محمد"_s
                  << u" "_s << u"a%b"_s << u"s_ith"_s << u"élo"_s << u"ÉLOD"_s << u"σοφ"_s << u"احمد"_s << u"أحمد"_s
                  << u"إبر"_s << u"امنة"_s << u"آمنه"_s << u"الحسن"_s << u"مصطفى"_s << u"مؤم"_s << u"عايش"_s << u"مُحم"_s
                  << u"محمـد"_s << u"كري"_s << u"علي"_s << u"٣"_s << u"3"_s << u"۳۴"_s << u"ﻣﺤ"_s << u"\u200F"_s
                  << u"علاء"_s << u"Ahmad"_s << u"ـ"_s << u"ّ"_s << u"%ا"_s << u"ا_"_s;
        for (int i = 0; i < 60; ++i) {
            const QString name = names.at(int(fixed.bounded(names.size())));
            // The start lies inside the name and the length is 1 to 6, with mid() stopping at the
            // end: from position 7 of a 9-character name, a length of 6 gives 2 characters. A
            // fragment is thus never empty.
            const int from = int(fixed.bounded(name.size()));
            fragments << name.mid(from, 1 + int(fixed.bounded(6)));
        }
        int found = 0;
        for (const QString &f : std::as_const(fragments)) {
            for (NameMatch match : {NameMatch::AnyPart, NameMatch::FirstLetters}) {
                const QList<qint64> plain = rows(plainNameCondition(f, match), nameOrder());
                // Compares the order as well as the rows. Many names are single words drawn from
                // about sixty parts and so occur repeatedly; the two lists can be relied on to
                // agree only if nameOrder() also settles the order of equal names.
                QCOMPARE(rows(nameCondition(f, match, m_db.dialect().engine()), nameOrder()), plain);
                // The engine's answer is the rule's, folding both sides.
                QList<qint64> expected;
                for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                    if (oracle(it.value(), f, match))
                        expected << it.key();
                // A QHash is walked in no particular order, so the expected rows are sorted to
                // line up with the query ordered by "_rid".
                std::sort(expected.begin(), expected.end());
                QList<qint64> byRow = rows(plainNameCondition(f, match), u"\"_rid\""_s);
                QCOMPARE(byRow, expected);
                // Another ORDER BY can lead the engine to another index, so the rows are compared
                // once more in the order of the patient number.
                QCOMPARE(rows(nameCondition(f, match, m_db.dialect().engine()), u"id"_s),
                         rows(plainNameCondition(f, match), u"id"_s));
                DbError e;
                const auto hit = firstNameInOrder(m_db, f, match, &e);
                QVERIFY2(!e, qPrintable(e.message));
                QCOMPARE(hit.has_value(), !plain.isEmpty());
                if (hit) {
                    QCOMPARE(hit->rowId, plain.first());
                    // Counts once for each fragment and mode, so a fragment found both ways adds
                    // 2.
                    ++found;
                }
            }
        }
        QVERIFY(found > 40); // the comparison met real matches, not only misses
    }

    // The column first is the name that must head the answer in name order, and an empty one means
    // no match. "حمد" shows the two modes: three of the names contain it and أحمد سعيد sorts first
    // among them, but only حمدان begins with it.
    void matchesLiterallyIgnoringCase_data()
    {
        QTest::addColumn<QString>("typed");
        // The mode travels as an int and is turned back into a NameMatch in the test, so that enum
        // needs no meta type declaration of its own.
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("first");
        QTest::newRow("middle-of-name") << u"حمد"_s << int(NameMatch::AnyPart) << u"أحمد سعيد"_s;
        QTest::newRow("apostrophe") << u"o'bri"_s << int(NameMatch::AnyPart) << u"Kevin O'Brien"_s;
        QTest::newRow("star-is-no-wildcard") << u"نجمة*"_s << int(NameMatch::AnyPart) << u"نجمة* الصبح"_s;
        QTest::newRow("short-star") << u"*"_s << int(NameMatch::AnyPart) << u"نجمة* الصبح"_s;
        QTest::newRow("percent-is-no-wildcard") << u"0%"_s << int(NameMatch::AnyPart) << u"مئة 100%"_s;
        QTest::newRow("fts-words-are-text") << u"AND NEAR"_s << int(NameMatch::AnyPart) << u"x AND NEAR y"_s;
        QTest::newRow("blanks-count-in-any-part") << u"د س"_s << int(NameMatch::AnyPart) << u"أحمد سعيد"_s;
        QTest::newRow("first-letters-drop-leading-blanks")
            << u"  kev"_s << int(NameMatch::FirstLetters) << u"Kevin O'Brien"_s;
        QTest::newRow("first-letters-from-the-start") << u"حمد"_s << int(NameMatch::FirstLetters) << u"حمدان"_s;
        QTest::newRow("first-letters-not-middle") << u"سعيد"_s << int(NameMatch::FirstLetters) << QString();
        QTest::newRow("case-ignored") << u"SMITH"_s << int(NameMatch::FirstLetters) << u"smith john"_s;
    }
    void matchesLiterallyIgnoringCase()
    {
        QFETCH(QString, typed);
        QFETCH(int, match);
        QFETCH(QString, first);
        for (const QString &n : {u"محمد علي"_s, u"أحمد سعيد"_s, u"Kevin O'Brien"_s, u"نجمة* الصبح"_s, u"مئة 100%"_s,
                                 u"مئةx100"_s, u"x AND NEAR y"_s, u"smith john"_s, u"حمدان"_s})
            addPerson(m_db.scalar(u"SELECT count(*) + 1 FROM tab_person"_s).toLongLong(), n);
        const auto hit = firstNameInOrder(m_db, typed, NameMatch(match));
        QCOMPARE(hit ? hit->name : QString(), first);
    }

    // The trigram index follows every change of tab_person.
    void indexFollowsChanges()
    {
        const qint64 row = addPerson(7, u"سليمان"_s);
        QCOMPARE(firstNameInOrder(m_db, u"يما"_s, NameMatch::AnyPart)->rowId, row);
        // The changes are plain SQL on tab_person and nothing here writes to the index, so the
        // searches that follow are right only if the database itself keeps the folded copy and the
        // index in step. "يما" has three letters, enough for a trigram.
        QVERIFY_EXEC(m_db, u"UPDATE tab_person SET names = 'داود' WHERE id = 7"_s);
        QVERIFY(!firstNameInOrder(m_db, u"يما"_s, NameMatch::AnyPart));
        QCOMPARE(firstNameInOrder(m_db, u"داود"_s, NameMatch::AnyPart)->rowId, row);
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_person WHERE id = 7"_s);
        QVERIFY(!firstNameInOrder(m_db, u"داود"_s, NameMatch::AnyPart));
        // Asks the index table itself, because a query on tab_person could not show an entry whose
        // row is already deleted.
        QCOMPARE(
            m_db.scalar(
                    u"SELECT count(*) FROM tab_person_folded_names WHERE tab_person_folded_names MATCH '\"داود\"'"_s)
                .toInt(),
            0);
    }

    // A file made before the folded names gets them, filled for the names
    // it already holds, with the indexes over them, when it is opened; and
    // it answers as a new file does.
    void olderFileGetsTheFoldedNames()
    {
        SKIP_ON_SERVER("an older file is remade with SQLite's own statements");
        addPerson(1, u"مريم الحلبي"_s);
        addPerson(2, u"سعاد"_s);
        // The order matters: SQLite refuses to drop a column that an index or a trigger still
        // uses, so these go before names_fold. The version is set last, to one below the folding
        // step, so that the next opening runs that step again.
        for (const QString &drop :
             {u"DROP TRIGGER tab_person_folded_names_insert"_s, u"DROP TRIGGER tab_person_folded_names_delete"_s,
              u"DROP TRIGGER tab_person_folded_names_update"_s, u"DROP TABLE tab_person_folded_names"_s,
              u"DROP TRIGGER tab_person_names_fold_insert"_s, u"DROP TRIGGER tab_person_names_fold_update"_s,
              u"DROP INDEX tab_person_by_names_fold"_s, u"ALTER TABLE tab_person DROP COLUMN names_fold"_s,
              // The trigram index of the version before, as such a file has it.
              u"CREATE VIRTUAL TABLE tab_person_names USING fts5(names, content='tab_person', "
              "content_rowid='_rid', tokenize='trigram')"_s,
              u"CREATE TRIGGER tab_person_names_update AFTER UPDATE OF names ON tab_person BEGIN "
              "INSERT INTO tab_person_names (tab_person_names, rowid, names) VALUES ('delete', OLD._rid, OLD.names); "
              "INSERT INTO tab_person_names (rowid, names) VALUES (NEW._rid, NEW.names); END"_s,
              u"PRAGMA user_version = %1"_s.arg(foldedStep() - 1)})
            QVERIFY_EXEC(m_db, drop);
        // Added while the file has neither the names_fold column nor the triggers that fill it, so
        // the folded copy read further down can come only from the step run at the next opening.
        addPerson(3, u"ريم الحلبى"_s);
        const QString path = m_db.path();
        m_db.close();
        QVERIFY(clinic::openClinicDatabase(m_db, path));
        QCOMPARE(m_db.scalar(u"PRAGMA user_version"_s).toInt(), clinic::clinicSchema().version());
        // What was stored stays as typed; the copy is the folding of it.
        QCOMPARE(m_db.scalar(u"SELECT names FROM tab_person WHERE id = 3"_s).toString(), u"ريم الحلبى"_s);
        QCOMPARE(m_db.scalar(u"SELECT names_fold FROM tab_person WHERE id = 3"_s).toString(), u"ريم الحلبي"_s);
        for (NameMatch match : {NameMatch::AnyPart, NameMatch::FirstLetters}) {
            // الحلبى folds to الحلبي and is part of both names, hence 1 and 3. ريم is also inside
            // مريم, but only patient 3 begins with it.
            const QString typed = match == NameMatch::AnyPart ? u"الحلبى"_s : u"ريم"_s;
            const QList<qint64> expected = match == NameMatch::AnyPart ? QList<qint64>{1, 3} : QList<qint64>{3};
            QCOMPARE(rows(nameCondition(typed, match), u"id"_s), expected);
        }
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM sqlite_master WHERE name IN "
                             "('tab_person_by_names_fold', 'tab_person_folded_names', "
                             "'tab_person_folded_names_update', 'tab_person_names_fold_update')"_s)
                     .toInt(),
                 4);
        // The escaped underscores are literal, and the pattern also covers the former index's
        // update trigger and the side tables that FTS5 keeps under its table's name. Anything left
        // of these would raise the count above 2.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM sqlite_master WHERE name LIKE 'tab\\_person\\_names\\_%' "
                             "ESCAPE '\\' OR name = 'tab_person_names'"_s)
                     .toInt(),
                 2); // the two triggers of the folded copy; the old index is gone
        // A new file answers the same.
        Database fresh;
        QTemporaryDir other;
        QVERIFY(clinic::openClinicDatabase(fresh, other.filePath(u"Kalvaro.mdb"_s)));
        // Names starting with sqlite_ belong to the engine and are left out. What is compared is
        // the number of tables, indexes and triggers in the two files, not the text of their SQL.
        const QString schema = u"SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE "
                               "'sqlite\\_%' ESCAPE '\\' ORDER BY name"_s;
        QCOMPARE(fresh.query(schema).count(), m_db.query(schema).count());
    }

    // Each search reads the index made for it.
    void searchesUseTheirIndexes()
    {
        SKIP_ON_SERVER("the plan's wording is SQLite's (EXPLAIN QUERY PLAN)");
        const Condition prefix = nameCondition(u"احمد"_s, NameMatch::FirstLetters);
        // The selected columns are part of the check: the plan says COVERING only while the index
        // holds everything the statement reads, so one more column here could change the wording.
        const QString prefixPlan = plan(u"SELECT \"_rid\", names FROM tab_person WHERE "_s + prefix.sql
                                            + u" ORDER BY "_s + nameOrder() + u" LIMIT 1"_s,
                                        prefix.params);
        QVERIFY2(
            prefixPlan.contains(
                u"SEARCH tab_person USING COVERING INDEX tab_person_by_names_fold (names_fold>? AND names_fold<?)"_s),
            qPrintable(prefixPlan));
        // SQLite names a temporary B-tree when it has to sort. Without one, the index already
        // delivers the names in order, and LIMIT 1 can stop at the first match.
        QVERIFY2(!prefixPlan.contains(u"TEMP B-TREE"_s), qPrintable(prefixPlan));
        const Condition any = nameCondition(u"أحمد"_s, NameMatch::AnyPart);
        QVERIFY(plan(u"SELECT \"_rid\" FROM tab_person WHERE "_s + any.sql, any.params)
                    .contains(u"tab_person_folded_names"_s));
        const QString period = plan(periodVisitsSql(), periodVisitsParams(QDate(2026, 1, 1), QDate(2026, 1, 31)));
        QVERIFY2(period.contains(u"tab_visit_by_date"_s), qPrintable(period));
    }

    // The server's plans for an Arabic name: the trigram index of the folded
    // names for "any part", the index of the folded names for "first letters".
    void serverPlansReadTheIndexes()
    {
        if (!m_db.dialect().isServer())
            QSKIP("the server's plans (EXPLAIN); the file's are checked above");
        // A register of some size, so that the planner prefers an index to
        // reading the table.
        QStringList parts;
        // The parts go into the statement as literals, so quotes are doubled: O'Brien becomes
        // 'O''Brien'. The part made of blanks is left out.
        for (const QString &part : kParts)
            if (!part.trimmed().isEmpty())
                parts << u"'"_s + QString(part).replace(u'\'', u"''"_s) + u"'"_s;
        // PostgreSQL arrays start at 1, so 1 + g % n stays within 1 to n: with n parts, g = n
        // gives 1 and g = n + 1 gives 2. The number appended makes each name different. arg() acts
        // on the last literal alone, so a percent sign in a name part is not taken for a
        // placeholder.
        QVERIFY_EXEC(m_db,
                     u"INSERT INTO tab_person (id, names) SELECT g, (ARRAY["_s + parts.join(u", "_s)
                         + u"])[1 + g % %1] || ' ' || g FROM generate_series(1, 40000) AS g"_s.arg(parts.size()));
        addPerson(40001, u"عبد الرحمن الزمخشري"_s);
        // Gathers the statistics the planner estimates from, so that it knows the table's size and
        // how rare a value is before the plans are read.
        QVERIFY_EXEC(m_db, u"ANALYZE tab_person"_s);
        // The server prepares no EXPLAIN: the values go into the text, as
        // the custom plan of a bound statement sees them.
        const auto serverPlan = [this](const Condition &c) {
            QString sql = u"EXPLAIN SELECT \"_rid\", names FROM tab_person WHERE "_s + c.sql + u" ORDER BY "_s
                + nameOrder() + u" LIMIT 1"_s;
            // Each value replaces the first question mark still in the text, so the values must
            // come in the order of their placeholders and contain no question mark themselves, or
            // the next round would replace that one.
            for (const QVariant &p : c.params) {
                QString literal = p.toString();
                literal.replace(u'\'', u"''"_s);
                sql.replace(sql.indexOf(u'?'), 1, u'\'' + literal + u'\'');
            }
            DbError e;
            const platform::RowSet rs = m_db.query(sql, {}, &e);
            // The error text comes first, so a statement that fails shows its reason in the test's
            // message instead of an empty plan.
            QStringList lines{e.message};
            for (int i = 0; i < rs.count(); ++i)
                lines << rs.row(i).value(0).toString();
            return lines.join(u'\n');
        };
        // Typed with alef maqsura while the stored name ends in yaa, so the search at the end
        // finds the row only through folding.
        const QString any = serverPlan(nameCondition(u"الزمخشرى"_s, NameMatch::AnyPart, platform::Engine::Postgres));
        QVERIFY2(any.contains(u"tab_person_folded_names"_s), qPrintable(any));
        const QString first
            = serverPlan(nameCondition(u"عبد الرحمن الز"_s, NameMatch::FirstLetters, platform::Engine::Postgres));
        QVERIFY2(first.contains(u"tab_person_by_names_fold"_s), qPrintable(first));
        const auto hit = firstNameInOrder(m_db, u"الزمخشرى"_s, NameMatch::AnyPart);
        QVERIFY(hit);
        QCOMPARE(hit->name, u"عبد الرحمن الزمخشري"_s);
    }

    // Every way of writing a name finds it, by any part and by its first
    // letters, and what was stored is read back as it was typed.
    void findsEveryVariantClass_data()
    {
        // In each row the typed text is, once folded, the beginning of the stored name, because
        // the test searches in both modes. A new row must keep to this, or its "first letters"
        // pass fails.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("hamza above left out") << u"أحمد علي"_s << u"احمد"_s;
        QTest::newRow("hamza above added") << u"احمد علي"_s << u"أحمد"_s;
        QTest::newRow("hamza below") << u"إبراهيم خليل"_s << u"ابراهيم"_s;
        QTest::newRow("madda") << u"آمنة سعيد"_s << u"امنه"_s;
        QTest::newRow("wasla") << u"ٱلحسن"_s << u"الحسن"_s;
        QTest::newRow("taa marbuta as haa") << u"فاطمة الزهراء"_s << u"فاطمه"_s;
        QTest::newRow("haa as taa marbuta") << u"فاطمه الزهراء"_s << u"فاطمة"_s;
        QTest::newRow("alef maqsura as yaa") << u"مصطفى خالد"_s << u"مصطفي"_s;
        QTest::newRow("yaa as alef maqsura") << u"مصطفي خالد"_s << u"مصطفى"_s;
        QTest::newRow("hamza on waw") << u"مؤمن سعيد"_s << u"مومن"_s;
        QTest::newRow("hamza on yaa") << u"عائشة علي"_s << u"عايشة"_s;
        QTest::newRow("marks stored") << u"مُحَمَّد علي"_s << u"محمد"_s;
        QTest::newRow("marks typed") << u"محمد علي"_s << u"مُحَمَّد"_s;
        QTest::newRow("tatweel") << u"محـــمد علي"_s << u"محمد ع"_s;
        QTest::newRow("Persian kaf") << u"کريم علي"_s << u"كريم"_s;
        QTest::newRow("Persian yeh") << u"علی حسن"_s << u"علي"_s;
        QTest::newRow("Arabic-Indic digits") << u"٣٤ أحمد"_s << u"34"_s;
        QTest::newRow("Persian digits") << u"34 أحمد"_s << u"۳۴"_s;
        QTest::newRow("Latin case") << u"Ahmad Ali"_s << u"AHMAD"_s;
        QTest::newRow("presentation forms") << u"ﻣﺤﻤﺪ علي"_s << u"محمد"_s;
        QTest::newRow("direction mark pasted") << u"\u200Fمحمد علي"_s << u"محمد"_s;
    }
    void findsEveryVariantClass()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        // The neighbours make a wrong row visible. With مصطفى خالد stored, a condition that let
        // everything through would return سعيد, which sorts before it.
        addPerson(1, u"سعيد"_s);
        const qint64 row = addPerson(2, stored);
        addPerson(3, u"ياسر"_s);
        for (NameMatch match : {NameMatch::AnyPart, NameMatch::FirstLetters}) {
            DbError e;
            const auto hit = firstNameInOrder(m_db, typed, match, &e);
            QVERIFY2(!e, qPrintable(e.message));
            QVERIFY2(hit, match == NameMatch::AnyPart ? "any part" : "first letters");
            QCOMPARE(hit->rowId, row);
            QCOMPARE(hit->name, stored);
        }
        QCOMPARE(m_db.scalar(u"SELECT names FROM tab_person WHERE id = 2"_s).toString(), stored);
    }

    // What counts as the same name for the note on a new patient.
    void sameName_data()
    {
        // Sameness concerns the whole name, after folding and with runs of blanks counted as one,
        // so a word more or less makes another name. A blank name is the same as nothing, even
        // when the stored one is just as blank.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        QTest::newRow("as typed") << u"أحمد علي"_s << u"أحمد علي"_s << true;
        QTest::newRow("hamza, yeh") << u"أحمد علي"_s << u"احمد علی"_s << true;
        QTest::newRow("blanks around and between") << u" أحمد   علي"_s << u"احمد علي  "_s << true;
        QTest::newRow("taa marbuta, marks") << u"فاطمة"_s << u"فاطِمه"_s << true;
        QTest::newRow("Latin case") << u"Ahmad Ali"_s << u"AHMAD ALI"_s << true;
        QTest::newRow("a word more") << u"أحمد علي"_s << u"أحمد علي حسن"_s << false;
        QTest::newRow("a word less") << u"أحمد علي"_s << u"أحمد"_s << false;
        QTest::newRow("another letter") << u"علاء"_s << u"علا"_s << false;
        QTest::newRow("blank typed") << u"  "_s << u"  "_s << false;
        QTest::newRow("wildcards are letters") << u"أحمد علي"_s << u"أحمد %"_s << false;
    }
    void sameName()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        addPerson(5, u"سعيد"_s);
        addPerson(7, stored);
        // Stands for the patient being entered, whose name is not stored yet. Its row identity is
        // handed to the check so that this row can be left out.
        const qint64 newRow = addPerson(9, QVariant());
        DbError e;
        const auto found = patientWithSameName(m_db, typed, newRow, &e);
        QVERIFY2(!e, qPrintable(e.message));
        // The row to leave out is given by its identity, but the answer is a patient number: 7 is
        // the id chosen above for the stored patient.
        QCOMPARE(found.has_value(), same);
        if (same)
            QCOMPARE(*found, 7);
        // The new patient's own row is never its double.
        QVERIFY_EXEC(m_db, u"UPDATE tab_person SET names = ? WHERE id = 9"_s, {typed});
        // Row 9 now holds the typed name, so the expected "no" depends on leaving it out. In "a
        // word less" it holds أحمد itself and would otherwise be found as its own double.
        QCOMPARE(patientWithSameName(m_db, typed, newRow).has_value(), same);
    }

    void periodIncludesBothEnds()
    {
        addPerson(1, u"أحمد"_s);
        addPerson(2, u"سعيد"_s);
        addVisit(10, 1, u"2026-03-13"_s);
        addVisit(11, 2, u"2026-03-14"_s, u"صداع"_s);
        addVisit(12, 1, u"2026-03-15"_s);
        addVisit(13, 2, u"2026-03-16"_s);
        // Reads the visit key by position, as the fifth column; the check of the column names
        // below guards that order.
        auto keys = [this](QDate a, QDate b) {
            const platform::RowSet rs = m_db.query(periodVisitsSql(), periodVisitsParams(a, b));
            QList<qint64> out;
            for (int i = 0; i < rs.count(); ++i)
                out << rs.row(i).at(4).toLongLong();
            return out;
        };
        QCOMPARE(keys(QDate(2026, 3, 14), QDate(2026, 3, 14)), (QList<qint64>{11}));
        QCOMPARE(keys(QDate(2026, 3, 14), QDate(2026, 3, 15)), (QList<qint64>{11, 12}));
        QCOMPARE(keys(QDate(2026, 4, 1), QDate(2026, 4, 30)), QList<qint64>());
        const platform::RowSet rs
            = m_db.query(periodVisitsSql(), periodVisitsParams(QDate(2026, 3, 14), QDate(2026, 3, 14)));
        QCOMPARE(rs.columns(), (QStringList{u"id"_s, u"الاسم"_s, u"التاريخ"_s, u"الشكاية"_s, u"idkey"_s}));
        QCOMPARE(rs.row(0), (QVariantList{2, u"سعيد"_s, u"2026-03-14"_s, u"صداع"_s, 11}));
        // The dates travel as values, never inside the statement.
        QVERIFY(!periodVisitsSql().contains(u"2026"_s));
        // Month and day are padded to two digits so that dates compared as text sort as dates:
        // "2026-3-4" would come after "2026-12-31".
        QCOMPARE(periodVisitsParams(QDate(2026, 3, 4), QDate(2026, 12, 31)),
                 (QVariantList{u"2026-03-04"_s, u"2026-12-31"_s}));
    }

    void checksThePeriodInOrder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<PeriodFault>("fault");
        QTest::addColumn<QDate>("from");
        // The rows fix which fault is reported when there are several: both fields are checked for
        // being empty before either is read as a date. So "xx" with an empty end gives EndEmpty,
        // not StartNotADate.
        QTest::newRow("both-empty") << QString() << QString() << PeriodFault::StartEmpty << QDate();
        QTest::newRow("end-empty") << u"01/03/2026"_s << u"  "_s << PeriodFault::EndEmpty << QDate();
        QTest::newRow("empty-end-before-bad-start") << u"xx"_s << QString() << PeriodFault::EndEmpty << QDate();
        QTest::newRow("impossible-start")
            << u"31/02/2026"_s << u"01/03/2026"_s << PeriodFault::StartNotADate << QDate();
        QTest::newRow("impossible-end") << u"01/02/2026"_s << u"30/02/2026"_s << PeriodFault::EndNotADate << QDate();
        QTest::newRow("start-after-end") << u"15/03/2026"_s << u"14/03/2026"_s << PeriodFault::StartAfterEnd
                                         << QDate(2026, 3, 15);
        QTest::newRow("one-day") << u"14/03/2026"_s << u"14/03/2026"_s << PeriodFault::None << QDate(2026, 3, 14);
        QTest::newRow("arabic-indic-digits")
            << u"١٤/٠٣/٢٠٢٦"_s << u"14/03/2026"_s << PeriodFault::None << QDate(2026, 3, 14);
        // The marks between the parts of the date are ignored, and the end is typed with the year
        // first, which is accepted although the format set in init() puts the day first.
        QTest::newRow("direction-marks") << u"\u200F14/\u200F03/\u200F2026"_s << u"2026/03/20"_s << PeriodFault::None
                                         << QDate(2026, 3, 14);
    }
    void checksThePeriodInOrder()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(PeriodFault, fault);
        QFETCH(QDate, from);
        const Period p = checkPeriod(start, end);
        QCOMPARE(p.fault, fault);
        // An invalid date in this column means that the start is not checked, not that it has to
        // be invalid.
        if (from.isValid())
            QCOMPARE(p.start, from);
    }

    void readsTypedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("digits") << u"12"_s << true << 12.0;
        QTest::newRow("blanks-around") << u" 12 "_s << true << 12.0;
        QTest::newRow("arabic-indic") << u"١٢"_s << true << 12.0;
        QTest::newRow("letters") << u"abc"_s << false << 0.0;
        QTest::newRow("arabic-letters") << u"محمد"_s << false << 0.0;
        QTest::newRow("mixed") << u"12a"_s << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("inf") << u"inf"_s << false << 0.0;
    }
    void readsTypedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const auto n = typedNumber(text);
        QCOMPARE(n.has_value(), isNumber);
        // For text that is no number the value column is just a filler and is not compared.
        if (n)
            QCOMPARE(*n, value);
    }

    void searchesChangeNothing()
    {
        addPerson(1, u"أحمد"_s);
        addVisit(10, 1, u"2026-03-14"_s);
        const qint64 before = changes();
        // Three letters, a single letter and first letters take the search through its different
        // conditions, and the period query follows; the counter must stand still over all four.
        firstNameInOrder(m_db, u"حمد"_s, NameMatch::AnyPart);
        firstNameInOrder(m_db, u"ح"_s, NameMatch::AnyPart);
        firstNameInOrder(m_db, u"أح"_s, NameMatch::FirstLetters);
        m_db.query(periodVisitsSql(), periodVisitsParams(QDate(2026, 1, 1), QDate(2026, 12, 31)));
        QCOMPARE(changes(), before);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPatientSearch)
#include "tst_patientsearch.moc"

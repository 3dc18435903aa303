#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/patientsearch.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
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

Q_DECLARE_METATYPE(clinic::patientsearch::PeriodFault)

namespace {

// Name parts that a search must read literally: LIKE's wildcards and
// escape, the full-text query language's words and signs, quotes, letter case.
const QStringList kParts{
    u"محمد"_s,     u"أحمد"_s,       u"احمد"_s,        u"علي"_s,     u"عبد الله"_s, u"فاطمة"_s,     u"زينب"_s,
    u"الحسن"_s,    u"يوسف"_s,       u"O'Brien"_s,     u"o'brien"_s, u"نجمة*"_s,    u"100%"_s,      u"a_b"_s,
    u"a\\b"_s,     u"\"quoted\""_s, u"AND"_s,         u"and"_s,     u"NEAR"_s,     u"NEAR(a b)"_s, u"^start"_s,
    u"x*y"_s,      u"OR"_s,         u"NOT"_s,         u"-"_s,       u"(x)"_s,      u"Smith"_s,     u"SMITH"_s,
    u"smithson"_s, u"   "_s,        u"دار  السلام"_s, u"Élodie"_s,  u"élodie"_s,   u"ΣΟΦΙΑ"_s,     u"σοφια"_s,
};

} // namespace

class TestPatientSearch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Database m_db;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;

    qint64 addPerson(qint64 id, const QVariant &name)
    {
        DbError e;
        if (!m_db.exec(u"INSERT INTO tab_person (id, names) VALUES (?, ?)"_s, {id, name}, &e))
            qWarning("%s", qPrintable(e.message));
        return m_db.lastInsertId();
    }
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
        const platform::RowSet rs
            = m_db.query(u"SELECT \"_rid\" FROM tab_person WHERE "_s + c.sql + u" ORDER BY "_s + order, c.params, &e);
        if (e)
            qWarning("%s", qPrintable(e.message));
        QList<qint64> out;
        for (int i = 0; i < rs.count(); ++i)
            out << rs.row(i).at(0).toLongLong();
        return out;
    }
    QString plan(const QString &sql, const QVariantList &params)
    {
        const platform::RowSet rs = m_db.query(u"EXPLAIN QUERY PLAN "_s + sql, params);
        QStringList lines;
        for (int i = 0; i < rs.count(); ++i)
            lines << rs.row(i).last().toString();
        return lines.join(u'\n');
    }
    // The version of the step that brings the search's indexes.
    static int searchStep()
    {
        for (const platform::Migration &m : clinic::clinicSchema().migrations)
            if (m.statements.join(u' ').contains(u"tab_person_names"_s))
                return m.version;
        return -1;
    }
    qint64 changes() { return m_db.scalar(u"SELECT total_changes()"_s).toLongLong(); }

private slots:
    void init()
    {
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_db.close();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir.path());
        QVERIFY_FRESH(*m_fresh);
        const QString path = m_fresh->location();
        QFile::remove(path);
        QVERIFY(clinic::openClinicDatabase(m_db, path));
    }
    void cleanup() { m_db.close(); }

    // The indexed condition gives the same rows as the plain rule, for every
    // kind of text, in both modes, in name order and in number order.
    void indexedAnswerIsThePlainRule()
    {
        QRandomGenerator fixed(19);
        QStringList names;
        {
            platform::Transaction tx(m_db);
            for (int i = 1; i <= 3000; ++i) {
                QString name;
                const int words = 1 + int(fixed.bounded(3));
                for (int w = 0; w < words; ++w)
                    name += (w ? u" "_s : QString()) + kParts.at(int(fixed.bounded(kParts.size())));
                if (i % 97 == 0)
                    name = u"  "_s + name; // leading blanks
                names << name;
                addPerson(i, i % 500 == 0 ? QVariant() : QVariant(name));
            }
            QVERIFY(tx.commit());
        }
        QStringList fragments = kParts;
        fragments << u"حمد"_s << u"مد ع"_s << u"o'b"_s << u"SMI"_s << u"%"_s << u"_"_s << u"*"_s << u"\""_s << u"'"_s
                  << u"\\"_s << u"^"_s << u"AND NEAR"_s << u"ND"_s << u"ء"_s << u"لا يوجد ابدا"_s << u"  محمد"_s
                  << u" "_s << u"a%b"_s << u"s_ith"_s << u"élo"_s << u"ÉLOD"_s << u"σοφ"_s;
        for (int i = 0; i < 60; ++i) {
            const QString name = names.at(int(fixed.bounded(names.size())));
            const int from = int(fixed.bounded(name.size()));
            fragments << name.mid(from, 1 + int(fixed.bounded(6)));
        }
        int found = 0;
        for (const QString &f : std::as_const(fragments)) {
            for (NameMatch match : {NameMatch::AnyPart, NameMatch::FirstLetters}) {
                const QList<qint64> plain = rows(plainNameCondition(f, match), nameOrder());
                QCOMPARE(rows(nameCondition(f, match, m_db.dialect().engine()), nameOrder()), plain);
                QCOMPARE(rows(nameCondition(f, match, m_db.dialect().engine()), u"id"_s),
                         rows(plainNameCondition(f, match), u"id"_s));
                DbError e;
                const auto hit = firstNameInOrder(m_db, f, match, &e);
                QVERIFY2(!e, qPrintable(e.message));
                QCOMPARE(hit.has_value(), !plain.isEmpty());
                if (hit) {
                    QCOMPARE(hit->rowId, plain.first());
                    ++found;
                }
            }
        }
        QVERIFY(found > 40); // the comparison met real matches, not only misses
    }

    void matchesLiterallyIgnoringCase_data()
    {
        QTest::addColumn<QString>("typed");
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
        QVERIFY_EXEC(m_db, u"UPDATE tab_person SET names = 'داود' WHERE id = 7"_s);
        QVERIFY(!firstNameInOrder(m_db, u"يما"_s, NameMatch::AnyPart));
        QCOMPARE(firstNameInOrder(m_db, u"داود"_s, NameMatch::AnyPart)->rowId, row);
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_person WHERE id = 7"_s);
        QVERIFY(!firstNameInOrder(m_db, u"داود"_s, NameMatch::AnyPart));
        QCOMPARE(
            m_db.scalar(u"SELECT count(*) FROM tab_person_names WHERE tab_person_names MATCH '\"داود\"'"_s).toInt(), 0);
    }

    // A file made before the search's indexes gets them, with the names it
    // already holds, when it is opened.
    void olderFileGetsTheIndexes()
    {
        SKIP_ON_SERVER("an older file is remade with SQLite's own statements");
        addPerson(1, u"مريم الحلبي"_s);
        addPerson(2, u"سعاد"_s);
        for (const QString &drop :
             {u"DROP TRIGGER tab_person_names_insert"_s, u"DROP TRIGGER tab_person_names_delete"_s,
              u"DROP TRIGGER tab_person_names_update"_s, u"DROP TABLE tab_person_names"_s,
              u"DROP INDEX tab_person_by_name"_s, u"DROP INDEX tab_visit_by_date"_s,
              u"PRAGMA user_version = %1"_s.arg(searchStep() - 1)})
            QVERIFY_EXEC(m_db, drop);
        addPerson(3, u"ريم الحلبي"_s);
        const QString path = m_db.path();
        m_db.close();
        QVERIFY(clinic::openClinicDatabase(m_db, path));
        QCOMPARE(m_db.scalar(u"PRAGMA user_version"_s).toInt(), clinic::clinicSchema().version());
        const Condition c = nameCondition(u"الحلبي"_s, NameMatch::AnyPart);
        QCOMPARE(rows(c, u"id"_s), (QList<qint64>{1, 3}));
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM sqlite_master WHERE name IN "
                             "('tab_person_by_name', 'tab_visit_by_date', 'tab_person_names_update')"_s)
                     .toInt(),
                 3);
    }

    // Each search reads the index made for it.
    void searchesUseTheirIndexes()
    {
        SKIP_ON_SERVER("the plan's wording is SQLite's (EXPLAIN QUERY PLAN)");
        const Condition prefix = nameCondition(u"محم"_s, NameMatch::FirstLetters);
        QVERIFY(plan(u"SELECT \"_rid\", names FROM tab_person WHERE "_s + prefix.sql + u" ORDER BY "_s + nameOrder()
                         + u" LIMIT 1"_s,
                     prefix.params)
                    .contains(u"tab_person_by_name"_s));
        const Condition any = nameCondition(u"محم"_s, NameMatch::AnyPart);
        QVERIFY(
            plan(u"SELECT \"_rid\" FROM tab_person WHERE "_s + any.sql, any.params).contains(u"tab_person_names"_s));
        const QString period = plan(periodVisitsSql(), periodVisitsParams(QDate(2026, 1, 1), QDate(2026, 1, 31)));
        QVERIFY2(period.contains(u"tab_visit_by_date"_s), qPrintable(period));
    }

    void periodIncludesBothEnds()
    {
        addPerson(1, u"أحمد"_s);
        addPerson(2, u"سعيد"_s);
        addVisit(10, 1, u"2026-03-13"_s);
        addVisit(11, 2, u"2026-03-14"_s, u"صداع"_s);
        addVisit(12, 1, u"2026-03-15"_s);
        addVisit(13, 2, u"2026-03-16"_s);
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
        QCOMPARE(periodVisitsParams(QDate(2026, 3, 4), QDate(2026, 12, 31)),
                 (QVariantList{u"2026-03-04"_s, u"2026-12-31"_s}));
    }

    void checksThePeriodInOrder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<PeriodFault>("fault");
        QTest::addColumn<QDate>("from");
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
        if (n)
            QCOMPARE(*n, value);
    }

    void searchesChangeNothing()
    {
        addPerson(1, u"أحمد"_s);
        addVisit(10, 1, u"2026-03-14"_s);
        const qint64 before = changes();
        firstNameInOrder(m_db, u"حمد"_s, NameMatch::AnyPart);
        firstNameInOrder(m_db, u"ح"_s, NameMatch::AnyPart);
        firstNameInOrder(m_db, u"أح"_s, NameMatch::FirstLetters);
        m_db.query(periodVisitsSql(), periodVisitsParams(QDate(2026, 1, 1), QDate(2026, 12, 31)));
        QCOMPARE(changes(), before);
    }
};

QTEST_GUILESS_MAIN(TestPatientSearch)
#include "tst_patientsearch.moc"

#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/forms/binder.h"
#include "platform/db/dates.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Binder;
using platform::Database;
using platform::DbError;
using platform::RecordSource;

class TestRecordSource : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Database m_db;
    std::unique_ptr<RecordSource> m_src;

    static void type(QWidget *w, const QString &text) { platform::testing::typeInto(w, text); }
    QString stored(int id, const QString &column)
    {
        return m_db.scalar(u"SELECT "_s + platform::quoted(column) + u" FROM person WHERE id = ?"_s, {id}).toString();
    }
    int updatesLogged() { return m_db.scalar(u"SELECT count(*) FROM log"_s).toInt(); }

    // Fills the person table up to `last` with keys that repeat (in two
    // letter cases, equal to the engine) and dates that are sometimes missing.
    void fillPersons(int last)
    {
        platform::Transaction tx(m_db);
        for (int i = 4; i <= last; ++i) {
            const QString name = (i % 2 ? u"k%1"_s : u"K%1"_s).arg(i % 7);
            const QVariant born = i % 5 ? QVariant(u"2000-01-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0'))) : QVariant();
            QVERIFY_EXEC(m_db, u"INSERT INTO person (id, names, born) VALUES (?, ?, ?)"_s, {i, name, born});
        }
        QVERIFY(tx.commit());
    }
    bool clinicLikeInsert(int id, const QString &name)
    {
        return m_db.exec(u"INSERT INTO person (id, names) VALUES (?, ?)"_s, {id, name}).has_value();
    }
    // The identities in the order the engine gives them, ties by identity.
    QList<qint64> truth(const QString &order, const QString &condition = {}, const QVariantList &params = {})
    {
        const auto ids
            = m_db.integers(u"SELECT _rid FROM person"_s + (condition.isEmpty() ? QString() : u" WHERE "_s + condition)
                                + u" ORDER BY "_s + order + u", _rid"_s,
                            params);
        return ids.value_or(QList<qint64>{});
    }
    // Walks the whole source both ways and compares each row with the truth.
    void walkMatches(const QList<qint64> &expected)
    {
        QCOMPARE(m_src->rowCount(), int(expected.size()));
        QVERIFY(m_src->moveFirst());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(m_src->currentRow(), i);
            QCOMPARE(m_src->currentRowId(), expected.at(i));
            QVERIFY(m_src->moveNext());
        }
        QVERIFY(m_src->isAfterLast());
        QVERIFY(m_src->moveLast());
        for (qsizetype i = expected.size() - 1; i >= 0; --i) {
            QCOMPARE(m_src->currentRowId(), expected.at(i));
            QCOMPARE(m_src->value(u"_rid"_s).isValid(), false); // the identity is no column
            QVERIFY(m_src->movePrevious());
        }
        QVERIFY(m_src->isBeforeFirst());
    }

private slots:
    void init()
    {
        const QString path = m_dir.filePath(u"%1.db"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
        QFile::remove(path);
        QVERIFY(m_db.open(path, Database::Options::creating()));
        QVERIFY_EXEC(m_db,
                     u"CREATE TABLE person (_rid INTEGER PRIMARY KEY, id INTEGER UNIQUE, "
                     "names TEXT COLLATE NOCASE, born DATE, smoker BOOLEAN, blood TEXT)"_s);
        QVERIFY_EXEC(m_db, u"CREATE TABLE log (what TEXT)"_s);
        QVERIFY_EXEC(m_db,
                     u"CREATE TRIGGER person_upd AFTER UPDATE ON person BEGIN "
                     "INSERT INTO log VALUES ('u'); END"_s);
        for (int i = 1; i <= 3; ++i)
            QVERIFY_EXEC(m_db, u"INSERT INTO person (id, names) VALUES (?, ?)"_s, {i, u"p%1"_s.arg(i)});
        m_src = std::make_unique<RecordSource>();
        m_src->setDatabase(&m_db);
        m_src->setTable(u"person"_s, {}, {}, u"id"_s);
        QVERIFY(m_src->requery());
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
    }
    void cleanup()
    {
        m_src.reset();
        m_db.close();
    }

    void typedTextIsStoredByAMoveWithoutFocusChange_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("next") << u"next"_s;
        QTest::newRow("previous") << u"previous"_s;
        QTest::newRow("last") << u"last"_s;
        QTest::newRow("requery") << u"requery"_s;
    }
    void typedTextIsStoredByAMoveWithoutFocusChange()
    {
        QFETCH(QString, move);
        QLineEdit name;
        Binder binder(m_src.get());
        binder.bind(&name, u"names"_s);
        QVERIFY(m_src->moveTo(1));
        QCOMPARE(name.text(), u"p2"_s);
        name.selectAll();
        type(&name, u"أحمد 'O%_"_s);
        if (move == u"next"_s)
            QVERIFY(m_src->moveNext());
        else if (move == u"previous"_s)
            QVERIFY(m_src->movePrevious());
        else if (move == u"last"_s)
            QVERIFY(m_src->moveLast());
        else
            QVERIFY(m_src->requery());
        QCOMPARE(stored(2, u"names"_s), u"أحمد 'O%_"_s);
        QCOMPARE(updatesLogged(), 1); // written exactly once
        QVERIFY(name.text() != u"أحمد 'O%_"_s || move == u"last"_s);
    }

    // A line break of a multi-line box is stored as carriage return and line
    // feed, and a stored one shows as a single break.
    void multiLineBoxesStoreCarriageReturnLineFeed()
    {
        QVERIFY_EXEC(m_db, u"UPDATE person SET names = ? WHERE id = 1"_s, {u"سطر\r\nثان"_s});
        QVERIFY(m_src->requery());
        QPlainTextEdit box;
        Binder binder(m_src.get());
        binder.bind(&box, u"names"_s);
        QCOMPARE(box.toPlainText(), u"سطر\nثان"_s);
        QCOMPARE(box.document()->blockCount(), 2);
        box.moveCursor(QTextCursor::End);
        box.insertPlainText(u"\nثالث"_s);
        QVERIFY(m_src->moveNext());
        QCOMPARE(stored(1, u"names"_s), u"سطر\r\nثان\r\nثالث"_s);
        QVERIFY(m_src->moveFirst());
        QCOMPARE(box.toPlainText(), u"سطر\nثان\nثالث"_s);
    }

    void editsOfSeveralRowsAreAllKept()
    {
        // A pending edit of one row must not block edits of the next one.
        QLineEdit name;
        QComboBox blood;
        blood.setEditable(true);
        blood.addItems({u"A +"_s, u"B +"_s});
        QCheckBox smoker;
        Binder binder(m_src.get());
        binder.bind(&name, u"names"_s);
        binder.bind(&blood, u"blood"_s);
        binder.bind(&smoker, u"smoker"_s);
        name.setText(u"first"_s);
        blood.setEditText(u"X -"_s); // not one of the choices: stored as typed
        QVERIFY(m_src->moveNext());
        name.setText(u"second"_s);
        smoker.setChecked(true);
        QVERIFY(m_src->moveNext());
        QCOMPARE(stored(1, u"names"_s), u"first"_s);
        QCOMPARE(stored(1, u"blood"_s), u"X -"_s);
        QCOMPARE(stored(2, u"names"_s), u"second"_s);
        QCOMPARE(stored(2, u"smoker"_s), u"1"_s);
        QVERIFY(m_src->moveFirst());
        QCOMPARE(blood.currentText(), u"X -"_s);
        QVERIFY(!smoker.isChecked());
        QVERIFY(m_src->moveNext());
        QVERIFY(smoker.isChecked());
        // Loading rows into the controls wrote nothing.
        QCOMPARE(updatesLogged(), 2);
    }

    void gridEditsOfTwoRowsAreBothStored()
    {
        auto *model = m_src->model();
        const int names = int(m_src->columns().indexOf(u"names"_s));
        QVERIFY(model->setData(model->index(0, names), u"grid one"_s));
        QVERIFY(model->setData(model->index(2, names), u"grid three"_s));
        QVERIFY(m_src->update());
        QCOMPARE(stored(1, u"names"_s), u"grid one"_s);
        QCOMPARE(stored(3, u"names"_s), u"grid three"_s);
    }

    void storingKeepsTheCurrentRow()
    {
        QVERIFY(m_src->moveTo(2));
        m_src->setValue(u"names"_s, u"changed"_s);
        QVERIFY(m_src->update());
        QCOMPARE(m_src->currentRow(), 2);
        QCOMPARE(m_src->value(u"names"_s).toString(), u"changed"_s);
        // A re-read starts again at the first row.
        QVERIFY(m_src->requery());
        QCOMPARE(m_src->currentRow(), 0);
    }

    void addedRowBecomesTheLast()
    {
        QLineEdit name;
        Binder binder(m_src.get());
        binder.bind(&name, u"names"_s);
        QVERIFY(m_src->addNew());
        QVERIFY(name.text().isEmpty());
        m_src->setValue(u"id"_s, 4);
        type(&name, u"new one"_s);
        QVERIFY(m_src->moveFirst());
        QCOMPARE(m_src->rowCount(), 4);
        QCOMPARE(stored(4, u"names"_s), u"new one"_s);
        QVERIFY(m_src->moveLast());
        QCOMPARE(name.text(), u"new one"_s);

        // A new row nobody filled in is not stored.
        QVERIFY(m_src->addNew());
        QVERIFY(m_src->moveFirst());
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM person"_s).toInt(), 4);
    }

    // Cells of a new row typed into and emptied again (or set to nothing by
    // a window) are no value: leaving the row stores no blank row.
    void aNewRowOfEmptiedCellsIsNotStored_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("rows");
        QTest::newRow("null") << QVariantList{QVariant()} << 3;
        QTest::newRow("emptied text") << QVariantList{u""_s} << 3;
        QTest::newRow("blanks") << QVariantList{u"  "_s, QVariant()} << 3;
        QTest::newRow("one value among them") << QVariantList{QVariant(), u"x"_s} << 4;
    }
    void aNewRowOfEmptiedCellsIsNotStored()
    {
        QFETCH(QVariantList, values);
        QFETCH(int, rows);
        QVERIFY(m_src->addNew());
        const QStringList columns{u"names"_s, u"blood"_s};
        for (qsizetype i = 0; i < values.size(); ++i)
            QVERIFY(m_src->setValue(columns.at(i), values.at(i)));
        QVERIFY(m_src->moveFirst());
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM person"_s).toInt(), rows);
        QCOMPARE(m_src->rowCount(), rows);
    }

    void refusedStoreKeepsEditsAndRow()
    {
        QLineEdit name, born;
        Binder binder(m_src.get());
        binder.bind(&name, u"names"_s);
        binder.bind(&born, u"born"_s);
        QSignalSpy errors(m_src.get(), &RecordSource::errorOccurred);
        name.setText(u"kept"_s);
        born.setText(u"31/02/2020"_s);
        QVERIFY(!m_src->moveNext());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<DbError>().kind, DbError::Kind::InvalidValue);
        QCOMPARE(m_src->currentRow(), 0);
        QCOMPARE(name.text(), u"kept"_s);
        QCOMPARE(stored(1, u"names"_s), u"p1"_s);
        born.setText(u"٢٩/٠٢/٢٠٢٠"_s); // Arabic-Indic digits
        QVERIFY(m_src->moveNext());
        QCOMPARE(stored(1, u"names"_s), u"kept"_s);
        QCOMPARE(stored(1, u"born"_s), u"2020-02-29"_s);
        QVERIFY(m_src->movePrevious());
        QCOMPARE(born.text(), u"29/02/2020"_s);

        DbError e;
        QVERIFY(m_src->moveTo(1));
        m_src->setValue(u"id"_s, 1); // duplicate of the first row's number
        QVERIFY(!m_src->update(&e));
        QCOMPARE(e.kind, DbError::Kind::UniqueViolation);
        m_src->cancelUpdate();
        QVERIFY(m_src->moveNext());
    }

    void editOfARowDeletedElsewhereIsRefused()
    {
        // Another workstation's connection deletes the row this one shows.
        Database other;
        QVERIFY(other.open(m_db.path()));
        QVERIFY(m_src->moveTo(1));
        QVERIFY_EXEC(other, u"DELETE FROM person WHERE id = 2"_s);

        m_src->setValue(u"names"_s, u"typed"_s);
        DbError e;
        QVERIFY(!m_src->update(&e));
        QCOMPARE(e.kind, DbError::Kind::RowGone);
        QVERIFY(!platform::writeFailureReason(e).isEmpty());
        // Nothing came back, nothing else changed, and the typed text is kept
        // for the window to show or drop.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM person WHERE id = 2 OR names = 'typed'"_s).toInt(), 0);
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM person"_s).toInt(), 2);
        QCOMPARE(updatesLogged(), 0);
        QVERIFY(m_src->isDirty());
        QCOMPARE(m_src->value(u"names"_s).toString(), u"typed"_s);
        m_src->cancelUpdate();
        QVERIFY(m_src->requery());
        QCOMPARE(m_src->rowCount(), 2);
    }

    void endsAndDeletion()
    {
        QVERIFY(m_src->moveLast());
        QVERIFY(m_src->moveNext());
        QVERIFY(m_src->isAfterLast());
        QVERIFY(!m_src->value(u"names"_s).isValid());
        QVERIFY(m_src->moveFirst());
        QVERIFY(m_src->movePrevious());
        QVERIFY(m_src->isBeforeFirst());

        QVERIFY(m_src->moveTo(1));
        QVERIFY(m_src->deleteCurrent());
        QVERIFY(!m_src->hasCurrentRow());
        QCOMPARE(m_src->rowCount(), 2);
        QVERIFY(m_src->moveNext());
        QCOMPARE(m_src->value(u"id"_s).toInt(), 3); // the row that followed the deleted one
    }

    void findFirstMatchesValuesLiterally()
    {
        QVERIFY_EXEC(m_db, u"UPDATE person SET names = 'a%b' WHERE id = 3"_s);
        QVERIFY(m_src->requery());
        QVERIFY(m_src->findFirst(u"names"_s, u"A%B"_s));
        QCOMPARE(m_src->value(u"id"_s).toInt(), 3);
        QVERIFY(!m_src->findFirst(u"names"_s, u"%"_s));
        QCOMPARE(m_src->value(u"id"_s).toInt(), 3); // unchanged when nothing is found
        QVERIFY(m_src->findFirstWhere(u"\"id\" > ?"_s, {1}));
        QCOMPARE(m_src->value(u"id"_s).toInt(), 2);
    }

    // "Not found" and "could not read" both answer false; only the second says why.
    void findThatCannotReadSaysWhy()
    {
        QVERIFY(m_src->moveTo(1));
        DbError e;
        QVERIFY(!m_src->findFirst(u"names"_s, u"nobody"_s, &e));
        QVERIFY(!e);
        QVERIFY_EXEC(m_db, u"ALTER TABLE person RENAME TO person_away"_s);
        QVERIFY(!m_src->findFirst(u"names"_s, u"p3"_s, &e));
        QVERIFY(e);
        QVERIFY2(e.message.contains(u"person"_s), qPrintable(e.message));
        QCOMPARE(m_src->currentRow(), 1);
    }

    void readsLargeTablesLazily()
    {
        {
            platform::Transaction tx(m_db);
            for (int i = 4; i <= 50000; ++i)
                QVERIFY_EXEC(m_db, u"INSERT INTO person (id, names) VALUES (?, ?)"_s, {i, u"n%1"_s.arg(i)});
            QVERIFY(tx.commit());
        }
        QVERIFY(m_src->requery());
        QCOMPARE(m_src->rowCount(), 50000);
        QVERIFY(m_src->moveLast());
        QCOMPARE(m_src->value(u"names"_s).toString(), u"n50000"_s);
        QCOMPARE(m_src->model()->rowCount(), 50000);
        QCOMPARE(m_src->model()->data(m_src->model()->index(25000, 0)).toInt(), 25001);
    }

    void pagesFollowTheOrderAcrossTheirEdges_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("key") << u"id"_s;
        QTest::newRow("identity") << QString();
        QTest::newRow("equal-keys") << u"\"names\""_s;
        QTest::newRow("equal-keys-descending") << u"names DESC"_s;
        QTest::newRow("nulls") << u"\"born\""_s;
        QTest::newRow("nulls-descending") << u"born DESC, names"_s;
        QTest::newRow("two-terms") << u"\"names\", \"born\" DESC"_s;
        QTest::newRow("expression") << u"substr(names, 2)"_s;
    }
    void pagesFollowTheOrderAcrossTheirEdges()
    {
        QFETCH(QString, order);
        fillPersons(1500);
        m_src->setTable(u"person"_s, {}, {}, order);
        QVERIFY(m_src->requery());
        const QList<qint64> expected = truth(order.isEmpty() ? u"_rid"_s : order);
        walkMatches(expected);
        // A jump into the middle, then across the edges of its page both ways.
        for (int row : {700, 1200, 260}) {
            QVERIFY(m_src->moveTo(row));
            QCOMPARE(m_src->currentRowId(), expected.at(row));
            for (int i = 1; i <= 260; ++i) {
                QVERIFY(m_src->moveNext());
                QCOMPARE(m_src->currentRowId(), expected.value(row + i, -1));
            }
            QVERIFY(m_src->moveTo(row));
            for (int i = 1; i <= 260 && row - i >= 0; ++i) {
                QVERIFY(m_src->movePrevious());
                QCOMPARE(m_src->currentRowId(), expected.at(row - i));
            }
        }
    }

    void opensAndReachesBothEndsReadingOnlyPages()
    {
        fillPersons(50000);
        const qint64 before = m_db.rowsRead();
        QVERIFY(m_src->requery());
        QVERIFY(m_db.rowsRead() - before <= 210); // the first page, not every identity
        QCOMPARE(m_src->value(u"id"_s).toInt(), 1);
        QCOMPARE(m_src->rowCount(), 50000);
        qint64 mark = m_db.rowsRead();
        QVERIFY(m_src->moveLast());
        QCOMPARE(m_src->currentRow(), 49999);
        QCOMPARE(m_src->value(u"id"_s).toInt(), 50000);
        QVERIFY(m_db.rowsRead() - mark <= 210);
        mark = m_db.rowsRead();
        for (int i = 0; i < 20; ++i) {
            QVERIFY(m_src->moveFirst());
            QCOMPARE(m_src->value(u"id"_s).toInt(), 1);
            QVERIFY(m_src->moveLast());
            QCOMPARE(m_src->value(u"id"_s).toInt(), 50000);
        }
        QCOMPARE(m_db.rowsRead(), mark); // both ends stay read
        // A row added joins as the last without reading the table again.
        mark = m_db.rowsRead();
        QVERIFY(m_src->addNew());
        QVERIFY(m_src->setValue(u"id"_s, 50001));
        QVERIFY(m_src->update());
        QVERIFY(m_db.rowsRead() - mark <= 5);
        QCOMPARE(m_src->rowCount(), 50001);
        QCOMPARE(m_src->currentRow(), 50000);
        QVERIFY(m_src->moveFirst());
        QVERIFY(m_src->moveLast());
        QCOMPARE(m_src->value(u"id"_s).toInt(), 50001);
        QVERIFY(m_src->movePrevious());
        QCOMPARE(m_src->value(u"id"_s).toInt(), 50000);
    }

    void rowsAddedAndDeletedWhileOpen_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("key") << u"id"_s;
        QTest::newRow("equal-keys") << u"names"_s;
    }
    void rowsAddedAndDeletedWhileOpen()
    {
        QFETCH(QString, order);
        fillPersons(900);
        m_src->setTable(u"person"_s, {}, {}, order);
        QVERIFY(m_src->requery());
        QList<qint64> expected = truth(order);
        // Deleted at the edge of the first page, and in the last page.
        QVERIFY(m_src->moveTo(200));
        const qint64 first = m_src->currentRowId();
        QVERIFY(m_src->deleteCurrent());
        expected.removeOne(first);
        QVERIFY(m_src->moveNext());
        QCOMPARE(m_src->currentRowId(), expected.at(200));
        QVERIFY(m_src->moveTo(850));
        const qint64 second = m_src->currentRowId();
        QVERIFY(m_src->deleteCurrent());
        expected.removeOne(second);
        QCOMPARE(m_src->rowCount(), 898);
        // Added here: "k0" sorts among the first rows by name, yet it follows
        // every row until the next re-read, as an added row always did.
        QVERIFY(m_src->addNew());
        QVERIFY(m_src->setValue(u"id"_s, 5000));
        QVERIFY(m_src->setValue(u"names"_s, u"k0"_s));
        QVERIFY(m_src->update());
        const qint64 added = m_src->currentRowId();
        QCOMPARE(m_src->currentRow(), 898);
        // And added elsewhere, then taken in.
        QVERIFY(clinicLikeInsert(5001, u"k1"_s));
        QVERIFY(m_src->appendNewRows());
        const qint64 elsewhere = m_db.scalar(u"SELECT _rid FROM person WHERE id = 5001"_s).toLongLong();
        expected << added << elsewhere;
        if (order == u"id"_s)
            QCOMPARE(truth(order), expected); // the order put them last anyway
        walkMatches(expected);
        QCOMPARE(m_src->rowCount(), m_db.scalar(u"SELECT count(*) FROM person"_s).toInt());
        // Deleting an added row and a row of the pages keeps both in step.
        QVERIFY(m_src->moveLast());
        QVERIFY(m_src->movePrevious());
        QCOMPARE(m_src->currentRowId(), added);
        QVERIFY(m_src->deleteCurrent());
        expected.removeOne(added);
        QVERIFY(m_src->moveTo(400));
        const qint64 third = m_src->currentRowId();
        QVERIFY(m_src->deleteCurrent());
        expected.removeOne(third);
        walkMatches(expected);
        QCOMPARE(m_src->rowCount(), m_db.scalar(u"SELECT count(*) FROM person"_s).toInt());
        // A re-read puts every row in its place.
        QVERIFY(m_src->requery());
        walkMatches(truth(order));
    }

    void findFirstReachesARowNotReadYet()
    {
        fillPersons(3000);
        m_src->setTable(u"person"_s, {}, {}, u"names, born"_s);
        QVERIFY(m_src->requery());
        const QList<qint64> expected = truth(u"names, born"_s);
        QVERIFY(m_src->findFirst(u"id"_s, 2345));
        const int row = int(expected.indexOf(m_src->currentRowId()));
        QCOMPARE(m_src->currentRow(), row);
        QCOMPARE(m_src->value(u"id"_s).toInt(), 2345);
        QVERIFY(m_src->moveNext());
        QCOMPARE(m_src->currentRowId(), expected.at(row + 1));
        QVERIFY(m_src->moveTo(row - 1));
        QCOMPARE(m_src->currentRowId(), expected.at(row - 1));
    }

    void gridModelOverALargeSource()
    {
        fillPersons(20000);
        m_src->setTable(u"person"_s, u"id % 2 = ?"_s, {0}, u"names DESC"_s);
        QVERIFY(m_src->requery());
        const QList<qint64> expected = truth(u"names DESC"_s, u"id % 2 = ?"_s, {0});
        platform::RecordSourceModel *model = m_src->model();
        QCOMPARE(model->rowCount(), int(expected.size()));
        const int idColumn = int(m_src->columns().indexOf(u"id"_s));
        auto idOf
            = [this](qint64 rid) { return m_db.scalar(u"SELECT id FROM person WHERE _rid = ?"_s, {rid}).toInt(); };
        for (int row : {0, 5000, 9999, 4321, 201, 200, 9800, 1})
            QCOMPARE(model->data(model->index(row, idColumn)).toInt(), idOf(expected.at(row)));
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QVERIFY(m_src->moveTo(5000));
        QVERIFY(m_src->deleteCurrent());
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model->rowCount(), int(expected.size()) - 1);
        QCOMPARE(model->data(model->index(5000, idColumn)).toInt(), idOf(expected.at(5001)));
        QCOMPARE(model->data(model->index(4999, idColumn)).toInt(), idOf(expected.at(4999)));
    }

    void catchUpSeesAnotherWriter_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("small") << 50;
        QTest::newRow("large") << 2000;
    }
    void catchUpSeesAnotherWriter()
    {
        QFETCH(int, rows);
        fillPersons(rows);
        QVERIFY(m_src->requery());
        QVERIFY(m_src->catchUp()); // the first call notes where the file stands
        QVERIFY(m_src->moveTo(30));
        const qint64 current = m_src->currentRowId();
        qint64 read = m_db.rowsRead();
        QVERIFY(m_src->catchUp());
        QCOMPARE(m_db.rowsRead() - read, 1); // nothing changed: one value read
        QCOMPARE(m_src->currentRowId(), current);

        Database other;
        QVERIFY(other.open(m_db.path()));
        QVERIFY_EXEC(other, u"DELETE FROM person WHERE id IN (2, 3, 10)"_s);
        QVERIFY_EXEC(other, u"INSERT INTO person (id, names) VALUES (?, 'x')"_s, {rows + 1});
        QCOMPARE(m_src->rowCount(), rows); // not seen before catching up
        QSignalSpy moved(m_src.get(), &RecordSource::currentRowChanged);
        QVERIFY(m_src->catchUp());
        QCOMPARE(moved.count(), 0);
        QCOMPARE(m_src->rowCount(), rows - 2);
        QCOMPARE(m_src->currentRowId(), current);
        QCOMPARE(m_src->currentRow(), 27);
        walkMatches(truth(u"id"_s));
        // A row added here afterwards is taken in once, not with the other
        // connection's rows again.
        QVERIFY(clinicLikeInsert(rows + 2, u"y"_s));
        QVERIFY(m_src->appendNewRows());
        QCOMPARE(m_src->rowCount(), rows - 1);
        walkMatches(truth(u"id"_s));

        // The current row deleted elsewhere: the position stays, on no row.
        QVERIFY(m_src->moveTo(5));
        QVERIFY_EXEC(other, u"DELETE FROM person WHERE _rid = ?"_s, {m_src->currentRowId()});
        QVERIFY(m_src->catchUp());
        QVERIFY(!m_src->hasCurrentRow());
        QVERIFY(m_src->moveNext());
        QCOMPARE(m_src->currentRowId(), truth(u"id"_s).at(5));
    }

    // A search for a row another connection added after the source was
    // read (a patient numbered at another workstation) lands on that row.
    void findsARowAddedElsewhere_data() { catchUpSeesAnotherWriter_data(); }
    void findsARowAddedElsewhere()
    {
        QFETCH(int, rows);
        fillPersons(rows);
        QVERIFY(m_src->requery());
        QVERIFY(m_src->catchUp()); // the first call notes where the file stands
        QVERIFY(m_src->moveTo(30));
        Database other;
        QVERIFY(other.open(m_db.path()));
        QVERIFY_EXEC(other, u"INSERT INTO person (id, names) VALUES (?, 'elsewhere')"_s, {rows + 1});
        DbError e;
        QVERIFY2(m_src->findFirst(u"id"_s, rows + 1, &e), qPrintable(e.message));
        QVERIFY(m_src->hasCurrentRow());
        QCOMPARE(m_src->value(u"id"_s).toInt(), rows + 1);
        QCOMPARE(m_src->value(u"names"_s).toString(), u"elsewhere"_s);
        QCOMPARE(m_src->rowCount(), rows + 1);
        QCOMPARE(m_src->currentRow(), rows);
        QVERIFY(m_src->movePrevious());
        QCOMPARE(m_src->value(u"id"_s).toInt(), rows);
    }

    void appendsRowsAddedElsewhereAndKeepsItsPlace()
    {
        QSignalSpy inserted(m_src.get(), &RecordSource::rowInserted);
        QSignalSpy requeried(m_src.get(), &RecordSource::requeried);
        // The engine gives the deleted last row's number to the next row.
        QVERIFY(m_src->moveLast());
        QVERIFY(m_src->deleteCurrent());
        QVERIFY_EXEC(m_db, u"INSERT INTO person (id, names) VALUES (4, 'p4')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO person (id, names) VALUES (5, 'p5')"_s);
        QVERIFY(m_src->moveTo(1));
        m_src->setValue(u"names"_s, u"typed"_s);
        QVERIFY(m_src->appendNewRows());
        QCOMPARE(stored(2, u"names"_s), u"typed"_s); // pending edits stored first
        QCOMPARE(requeried.count(), 0);
        QCOMPARE(m_src->currentRow(), 1);
        QCOMPARE(m_src->value(u"id"_s).toInt(), 2);
        QCOMPARE(m_src->rowCount(), 4);
        QCOMPARE(m_src->model()->rowCount(), 4);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(0).at(0).toInt(), 2);
        QCOMPARE(m_src->storedValue(2, u"names"_s).toString(), u"p4"_s);
        QVERIFY(m_src->moveLast());
        QCOMPARE(m_src->value(u"names"_s).toString(), u"p5"_s);
        QVERIFY(m_src->appendNewRows()); // nothing new
        QCOMPARE(m_src->rowCount(), 4);
    }

    void appendNewRowsKeepsTheCondition()
    {
        m_src->setTable(u"person"_s, u"id <> ?"_s, {5}, u"id"_s);
        QVERIFY(m_src->requery());
        QVERIFY_EXEC(m_db, u"INSERT INTO person (id, names) VALUES (5, 'p5')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO person (id, names) VALUES (6, 'p6')"_s);
        QVERIFY(m_src->appendNewRows());
        QCOMPARE(m_src->rowCount(), 4);
        QVERIFY(m_src->moveLast());
        QCOMPARE(m_src->value(u"id"_s).toInt(), 6);
    }

    void columnsFollowASchemaChange()
    {
        QCOMPARE(m_src->value(u"NAMES"_s).toString(), u"p1"_s); // letter case ignored
        QVERIFY(!m_src->value(u"note"_s).isValid());
        QVERIFY_EXEC(m_db, u"ALTER TABLE person ADD COLUMN note TEXT"_s);
        QVERIFY_EXEC(m_db, u"UPDATE person SET note = 'n' || id"_s);
        QVERIFY(m_src->requery());
        QVERIFY(m_src->columns().contains(u"note"_s));
        QCOMPARE(m_src->value(u"Note"_s).toString(), u"n1"_s);
    }

    void readOnlyStatement()
    {
        RecordSource q;
        q.setDatabase(&m_db);
        q.setQuery(u"SELECT id, names AS n FROM person WHERE id >= ? ORDER BY id DESC"_s, {2});
        QVERIFY(q.requery());
        QCOMPARE(q.rowCount(), 2);
        QCOMPARE(q.value(u"N"_s).toString(), u"p3"_s);
        QVERIFY(!q.setValue(u"n"_s, u"x"_s));
        QVERIFY(q.findFirst(u"id"_s, 2));
        QCOMPARE(q.currentRow(), 1);
    }
};

QTEST_MAIN(TestRecordSource)
#include "tst_recordsource.moc"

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

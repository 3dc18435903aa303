/*
 * Drives a RecordNavigator over a small people table and checks when typed text reaches the
 * database. For each test, init() builds a new database file, window, record source and navigator,
 * and cleanup() takes them down again. Tests that need rows insert them with SQL before open()
 * attaches the source, loads it and binds the edit boxes. They then type, move or save through the
 * navigator and read the result back by SQL on m_db, so a value still waiting in a box is not
 * mistaken for a stored one.
 */
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/schemabuilder.h"
#include "platform/forms/recordnavigator.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using platform::RecordNavigator;
using platform::testing::typeInto;

class TestRecordNavigator : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void withoutSourceButtonsAreDisabled();
    void captionSitsBetweenTheButtons();
    void movesStopAtTheEnds_data();
    void movesStopAtTheEnds();
    void typingEditsTheRowAndMovingStoresIt();
    void newRowEmptiesBoxesAndIsAddedWhenMoved();
    void newRowIsAddedBySave();
    void untouchedNewRowIsNotAdded();
    void saveWritesTheCurrentRow();
    void saveWithNothingTypedWritesNothing();
    void emptyTableKeepsWhatIsTyped();

private:
    int count();
    QString nameAt(int rid);
    void open(QLineEdit *name, QPlainTextEdit *note);

    // Lives as long as the test object, so the folder is shared by all tests and only the file
    // inside it is renewed.
    QTemporaryDir m_dir;
    platform::Database m_db;
    // This and m_nav are owned by m_window as their parent and must not be deleted separately.
    platform::RecordSource *m_source = nullptr;
    RecordNavigator *m_nav = nullptr;
    QWidget *m_window = nullptr;
};

void TestRecordNavigator::init()
{
    // Starting from an empty file makes _rid count from 1 in each test, which the nameAt(1) and
    // nameAt(2) checks rely on.
    QVERIFY(m_db.open(m_dir.filePath(u"nav.db"_s), platform::Database::Options::creating()));
    platform::SchemaDef schema;
    schema.tables = {{u"people"_s, {{u"name"_s}, {u"note"_s, platform::ColumnType::Memo}}, {}}};
    QVERIFY(platform::createSchema(m_db, schema));
    m_window = new QWidget;
    m_source = new platform::RecordSource(m_window);
    m_source->setDatabase(&m_db);
    m_source->setTable(u"people"_s);
    // The navigator is left without its source here, because one test needs that state; the others
    // attach it themselves or through open().
    m_nav = new RecordNavigator(m_window);
}

void TestRecordNavigator::cleanup()
{
    // Takes the source and navigator with it. This comes before close() because the source holds a
    // pointer to m_db.
    delete m_window;
    m_db.close();
    // Without the removal, the next init() would find the people table and its rows already there.
    QFile::remove(m_dir.filePath(u"nav.db"_s));
}

int TestRecordNavigator::count()
{
    return m_db.scalar(u"SELECT count(*) FROM people"_s).toInt();
}

QString TestRecordNavigator::nameAt(int rid)
{
    return m_db.scalar(u"SELECT name FROM people WHERE _rid = ?"_s, {rid}).toString();
}

// Pass null for note when a test needs only the name column. The function returns void because
// QVERIFY leaves with a bare return, and a failed requery() ends it before any box is bound.
void TestRecordNavigator::open(QLineEdit *name, QPlainTextEdit *note)
{
    m_nav->setSource(m_source);
    QVERIFY(m_nav->requery());
    m_nav->bind(name, u"name"_s);
    if (note)
        m_nav->bind(note, u"note"_s);
}

void TestRecordNavigator::withoutSourceButtonsAreDisabled()
{
    for (auto b : {RecordNavigator::Button::First, RecordNavigator::Button::Previous, RecordNavigator::Button::Next,
                   RecordNavigator::Button::Last})
        QVERIFY(!m_nav->button(b)->isEnabled());
    QVERIFY(!m_nav->moveNext());
    QVERIFY(!m_nav->addNew());
    m_nav->setSource(m_source);
    // The table is empty and nothing has been queried yet, so the button depends on having a
    // source and not on there being a row to move to.
    QVERIFY(m_nav->button(RecordNavigator::Button::Next)->isEnabled());
}

void TestRecordNavigator::captionSitsBetweenTheButtons()
{
    m_nav->setCaption(u"عداد السجلات"_s);
    m_nav->setLayoutDirection(Qt::RightToLeft);
    m_nav->resize(300, 30);
    // Positions are only meaningful once the layout has run, so the window is shown and awaited
    // before any geometry is read.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto *caption = m_nav->findChild<QLabel *>(u"caption"_s);
    QVERIFY(caption);
    QCOMPARE(caption->text(), u"عداد السجلات"_s);
    const int first = m_nav->button(RecordNavigator::Button::First)->geometry().center().x();
    const int previous = m_nav->button(RecordNavigator::Button::Previous)->geometry().center().x();
    const int next = m_nav->button(RecordNavigator::Button::Next)->geometry().center().x();
    const int last = m_nav->button(RecordNavigator::Button::Last)->geometry().center().x();
    const int middle = caption->geometry().center().x();
    // Right to left: the first row is on the right.
    QVERIFY(first > previous);
    QVERIFY(previous > middle);
    QVERIFY(middle > next);
    QVERIFY(next > last);
}

void TestRecordNavigator::movesStopAtTheEnds_data()
{
    // The button column holds object names, used with findChild to click the real button. Rows
    // count from 0, so with three records 2 is the last one.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    QTest::newRow("previous-at-first") << u"previous"_s << 0 << 0;
    QTest::newRow("next-at-last") << u"next"_s << 2 << 2;
    QTest::newRow("next") << u"next"_s << 0 << 1;
    QTest::newRow("previous") << u"previous"_s << 2 << 1;
    QTest::newRow("first") << u"first"_s << 2 << 0;
    QTest::newRow("last") << u"last"_s << 0 << 2;
}

void TestRecordNavigator::movesStopAtTheEnds()
{
    QFETCH(QString, button);
    QFETCH(int, start);
    QFETCH(int, expected);
    for (const QString &n : {u"a"_s, u"b"_s, u"c"_s})
        QVERIFY_EXEC(m_db, u"INSERT INTO people (name) VALUES (?)"_s, {n});
    QLineEdit name;
    open(&name, nullptr);
    QVERIFY(m_source->moveTo(start));
    QTest::mouseClick(m_nav->findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(m_source->currentRow(), expected);
    // Next on the last record must stay on that record and not slip into a new, empty one.
    QVERIFY(m_source->hasCurrentRow());
    // The names follow the row index: expected 1 gives 'a' + 1, which is "b".
    QCOMPARE(name.text(), QString(QChar(u'a' + expected)));
}

void TestRecordNavigator::typingEditsTheRowAndMovingStoresIt()
{
    QVERIFY_EXEC(m_db, u"INSERT INTO people (name) VALUES ('a'), ('b')"_s);
    QLineEdit name;
    QPlainTextEdit note;
    open(&name, &note);
    // Selecting first makes the typed text replace "a"; otherwise it would be added to it. The
    // note box is empty and needs no selection.
    name.selectAll();
    typeInto(&name, u"أحمد"_s);
    typeInto(&note, u"سطر"_s);
    QCOMPARE(nameAt(1), u"a"_s); // not yet stored
    // The move stores both bound columns of the row being left before the boxes are filled from
    // the next one.
    QVERIFY(m_nav->moveNext());
    QCOMPARE(nameAt(1), u"أحمد"_s);
    QCOMPARE(m_db.scalar(u"SELECT note FROM people WHERE _rid = 1"_s).toString(), u"سطر"_s);
    QCOMPARE(name.text(), u"b"_s);
    QCOMPARE(count(), 2);
}

void TestRecordNavigator::newRowEmptiesBoxesAndIsAddedWhenMoved()
{
    QVERIFY_EXEC(m_db, u"INSERT INTO people (name, note) VALUES ('a', 'n')"_s);
    QLineEdit name;
    QPlainTextEdit note;
    open(&name, &note);
    QCOMPARE(name.text(), u"a"_s);
    QVERIFY(m_nav->addNew());
    QVERIFY(name.text().isEmpty());
    QVERIFY(note.toPlainText().isEmpty());
    // addNew() only clears the boxes; the table still has one record until something is typed and
    // then stored.
    QCOMPARE(count(), 1);
    typeInto(&name, u"سعاد"_s);
    // Moving back from the new row first inserts it as _rid 2, then shows the record before it.
    QVERIFY(m_nav->movePrevious());
    QCOMPARE(count(), 2);
    QCOMPARE(nameAt(2), u"سعاد"_s);
    QCOMPARE(name.text(), u"a"_s);
}

void TestRecordNavigator::newRowIsAddedBySave()
{
    QVERIFY_EXEC(m_db, u"INSERT INTO people (name) VALUES ('a')"_s);
    QLineEdit name;
    open(&name, nullptr);
    QVERIFY(m_nav->addNew());
    typeInto(&name, u"b"_s);
    QVERIFY(m_nav->save());
    QCOMPARE(count(), 2);
    QCOMPARE(nameAt(2), u"b"_s);
    // Saving again writes no second row.
    QVERIFY(m_nav->save());
    QCOMPARE(count(), 2);
    // After the insert the source stands on the stored record, index 1 with _rid 2, which is why a
    // second save has nothing to add.
    QCOMPARE(m_source->currentRow(), 1);
}

void TestRecordNavigator::untouchedNewRowIsNotAdded()
{
    QVERIFY_EXEC(m_db, u"INSERT INTO people (name) VALUES ('a')"_s);
    QLineEdit name;
    open(&name, nullptr);
    QVERIFY(m_nav->addNew());
    // Leaving a new row in which nothing was typed drops it, and the move still succeeds.
    QVERIFY(m_nav->moveFirst());
    QCOMPARE(count(), 1);
    QCOMPARE(name.text(), u"a"_s);
}

void TestRecordNavigator::saveWritesTheCurrentRow()
{
    QVERIFY_EXEC(m_db, u"INSERT INTO people (name) VALUES ('a'), ('b')"_s);
    QLineEdit name;
    open(&name, nullptr);
    QVERIFY(m_nav->moveLast());
    name.selectAll();
    typeInto(&name, u"c"_s);
    QVERIFY(m_nav->save());
    // Index 1 is the record with _rid 2; the other record is checked too, so an update that hit
    // both would be caught.
    QCOMPARE(nameAt(2), u"c"_s);
    QCOMPARE(nameAt(1), u"a"_s);
    QCOMPARE(m_source->currentRow(), 1);
}

void TestRecordNavigator::saveWithNothingTypedWritesNothing()
{
    QVERIFY_EXEC(m_db, u"INSERT INTO people (name) VALUES ('a')"_s);
    QLineEdit name;
    open(&name, nullptr);
    // Having nothing to write counts as success, both on a stored row here and on an untouched new
    // one below.
    QVERIFY(m_nav->save());
    QVERIFY(m_nav->addNew());
    QVERIFY(m_nav->save());
    QCOMPARE(count(), 1);
    QVERIFY(m_source->isAdding()); // still ready for the new row
}

void TestRecordNavigator::emptyTableKeepsWhatIsTyped()
{
    QLineEdit name;
    open(&name, nullptr);
    // Loading an empty table puts the source straight into adding, so the user can type without
    // calling addNew() first.
    QVERIFY(m_source->isAdding());
    typeInto(&name, u"أول"_s);
    QVERIFY(m_nav->save());
    QCOMPARE(count(), 1);
    QCOMPARE(nameAt(1), u"أول"_s);
}

// Widgets need a QApplication, which this main provides and the guiless one does not.
QTEST_MAIN(TestRecordNavigator)
#include "tst_recordnavigator.moc"

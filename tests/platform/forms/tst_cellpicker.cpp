#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/cellpicker.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/widgets.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using platform::BoundGrid;
using platform::CellPicker;
using platform::RecordSource;
using platform::testing::clickCell;
using platform::testing::doubleClickCell;
using platform::testing::typeInto;

// A window with a grid of prescription-like lines and a picker on its name
// column drawing from a small catalogue.
class TestCellPicker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    platform::Database m_db;
    std::unique_ptr<QWidget> m_window;
    RecordSource *m_lines = nullptr;
    RecordSource *m_items = nullptr;
    BoundGrid *m_grid = nullptr;
    CellPicker *m_picker = nullptr;
    static constexpr int kName = 0;
    static constexpr int kForm = 1;
    static constexpr int kQuantity = 2;

    QString scalar(const QString &sql) { return m_db.scalar(sql).toString(); }
    QModelIndex cell(int row, int column) { return m_grid->model()->index(row, column); }
    QRect rowInWindow(int row)
    {
        const QRect r = m_grid->visualRect(cell(row, kName));
        return QRect(m_grid->viewport()->mapTo(m_window.get(), r.topLeft()), r.size());
    }
    void doubleClickListRow(int row) { doubleClickCell(m_picker->list(), m_picker->list()->model()->index(row, 0)); }
    QLineEdit *openEditorAt(const QModelIndex &index)
    {
        m_grid->setCurrentIndex(index);
        m_grid->edit(index);
        return qobject_cast<QLineEdit *>(m_grid->openEditor());
    }
    void openPickerAt(int row)
    {
        m_grid->setFocus();
        m_grid->scrollTo(cell(row, kName));
        clickCell(m_grid, cell(row, kName));
        QVERIFY(m_picker->button()->isVisible());
        QTest::mouseClick(m_picker->button(), Qt::LeftButton);
        QVERIFY(m_picker->isOpen());
    }
    QString listName() { return m_items->value(u"name"_s).toString(); }

private slots:
    void init()
    {
        const QString path = m_dir.filePath(u"%1.db"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
        QFile::remove(path);
        QVERIFY(m_db.open(path, platform::Database::Options::creating()));
        QVERIFY_EXEC(m_db, u"CREATE TABLE lines (name TEXT, form TEXT, qty TEXT)"_s);
        QVERIFY_EXEC(m_db, u"CREATE TABLE items (name TEXT, form TEXT)"_s);
        for (int i = 1; i <= 30; ++i)
            QVERIFY_EXEC(m_db, u"INSERT INTO lines VALUES (?, 'tab', '1')"_s, {u"line %1"_s.arg(i)});
        QVERIFY_EXEC(m_db,
                     u"INSERT INTO items VALUES ('Amoxil', 'caps'), ('A_b%', 'syrup'), "
                     "('O''Brien', 'drops'), ('50% dextrose', 'drip'), ('Brufen', 'tab')"_s);

        m_window = std::make_unique<QWidget>();
        m_window->resize(500, 420);
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_lines = new RecordSource(m_window.get());
        m_lines->setDatabase(&m_db);
        m_lines->setTable(u"lines"_s);
        QVERIFY(m_lines->requery());
        m_grid = new BoundGrid(m_lines, m_window.get());
        m_grid->setRowHeightTwips(300);
        m_grid->shapeColumn(kName, 2400, u"الاسم"_s);
        layout->addWidget(m_grid);

        // The picker as a window writes it.
        m_items = new RecordSource(m_window.get());
        m_items->setDatabase(&m_db);
        m_items->setTable(u"items"_s, {}, {}, u"\"name\""_s);
        m_picker = new CellPicker(m_grid, m_items, m_window.get());
        m_picker->addColumn(kName, u"name"_s);
        m_picker->addColumn(kForm, u"form"_s);
        m_picker->setListSizeTwips(3000, 2400);
        m_picker->setListShaper([](BoundGrid *list) { list->shapeColumn(u"name"_s, 1800, u"الصنف"_s); });

        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_db.close();
    }

    // The list goes under the row; at the grid's last rows, where there is
    // no room below, above it; never over the row.
    void placedBelowOrAboveNeverOverTheRow_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("lastRow");
        QTest::newRow("first-row") << false << false;
        QTest::newRow("last-row") << false << true;
        QTest::newRow("first-row-rtl") << true << false;
        QTest::newRow("last-row-rtl") << true << true;
    }
    void placedBelowOrAboveNeverOverTheRow()
    {
        QFETCH(bool, rightToLeft);
        QFETCH(bool, lastRow);
        m_window->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The empty row for a new line closes the grid's rows.
        const int row = lastRow ? m_grid->model()->rowCount() - 1 : 0;
        openPickerAt(row);
        const QRect rowRect = rowInWindow(row);
        const QRect list = m_picker->list()->geometry();
        QCOMPARE(m_picker->list()->parentWidget(), m_window.get());
        QCOMPARE(m_picker->list()->model()->rowCount(), 5); // not editable: no row for adding
        QCOMPARE(list.height(), 160); // 2400 twips at 96 dots an inch, room on either side
        QCOMPARE(list.width(), 200);
        if (lastRow)
            QCOMPARE(list.bottom(), rowRect.top() - 1);
        else
            QCOMPARE(list.top(), rowRect.bottom() + 1);
        QVERIFY(!list.intersects(rowRect));
        QVERIFY(m_window->rect().contains(list));
        if (rightToLeft)
            QCOMPARE(list.right(), rowRect.right());
        else
            QCOMPARE(list.left(), rowRect.left());
        QCOMPARE(QApplication::focusWidget(), m_grid); // typing goes on in the grid
    }

    // Above the row when asked, but never outside the placement area.
    void preferredAboveGoesBelowWithoutRoom()
    {
        m_picker->setPreferredSide(CellPicker::Side::Above);
        m_picker->setPlacementArea([this] { return m_window->rect().adjusted(0, 60, 0, 0); });
        openPickerAt(1);
        QCOMPARE(m_picker->list()->geometry().top(), rowInWindow(1).bottom() + 1);
        m_picker->hide();
        openPickerAt(12);
        QCOMPARE(m_picker->list()->geometry().bottom(), rowInWindow(12).top() - 1);
        QVERIFY(m_picker->list()->geometry().top() >= 60);
    }

    void typeAheadTakesTheTextLiterally_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byKeys"); // else put in at once, so no prefix moves the list first
        QTest::addColumn<QString>("expected");
        QTest::newRow("quote") << kName << u"O'"_s << true << u"O'Brien"_s;
        QTest::newRow("percent") << kName << u"50%"_s << true << u"50% dextrose"_s;
        QTest::newRow("leading-spaces") << kName << u"  bru"_s << true << u"Brufen"_s;
        QTest::newRow("underscore-literal") << kName << u"Am_"_s << false << u"A_b%"_s;
        QTest::newRow("percent-literal") << kName << u"B%n"_s << false << u"A_b%"_s;
        QTest::newRow("other-served-column") << kForm << u"dri"_s << true << u"50% dextrose"_s;
        QTest::newRow("column-not-served") << kQuantity << u"Bru"_s << true << u"A_b%"_s;
    }
    void typeAheadTakesTheTextLiterally()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, byKeys);
        QFETCH(QString, expected);
        openPickerAt(0);
        QVERIFY(m_items->moveTo(1)); // A_b%
        QLineEdit *editor = openEditorAt(cell(0, column));
        QVERIFY(editor);
        if (byKeys) {
            editor->selectAll();
            typeInto(editor, typed);
        } else {
            editor->selectAll();
            editor->insert(typed);
        }
        QVERIFY(m_picker->isOpen());
        QCOMPARE(listName(), expected);
        QCOMPARE(m_picker->list()->currentIndex().row(), m_items->currentRow()); // the list shows it
    }

    void doubleClickCopiesIntoTheCurrentCell()
    {
        openPickerAt(2);
        doubleClickListRow(4); // O'Brien, last by name
        QVERIFY(m_picker->isOpen()); // stays open for the next pick
        QCOMPARE(m_grid->model()->data(cell(2, kName)).toString(), u"O'Brien"_s);
        QCOMPARE(m_grid->model()->data(cell(2, kForm)).toString(), u"tab"_s); // one column only
        // A cell the picker does not serve takes nothing.
        m_grid->setCurrentIndex(cell(2, kQuantity));
        QVERIFY(!m_picker->button()->isVisible());
        doubleClickListRow(0);
        QCOMPARE(m_grid->model()->data(cell(2, kQuantity)).toString(), u"1"_s);
        QVERIFY(m_grid->storePending());
        QCOMPARE(scalar(u"SELECT name || '|' || form FROM lines WHERE rowid = 3"_s), u"O'Brien|tab"_s);

        // The owner may copy several columns.
        m_picker->setPickHandler([this](int listRow, const QModelIndex &at) {
            m_grid->model()->setData(cell(at.row(), kName), m_items->storedValue(listRow, u"name"_s));
            m_grid->model()->setData(cell(at.row(), kForm), m_items->storedValue(listRow, u"form"_s));
        });
        QSignalSpy picked(m_picker, &CellPicker::picked);
        doubleClickListRow(2); // Amoxil, caps
        QCOMPARE(picked.count(), 1);
        QVERIFY(m_grid->storePending());
        QCOMPARE(scalar(u"SELECT name || '|' || form FROM lines WHERE rowid = 3"_s), u"Amoxil|caps"_s);
    }

    // In an editable list, a name just typed into its empty last row is
    // stored and picked by the double-click, as the rows above it are; the
    // empty row itself gives nothing.
    void doubleClickPicksARowJustTypedIntoTheList()
    {
        m_picker->setListEditable(true);
        openPickerAt(2);
        auto *list = m_picker->list()->model();
        const int newRow = m_items->rowCount();
        doubleClickListRow(newRow);
        QCOMPARE(m_grid->model()->data(cell(2, kName)).toString(), u"line 3"_s);
        QVERIFY(list->setData(list->index(newRow, 0), u"Zinnat"_s));
        QVERIFY(m_items->isAdding());
        doubleClickListRow(newRow);
        QCOMPARE(m_grid->model()->data(cell(2, kName)).toString(), u"Zinnat"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM items WHERE name = 'Zinnat'"_s), u"1"_s);
        QVERIFY(m_grid->storePending());
        QCOMPARE(scalar(u"SELECT name FROM lines WHERE rowid = 3"_s), u"Zinnat"_s);
    }

    void buttonTogglesAndScrollOrFocusHides()
    {
        clickCell(m_grid, cell(0, kQuantity));
        QVERIFY(!m_picker->button()->isVisible());
        openPickerAt(0);
        QVERIFY(m_grid->visualRect(cell(0, kName)).contains(m_picker->button()->geometry()));
        QTest::mouseClick(m_picker->button(), Qt::LeftButton);
        QVERIFY(!m_picker->isOpen());
        QTest::mouseClick(m_picker->button(), Qt::LeftButton);
        QVERIFY(m_picker->isOpen());
        m_grid->verticalScrollBar()->setValue(3);
        QVERIFY(!m_picker->isOpen());
        QVERIFY(!m_picker->button()->isVisible());
        openPickerAt(5);
        m_picker->list()->setFocus();
        m_grid->setFocus(); // the focus leaving the list closes it
        QVERIFY(!m_picker->isOpen());
        // From the keyboard.
        m_grid->setCurrentIndex(cell(5, kForm));
        QTest::keyClick(m_grid, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(m_picker->isOpen());
        QCOMPARE(m_grid->currentIndex(), cell(5, kForm)); // the cursor did not move
        QTest::keyClick(m_grid, Qt::Key_Escape);
        QVERIFY(!m_picker->isOpen());
        QTest::keyClick(m_grid, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(m_picker->isOpen());
        QTest::keyClick(m_grid, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(!m_picker->isOpen());
        m_grid->setCurrentIndex(cell(5, kQuantity));
        QTest::keyClick(m_grid, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(!m_picker->isOpen());
        // A command of the window's toolbar closes it.
        QWidget toolbar;
        auto *command = new QAction(&toolbar);
        toolbar.addAction(command);
        m_picker->hideOnActionsOf(&toolbar);
        openPickerAt(5);
        command->trigger();
        QVERIFY(!m_picker->isOpen());
        QVERIFY(!m_picker->button()->isVisible());
        openPickerAt(5);
        m_grid->hide();
        QVERIFY(!m_picker->isOpen());
    }

    // A pick the table refuses is dropped alone: the other rows and the
    // list go on, and nothing is held up.
    void refusedRowIsCancelledAlone()
    {
        QVERIFY_EXEC(m_db,
                     u"CREATE TRIGGER refuse BEFORE INSERT ON lines WHEN NEW.name = 'Brufen' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        QSignalSpy failed(m_grid, &BoundGrid::storeFailed);
        const int newRow = m_lines->rowCount();
        openPickerAt(newRow);
        doubleClickListRow(3); // Brufen
        QVERIFY(m_lines->isAdding());
        clickCell(m_grid, cell(0, kQuantity)); // leaving the row stores it: refused
        QCOMPARE(failed.count(), 1);
        QCOMPARE(m_lines->currentRow(), 0);
        QVERIFY(!m_lines->isDirty() && !m_lines->isAdding());
        QCOMPARE(scalar(u"SELECT count(*) FROM lines"_s), u"30"_s);
        // The next pick into the new row is stored.
        openPickerAt(newRow);
        doubleClickListRow(2); // Amoxil
        QVERIFY(m_grid->storePending());
        QCOMPARE(scalar(u"SELECT count(*) || '|' || max(rowid) FROM lines WHERE name = 'Amoxil'"_s), u"1|31"_s);
    }

    // An owner that keeps the refused row keeps its cursor there.
    void refusalHandlerMayKeepTheRow()
    {
        QVERIFY_EXEC(m_db,
                     u"CREATE TRIGGER refuse BEFORE UPDATE ON lines WHEN NEW.name = 'bad' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        int refusals = 0;
        m_grid->setRefusalHandler([&refusals](const platform::DbError &) {
            ++refusals;
            return BoundGrid::KeepEdit;
        });
        QVERIFY(m_grid->model()->setData(cell(1, kName), u"bad"_s));
        clickCell(m_grid, cell(4, kName));
        QCOMPARE(refusals, 1);
        QCOMPARE(m_lines->currentRow(), 1);
        QCOMPARE(m_grid->currentIndex().row(), 1);
        QVERIFY(m_lines->isDirty());
    }

    // Del in an editable list deletes its row, not a row of the grid, and
    // wins over the window's own Del command.
    void delInTheListDeletesTheListRow()
    {
        QAction windowDelete(m_window.get());
        windowDelete.setShortcut(Qt::Key_Delete);
        m_window->addAction(&windowDelete);
        QSignalSpy windowDeletes(&windowDelete, &QAction::triggered);
        m_picker->setListEditable(true);
        openPickerAt(0);
        QCOMPARE(m_picker->list()->model()->rowCount(), 6); // and the empty row for a new item
        clickCell(m_picker->list(), m_picker->list()->model()->index(2, 0)); // Amoxil
        QVERIFY(BoundGrid::claimsDeleteKey(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(windowDeletes.count(), 0);
        QCOMPARE(scalar(u"SELECT group_concat(name, '|') FROM (SELECT name FROM items ORDER BY name)"_s),
                 u"50% dextrose|A_b%|Brufen|O'Brien"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM lines"_s), u"30"_s);
        QCOMPARE(listName(), u"Brufen"_s); // the row that followed
        // The grid itself does not delete rows unless its owner says so.
        m_grid->setFocus();
        QVERIFY(!BoundGrid::claimsDeleteKey(m_grid));
        QTest::keyClick(m_grid, Qt::Key_Delete);
        QCOMPARE(windowDeletes.count(), 1);
        QCOMPARE(scalar(u"SELECT count(*) FROM lines"_s), u"30"_s);
        // An item typed into the list's empty row joins it.
        const QModelIndex fresh = m_picker->list()->model()->index(4, 0);
        m_picker->list()->setCurrentIndex(fresh);
        QVERIFY(m_picker->list()->model()->setData(fresh, u"Zinc"_s));
        QVERIFY(m_picker->list()->storePending());
        QCOMPARE(scalar(u"SELECT count(*) FROM items WHERE name = 'Zinc'"_s), u"1"_s);
    }

    // Esc on the empty row leaves nothing; Down on a typed new row stores
    // it and opens the next empty row.
    void escLeavesNothingAndDownStoresTheNewRow()
    {
        const int newRow = m_lines->rowCount();
        clickCell(m_grid, cell(newRow, kName));
        QLineEdit *editor = openEditorAt(cell(newRow, kName));
        QVERIFY(editor);
        typeInto(editor, u"x"_s);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!m_lines->isAdding());
        QCOMPARE(m_grid->currentIndex(), cell(newRow, kName)); // the cursor stays
        QVERIFY(!m_lines->hasCurrentRow()); // so no command acts on the row above
        QVERIFY(m_grid->storePending());
        clickCell(m_grid, cell(0, kName));
        QCOMPARE(scalar(u"SELECT count(*) FROM lines"_s), u"30"_s);

        editor = openEditorAt(cell(newRow, kForm));
        QVERIFY(editor);
        typeInto(editor, u"syrup"_s);
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(scalar(u"SELECT count(*) FROM lines WHERE form = 'syrup'"_s), u"1"_s);
        QCOMPARE(m_grid->currentIndex(), cell(newRow + 1, kForm));
        QCOMPARE(m_grid->model()->rowCount(), newRow + 2);
        QTest::keyClick(m_grid, Qt::Key_Down); // nothing typed: nothing stored
        QCOMPARE(scalar(u"SELECT count(*) FROM lines"_s), u"31"_s);
    }

    // A column may have its own editor, here a masked hour box.
    void gridKeepsItsRowWhenAnotherConnectionWrites()
    {
        QVERIFY(m_lines->moveTo(5));
        QCOMPARE(m_grid->currentIndex().row(), 5);
        QVERIFY(m_lines->catchUp()); // notes the data version
        {
            platform::Database other;
            QVERIFY(other.open(m_db.path()));
            QVERIFY_EXEC(other, u"INSERT INTO lines VALUES ('from elsewhere', 'tab', '1')"_s);
        }
        QVERIFY(m_lines->catchUp());
        QCOMPARE(m_lines->rowCount(), 31);
        QCOMPARE(m_lines->currentRow(), 5);
        QCOMPARE(m_grid->currentIndex().row(), 5);
    }
    void columnEditorOverACell()
    {
        m_grid->setColumnEditor(kQuantity, [](QWidget *parent, const QModelIndex &) {
            auto *hour = new QLineEdit(parent);
            hour->setInputMask(u"99:99"_s);
            return hour;
        });
        QSignalSpy edited(m_grid, &BoundGrid::cellTextEdited);
        QSignalSpy enter(m_grid, &BoundGrid::enterPressed);
        QLineEdit *editor = openEditorAt(cell(3, kQuantity));
        QVERIFY(editor);
        QCOMPARE(editor->inputMask(), u"99:99"_s);
        editor->selectAll();
        editor->setCursorPosition(0);
        typeInto(editor, u"0930"_s);
        QVERIFY(edited.count() > 0);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(enter.count(), 1);
        QVERIFY(m_grid->storePending());
        QCOMPARE(scalar(u"SELECT qty FROM lines WHERE rowid = 4"_s), u"09:30"_s);
    }
};

QTEST_MAIN(TestCellPicker)
#include "tst_cellpicker.moc"

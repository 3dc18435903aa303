/*
 * Drives the patient window and the history dialog it opens against a real database. A telephone
 * number is typed, MnuHistory is triggered, and the checks run inside the window's runModal hook,
 * which receives the dialog instead of leaving it waiting for a user. The stored results are read
 * through m_db, a second connection, so only what was really written counts. The services must
 * exist before the window and the connection, since both take their location from them.
 */
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmperson.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/history.h"
#include "platform/forms/frmhistory.h"
#include "platform/report/paginator.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::FrmHistory;
using platform::Message;

// The main window's history of the current patient: a change typed into a
// field is listed with the field's caption, and put back from the list.
class TestHistoryWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<clinic::FrmPerson> m_w;
    platform::Database m_db; // another connection, as another program would see the file

    void openWindow()
    {
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->resize(1280, 800);
        m_w->show();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }
    QAction *action(const QString &name) { return m_w->findChild<QAction *>(name); }
    QLineEdit *tel() { return platform::testing::findControl<QLineEdit>(m_w.get(), u"TxtTel"_s); }
    // Selecting the old number first makes the typed text replace it; without that, a second
    // number would be joined to the first.
    void typeTelephone(const QString &text)
    {
        tel()->selectAll();
        platform::testing::typeInto(tel(), text, platform::testing::BeforeTyping::TakeFocus);
    }
    // Counts the whole table, not one field or patient, so the tests compare it with a count taken
    // earlier instead of a fixed number.
    int historyRows() { return m_db.scalar(u"SELECT count(*) FROM \"_history\""_s).toInt(); }
    QString storedTelephone()
    {
        return m_db.scalar(u"SELECT \"tel\" FROM \"tab_person\" WHERE \"id\" = 1"_s).toString();
    }

private slots:
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_t->services())));
    }
    void cleanup()
    {
        // Goes in the reverse order of setup: the window was built from the services, so it must
        // be gone before they are.
        m_w.reset();
        m_db.close();
        m_t.reset();
    }

    void aTypedChangeIsListedAndPutBack()
    {
        openWindow();
        typeTelephone(u"0933 111"_s);
        // Refresh is what gets the typed text stored here. The first number has to be in the table
        // before the second is typed, or there would be no old value to put back.
        action(u"MnuRefresh"_s)->trigger();
        QCOMPARE(storedTelephone(), u"0933 111"_s);
        // Taken while the second number is still untyped: opening the history then gives before +
        // 1, and putting back gives before + 2.
        const int before = historyRows();
        typeTelephone(u"0933 222"_s);

        // A check that fails inside the lambda leaves only the lambda, and a dialog that never
        // opens runs no check at all. This flag, tested after the trigger, catches the second
        // case.
        bool shown = false;
        m_w->runModal = [&](QDialog &dialog) {
            auto *history = qobject_cast<FrmHistory *>(&dialog);
            QVERIFY(history);
            shown = true;
            // Opening stored what was typed: one row more, newest first.
            QCOMPARE(historyRows(), before + 1);
            QCOMPARE(storedTelephone(), u"0933 222"_s);
            const platform::HistoryEntry first = history->entries().first();
            QCOMPARE(first.column, u"tel"_s);
            QCOMPARE(first.oldValue.toString(), u"0933 111"_s);
            QCOMPARE(first.newValue.toString(), u"0933 222"_s);
            QVERIFY(!first.changedAt.isEmpty());
            QVERIFY(!first.changedBy.isEmpty());
            auto *grid = history->findChild<QTableWidget *>(u"HistoryGrid"_s);
            QCOMPARE(grid->rowCount(), history->entries().size());
            // The caption the main window shows beside the box, not the column's name.
            QCOMPARE(grid->item(0, 1)->text(), u"الهــــاتـف"_s);
            QCOMPARE(grid->item(0, 2)->text(), u"0933 111"_s);
            QCOMPARE(history->layoutDirection(), Qt::RightToLeft);

            // One field only.
            auto *field = history->findChild<QComboBox *>(u"FieldFilter"_s);
            // With the filter set, entries() holds just the telephone's changes: the first number
            // typed, then 0933 111 to 0933 222.
            field->setCurrentIndex(field->findText(u"الهــــاتـف"_s));
            QCOMPARE(history->entries().size(), 2);

            // The answer is queued before the click because the question is asked while click() is
            // still running.
            m_t->messages.scriptAnswers({Message::Answer::Yes});
            history->findChild<QPushButton *>(u"CmdPutBack"_s)->click();
            QCOMPARE(storedTelephone(), u"0933 111"_s);
            // Putting back is a change of its own and is added to the history, not taken out of
            // it. The filtered list therefore grows from 2 to 3, with 0933 111 as the newest
            // value.
            QCOMPARE(historyRows(), before + 2);
            QCOMPARE(history->entries().first().newValue.toString(), u"0933 111"_s);
            QCOMPARE(history->entries().size(), 3);
        };
        action(u"MnuHistory"_s)->trigger();
        QVERIFY(shown);
        // The main window shows the value put back.
        QCOMPARE(tel()->text(), u"0933 111"_s);
    }

    // No answers No: nothing is written.
    void putBackAsksFirst()
    {
        openWindow();
        typeTelephone(u"1"_s);
        action(u"MnuRefresh"_s)->trigger();
        typeTelephone(u"2"_s);
        m_w->runModal = [&](QDialog &dialog) {
            auto *history = qobject_cast<FrmHistory *>(&dialog);
            m_t->messages.scriptAnswers({Message::Answer::No});
            history->findChild<QPushButton *>(u"CmdPutBack"_s)->click();
        };
        action(u"MnuHistory"_s)->trigger();
        // Opening the history had already stored 2, so a put back carried out in spite of the No
        // would show here as 1.
        QCOMPARE(storedTelephone(), u"2"_s);
    }

    // The list prints through the report engine, one line per change.
    void theListPrints()
    {
        openWindow();
        // No refresh is needed: opening the history stores the number, which gives the list a line
        // to print.
        typeTelephone(u"0944"_s);
        m_w->runModal = [&](QDialog &dialog) {
            auto *history = qobject_cast<FrmHistory *>(&dialog);
            // Paginates the dialog's own layout and rows directly, so the texts can be read from
            // the page items without a printer or a file.
            const platform::report::Document pages
                = platform::report::paginate(history->printLayout(), history->printRows(),
                                             platform::report::PrintContext{m_t->clock.now(), QLocale(), {}, {}});
            QCOMPARE(pages.pageCount(), 1);
            QStringList texts;
            for (const auto &item : pages.pages.first().items)
                texts << item.text;
            QVERIFY2(texts.contains(u"الهــــاتـف"_s), qPrintable(texts.join(u'|')));
            QVERIFY(texts.contains(u"0944"_s));
            // The button's preview is found as a child of the dialog, then closed here because no
            // user will do it.
            history->findChild<QPushButton *>(u"CmdPrint"_s)->click();
            auto *preview = history->findChild<platform::report::ReportPreview *>(u"HistoryReport"_s);
            QVERIFY(preview);
            QVERIFY(preview->loadError().isEmpty());
            preview->close();
        };
        action(u"MnuHistory"_s)->trigger();
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"

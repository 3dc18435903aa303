/*
 * Checks the two search windows for patient files, one by name and one by file number, and what
 * follows from a found row. init opens a new database and adds six files whose ids are kept in
 * m_ids, so that tests can compare the hidden id column of a grid with the real records. Some
 * tests work on a search window alone; others go through the main window to follow a found file
 * into the file window, where it is edited, printed or deleted. The session's CurrentFileId is
 * shared between these windows, and several tests pin down who may change it and who must not rely
 * on it.
 */
#include "platform/report/reportpreview.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"
#include "register/files/frmdataparts.h"
#include "register/files/frmfindagent.h"
#include "register/files/frmfindnumber.h"
#include "register/files/patientfiles.h"
#include "register/files/resultgrid.h"
#include "register/shell/frmmain.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::testing::columnTexts;
using platform::testing::headings;
using platform::testing::typeInto;
using platform::testing::whenModal;

namespace {

// NumberPart, NamePart, NameAgent, PriceAllPart, NumberBlock, PriceMarket, Tel, About, Feld1-4
QStringList file(const QString &name, const QString &number = u"F-10"_s, const QString &identity = u"1029"_s,
                 const QString &date = u"2026/03/14"_s)
{
    // The order is that of the list above, so the date comes second and the name third. add()
    // takes the name from at(2), and a later test reads the nationality from at(4).
    return {number,    date,        name,         identity, u"سعودي"_s,   u"0555.1"_s,
            u"0666"_s, u"الرياض"_s, u"لا يوجد"_s, u"A+"_s,  u"لا يوجد"_s, u"لا يوجد"_s};
}

// Selects the whole row and makes it current without a mouse event, so no window has to be
// visible. The column only has to be a visible one.
void click(QTableWidget *grid, int row)
{
    grid->setCurrentCell(row, 1, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

class TestFileSearch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<ruvelle::Session> m_session;
    // Ids are given out by the database, so tests look them up by name here. An unknown key yields
    // 0.
    QHash<QString, qint64> m_ids;

    // The key is needed when several files share a name, as otherwise the later file would replace
    // the earlier one in m_ids.
    void add(const QStringList &values, const QString &key = {})
    {
        const auto id = ruvelle::patientfiles::addFile(m_session->db, values);
        QVERIFY(id);
        m_ids[key.isEmpty() ? values.at(2) : key] = *id;
    }

private slots:
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_session = std::make_unique<ruvelle::Session>(m_t->services());
        QVERIFY(
            ruvelle::openRegisterDatabase(m_session->db, ruvelle::databasePath(m_t->folder()), u"velquard"_s, true));
        m_session->captions = {u"الفصيلة"_s, u"الحساسية"_s, u"التأمين"_s, u"الطبيب"_s};
        m_ids.clear();
        // The names are added unsorted and in mixed case on purpose: the pick list must keep this
        // order, while search results must be sorted. The apostrophe and the Arabic hamza serve
        // rows of nameSearch_data.
        add(file(u"Zaid Omar"_s));
        add(file(u"Ahmad Zaki"_s));
        add(file(u"ahmad Ali"_s));
        add(file(u"Ahmed O'Neil"_s));
        add(file(u"Bakr"_s));
        add(file(u"أحمد سالم"_s));
    }
    void cleanup()
    {
        // The search windows are local to the tests, so they are already gone when the session is
        // released.
        m_session.reset();
        m_t.reset();
    }

    void nameWindowStartsEmpty()
    {
        ruvelle::FrmFindAgent w(*m_session);
        QComboBox *box = w.nameBox();
        // The pick list in the table's own order, not sorted.
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        QCOMPARE(names,
                 (QStringList{u"Zaid Omar"_s, u"Ahmad Zaki"_s, u"ahmad Ali"_s, u"Ahmed O'Neil"_s, u"Bakr"_s,
                              u"أحمد سالم"_s}));
        // Filling the list must not leave its first name in the box, where it would look like
        // something the user had typed.
        QVERIFY(box->currentText().isEmpty());
        QTableWidget *grid = w.grid();
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(!grid->isEnabled());
        QCOMPARE(headings(grid),
                 (QStringList{u"المسلسل"_s, u"اسم المريض"_s, u"رقم تليفون المريض"_s, u"تاريخ فتح الملف"_s,
                              u"رقم الملف الطبي"_s, u"الجنسيه"_s, u"تليفون اخر للمريض او شخص قريب"_s, u"رقم الهويه"_s,
                              u"id"_s}));
        // The id column is hidden from the user but still filled; tests read it to learn which
        // record a row stands for.
        QVERIFY(grid->isColumnHidden(8));
        QVERIFY(grid->columnWidth(1) > grid->columnWidth(0));
        QCOMPARE(grid->columnWidth(1), grid->columnWidth(6));
        QVERIFY(!w.findChild<QPushButton *>(u"CmdEdit"_s)->isEnabled());
        QVERIFY(!w.findChild<QPushButton *>(u"CmdPrint"_s)->isEnabled());
    }

    void nameSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // Name order ignores letter case, as the search does.
        QTest::newRow("first letters, case ignored")
            << u"  ahm "_s << QStringList{u"ahmad Ali"_s, u"Ahmad Zaki"_s, u"Ahmed O'Neil"_s};
        QTest::newRow("whole name") << u"Bakr"_s << QStringList{u"Bakr"_s};
        // The wildcards of the name search work together with the match at the beginning: "Ahm_d"
        // fits both "Ahmad" and "Ahmed".
        QTest::newRow("underscore is any one letter")
            << u"Ahm_d"_s << QStringList{u"ahmad Ali"_s, u"Ahmad Zaki"_s, u"Ahmed O'Neil"_s};
        // A run of any length and then an a, so every name holding an a is found, "Bakr" and "Zaid
        // Omar" included. Only the Arabic name is left out.
        QTest::newRow("percent is any run")
            << u"%a"_s << QStringList{u"ahmad Ali"_s, u"Ahmad Zaki"_s, u"Ahmed O'Neil"_s, u"Bakr"_s, u"Zaid Omar"_s};
        QTest::newRow("apostrophe taken literally") << u"Ahmed O'"_s << QStringList{u"Ahmed O'Neil"_s};
        QTest::newRow("Arabic") << u"أحمد"_s << QStringList{u"أحمد سالم"_s};
        // A plain alef typed by the user also finds the alef with hamza that is stored.
        QTest::newRow("Arabic, hamza left out") << u"احمد"_s << QStringList{u"أحمد سالم"_s};
        // Vowel marks and the stretching character count for nothing, so this equals the plain
        // beginning of the stored name.
        QTest::newRow("Arabic, marks and tatweel") << u"أَحـمد س"_s << QStringList{u"أحمد سالم"_s};
        QTest::newRow("middle of a name is no beginning") << u"Zaki"_s << QStringList{};
    }
    void nameSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        ruvelle::FrmFindAgent w(*m_session);
        w.nameBox()->setEditText(typed);
        w.search();
        QTableWidget *grid = w.grid();
        QCOMPARE(columnTexts(grid, 1), names);
        QStringList numbers;
        QStringList ids;
        for (int i = 0; i < names.size(); ++i) {
            numbers << QString::number(i + 1);
            // Looks the id up by the expected name, so the comparison below also proves that each
            // hidden id belongs to the name in its row.
            ids << QString::number(m_ids.value(names.at(i)));
        }
        QCOMPARE(columnTexts(grid, 0), numbers);
        QCOMPARE(columnTexts(grid, 8), ids);
        QCOMPARE(grid->isEnabled(), !names.isEmpty());
        QCOMPARE(w.findChild<QPushButton *>(u"CmdEdit"_s)->isEnabled(), !names.isEmpty());
        if (names.isEmpty()) {
            QCOMPARE(m_t->messages.count(), 1);
            // The message quotes the text without its outer spaces, hence trimmed() here.
            QCOMPARE(m_t->messages.last().text,
                     u"تم البحث ولم يتم العثور على  ( "_s + typed.trimmed() + u" ) تأكد من الاسم المراد البحث عنه"_s);
            QCOMPARE(m_t->messages.last().title, u"لم يتم العثور على البيانات"_s);
            QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
        } else {
            QCOMPARE(m_t->messages.count(), 0);
            // Telephone numbers are kept as text: read as a number, 0555.1 would lose its leading
            // zero.
            QCOMPARE(grid->item(0, 2)->text(), u"0555.1"_s);
            QCOMPARE(grid->item(0, 6)->text(), u"0666"_s);
            QCOMPARE(grid->item(0, 7)->text(), u"1029"_s);
            QCOMPARE(grid->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
        }
    }

    // The pick box may still speak while the window is being taken down
    // (it loses its focus, its list closes): the half-destroyed window must
    // not search then. (Under UBSan this was a call on a FrmFindAgent that
    // was already destroyed.)
    void nothingIsSearchedWhileTheWindowIsTornDown()
    {
        // A derived destructor runs before that of its base, so the flag is set just before
        // FrmFindAgent itself starts to be destroyed.
        struct Probe : ruvelle::FrmFindAgent {
            using FrmFindAgent::FrmFindAgent;
            ~Probe() override { *dying = true; }
            bool *dying = nullptr;
        };
        // Waits on the pick box for the first loss of focus or hiding after destruction has begun,
        // and then sends the signal that a user's pick would send. Counting in spoke keeps it to
        // one signal, even if that signal led to further events.
        struct Speaker : QObject {
            QComboBox *box = nullptr;
            bool *dying = nullptr;
            int spoke = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (*dying && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) && spoke == 0) {
                    ++spoke;
                    emit box->activated(0);
                }
                // The event is only watched, never held back, so the teardown runs as it would
                // without the filter.
                return false;
            }
        };
        bool dying = false;
        auto *w = new Probe(*m_session);
        // Must be set before the delete below, because the destructor writes through this pointer.
        w->dying = &dying;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        w->nameBox()->setFocus();
        // With an empty box, a search would raise the message about the missing name. That makes
        // the message count at the end a sign of whether one ran.
        w->nameBox()->clearEditText();
        Speaker speaker;
        speaker.box = w->nameBox();
        speaker.dying = &dying;
        // The filter sits on both the line edit and the box, since either may be the one that
        // receives the event.
        w->nameBox()->lineEdit()->installEventFilter(&speaker);
        w->nameBox()->installEventFilter(&speaker);
        delete w;
        // Shows that the signal really was sent during the teardown; without this, having no
        // messages would prove nothing.
        QCOMPARE(speaker.spoke, 1);
        QCOMPARE(m_t->messages.count(), 0);
    }

    void enterAndPickingSearch()
    {
        ruvelle::FrmFindAgent w(*m_session);
        w.show();
        w.nameBox()->setEditText(u"Bakr"_s);
        QTest::keyClick(w.nameBox()->lineEdit(), Qt::Key_Return);
        QCOMPARE(columnTexts(w.grid(), 1), QStringList{u"Bakr"_s});
        w.nameBox()->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the test sends it itself.
        emit w.nameBox()->activated(0);
        QCOMPARE(columnTexts(w.grid(), 1), QStringList{u"Zaid Omar"_s});
        QCOMPARE(m_t->messages.count(), 0);
    }

    // What the user types is searched as typed: the pick box must not
    // complete it to the first longer name of its list.
    void typedTextIsNotCompleted_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // Both names begin with "Sam". Had the box completed the text to "Sam Smith", only that
        // one row would be found.
        QTest::newRow("a name that begins another") << u"Sam"_s << QStringList{u"Sam"_s, u"Sam Smith"_s};
        // Completing to "50%_discount" would lose "5abc" in the same way.
        QTest::newRow("a digit") << u"5"_s << QStringList{u"50%_discount"_s, u"5abc"_s};
        QTest::newRow("Arabic") << u"محم"_s << QStringList{u"محمد"_s, u"محمود علي"_s};
    }
    void typedTextIsNotCompleted()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        // "Sam Smith" is added before "Sam", so the longer name comes first in the pick list and
        // would be the one a completion takes.
        for (const QString &n : {u"Sam Smith"_s, u"Sam"_s, u"50%_discount"_s, u"5abc"_s, u"محمد"_s, u"محمود علي"_s})
            add(file(n));
        ruvelle::FrmFindAgent w(*m_session);
        w.show();
        w.activateWindow();
        // The typing below goes through the keyboard focus, which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit *box = w.nameBox()->lineEdit();
        typeInto(box, typed, platform::testing::BeforeTyping::TakeFocus);
        // Checked before Return, to tell a changed text in the box apart from a wrong search.
        QCOMPARE(w.nameBox()->currentText(), typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(columnTexts(w.grid(), 1), names);
    }

    // In the pick list, "50%_discount" keeps its own order; Arabic names stay
    // right to left.
    void pickListKeepsLatinOrder()
    {
        add(file(u"50%_discount"_s));
        ruvelle::FrmFindAgent w(*m_session);
        QComboBox *box = w.nameBox();
        auto *delegate = dynamic_cast<ruvelle::LatinLeftToRight *>(box->view()->itemDelegate());
        QVERIFY(delegate);
        // Lets the delegate prepare the option for one row and reads the direction it chose,
        // without painting anything. The option starts with the view's own right-to-left
        // direction, so a left-to-right result can only come from the delegate.
        auto directionOf = [&](const QString &name) {
            QStyleOptionViewItem option;
            option.initFrom(box->view());
            option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            delegate->initStyleOption(&option, box->model()->index(box->findText(name), 0));
            return option.direction;
        };
        QCOMPARE(box->view()->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(directionOf(u"50%_discount"_s), Qt::LeftToRight);
        QCOMPARE(directionOf(u"أحمد سالم"_s), Qt::RightToLeft);
    }

    void emptyNameIsRefused()
    {
        ruvelle::FrmFindAgent w(*m_session);
        // A successful search comes first, so that there is a row which the refused one must clear
        // away.
        w.nameBox()->setEditText(u"Bakr"_s);
        w.search();
        QCOMPARE(w.grid()->rowCount(), 1);
        w.nameBox()->setEditText(u"   "_s);
        w.search();
        QCOMPARE(w.grid()->rowCount(), 0);
        QVERIFY(!w.grid()->isEnabled());
        QCOMPARE(m_t->messages.last().text, u"من فضلك أدخل اسم المريض الذى تريد البحث عن بياناته"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QVERIFY(!w.findChild<QPushButton *>(u"CmdPrint"_s)->isEnabled());
    }

    // Without a clicked data row neither edit nor print takes a file.
    void editAndPrintNeedAClickedRow()
    {
        ruvelle::FrmFindAgent w(*m_session);
        QSignalSpy edits(&w, &ruvelle::FrmFindAgent::editRequested);
        w.nameBox()->setEditText(u"Ahm"_s);
        w.search();
        // The search found rows, but none has been clicked: a filled grid alone is no choice. Both
        // calls must answer with a message, which makes the two counted below.
        w.CmdEdit();
        w.CmdPrint();
        QCOMPARE(edits.count(), 0);
        QCOMPARE(m_t->messages.count(), 2);
        QCOMPARE(m_t->messages.last().text, u"أنقر على بيانات المريض الذى ترغب فى طباعة بياناته أو التعديل فيه"_s);
        QCOMPARE(m_session->CurrentFileId, 0);
        // Rows are sorted without regard to case, so row 1 is "Ahmad Zaki", after "ahmad Ali".
        click(w.grid(), 1);
        w.CmdEdit();
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.first().first().toLongLong(), m_ids.value(u"Ahmad Zaki"_s));
    }

    void editHandsTheFileToTheFileWindow()
    {
        ruvelle::frmMain main(*m_session);
        main.resize(1300, 900);
        main.show();
        ruvelle::FrmFindAgent *find = main.showFindAgent();
        // Becomes null when the window is destroyed, which a plain pointer could not tell.
        QPointer<ruvelle::FrmFindAgent> alive(find);
        find->nameBox()->setEditText(u"ahmad"_s);
        find->search();
        click(find->grid(), 1);
        find->findChild<QPushButton *>(u"CmdEdit"_s)->click();
        // The window is removed by a deferred delete, which is carried out here rather than at
        // some later return to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        auto *files = main.mdiArea()->findChild<ruvelle::FrmDataParts *>();
        QVERIFY(files);
        QVERIFY(files->isEditMode());
        // Opening a file for editing also makes it the session's current file.
        QCOMPARE(m_session->CurrentFileId, m_ids.value(u"Ahmad Zaki"_s));
        QCOMPARE(files->texts(), file(u"Ahmad Zaki"_s));
        QCOMPARE(main.mdiArea()->activeSubWindow()->widget(), files);
    }

    void editOfADeletedFileKeepsTheSearch()
    {
        ruvelle::frmMain main(*m_session);
        main.show();
        ruvelle::FrmFindAgent *find = main.showFindAgent();
        find->nameBox()->setEditText(u"Bakr"_s);
        find->search();
        click(find->grid(), 0);
        // Deletes the record while the grid still shows it, so the edit meets an id that no longer
        // exists.
        QVERIFY(ruvelle::patientfiles::deleteFile(m_session->db, m_ids.value(u"Bakr"_s), u"Bakr"_s));
        find->CmdEdit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Getting the same window back shows that the failed edit did not close the search, as a
        // successful one does.
        QCOMPARE(main.showFindAgent(), find);
        QCOMPARE(m_t->messages.last().text, u"لم يعد ملف هذا المريض موجوداً فى سجل المرضى"_s);
        QVERIFY(!main.mdiArea()->findChild<ruvelle::FrmDataParts *>()->isEditMode());
    }

    void printFromNameSearchSetsTheCurrentFile()
    {
        ruvelle::FrmFindAgent w(*m_session);
        w.show();
        w.nameBox()->setEditText(u"Zaid"_s);
        w.search();
        click(w.grid(), 0);
        QString shown;
        QStringList texts;
        // Has to be set up before CmdPrint, because the preview is modal and its contents must be
        // read while that call is still running.
        whenModal([&](QWidget *modal) {
            auto *preview = qobject_cast<platform::report::ReportPreview *>(modal);
            if (!preview)
                return;
            shown = preview->objectName() + u'|' + preview->windowTitle();
            texts = preview->document().pages.value(0).texts();
        });
        w.CmdPrint();
        QCOMPARE(shown, u"DataPrint|طباعة بيانات المريض 1"_s);
        QVERIFY(texts.contains(u"Zaid Omar"_s));
        // Printing from the name search moves the current file; the search by number leaves it
        // alone.
        QCOMPARE(m_session->CurrentFileId, m_ids.value(u"Zaid Omar"_s));
    }

    // Printing another file from the name search moves CurrentFileId; the
    // file window must still change, delete and print the file it shows.
    void fileWindowActsOnTheFileItShows()
    {
        ruvelle::frmMain main(*m_session);
        main.resize(1300, 900);
        main.show();
        ruvelle::FrmFindAgent *find = main.showFindAgent();
        find->nameBox()->setEditText(u"Zaid"_s);
        find->search();
        click(find->grid(), 0);
        // The file window now holds Zaid Omar's file. The search window closes on this, so a new
        // one is asked for below.
        find->CmdEdit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *files = main.mdiArea()->findChild<ruvelle::FrmDataParts *>();
        QVERIFY(files && files->isEditMode());

        find = main.showFindAgent();
        find->nameBox()->setEditText(u"Bakr"_s);
        find->search();
        click(find->grid(), 0);
        // The preview itself does not matter here, only that printing moves CurrentFileId to Bakr
        // while the file window still shows Zaid Omar.
        whenModal([](QWidget *) {});
        find->CmdPrint();
        QCOMPARE(m_session->CurrentFileId, m_ids.value(u"Bakr"_s));
        find->findChild<QPushButton *>(u"ComExit"_s)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QStringList printed;
        whenModal([&](QWidget *modal) {
            if (auto *preview = qobject_cast<platform::report::ReportPreview *>(modal))
                printed = preview->document().pages.value(0).texts();
        });
        files->findChild<QPushButton *>(u"CmdPrint"_s)->click();
        QVERIFY(printed.contains(u"Zaid Omar"_s));
        QVERIFY(!printed.contains(u"Bakr"_s));

        files->findChild<QLineEdit *>(u"TxtNumberBlock"_s)->setText(u"يمني"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        files->findChild<QPushButton *>(u"CmdEdit"_s)->click();
        // Index 4 is the nationality set above. The next line compares the whole of Bakr's file,
        // so a write to the wrong record would show.
        QCOMPARE(ruvelle::patientfiles::readFile(m_session->db, m_ids.value(u"Zaid Omar"_s))->at(4), u"يمني"_s);
        QCOMPARE(*ruvelle::patientfiles::readFile(m_session->db, m_ids.value(u"Bakr"_s)), file(u"Bakr"_s));

        QVERIFY(files->EditFile(m_ids.value(u"Zaid Omar"_s)));
        // Set by hand, because EditFile has just made Zaid Omar's file the current one. The two
        // must differ again for the delete to prove anything.
        m_session->CurrentFileId = m_ids.value(u"Bakr"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        files->findChild<QPushButton *>(u"CmdDelet"_s)->click();
        QVERIFY(!ruvelle::patientfiles::readFile(m_session->db, m_ids.value(u"Zaid Omar"_s)));
        QVERIFY(ruvelle::patientfiles::readFile(m_session->db, m_ids.value(u"Bakr"_s)));
    }

    void numberWindowStartsEmpty()
    {
        ruvelle::FrmFindNumber w(*m_session);
        // Unlike the name search, this grid has no name column, and its hidden id is column 6
        // instead of 8.
        QCOMPARE(headings(w.grid()),
                 (QStringList{u"المسلسل"_s, u"تاريخ فتح الملف"_s, u"رقم الملف الطبي"_s, u"الجنسيه"_s, u"رقم التليفون"_s,
                              u"رقم الهويه"_s, u"id"_s}));
        QVERIFY(w.grid()->isColumnHidden(6));
        QVERIFY(!w.grid()->isEnabled());
        QCOMPARE(w.numberBox()->alignment(), Qt::AlignCenter);
        QVERIFY(!w.findChild<QPushButton *>(u"CmdPrint"_s)->isEnabled());
    }

    void numberSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("identities");
        // Case is ignored, and the identities are sorted as text: "100", "20", "3", "A9", where
        // sorting by number would put 3 first.
        QTest::newRow("whole number, several files, identity as text")
            << u"k-7"_s << QStringList{u"100"_s, u"20"_s, u"3"_s, u"A9"_s};
        QTest::newRow("spaces around") << u"  K-7 "_s << QStringList{u"100"_s, u"20"_s, u"3"_s, u"A9"_s};
        QTest::newRow("part of a number finds nothing") << u"K-"_s << QStringList{};
        // The name search treats the percent sign as a wildcard; here it is an ordinary character,
        // so "K-%" matches no file.
        QTest::newRow("no wildcards") << u"K-%"_s << QStringList{};
        QTest::newRow("quote taken literally") << u"7'"_s << QStringList{u"55"_s};
    }
    void numberSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, identities);
        // The keys are built from the identity, since two files are called Kamal and two Sami.
        add(file(u"Kamal"_s, u"K-7"_s, u"20"_s), u"k20"_s);
        add(file(u"Kamal"_s, u"k-7"_s, u"3"_s, u"2026/01/01"_s), u"k3"_s);
        add(file(u"Nabil"_s, u"K-7"_s, u"100"_s), u"k100"_s);
        add(file(u"Omar"_s, u"K-7"_s, u"A9"_s), u"kA9"_s);
        add(file(u"Sami"_s, u"7'"_s, u"55"_s), u"k55"_s);
        // "K-77" begins with the number searched for, so it would turn up if only the beginning
        // were compared.
        add(file(u"Sami"_s, u"K-77"_s, u"56"_s), u"k56"_s);
        ruvelle::FrmFindNumber w(*m_session);
        w.numberBox()->setText(typed);
        w.search();
        QCOMPARE(columnTexts(w.grid(), 5), identities);
        QStringList ids;
        for (const QString &identity : identities)
            ids << QString::number(m_ids.value(u"k"_s + identity));
        QCOMPARE(columnTexts(w.grid(), 6), ids);
        QCOMPARE(w.findChild<QPushButton *>(u"CmdPrint"_s)->isEnabled(), !identities.isEmpty());
        if (identities.isEmpty()) {
            QCOMPARE(m_t->messages.last().text,
                     u"تم البحث ولم يتم العثور على بيانات المريض رقم ( "_s + typed.trimmed() + u" ) "_s);
            QCOMPARE(m_t->messages.last().title, u"لم يتم العثور على بيانات المريض"_s);
            QVERIFY(m_t->messages.last().rightToLeftReading);
        } else {
            QCOMPARE(w.grid()->item(0, 0)->text(), u"1"_s);
            QCOMPARE(w.grid()->item(0, 4)->text(), u"0555.1"_s);
        }
    }

    void emptyNumberIsRefused()
    {
        ruvelle::FrmFindNumber w(*m_session);
        w.show();
        w.numberBox()->setText(u" "_s);
        QTest::keyClick(w.numberBox(), Qt::Key_Return);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, u"من فضلك أدخل القيمه التى تريد البحث عنها بعد تحدد حقل البحث"_s);
        QCOMPARE(w.grid()->rowCount(), 0);
    }

    void printFromNumberSearchKeepsTheCurrentFile()
    {
        // A value set in advance that must still be there after the print.
        m_session->CurrentFileId = 4242;
        ruvelle::FrmFindNumber w(*m_session);
        w.show();
        w.numberBox()->setText(u"F-10"_s);
        w.search();
        w.CmdPrint();
        QCOMPARE(m_t->messages.last().text, u"أنقر على بيانات المريض تريد طباعتها"_s);
        // All six files from init share the number F-10 and one identity, so the test does not
        // assume which of them is in this row. It reads the hidden id and compares it with that of
        // the name on the printed page.
        click(w.grid(), 2);
        const QString expected = w.grid()->item(2, 6)->text();
        QString printedName;
        whenModal([&](QWidget *modal) {
            if (auto *preview = qobject_cast<platform::report::ReportPreview *>(modal))
                printedName = preview->document().pages.value(0).item(u"LabNameAgent"_s)->text;
        });
        w.CmdPrint();
        QCOMPARE(QString::number(m_ids.value(printedName)), expected);
        QCOMPARE(m_session->CurrentFileId, 4242);
    }

    void printOfADeletedFileSaysSo()
    {
        ruvelle::FrmFindNumber w(*m_session);
        w.numberBox()->setText(u"F-10"_s);
        w.search();
        click(w.grid(), 0);
        const qint64 id = w.grid()->item(0, 6)->text().toLongLong();
        QVERIFY(ruvelle::patientfiles::deleteFile(m_session->db, id, w.grid()->item(0, 1)->text()));
        bool opened = false;
        // Records whether a modal window came up at all; for a deleted file there must be a
        // message and no preview.
        whenModal([&](QWidget *modal) { opened = modal != nullptr; });
        w.CmdPrint();
        // Runs what is still waiting in the event queue before the check, while the variable used
        // by the handler above still exists.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(m_t->messages.last().text, u"لم يعد ملف هذا المريض موجوداً فى سجل المرضى، فلا يمكن طباعته"_s);
    }

    void mainWindowOpensTheSearches()
    {
        ruvelle::frmMain main(*m_session);
        main.show();
        auto *f3 = main.findChild<QAction *>(u"FindByNumber"_s);
        auto *f4 = main.findChild<QAction *>(u"FindByName"_s);
        QVERIFY(f3->isEnabled() && f4->isEnabled());
        QVERIFY(main.findChild<QPushButton *>(u"Command3"_s)->isEnabled());
        f3->trigger();
        f4->trigger();
        auto *byName = main.mdiArea()->findChild<ruvelle::FrmFindAgent *>();
        QVERIFY(byName && main.mdiArea()->findChild<ruvelle::FrmFindNumber *>());
        // Leaves a result in the window, so that a newly made or emptied one could be told apart
        // when the action is triggered again.
        byName->nameBox()->setEditText(u"Bakr"_s);
        byName->search();
        // A second trigger must reuse the open window. The name search is triggered last, so it
        // has to end up as the active one.
        f3->trigger();
        f4->trigger();
        QCOMPARE(main.mdiArea()->findChildren<ruvelle::FrmFindAgent *>().size(), 1);
        QCOMPARE(byName->grid()->rowCount(), 1); // brought forward unchanged
        QCOMPARE(main.mdiArea()->activeSubWindow()->widget(), byName);
        QCOMPARE(main.mdiArea()->activeSubWindow()->pos().y(), 0);
        // The file window's find button opens the same name search.
        ruvelle::FrmDataParts *files = main.showDataParts();
        files->findChild<QPushButton *>(u"CmdFind"_s)->click();
        QCOMPARE(main.mdiArea()->activeSubWindow()->widget(), byName);
    }
};

QTEST_MAIN(TestFileSearch)
#include "tst_filesearch.moc"

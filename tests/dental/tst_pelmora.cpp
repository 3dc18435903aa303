/*
 * Drives the whole program through its real windows and checks both what the widgets show and what
 * reaches the database. init() builds new services and a program that is not yet started, so a
 * test can first put rows or a bad file at path() and then start it. The helpers find widgets by
 * form and object name, click them as a user would, and read tables through the program's own
 * connection. Messages gather in the services and end codes in m_ends, where the tests count them.
 */
#include "dental/form1.h"
#include "dental/form2.h"
#include "dental/form3.h"
#include "dental/form4.h"
#include "dental/pelmora.h"
#include "dental/pelmoradatabase.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/history.h"
#include "platform/forms/frmhistory.h"
#include "platform/forms/recordnavigator.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::RecordNavigator;
using platform::testing::typeInto;

namespace {

const QString kNames = u"قاعدة الاسماء"_s;
// Compared letter for letter with the message shown, so its spelling here must stay as it is.
const QString kDiagnosisMessage = u"يجب عليك أن تحدد إسم المريض ثم إطغط تعديل ثم أدخل المطلوب"_s;

} // namespace

// Button names repeat from form to form with other meanings: Command4 opens the fees on Form1,
// goes back on Form2, saves the left half on Form3 and is a disabled search on Form4. A button is
// therefore named together with its form.
class TestPelmora : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startCreatesTheDatabaseAndShowsTheMenu();
    void windowsAreBorderlessBlackAndMaximised();
    void captions_data();
    void captions();
    void makerLineReadsRightToLeft_data();
    void makerLineReadsRightToLeft();
    void colours_data();
    void colours();
    void searchButtonsStayDisabled_data();
    void searchButtonsStayDisabled();
    void feesNavigatorsHaveNoTable();

    void menuNameIsOneRowReachableFromLaterPages();
    void personalDataRowIsStoredWhenNavigatorMoves();
    void historyOfTheRecordPutsAValueBack();
    void nameRowStartedWithEditIsStoredBySave();
    void diagnosisSaveStoresOnlyItsHalf_data();
    void diagnosisSaveStoresOnlyItsHalf();
    void backButtonsShowTheMenu_data();
    void backButtonsShowTheMenu();
    void diagnosisMessageOncePerRun();
    void returningShowsTheSameRows();

    void hintFollowsTheMouse_data();
    void hintFollowsTheMouse();
    void feesHintTimer();
    void computeRemaining_data();
    void computeRemaining();
    void feesSaveSaysNothingIsStored();

    void exitButtonsEndAtOnce_data();
    void exitButtonsEndAtOnce();
    void exitKeepsWhatWasTyped();
    void closingAWindowEndsTheProgram();

    void refusedFileEndsOrderly_data();
    void refusedFileEndsOrderly();
    void missingTableIsAMessage();

private:
    void seed(const QString &table, const QString &column, const QStringList &values);
    bool start();
    QWidget *form(const QString &name) const;
    template<typename T> T *control(const QString &formName, const QString &name) const;
    void click(const QString &formName, const QString &button);
    void clickNav(const QString &formName, const QString &nav, const QString &button);
    int count(const QString &table);
    QStringList column(const QString &table, const QString &column);
    // Depends on the current services, so it can be called only between init() and cleanup().
    QString path() const { return m_services->file(u"Pelmora.mdb"_s); }

    // Declared before m_app because members are destroyed in reverse order: the program goes
    // first, while the services it was given still exist.
    std::unique_ptr<platform::testing::TestServices> m_services;
    std::unique_ptr<dental::Pelmora> m_app;
    // One entry for each time the program asked to end, holding its code. An empty list means that
    // it is still running.
    QList<int> m_ends;
};

// Qt Test calls this before each test and again for each data row, so rows, messages and end codes
// do not carry over from one to the next.
void TestPelmora::init()
{
    m_services = std::make_unique<platform::testing::TestServices>();
    m_app = std::make_unique<dental::Pelmora>(m_services->services());
    m_ends.clear();
    // The code is noted here and nothing more happens, so a test can go on to check the state
    // after the end.
    m_app->setEndHandler([this](int code) { m_ends << code; });
}

// The program goes before the services it was built on.
void TestPelmora::cleanup()
{
    m_app.reset();
    m_services.reset();
}

// Adds one row per value and leaves the other columns unset. Call it before start(): it works
// through a connection of its own, which is gone when it returns. A failing QVERIFY in a helper
// leaves the helper, not the test that called it, though the test is still marked as failed.
void TestPelmora::seed(const QString &table, const QString &col, const QStringList &values)
{
    platform::Database db;
    QVERIFY(dental::openPelmoraDatabase(db, path()));
    // Table and column names cannot be bound as parameters, so they are quoted into the statement,
    // while the value itself is bound.
    for (const QString &v : values)
        QVERIFY_EXEC(db, u"INSERT INTO %1 (%2) VALUES (?)"_s.arg(platform::quoted(table), platform::quoted(col)), {v});
}

// False means either that the program refused to start or that the menu did not appear in time.
// Waiting for the window lets the tests click and check visibility straight away.
bool TestPelmora::start()
{
    if (!m_app->start())
        return false;
    return QTest::qWaitForWindowExposed(m_app->form1());
}

// After a successful start the four forms exist, shown or not, so a hidden page can be looked up
// as well. Before that a form may be null, which the loop passes over.
QWidget *TestPelmora::form(const QString &name) const
{
    for (QWidget *w : {static_cast<QWidget *>(m_app->form1()), static_cast<QWidget *>(m_app->form2()),
                       static_cast<QWidget *>(m_app->form3()), static_cast<QWidget *>(m_app->form4())}) {
        if (w && w->objectName() == name)
            return w;
    }
    return nullptr;
}

template<typename T> T *TestPelmora::control(const QString &formName, const QString &name) const
{
    QWidget *f = form(formName);
    T *c = f ? f->findChild<T *>(name) : nullptr;
    // A bare null pointer would not tell which lookup failed, so the log names the control and the
    // form.
    if (!c)
        qWarning("no control %s on %s", qPrintable(name), qPrintable(formName));
    return c;
}

// A button on a page that is not open can be found but not clicked, so a test has to open the page
// from the menu first. The check names the button when that step was left out.
void TestPelmora::click(const QString &formName, const QString &button)
{
    auto *b = control<QPushButton>(formName, button);
    QVERIFY(b);
    QVERIFY2(b->isVisible(), qPrintable(formName + u'.' + button + u" is not visible"_s));
    QTest::mouseClick(b, Qt::LeftButton);
}

void TestPelmora::clickNav(const QString &formName, const QString &nav, const QString &button)
{
    auto *n = control<RecordNavigator>(formName, nav);
    QVERIFY(n);
    // Searched for beneath this one navigator, because a page holds several and their buttons
    // share names such as "next" and "last".
    auto *b = n->findChild<QToolButton *>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Counts stored rows through the program's connection, so the program must have started. A record
// still being typed is not included until something stores it.
int TestPelmora::count(const QString &table)
{
    return m_app->database().scalar(u"SELECT count(*) FROM "_s + platform::quoted(table)).toInt();
}

// Sorting by _rid gives the rows in the order they were added, so a test can compare the whole
// list: two seeded names first, then the one added on the menu. An unset value comes back as an
// empty string.
QStringList TestPelmora::column(const QString &table, const QString &col)
{
    const platform::RowSet rows = m_app->database().query(
        u"SELECT %1 FROM %2 ORDER BY _rid"_s.arg(platform::quoted(col), platform::quoted(table)));
    QStringList out;
    for (int i = 0; i < rows.count(); ++i)
        out << rows.row(i).at(0).toString();
    return out;
}

void TestPelmora::startCreatesTheDatabaseAndShowsTheMenu()
{
    // Shows that it is start() that creates the file, and not the services.
    QVERIFY(!QFile::exists(path()));
    QVERIFY(start());
    QVERIFY(QFile::exists(path()));
    QCOMPARE(m_app->databasePath(), path());
    for (const QString &t : {kNames, u"جدول1"_s, u"جدول2"_s, u"جدول3"_s})
        QVERIFY(m_app->database().hasTable(t));
    QVERIFY(m_app->form1()->isVisible());
    QVERIFY(m_app->form1()->isLoaded());
    for (dental::Page *page : {static_cast<dental::Page *>(m_app->form2()), static_cast<dental::Page *>(m_app->form3()),
                               static_cast<dental::Page *>(m_app->form4())}) {
        // The pages exist from the start but load when they are first opened. Other tests build on
        // this, such as the one for the fees timer.
        QVERIFY(!page->isVisible());
        QVERIFY(!page->isLoaded());
    }
    QCOMPARE(m_services->messages.count(), 0);
}

void TestPelmora::windowsAreBorderlessBlackAndMaximised()
{
    QVERIFY(start());
    // The pages are opened one after the other because their maximised state is checked while they
    // are up. The menu has to be back each time, since it holds the next opener.
    for (const auto &[opener, page, back] : {std::tuple{u"Command1"_s, u"Form2"_s, u"Command4"_s},
                                             {u"Command2"_s, u"Form3"_s, u"Command7"_s},
                                             {u"Command4"_s, u"Form4"_s, u"Command3"_s}}) {
        click(u"Form1"_s, opener);
        QVERIFY(form(page)->windowState().testFlag(Qt::WindowMaximized));
        click(page, back);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_app->form1()), static_cast<QWidget *>(m_app->form2()),
                       static_cast<QWidget *>(m_app->form3()), static_cast<QWidget *>(m_app->form4())}) {
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(w->windowFlags().testFlag(Qt::Tool)); // kept out of the task bar
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(w->autoFillBackground());
    }
    QVERIFY(m_app->form1()->windowState().testFlag(Qt::WindowMaximized));
}

void TestPelmora::captions_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Shortens the rows: test name, form, object name and expected text, in the order of the
    // columns above.
    auto row = [](const char *tag, const QString &f, const QString &n, const QString &t) {
        QTest::newRow(tag) << f << n << t;
    };
    row("menu-title", u"Form1"_s, u"Label1"_s, u"برنامج Pelmora"_s);
    row("menu-maker", u"Form1"_s, u"Label2"_s, u"Tarvel للبرمجيات 2003"_s);
    row("menu-name", u"Form1"_s, u"Label3"_s, u"إسم المريض الجديد"_s);
    row("menu-Data1", u"Form1"_s, u"Data1"_s, u"Data1"_s);
    row("menu-Command1", u"Form1"_s, u"Command1"_s, u"البيانات الشخصية للمريض"_s);
    row("menu-Command2", u"Form1"_s, u"Command2"_s, u"التشخيص"_s);
    row("menu-Command4", u"Form1"_s, u"Command4"_s, u"الرسوم"_s);
    row("menu-Command5", u"Form1"_s, u"Command5"_s, u"إظافة"_s);
    row("menu-Command6", u"Form1"_s, u"Command6"_s, u"تحديث"_s);
    row("menu-Command3", u"Form1"_s, u"Command3"_s, u"خروج من البرنامج"_s);

    // The space at the end belongs to the expected caption, as it does in the patient name caption
    // below. The comparison is exact, so trimming either one fails the test.
    row("personal-title", u"Form2"_s, u"Label1"_s, u"نموذج بيانات شخصية للمريض "_s);
    row("personal-maker", u"Form2"_s, u"Label2"_s, u"Tarvel للبرمجيات"_s);
    row("personal-name", u"Form2"_s, u"Label3"_s, u"إسم المريض "_s);
    row("personal-sex", u"Form2"_s, u"Label4"_s, u"الجنس"_s);
    row("personal-age", u"Form2"_s, u"Label5"_s, u"العمر"_s);
    row("personal-residence", u"Form2"_s, u"Label6"_s, u"مكان السكن"_s);
    row("personal-phone", u"Form2"_s, u"Label7"_s, u"رقم الهاتف"_s);
    row("personal-marital", u"Form2"_s, u"Label8"_s, u"الحالة الاجتماعية"_s);
    row("personal-Data2", u"Form2"_s, u"Data2"_s, u"القاعدة الخاصة ببيانات الاسماء"_s);
    row("personal-Data1", u"Form2"_s, u"Data1"_s, u"عداد السجلات"_s);
    row("personal-la", u"Form2"_s, u"la"_s, u"شاشة إرشادية"_s);
    row("personal-Command1", u"Form2"_s, u"Command1"_s, u"إظافة مريض جديد"_s);
    row("personal-Command2", u"Form2"_s, u"Command2"_s, u"تعديل"_s);
    row("personal-Command3", u"Form2"_s, u"Command3"_s, u"بحث في السجلات"_s);
    row("personal-Command4", u"Form2"_s, u"Command4"_s, u"عودة"_s);
    row("personal-Command5", u"Form2"_s, u"Command5"_s, u"عودة"_s);

    row("diagnosis-title", u"Form3"_s, u"Label1"_s, u"قسم التشخيص"_s);
    row("diagnosis-previous", u"Form3"_s, u"Label2"_s, u"أمراض سابقة"_s);
    row("diagnosis-recent", u"Form3"_s, u"Label3"_s, u"أمراض حديثة"_s);
    row("diagnosis-Data1", u"Form3"_s, u"Data1"_s, u"عداد السجلات"_s);
    row("diagnosis-Data2", u"Form3"_s, u"Data2"_s, u"عداد السجلات"_s);
    row("diagnosis-Data3", u"Form3"_s, u"Data3"_s, u"عداد الاسماء"_s);
    row("diagnosis-Data4", u"Form3"_s, u"Data4"_s, u"عداد الاسماء"_s);
    // The diagnosis page has two halves, each with its own save, back, exit and search button, so
    // each text appears twice here under different names.
    for (const auto &[name, text] : {std::pair{u"Command1"_s, u"حفظ"_s},
                                     {u"Command4"_s, u"حفظ"_s},
                                     {u"Command7"_s, u"عودة"_s},
                                     {u"Command8"_s, u"عودة"_s},
                                     {u"Command3"_s, u"خروج"_s},
                                     {u"Command6"_s, u"خروج"_s},
                                     {u"Command2"_s, u"بحث"_s},
                                     {u"Command5"_s, u"بحث"_s}})
        QTest::newRow(qPrintable(u"diagnosis-"_s + name)) << u"Form3"_s << name << text;

    row("fees-title", u"Form4"_s, u"Label1"_s, u"الرسوم"_s);
    row("fees-maker", u"Form4"_s, u"Label2"_s, u"Tarvel للبرمجيات"_s);
    row("fees-name", u"Form4"_s, u"Label3"_s, u"إسم المريض"_s);
    row("fees-total", u"Form4"_s, u"Label4"_s, u"التكلفة الاجمالية للمعاينة"_s);
    row("fees-payments", u"Form4"_s, u"Label5"_s, u"المدفوعات"_s);
    row("fees-remaining", u"Form4"_s, u"Label6"_s, u"المتبقي"_s);
    row("fees-Data1", u"Form4"_s, u"Data1"_s, u"قاعدة الاسماء"_s);
    row("fees-Data2", u"Form4"_s, u"Data2"_s, u"عداد السجلات"_s);
    row("fees-Command5", u"Form4"_s, u"Command5"_s, u"إحسب المتبقي"_s);
    row("fees-Command1", u"Form4"_s, u"Command1"_s, u"حفظ"_s);
    row("fees-Command2", u"Form4"_s, u"Command2"_s, u"خروج"_s);
    row("fees-Command3", u"Form4"_s, u"Command3"_s, u"رجوع إلى القائمة"_s);
    row("fees-Command4", u"Form4"_s, u"Command4"_s, u"بحث"_s);
}

void TestPelmora::makerLineReadsRightToLeft_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("menuButton"); // the menu button that shows the page, empty for the menu
    QTest::newRow("menu") << u"Form1"_s << QString();
    QTest::newRow("personal-data") << u"Form2"_s << u"Command1"_s;
    QTest::newRow("fees") << u"Form4"_s << u"Command4"_s;
}

// "Tarvel للبرمجيات 2003" begins with a Latin word but must be laid out as
// the Arabic line it is: drawn exactly as the same text after a
// right-to-left mark.
void TestPelmora::makerLineReadsRightToLeft()
{
    QFETCH(QString, formName);
    QFETCH(QString, menuButton);
    QVERIFY(start());
    if (!menuButton.isEmpty())
        click(u"Form1"_s, menuButton);
    auto *maker = control<QLabel>(formName, u"Label2"_s);
    // The label takes its final size from the layout of the shown page, and that size is copied to
    // the reference below.
    QVERIFY(maker && maker->isVisible());
    QVERIFY(maker->text().startsWith(u"Tarvel"_s));
    // U+200F is the invisible right-to-left mark. As the first strong character it makes the whole
    // line run from right to left, whatever the Latin word after it would suggest.
    QLabel reference(QChar(0x200F) + maker->text());
    reference.setLayoutDirection(Qt::RightToLeft);
    // Font, colours, alignment and size are copied, so that the direction of the text is all that
    // could make the two pictures differ.
    reference.setFont(maker->font());
    reference.setPalette(maker->palette());
    reference.setAlignment(maker->alignment());
    reference.setFixedSize(maker->size());
    // Both labels are drawn on the same white ground. Passing just DrawChildren leaves out the
    // window background, which is black behind the label on the page but not behind the reference.
    auto shot = [](QWidget *w) {
        QImage image(w->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QCOMPARE(shot(maker), shot(&reference));
}

void TestPelmora::captions()
{
    QFETCH(QString, formName);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QVERIFY(start());
    // Looked up as a plain QObject, because a caption can belong to a label, a button or a
    // navigator. The page is not opened first: the texts must be in place on a hidden page too.
    QObject *c = form(formName)->findChild<QObject *>(name);
    QVERIFY2(c, qPrintable(name));
    if (auto *label = qobject_cast<QLabel *>(c))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QPushButton *>(c))
        QCOMPARE(button->text(), text);
    else if (auto *nav = qobject_cast<RecordNavigator *>(c))
        QCOMPARE(nav->caption(), text);
    else
        QFAIL("not a caption");
}

void TestPelmora::colours_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("menu-title") << u"Form1"_s << u"Label1"_s << QColor(Qt::yellow);
    QTest::newRow("menu-maker") << u"Form1"_s << u"Label2"_s << QColor(Qt::red);
    QTest::newRow("menu-name") << u"Form1"_s << u"Label3"_s << QColor(Qt::yellow);
    QTest::newRow("personal-title") << u"Form2"_s << u"Label1"_s << QColor(Qt::red);
    QTest::newRow("diagnosis-title") << u"Form3"_s << u"Label1"_s << QColor(Qt::red);
    QTest::newRow("fees-title") << u"Form4"_s << u"Label1"_s << QColor(Qt::red);
}

void TestPelmora::colours()
{
    QFETCH(QString, formName);
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    QVERIFY(start());
    auto *label = control<QLabel>(formName, name);
    QVERIFY(label);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    // Applies to the menu title row alone: the title must also be larger than the maker line below
    // it.
    if (formName == u"Form1"_s && name == u"Label1"_s)
        QVERIFY(label->font().pointSize() > control<QLabel>(u"Form1"_s, u"Label2"_s)->font().pointSize());
}

void TestPelmora::searchButtonsStayDisabled_data()
{
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("name");
    QTest::newRow("personal-Command3") << u"Form2"_s << u"Command3"_s;
    QTest::newRow("diagnosis-Command2") << u"Form3"_s << u"Command2"_s;
    QTest::newRow("diagnosis-Command5") << u"Form3"_s << u"Command5"_s;
    QTest::newRow("fees-Command4") << u"Form4"_s << u"Command4"_s;
}

void TestPelmora::searchButtonsStayDisabled()
{
    QFETCH(QString, formName);
    QFETCH(QString, name);
    QVERIFY(start());
    auto *b = control<QPushButton>(formName, name);
    QVERIFY(b);
    // The same button object is checked here, before its page has loaded, and again at the end.
    QVERIFY(!b->isEnabled());
    // Still disabled after the page has loaded and been shown.
    const QString opener = formName == u"Form2"_s ? u"Command1"_s
        : formName == u"Form3"_s                  ? u"Command2"_s
                                                  : u"Command4"_s;
    // The opener follows from the form: Form2 by Command1, Form3 by Command2, and any other by
    // Command4. A row for a further page would need a case of its own.
    click(u"Form1"_s, opener);
    QVERIFY(form(formName)->isVisible());
    QVERIFY(!b->isEnabled());
}

void TestPelmora::feesNavigatorsHaveNoTable()
{
    // With a name in the database, an empty name box on the fees page shows that the page reads no
    // table, and not merely that there was nothing to read.
    seed(kNames, u"إسم المريض"_s, {u"سالم"_s});
    QVERIFY(start());
    click(u"Form1"_s, u"Command4"_s);
    for (const QString &name : {u"Data1"_s, u"Data2"_s}) {
        auto *nav = control<RecordNavigator>(u"Form4"_s, name);
        QVERIFY(nav);
        QVERIFY(!nav->source());
        QVERIFY(!nav->button(RecordNavigator::Button::Next)->isEnabled());
    }
    QVERIFY(control<QLineEdit>(u"Form4"_s, u"Text4"_s)->text().isEmpty());
}

void TestPelmora::menuNameIsOneRowReachableFromLaterPages()
{
    seed(kNames, u"إسم المريض"_s, {u"سالم"_s, u"هدى"_s});
    QVERIFY(start());
    auto *text1 = control<QLineEdit>(u"Form1"_s, u"Text1"_s);
    QCOMPARE(text1->text(), u"سالم"_s);
    // Starts a new, empty record. The two seeded names stay as they are.
    click(u"Form1"_s, u"Command5"_s);
    QVERIFY(text1->text().isEmpty());
    typeInto(text1, u"خالد"_s);
    QCOMPARE(count(kNames), 2); // nothing stored before "تحديث"
    click(u"Form1"_s, u"Command6"_s);
    QCOMPARE(column(kNames, u"إسم المريض"_s), (QStringList{u"سالم"_s, u"هدى"_s, u"خالد"_s}));
    click(u"Form1"_s, u"Command6"_s); // a second press adds nothing
    QCOMPARE(count(kNames), 3);

    click(u"Form1"_s, u"Command1"_s);
    // The personal page loads here for the first time, after the new name was stored, so the last
    // record must be that name.
    clickNav(u"Form2"_s, u"Data2"_s, u"last"_s);
    QCOMPARE(control<QLineEdit>(u"Form2"_s, u"Text1"_s)->text(), u"خالد"_s);
    click(u"Form2"_s, u"Command4"_s);

    click(u"Form1"_s, u"Command2"_s);
    // The diagnosis page has two name navigators, each with a box of its own: Data3 moves Text1
    // and Data4 moves Text3. Both must reach the new name.
    for (const auto &[nav, box] : {std::pair{u"Data3"_s, u"Text1"_s}, {u"Data4"_s, u"Text3"_s}}) {
        clickNav(u"Form3"_s, nav, u"last"_s);
        QCOMPARE(control<QLineEdit>(u"Form3"_s, box)->text(), u"خالد"_s);
    }
    // The one message of the whole walk is the advice that the diagnosis page gives when it is
    // opened.
    QCOMPARE(m_services->messages.texts(), QStringList{kDiagnosisMessage});
}

void TestPelmora::personalDataRowIsStoredWhenNavigatorMoves()
{
    seed(u"جدول1"_s, u"الجنس"_s, {u"ذكر"_s});
    QVERIFY(start());
    click(u"Form1"_s, u"Command1"_s);
    QCOMPARE(control<QLineEdit>(u"Form2"_s, u"Text2"_s)->text(), u"ذكر"_s);
    // Starts a new record, while the seeded one stays the first in the table.
    click(u"Form2"_s, u"Command1"_s);
    // The Arabic digits and the phone number with its leading zero and space must come back
    // exactly as typed, so they are compared as text.
    const QStringList values{u"أنثى"_s, u"٤٢"_s, u"بغداد"_s, u"0770 123"_s, u"متزوجة"_s};
    for (int i = 0; i < values.size(); ++i) {
        // The values start at Text2, because Text1 holds the name from another table: index 0 goes
        // to Text2 and index 4 to Text6.
        auto *box = control<QLineEdit>(u"Form2"_s, u"Text%1"_s.arg(i + 2));
        QVERIFY(box->text().isEmpty());
        QCOMPARE(box->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        typeInto(box, values.at(i));
    }
    // Typing alone stores nothing. The count rises from 1 to 2 when the navigator leaves the new
    // record.
    QCOMPARE(count(u"جدول1"_s), 1);
    clickNav(u"Form2"_s, u"Data1"_s, u"first"_s);
    QCOMPARE(count(u"جدول1"_s), 2);
    // The seeded row has _rid 1 and the new one 2. The columns are listed in the order of the
    // values, so that one index serves for both.
    const platform::RowSet rows = m_app->database().query(
        u"SELECT \"الجنس\", \"العمر\", \"مكان السكن\", \"رقم الهاتف\", \"الحالة الاجتماعية\" FROM \"جدول1\" "
        u"WHERE _rid = 2"_s);
    QCOMPARE(rows.count(), 1);
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(rows.row(0).at(i).toString(), values.at(i));
    // "first" has led back to the seeded record, so the box shows its value again.
    QCOMPARE(control<QLineEdit>(u"Form2"_s, u"Text2"_s)->text(), u"ذكر"_s);
}

void TestPelmora::nameRowStartedWithEditIsStoredBySave()
{
    // "تعديل" starts a new name; moving the name navigator stores it.
    seed(kNames, u"إسم المريض"_s, {u"سالم"_s});
    QVERIFY(start());
    click(u"Form1"_s, u"Command1"_s);
    click(u"Form2"_s, u"Command2"_s);
    auto *text1 = control<QLineEdit>(u"Form2"_s, u"Text1"_s);
    QVERIFY(text1->text().isEmpty());
    typeInto(text1, u"ليلى"_s);
    clickNav(u"Form2"_s, u"Data2"_s, u"previous"_s);
    // The typed name is added after the seeded one and does not replace it.
    QCOMPARE(column(kNames, u"إسم المريض"_s), (QStringList{u"سالم"_s, u"ليلى"_s}));
}

void TestPelmora::diagnosisSaveStoresOnlyItsHalf_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("storedTable");
    QTest::addColumn<QString>("storedColumn");
    QTest::addColumn<QString>("otherTable");
    // "right" and "left" are the halves of the page. Each row names the save button, the table and
    // column it must fill, and the table it must leave alone.
    QTest::newRow("right") << u"Command1"_s << u"جدول2"_s << u"أمراض سابقة"_s << u"جدول3"_s;
    QTest::newRow("left") << u"Command4"_s << u"جدول3"_s << u"أمراض حديثة"_s << u"جدول2"_s;
}

void TestPelmora::diagnosisSaveStoresOnlyItsHalf()
{
    QFETCH(QString, save);
    QFETCH(QString, storedTable);
    QFETCH(QString, storedColumn);
    QFETCH(QString, otherTable);
    QVERIFY(start());
    click(u"Form1"_s, u"Command2"_s);
    // Both halves are filled in before one is saved. If the other box were empty, its empty table
    // would prove nothing.
    typeInto(control<QPlainTextEdit>(u"Form3"_s, u"Text2"_s), u"سكري"_s);
    typeInto(control<QPlainTextEdit>(u"Form3"_s, u"Text4"_s), u"التهاب"_s);
    click(u"Form3"_s, save);
    // The expected text depends on the table: Text2 belongs to the right half and Text4 to the
    // left.
    QCOMPARE(column(storedTable, storedColumn), QStringList{storedTable == u"جدول2"_s ? u"سكري"_s : u"التهاب"_s});
    QCOMPARE(count(otherTable), 0);
    QCOMPARE(count(kNames), 0); // the name navigators store nothing either
}

void TestPelmora::backButtonsShowTheMenu_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("back");
    QTest::newRow("diagnosis-right") << u"Command2"_s << u"Form3"_s << u"Command7"_s;
    QTest::newRow("diagnosis-left") << u"Command2"_s << u"Form3"_s << u"Command8"_s;
    QTest::newRow("personal-Command4") << u"Command1"_s << u"Form2"_s << u"Command4"_s;
    QTest::newRow("personal-Command5") << u"Command1"_s << u"Form2"_s << u"Command5"_s;
    QTest::newRow("fees") << u"Command4"_s << u"Form4"_s << u"Command3"_s;
}

void TestPelmora::backButtonsShowTheMenu()
{
    QFETCH(QString, opener);
    QFETCH(QString, formName);
    QFETCH(QString, back);
    QVERIFY(start());
    click(u"Form1"_s, opener);
    QVERIFY(!m_app->form1()->isVisible());
    QVERIFY(form(formName)->isVisible());
    QVERIFY(form(formName)->windowState().testFlag(Qt::WindowMaximized));
    click(formName, back);
    QVERIFY(!form(formName)->isVisible());
    QVERIFY(m_app->form1()->isVisible());
    // Going back hides a page but must not count as ending the program.
    QVERIFY(m_ends.isEmpty());
}

void TestPelmora::diagnosisMessageOncePerRun()
{
    QVERIFY(start());
    bool pageShownAtMessage = false;
    // Visibility is noted at the moment of the message. After the click the page is visible either
    // way, so a later check could not tell which came first.
    m_services->messages.onShow = [&](const Message &) { pageShownAtMessage = m_app->form3()->isVisible(); };
    click(u"Form1"_s, u"Command2"_s);
    QCOMPARE(m_services->messages.count(), 1);
    const Message &m = m_services->messages.last();
    QCOMPARE(m.text, kDiagnosisMessage);
    QCOMPARE(m.title, u"Pelmora"_s);
    QCOMPARE(m.icon, Message::Icon::None);
    QCOMPARE(m.buttons, Message::Buttons::Ok);
    QVERIFY(pageShownAtMessage); // over the page, centred on it, not in a corner before it appears
    // Leaves and reopens the page twice, once with each back button. The count must stay at the
    // one message from the first opening.
    for (const QString &back : {u"Command7"_s, u"Command8"_s}) {
        click(u"Form3"_s, back);
        click(u"Form1"_s, u"Command2"_s);
    }
    QCOMPARE(m_services->messages.count(), 1);
}

void TestPelmora::returningShowsTheSameRows()
{
    seed(u"جدول1"_s, u"الجنس"_s, {u"ذكر"_s, u"أنثى"_s, u"ذكر ثالث"_s});
    QVERIFY(start());
    click(u"Form1"_s, u"Command1"_s);
    // Moves from the first record to the second, so that a return to the first would be noticed.
    clickNav(u"Form2"_s, u"Data1"_s, u"next"_s);
    auto *text2 = control<QLineEdit>(u"Form2"_s, u"Text2"_s);
    auto *text3 = control<QLineEdit>(u"Form2"_s, u"Text3"_s);
    QCOMPARE(text2->text(), u"أنثى"_s);
    typeInto(text3, u"٣٠"_s); // typed, not yet stored
    // A row added behind the page's back is not read again: the page keeps its rows.
    QVERIFY_EXEC(m_app->database(), u"INSERT INTO \"جدول1\" (\"الجنس\") VALUES ('x')"_s);
    click(u"Form2"_s, u"Command4"_s);
    click(u"Form1"_s, u"Command1"_s);
    QCOMPARE(text2->text(), u"أنثى"_s);
    QCOMPARE(text3->text(), u"٣٠"_s);
    auto *nav = control<RecordNavigator>(u"Form2"_s, u"Data1"_s);
    // Rows are counted from zero, so 1 is the second record. The row count stays at 3 although the
    // table now holds 4, which shows that the page did not read it again.
    QCOMPARE(nav->source()->currentRow(), 1);
    QCOMPARE(nav->source()->rowCount(), 3);
    // The age typed before the page was left is stored when the navigator moves on, and it must
    // land in the second row, where it was typed.
    clickNav(u"Form2"_s, u"Data1"_s, u"next"_s);
    QCOMPARE(m_app->database().scalar(u"SELECT \"العمر\" FROM \"جدول1\" WHERE _rid = 2"_s).toString(), u"٣٠"_s);
}

void TestPelmora::hintFollowsTheMouse_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Text1") << u"Text1"_s << u"هنا تضع إسم المريض"_s;
    QTest::newRow("Text2") << u"Text2"_s << u"هنا تضع الجنس"_s;
    QTest::newRow("Text3") << u"Text3"_s << u"هنا تضع العمر"_s;
    QTest::newRow("Text4") << u"Text4"_s << u"هنا تضع مكان السكن"_s;
    QTest::newRow("Text5") << u"Text5"_s << u"هنا تضع رقم الهاتف "_s;
    QTest::newRow("Text6") << u"Text6"_s << u"هنا تضع حالة المريض الاجتماعية"_s;
}

void TestPelmora::hintFollowsTheMouse()
{
    QFETCH(QString, place);
    QFETCH(QString, hint);
    QVERIFY(start());
    click(u"Form1"_s, u"Command1"_s);
    QWidget *page = m_app->form2();
    // Mouse moves are meant for a window that is on the screen, so the page must have appeared
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(page));
    auto *la = control<QLabel>(u"Form2"_s, u"la"_s);
    QCOMPARE(la->text(), u"شاشة إرشادية"_s);
    QCOMPARE(la->frameShape(), QFrame::Box);

    // A point near the corner lies on the bare page, where the hint shows the general line in
    // place of its opening text.
    QTest::mouseMove(page, QPoint(5, 5));
    QCOMPARE(la->text(), u"برنامج Pelmora / Tarvel للبرمجيات"_s);
    auto *box = control<QLineEdit>(u"Form2"_s, place);
    QTest::mouseMove(box, box->rect().center());
    QCOMPARE(la->text(), hint);
    // Over a button or a caption the hint keeps its text.
    auto *button = control<QPushButton>(u"Form2"_s, u"Command1"_s);
    QTest::mouseMove(button, button->rect().center());
    QCOMPARE(la->text(), hint);
    auto *label = control<QLabel>(u"Form2"_s, u"Label1"_s);
    QTest::mouseMove(label, label->rect().center());
    QCOMPARE(la->text(), hint);
    // The opposite corner is bare page again, so the hint must go from the text for the box back
    // to the general line.
    QTest::mouseMove(page, QPoint(page->width() - 5, page->height() - 5));
    QCOMPARE(la->text(), u"برنامج Pelmora / Tarvel للبرمجيات"_s);
}

void TestPelmora::feesHintTimer()
{
    const QString hint = u"يجب عليك إختيار إسم المريض من القائمة ثم إطغط تعديل ثم إكتب المطلوب في البرنامج"_s;
    QVERIFY(start());
    auto *timer = m_app->form4()->findChild<QTimer *>(u"Timer1"_s);
    QVERIFY(timer);
    QVERIFY(!timer->isActive()); // not before the page first loads
    click(u"Form1"_s, u"Command4"_s);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    auto *lad = control<QLabel>(u"Form4"_s, u"lad"_s);
    QCOMPARE(lad->frameShape(), QFrame::Box);
    QCOMPARE(lad->text(), hint);
    // Cleared by hand, so that the text can return only if the timer writes it again. Three
    // seconds leave room for an interval of one second on a slow machine.
    lad->setText(QString());
    QTRY_COMPARE_WITH_TIMEOUT(lad->text(), hint, 3000);
    // It goes on while the page is hidden.
    click(u"Form4"_s, u"Command3"_s);
    QVERIFY(timer->isActive());
}

void TestPelmora::computeRemaining_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("payments");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("badBox"); // the box named in the message, empty when none
    QTest::newRow("plain") << u"1000"_s << u"250"_s << u"750"_s << QString();
    QTest::newRow("arabic-digits") << u"١٥٠٠"_s << u"٥٠٠"_s << u"١٠٠٠"_s << QString();
    QTest::newRow("arabic-decimal-sign") << u"١٢٫٥"_s << u"٢"_s << u"١٠٫٥٠"_s << QString();
    // "old" is the text that computeRemaining() puts into the result box beforehand. Finding it
    // afterwards shows that a refused amount leaves the result untouched.
    QTest::newRow("twenty-nines") << QString(20, u'9') << QString() << u"old"_s << u"Text1"_s;
    // Neither amount can be read, but the total is looked at first, so the message names that box.
    QTest::newRow("huge-minus-negative-huge") << u"1e308"_s << u"-1e308"_s << u"old"_s << u"Text1"_s;
    // Near this size neighbouring doubles lie 0.125 apart, so a result ending in .98 comes out
    // right only with exact arithmetic.
    QTest::newRow("fifteen-digits-exact")
        << u"999999999999999.99"_s << u"0.01"_s << u"999999999999999.98"_s << QString();
    QTest::newRow("tenths-exact") << u"0.3"_s << u"0.1"_s << u"0.20"_s << QString();
    QTest::newRow("three-decimals") << u"1"_s << u"0.125"_s << u"0.875"_s << QString();
    // The total is fine and the payment has sixteen whole digits, one more than the fifteen of the
    // largest amount accepted in the fees tests.
    QTest::newRow("too-large-payments") << u"5"_s << u"1234567890123456"_s << u"old"_s << u"Text2"_s;
    // An empty payments box counts as zero.
    QTest::newRow("no-payments") << u"300"_s << QString() << u"300"_s << QString();
    QTest::newRow("fraction") << u"100.5"_s << u"50"_s << u"50.50"_s << QString();
    QTest::newRow("overpaid") << u"100"_s << u"150"_s << u"-50"_s << QString();
    QTest::newRow("bad-total") << u"ألف"_s << u"10"_s << u"old"_s << u"Text1"_s;
    QTest::newRow("bad-payments") << u"100"_s << u"عشرة"_s << u"old"_s << u"Text2"_s;
}

void TestPelmora::computeRemaining()
{
    QFETCH(QString, total);
    QFETCH(QString, payments);
    QFETCH(QString, remaining);
    QFETCH(QString, badBox);
    QVERIFY(start());
    click(u"Form1"_s, u"Command4"_s);
    typeInto(control<QLineEdit>(u"Form4"_s, u"Text1"_s), total);
    typeInto(control<QLineEdit>(u"Form4"_s, u"Text2"_s), payments);
    auto *text3 = control<QLineEdit>(u"Form4"_s, u"Text3"_s);
    // Must come before the click, since the refused rows check that this text survives.
    typeInto(text3, u"old"_s);
    click(u"Form4"_s, u"Command5"_s);
    QCOMPARE(text3->text(), remaining);
    if (badBox.isEmpty()) {
        QCOMPARE(m_services->messages.count(), 0);
    } else {
        QCOMPARE(m_services->messages.count(), 1);
        // The message has to point at the box by its caption: Label4 stands for the total in
        // Text1, and Label5 for the payments in Text2.
        const QString caption = control<QLabel>(u"Form4"_s, badBox == u"Text1"_s ? u"Label4"_s : u"Label5"_s)->text();
        QVERIFY(m_services->messages.last().text.contains(caption));
        QCOMPARE(m_services->messages.last().icon, Message::Icon::Exclamation);
    }
}

void TestPelmora::feesSaveSaysNothingIsStored()
{
    QVERIFY(start());
    click(u"Form1"_s, u"Command4"_s);
    typeInto(control<QLineEdit>(u"Form4"_s, u"Text1"_s), u"500"_s);
    click(u"Form4"_s, u"Command1"_s);
    QCOMPARE(m_services->messages.count(), 1);
    // The save button on this page answers with a message containing these words, "does not save",
    // because the amounts go into no table.
    QVERIFY(m_services->messages.last().text.contains(u"لا تحفظ"_s));
    QCOMPARE(control<QLineEdit>(u"Form4"_s, u"Text1"_s)->text(), u"500"_s);
    // The fees page keeps its boxes for the run.
    click(u"Form4"_s, u"Command3"_s);
    click(u"Form1"_s, u"Command4"_s);
    QCOMPARE(control<QLineEdit>(u"Form4"_s, u"Text1"_s)->text(), u"500"_s);
}

void TestPelmora::exitButtonsEndAtOnce_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("formName");
    QTest::addColumn<QString>("exit");
    // The empty opener means that the exit button is on the menu itself, so no page is opened
    // first.
    QTest::newRow("menu") << QString() << u"Form1"_s << u"Command3"_s;
    QTest::newRow("diagnosis-right") << u"Command2"_s << u"Form3"_s << u"Command3"_s;
    QTest::newRow("diagnosis-left") << u"Command2"_s << u"Form3"_s << u"Command6"_s;
    QTest::newRow("fees") << u"Command4"_s << u"Form4"_s << u"Command2"_s;
}

void TestPelmora::exitButtonsEndAtOnce()
{
    QFETCH(QString, opener);
    QFETCH(QString, formName);
    QFETCH(QString, exit);
    QVERIFY(start());
    if (!opener.isEmpty())
        click(u"Form1"_s, opener);
    // Opening the diagnosis page has already shown its advice, so the count is taken here and not
    // assumed to be zero.
    const int messages = m_services->messages.count();
    click(formName, exit);
    // Exactly one end with code 0. A second request would make the list longer and fail here.
    QCOMPARE(m_ends, QList<int>{0});
    QCOMPARE(m_services->messages.count(), messages); // no question asked
    // The forms still exist after the end and are merely hidden.
    for (QWidget *w : {static_cast<QWidget *>(m_app->form1()), static_cast<QWidget *>(m_app->form2()),
                       static_cast<QWidget *>(m_app->form3()), static_cast<QWidget *>(m_app->form4())})
        QVERIFY(!w->isVisible());
}

void TestPelmora::exitKeepsWhatWasTyped()
{
    seed(kNames, u"إسم المريض"_s, {u"سالم"_s});
    QVERIFY(start());
    click(u"Form1"_s, u"Command2"_s);
    // Two unsaved changes are left open when the program ends: a new record in the right half, and
    // a changed name in the left half.
    typeInto(control<QPlainTextEdit>(u"Form3"_s, u"Text2"_s), u"ضغط"_s);
    auto *text3 = control<QLineEdit>(u"Form3"_s, u"Text3"_s);
    // Selecting the old name first makes the typing replace it. Otherwise the new text would be
    // added to the old one.
    text3->selectAll();
    typeInto(text3, u"سالم علي"_s);
    click(u"Form3"_s, u"Command3"_s);
    QCOMPARE(m_ends.size(), 1);
    QCOMPARE(column(u"جدول2"_s, u"أمراض سابقة"_s), QStringList{u"ضغط"_s});
    // Still one row: the seeded name was changed in place and no second one was added.
    QCOMPARE(column(kNames, u"إسم المريض"_s), QStringList{u"سالم علي"_s});
}

void TestPelmora::closingAWindowEndsTheProgram()
{
    QVERIFY(start());
    click(u"Form1"_s, u"Command1"_s);
    // close() returns false when the window ignores the close event, and the event still has to
    // end the program once with code 0.
    QVERIFY(!m_app->form2()->close()); // refused: the window stays for the run
    QCOMPARE(m_ends, QList<int>{0});
    QVERIFY(m_app->form2());
}

void TestPelmora::refusedFileEndsOrderly_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("says");
    // The text has fifteen characters and replaces fifteen zero bytes from offset 4, so the block
    // stays at 4096 bytes. That mark is enough to tell a Jet file from other files.
    QByteArray jet(4096, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QTest::newRow("jet") << jet << u"Jet"_s;
    QTest::newRow("not-a-database") << QByteArray("just some text, not a database\n").repeated(100)
                                    << u"ليس قاعدة بيانات"_s;
    QTest::newRow("zero-bytes") << QByteArray() << u"فارغ"_s;
    // Another program's database: tables, but none of Pelmora's.
    QTemporaryDir dir;
    const QString other = dir.filePath(u"other.db"_s);
    {
        // The inner block closes the database, so that what was written is in the file before its
        // bytes are read below.
        platform::Database db;
        QVERIFY(db.open(other, platform::Database::Options::creating()));
        QVERIFY_EXEC(db, u"CREATE TABLE accounts (name TEXT)"_s);
        QVERIFY_EXEC(db, u"INSERT INTO accounts VALUES ('x')"_s);
    }
    QFile f(other);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes themselves go into the table, because the temporary folder disappears when this
    // function returns.
    QTest::newRow("another-programs-database") << f.readAll() << u"ليس ملف بيانات Pelmora"_s;
}

void TestPelmora::refusedFileEndsOrderly()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    {
        // Written and closed before the program starts. The inner block makes sure that the
        // content has left the buffer by then.
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QVERIFY(!m_app->start());
    QCOMPARE(m_services->messages.count(), 1);
    const Message &m = m_services->messages.last();
    QVERIFY2(m.text.contains(says), qPrintable(m.text));
    // Besides the reason, which differs from row to row, the message must say that the program
    // will close.
    QVERIFY(m.text.contains(u"سيغلق البرنامج"_s));
    QCOMPARE(m.icon, Message::Icon::Stop);
    QCOMPARE(m.title, u"Pelmora"_s);
    // A refused file stops the start before any window is made, and no connection is left open.
    QVERIFY(!m_app->form1());
    QVERIFY(!m_app->database().isOpen());
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The refused file must stay byte for byte as it was, since it may belong to another program.
    QCOMPARE(f.readAll(), content);
}

void TestPelmora::missingTableIsAMessage()
{
    {
        // Opening creates the tables and one is then dropped. The program must not put it back
        // when it opens the file, but report it on the page that needs it.
        platform::Database db;
        QVERIFY(dental::openPelmoraDatabase(db, path()));
        QVERIFY_EXEC(db, u"DROP TABLE \"جدول2\""_s);
    }
    QVERIFY(start());
    QCOMPARE(m_services->messages.count(), 0); // the menu's table is there
    click(u"Form1"_s, u"Command2"_s);
    // The usual advice comes first and the report of the missing table second.
    QCOMPARE(m_services->messages.count(), 2);
    QCOMPARE(m_services->messages.shown().at(0).text, kDiagnosisMessage);
    const Message &m = m_services->messages.last();
    QVERIFY(m.text.contains(u"جدول2"_s));
    // The database's English text is set between left-to-right marks, U+200E, so that it keeps its
    // order inside the Arabic message.
    QVERIFY(m.text.endsWith(u"\n\u200Eno such table: جدول2\u200E"_s));
    QVERIFY(m_app->form3()->isVisible());
    // Just the half without a table is switched off. The page itself still opens.
    QVERIFY(!control<RecordNavigator>(u"Form3"_s, u"Data1"_s)->isEnabled());
    QVERIFY(!control<QPlainTextEdit>(u"Form3"_s, u"Text2"_s)->isEnabled());
    // The other half still works.
    typeInto(control<QPlainTextEdit>(u"Form3"_s, u"Text4"_s), u"صداع"_s);
    click(u"Form3"_s, u"Command4"_s);
    QCOMPARE(column(u"جدول3"_s, u"أمراض حديثة"_s), QStringList{u"صداع"_s});
    click(u"Form3"_s, u"Command1"_s); // a save with no table is harmless
    QCOMPARE(m_services->messages.count(), 2);
}

// Ctrl+H on a page: the current record's changes in the table being typed
// in, and a value put back.
void TestPelmora::historyOfTheRecordPutsAValueBack()
{
    seed(u"جدول1"_s, u"الجنس"_s, {u"ذكر"_s});
    QVERIFY(start());
    click(u"Form1"_s, u"Command1"_s);
    auto *box = control<QLineEdit>(u"Form2"_s, u"Text2"_s);
    QCOMPARE(box->text(), u"ذكر"_s);
    box->selectAll();
    typeInto(box, u"أنثى"_s);
    // The page edits two tables, the names and the personal data. Focus in this box makes the
    // second one the table being typed in.
    box->setFocus();
    bool shown = false;
    // Stands in for the modal loop, which would otherwise wait for a user. A failing QVERIFY in
    // here leaves the lambda alone, so "shown" records that the dialog really was the history
    // window.
    m_app->form2()->runModal = [&](QDialog &dialog) {
        auto *history = qobject_cast<platform::FrmHistory *>(&dialog);
        QVERIFY(history);
        shown = true;
        // Opening stored what was typed.
        const platform::HistoryEntry first = history->entries().first();
        QCOMPARE(first.table, u"جدول1"_s);
        QCOMPARE(first.column, u"الجنس"_s);
        QCOMPARE(first.oldValue.toString(), u"ذكر"_s);
        QCOMPARE(first.newValue.toString(), u"أنثى"_s);
        // Putting a value back asks for confirmation, so the answer has to be ready before the
        // button is clicked.
        m_services->messages.scriptAnswers({platform::Message::Answer::Yes});
        history->findChild<QPushButton *>(u"CmdPutBack"_s)->click();
    };
    m_app->form2()->openHistory();
    QVERIFY(shown);
    // The old value must be back both in the table and in the box on the page, without moving the
    // navigator.
    QCOMPARE(column(u"جدول1"_s, u"الجنس"_s), QStringList{u"ذكر"_s});
    QCOMPARE(box->text(), u"ذكر"_s);
}

// The tests work with real widgets, so this main creates a QApplication, unlike the fees tests,
// which need no window.
QTEST_MAIN(TestPelmora)
#include "tst_pelmora.moc"

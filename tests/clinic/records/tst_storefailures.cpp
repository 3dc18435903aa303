#include "clinic/records/databaselocation.h"
#include "clinic/records/frmperson.h"
#include "clinic/records/sheet/examsheet.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/testing/busyfile.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;

// A store that fails while the register is open (another workstation busy
// with the file, a full disk) is a message; the program goes on with what
// was typed and stores it on the next try.
class TestStoreFailures : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_t = std::make_unique<platform::testing::TestServices>();
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->show();
    }
    void cleanup()
    {
        m_w.reset();
        m_t.reset();
    }

    void busyFileKeepsTypedNameAndProgram()
    {
        SKIP_ON_SERVER("another process's lock on the file");
        auto *name = m_w->findChild<QLineEdit *>(u"txtname"_s);
        QVERIFY(name);
        platform::testing::typeInto(name, u"سامي"_s, platform::testing::BeforeTyping::TakeFocus);
        QSignalSpy ended(m_w.get(), &clinic::FrmPerson::fatalError);
        {
            platform::testing::BusyFile other(clinic::databaseLocation(m_t->services()));
            QVERIFY(other.isHolding());
            QVERIFY(!m_w->NewPatient());
        }
        QCOMPARE(ended.count(), 0);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
        QVERIFY2(m_t->messages.last().text.contains(u"مشغول"_s), qPrintable(m_t->messages.last().text));
        QCOMPARE(name->text(), u"سامي"_s);

        // The other workstation is done: the same command now stores it.
        QVERIFY(m_w->NewPatient());
        QCOMPARE(ended.count(), 0);
        platform::Database db;
        QVERIFY(clinic::openClinicDatabase(db, clinic::databaseLocation(m_t->services())));
        QCOMPARE(db.scalar(u"SELECT count(*) FROM tab_person WHERE names = ?"_s, {u"سامي"_s}).toInt(), 1);
    }

    // The examination row of a visit cannot be stored: the visit does not
    // move, so that the row and what was typed into it stay with their visit.
    void busyFileKeepsTheVisitWithItsFindings()
    {
        SKIP_ON_SERVER("another process's lock on the file");
        auto click = [this](const QString &name) {
            auto *w = m_w->findChild<QWidget *>(name);
            QVERIFY(w);
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        };
        click(u"CmdNewVisit"_s);
        click(u"CmdMove_v(0)"_s);
        auto *number = m_w->findChild<QLineEdit *>(u"TxtNumVisit"_s);
        QCOMPARE(number->text(), u"1"_s);
        m_w->examSheet()->buildTab(8); // the sheet builds its tabs when first shown
        auto *notes = m_w->findChild<QPlainTextEdit *>(u"Txt_ملاحظات_الطبيب"_s);
        QVERIFY(notes);
        notes->setFocus();
        for (QChar ch : u"زكام"_s)
            QTest::sendKeyEvent(QTest::Click, notes, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        {
            platform::testing::BusyFile other(clinic::databasePath(m_t->folder()));
            QVERIFY(other.isHolding());
            click(u"CmdMove_v(1)"_s);
        }
        QCOMPARE(m_t->messages.count(), 1);
        QVERIFY2(m_t->messages.last().text.contains(u"مشغول"_s), qPrintable(m_t->messages.last().text));
        QCOMPARE(number->text(), u"1"_s);
        QCOMPARE(notes->toPlainText(), u"زكام"_s);

        click(u"CmdMove_v(1)"_s);
        QCOMPARE(number->text(), u"2"_s);
        QVERIFY(notes->toPlainText().isEmpty());
        platform::Database db;
        QVERIFY(clinic::openClinicDatabase(db, clinic::databasePath(m_t->folder())));
        QCOMPARE(db.scalar(u"SELECT \"87\" FROM tab_visit1 WHERE id_m = 1"_s).toString(), u"زكام"_s);
        QCOMPARE(m_t->messages.count(), 1);
    }

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<clinic::FrmPerson> m_w;
};

QTEST_MAIN(TestStoreFailures)
#include "tst_storefailures.moc"

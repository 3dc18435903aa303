/*
 * Checks the window in which the user renames the four free fields of a patient file. Each test
 * starts from a new database in the test folder, with its captions read into the session before
 * the window is built. The tests fill the four boxes, press the save button and then compare the
 * messages, the captions in the database and the copy held by the session. The saving test goes on
 * to open a file window, to see the new names in its label and its warnings.
 */
#include "platform/testing/testservices.h"
#include "register/files/frmdataparts.h"
#include "register/files/frmvalue.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;

class TestFieldCaptions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<ruvelle::Session> m_session;
    std::unique_ptr<ruvelle::FrmValue> m_w;

    // The boxes are numbered from 1 and the caption lists from 0, hence the i + 1 at the calls.
    QLineEdit *box(int i) { return m_w->findChild<QLineEdit *>(u"Txt%1"_s.arg(i)); }
    void fill(const QStringList &texts)
    {
        for (int i = 0; i < 4; ++i)
            box(i + 1)->setText(texts.at(i));
    }
    QStringList stored() { return ruvelle::readCaptions(m_session->db); }

private slots:
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_session = std::make_unique<ruvelle::Session>(m_t->services());
        // The captions can only be read once the database is open; on failure QVERIFY leaves init
        // here, before the window is built.
        QVERIFY(
            ruvelle::openRegisterDatabase(m_session->db, ruvelle::databasePath(m_t->folder()), u"velquard"_s, true));
        m_session->captions = ruvelle::readCaptions(m_session->db);
        m_w = std::make_unique<ruvelle::FrmValue>(*m_session);
        m_w->show();
    }
    void cleanup()
    {
        m_w.reset();
        m_session.reset();
        m_t.reset();
    }

    void boxesShowCaptions()
    {
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(box(i + 1)->text(), ruvelle::initialCaptions().at(i));
            QCOMPARE(box(i + 1)->maxLength(), 20);
        }
    }

    void blankRefused_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << u"من فضلك أدخل قيمة الحقل الأول لكى تتم عملية الحفظ"_s;
        QTest::newRow("fourth-spaces") << 3 << u"من فضلك أدخل قيمة الحقل الرابع لكى تتم عملية الحفظ"_s;
    }
    void blankRefused()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QStringList texts{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        // Three spaces stand in for the missing value in both rows, so text made only of spaces
        // has to count as blank.
        texts[index] = u"   "_s;
        fill(texts);
        m_w->findChild<QPushButton *>(u"CmdSave"_s)->click();
        // One message means that the refusal came before the question whether to save.
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, text);
        QCOMPARE(m_t->messages.last().title, u"خطأ فى أكمال البيانات"_s);
        // The cursor is put in the box that has to be filled in.
        QCOMPARE(m_w->focusWidget(), box(index + 1));
        QCOMPARE(stored(), ruvelle::initialCaptions());
    }

    void saveTrimsAndReachesFileWindow()
    {
        // Outer spaces must go, while the apostrophe has to pass through the database write
        // unchanged.
        fill({u"  Blood "_s, u"Allergy"_s, u"Insurer"_s, u"Doctor's"_s});
        // The answer must be waiting before the click, because the question is asked while the
        // click is being handled. The two messages counted below are that question and the report
        // of success.
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        m_w->findChild<QPushButton *>(u"CmdSave"_s)->click();
        QCOMPARE(m_t->messages.count(), 2);
        QCOMPARE(m_t->messages.shown().first().title, u"تأكيد الحفظ"_s);
        QCOMPARE(m_t->messages.last().text, u"تمت عملية حفظ التغيرات فى قيم الحقول بنجاح"_s);
        const QStringList expected{u"Blood"_s, u"Allergy"_s, u"Insurer"_s, u"Doctor's"_s};
        QCOMPARE(stored(), expected);
        // The session's copy must follow the database at once, since the file window below is
        // given only this session.
        QCOMPARE(m_session->captions, expected);
        // A file window opened afresh names the new captions.
        ruvelle::FrmDataParts files(*m_session);
        QCOMPARE(files.findChild<QLabel *>(u"Lab1"_s)->text(), u"Blood"_s);
        files.findChild<QLineEdit *>(u"Txt1"_s)->clear();
        files.CmdSave();
        QVERIFY(m_t->messages.last().text.startsWith(u"من فضلك"_s)); // an earlier box is blank first
        const QStringList full{u"1"_s, u"d"_s, u"n"_s,    u"i"_s, u"s"_s, u"5"_s,
                               u"5"_s, u"a"_s, QString(), u"x"_s, u"y"_s, u"z"_s};
        QStringList names{u"TxtNumberPart"_s,  u"TxtNamePart"_s,    u"TxtNameAgent"_s, u"TxtPriceAllPart"_s,
                          u"TxtNumberBlock"_s, u"TxtPriceMarket"_s, u"TxtTel"_s};
        // Fills the boxes by position in both lists. With these and the address filled, Txt1 is
        // the blank box that gets reported, and its warning must use the new caption "Blood".
        for (int i = 0; i < names.size(); ++i)
            files.findChild<QLineEdit *>(names.at(i))->setText(full.at(i));
        // The address box is not among the line edits filled above, so its text is set through the
        // plainText property.
        files.findChild<QWidget *>(u"TxtAbout"_s)->setProperty("plainText", u"addr"_s);
        files.CmdSave();
        QCOMPARE(m_t->messages.last().text, u"من فضلك أدخل Blood لكى تتم عملية الحفظ"_s);
        QCOMPARE(m_t->messages.last().title, u"أدخل Blood"_s);
    }

    void answerNoWritesNothing()
    {
        fill({u"p"_s, u"q"_s, u"r"_s, u"s"_s});
        m_t->messages.scriptAnswers({Message::Answer::No});
        m_w->findChild<QPushButton *>(u"CmdSave"_s)->click();
        QCOMPARE(m_t->messages.last().text, u"تم إيقاف عملية حفظ التغيرات فى قيم الحقول"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
        QCOMPARE(stored(), ruvelle::initialCaptions());
        QCOMPARE(m_session->captions, ruvelle::initialCaptions());
        // Refusing the question keeps the typed text in the boxes, though neither the database nor
        // the session took it.
        QCOMPARE(box(1)->text(), u"p"_s);
    }
};

QTEST_MAIN(TestFieldCaptions)
#include "tst_fieldcaptions.moc"

/*
 * Works the password window as a user would, by typing into its boxes and pressing its buttons,
 * then checks the recorded messages, the keyboard focus and the password held in the clinic
 * database. The window and the checks share one open database, m_db. A test that needs an existing
 * password stores it before openWindow, because the state in which the window opens depends on it.
 * After the clicks, the stored password is read back through clinic::loginpassword and not from
 * the window.
 */
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmbas1.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/loginpassword.h"
#include "platform/db/database.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;

class TestFrmBas1 : public QObject {
    Q_OBJECT

private:
    // Holds the services that the window is built on and that give the database its location, so
    // it is made first in init and released last in cleanup.
    std::unique_ptr<platform::testing::TestServices> m_t;
    platform::Database m_db;
    std::unique_ptr<clinic::FrmBas1> m_w;

    // Waits until the window is active, because the focus checks read QApplication::focusWidget,
    // which is null while no window of the application has the keyboard focus.
    void openWindow()
    {
        m_w = std::make_unique<clinic::FrmBas1>(m_t->services(), m_db);
        m_w->show();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }
    QLineEdit *box(const QString &name) const { return m_w->findChild<QLineEdit *>(name); }
    QPushButton *button(const QString &name) const { return m_w->findChild<QPushButton *>(name); }
    // Clears the box before typing, so a second call replaces the text: after three spaces, typing
    // " a" leaves " a" and not four spaces and a letter.
    void type(const QString &name, const QString &text)
    {
        platform::testing::typeInto(box(name), text, platform::testing::BeforeTyping::ClearText);
    }
    void click(const QString &name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // When the comparison gives no value it counts as no match, so a check that a password is
    // stored cannot pass on a failed read.
    bool stored(const QString &typed) { return clinic::loginpassword::matches(m_db, typed).value_or(false); }
    // The default is the opposite of the one in stored: without a value the password counts as
    // set, so a check that none is set cannot pass on a failed read.
    bool isSet() { return clinic::loginpassword::isSet(m_db).value_or(true); }
    QWidget *focused() const { return QApplication::focusWidget(); }

private slots:
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_t->services())));
    }
    // The order matters: the window was built on both the database and the services, so it goes
    // first, and the database closes before the services that located it are released.
    void cleanup()
    {
        m_w.reset();
        m_db.close();
        m_t.reset();
    }

    void opensInTheRightState_data()
    {
        QTest::addColumn<bool>("withPassword");
        QTest::newRow("none") << false;
        QTest::newRow("stored") << true;
    }
    // Without a password the old-password box, its label and the delete button have no use, so the
    // first two must be hidden and the last disabled. The save button starts disabled in both
    // rows, since nothing new has been typed yet.
    void opensInTheRightState()
    {
        QFETCH(bool, withPassword);
        if (withPassword)
            QVERIFY(clinic::loginpassword::store(m_db, u"abc"_s));
        openWindow();
        QCOMPARE(m_w->windowTitle(), u"تغيير \\ إلغاء كلمة المرور"_s);
        QCOMPARE(m_w->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(box(u"TOld"_s)->isVisible(), withPassword);
        QCOMPARE(m_w->findChild<QLabel *>(u"Label1"_s)->isVisible(), withPassword);
        QCOMPARE(button(u"DelButton"_s)->isEnabled(), withPassword);
        QVERIFY(!button(u"OKButton"_s)->isEnabled());
        QVERIFY(button(u"OKButton"_s)->isDefault());
        QCOMPARE(box(u"TNew"_s)->echoMode(), QLineEdit::Password);
    }

    void saveEnabledOnlyByTextOtherThanSpaces()
    {
        openWindow();
        type(u"TNew"_s, u"   "_s);
        QVERIFY(!button(u"OKButton"_s)->isEnabled());
        type(u"TNew"_s, u" a"_s);
        QVERIFY(button(u"OKButton"_s)->isEnabled());
    }

    // The confirmation is compared without trimming, so "Sesame" does not confirm "Sesame ". The
    // first click must leave the database without a password; the second, with the space typed in
    // both boxes, stores the text with its space.
    void setWithATrailingSpace()
    {
        openWindow();
        type(u"TNew"_s, u"Sesame "_s);
        type(u"TCheck"_s, u"Sesame"_s);
        click(u"OKButton"_s);
        QCOMPARE(m_t->messages.texts(), QStringList{u"كلمة التحقق خطأ"_s});
        QCOMPARE(m_t->messages.last().title, u"PassWord"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        QVERIFY(!m_t->messages.last().alignRight);
        QCOMPARE(focused(), box(u"TCheck"_s));
        QVERIFY(!isSet());
        type(u"TCheck"_s, u"Sesame "_s);
        click(u"OKButton"_s);
        QCOMPARE(m_t->messages.last().text, u"تم تعيين كلمة المرور بنجاح"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
        QVERIFY(stored(u"Sesame "_s));
        // The password without its space must not match, which shows that the space was stored and
        // is not ignored when comparing.
        QVERIFY(!stored(u"Sesame"_s));
        QVERIFY(box(u"TNew"_s)->text().isEmpty() && box(u"TCheck"_s)->text().isEmpty());
        QVERIFY(!button(u"OKButton"_s)->isEnabled());
        // The open window must switch to its password-exists state at once, without being opened
        // again.
        QVERIFY(box(u"TOld"_s)->isVisible());
        QVERIFY(button(u"DelButton"_s)->isEnabled());
    }

    // Two spaces count as an empty confirmation. The window then shows no message, puts the focus
    // in the confirmation box and stores nothing.
    void emptyConfirmationOnlyMovesTheFocus()
    {
        openWindow();
        type(u"TNew"_s, u"x"_s);
        type(u"TCheck"_s, u"  "_s);
        click(u"OKButton"_s);
        QCOMPARE(m_t->messages.count(), 0);
        QCOMPARE(focused(), box(u"TCheck"_s));
        QVERIFY(!isSet());
    }

    void changeChecksTheOldPassword_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("changed");
        // The stored password is "abc". A single space counts as missing; "abc " is refused
        // because a change does not trim the old password, unlike a deletion; "*" and "%" match
        // only as plain characters; and "ABC" passes because letter case is ignored.
        QTest::newRow("missing") << u" "_s << u"الرجاء ادخال الكلمة القديمة"_s << false;
        QTest::newRow("wrong") << u"other"_s << u"كلمة المرور غير صحيحة"_s << false;
        QTest::newRow("trailing space") << u"abc "_s << u"كلمة المرور غير صحيحة"_s << false;
        QTest::newRow("wildcard") << u"*"_s << u"كلمة المرور غير صحيحة"_s << false;
        QTest::newRow("pattern") << u"%"_s << u"كلمة المرور غير صحيحة"_s << false;
        QTest::newRow("letter case") << u"ABC"_s << u"تم تغيير كلمة المرور بنجاح"_s << true;
    }
    void changeChecksTheOldPassword()
    {
        QFETCH(QString, old);
        QFETCH(QString, message);
        QFETCH(bool, changed);
        QVERIFY(clinic::loginpassword::store(m_db, u"abc"_s));
        openWindow();
        type(u"TOld"_s, old);
        type(u"TNew"_s, u"new"_s);
        type(u"TCheck"_s, u"new"_s);
        click(u"OKButton"_s);
        QCOMPARE(m_t->messages.texts(), QStringList{message});
        // Exactly one of the two passwords may match afterwards, so a refused change has to leave
        // "abc" working and an accepted one has to end it.
        QCOMPARE(stored(u"new"_s), changed);
        QCOMPARE(stored(u"abc"_s), !changed);
        // A refusal sends the focus back to the old-password box. After a successful change that
        // box keeps what was typed.
        if (!changed)
            QCOMPARE(focused(), box(u"TOld"_s));
        else
            QCOMPARE(box(u"TOld"_s)->text(), old);
    }

    // The confirmation is compared with letter case, so "new" does not confirm "New", although the
    // old password is accepted in either case. The text of this message also differs from the one
    // shown when a first password is set.
    void changeNeedsTheSameConfirmation()
    {
        QVERIFY(clinic::loginpassword::store(m_db, u"abc"_s));
        openWindow();
        type(u"TOld"_s, u"abc"_s);
        type(u"TNew"_s, u"New"_s);
        type(u"TCheck"_s, u"new"_s);
        click(u"OKButton"_s);
        QCOMPARE(m_t->messages.texts(), QStringList{u"كلمة التحقق غير صحيحة"_s});
        QCOMPARE(focused(), box(u"TCheck"_s));
        QVERIFY(stored(u"abc"_s));
    }

    void deleteTrimsTheOldPassword_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("missing") << u"   "_s << u"الرجاء ادخال كلمة المرور"_s << false;
        // "  abc " is trimmed to "abc" and matches, while "ab" shows that the beginning of the
        // password is not enough.
        QTest::newRow("spaces around") << u"  abc "_s << u"تم حذف كلمة المرور بنجاح"_s << true;
        QTest::newRow("wrong") << u"ab"_s << u"كلمة المرور غير صحيحة"_s << false;
        QTest::newRow("wildcard") << u"*"_s << u"كلمة المرور غير صحيحة"_s << false;
    }
    void deleteTrimsTheOldPassword()
    {
        QFETCH(QString, old);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        QVERIFY(clinic::loginpassword::store(m_db, u"abc"_s));
        openWindow();
        type(u"TOld"_s, old);
        // Something is typed as the new password only so that the branch for a successful deletion
        // can show that this box is emptied as well.
        type(u"TNew"_s, u"n"_s);
        click(u"DelButton"_s);
        QCOMPARE(m_t->messages.texts(), QStringList{message});
        QCOMPARE(isSet(), !deleted);
        // After a deletion the window must look as it does when opened without a password; after a
        // refusal nothing in it may change.
        QCOMPARE(box(u"TOld"_s)->isVisible(), !deleted);
        QCOMPARE(button(u"DelButton"_s)->isEnabled(), !deleted);
        if (deleted) {
            QVERIFY(box(u"TOld"_s)->text().isEmpty() && box(u"TNew"_s)->text().isEmpty());
            QCOMPARE(focused(), box(u"TNew"_s));
        } else {
            QCOMPARE(focused(), box(u"TOld"_s));
        }
    }

    // A password stored with outer spaces is deleted when typed exactly (letter
    // case ignored) as well as trimmed, when the trimmed text is the password.
    void deleteAcceptsTheExactOldPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("old");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("leading space, exact") << u" abc"_s << u" abc"_s << true;
        QTest::newRow("trailing space, other case") << u"abc "_s << u"ABC "_s << true;
        QTest::newRow("both, exact") << u" abc "_s << u" abc "_s << true;
        // With " abc " stored, typing "abc" fails because neither the typed text nor its trimmed
        // form equals the stored one. In the next row "abc " trims to "abc", which is not " abc"
        // either.
        QTest::newRow("spaces stored, typed without") << u" abc "_s << u"abc"_s << false;
        QTest::newRow("other spaces") << u" abc"_s << u"abc "_s << false;
    }
    void deleteAcceptsTheExactOldPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, old);
        QFETCH(bool, deleted);
        QVERIFY(clinic::loginpassword::store(m_db, password));
        openWindow();
        type(u"TOld"_s, old);
        click(u"DelButton"_s);
        QCOMPARE(isSet(), !deleted);
        QCOMPARE(m_t->messages.last().text, deleted ? u"تم حذف كلمة المرور بنجاح"_s : u"كلمة المرور غير صحيحة"_s);
    }

    // The style is asked with the box itself as the widget, so the answer is the character this
    // box really draws and not just a general default.
    void passwordBoxesShowStars()
    {
        openWindow();
        for (const QString &name : {u"TOld"_s, u"TNew"_s, u"TCheck"_s}) {
            QLineEdit *e = box(name);
            QStyleOptionFrame option;
            option.initFrom(e);
            QCOMPARE(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, e), int(u'*'));
        }
    }

    // A password that is itself "*" can be deleted by typing "*". The refusals in the wildcard
    // rows therefore come from the comparison and not from a ban on the character.
    void wildcardIsOnlyItself()
    {
        QVERIFY(clinic::loginpassword::store(m_db, u"*"_s));
        openWindow();
        type(u"TOld"_s, u"*"_s);
        click(u"DelButton"_s);
        QCOMPARE(m_t->messages.last().text, u"تم حذف كلمة المرور بنجاح"_s);
    }

    // Both boxes hold the same valid text, so a save would have succeeded; Escape must hide the
    // window without storing it.
    void closeSavesNothing()
    {
        openWindow();
        type(u"TNew"_s, u"x"_s);
        type(u"TCheck"_s, u"x"_s);
        QTest::keyClick(box(u"TCheck"_s), Qt::Key_Escape);
        QVERIFY(!m_w->isVisible());
        QVERIFY(!isSet());
    }
};

QTEST_MAIN(TestFrmBas1)
#include "tst_frmbas1.moc"

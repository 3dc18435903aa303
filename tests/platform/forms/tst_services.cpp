/*
 * Covers the services that forms rely on: message boxes built from a Message, Qt dialogs in
 * Arabic, the recording double used by other tests, and password hashing. Message boxes are
 * inspected either straight after being built or, where real widths count, once their window is
 * exposed. No box is run modally, so nothing waits for a user. The Arabic dialog test needs Qt's
 * Arabic translation to be installed and fails without it.
 */
#include "platform/db/passwordhash.h"
#include "platform/forms/dialogbuttons.h"
#include "platform/forms/qtservices.h"
#include "platform/testing/testservices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;

class TestServices : public QObject {
    Q_OBJECT
private slots:
    void messageBoxCarriesEveryProperty_data()
    {
        // Enum values travel through the table as int and are cast back to the Message types in
        // the test.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expectedButtons");
        QTest::addColumn<int>("expectedIcon");
        QTest::addColumn<int>("expectedDefault");
        QTest::newRow("ok-stop") << int(Message::Buttons::Ok) << int(Message::Icon::Stop) << int(QMessageBox::Ok)
                                 << int(QMessageBox::Critical) << int(QMessageBox::Ok);
        // No row names a default button, so the expected one is the first of its set: Yes for
        // YesNo, Ok for OkCancel.
        QTest::newRow("yesno-question") << int(Message::Buttons::YesNo) << int(Message::Icon::Question)
                                        << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Question)
                                        << int(QMessageBox::Yes);
        QTest::newRow("okcancel-exclamation")
            << int(Message::Buttons::OkCancel) << int(Message::Icon::Exclamation)
            << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Warning) << int(QMessageBox::Ok);
        QTest::newRow("ok-information") << int(Message::Buttons::Ok) << int(Message::Icon::Information)
                                        << int(QMessageBox::Ok) << int(QMessageBox::Information)
                                        << int(QMessageBox::Ok);
    }
    void messageBoxCarriesEveryProperty()
    {
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, expectedButtons);
        QFETCH(int, expectedIcon);
        QFETCH(int, expectedDefault);
        Message m;
        m.text = u"كلمة المرور غير صحيحة"_s;
        m.title = u"PassWord"_s;
        m.buttons = Message::Buttons(buttons);
        m.icon = Message::Icon(icon);
        auto box = platform::QtMessageService::build(m, nullptr);
        QCOMPARE(box->windowTitle(), m.title);
        QCOMPARE(box->text(), m.text);
        QCOMPARE(int(box->standardButtons()), expectedButtons);
        QCOMPARE(int(box->icon()), expectedIcon);
        QCOMPARE(int(box->standardButton(box->defaultButton())), expectedDefault);
        QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
        // This is the object name QMessageBox itself gives its text label. It is internal to Qt,
        // so the pointer is checked before use.
        auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
        QVERIFY(label);
        QVERIFY(label->alignment() & Qt::AlignRight);
        // In a right-to-left layout Qt mirrors AlignRight to the left edge. AlignAbsolute stops
        // that, so both flags are needed for the text to sit on the right.
        QVERIFY(label->alignment() & Qt::AlignAbsolute);
    }

    // A short text under a long title: the box is wide enough for the title.
    void aShortTextKeepsTheTitleWhole()
    {
        Message m;
        m.text = u"تمت استعادة البيانات بنجاح"_s;
        m.title = u"استعادة البيانات من النسخة الاحتياطية الأخيرة"_s;
        m.icon = Message::Icon::Information;
        auto box = platform::QtMessageService::build(m, nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // Measures the title in the font Qt keeps for subwindow title bars. The 100 pixels come on
        // top of the text, so a title 300 pixels wide needs a box of at least 400.
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY2(box->width() >= title.horizontalAdvance(m.title) + 100, qPrintable(QString::number(box->width())));
        box->close();
    }

    // Qt's Arabic translations mark mnemonics in the button texts; shown
    // boxes and file dialogs carry the plain text, wide enough to be read.
    void arabicDialogButtonsHaveNoMnemonics()
    {
        // Must come before the dialogs are built, because their standard buttons take their texts
        // from the translation loaded at that time.
        platform::setUpArabicApplication(u"tst_services"_s);
        Message m;
        m.text = u"هل تريد الحفظ؟"_s;
        m.buttons = Message::Buttons::YesNoCancel;
        auto box = platform::QtMessageService::build(m, nullptr);
        QFileDialog files(nullptr, u"فتح"_s);
        // A native dialog would have no Qt buttons or labels to search.
        files.setOption(QFileDialog::DontUseNativeDialog);
        for (QDialog *dialog : std::initializer_list<QDialog *>{box.get(), &files}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            int arabic = 0;
            const auto buttons = dialog->findChild<QDialogButtonBox *>()->buttons();
            for (QAbstractButton *b : buttons) {
                // Hidden, empty and non-Arabic buttons are passed over. The empty test must come
                // before at(0), which needs at least one character.
                if (!b->isVisible() || b->text().isEmpty() || b->text().at(0).script() != QChar::Script_Arabic)
                    continue;
                ++arabic;
                QVERIFY2(!b->text().contains(u'&'), qPrintable(b->text()));
                QVERIFY(b->icon().isNull());
                QVERIFY(b->width() >= b->fontMetrics().boundingRect(b->text()).width());
            }
            // Without this count a missing translation would leave every button skipped, and the
            // test would pass having checked nothing.
            QVERIFY2(arabic > 0, "the Arabic translation of Qt's buttons is not installed");
            // Labels can carry mnemonics as well, since a label may pass the focus to the field
            // beside it.
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                if (!label->text().isEmpty() && label->text().at(0).script() == QChar::Script_Arabic)
                    QVERIFY2(!label->text().contains(u'&'), qPrintable(label->text()));
            }
            dialog->hide();
        }
    }

    void mnemonicMarksComeOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("leading") << u"&نعم"_s << u"نعم"_s;
        QTest::newRow("inner") << u"اح&فظ"_s << u"احفظ"_s;
        // A doubled ampersand stands for one real ampersand, so one of the two must stay. Removing
        // every & would lose it.
        QTest::newRow("literal ampersand") << u"حفظ && خروج"_s << u"حفظ & خروج"_s;
        QTest::newRow("none") << u"ألغِ"_s << u"ألغِ"_s;
    }
    void mnemonicMarksComeOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(platform::withoutMnemonic(text), plain);
    }

    void noDefaultAnswerWhenAskedFor()
    {
        Message m;
        m.buttons = Message::Buttons::YesNo;
        // Takes the place of Yes, which a YesNo box has as its default when none is named.
        m.defaultButton = Message::Answer::No;
        auto box = platform::QtMessageService::build(m, nullptr);
        QCOMPARE(box->standardButton(box->defaultButton()), QMessageBox::No);
    }

    void recordingDoubleAnswersFromItsScript()
    {
        platform::testing::TestServices t;
        // One scripted answer for two questions: the first call uses up No and returns false, the
        // second falls back to the default and returns true. Both texts are recorded in the order
        // asked.
        t.messages.scriptAnswers({Message::Answer::No});
        QVERIFY(!t.services().messages.askYesNo(u"q?"_s, u"t"_s));
        QVERIFY(t.services().messages.askYesNo(u"again?"_s, u"t"_s)); // script used up: default button
        QCOMPARE(t.messages.texts(), (QStringList{u"q?"_s, u"again?"_s}));
        QCOMPARE(t.messages.last().icon, Message::Icon::Question);
        t.services().settings.setValue(u"VL0"_s, u"VL3"_s, u"1"_s);
        QCOMPARE(t.services().settings.value(u"VL0"_s, u"VL3"_s), u"1"_s);
        QVERIFY(!platform::NoKeyboardLayout().switchTo(u"00000401"_s));
    }

    void passwordsAreSaltedHashes()
    {
        // The same password is hashed twice to show the salt at work: the results differ, so a
        // check has to go through verify and can't compare two hashes. The quote and the wildcards
        // % _ * [ must count as plain characters.
        const QString a = platform::passwords::hash(u"Secret'%_*["_s);
        const QString b = platform::passwords::hash(u"Secret'%_*["_s);
        QVERIFY(platform::passwords::isHash(a));
        QVERIFY(a != b); // salted
        QVERIFY(!a.contains(u"Secret"_s));
        QVERIFY(platform::passwords::verify(a, u"Secret'%_*["_s));
        // The near misses differ in case, stop after the first word, or are a lone wildcard that
        // would match anything if the comparison were by pattern.
        QVERIFY(!platform::passwords::verify(a, u"secret'%_*["_s));
        QVERIFY(!platform::passwords::verify(a, u"Secret"_s));
        QVERIFY(!platform::passwords::verify(a, u"%"_s));
        QVERIFY(!platform::passwords::verify(u"Secret'%_*["_s, u"Secret'%_*["_s)); // clear text is no hash
    }
};

// The tests create widgets, so this main makes a full QApplication, unlike the guiless one.
QTEST_MAIN(TestServices)
#include "tst_services.moc"

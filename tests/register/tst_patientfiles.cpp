/*
 * Drives the patient-file window through its own boxes and buttons, then checks the result in the
 * messages recorded by the test services, in the rows of the database and in the state of the
 * window. init() builds services, session and window in that order, because each is built on the
 * one before, and cleanup() releases them in reverse. The texts of a file travel as a list whose
 * positions follow boxNames(), and readFile() returns the stored texts in those same positions.
 * Where a click raises a question, its answer is scripted first, since click() returns only after
 * the handler has run.
 */
#include "platform/db/history.h"
#include "platform/forms/frmhistory.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"
#include "register/files/frmdataparts.h"
#include "register/files/patientfiles.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Message;
using platform::testing::typeInto;

class TestPatientFiles : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<ruvelle::Session> m_session;
    std::unique_ptr<ruvelle::FrmDataParts> m_w;

    // The position of a name here is the index used by sample(), by the rows of
    // blankBoxRefused_data() and by the list from readFile(). Index 4 is TxtNumberBlock, for
    // example, so at(4) on a stored file is that box's text. Reordering the names would shift all
    // of these together.
    static const QStringList &boxNames()
    {
        static const QStringList names{
            u"TxtNumberPart"_s,  u"TxtNamePart"_s,    u"TxtNameAgent"_s, u"TxtPriceAllPart"_s,
            u"TxtNumberBlock"_s, u"TxtPriceMarket"_s, u"TxtTel"_s,       u"TxtAbout"_s,
            u"Txt1"_s,           u"Txt2"_s,           u"Txt3"_s,         u"Txt4"_s};
        return names;
    }
    // Only the name (index 2) and the date (index 1) can be varied, because the duplicate check
    // turns on these two. With the defaults the result is one complete file that can be saved.
    static QStringList sample(const QString &name = u"Ahmad Ali"_s, const QString &date = u"2026/03/14"_s)
    {
        return {u"F-10"_s,          date,         name,   u"1029384756"_s, u"Saudi"_s, u"0555.1"_s, u"0555"_s,
                u"Riyadh, Olaya"_s, u"لا يوجد"_s, u"x"_s, u"y"_s,          u"z"_s};
    }
    // findChild() returns null when the name fits but the type does not, so a box that is no
    // QLineEdit falls through to the QPlainTextEdit branch, as TxtAbout does. The list needs an
    // entry for every name in boxNames(), since at(i) does not accept an index past the end.
    void fill(const QStringList &values)
    {
        for (int i = 0; i < boxNames().size(); ++i) {
            if (auto *line = m_w->findChild<QLineEdit *>(boxNames().at(i)))
                line->setText(values.at(i));
            else
                m_w->findChild<QPlainTextEdit *>(boxNames().at(i))->setPlainText(values.at(i));
        }
    }
    QPushButton *button(const QString &name) { return m_w->findChild<QPushButton *>(name); }
    QLineEdit *line(const QString &name) { return m_w->findChild<QLineEdit *>(name); }
    // The table name is placed in the SQL text itself, within quotes, because an identifier cannot
    // be bound as a parameter.
    int count(const QString &table)
    {
        return m_session->db.scalar(u"SELECT count(*) FROM \"%1\""_s.arg(table)).toInt();
    }

private slots:
    // Runs before each test function and before each row of the data-driven ones, so no test sees
    // files saved by another. The captions are set before the window is constructed, so that they
    // are there when it builds its labels.
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_session = std::make_unique<ruvelle::Session>(m_t->services());
        QVERIFY(
            ruvelle::openRegisterDatabase(m_session->db, ruvelle::databasePath(m_t->folder()), u"velquard"_s, true));
        m_session->captions = {u"Blood"_s, u"Allergy"_s, u"Insurer"_s, u"Doctor"_s};
        m_w = std::make_unique<ruvelle::FrmDataParts>(*m_session);
        m_w->show();
    }
    // The window refers to the session and the session to the services, so each must go before the
    // thing it was built on.
    void cleanup()
    {
        m_w.reset();
        m_session.reset();
        m_t.reset();
    }

    // A window that has no file open can only save: the buttons for editing, deleting and printing
    // stay disabled until EditFile() succeeds. Captions count from 0 and labels from 1, so Lab2
    // shows captions[1], "Allergy".
    void startsInNewMode()
    {
        QCOMPARE(m_w->findChild<QLabel *>(u"Lab2"_s)->text(), u"Allergy"_s);
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(line(u"Txt%1"_s.arg(i))->text(), u"لا يوجد"_s);
        QVERIFY(button(u"CmdSave"_s)->isEnabled());
        QVERIFY(!button(u"CmdEdit"_s)->isEnabled());
        QVERIFY(!button(u"CmdDelet"_s)->isEnabled());
        QVERIFY(!button(u"CmdPrint"_s)->isEnabled());
        // QLineEdit applies maxLength to setText() as well and cuts what is too long, so texts
        // given to fill() must fit these limits to come back whole from the database.
        QCOMPARE(line(u"TxtNameAgent"_s)->maxLength(), 100);
        QCOMPARE(line(u"TxtTel"_s)->maxLength(), 15);
        QCOMPARE(line(u"Txt2"_s)->maxLength(), 10);
    }

    void blankBoxRefused_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("file-number") << 0 << u"من فضلك أدخل رقم الملف الطبي للمريض لكى تتم عملية الحفظ"_s
                                     << u"أدخل رقم الملف الطبي للمريض"_s;
        QTest::newRow("name") << 2 << u"من فضلك حدد اسم المريض لكى تتم عملية الحفظ"_s << u"حدد اسم المريض"_s;
        QTest::newRow("address") << 7 << u"من فضلك أدخل اسم العنوان كاملا لكى تتم عملية الحفظ"_s << u"أدخل اسم الحى"_s;
        // The four free boxes are named in the message by their caption from the session: index 10
        // is Txt3, whose caption is captions[2], "Insurer".
        QTest::newRow("free-3") << 10 << u"من فضلك أدخل Insurer لكى تتم عملية الحفظ"_s << u"أدخل Insurer"_s;
    }
    // Boxes are checked in order and the first blank one stops the save. In the "name" row both
    // index 2 and index 3 are blank, yet the one message and the focus belong to index 2.
    void blankBoxRefused()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QStringList values = sample();
        values[index] = u"   "_s; // spaces alone count as empty
        // The guard matters only for a row with index 11, the last box, which has no later box to
        // blank.
        if (index + 1 < values.size())
            values[index + 1] = QString(); // a later blank is not reached first
        fill(values);
        button(u"CmdSave"_s)->click();
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, text);
        QCOMPARE(m_t->messages.last().title, title);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Stop);
        // focusWidget() names the child that last received focus inside this window, so the check
        // does not need the window to be the active one.
        QCOMPARE(m_w->focusWidget()->objectName(), boxNames().at(index));
        QCOMPARE(count(u"TableDataParet"_s), 0);
    }

    // Spaces around a text are dropped on the way to the database, while an apostrophe inside it
    // must come back unchanged. The file is read back as ID 1 because it is the first one stored.
    void saveStoresTrimmedTexts()
    {
        QStringList values = sample();
        values[2] = u"  O'Brien  "_s;
        values[0] = u" F-10 "_s;
        fill(values);
        button(u"CmdSave"_s)->click();
        QCOMPARE(m_t->messages.last().text, u"تم تسجيل بيانات هذا المريض بنجاح"_s);
        QCOMPARE(m_t->messages.last().title, u"نجاح الحفظ"_s);
        const auto stored = ruvelle::patientfiles::readFile(m_session->db, 1);
        QVERIFY(stored);
        QCOMPARE(stored->at(2), u"O'Brien"_s);
        QCOMPARE(stored->at(0), u"F-10"_s);
        QCOMPARE(stored->at(8), u"لا يوجد"_s);
        // A newly saved file has no serial number yet; "No" stays null at this point.
        QVERIFY(m_session->db.scalar(u"SELECT \"No\" FROM \"TableDataParet\""_s).isNull());
        QCOMPARE(line(u"TxtNameAgent"_s)->text(), QString()); // cleared for the next file
        QCOMPARE(count(u"Agent"_s), 1);
    }

    // Two files count as the same when name and date agree, whatever the letter case. The last
    // file here repeats every other value and differs only in its date, which is enough for it to
    // be accepted.
    void duplicateRefusedOtherDateAllowed()
    {
        fill(sample());
        button(u"CmdSave"_s)->click();
        QStringList again = sample(u"AHMAD ALI"_s); // letter case ignored
        // The boxes must be filled again, because a successful save clears them for the next file.
        fill(again);
        button(u"CmdSave"_s)->click();
        QCOMPARE(m_t->messages.last().text, u"بيانات هذا المريض مسجله من قبل لا يمكن تسجيل بياناتالمريض أكثر من مرة"_s);
        QCOMPARE(m_t->messages.last().title, u"فشل الحفظ"_s);
        QCOMPARE(line(u"TxtNameAgent"_s)->text(), u"AHMAD ALI"_s); // boxes keep their texts
        QCOMPARE(count(u"TableDataParet"_s), 1);
        fill(sample(u"Ahmad Ali"_s, u"2026/04/01"_s));
        button(u"CmdSave"_s)->click();
        QCOMPARE(count(u"TableDataParet"_s), 2);
        QCOMPARE(count(u"Agent"_s), 1); // one Agent row per name
    }

    // Both files share one Agent row, so it may go only when no file with that name is left. The
    // counts of files and agents run from 2 and 1, to 1 and 1 after the first delete, to 0 and 0
    // after the second.
    void agentRowLeavesWithLastFile()
    {
        fill(sample());
        button(u"CmdSave"_s)->click();
        fill(sample(u"Ahmad Ali"_s, u"2026/04/01"_s));
        button(u"CmdSave"_s)->click();
        QVERIFY(m_w->EditFile(1));
        // The name is locked while a stored file is open, and saving as new is disabled; changes
        // go through CmdEdit instead.
        QVERIFY(line(u"TxtNameAgent"_s)->isReadOnly());
        QVERIFY(!button(u"CmdSave"_s)->isEnabled());
        QVERIFY(button(u"CmdDelet"_s)->isEnabled());
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        button(u"CmdDelet"_s)->click();
        QCOMPARE(m_t->messages.last().text, u"تم حذف بيانات هذا المريض بنجاح"_s);
        QCOMPARE(count(u"TableDataParet"_s), 1);
        QCOMPARE(count(u"Agent"_s), 1);
        QVERIFY(!m_w->isEditMode());
        // A delete takes the window back to New mode, so the second file has to be opened before
        // CmdDelet can be used again.
        QVERIFY(m_w->EditFile(2));
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        button(u"CmdDelet"_s)->click();
        QCOMPARE(count(u"TableDataParet"_s), 0);
        QCOMPARE(count(u"Agent"_s), 0);
    }

    // Answering No leaves both the row and the open file as they were. The last message is the
    // notice that the delete was stopped, which follows the question.
    void deleteAnsweredNo()
    {
        fill(sample());
        button(u"CmdSave"_s)->click();
        QVERIFY(m_w->EditFile(1));
        m_t->messages.scriptAnswers({Message::Answer::No});
        button(u"CmdDelet"_s)->click();
        QCOMPARE(m_t->messages.last().text, u"تم إيقاف عملية حذف بيانات هذا المريض من سجل المرضى"_s);
        QCOMPARE(count(u"TableDataParet"_s), 1);
        QVERIFY(m_w->isEditMode());
    }

    // The same edit is tried twice. After No the database still holds "Saudi" but the box keeps
    // the new text, so the second click can store it, trimmed to "Egyptian", without typing it
    // again.
    void editWritesAndReturnsToNewMode()
    {
        fill(sample());
        button(u"CmdSave"_s)->click();
        QVERIFY(m_w->EditFile(1));
        QCOMPARE(m_session->CurrentFileId, 1);
        line(u"TxtNumberBlock"_s)->setText(u"  Egyptian "_s);
        m_t->messages.scriptAnswers({Message::Answer::No});
        button(u"CmdEdit"_s)->click();
        QCOMPARE(ruvelle::patientfiles::readFile(m_session->db, 1)->at(4), u"Saudi"_s);
        QVERIFY(m_w->isEditMode());
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        button(u"CmdEdit"_s)->click();
        QCOMPARE(m_t->messages.last().text, u"تم حفظ التعديل فى بيانات هذا المريض بنجاح"_s);
        QCOMPARE(ruvelle::patientfiles::readFile(m_session->db, 1)->at(4), u"Egyptian"_s);
        QVERIFY(!m_w->isEditMode());
        QCOMPARE(line(u"TxtNumberBlock"_s)->text(), QString());
    }

    // The file's history: a change saved through the window is listed by
    // the caption beside its box and can be put back.
    void historyListsAChangeAndPutsItBack()
    {
        fill(sample());
        button(u"CmdSave"_s)->click();
        QVERIFY(!button(u"CmdHistory"_s)->isEnabled()); // New mode: no file yet
        QVERIFY(m_w->EditFile(1));
        line(u"TxtNumberBlock"_s)->setText(u"Egyptian"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        button(u"CmdEdit"_s)->click();
        QCOMPARE(ruvelle::patientfiles::readFile(m_session->db, 1)->at(4), u"Egyptian"_s);
        // Saving the edit returned the window to New mode, where the history button is disabled,
        // so the file is opened once more.
        QVERIFY(m_w->EditFile(1));
        QVERIFY(button(u"CmdHistory"_s)->isEnabled());

        bool shown = false;
        // Must be set before CmdHistory is clicked, since the lambda works on the dialog during
        // that click. A failing check inside it leaves only the lambda, not the test; the flag
        // shown, set after the cast succeeds, tells the test that the history window really came
        // up.
        m_w->runModal = [&](QDialog &dialog) {
            auto *history = qobject_cast<platform::FrmHistory *>(&dialog);
            QVERIFY(history);
            shown = true;
            const platform::HistoryEntry first = history->entries().first();
            QCOMPARE(first.table, u"TableDataParet"_s);
            QCOMPARE(first.column, u"NumberBlock"_s);
            QCOMPARE(first.oldValue.toString(), u"Saudi"_s);
            QCOMPARE(first.newValue.toString(), u"Egyptian"_s);
            QCOMPARE(first.changedBy, platform::historyUser());
            // The grid shows the caption beside the box, whereas the entry itself carries the
            // column name "NumberBlock".
            QCOMPARE(history->findChild<QTableWidget *>(u"HistoryGrid"_s)->item(0, 1)->text(), u"الجــنسـيه"_s);
            m_t->messages.scriptAnswers({Message::Answer::Yes});
            history->findChild<QPushButton *>(u"CmdPutBack"_s)->click();
        };
        button(u"CmdHistory"_s)->click();
        QVERIFY(shown);
        QCOMPARE(ruvelle::patientfiles::readFile(m_session->db, 1)->at(4), u"Saudi"_s);
        // Putting a value back must refresh the open window as well as the row; otherwise the box
        // would still read "Egyptian" and a later edit would write it again.
        QCOMPARE(line(u"TxtNumberBlock"_s)->text(), u"Saudi"_s);
        // Kept inside the encrypted file, with the put-back recorded too.
        QCOMPARE(m_session->db.scalar(u"SELECT count(*) FROM \"_history\" WHERE \"action\" = 'U'"_s).toInt(), 2);
    }

    // The row is removed behind the window's back while it is open for editing. The edit then
    // finds nothing to change, reports no success and keeps Edit mode, so the typed texts are not
    // lost.
    void editOfVanishedFileSaysNothing()
    {
        fill(sample());
        button(u"CmdSave"_s)->click();
        QVERIFY(m_w->EditFile(1));
        QVERIFY(m_session->db.exec(u"DELETE FROM \"TableDataParet\""_s));
        const int before = m_t->messages.count();
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        button(u"CmdEdit"_s)->click();
        QCOMPARE(m_t->messages.count(), before + 1); // only the question
        QVERIFY(m_w->isEditMode());
        QVERIFY(!m_w->EditFile(99));
    }

    // TxtPriceMarket accepts digits and the decimal point, TxtTel digits alone: "05a5.1b" becomes
    // "055.1" in the first, while "05.5x" becomes "055" in the second.
    void phoneFilters_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("market-letters") << u"TxtPriceMarket"_s << u"05a5.1b"_s << u"055.1"_s;
        QTest::newRow("tel-point") << u"TxtTel"_s << u"05.5x"_s << u"055"_s;
        QTest::newRow("tel-arabic-letters") << u"TxtTel"_s << u"1ب2"_s << u"12"_s;
    }
    void phoneFilters()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        typeInto(line(box), typed);
        QCOMPARE(line(box)->text(), shown);
    }

    // Ctrl+V and the context menu's paste keep the valid characters of
    // what is pasted, at the cursor, and drop the rest.
    void pasteKeepsValidCharacters_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<QString>("shown");
        // Each case is added once for the keyboard and once for the menu, under names such as
        // "ctrl-v-tel-mixed", because the two routes enter QLineEdit differently and both have to
        // be filtered.
        for (const bool keys : {true, false}) {
            const char *how = keys ? "ctrl-v" : "menu";
            QTest::addRow("%s-market-mixed", how)
                << u"TxtPriceMarket"_s << QString() << u"12ab.3"_s << keys << u"12.3"_s;
            QTest::addRow("%s-tel-mixed", how) << u"TxtTel"_s << QString() << u"12ab.3"_s << keys << u"123"_s;
            // From " 55-12 " the spaces and the hyphen go, leaving "5512", which lands after the
            // existing "05" and gives "055512".
            QTest::addRow("%s-tel-after-text", how) << u"TxtTel"_s << u"05"_s << u" 55-12 "_s << keys << u"055512"_s;
            QTest::addRow("%s-tel-nothing-valid", how) << u"TxtTel"_s << u"7"_s << u"هاتف"_s << keys << u"7"_s;
        }
    }
    void pasteKeepsValidCharacters()
    {
        QFETCH(QString, box);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(bool, byKeys);
        QFETCH(QString, shown);
        QLineEdit *edit = line(box);
        edit->setText(before);
        edit->setCursorPosition(int(before.size()));
        QApplication::clipboard()->setText(pasted);
        // Reading the clipboard back first separates a clipboard that does not work on this
        // platform from a filter that drops too much.
        QCOMPARE(QApplication::clipboard()->text(), pasted);
        if (byKeys)
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        else
            edit->paste(); // what the context menu's entry calls
        QCOMPARE(edit->text(), shown);
        // The cursor must end up behind the inserted characters, not behind the length of the raw
        // text: for "05" plus "5512" that is position 6.
        QCOMPARE(edit->cursorPosition(), int(shown.size()));
    }

    // A filter returns the character to let it through and an empty optional to swallow it.
    // Backspace, character 8, has to pass or typed digits could not be erased; carriage return,
    // character 13, is swallowed.
    void filterFunctions()
    {
        QCOMPARE(ruvelle::FrmDataParts::FilterDecimalKey(u'.'), std::optional<QChar>(u'.'));
        QCOMPARE(ruvelle::FrmDataParts::FilterDigitKey(u'.'), std::nullopt);
        QCOMPARE(ruvelle::FrmDataParts::FilterDigitKey(QChar(8)), std::optional<QChar>(QChar(8)));
        QCOMPARE(ruvelle::FrmDataParts::FilterDecimalKey(QChar(13)), std::nullopt);
    }

    // Return moves on in an order of its own, which is not that of boxNames(): TxtNameAgent leads
    // to TxtTel and then to TxtNamePart. The third step is checked separately, so focus is set by
    // hand before it.
    void enterChains()
    {
        m_w->activateWindow();
        line(u"TxtNameAgent"_s)->setFocus();
        QTest::keyClick(line(u"TxtNameAgent"_s), Qt::Key_Return);
        QCOMPARE(m_w->focusWidget()->objectName(), u"TxtTel"_s);
        QTest::keyClick(line(u"TxtTel"_s), Qt::Key_Return);
        QCOMPARE(m_w->focusWidget()->objectName(), u"TxtNamePart"_s);
        line(u"TxtPriceMarket"_s)->setFocus();
        QTest::keyClick(line(u"TxtPriceMarket"_s), Qt::Key_Return);
        QCOMPARE(m_w->focusWidget()->objectName(), u"TxtPriceAllPart"_s);
    }

    // The focus event is sent straight to each box, so the result does not depend on which window
    // is active. The identity box has to come first: switches collects what was requested, and an
    // entry from TxtAbout would make the isEmpty() check fail.
    void arabicLayoutOnFocusExceptIdentity()
    {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(line(u"TxtPriceAllPart"_s), &in);
        QVERIFY(m_t->keyboard.switches.isEmpty());
        QApplication::sendEvent(m_w->findChild<QPlainTextEdit *>(u"TxtAbout"_s), &in);
        QCOMPARE(m_t->keyboard.switches, QStringList{u"00000401"_s});
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(TestPatientFiles)
#include "tst_patientfiles.moc"

/*
 * Checks the help feature at three levels: the rule that picks a topic from three flags and a tab
 * number, the wording of each text, and the window that displays it. The text tests call helpText
 * directly and compare lines by position, so they need no window. The window tests pass a
 * HelpRequest to FRm_Help, through showOwned or the constructor, and then read its topic, text,
 * owner and geometry. Each window test makes its own TestServices, which has to outlive the window
 * that uses it.
 */
#include "clinic/reports/frm_help.h"
#include "clinic/reports/frm_lab.h"
#include "clinic/reports/helptexts.h"
#include "platform/forms/twips.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

using namespace Qt::StringLiterals;
using clinic::help::HelpRequest;
using clinic::help::HelpTopic;
namespace tw = platform::twips;

class TestFrmHelp : public QObject {
    Q_OBJECT

private:
    // Splits on CR LF and keeps empty parts, so blank lines count and a text that ends with a line
    // break yields one extra empty entry: "a\r\nb\r\n" gives three entries. The line counts in the
    // tests include that entry.
    static QStringList lines(HelpTopic topic, const clinic::help::Contact &contact = {})
    {
        return clinic::help::helpText(topic, contact).split(u"\r\n"_s);
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void topicByFlagsThenTab_data()
    {
        QTest::addColumn<bool>("laboratory");
        QTest::addColumn<bool>("appointments");
        QTest::addColumn<bool>("general");
        QTest::addColumn<int>("tab");
        QTest::addColumn<HelpTopic>("topic");
        // Tab 9 alone would give Medicine, so with all three flags set this row proves that the
        // laboratory flag is looked at before the other flags and the tab.
        QTest::newRow("laboratory-wins-over-appointments") << true << true << true << 9 << HelpTopic::Laboratory;
        QTest::newRow("appointments-over-general") << false << true << true << 9 << HelpTopic::Appointments;
        QTest::newRow("general-over-tab") << false << false << true << 10 << HelpTopic::General;
        QTest::newRow("tab-8") << false << false << false << 8 << HelpTopic::FinalDiagnosis;
        QTest::newRow("tab-9") << false << false << false << 9 << HelpTopic::Medicine;
        QTest::newRow("tab-10") << false << false << false << 10 << HelpTopic::Complaint;
        // Tabs without a help text of their own give None. Tab 7 sits just below the first tab
        // that has one.
        QTest::newRow("tab-0") << false << false << false << 0 << HelpTopic::None;
        QTest::newRow("tab-7") << false << false << false << 7 << HelpTopic::None;
    }
    void topicByFlagsThenTab()
    {
        QFETCH(bool, laboratory);
        QFETCH(bool, appointments);
        QFETCH(bool, general);
        QFETCH(int, tab);
        QFETCH(HelpTopic, topic);
        // The three flags are neighbouring bools filled by position, so swapping two of them would
        // still compile; the precedence rows above would catch it.
        QCOMPARE(clinic::help::chooseTopic(HelpRequest{laboratory, appointments, general, tab}), topic);
    }

    void laboratoryText()
    {
        const QStringList l = lines(HelpTopic::Laboratory);
        QCOMPARE(l.at(0), u"يمكنك تسجيل التحليل المطلوب الخاص بهذه الزيارة الخاصة بدورها بهذا المريض"_s);
        QCOMPARE(l.at(1), u" في حقل Test بشكل مباشر ."_s);
        // indexOf compares whole lines, so the leading and trailing spaces are part of the match.
        // With the heading at 4 and its rule at 5, a size of 9 leaves exactly three entries after
        // the rule.
        const qsizetype heading = l.indexOf(u" عملية البحث في القائمة المنبثقة "_s);
        QCOMPARE(heading, 4);
        QCOMPARE(l.at(heading + 1), u"==============================="_s);
        QCOMPARE(l.size(), heading + 5);
    }

    void appointmentText()
    {
        const QStringList l = lines(HelpTopic::Appointments);
        QCOMPARE(l.at(0), u" برنامج المواعيد :"_s);
        QCOMPARE(l.at(1), QString(31, u'='));
        // Checked before the next line uses the position: a missing line gives -1, and -1 + 1
        // would silently compare the first line instead.
        QVERIFY(l.contains(u" لا يمكن تسجيل موعد واحد لمريضين معاً !! "_s));
        QCOMPARE(l.at(l.indexOf(u" لا يمكن تسجيل موعد واحد لمريضين معاً !! "_s) + 1), u"     "_s);
        const qsizetype heading = l.indexOf(u" عملية البحث في القائمة المنبثقة "_s);
        QVERIFY(heading > 0);
        QCOMPARE(l.at(heading + 1), QString(31, u'='));
        // Two lines, then two runs of lines without breaks.
        QCOMPARE(l.size(), heading + 6);
    }

    void generalTextWithTheInstallationsContact()
    {
        const QStringList l = lines(HelpTopic::General, {u"+963 11 5550101"_s, u"designer@example.org"_s});
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the list at its commas into several macro arguments.
        QCOMPARE(l.mid(0, 4), (QStringList{u"Kalvaro "_s, QString(20, u'='), QString(), QString()}));
        const qsizetype such = l.indexOf(u" مثل "_s);
        QVERIFY(such > 0);
        QCOMPARE(l.at(such + 1), QString(11, u'='));
        QCOMPARE(l.at(such + 2), QString());
        int points = 0;
        // Each point takes two entries, the dashed line and a blank one, hence the step of 2. The
        // first points stand at such + 3 and such + 5, the ninth at such + 19, and the walk ends
        // at the first entry without a dash.
        for (qsizetype i = such + 3; i < l.size() && l.at(i).startsWith(u'-'); i += 2) {
            ++points;
            QCOMPARE(l.at(i + 1), QString());
        }
        QCOMPARE(points, 9);
        // The star lines end in a space, which the exact match needs. The contact block is two
        // star lines, a blank, telephone, e-mail and two more star lines; mid() without a length
        // runs to the end, so it also proves that nothing follows.
        const QString stars = QString(58, u'*') + u' ';
        const qsizetype first = l.indexOf(stars);
        QCOMPARE(l.at(first + 1), stars);
        QCOMPARE(l.at(first + 2), QString());
        QVERIFY(l.at(first + 3).contains(u"+963 11 5550101"_s));
        QVERIFY(l.at(first + 4).contains(u"designer@example.org"_s));
        QCOMPARE(l.mid(first + 5), (QStringList{stars, stars}));
    }

    void medicineText()
    {
        const QString text = clinic::help::helpText(HelpTopic::Medicine, {u"0944"_s, {}});
        QVERIFY(text.endsWith(QString(33, u'=') + u"\r\n"_s));
        const QStringList l = text.split(u"\r\n"_s);
        QCOMPARE(l.at(0), u"لإضافة او البحث عن اسم دواء"_s);
        QCOMPARE(l.at(1), QString(28, u'*'));
        const qsizetype del = l.indexOf(u"لحذف سطر في الشبكة "_s);
        // A section is closed by a rule of 33 equals signs just before the next heading, and the
        // heading itself is underlined with 28 stars.
        QCOMPARE(l.at(del - 1), QString(33, u'='));
        QCOMPARE(l.at(del + 1), QString(28, u'*'));
        const qsizetype more = l.indexOf(u"لمزيد من المعلومات اتصل بمصمم البرنامج"_s);
        QCOMPARE(l.at(more - 1), QString(33, u'='));
        QVERIFY(l.at(more + 1).contains(u"0944"_s));
        // Only the presence of a line for each step is checked, not the order of the steps.
        for (const QString &step : {u"1-"_s, u"2-"_s, u"3-"_s, u"4-"_s})
            QVERIFY(std::any_of(l.begin(), l.end(), [&](const QString &s) { return s.startsWith(step); }));
    }

    void complaintAndDiagnosisShareTheTemplate()
    {
        const QString complaint = clinic::help::helpText(HelpTopic::Complaint, {});
        const QString diagnosis = clinic::help::helpText(HelpTopic::FinalDiagnosis, {});
        const QString last = u" اما اذا اردت ان تكون الاسطر الى جانب بعض فدع خانة التحقيق فارغة \r\n"_s;
        QVERIFY(complaint.endsWith(last));
        QVERIFY(diagnosis.endsWith(last));
        // Six lines, plus the empty entry after the closing line break.
        QCOMPARE(complaint.split(u"\r\n"_s).size(), 7);
        // Each text must name its own field and not the other one, which would fail if the shared
        // template were filled with the wrong name.
        QVERIFY(complaint.contains(u"الشكاية"_s) && !complaint.contains(u"التشخيص النهائي"_s));
        QVERIFY(diagnosis.contains(u"التشخيص النهائي"_s) && !diagnosis.contains(u"الشكاية"_s));
    }

    void windowShowsTheChosenTextReadOnlyAndRightAligned()
    {
        platform::testing::TestServices t;
        t.settings.setValue(clinic::Frm_Lab::kContactSection, clinic::Frm_Lab::kTelephoneKey, u"0933 000 111"_s);
        // Declared after the services, so it is destroyed first and takes a window still waiting
        // for deletion with it while the services exist.
        QWidget owner;
        auto *help = clinic::FRm_Help::showOwned(t.services(), HelpRequest{false, false, true, 9}, &owner);
        QCOMPARE(help->parentWidget(), &owner);
        QVERIFY(!help->isModal());
        QVERIFY(help->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(help->windowTitle(), u"Help"_s);
        QCOMPARE(help->topic(), HelpTopic::General);
        auto *rtb = help->findChild<QTextEdit *>(u"RTB"_s);
        QVERIFY(rtb->isReadOnly());
        // The text box gives its paragraphs back separated by a plain \n, not by the CR LF of the
        // help text.
        QVERIFY(rtb->toPlainText().startsWith(u"Kalvaro \n"_s));
        QVERIFY(rtb->toPlainText().contains(u"0933 000 111"_s));
        // Alignment belongs to each paragraph, so all blocks are visited. Under a right-to-left
        // layout a plain AlignRight is mirrored to the left; AlignAbsolute stops that.
        for (QTextBlock b = rtb->document()->begin(); b.isValid(); b = b.next())
            QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
        help->close();
    }

    // F1, the menu and the help buttons share one window, raised each time
    // with the text asked for.
    void askingAgainRaisesTheOneWindow()
    {
        platform::testing::TestServices t;
        QWidget owner;
        QWidget book;
        auto *first = clinic::FRm_Help::showOwned(t.services(), HelpRequest{false, false, true, 9}, &owner);
        auto *again = clinic::FRm_Help::showOwned(t.services(), HelpRequest{false, false, true, 9}, &owner);
        QCOMPARE(again, first);
        // Counts visible help windows only, so one that is closed but not yet deleted does not
        // count.
        const auto openWindows = [] {
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                n += qobject_cast<clinic::FRm_Help *>(w) && w->isVisible() ? 1 : 0;
            return n;
        };
        QCOMPARE(openWindows(), 1);
        auto *lab = clinic::FRm_Help::showOwned(t.services(), HelpRequest{true, false, false, 9}, &owner);
        QCOMPARE(lab, first);
        QCOMPARE(lab->topic(), HelpTopic::Laboratory);
        // Asked from another window, the help follows that window.
        QPointer<clinic::FRm_Help> old = first;
        // A different owner gets a new window, and the old one goes away later through the event
        // loop. That is why its deletion is awaited through the QPointer, and why first must not
        // be used from here on.
        auto *fromBook = clinic::FRm_Help::showOwned(t.services(), HelpRequest{false, true, false, 9}, &book);
        QCOMPARE(fromBook->parentWidget(), &book);
        QCOMPARE(fromBook->topic(), HelpTopic::Appointments);
        QTRY_VERIFY(!old);
        QCOMPARE(openWindows(), 1);
        fromBook->close();
    }

    void tabZeroOpensEmpty()
    {
        platform::testing::TestServices t;
        // The window lives on the stack, so it is not closed here: closing a window that has
        // WA_DeleteOnClose set is only allowed for one made with new.
        clinic::FRm_Help help(t.services(), HelpRequest{false, false, false, 0}, nullptr);
        QCOMPARE(help.topic(), HelpTopic::None);
        QCOMPARE(help.text(), QString());
    }

    void resizingPlacesTheFrameAndTheBox()
    {
        platform::testing::TestServices t;
        // The laboratory flag settles the topic, so the tab of -1 plays no part.
        clinic::FRm_Help help(t.services(), HelpRequest{true, false, false, -1}, nullptr);
        help.show();
        help.resize(tw::toPixelsX(9000), tw::toPixelsY(6000));
        // Lets pending resize events reach the window before the geometry is read.
        QCoreApplication::processEvents();
        auto *frame = help.findChild<QFrame *>(u"Picture1"_s);
        auto *rtb = help.findChild<QTextEdit *>(u"RTB"_s);
        // Expected places are in twips, 1440 to the inch. The frame is 200 narrower and 600 lower
        // in height than the 9000 by 6000 window; the box leaves 15 on both sides of the frame but
        // takes only 15 off its height.
        QCOMPARE(frame->geometry(),
                 QRect(tw::toPixelsX(15), tw::toPixelsY(100), tw::toPixelsX(8800), tw::toPixelsY(5400)));
        QCOMPARE(rtb->geometry().topLeft(), QPoint(tw::toPixelsX(15), tw::toPixelsY(15)));
        QCOMPARE(rtb->width(), frame->width() - tw::toPixelsX(30));
        QCOMPARE(rtb->height(), frame->height() - tw::toPixelsY(15));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestFrmHelp)
#include "tst_frmhelp.moc"

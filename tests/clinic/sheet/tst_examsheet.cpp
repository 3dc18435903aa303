#include "sheetfixture.h"

#include "clinic/records/sheet/phraselists.h"
#include "clinic/records/sheet/phrasepopup.h"
#include "clinic/records/sheet/prescriptionpane.h"
#include "clinic/records/sheet/sheetfields.h"
#include "clinic/records/sheet/sheetgrid.h"
#include "platform/forms/dates.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using clinic::sheet::FieldKind;

class TestExamSheet : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SheetFixture> m_f;

    clinic::ExamSheet *sheet() { return m_f->sheet.get(); }
    template <typename T>
    T *control(const QString &name)
    {
        T *w = sheet()->findChild<T *>(name);
        if (!w)
            w = sheet()->window()->findChild<T *>(name);
        return w;
    }
    static void type(QWidget *w, const QString &text)
    {
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void showTab(int index)
    {
        QTabBar *bar = sheet()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QCOMPARE(sheet()->currentIndex(), index);
    }
    void showSheet()
    {
        sheet()->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
    }

private slots:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }
    void init()
    {
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_f = std::make_unique<SheetFixture>();
        QVERIFY(m_f->open());
    }
    void cleanup() { m_f.reset(); }

    void elevenTabsWithTheirFieldsAndTab10Showing()
    {
        m_f->makeSheet();
        const QStringList captions{
            u"الفحص السريري"_s, u"الجهاز القلبي والدوراني"_s, u"الجهاز التنفسي"_s, u"البطن وجهاز الهضم"_s,
            u"الجهاز العصبي و الحركي"_s, u"الجهاز البولي التناسلي"_s, u"   النسائية    "_s, u"الاستقصاءات"_s,
            u"التشخيص النهائي"_s, u"المعالجة"_s, u"  الشكاية و القصة المرضية"_s};
        QCOMPARE(sheet()->objectName(), u"SSTab1"_s);
        QCOMPARE(sheet()->count(), 11);
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(sheet()->tabText(i), captions.at(i));
        QCOMPARE(sheet()->currentIndex(), 10);

        const auto fields = clinic::sheet::allFields();
        QCOMPARE(fields.size(), 15 + 7 + 9 + 12 + 10 + 6 + 21 + 7 + 1 + 1);
        for (const auto &f : fields) {
            QWidget *w = control<QWidget>(f.control);
            QVERIFY2(w, qPrintable(f.control));
            if (f.kind == FieldKind::Choice || f.kind == FieldKind::RedChoice) {
                auto *combo = qobject_cast<QComboBox *>(w);
                QVERIFY(combo && combo->isEditable());
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                QCOMPARE(items, f.choices);
            } else if (f.kind == FieldKind::LongText) {
                QVERIFY2(qobject_cast<QPlainTextEdit *>(w), qPrintable(f.control));
            } else {
                QVERIFY2(qobject_cast<QLineEdit *>(w), qPrintable(f.control));
            }
        }
        for (int i = 4; i <= 11; ++i)
            QVERIFY(control<QToolButton>(u"Com3(%1)"_s.arg(i)));
        QVERIFY(control<QPushButton>(u"Command2"_s));
        QVERIFY(control<QLineEdit>(u"Txt_Id_M"_s));
        QVERIFY(control<QToolBar>(u"Toolbar3(0)"_s));
        QVERIFY(control<QToolBar>(u"Toolbar3(1)"_s));
    }

    void choiceValueOutsideTheListIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("where");
        QTest::newRow("visit") << u"Cmb_الحالة_العامة"_s << u"tab_visit"_s << u"5"_s << u"idkey = 1"_s;
        QTest::newRow("visit-detail") << u"Cmb_اللسان"_s << u"tab_visit1"_s << u"35"_s << u"id_m = 1"_s;
        QTest::newRow("patient") << u"Cmb_زمرة_دم_الزوج"_s << u"tab_person"_s << u"Z_D_Zoj"_s << u"id = 1"_s;
    }
    void choiceValueOutsideTheListIsStoredAsTyped()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, where);
        m_f->makeSheet();
        auto *combo = control<QComboBox>(name);
        QVERIFY(combo);
        // A first letter that begins a choice must not be completed into it.
        const QString typed = combo->itemText(0).left(1) + u" خاص'%"_s;
        const int choices = combo->count();
        type(combo->lineEdit(), typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->count(), choices); // Enter adds nothing to the list
        QVERIFY(m_f->person.requery()); // stores all three sources' edits on the way
        QCOMPARE(m_f->stored(table, column, where), typed);
        QCOMPARE(combo->currentText(), typed);
        QCOMPARE(combo->findText(typed), -1);
    }

    void historySharedByVisitsExaminationPerVisit()
    {
        QVERIFY(m_f->addSecondVisit());
        m_f->makeSheet();
        auto *history = control<QLineEdit>(u"Txt_بدء_الطمث"_s);
        auto *exam = control<QLineEdit>(u"Txt_الثديان"_s);
        type(history, u"13"_s);
        type(exam, u"طبيعي"_s);
        QVERIFY(m_f->visit.moveNext());
        QCOMPARE(m_f->visit.value(u"idkey"_s).toInt(), 2);
        QCOMPARE(history->text(), u"13"_s);
        QCOMPARE(exam->text(), QString());
        type(exam, u"كتلة"_s);
        QVERIFY(m_f->visit.moveFirst());
        QCOMPARE(exam->text(), u"طبيعي"_s);
        QVERIFY(m_f->person.requery());
        QCOMPARE(m_f->stored(u"tab_person"_s, u"Bd_Tamth"_s, u"id = 1"_s), u"13"_s);
        QCOMPARE(m_f->stored(u"tab_visit1"_s, u"63"_s, u"id_m = 1"_s), u"طبيعي"_s);
        QCOMPARE(m_f->stored(u"tab_visit1"_s, u"63"_s, u"id_m = 2"_s), u"كتلة"_s);
    }

    void typingStopsAt254Characters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tab");
        QTest::newRow("complaint") << u"Txt_الشكاية"_s << 10;
        QTest::newRow("general-other") << u"Txt_اخرى_فحص_سريري"_s << 0;
        QTest::newRow("laboratory-remarks") << u"Txt_TAHlel"_s << 7;
        QTest::newRow("final-diagnosis") << u"Txt_ملاحظات_الطبيب"_s << 8;
    }
    void typingStopsAt254Characters()
    {
        QFETCH(QString, name);
        QFETCH(int, tab);
        m_f->makeSheet();
        sheet()->setCurrentIndex(tab);
        auto *box = control<QPlainTextEdit>(name);
        QVERIFY(box);
        box->setPlainText(QString(253, u'س'));
        box->moveCursor(QTextCursor::End);
        type(box, u"ب"_s);
        QCOMPARE(box->toPlainText().size(), 254);
        type(box, u"ج"_s);
        QCOMPARE(box->toPlainText().size(), 254);
        QVERIFY(box->toPlainText().endsWith(u"ب"_s));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->toPlainText().size(), 253);
        type(box, u"د"_s);
        QCOMPARE(box->toPlainText().size(), 254);
    }

    void treatmentTabPurgesDotRows()
    {
        QVERIFY_EXEC(m_f->db, u"INSERT INTO Tab_Medicine_Per (id_m, N_D) VALUES (1, '.'), (1, 'a.b'), (1, ' '), (7, '.')"_s);
        m_f->makeSheet();
        showSheet();
        auto *enter = control<QPushButton>(u"CMd_Enter"_s);
        QVERIFY(!enter->isDefault());
        showTab(9);
        QVERIFY(enter->isDefault());
        QCOMPARE(m_f->db.scalar(u"SELECT group_concat(N_D, '|') FROM Tab_Medicine_Per ORDER BY rowid"_s).toString(),
                 u"a.b| "_s);
        QCOMPARE(m_f->medicine.rowCount(), 2);
        showTab(0);
        QVERIFY(!enter->isDefault());
    }

    // Each tab at the height the sheet gets on a 1366x768 screen: every
    // caption shown whole, nothing squeezed below its smallest size.
    void everyTabFitsWithoutClippedCaptions()
    {
        m_f->makeSheet();
        showSheet();
        const QString shots = qEnvironmentVariable("SHEET_SHOTS");
        for (int i = 0; i < sheet()->count(); ++i) {
            sheet()->setCurrentIndex(i);
            QWidget *page = sheet()->widget(i);
            QVERIFY2(page->minimumSizeHint().height() <= page->height(),
                     qPrintable(u"tab %1 needs %2 px, has %3"_s.arg(i).arg(page->minimumSizeHint().height()).arg(page->height())));
            QVERIFY2(page->minimumSizeHint().width() <= page->width(), qPrintable(u"tab %1 too wide"_s.arg(i)));
            for (QLabel *label : page->findChildren<QLabel *>()) {
                if (label->isVisible())
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            }
            if (!shots.isEmpty())
                QVERIFY(sheet()->grab().save(QDir(shots).filePath(u"sheet-tab%1.png"_s.arg(i))));
        }
    }
};

QTEST_MAIN(TestExamSheet)
#include "tst_examsheet.moc"

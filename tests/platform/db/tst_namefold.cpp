// The folding names are compared by, case by case, and the same folding as
// the SQL function of the engine the tests run on.
#include "platform/db/database.h"
#include "platform/db/namefold.h"
#include "platform/db/sqldialect.h"
#include "platform/testing/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::foldForMatch;

class TestNameFold : public QObject {
    Q_OBJECT

private slots:
    void folds_data();
    void folds();
    void foldingTwiceChangesNothing_data() { folds_data(); }
    void foldingTwiceChangesNothing();
    void differentNamesStayDifferent_data();
    void differentNamesStayDifferent();
    void engineFunctionFoldsTheSame_data() { folds_data(); }
    void engineFunctionFoldsTheSame();
    void engineFunctionKeepsNull();
};

void TestNameFold::folds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folded");
    // Alef with hamza above, below, madda, wasla; hamza and madda written as
    // combining marks after a bare alef.
    QTest::newRow("hamza above") << u"أحمد"_s << u"احمد"_s;
    QTest::newRow("hamza below") << u"إبراهيم"_s << u"ابراهيم"_s;
    QTest::newRow("madda") << u"آمنة"_s << u"امنه"_s;
    QTest::newRow("wasla") << u"ٱلحسن"_s << u"الحسن"_s;
    QTest::newRow("combining hamza") << u"ا\u0654حمد"_s << u"احمد"_s;
    QTest::newRow("combining madda") << u"ا\u0653منة"_s << u"امنه"_s;
    // Taa marbuta and haa at the end.
    QTest::newRow("taa marbuta") << u"فاطمة"_s << u"فاطمه"_s;
    QTest::newRow("haa") << u"فاطمه"_s << u"فاطمه"_s;
    QTest::newRow("taa marbuta mid-name") << u"فاطمة الزهراء"_s << u"فاطمه الزهراء"_s;
    // Alef maqsura and yaa.
    QTest::newRow("alef maqsura") << u"مصطفى"_s << u"مصطفي"_s;
    QTest::newRow("yaa") << u"مصطفي"_s << u"مصطفي"_s;
    // Hamza on waw and on yaa, and the lone hamza.
    QTest::newRow("hamza on waw") << u"مؤمن"_s << u"مومن"_s;
    QTest::newRow("lone hamza inside") << u"سموءل"_s << u"سموءل"_s;
    QTest::newRow("hamza on yaa") << u"عائشة"_s << u"عايشه"_s;
    QTest::newRow("hamza on yaa at the end") << u"هانئ"_s << u"هاني"_s;
    QTest::newRow("lone hamza at the end") << u"علاء"_s << u"علاء"_s;
    QTest::newRow("lone hamza before a blank") << u"دعاء محمد"_s << u"دعاء محمد"_s;
    // Vowel marks, shadda, sukun, tanween, superscript alef; the tatweel.
    QTest::newRow("fatha kasra damma") << u"مُحَمِّد"_s << u"محمد"_s;
    QTest::newRow("shadda sukun") << u"محمّد مْ"_s << u"محمد م"_s;
    QTest::newRow("tanween") << u"دعاءً"_s << u"دعاء"_s;
    QTest::newRow("superscript alef") << u"رحمٰن"_s << u"رحمن"_s;
    QTest::newRow("tatweel") << u"محـــمد"_s << u"محمد"_s;
    // Persian-shaped letters pasted from another program.
    QTest::newRow("Persian kaf") << u"کريم"_s << u"كريم"_s;
    QTest::newRow("Persian yeh") << u"علی"_s << u"علي"_s;
    QTest::newRow("heh with yeh above") << u"ۀ"_s << u"ه"_s;
    // Digits.
    QTest::newRow("Arabic-Indic digits") << u"٠١٢٣٤٥٦٧٨٩"_s << u"0123456789"_s;
    QTest::newRow("Persian digits") << u"۰۱۲۳۴۵۶۷۸۹"_s << u"0123456789"_s;
    // Latin letter case.
    QTest::newRow("Latin capitals") << u"Ahmad ALI"_s << u"ahmad ali"_s;
    QTest::newRow("Latin-1 capitals") << u"ÉLODIE Ünal"_s << u"élodie ünal"_s;
    QTest::newRow("times sign is no letter") << u"2×3"_s << u"2×3"_s;
    // The normal form NFKC: composed and decomposed Latin letters, the
    // presentation forms and ligatures of text taken from documents,
    // full-width letters and the no-break space.
    QTest::newRow("decomposed accent") << u"Jose\u0301"_s << u"josé"_s;
    QTest::newRow("presentation forms") << u"\uFEE3\uFEA4\uFEE4\uFEAA"_s << u"محمد"_s;
    QTest::newRow("lam-alef ligature") << u"\uFEFB"_s << u"لا"_s;
    QTest::newRow("full-width") << u"ＡＢＣ１"_s << u"abc1"_s;
    QTest::newRow("no-break space") << u"محمد\u00A0علي"_s << u"محمد علي"_s;
    // Invisible marks pasted with the text.
    QTest::newRow("direction marks") << u"\u200Fمحمد\u200E \u061Cعلي"_s << u"محمد علي"_s;
    QTest::newRow("joiners") << u"مح\u200Cمد\u200D"_s << u"محمد"_s;
    // Plain text stays plain: pattern characters, quotes, blanks, punctuation.
    QTest::newRow("pattern characters") << u"50% a_b \\ *"_s << u"50% a_b \\ *"_s;
    QTest::newRow("quotes") << u"O'Neil \"x\""_s << u"o'neil \"x\""_s;
    QTest::newRow("blanks kept") << u"  محمد  علي "_s << u"  محمد  علي "_s;
    QTest::newRow("full-text words") << u"NEAR AND OR NOT"_s << u"near and or not"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestNameFold::folds()
{
    QFETCH(QString, typed);
    QFETCH(QString, folded);
    QCOMPARE(foldForMatch(typed), folded);
}

void TestNameFold::foldingTwiceChangesNothing()
{
    QFETCH(QString, folded);
    QCOMPARE(foldForMatch(folded), folded);
}

void TestNameFold::differentNamesStayDifferent_data()
{
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::newRow("Ola, Alaa") << u"علا"_s << u"علاء"_s;
    QTest::newRow("kaf, qaf") << u"كريم"_s << u"قريم"_s;
    QTest::newRow("haa, taa") << u"فاطمه"_s << u"فاطمت"_s;
    QTest::newRow("waw, alef") << u"مومن"_s << u"مامن"_s;
    QTest::newRow("one, seven") << u"1"_s << u"7"_s;
    QTest::newRow("accent kept") << u"jose"_s << u"josé"_s;
}

void TestNameFold::differentNamesStayDifferent()
{
    QFETCH(QString, one);
    QFETCH(QString, other);
    QVERIFY(foldForMatch(one) != foldForMatch(other));
}

void TestNameFold::engineFunctionFoldsTheSame()
{
    QFETCH(QString, typed);
    QFETCH(QString, folded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    platform::testing::FreshDatabase fresh(dir.path());
    QVERIFY_FRESH(fresh);
    platform::Database db;
    platform::DbError e;
    QVERIFY2(db.open(fresh.location(), platform::Database::Options::creating(), &e), qPrintable(e.message));
    if (db.dialect().isServer())
        QVERIFY2(db.exec(platform::foldFunctionPostgres(), {}, &e), qPrintable(e.message));
    const QVariant v = db.scalar(u"SELECT fold_name(?)"_s, {typed.isNull() ? u""_s : typed}, &e);
    QVERIFY2(!e, qPrintable(e.message));
    QCOMPARE(v.toString(), folded);
}

void TestNameFold::engineFunctionKeepsNull()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    platform::testing::FreshDatabase fresh(dir.path());
    QVERIFY_FRESH(fresh);
    platform::Database db;
    platform::DbError e;
    QVERIFY2(db.open(fresh.location(), platform::Database::Options::creating(), &e), qPrintable(e.message));
    if (db.dialect().isServer())
        QVERIFY2(db.exec(platform::foldFunctionPostgres(), {}, &e), qPrintable(e.message));
    const QVariant v = db.scalar(u"SELECT fold_name(NULL)"_s, {}, &e);
    QVERIFY2(!e, qPrintable(e.message));
    QVERIFY(v.isNull());
}

QTEST_GUILESS_MAIN(TestNameFold)
#include "tst_namefold.moc"

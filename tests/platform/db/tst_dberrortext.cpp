/*
 * Checks how a database error is put into words for an Arabic reader: a sentence chosen by the
 * error's kind, and under it the engine's own text, wrapped in left-to-right marks.
 * dbErrorDetail() shows the engine's text whenever there is any, while dbErrorText() drops it for
 * kinds whose sentence already says enough. The data rows carry the kind as an int, and the tests
 * cast it back.
 */
#include "platform/db/dberrortext.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Kind = platform::DbError::Kind;

namespace {

// The left-to-right mark, an invisible character with a strong direction. Without one at the end,
// a closing full stop or bracket in a right-to-left paragraph would take the paragraph's direction
// and jump to the wrong side.
const QChar kLrm(0x200E);

// One Arabic letter is enough. Asking for the script leaves out spaces, digits and punctuation
// shared between scripts, so these alone do not pass.
bool hasArabic(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic)
            return true;
    return false;
}

} // namespace

class TestDbErrorText : public QObject {
    Q_OBJECT
private slots:
    void everyKindHasAnArabicSentence_data()
    {
        QTest::addColumn<int>("kind");
        // The list is written by hand, so a kind added to the enum is tested only once it is also
        // named here. The number serves as the row's name and tells which kind failed.
        for (Kind k : {Kind::MissingFile, Kind::NotADatabase, Kind::LegacyFormat, Kind::MissingTable,
                       Kind::UniqueViolation, Kind::Constraint, Kind::InvalidValue, Kind::Busy, Kind::ReadOnly,
                       Kind::NewerVersion, Kind::RowGone, Kind::EditConflict, Kind::Other})
            QTest::newRow(qPrintable(QString::number(int(k)))) << int(k);
    }
    void everyKindHasAnArabicSentence()
    {
        QFETCH(int, kind);
        const QString sentence = platform::dbErrorSentence(Kind(kind));
        QVERIFY(hasArabic(sentence));
        // A line break separates the sentence from the engine's text, so one inside the sentence
        // would upset the split into two lines in the next test.
        QVERIFY(!sentence.contains(u'\n'));
    }

    void engineTextOnItsOwnLeftToRightLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("engine");
        QTest::newRow("not a database") << int(Kind::NotADatabase) << u"file is not a database"_s;
        QTest::newRow("missing table") << int(Kind::MissingTable) << u"no such table: TableDataParet"_s;
        QTest::newRow("cannot open") << int(Kind::ReadOnly) << u"Unable to open database file"_s;
        QTest::newRow("trailing full stop") << int(Kind::Other) << u"disk I/O error."_s;
    }
    void engineTextOnItsOwnLeftToRightLine()
    {
        QFETCH(int, kind);
        QFETCH(QString, engine);
        const QStringList lines = platform::dbErrorDetail(platform::DbError::make(Kind(kind), engine)).split(u'\n');
        // The size is checked first, because at(1) on a shorter list would abort the run instead
        // of failing the test.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), platform::dbErrorSentence(Kind(kind)));
        QCOMPARE(lines.at(1), kLrm + engine + kLrm);
    }

    // The engine's words stay only where they add to the Arabic sentence.
    void engineLineOnlyWhereItAddsSomething_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("kept");
        // The same kind keeps its engine text in dbErrorDetail() above. Here the row expects it to
        // be dropped, which is the difference between the two functions.
        QTest::newRow("read-only") << int(Kind::ReadOnly)
                                   << u"attempt to write a readonly database Unable to execute statement"_s << false;
        QTest::newRow("wrong-key") << int(Kind::NotADatabase)
                                   << u"The password is wrong, or the file is not an encrypted database."_s << false;
        QTest::newRow("missing-file") << int(Kind::MissingFile) << u"Could not find file '/x/Data.mdb'."_s << false;
        QTest::newRow("busy") << int(Kind::Busy) << u"database is locked"_s << false;
        // The text names the table, which a sentence chosen by kind alone cannot do, so it is
        // kept.
        QTest::newRow("missing-table") << int(Kind::MissingTable) << u"no such table: TableDataParet"_s << true;
        QTest::newRow("other") << int(Kind::Other) << u"disk I/O error"_s << true;
    }
    void engineLineOnlyWhereItAddsSomething()
    {
        QFETCH(int, kind);
        QFETCH(QString, engine);
        QFETCH(bool, kept);
        const auto error = platform::DbError::make(Kind(kind), engine);
        const QString sentence = platform::dbErrorSentence(Kind(kind));
        QCOMPARE(platform::engineDetailLine(error), kept ? kLrm + engine + kLrm : QString());
        // When the engine line is dropped, the line break before it has to go as well, and the
        // result is exactly the sentence.
        QCOMPARE(platform::dbErrorText(error), kept ? sentence + u'\n' + kLrm + engine + kLrm : sentence);
        QVERIFY(platform::dbErrorText({}).isEmpty());
    }

    void detailEdges()
    {
        // A default error stands for no error and gives no text at all, not even the sentence for
        // Kind::Other.
        QVERIFY(platform::dbErrorDetail({}).isEmpty());
        // No engine text: the sentence alone.
        QCOMPARE(platform::dbErrorDetail(platform::DbError::make(Kind::Busy, u"  "_s)),
                 platform::dbErrorSentence(Kind::Busy));
        // Each line of a longer text is marked; empty lines stay empty.
        QCOMPARE(platform::leftToRightLines(u"first\n\n(second)"_s),
                 kLrm + u"first"_s + kLrm + u"\n\n"_s + kLrm + u"(second)"_s + kLrm);
    }
};

QTEST_GUILESS_MAIN(TestDbErrorText)
#include "tst_dberrortext.moc"

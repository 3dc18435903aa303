/*
 * Points record sources at the lab test tables, searches the catalogue by prefix and judges a
 * result against its normal range. For a judgement, the result and the range text get the same
 * digit clean-up, are matched whole against strict patterns and then compared as doubles. Text
 * that fits no pattern gives no value and ends as Unknown. markedResult builds the printed text on
 * that same judgement.
 */
#include "clinic/store/labrequests.h"

#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/dates.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace clinic::lab {

namespace {

// Puts a backslash before the LIKE wildcards and before the backslash itself, so "5%_a" becomes
// "5\%\_a". The query must name the same character in its ESCAPE clause.
QString likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

// Latin digits and a point for the decimal separator, whatever was typed.
QString normalisedNumberText(const QString &text)
{
    QString out = platform::dates::withLatinDigits(text.trimmed());
    out.replace(u'\u066B', u'.'); // Arabic decimal separator
    return out;
}

std::optional<double> number(const QString &text)
{
    // Anchored at both ends: "5 mg" and "1e3" are refused, while "5." and "-.5" pass.
    static const QRegularExpression plain(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
    const QString t = normalisedNumberText(text);
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// An empty bound leaves that side unchecked; its inclusive flag then has no effect.
struct Range {
    std::optional<double> low;
    std::optional<double> high;
    bool lowInclusive = true;
    bool highInclusive = true;
};

std::optional<Range> range(const QString &normal)
{
    static const QString num = u"(\\d+(?:\\.\\d*)?|\\.\\d+)"_s;
    static const QRegularExpression between(u"^"_s + num + u"\\s*[-\u2013\u2014]\\s*"_s + num + u"$"_s);
    static const QRegularExpression below(u"^(<=|<|\u2264)\\s*"_s + num + u"$"_s);
    static const QRegularExpression above(u"^(>=|>|\u2265)\\s*"_s + num + u"$"_s);
    const QString t = normalisedNumberText(normal);
    if (const auto m = between.match(t); m.hasMatch()) {
        const double a = m.captured(1).toDouble();
        const double b = m.captured(2).toDouble();
        // With a reversed range such as "5-3", every value would come out as Low or High.
        if (a > b)
            return std::nullopt;
        return Range{a, b};
    }
    // "< 200" gives an exclusive upper bound, so a result of 200 is High; with "<= 200" it is
    // Normal.
    if (const auto m = below.match(t); m.hasMatch())
        return Range{std::nullopt, m.captured(2).toDouble(), true, m.captured(1) != u"<"_s};
    if (const auto m = above.match(t); m.hasMatch())
        return Range{m.captured(2).toDouble(), std::nullopt, m.captured(1) != u">"_s, true};
    return std::nullopt;
}

} // namespace

void bindVisitTests(platform::RecordSource &source, qint64 visitKey)
{
    source.setTable(u"tab_P_T"_s, u"\"id\" = ?"_s, {visitKey});
}

void bindCatalogue(platform::RecordSource &source)
{
    source.setTable(u"tab_P_T_List"_s, {}, {}, u"\"Test\""_s);
}

std::optional<int> clearVisitTests(platform::Database &db, qint64 visitKey, platform::DbError *error)
{
    return db.exec(u"DELETE FROM \"tab_P_T\" WHERE \"id\" = ?"_s, {visitKey}, error);
}

QString resultRowsStatement()
{
    // A missing result fails the comparison as an empty one does.
    return u"SELECT * FROM \"tab_P_T\" WHERE \"id\" = ? AND \"Result\" <> '' ORDER BY \"_rid\""_s;
}

bool findCatalogueTest(platform::RecordSource &catalogue, const QString &typed)
{
    QString text = typed;
    while (!text.isEmpty() && text.front().isSpace())
        text.remove(0, 1);
    // An empty prefix would leave the bare pattern "%", which matches every name. Trailing blanks
    // were kept above and count as part of the prefix.
    if (text.isEmpty())
        return false;
    return catalogue.findFirstWhere(u"\"Test\" LIKE ? ESCAPE '\\'"_s, {QString(likeLiteral(text) + u'%')});
}

bool isDuplicateTest(const platform::DbError &error)
{
    return error.kind == platform::DbError::Kind::UniqueViolation;
}

RangeCheck checkAgainstRange(const QString &result, const QString &normal)
{
    const auto value = number(result);
    // The range is read only for a numeric result, so a set r also guarantees that value can be
    // dereferenced below.
    const auto r = value ? range(normal) : std::nullopt;
    if (!r)
        return RangeCheck::Unknown;
    if (r->low && (*value < *r->low || (!r->lowInclusive && *value == *r->low)))
        return RangeCheck::Low;
    if (r->high && (*value > *r->high || (!r->highInclusive && *value == *r->high)))
        return RangeCheck::High;
    return RangeCheck::Normal;
}

// With the range "3.5-5.0", "5.6" becomes "5.6 H" and "5.0" stays as it is; Unknown and Normal
// both take the default branch.
QString markedResult(const QString &result, const QString &normal)
{
    switch (checkAgainstRange(result, normal)) {
    case RangeCheck::High: return result + u" H"_s;
    case RangeCheck::Low: return result + u" L"_s;
    default: return result;
    }
}

} // namespace clinic::lab

/*
 * Turns typed amounts into numbers and numbers back into text. Both readers first map digits to
 * Latin and drop spaces and thousands separators, and both take an empty box as zero. readAmount()
 * and amountText() work in double, while readExactAmount() yields integers that remainingText()
 * subtracts without rounding. The reader's digit limits keep that subtraction inside 64 bits, so
 * an Amount built by hand must respect them too.
 */
#include "dental/fees.h"

#include "platform/db/dates.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

namespace dental {

std::optional<double> readAmount(const QString &text)
{
    QString t = platform::dates::withLatinDigits(text);
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(u',');
    t.remove(QChar(0x066C)); // Arabic thousands separator
    t.replace(QChar(0x066B), u'.'); // Arabic decimal separator
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString amountText(double amount)
{
    // Rounding comes before the whole-number test, so 12.004 prints as "12", while 12.5 prints as
    // "12.50".
    const double rounded = std::round(amount * 100.0) / 100.0;
    if (rounded == std::trunc(rounded))
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 2);
}

namespace {

// The family of digits the user typed: '0', U+0660 (Arabic-Indic) or U+06F0
// (Eastern Arabic-Indic); Latin when none other appears.
char16_t zeroOf(const QString &text)
{
    // The first digit that is not Latin decides, even when Latin digits stand before it.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            return 0x0660;
        if (u >= 0x06F0 && u <= 0x06F9)
            return 0x06F0;
    }
    return u'0';
}

qint64 power10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

std::optional<Amount> readExactAmount(const QString &text, AmountError *error)
{
    auto fail = [error](AmountError e) -> std::optional<Amount> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    if (error)
        *error = AmountError::None;
    QString t = platform::dates::withLatinDigits(text);
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(u',');
    t.remove(QChar(0x066C));
    t.replace(QChar(0x066B), u'.');
    if (t.isEmpty())
        return Amount{};
    static const QRegularExpression shape(u"^([+-]?)(\\d*)(?:\\.(\\d*))?$"_s);
    const QRegularExpressionMatch m = shape.match(t);
    // Both digit groups may be empty in the pattern, so a lone "." or "-" matches and is turned
    // away here; ".5" passes.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return fail(AmountError::NotANumber);
    QString whole = m.captured(2);
    QString decimals = m.captured(3);
    // "007.50" is cut to "7" and "5", giving 75 units at scale 1; "0.00" ends as 0 units at scale
    // 0.
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (decimals.endsWith(u'0'))
        decimals.chop(1);
    if (whole.size() > kMaxWholeDigits || decimals.size() > kMaxDecimals)
        return fail(AmountError::TooLarge);
    Amount a;
    a.scale = int(decimals.size());
    a.units = QString(whole + decimals).toLongLong(); // at most 18 digits: fits
    if (m.captured(1) == u"-"_s)
        a.units = -a.units;
    return a;
}

QString remainingText(const Amount &total, const Amount &paid, const QString &digitsLike)
{
    const int scale = std::max({total.scale, paid.scale, 2});
    // Both sides are brought to one scale first: 100.5 less 30.125 is 100500 - 30125 = 70375 at
    // scale 3, written 70.375.
    const qint64 difference = total.units * power10(scale - total.scale) - paid.units * power10(scale - paid.scale);
    const qint64 unit = power10(scale);
    const qint64 magnitude = difference < 0 ? -difference : difference;
    QString out = difference < 0 ? u"-"_s : QString();
    out += QString::number(magnitude / unit);
    if (magnitude % unit != 0) {
        // Padding restores leading zeros: a rest of 50 at scale 3 becomes "050", then ".05" after
        // trimming.
        QString fraction = QString::number(magnitude % unit).rightJustified(scale, u'0');
        while (fraction.size() > 2 && fraction.endsWith(u'0'))
            fraction.chop(1);
        out += u'.' + fraction;
    }
    const char16_t zero = zeroOf(digitsLike);
    if (zero == u'0')
        return out;
    for (QChar &c : out) {
        if (c.isDigit())
            c = QChar(char16_t(zero + (c.unicode() - u'0')));
        else if (c == u'.')
            c = QChar(0x066B);
    }
    return out;
}

} // namespace dental

#include "platform/db/money.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace platform::money {

namespace {

// 0-9 from ASCII, Arabic-Indic (U+0660..) and Eastern Arabic-Indic (U+06F0..).
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    return -1;
}

bool isDecimalSign(QChar c)
{
    return c == u'.' || c == QChar(0x066B);
}

bool isMinus(QChar c)
{
    // The hyphen-minus and the minus sign some keyboards give.
    return c == u'-' || c == QChar(0x2212);
}

using Wide = unsigned __int128;

// The magnitude limit of one amount, and of a total (the largest Total).
constexpr Wide kAmountLimit = Wide(std::numeric_limits<qint64>::max());
constexpr Wide kTotalLimit = (Wide(1) << 127) - 1;

std::optional<Total> parseUpTo(const QString &typed, Wide limit)
{
    const QString s = typed.trimmed();
    qsizetype i = 0;
    const bool negative = i < s.size() && isMinus(s.at(i));
    if (negative)
        ++i;
    // Magnitude accumulated in units, unsigned, with an overflow check per
    // digit; the smallest negative value is out of range like its opposite.
    Wide whole = 0;
    bool anyDigit = false;
    for (; i < s.size() && digitValue(s.at(i)) >= 0; ++i) {
        anyDigit = true;
        whole = whole * 10 + Wide(digitValue(s.at(i)));
        if (whole > limit / Wide(kUnitsPerWhole))
            return std::nullopt;
    }
    Wide fraction = 0;
    int decimals = 0;
    if (i < s.size() && isDecimalSign(s.at(i))) {
        ++i;
        for (; i < s.size() && digitValue(s.at(i)) >= 0; ++i) {
            anyDigit = true;
            const int d = digitValue(s.at(i));
            if (decimals < 4) {
                fraction = fraction * 10 + Wide(d);
                ++decimals;
            } else if (d != 0) {
                return std::nullopt; // finer than the store keeps
            }
        }
    }
    if (!anyDigit || i != s.size())
        return std::nullopt;
    for (; decimals < 4; ++decimals)
        fraction *= 10;
    const Wide magnitude = whole * Wide(kUnitsPerWhole) + fraction;
    if (magnitude > limit)
        return std::nullopt;
    return negative ? -Total(magnitude) : Total(magnitude);
}

// QString::number stops at 64 bits.
QString decimalDigits(Wide value)
{
    QString digits;
    do {
        digits.prepend(QChar(u'0' + char16_t(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

} // namespace

std::optional<qint64> parse(const QString &typed)
{
    const auto units = parseUpTo(typed, kAmountLimit);
    return units ? std::optional<qint64>(qint64(*units)) : std::nullopt;
}

std::optional<Total> parseTotal(const QString &typed)
{
    return parseUpTo(typed, kTotalLimit);
}

QString text(qint64 units)
{
    return text(Total(units));
}

QString text(Total units)
{
    const bool negative = units < 0;
    const Wide magnitude = negative ? Wide(0) - Wide(units) : Wide(units);
    QString out = decimalDigits(magnitude / Wide(kUnitsPerWhole));
    if (const Wide fraction = magnitude % Wide(kUnitsPerWhole); fraction != 0) {
        QString digits = decimalDigits(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += u'.' + digits;
    }
    return negative ? u'-' + out : out;
}

QString textOfStored(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return {};
    bool ok = false;
    const qint64 units = stored.toLongLong(&ok);
    // A value written by something else than this program (a float, text)
    // is shown as it is rather than guessed at.
    if (!ok || (stored.typeId() == QMetaType::Double && double(units) != stored.toDouble()))
        return stored.toString();
    return text(units);
}

qint64 unitsOfStored(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return 0;
    bool ok = false;
    const qint64 units = stored.toLongLong(&ok);
    return ok ? units : 0;
}

qint64 unitsOfShown(const QString &shown)
{
    return parse(shown).value_or(0);
}

Total totalOfShown(const QString &shown)
{
    return parseTotal(shown).value_or(0);
}

} // namespace platform::money

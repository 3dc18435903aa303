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

} // namespace

std::optional<qint64> parse(const QString &typed)
{
    const QString s = typed.trimmed();
    qsizetype i = 0;
    const bool negative = i < s.size() && isMinus(s.at(i));
    if (negative)
        ++i;
    // Magnitude accumulated in units, unsigned, with an overflow check per
    // digit; the smallest negative value is out of range like its opposite.
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    quint64 whole = 0;
    bool anyDigit = false;
    for (; i < s.size() && digitValue(s.at(i)) >= 0; ++i) {
        anyDigit = true;
        whole = whole * 10 + quint64(digitValue(s.at(i)));
        if (whole > limit / quint64(kUnitsPerWhole))
            return std::nullopt;
    }
    quint64 fraction = 0;
    int decimals = 0;
    if (i < s.size() && isDecimalSign(s.at(i))) {
        ++i;
        for (; i < s.size() && digitValue(s.at(i)) >= 0; ++i) {
            anyDigit = true;
            const int d = digitValue(s.at(i));
            if (decimals < 4) {
                fraction = fraction * 10 + quint64(d);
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
    const quint64 magnitude = whole * quint64(kUnitsPerWhole) + fraction;
    if (magnitude > limit)
        return std::nullopt;
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

QString text(qint64 units)
{
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    QString out = QString::number(magnitude / quint64(kUnitsPerWhole));
    quint64 fraction = magnitude % quint64(kUnitsPerWhole);
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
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

} // namespace platform::money

#include "dental/fees.h"

#include "platform/forms/dates.h"

#include <QLocale>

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
    const double rounded = std::round(amount * 100.0) / 100.0;
    if (rounded == std::trunc(rounded))
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 2);
}

} // namespace dental

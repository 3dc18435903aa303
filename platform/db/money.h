#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Money as the store keeps it: whole ten-thousandths in a 64-bit integer, so
// that sums are exact and never pick up floating-point noise.
namespace platform::money {

inline constexpr qint64 kUnitsPerWhole = 10000;

// A sum of stored amounts. One amount is at most 64 bits, so 128 bits carry
// the exact total of any number of them a file can hold.
using Total = __int128;

// What a user typed as an amount: an optional leading minus, ASCII or
// Arabic-Indic digits and at most one decimal sign ("." or the Arabic "٫"),
// with up to four decimals (zeros beyond them are allowed). Outer blanks are
// ignored. Anything else (grouping, exponents, a plus, a second sign, more
// precision than the store keeps, a value out of range) is no amount.
std::optional<qint64> parse(const QString &text);

// A plain decimal with a point and no grouping, exponent or trailing zeros:
// 1300000 -> "130", 12500 -> "1.25", -200000 -> "-20".
QString text(qint64 units);
QString text(Total units);

// A shown total read back exactly (the form text() writes, any width).
std::optional<Total> parseTotal(const QString &text);

// A stored value (an integer of ten-thousandths, or NULL) as shown; NULL
// shows empty.
QString textOfStored(const QVariant &stored);

// A stored value as units; NULL and anything not a whole number count as 0.
qint64 unitsOfStored(const QVariant &stored);

// A shown value read back as a number; empty or non-numeric text counts as 0.
qint64 unitsOfShown(const QString &shown);
// The same for a shown total, which may be wider than one amount.
Total totalOfShown(const QString &shown);

} // namespace platform::money

#pragma once

#include <QString>

#include <optional>

namespace dental {

// An amount as people type it: spaces and thousands separators allowed,
// Arabic-Indic digits and the Arabic decimal sign accepted; an empty box is
// nothing. No value for text that is not a number.
std::optional<double> readAmount(const QString &text);

// An amount as the fees page shows it: whole numbers without decimals,
// others with two.
QString amountText(double amount);

// An amount held exactly, in units of 10^-scale, so that a remainder is
// never off by a rounding or an overflow.
struct Amount {
    qint64 units = 0;
    int scale = 0;
};

// The largest amounts the page reckons with: the units and the remainder of
// two of them then fit in 64 bits.
inline constexpr int kMaxWholeDigits = 15;
inline constexpr int kMaxDecimals = 3;

enum class AmountError { None, NotANumber, TooLarge };

// Reads an amount as readAmount does, but exactly; exponents and
// "inf"/"nan" are not amounts. TooLarge for more than kMaxWholeDigits
// digits before the point or kMaxDecimals after it (leading and trailing
// zeros not counted).
std::optional<Amount> readExactAmount(const QString &text, AmountError *error = nullptr);

// total - paid, written as amountText writes (two decimals, more when the
// amounts had more), in the digits of `digitsLike`: Arabic-Indic digits
// and the Arabic decimal sign when it holds Arabic-Indic digits.
QString remainingText(const Amount &total, const Amount &paid, const QString &digitsLike = {});

} // namespace dental

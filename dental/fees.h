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

} // namespace dental

/*
 * Works out a pocket calculator's keys on a display that is kept as text. digit() and point() edit
 * that text, while operatorKey() first finishes the pending operation, with m_stored on the left
 * and the display on the right, and then remembers the new operator and the result.
 * m_startNewEntry makes the next digit replace the display instead of extending it. The results of
 * operators, sign change and root go through show(), which refuses a value that is not finite.
 */
#include "register/calculator/calculatorstate.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ruvelle {

double CalculatorState::readNumber(const QString &text)
{
    // Anchored at the start only, so trailing text is ignored: "5." reads as 5 and "1.5x" as 1.5.
    static const QRegularExpression number(u"^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"_s);
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double v = m.captured(0).trimmed().toDouble(&ok);
    if (!ok)
        return std::isinf(v) ? v : 0.0; // too large: kept, so that it is refused as an overflow
    return v;
}

QString CalculatorState::writeNumber(double value)
{
    if (value == 0.0)
        return u"0"_s; // never "-0"
    // Fifteen digits hide the binary rounding of a double: 0.1 + 0.2 is shown as 0.3.
    return QString::number(value, 'g', 15);
}

void CalculatorState::reset()
{
    m_pointEntered = false;
    m_startNewEntry = false;
    m_pending = u"none"_s;
    m_stored = u"0"_s;
    m_display = u"0"_s;
    m_memory = u"0"_s;
}

void CalculatorState::digit(int k)
{
    const QString d = QString::number(k);
    if (m_display == u"0"_s || m_startNewEntry) {
        m_display = d;
        m_startNewEntry = false;
    } else {
        m_display += d;
    }
}

void CalculatorState::point()
{
    if (m_pointEntered)
        return;
    m_display += u'.';
    m_pointEntered = true;
}

CalculatorState::Error CalculatorState::show(double result)
{
    if (!std::isfinite(result)) {
        reset();
        return Error::Overflow;
    }
    m_display = writeNumber(result);
    return Error::None;
}

// Works strictly left to right, without precedence: 2 + 3 * 4 = gives 5 at the "*" and 20 at the
// "=". The "=" becomes the pending operator too but matches no branch, so the operator after it
// simply takes over the display.
CalculatorState::Error CalculatorState::operatorKey(const QString &c)
{
    const double s = readNumber(m_stored);
    const double d = value();
    Error e = Error::None;
    if (m_pending == u"+"_s) {
        e = show(s + d);
    } else if (m_pending == u"-"_s) {
        e = show(s - d);
    } else if (m_pending == u"*"_s) {
        e = show(s * d);
    } else if (m_pending == u"/"_s) {
        if (d == 0.0) {
            reset();
            return Error::DivideByZero;
        }
        e = show(s / d);
    } else if (m_pending == u"%"_s) {
        if (d == 0.0) {
            reset();
            return Error::PercentOfZero;
        }
        // The left number as a percentage of the right one: 50 % 200 = gives 25.
        e = show(s / d * 100.0);
    } else if (!std::isfinite(d)) {
        e = show(d); // a typed number too large to keep
    }
    if (e != Error::None)
        return e;
    m_pointEntered = false;
    m_pending = c;
    m_startNewEntry = true;
    m_stored = m_display;
    return Error::None;
}

CalculatorState::Error CalculatorState::invers()
{
    return show(-value());
}

CalculatorState::Error CalculatorState::sqrtKey()
{
    const double d = value();
    if (d < 0.0) {
        reset();
        return Error::NegativeRoot;
    }
    if (const Error e = show(std::sqrt(d)); e != Error::None)
        return e;
    m_pointEntered = false;
    m_startNewEntry = true;
    return Error::None;
}

void CalculatorState::cancelEntry()
{
    m_display = u"0"_s;
    m_pointEntered = false;
}

// Unlike reset(), leaves the memory alone.
void CalculatorState::cancel()
{
    m_display = u"0"_s;
    m_pointEntered = false;
    m_startNewEntry = false;
    m_pending = u"none"_s;
    m_stored = u"0"_s;
}

CalculatorState::Error CalculatorState::memoryAdd()
{
    const double v = readNumber(m_memory) + value();
    if (!std::isfinite(v)) {
        reset();
        return Error::Overflow;
    }
    m_memory = writeNumber(v);
    m_indicator = u"M"_s;
    m_pointEntered = false;
    m_startNewEntry = true;
    return Error::None;
}

CalculatorState::Error CalculatorState::memoryMinus()
{
    const double v = readNumber(m_memory) - value();
    if (!std::isfinite(v)) {
        reset();
        return Error::Overflow;
    }
    m_memory = writeNumber(v);
    // 5 added and then 5 subtracted brings the memory to zero, and the mark goes out.
    m_indicator = v == 0.0 ? QString() : u"M"_s;
    m_pointEntered = false;
    m_startNewEntry = true;
    m_stored = m_display;
    return Error::None;
}

void CalculatorState::memoryRead()
{
    m_display = m_memory;
    m_pointEntered = false;
    m_startNewEntry = true;
}

void CalculatorState::memoryCancel()
{
    m_memory = u"0"_s;
    m_indicator.clear();
}

} // namespace ruvelle

#pragma once

#include <QString>

namespace ruvelle {

// The pocket calculator's display, pending operation and memory, without
// widgets: the window feeds it keys and shows its display.
class CalculatorState {
public:
    // Overflow: a result (or a typed number) too large for a double; it
    // is refused like a division by zero instead of showing "inf".
    enum class Error { None, DivideByZero, PercentOfZero, NegativeRoot, Overflow };

    // The value of the longest leading decimal number of a text (0 if none;
    // an infinity when it is too large for a double).
    static double readNumber(const QString &text);
    // Up to 15 significant digits, "." as the point, exponent when needed.
    static QString writeNumber(double value);

    void reset();
    void digit(int k);
    void point();
    // c is one of "+", "-", "*", "/", "%", "=". An error resets the state.
    Error operatorKey(const QString &c);
    Error invers();
    Error sqrtKey();
    void cancelEntry();
    void cancel();
    Error memoryAdd();
    Error memoryMinus();
    void memoryRead();
    void memoryCancel();

    QString display() const { return m_display; }
    QString memoryIndicator() const { return m_indicator; }
    QString memoryText() const { return m_memory; }
    QString pendingOperator() const { return m_pending; }
    QString storedOperand() const { return m_stored; }

private:
    double value() const { return readNumber(m_display); }
    // Shows the result, or resets and answers Overflow when it is not finite.
    Error show(double result);

    bool m_pointEntered = false;
    bool m_startNewEntry = false;
    QString m_pending = QStringLiteral("none");
    QString m_stored = QStringLiteral("0");
    QString m_memory = QStringLiteral("0");
    QString m_display = QStringLiteral("0");
    QString m_indicator;
};

} // namespace ruvelle

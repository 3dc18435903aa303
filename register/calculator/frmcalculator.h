#pragma once

#include "register/calculator/calculatorstate.h"

#include <QWidget>

class QLabel;

namespace platform {
struct Services;
}

namespace ruvelle {

// The pocket calculator. In the register it is a child window without a
// close button that stays until the program ends (F6 brings it forward);
// the clinic's accounts open it as a window of its own when the desktop
// has no calculator.
class FrmCalculator : public QWidget {
    Q_OBJECT
public:
    explicit FrmCalculator(platform::Services &services, QWidget *parent = nullptr);

    // The key with this caption, as a click on its button ("7", "+", "M -",
    // "sqrt", ...).
    void press(const QString &caption);
    const CalculatorState &state() const { return m_state; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void show(CalculatorState::Error error);

    platform::Services &m_services;
    CalculatorState m_state;
    QLabel *m_display;
    QLabel *m_memory;
};

} // namespace ruvelle

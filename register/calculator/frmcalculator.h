#pragma once

#include "register/calculator/calculatorstate.h"

#include <QWidget>

class QLabel;

namespace ruvelle {

struct Session;

// The pocket calculator child window. It has no close button: once opened
// it stays until the program ends (F6 brings it forward).
class FrmCalculator : public QWidget {
    Q_OBJECT
public:
    explicit FrmCalculator(Session &session, QWidget *parent = nullptr);

    // The key with this caption, as a click on its button ("7", "+", "M -",
    // "sqrt", ...).
    void press(const QString &caption);
    const CalculatorState &state() const { return m_state; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void show(CalculatorState::Error error);

    Session &m_session;
    CalculatorState m_state;
    QLabel *m_display;
    QLabel *m_memory;
};

} // namespace ruvelle

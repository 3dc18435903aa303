#pragma once

#include "dental/page.h"

class QTimer;

namespace dental {

// The fees page: a name, the examination's total cost, the payments and
// what remains. Its boxes have no table behind them; they keep their text
// for the run.
class Form4 : public Page {
    Q_OBJECT
public:
    Form4(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

    // Writes total minus payments into the remaining box; a box holding
    // something that is no number is named to the user instead.
    void computeRemaining();

protected:
    void load() override;

private:
    QLineEdit *m_text[5] = {}; // Text1 to Text4 by their numbers
    QLabel *m_lad = nullptr;
    QTimer *m_timer1 = nullptr;
};

} // namespace dental

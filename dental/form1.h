#pragma once

#include "dental/page.h"

namespace dental {

// The menu, shown at start: a box for a new patient's name and the ways to
// the three pages.
class Form1 : public Page {
    Q_OBJECT
public:
    enum class Target { PersonalData, Diagnosis, Fees };

    Form1(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

signals:
    void pageRequested(dental::Form1::Target target);

protected:
    void load() override;

private:
    platform::RecordNavigator *m_data1 = nullptr;
    QLineEdit *m_text1 = nullptr;
};

} // namespace dental

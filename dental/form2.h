#pragma once

#include "dental/page.h"

namespace dental {

// The personal-data page: the patient's name on the names table and the
// personal data on their own table, each with its navigator.
class Form2 : public Page {
    Q_OBJECT
public:
    Form2(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

protected:
    void load() override;

private:
    platform::RecordNavigator *m_data1 = nullptr;
    platform::RecordNavigator *m_data2 = nullptr;
    QLineEdit *m_text[7] = {}; // Text1 to Text6 by their numbers
};

} // namespace dental

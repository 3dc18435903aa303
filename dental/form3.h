#pragma once

#include "dental/page.h"

namespace dental {

// The diagnosis page: previous illnesses on the right half, recent ones on
// the left, each half with a name navigator and an illness navigator.
class Form3 : public Page {
    Q_OBJECT
public:
    Form3(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

protected:
    void load() override;

private:
    platform::RecordNavigator *m_data[5] = {}; // Data1 to Data4 by their numbers
    QLineEdit *m_text1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;
    QLineEdit *m_text3 = nullptr;
    QPlainTextEdit *m_text4 = nullptr;
};

} // namespace dental

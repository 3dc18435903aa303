#pragma once

#include <QMainWindow>

namespace platform {
struct Services;
}

namespace clinic {

// The clinic's main window: one patient at a time with the patient's
// visits and the examination sheet of the current visit.
class FrmPerson : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmPerson(platform::Services &services, QWidget *parent = nullptr);

    // Opens the register, seeding it when it is empty. False (and a message
    // shown) when the database cannot be used.
    bool openRegister();

signals:
    void fatalError();

private:
    platform::Services &m_services;
};

} // namespace clinic

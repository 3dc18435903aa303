#pragma once

#include "clinic/records/frmbas.h"
#include "clinic/records/frmperson.h"
#include "clinic/records/frmstart.h"
#include "clinic/store/accounts.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {
struct Services;
struct Message;
} // namespace platform

namespace clinic {

// The clinic program's start: the splash, the login gate and the main
// window, opened exactly once by one of the two ways in.
class KalvaroApp : public QObject {
    Q_OBJECT
public:
    // endProgram ends the program with an exit code; tests observe it.
    KalvaroApp(platform::Services &services, std::function<void(int)> endProgram, QObject *parent = nullptr);
    ~KalvaroApp() override;

    void start();
    void RunLoginGate();

    FrmStart *splash() const { return m_splash; }
    FrmBas *login() const { return m_login; }
    FrmPerson *mainWindow() const { return m_main; }

private:
    void confirmLogin(const QString &typed);
    void openMainWindow();
    // Closes the main window, runs the work, opens the main window afresh
    // and shows the message the work answered.
    void runWithMainWindowClosed(const std::function<platform::Message(platform::Services &, QWidget *)> &work);
    void end(int code);

    platform::Services &m_services;
    std::function<void(int)> m_endProgram;
    QPointer<FrmStart> m_splash;
    QPointer<FrmBas> m_login;
    QPointer<FrmPerson> m_main;
    bool m_ended = false;
    bool m_warnNoArabicLetters = false; // said once, when the main window first shows
    // The accounts' search mode and bounds, kept for the whole run.
    accounts::AccountSearch m_accountSearch;
};

} // namespace clinic

#pragma once

#include "register/shell/frmintro.h"
#include "register/shell/frmmain.h"
#include "register/shell/frmpassword.h"
#include "register/shell/registerlock.h"
#include "register/shell/session.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {
struct DbError;
struct Services;
} // namespace platform

namespace ruvelle {

// The register's start: the shared connection, the welcome and login
// windows, then the main window.
class RuvelleApp : public QObject {
    Q_OBJECT
public:
    // endProgram ends the program with an exit code; tests observe it.
    RuvelleApp(platform::Services &services, std::function<void(int)> endProgram, QObject *parent = nullptr);
    ~RuvelleApp() override;

    // Opens the database and shows the welcome window; false (after the
    // message and the end) when the database cannot be used.
    bool start();
    void showLogin();

    Session &session() { return m_session; }
    FrmIntro *intro() const { return m_intro; }
    FrmPassword *login() const { return m_login; }
    frmMain *mainWindow() const { return m_main; }

private:
    void openMainWindow();
    void fail(const platform::DbError &error, QWidget *parent);
    void end(int code);

    // Held while the program runs, so that the key change waits for it.
    RegisterLock m_lock;
    Session m_session;
    std::function<void(int)> m_endProgram;
    QPointer<FrmIntro> m_intro;
    QPointer<FrmPassword> m_login;
    QPointer<frmMain> m_main;
    bool m_ended = false;
};

} // namespace ruvelle

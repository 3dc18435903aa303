/*
 * Carries the program from its start to its main window. start takes the shared lock, converts an
 * old file if there is one, opens the database and shows the welcome window with the login over
 * it; a successful login replaces both with the main window. The windows share one Session, and
 * the ways out shown here pass through end, which reports an exit code a single time.
 */
#include "register/shell/ruvelleapp.h"

#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/history.h"
#include "platform/db/database.h"
#include "platform/forms/conversionprogress.h"
#include "platform/forms/services.h"
#include "platform/forms/windowplacement.h"
#include "register/backups/registerbackups.h"
#include "register/shell/frmintro.h"
#include "register/shell/frmmain.h"
#include "register/shell/frmpassword.h"
#include "register/shell/registermessages.h"
#include "register/shell/registerstore.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace ruvelle {

RuvelleApp::RuvelleApp(platform::Services &services, std::function<void(int)> endProgram, QObject *parent)
    : QObject(parent), m_session(services), m_endProgram(std::move(endProgram))
{
}

// The windows go before the connection they were given is closed. The lock is the first member
// declared, so it is released last, when the database is no longer in use.
RuvelleApp::~RuvelleApp()
{
    delete m_login;
    delete m_intro;
    delete m_main;
    m_session.db.close();
}

bool RuvelleApp::start()
{
    bool firstRun = false;
    const QString password = databasePassword(m_session.services.settings, &firstRun);
    const QString path = databasePath(m_session.services.programFolder);
    // A folder where the lock cannot be made cannot be written either, so
    // no key change can swap the file there: the program goes on without it.
    if (m_lock.acquire(m_session.services.programFolder, RegisterLock::Mode::Shared) == RegisterLock::Result::InUse) {
        platform::Message m;
        m.text = u"يجرى الآن تغيير كلمة سر قاعدة البيانات (Ruvelle --rekey)، ولا يمكن فتح البرنامج أثناء ذلك. "
                 u"أعد تشغيل البرنامج بعد انتهاء التغيير."_s;
        m.title = u"قاعدة البيانات مشغولة"_s;
        m.icon = platform::Message::Icon::Exclamation;
        m_session.services.messages.show(m);
        end(1);
        return false;
    }
    // Scratch files of a backup, compaction or restore that was killed.
    backups::removeLeftovers(m_session.services.programFolder,
                             backups::backupFolder(m_session.services.settings, m_session.services.documentsFolder));
    // An old program's file is carried over once, encrypted, before anything
    // reads it; the conversion writes through the encrypted driver.
    platform::registerCipherDriver();
    // Asked before the conversion, since afterwards the file is no longer a Jet file.
    const bool wasJet = platform::Database::isJetFile(path);
    if (!platform::convertLegacyDatabase(m_session.services, path, legacyImportOptions(password),
                                         QStringLiteral("Ruvelle"), nullptr)) {
        end(1);
        return false;
    }
    // The converted file is already encrypted with this password, so it is stored now, even if
    // opening the file fails below.
    if (wasJet && firstRun)
        keepDatabasePassword(m_session.services.settings, password);
    platform::DbError e;
    if (!openRegisterDatabase(m_session.db, path, password, mayCreateRegister(m_session.services.settings), &e)) {
        fail(e, nullptr);
        return false;
    }
    if (firstRun)
        keepDatabasePassword(m_session.services.settings, password);
    // From here on a missing Data.mdb is refused instead of being created anew.
    noteRegisterOpened(m_session.services.settings);
    platform::keepHistoryAsSet(m_session.db, m_session.services.settings, m_session.services.clock.today());
    m_intro = new FrmIntro;
    connect(m_intro, &FrmIntro::loginRequested, this, &RuvelleApp::showLogin);
    platform::showMaximizedOnScreen(m_intro);
    showLogin();
    return true;
}

void RuvelleApp::showLogin()
{
    // Also the slot for the welcome window's loginRequested, so it may run repeatedly: an open
    // login window is brought forward, and none appears after the end or beside the main window.
    if (m_ended || m_main)
        return;
    if (m_login) {
        m_login->raise();
        m_login->activateWindow();
        return;
    }
    m_login = new FrmPassword(m_session, m_intro);
    connect(m_login, &FrmPassword::loggedIn, this, &RuvelleApp::openMainWindow);
    connect(m_login, &FrmPassword::exitConfirmed, this, [this] {
        m_session.db.close();
        end(0);
    });
    connect(m_login, &FrmPassword::databaseFailed, this, [this](const platform::DbError &e) { fail(e, m_login); });
    platform::centreOnScreen(m_login);
    m_login->show();
    m_login->raise();
    m_login->activateWindow();
    m_login->password()->setFocus();
}

void RuvelleApp::openMainWindow()
{
    if (m_main)
        return;
    m_main = new frmMain(m_session);
    connect(m_main, &frmMain::exitConfirmed, this, [this] { end(0); });
    platform::showMaximizedOnScreen(m_main);
    // Closed after the main window is shown, so that the program is not left without a visible
    // window.
    if (m_intro)
        m_intro->close();
    if (m_login) {
        m_login->hide();
        // This runs inside a signal of the login window; deleting it at once would destroy the
        // sender while it is still emitting.
        m_login->deleteLater();
    }
}

void RuvelleApp::fail(const platform::DbError &error, QWidget *parent)
{
    // The message comes first, while its parent window still exists; ending the program comes
    // last.
    showDatabaseError(m_session.services, error, parent);
    m_session.db.close();
    end(1);
}

void RuvelleApp::end(int code)
{
    if (m_ended)
        return;
    // Set before the callback, so that a call to end from within it returns at once.
    m_ended = true;
    m_endProgram(code);
}

} // namespace ruvelle

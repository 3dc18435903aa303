/*
 * Leads the program from the splash, through a password check when one is set, to the main window,
 * and later closes and reopens that window around a backup or restore. The splash's signal drives
 * RunLoginGate, which either opens the main window directly or shows the login window, whose
 * confirmation goes to confirmLogin. The guarded window pointers double as state: they turn null
 * when a window is deleted, and while set they keep repeated signals from opening a second one.
 * Database failures at the gate and a cancelled login finish through end().
 */
#include "clinic/records/kalvaroapp.h"

#include "clinic/maintenance/backupflow.h"
#include "clinic/records/clinicmessages.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmbas.h"
#include "clinic/records/frmperson.h"
#include "clinic/records/frmstart.h"
#include "clinic/records/legacyconversion.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/loginpassword.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/forms/services.h"
#include "platform/forms/windowplacement.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace clinic {

KalvaroApp::KalvaroApp(platform::Services &services, std::function<void(int)> endProgram, QObject *parent)
    : QObject(parent), m_services(services), m_endProgram(std::move(endProgram))
{
}

KalvaroApp::~KalvaroApp()
{
    // Either pointer may already be null because its window was closed and deleted; deleting null
    // does nothing.
    delete m_splash;
    delete m_main;
}

void KalvaroApp::start()
{
    m_splash = new FrmStart(platform::dates::shortDateText(m_services.clock.today()));
    connect(m_splash, &FrmStart::gateRequested, this, &KalvaroApp::RunLoginGate);
    m_splash->show();
}

void KalvaroApp::end(int code)
{
    if (m_ended)
        return;
    // Set before the callback runs, so the callback is called once, with the code of the first
    // caller.
    m_ended = true;
    if (m_splash)
        m_splash->timer()->stop();
    m_endProgram(code);
}

void KalvaroApp::RunLoginGate()
{
    if (m_main || m_ended)
        return;
    if (m_login) {
        // Later ticks only bring the open login window to the front.
        m_login->raise();
        m_login->activateWindow();
        return;
    }
    // An old practice's Jet file is carried onto a server by the move tool,
    // not at start.
    if (!onServer(m_services) && !convertLegacyClinicFile(m_services, m_splash)) {
        end(1);
        return;
    }
    // Three outcomes: no value means the database could not be opened or read, false means no
    // password is set, and true means one must be asked for.
    std::optional<bool> hasPassword;
    platform::DbError e;
    {
        // The inner scope ends this connection before a message or window appears; the main window
        // has a database object of its own.
        platform::Database db;
        if (openClinicDatabase(db, databaseLocation(m_services), &e)) {
            hasPassword = loginpassword::isSet(db, &e);
            m_warnNoArabicLetters = serverSeesNoArabicLetters(db);
        }
    }
    if (!hasPassword) {
        // At this point no window pointer or flag would hold back another tick, so the timer stops
        // before the message is shown; otherwise the gate could run again behind it.
        if (m_splash)
            m_splash->timer()->stop();
        showDatabaseError(m_services, e, AfterError::ProgramEnds, m_splash);
        end(1);
        return;
    }
    if (!*hasPassword) {
        openMainWindow();
        return;
    }
    m_login = new FrmBas(m_splash);
    connect(m_login, &FrmBas::confirmRequested, this, &KalvaroApp::confirmLogin);
    connect(m_login, &FrmBas::cancelRequested, this, [this] { end(0); });
    m_login->show();
    m_login->raise();
    m_login->activateWindow();
}

void KalvaroApp::confirmLogin(const QString &typed)
{
    // No value is a database failure and ends the program; false is a wrong password, which leaves
    // the login window open for another try.
    std::optional<bool> found;
    platform::DbError e;
    {
        platform::Database db;
        if (openClinicDatabase(db, databaseLocation(m_services), &e))
            found = loginpassword::matches(db, typed, &e);
    }
    if (!found) {
        showDatabaseError(m_services, e, AfterError::ProgramEnds, m_login);
        end(1);
        return;
    }
    if (!*found) {
        platform::Message m;
        m.text = u"كلمة المرور غير صحيحة"_s;
        m.title = u"PassWord"_s;
        m.icon = platform::Message::Icon::Stop;
        m_services.messages.show(m, m_login);
        m_login->focusPassword();
        return;
    }
    m_login->LoggedIn = true;
    m_login->accept();
    openMainWindow();
}

void KalvaroApp::openMainWindow()
{
    if (m_main)
        return;
    // The pointer is set before the register is opened, so a splash tick arriving meanwhile stops
    // at the gate's first check.
    m_main = new FrmPerson(m_services);
    m_main->setAccountSearch(&m_accountSearch);
    m_main->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before openRegister() so that a fatal error raised while opening is heard too.
    connect(m_main, &FrmPerson::fatalError, this, [this] { end(1); });
    // Queued: the window is closed and deleted once its menu command is over.
    connect(
        m_main, &FrmPerson::backupRequested, this, [this] { runWithMainWindowClosed(&BackupDatabase); },
        Qt::QueuedConnection);
    connect(
        m_main, &FrmPerson::restoreRequested, this, [this] { runWithMainWindowClosed(&RestoreDatabase); },
        Qt::QueuedConnection);
    if (!m_main->openRegister())
        return;
    platform::showMaximizedOnScreen(m_main);
    if (m_splash) {
        // There is a splash only on the first opening; after a backup or restore the pointer is
        // null. Its deletion is deferred after close(), so the timer is stopped explicitly.
        m_splash->timer()->stop();
        m_splash->close();
    }
    if (m_warnNoArabicLetters) {
        // Cleared first, so reopening the window after a backup or restore does not repeat the
        // warning.
        m_warnNoArabicLetters = false;
        platform::Message m;
        m.text = noArabicLettersWarning();
        m.title = u"تنبيه"_s;
        m.icon = platform::Message::Icon::Exclamation;
        m_services.messages.show(m, m_main);
    }
}

void KalvaroApp::runWithMainWindowClosed(const std::function<platform::Message(platform::Services &, QWidget *)> &work)
{
    if (!m_main || m_ended)
        return;
    // The program goes on while no window of it shows.
    const bool quitOnClose = QGuiApplication::quitOnLastWindowClosed();
    // The earlier setting is put back on both ways out, and after the work only once the main
    // window has been opened again.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Closing stores what was typed; a refused store keeps the window open.
    if (!m_main->close()) {
        QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
        return;
    }
    // close() merely schedules the deletion. Deleting at once destroys the window's database
    // object before the work starts and makes m_main null, without which openMainWindow() would
    // return early.
    delete m_main; // the file is no longer held open
    const platform::Message message = work(m_services, nullptr);
    openMainWindow();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnClose);
    // Shown last so that the new main window can be its parent; the work itself runs with a null
    // parent.
    m_services.messages.show(message, m_main);
}

} // namespace clinic

/*
 * Builds the menus and the button strip on one set of actions and manages the windows these open.
 * Child windows are made on demand by showOnce(), which keeps one of each kind in a QPointer that
 * empties when the window is deleted. The backup and restore windows take another path: the shared
 * connection is closed first, and reopenDatabase() runs when they close. Both ways to end the
 * program set m_leaving before emitting exitConfirmed, because closeEvent() refuses to close
 * without it. An application-wide event filter handles Del and Esc ahead of the focused widget.
 */
#include "register/shell/frmmain.h"

#include "platform/forms/userguide.h"
#include "platform/forms/conversionprogress.h"
#include "register/backups/backupwindows.h"
#include "register/calculator/frmcalculator.h"
#include "register/files/frmdataparts.h"
#include "register/files/frmfindagent.h"
#include "register/files/frmfindnumber.h"
#include "register/files/registerreports.h"
#include "register/files/frmvalue.h"
#include "register/shell/formhelpers.h"
#include "register/shell/frmabout.h"
#include "register/shell/frmeditpassword.h"
#include "register/shell/registermessages.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace ruvelle {

namespace {

// The exit question is the same for both, but its title depends on the way in: this one for the
// strip's button, the next for the menu item and the Del key.
const QString kTitleCommand7 = u"شكرا لإستخدام البرنامج"_s;
const QString kTitleExitItem = u"شكرا لإستخدامك البرنامج"_s;

} // namespace

// CustomizeWindowHint drops the default title bar hints, so just the listed ones are requested.
// The close button is left out, in keeping with closeEvent().
frmMain::frmMain(Session &session, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint),
      m_session(session)
{
    setObjectName(u"frmMain"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QString(20, u' '));
    m_area = new QMdiArea(this);
    m_area->setObjectName(u"MDIArea"_s);
    m_area->setBackground(QColor(0x2f, 0x5d, 0x7c));
    setCentralWidget(m_area);

    auto *insertData = menuBar()->addMenu(u"أدخال البيانات"_s);
    insertData->setObjectName(u"InsertData"_s);
    QAction *dataIll = command(insertData, u"DataIll"_s, u"بيانات المريض"_s, Qt::Key_F1);
    insertData->addSeparator();
    QAction *vereant = command(insertData, u"Vereant"_s, u"ضبط المتغيـــرات"_s, Qt::Key_F2);
    insertData->addSeparator();
    QAction *exitItem = command(insertData, u"exit"_s, u"خروج"_s, Qt::Key_Delete);

    auto *report = menuBar()->addMenu(u"بحث وتقارير"_s);
    report->setObjectName(u"Report"_s);
    QAction *byNumber = command(report, u"FindByNumber"_s, u"بحث برقم الملف الطبي"_s, Qt::Key_F3);
    report->addSeparator();
    QAction *byName = command(report, u"FindByName"_s, u"بحث بإسم المريض"_s, Qt::Key_F4);
    report->addSeparator();
    QAction *allReport = command(report, u"AllReport"_s, u"إجمالى المرضى المسجلين"_s, Qt::Key_F5);
    report->addSeparator();
    QAction *calc = command(report, u"showCalculat"_s, u"فتح الألـه الحاسبـــــــــــه"_s, Qt::Key_F6);

    auto *security = menuBar()->addMenu(u"أمان"_s);
    security->setObjectName(u"s"_s);
    QAction *pass = command(security, u"Pass"_s, u"تغير كلمة المرور"_s, {});
    security->addSeparator();
    QAction *mak = command(security, u"Mak"_s, u"أنشاء نسخ أحتياطيه من قاعدة البيانات"_s, {});
    QAction *back = command(security, u"back"_s, u"أستــرجاع نســـــــخ من قاعدة البيانات"_s, {});
    QAction *about = menuBar()->addAction(u"حول البرنامج"_s);
    about->setObjectName(u"About"_s);
    // The guide comes after the old menus, which keep their places.
    QAction *guide = menuBar()->addAction(u"دليل الاستخدام"_s);
    guide->setObjectName(u"Guide"_s);

    connect(dataIll, &QAction::triggered, this, &frmMain::showDataParts);
    connect(vereant, &QAction::triggered, this, &frmMain::showValue);
    connect(calc, &QAction::triggered, this, &frmMain::showCalculator);
    connect(pass, &QAction::triggered, this, &frmMain::showEditPassWord);
    connect(about, &QAction::triggered, this, &frmMain::showAbout);
    connect(guide, &QAction::triggered, this, [this] { platform::showUserGuide(m_session.services, this); });
    connect(byNumber, &QAction::triggered, this, &frmMain::showFindNumber);
    connect(byName, &QAction::triggered, this, &frmMain::showFindAgent);
    connect(allReport, &QAction::triggered, this, &frmMain::AllReport);
    connect(mak, &QAction::triggered, this, &frmMain::showExprotCopy);
    connect(back, &QAction::triggered, this, &frmMain::showImportCopy);
    connect(exitItem, &QAction::triggered, this, [this] { leave(kTitleExitItem); });

    auto *strip = new QToolBar(this);
    strip->setObjectName(u"Toolbar1"_s);
    strip->setMovable(false);
    strip->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, strip);
    struct Tool {
        QString name, caption;
        QAction *action;
    };
    // Each button triggers the menu's own action, so a command has one handler however it is
    // reached. A null action marks the exit button, which calls leave() with its own title.
    const QList<Tool> tools{
        {u"Command1"_s, u"بيانـــــات المرضى"_s, dataIll},      {u"Command3"_s, u"بـحث بإسـم الـمريض"_s, byName},
        {u"Command4"_s, u"بحث برقــم الملف الطبي"_s, byNumber}, {u"Command5"_s, u"ضبــــــط المتغيــــرات"_s, vereant},
        {u"Command6"_s, u"إجمالى احصائية المرضى"_s, allReport}, {u"Command7"_s, u"خـــــــــــــــروج"_s, nullptr}};
    for (const Tool &t : tools) {
        auto *button = new QPushButton(t.caption, strip);
        button->setObjectName(t.name);
        button->installEventFilter(this);
        strip->addWidget(button);
        if (t.action) {
            button->setEnabled(t.action->isEnabled());
            connect(button, &QPushButton::clicked, t.action, &QAction::trigger);
        } else {
            connect(button, &QPushButton::clicked, this, [this] { leave(kTitleCommand7); });
        }
    }
    // A filter on the application sees key events before the widget they are meant for, which is
    // how Del can be taken from a focused text box. The destructor removes it again.
    qApp->installEventFilter(this);
}

frmMain::~frmMain()
{
    qApp->removeEventFilter(this);
}

QAction *frmMain::command(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setShortcut(key);
    // Shortcuts work from every child window; the main window owns them.
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut's context is judged by the widgets its action sits in, so the action is added to
    // the window as well as to the menu.
    addAction(a);
    return a;
}

// Any answer but Yes returns with nothing changed. After Yes the flag is set first: it stops a
// second question and lets a close triggered by exitConfirmed pass closeEvent(). The database is
// closed before the signal, so receivers must not use it.
void frmMain::leave(const QString &title)
{
    if (m_leaving)
        return;
    if (!askExit(m_session.services, title, this))
        return;
    m_leaving = true;
    m_session.db.close();
    emit exitConfirmed();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The title bar's close and Alt+F4 do nothing: leaving goes through the question.
    if (m_leaving)
        event->accept();
    else
        event->ignore();
}

// Called for events of the whole application, so it lets other event types through at once.
// Returning true swallows the event; everything else goes on to the base class.
bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Qt offers a key event to the native window object before the widget; the cast drops that
    // first pass. Message boxes and other separate windows fail the window() test and keep their
    // own Del and Esc, while the child windows inside the area belong to this window and pass it.
    // Nothing is handled while this window is disabled for a backup or restore.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || !isEnabled())
        return QMainWindow::eventFilter(watched, event);
    // With a modifier, as in Shift+Del, the key keeps its ordinary meaning.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        // Del asks the exit question everywhere, even in a text box; the
        // override keeps the menu shortcut from firing a second time.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        leave(kTitleExitItem);
        return true;
    }
    // Just the direct children of the strip count, so Esc inside a child window still reaches that
    // window's own shortcut.
    if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape && widget->parent()
        && widget->parent()->objectName() == u"Toolbar1"_s) {
        if (auto *c7 = findChild<QPushButton *>(u"Command7"_s))
            c7->click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// Keeps a child window where it placed itself: presses on its title bar
// never start a drag.
class TitleBarLock : public QObject {
public:
    // Parented to the window it watches, so it is deleted together with it and m_sub stays valid
    // for its lifetime.
    explicit TitleBarLock(QMdiSubWindow *sub) : QObject(sub), m_sub(sub) { sub->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Both values are in the subwindow's coordinates, and the inner widget's top edge is
            // where the title bar ends. With that edge at 30, a press at y = 12 is swallowed and
            // one at y = 45 goes through.
            return m_sub->widget()
                && static_cast<QMouseEvent *>(event)->position().y() < m_sub->widget()->geometry().top();
        default: return false;
        }
    }

private:
    QMdiSubWindow *m_sub;
};

} // namespace

// Wraps the child in a subwindow, settles its size before its position, and shows it last so that
// it does not jump on screen. The size is fixed at the size hint, so the user cannot resize it.
QMdiSubWindow *frmMain::addChild(QWidget *child, Qt::WindowFlags extra, Placement placement)
{
    // Closing must destroy the window, not hide it: deletion is what empties the QPointer slot and
    // lets showOnce() make a new one next time.
    child->setAttribute(Qt::WA_DeleteOnClose);
    auto *sub = m_area->addSubWindow(child, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | extra);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(child->windowTitle());
    sub->adjustSize();
    sub->setFixedSize(sub->sizeHint());
    placeAtTopCentre(sub, width());
    if (placement == Placement::Fixed)
        new TitleBarLock(sub);
    sub->show();
    sub->raise();
    m_area->setActiveSubWindow(sub);
    return sub;
}

namespace {

// The result says whether the window exists, not whether it was raised, so showOnce() does not
// make a second one. showNormal() brings back a minimised window.
template<typename W> bool bringToFront(QMdiArea *area, W *window)
{
    if (!window)
        return false;
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (sub) {
        sub->showNormal();
        sub->raise();
        area->setActiveSubWindow(sub);
    }
    return true;
}

// The subwindow is looked up when the signal arrives, because at the time of this call the child
// has not been put into one yet. The window is also the connection's context, so the connection
// ends with it.
template<typename W> void closeWith(W *window)
{
    QObject::connect(window, &W::closeRequested, window, [window] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
            sub->close();
    });
}

} // namespace

// `make` runs just when the slot is empty, so its signal connections are made once for each
// window. The returned pointer is good until that window is closed; callers should not keep it.
template<typename W, typename Make>
W *frmMain::showOnce(QPointer<W> &slot, Make make, Qt::WindowFlags extra, Placement placement)
{
    if (!bringToFront(m_area, slot.data())) {
        slot = make();
        addChild(slot, extra, placement);
    }
    return slot;
}

FrmDataParts *frmMain::showDataParts()
{
    return showOnce(
        m_dataParts,
        [this] {
            auto *w = new FrmDataParts(m_session);
            closeWith(w);
            connect(w, &FrmDataParts::findRequested, this, &frmMain::showFindAgent);
            // With w as the context, the handler cannot run after the file window is gone, so the
            // captured pointer stays valid.
            connect(w, &FrmDataParts::printRequested, w, [this, w](qint64 id) { PrintPatientFile(m_session, id, w); });
            return w;
        },
        {}, Placement::Fixed);
}

FrmValue *frmMain::showValue()
{
    return showOnce(
        m_value,
        [this] {
            auto *w = new FrmValue(m_session);
            closeWith(w);
            return w;
        },
        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

FrmCalculator *frmMain::showCalculator()
{
    return showOnce(
        m_calculator, [this] { return new FrmCalculator(m_session.services); }, {}, Placement::Fixed);
}

FrmEditPassWord *frmMain::showEditPassWord()
{
    return showOnce(m_editPassword, [this] {
        auto *w = new FrmEditPassWord(m_session);
        closeWith(w);
        return w;
    });
}

FrmAbout *frmMain::showAbout()
{
    return showOnce(
        m_about,
        [this] {
            auto *w = new FrmAbout(m_session);
            closeWith(w);
            return w;
        },
        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

FrmFindAgent *frmMain::showFindAgent()
{
    return showOnce(
        m_findAgent,
        [this] {
            auto *w = new FrmFindAgent(m_session);
            closeWith(w);
            connect(w, &FrmFindAgent::editRequested, this, &frmMain::editFoundFile);
            return w;
        },
        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

FrmFindNumber *frmMain::showFindNumber()
{
    return showOnce(
        m_findNumber,
        [this] {
            auto *w = new FrmFindNumber(m_session);
            closeWith(w);
            return w;
        },
        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

// The file window is opened before the record is looked up, so it stays open even when the file is
// gone. In that case the search stays open too, and another patient can be picked.
bool frmMain::editFoundFile(qint64 id)
{
    FrmDataParts *files = showDataParts();
    if (!files->EditFile(id)) {
        platform::Message m;
        m.text = u"لم يعد ملف هذا المريض موجوداً فى سجل المرضى"_s;
        m.title = u"تعديل البيانات"_s;
        m.icon = platform::Message::Icon::Exclamation;
        m_session.services.messages.show(m, m_findAgent ? static_cast<QWidget *>(m_findAgent) : this);
        return false;
    }
    // This usually runs inside the search window's own editRequested signal. Closing it there
    // works because delete-on-close defers the deletion until control is back in the event loop.
    if (m_findAgent)
        emit m_findAgent->closeRequested();
    // Closing the search can hand activation to another child window, so the file window is
    // brought forward last.
    bringToFront(m_area, files);
    return true;
}

void frmMain::AllReport()
{
    ShowAllReport(m_session, this);
}

// A window already open is returned as it is. Otherwise the connection is closed before the new
// window is made, so the program does not hold the database open during the copy.
BackupWindow *frmMain::showExprotCopy()
{
    if (m_backupWindow)
        return m_backupWindow;
    m_session.db.close();
    return openBackupWindow(new FrmExprotCopy(m_session.services));
}

BackupWindow *frmMain::showImportCopy()
{
    if (m_backupWindow)
        return m_backupWindow;
    // A restore can put another file in place of the current one, so the connection must not stay
    // open on the old file.
    m_session.db.close();
    return openBackupWindow(new FrmImportCopy(m_session.services));
}

BackupWindow *frmMain::backupWindow() const
{
    return m_backupWindow;
}

BackupWindow *frmMain::openBackupWindow(BackupWindow *window)
{
    m_backupWindow = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The slot is cleared by hand, since the window may still exist while this signal is handled
    // and the QPointer would not be empty yet.
    connect(window, &BackupWindow::closed, this, [this] {
        m_backupWindow = nullptr;
        reopenDatabase();
    });
    // Disabling the window blocks the commands that need the closed database, and through the
    // isEnabled() test it switches off the Del handling as well.
    setEnabled(false);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Returns the program to working order after a backup or restore: enable, convert if needed, open,
// read the captions again. If converting or opening fails, the program ends without the exit
// question.
void frmMain::reopenDatabase()
{
    const QString path = databasePath(m_session.services.programFolder);
    const QString password = databasePassword(m_session.services.settings);
    // Enabled first: a conversion or an error message is owned by this window.
    setEnabled(true);
    // A restored copy of the old program is converted before it is read.
    const bool converted
        = platform::convertLegacyDatabase(m_session.services, path, legacyImportOptions(password), u"Ruvelle"_s, this);
    platform::DbError e;
    // A failed conversion skips the opening and leaves e unset, so the database message below is
    // shown just for a failed opening.
    if (!converted || !openRegisterDatabase(m_session.db, path, password, false, &e)) {
        if (converted)
            showDatabaseError(m_session.services, e, this);
        // The program cannot go on without its database.
        m_leaving = true;
        emit exitConfirmed();
        return;
    }
    // The file may now be a restored one with other captions, so the session's copy is read again.
    m_session.captions = readCaptions(m_session.db);
    activateWindow();
}

} // namespace ruvelle

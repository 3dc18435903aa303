/*
 * Carries out the program's services with Qt: messages, file dialogs, clock, settings, beep and
 * starting of programs, gathered by ProductionServices into one Services value. The set-up
 * functions prepare the application object and need it to exist already. They also have to run
 * before a ProductionServices is made from a data file name, because the user data folder it asks
 * Qt for depends on the organization and application names they set.
 */
#include "platform/forms/qtservices.h"

#include "platform/db/fileplacement.h"
#include "platform/forms/datafolder.h"
#include "platform/forms/dialogbuttons.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace platform {

// Like askYesNo(), this only fills in a Message and hands it to show(). The buttons stay as
// Message has them, and the answer is dropped.
void MessageService::inform(const QString &text, const QString &title, Message::Icon icon, QWidget *parent)
{
    Message m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    show(m, parent);
}

bool MessageService::askYesNo(const QString &text, const QString &title, Message::Icon icon, QWidget *parent)
{
    Message m;
    m.text = text;
    m.title = title;
    m.buttons = Message::Buttons::YesNo;
    m.icon = icon;
    // Only Yes gives true; every other answer counts as a no.
    return show(m, parent) == Message::Answer::Yes;
}

Message::Answer QtMessageService::answerOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes: return Message::Answer::Yes;
    case QMessageBox::No: return Message::Answer::No;
    case QMessageBox::Cancel: return Message::Answer::Cancel;
    // Covers Ok and everything without a case of its own, including NoButton, which Qt gives when
    // no standard button was clicked.
    default: return Message::Answer::Ok;
    }
}

namespace {
// The title bar's own buttons and margins beside the title, in pixels.
constexpr int kTitleButtons = 110;
} // namespace

std::unique_ptr<QMessageBox> QtMessageService::build(const Message &message, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(message.title);
    box->setText(message.text);
    // Texts can carry stored values and database errors. As plain text, a "<" in them is shown as
    // typed; Qt would otherwise guess whether the text is markup.
    box->setTextFormat(Qt::PlainText);
    switch (message.icon) {
    case Message::Icon::None: box->setIcon(QMessageBox::NoIcon); break;
    case Message::Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Message::Icon::Question: box->setIcon(QMessageBox::Question); break;
    case Message::Icon::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Message::Icon::Stop: box->setIcon(QMessageBox::Critical); break;
    }
    QMessageBox::StandardButtons buttons;
    switch (message.buttons) {
    case Message::Buttons::Ok: buttons = QMessageBox::Ok; break;
    case Message::Buttons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Message::Buttons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case Message::Buttons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box->setStandardButtons(buttons);
    // The caller's choice wins. Without one it is the affirmative button of the set: Ok for Ok and
    // OkCancel, Yes for YesNo and YesNoCancel.
    const Message::Answer def = message.defaultButton.value_or(message.buttons == Message::Buttons::Ok
                                                                       || message.buttons == Message::Buttons::OkCancel
                                                                   ? Message::Answer::Ok
                                                                   : Message::Answer::Yes);
    switch (def) {
    case Message::Answer::Ok: box->setDefaultButton(QMessageBox::Ok); break;
    case Message::Answer::Cancel: box->setDefaultButton(QMessageBox::Cancel); break;
    case Message::Answer::Yes: box->setDefaultButton(QMessageBox::Yes); break;
    case Message::Answer::No: box->setDefaultButton(QMessageBox::No); break;
    }
    // Escape and the title bar's close button then count as Ok. For the other sets Qt finds the
    // way out itself: Cancel, or No where there is no Cancel.
    if (message.buttons == Message::Buttons::Ok)
        box->setEscapeButton(QMessageBox::Ok);
    box->setLayoutDirection(message.rightToLeftReading ? Qt::RightToLeft : Qt::LeftToRight);
    // This is the name Qt gives the text label inside its message box. If it is not found, the box
    // keeps Qt's own alignment and width.
    if (auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s)) {
        // Qt swaps left and right in a right-to-left layout. AlignAbsolute keeps the right side
        // right in both directions, while the plain AlignLeft is left to follow the layout.
        const Qt::Alignment side = message.alignRight ? (Qt::AlignRight | Qt::AlignAbsolute) : Qt::AlignLeft;
        label->setAlignment(side | Qt::AlignVCenter);
        // A box sized to a short text cuts a longer title: the text is given
        // the title's width and room for the frame's buttons.
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        // A title 240 pixels wide asks for at least 350. The larger of the two widths is taken, so
        // a label that already needs more is not narrowed.
        label->setMinimumWidth(std::max(label->minimumWidth(), title.horizontalAdvance(message.title) + kTitleButtons));
    }
    return box;
}

Message::Answer QtMessageService::show(const Message &message, QWidget *parent)
{
    // Without a parent the box would not be tied to a window, so the active one is used; when
    // there is none either, the box stands alone. exec() then waits for the answer.
    auto box = build(message, parent ? parent : QApplication::activeWindow());
    box->exec();
    return answerOf(box->standardButton(box->clickedButton()));
}

// Empty when the user cancels, as with the other two dialogs below.
QString QtFileDialogs::openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtFileDialogs::saveFile(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
}

QString QtFileDialogs::chooseFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QtSettingsStore::QtSettingsStore(QString application) : m_application(std::move(application))
{
}

QString QtSettingsStore::value(const QString &section, const QString &key, const QString &fallback) const
{
    // Section and key form one path, such as "Database/Folder", which QSettings treats as a group
    // and a key in it. setValue() must build it the same way and open the same store.
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, u"PracticeSuite"_s, m_application);
    return s.value(section + u'/' + key, fallback).toString();
}

void QtSettingsStore::setValue(const QString &section, const QString &key, const QString &value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, u"PracticeSuite"_s, m_application);
    s.setValue(section + u'/' + key, value);
    // The settings can hold a database key: the file is the user's alone.
    s.sync();
    // Comes after sync(), which writes the file out: before that there may be no file yet to set
    // permissions on. Done at every write, since writing can put a new file in the old one's
    // place.
    QFile::setPermissions(s.fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

// Leaves the keyboard as it is, and tells the caller so for every layout asked for.
bool NoKeyboardLayout::switchTo(const QString &)
{
    return false;
}

void QtBeep::beep()
{
    QApplication::beep();
}

bool QtProgramLauncher::start(const QString &program, const QStringList &arguments)
{
    // The program runs on its own and outlives this one. True says that it started, not that it
    // finished well.
    return QProcess::startDetached(program, arguments);
}

void setUpCommandLineApplication(const QString &name)
{
    // A write past a file size limit then fails and is reported, rather
    // than ending the program without a word.
    reportOversizeWrites();
    // The user data folder becomes .../PracticeSuite/<program>, beside the
    // settings of the same name.
    QCoreApplication::setOrganizationName(u"PracticeSuite"_s);
    QCoreApplication::setApplicationName(name);
}

void setUpArabicApplication(const QString &name)
{
    setUpCommandLineApplication(name);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    auto *arabic = new QTranslator(qApp);
    // If Qt's Arabic texts cannot be loaded, the program goes on and Qt's own dialogs keep their
    // untranslated texts.
    if (arabic->load(u"qtbase_ar"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(arabic);
    ArabicDialogButtons::install();
}

// The folders are worked out before any member exists, so the configured data folder is read
// through a temporary settings store, not m_settings. The folder chosen becomes the other
// constructor's programFolder. The libraries are looked for beside the program and in the suite's
// folder.
ProductionServices::ProductionServices(const QString &application, const QString &dataFileName)
    : ProductionServices(
        application,
        chooseDataFolder(QCoreApplication::applicationDirPath(), dataFileName,
                         QtSettingsStore(application).value(u"Database"_s, u"Folder"_s),
                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .path,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        {QCoreApplication::applicationDirPath(), suiteLibraryFolder(QCoreApplication::applicationDirPath())})
{
}

// Takes the folders as given and looks nothing up. The values fill Services by position:
// programFolder and documentsFolder are both strings, so swapping them would still compile.
ProductionServices::ProductionServices(const QString &application, const QString &programFolder,
                                       const QString &documentsFolder, const QStringList &libraryFolders)
    : m_settings(application), m_services{m_messages, m_files,    m_clock,       m_settings,      m_keyboard,
                                          m_beep,     m_launcher, programFolder, documentsFolder, libraryFolders}
{
}

} // namespace platform

/*
 * Provides the windows that back up, compact and restore the register's database, and the progress
 * dialog they share. A button handler asks for confirmation, sets the window busy, runs the file
 * work of ruvelle::backups through runWithProgress, then lifts the busy state and shows the
 * outcome. BackupWindow holds the common state: the backup folder, the buttons to disable and the
 * flag that refuses closing during work. runWithProgress returns after its worker has ended, so
 * handlers may lend it their locals by reference.
 */
#include "register/backups/backupwindows.h"

#include "platform/db/database.h"
#include "platform/forms/services.h"
#include "platform/forms/twips.h"
#include "platform/forms/windowplacement.h"
#include "register/files/resultgrid.h"
#include "register/shell/registerstore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using platform::Message;

namespace ruvelle {

namespace {

// Blank rows that keep the backup grid looking like a grid when there is nothing to list.
constexpr int kEmptyRows = 8;

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QGroupBox *frameAround(QWidget *parent, const QString &caption, QWidget *content)
{
    auto *frame = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(content);
    return frame;
}

// How far the compaction has written its copy, from the size of the partial
// file beside Temp.Mdb.
std::function<int()> compactionEstimate(const QString &programFolder)
{
    // The size is taken once, when the estimate is made, so the scale stays the same while the
    // compaction runs.
    const qint64 total = QFileInfo(databasePath(programFolder)).size();
    return [programFolder, total]() -> int {
        // A missing or empty database has size 0 and would otherwise be the divisor below.
        if (total <= 0)
            return 0;
        const QFileInfoList partial
            = QDir(programFolder).entryInfoList({u".Temp.Mdb.partial-*"_s}, QDir::Files | QDir::Hidden);
        if (partial.isEmpty())
            return 0;
        // Writing the copy counts for the first 90 percent: with a 200 MB database and 100 MB
        // written this gives 45. A copy as large as its source stops at 89, since compactDatabase
        // reports 90 itself once the writing is over.
        return int(std::min<qint64>(89, partial.first().size() * 90 / total));
    };
}

} // namespace

// The work runs on its own thread while this one keeps an event loop going, so that the windows
// repaint. The worker touches no widget: it leaves its percentage in an atomic, and a 50 ms timer
// on the calling thread carries it to the dialog. The estimate is called from that timer too, so
// it has to be quick.
bool runWithProgress(QWidget *parent, const QString &label, const std::function<bool(const backups::Progress &)> &work,
                     const std::function<int()> &estimate)
{
    std::atomic<int> reported{0};
    std::atomic<bool> done{false};
    bool ok = false;
    // The worker writes ok before it sets done, and ok is read after join, so a plain bool is
    // enough. An exception must not leave the work, as one that escapes a std::thread ends the
    // program.
    std::thread worker([&] {
        ok = work([&reported](int percent) { reported = percent; });
        done = true;
    });
    {
        QProgressDialog dialog(label, QString(), 0, 100, parent);
        dialog.setObjectName(u"Progress"_s);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setCancelButton(nullptr);
        // With closing and resetting turned off, the dialog's life is set by this block and not by
        // the value it reaches.
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        // Small files are done before the dialog would show.
        dialog.setMinimumDuration(500);
        // The first setValue(0) starts the clock for the minimum duration.
        dialog.setValue(0);
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done) {
                loop.quit();
                return;
            }
            int value = reported;
            if (estimate)
                value = std::max(value, estimate());
            // The larger figure wins: 30 reported and 45 estimated shows 45. The cap of 99 keeps
            // the bar from looking finished while the worker is still running.
            dialog.setValue(std::clamp(value, 0, 99));
        });
        tick.start();
        // Work that is already done needs no loop. If it finishes between this test and exec(),
        // the next tick still sees done and quits the loop.
        if (!done)
            loop.exec();
    }
    // The dialog is gone by now. The join has to come before the return, because the worker holds
    // references to this function's locals and parameters.
    worker.join();
    return ok;
}

// Called again at each refresh or load; it sets the same columns and properties anew and leaves
// the row count to the caller.
void setupFileGrid(QTableWidget *grid, const QStringList &headings)
{
    grid->setColumnCount(3);
    grid->setHorizontalHeaderLabels(headings);
    // Widths in twips, 1440 to the inch: 2300 is about 153 pixels at 96 dots per inch.
    const int widths[] = {2300, 2490, 2550};
    for (int i = 0; i < 3; ++i)
        grid->setColumnWidth(i, platform::twips::toPixelsX(widths[i], grid));
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    keepLatinLeftToRight(grid);
}

// The row must already exist through setRowCount. The grid takes ownership of the items and
// deletes those they replace, so a row may be filled again and again.
void setFileRow(QTableWidget *grid, int row, const backups::FileRow &file)
{
    const QStringList cells{file.name, backups::sizeText(file.size), file.dateText};
    for (int c = 0; c < 3; ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        // The first column is the grid's fixed one.
        if (c == 0)
            item->setBackground(grid->palette().button());
        grid->setItem(row, c, item);
    }
}

// The folder is worked out once here; a later change in the settings reaches a window opened after
// it.
BackupWindow::BackupWindow(platform::Services &services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_folder(backups::backupFolder(services.settings, services.documentsFolder))
{
    setLayoutDirection(Qt::RightToLeft);
}

// A close is refused while busy, because a handler of this window is then still inside
// runWithProgress and will use its members afterwards. The m_closed flag makes closed() go out
// once, even if the window gets a second close event.
void BackupWindow::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    event->accept();
    if (!m_closed) {
        m_closed = true;
        emit closed();
    }
}

// Calls must come in pairs: Qt keeps override cursors on a stack, so a second setBusy(true) would
// need a second setBusy(false). Lifting the busy state enables all the buttons in m_buttons,
// whatever their state was before.
void BackupWindow::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    for (QPushButton *b : std::as_const(m_buttons))
        b->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void BackupWindow::say(const QString &text, const QString &title, int icon)
{
    Message m;
    m.text = text;
    m.title = title;
    m.icon = Message::Icon(icon);
    m.rightToLeftReading = false;
    m_services.messages.show(m, this);
}

// Whatever comes back other than Yes counts as a refusal.
bool BackupWindow::ask(const QString &text, const QString &title, int icon)
{
    Message m;
    m.text = text;
    m.title = title;
    m.icon = Message::Icon(icon);
    m.buttons = Message::Buttons::YesNo;
    m.rightToLeftReading = false;
    return m_services.messages.show(m, this) == Message::Answer::Yes;
}

void BackupWindow::sayError(const QString &what, const QString &detail)
{
    Message m;
    m.text = what + u"\n\n"_s + detail;
    m.title = u"رسالة خطأ"_s;
    m.icon = Message::Icon::Stop;
    m_services.messages.show(m, this);
}

FrmExprotCopy::FrmExprotCopy(platform::Services &services, QWidget *parent) : BackupWindow(services, parent)
{
    setObjectName(u"FrmExprotCopy"_s);
    // There is no close button among these hints, so the exit button is the way out that the
    // window itself offers.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString(46, u' ') + u"أنشاء نسخ إحتياطى"_s);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"tabel"_s);
    m_grid->setMinimumSize(520, 260);
    auto *backup = makeButton(this, u"Command1"_s, u"إنشاء نسخ إحتياطى"_s);
    auto *exit = makeButton(this, u"Command2"_s, u"خـــــــروج"_s);
    auto *compaction = makeButton(this, u"Command3"_s, u"تنظيم وضغط قاعدة البيانات"_s);
    // setBusy goes through this list, so a button added to the window belongs in it as well.
    m_buttons = {backup, exit, compaction};
    connect(backup, &QPushButton::clicked, this, &FrmExprotCopy::Command1);
    connect(compaction, &QPushButton::clicked, this, &FrmExprotCopy::Command3);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(backup);
    buttons->addWidget(compaction);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frameAround(this, u" الملفات التى تم إنشائها من قبل"_s, m_grid));
    layout->addLayout(buttons);

    refresh();
    // The size is fixed after the grid is filled and the layout is complete, and centring follows
    // because it depends on that size.
    setFixedSize(sizeHint());
    platform::centreOnScreen(this);
}

// Reads the folder again and rebuilds m_rows and the grid together, row i of one being row i of
// the other. The folder is created if it is missing, even when the window is merely opened. A
// failure shows no message here; Command1 makes the same check and reports it.
void FrmExprotCopy::refresh()
{
    setupFileGrid(m_grid, {u"أسم الملف      "_s, u"            حجم الملف          "_s, u"تاريخ ووقت أنشاء الملف   "_s});
    QString error;
    if (!backups::ensureFolder(m_folder, &error)) {
        m_rows.clear();
        m_grid->setRowCount(kEmptyRows);
        return;
    }
    m_rows = backups::listBackups(m_folder, QLocale());
    // Old cells go first: when the last of three backups has been deleted, eight blank rows remain
    // and not three old names.
    m_grid->clearContents();
    m_grid->setRowCount(m_rows.isEmpty() ? kEmptyRows : int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i)
        setFileRow(m_grid, i, m_rows.at(i));
}

// Expects the caller to have called setBusy(true). On failure it lifts the busy state and shows
// the error itself, so the caller has just to return; on success the window stays busy and the
// caller must end that.
bool FrmExprotCopy::compact()
{
    const QString folder = m_services.programFolder;
    const QString password = databasePassword(m_services.settings);
    QString error;
    // The worker writes error, and it is read after runWithProgress has joined that thread. The
    // password is fetched beforehand, so the settings are not read from the worker.
    const bool ok = runWithProgress(
        this, u"جارى تنظيم وضغط قاعدة البيانات ..."_s,
        [&](const backups::Progress &progress) { return backups::compactDatabase(folder, password, &error, progress); },
        compactionEstimate(folder));
    if (!ok) {
        setBusy(false);
        sayError(u"لم تتم عملية تنظيم وضغط قاعدة البيانات، وملف قاعدة البيانات الحالى باق كما كان"_s, error);
    }
    return ok;
}

// Compacts first and then copies, so that the backup is made from the compacted file. A refusal at
// the question changes nothing on the disk.
void FrmExprotCopy::Command1()
{
    if (!ask(u"سيتم تنظيم وضغط قاعدة البيانات قبل النسخ سيستغرق ذلك بعض الوقت"_s, u"رسالة أنذار ببدء النسخ"_s,
             int(Message::Icon::Exclamation))) {
        say(u"تم إيقاف عملية النسخ الإحتياطى"_s, u"تم إيقاف عملية النسخ"_s, int(Message::Icon::Stop));
        return;
    }
    setBusy(true);
    QString error;
    // The folder is tried before the long compaction, so that an unusable one is reported at once.
    if (!backups::ensureFolder(m_folder, &error)) {
        setBusy(false);
        sayError(u"تعذر إنشاء مجلد النسخ الإحتياطيه"_s, error);
        return;
    }
    refresh();
    if (!compact()) {
        refresh();
        return;
    }
    // Named from the folder as it is now, after the compaction.
    const QString name = backups::nextBackupName(backups::listBackups(m_folder, QLocale()));
    const QString target = QDir(m_folder).filePath(name);
    const QString folder = m_services.programFolder;
    const QString password = databasePassword(m_services.settings);
    const bool copied
        = runWithProgress(this, u"جارى نسخ قاعدة البيانات إلى "_s + name, [&](const backups::Progress &p) {
              return backups::copyBackup(folder, password, target, &error, p);
          });
    // From here on the compaction is already in place; a copy that fails does not undo it.
    setBusy(false);
    if (copied)
        say(u"تمت عملية تنظيم وضغط وعمل نسخ إحتياطى من ملف قاعدة البيانات"_s, u"تمت العملية بنجاح"_s,
            int(Message::Icon::Information));
    else
        sayError(u"لم يتم عمل النسخه الإحتياطيه "_s + name + u"، وملف قاعدة البيانات الحالى باق كما كان"_s, error);
    refresh();
}

// The same compaction as before a backup, without a copy. The list is not read again, as no backup
// file is added.
void FrmExprotCopy::Command3()
{
    if (!ask(u"سيتم تنظيم وضغط قاعدة البيانات سيستغرق ذلك بعض الوقت"_s, u"رسالة أنذار ببدء التنظيم"_s,
             int(Message::Icon::Exclamation))) {
        say(u"تم إيقاف عملية تنظيم وضغط قاعدة البيانات"_s, u"تم إيقاف عملية التنظيم"_s, int(Message::Icon::Stop));
        return;
    }
    setBusy(true);
    // compact() has already shown the error and ended the busy state; a second setBusy(false) here
    // would break the pairing.
    if (!compact())
        return;
    setBusy(false);
    say(u"تمت عملية تنظيم وضغط ملف قاعدة البيانات بنجاح "_s, u"نجاح العمليه"_s, int(Message::Icon::Information));
}

FrmImportCopy::FrmImportCopy(platform::Services &services, QWidget *parent) : BackupWindow(services, parent)
{
    setObjectName(u"FrmImportCopy"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(u"إسترجاع نسخ إحتاطيه"_s);

    m_files = new QListWidget(this);
    m_files->setObjectName(u"File1"_s);
    m_files->setMinimumHeight(160);
    m_current = new QTableWidget(this);
    m_current->setObjectName(u"tabel"_s);
    m_picked = new QTableWidget(this);
    m_picked->setObjectName(u"MSF"_s);
    for (QTableWidget *grid : {m_current, m_picked}) {
        grid->setMinimumSize(520, 70);
        grid->setMaximumHeight(70);
    }
    m_restore = makeButton(this, u"Command1"_s, u"إسترجاع الملف الإحتياطى"_s);
    auto *exit = makeButton(this, u"Command2"_s, u"خـــــــروج"_s);
    m_buttons = {m_restore, exit};
    // The list holds bare file names, and pick() joins the name to the folder.
    connect(m_files, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(item->text()); });
    connect(m_restore, &QPushButton::clicked, this, &FrmImportCopy::Command1);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frameAround(this, u" النسخ الإحتياطيه الحاليه"_s, m_files));
    layout->addWidget(frameAround(this, u" معلومات حول الملف الحالى المستخدم"_s, m_current));
    layout->addWidget(frameAround(this, u" معلومات حول الملف الذى تريد أسترجاعه"_s, m_picked));
    layout->addLayout(buttons);

    load();
    // Nothing is picked yet, so there is nothing to restore; pick() turns the button on.
    m_restore->setEnabled(false);
    setFixedSize(sizeHint());
    platform::centreOnScreen(this);
}

// Runs at opening and again after a restore, when the current file has become another one. The
// files are listed by name, unlike the export window's list, which goes by date. A folder that
// cannot be made leaves the list empty without a message.
void FrmImportCopy::load()
{
    const QStringList headings{u"أسم الملف   "_s, u"            حجم الملف          "_s, u"تاريخ ووقت أنشاء الملف   "_s};
    for (QTableWidget *grid : {m_current, m_picked}) {
        setupFileGrid(grid, headings);
        grid->setRowCount(1);
    }
    m_files->clear();
    if (backups::ensureFolder(m_folder)) {
        m_files->addItems(
            QDir(m_folder).entryList({u"*.mdb"_s}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase));
    }
    const QString dataFile = databasePath(m_services.programFolder);
    if (QFileInfo::exists(dataFile))
        setFileRow(m_current, 0, backups::describe(dataFile, QLocale()));
}

// The details are read from the disk at this moment, so they show the file as it is when picked.
void FrmImportCopy::pick(const QString &name)
{
    m_pickedName = name;
    m_restore->setEnabled(true);
    setFileRow(m_picked, 0, backups::describe(QDir(m_folder).filePath(name), QLocale()));
}

// Cancelling gives nullopt, while confirming an empty box gives an empty text. The caller has to
// keep the two apart: the first stops the restore, the second is tried as a key.
std::optional<QString> FrmImportCopy::askBackupKey(const QString &name)
{
    QInputDialog dialog(this);
    dialog.setObjectName(u"BackupKey"_s);
    dialog.setLayoutDirection(Qt::RightToLeft);
    dialog.setWindowTitle(u"كلمة سر النسخة الإحتياطيه"_s);
    dialog.setLabelText(u"كلمة سر قاعدة البيانات الحالية لا تفتح النسخة «%1»، فلعلها أُخذت قبل تغيير كلمة السر.\n"
                        u"اكتب كلمة السر التى كانت لقاعدة البيانات عند أخذ هذه النسخة:"_s.arg(name));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(u"موافق"_s);
    dialog.setCancelButtonText(u"إلغاء"_s);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// Two confirmations come before anything is touched, as the restore replaces the file in use. The
// key is settled next, on this thread, because asking for it needs a dialog; the worker starts
// after that.
void FrmImportCopy::Command1()
{
    // The name is empty before the first pick and after a successful restore.
    if (m_pickedName.isEmpty())
        return;
    if (!ask(u"أنت تطلب أستبدال ملف أحتياطى بدلاً من الملف الحالى . هل تريد الأستمرار"_s, u"رسالة التحذير الأولى"_s,
             int(Message::Icon::Question))) {
        say(u"تم إيقاف عملية الأستبدال للملف الإحتياطى"_s, u"إيقاف العمليه"_s, int(Message::Icon::Stop));
        return;
    }
    if (!ask(u"هل أنت متأكد أنك تريد أستبدال هذا الملف بدلاً من الملف الحالى المستخدم ؟"_s, u"رسالة التحذير الثانيه"_s,
             int(Message::Icon::Question))) {
        say(u"تم إيقاف عملية أستبدال للملف الإحتياطى"_s, u"إيقاف العمليه"_s, int(Message::Icon::Stop));
        return;
    }
    const QString source = QDir(m_folder).filePath(m_pickedName);
    const QString folder = m_services.programFolder;
    const QString password = databasePassword(m_services.settings);
    // A copy taken before the key was changed opens with the key of its day:
    // the user is asked for it. An empty or an old program's file is no such
    // copy, and is refused below as it is.
    QString backupKey = password;
    const QFileInfo picked(source);
    // The key is asked for when all three hold: the file has content, it is not a Jet file, and
    // the register's key does not open it. The trial opening stands last, so it is skipped for the
    // other two kinds.
    if (picked.size() > 0 && !platform::Database::isJetFile(source) && !backups::opensWithKey(source, password)) {
        const std::optional<QString> typed = askBackupKey(m_pickedName);
        if (!typed) {
            say(u"تم إيقاف عملية الأستبدال للملف الإحتياطى"_s, u"إيقاف العمليه"_s, int(Message::Icon::Stop));
            return;
        }
        backupKey = *typed;
    }
    setBusy(true);
    QString error;
    const bool restored
        = runWithProgress(this, u"جارى أسترجاع الملف "_s + m_pickedName, [&](const backups::Progress &p) {
              return backups::restoreBackup(source, folder, password, backupKey, &error, p);
          });
    setBusy(false);
    // The keys differ here just when the user typed another one, so this message can speak of the
    // typed key. Typing the register's own key again leads to the general message below.
    if (!restored && backupKey != password) {
        sayError(u"لم يتم أستبدال الملف الحالى: كلمة السر التى كتبتها لا تفتح النسخة المختارة، أو أنها ليست نسخة "
                 u"سليمة من قاعدة بيانات هذا البرنامج. ملف قاعدة البيانات الحالى باق كما كان"_s,
                 error);
        return;
    }
    if (!restored) {
        sayError(u"لم يتم أستبدال الملف الحالى، فالملف المختار ليس نسخة سليمة من قاعدة بيانات هذا البرنامج أو أنه "
                 "محمى بكلمة سر أخرى. ملف قاعدة البيانات الحالى باق كما كان"_s,
                 error);
        return;
    }
    // setBusy(false) has turned this button on again, so it is turned off until another file is
    // picked. After a failed restore it stays on, and the same file can be tried again.
    m_restore->setEnabled(false);
    say(u"تمت عملية أستبدال الملف الأحتياطى بالملف المستخدم بنجاح"_s, u"تمت العملية بنجاح"_s,
        int(Message::Icon::Information));
    m_pickedName.clear();
    m_picked->clearContents();
    // Shows the restored file's size and date as those of the current file.
    load();
}

} // namespace ruvelle

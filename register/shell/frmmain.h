#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QMdiArea;
class QMdiSubWindow;

namespace ruvelle {

struct Session;
class BackupWindow;
class FrmAbout;
class FrmCalculator;
class FrmDataParts;
class FrmEditPassWord;
class FrmFindAgent;
class FrmFindNumber;
class FrmValue;

// The register's multiple-document main window. Its commands open every
// other window as a child; it can be left only through Command7 and the
// exit item (Del), which ask first.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(Session &session, QWidget *parent = nullptr);
    ~frmMain() override;

    QMdiArea *mdiArea() const { return m_area; }

    // Bring to front and show: an open window comes forward unchanged,
    // otherwise it is made and shown.
    FrmDataParts *showDataParts();
    FrmValue *showValue();
    FrmCalculator *showCalculator();
    FrmEditPassWord *showEditPassWord();
    FrmAbout *showAbout();
    FrmFindAgent *showFindAgent();
    FrmFindNumber *showFindNumber();

    // The totals command (F5): serial numbers in name order, then the list.
    void AllReport();
    // The file picked in the name search goes into the file window in Edit
    // mode; the search closes. False, after a message, when it is gone.
    bool editFoundFile(qint64 id);

    // Mak and back: the shared connection closed and this window disabled
    // while the backup or the restore window is open; opened again, on the
    // file then in place, when it closes.
    BackupWindow *showExprotCopy();
    BackupWindow *showImportCopy();
    BackupWindow *backupWindow() const;

    // The exit question under the given title; Yes ends the program.
    void leave(const QString &title);

signals:
    void exitConfirmed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Placement { Movable, Fixed };
    QMdiSubWindow *addChild(QWidget *child, Qt::WindowFlags extra = {}, Placement placement = Placement::Movable);
    // The one child window of its kind: brought to the front when it is
    // open, otherwise made by `make` (which wires it) and added.
    template<typename W, typename Make>
    W *showOnce(QPointer<W> &slot, Make make, Qt::WindowFlags extra = {}, Placement placement = Placement::Movable);
    BackupWindow *openBackupWindow(BackupWindow *window);
    void reopenDatabase();
    QAction *command(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key);

    Session &m_session;
    QMdiArea *m_area;
    QPointer<FrmDataParts> m_dataParts;
    QPointer<FrmValue> m_value;
    QPointer<FrmCalculator> m_calculator;
    QPointer<FrmEditPassWord> m_editPassword;
    QPointer<FrmAbout> m_about;
    QPointer<FrmFindAgent> m_findAgent;
    QPointer<FrmFindNumber> m_findNumber;
    QPointer<BackupWindow> m_backupWindow;
    bool m_leaving = false;
};

} // namespace ruvelle

// Draws the search and backup windows with sample files into pictures:
//   shot_registersearch out-folder
#include "platform/testing/testservices.h"
#include "register/backups/backupwindows.h"
#include "register/backups/registerbackups.h"
#include "register/files/frmfindagent.h"
#include "register/files/frmfindnumber.h"
#include "register/files/patientfiles.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

// Puts the values in the order of the record, which is not that of the parameters: number and date
// come before the name. The other eight of the twelve values are the same for each sample.
QStringList file(const QString &name, const QString &number, const QString &identity, const QString &date)
{
    return {number,          date,        name,         identity,     u"سعودي"_s,   u"0555123456"_s,
            u"0501112233"_s, u"الرياض"_s, u"لا يوجد"_s, u"لا يوجد"_s, u"لا يوجد"_s, u"لا يوجد"_s};
}

// Pending events are handled before the grab so that the window is laid out and painted; the
// picture format follows from the ending of the name.
bool save(QWidget &w, const QString &folder, const QString &name)
{
    w.show();
    QApplication::processEvents();
    return w.grab().save(QDir(folder).filePath(name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Set before the first window is built, so the windows below are laid out from right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    platform::testing::TestServices t;
    ruvelle::Session session(t.services());
    if (!ruvelle::openRegisterDatabase(session.db, ruvelle::databasePath(t.folder()), u"velquard"_s, true))
        return 1;
    // The samples are chosen for the searches below: three of the four names begin with the name
    // searched for, and two files share number 1450.
    ruvelle::patientfiles::addFile(session.db,
                                   file(u"أحمد سالم العتيبي"_s, u"1450"_s, u"1029384756"_s, u"2026/01/12"_s));
    ruvelle::patientfiles::addFile(session.db,
                                   file(u"أحمد علي الزهراني"_s, u"1451"_s, u"1093847561"_s, u"2026/02/03"_s));
    ruvelle::patientfiles::addFile(session.db, file(u"أحمد محمود"_s, u"1450"_s, u"2234567890"_s, u"2026/03/14"_s));
    ruvelle::patientfiles::addFile(session.db, file(u"بكر يوسف"_s, u"1460"_s, u"2345678901"_s, u"2026/03/01"_s));

    bool ok = true;
    {
        ruvelle::FrmFindAgent w(session);
        w.nameBox()->setEditText(u"أحمد"_s);
        w.search();
        w.grid()->selectRow(1);
        // save() stands before ok, so a failed picture does not keep the later ones from being
        // drawn, yet still makes the exit code 1.
        ok = save(w, out, u"find-by-name.png"_s) && ok;
    }
    {
        ruvelle::FrmFindNumber w(session);
        w.numberBox()->setText(u"1450"_s);
        w.search();
        ok = save(w, out, u"find-by-number.png"_s) && ok;
    }
    // Both search windows are gone by now, as their blocks have ended, and the session's
    // connection is closed before the folder is copied.
    session.db.close();
    const QString folder = ruvelle::backups::backupFolder(t.services().settings, t.services().documentsFolder);
    QDir().mkpath(folder);
    // Gives the backup windows some copies to work with; the restore window below picks the
    // second, so the names must stay in step.
    for (int i = 1; i <= 3; ++i)
        ruvelle::backups::copyBackup(t.folder(), u"velquard"_s, QDir(folder).filePath(u"Data%1.mdb"_s.arg(i)));
    {
        ruvelle::FrmExprotCopy w(t.services());
        ok = save(w, out, u"backup-window.png"_s) && ok;
    }
    {
        ruvelle::FrmImportCopy w(t.services());
        w.pick(u"Data2.mdb"_s);
        ok = save(w, out, u"restore-window.png"_s) && ok;
    }
    return ok ? 0 : 1;
}

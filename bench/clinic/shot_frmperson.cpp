// Draws the main window with a sample patient into a picture:
//   shot_frmperson out.png
#include "clinic/records/frmperson.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>

using namespace Qt::StringLiterals;

// The exit code is 2 when the output name is missing, 1 when a step fails and 0 only when the
// picture was saved.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
    platform::testing::TestServices t;
    {
        // The block ends this Database object before FrmPerson is built, so the window opens the
        // register after the sample data is in place.
        platform::Database db;
        if (!clinic::openClinicDatabase(db, clinic::databasePath(t.folder())))
            return 1;
        clinic::ensureRegisterSeeded(db, t.clock.today());
        // The UPDATE needs a row to work on, so it comes after ensureRegisterSeeded; SQL reports
        // no error when no row has id 1.
        if (!db.exec(u"UPDATE tab_person SET names = ?, tel = ?, age = ?, wzen = ?, ZM_Dm = ?, W_fam = ?, work = ?, "
                     "addreess = ?, S_Mardea = ?, THasos_Dwae = ? WHERE id = 1"_s,
                     {u"سعاد محمود الأحمد"_s, u"0944123456"_s, u"34"_s, u"62"_s, u"A +"_s, u"متزوج"_s, u"مدرّسة"_s,
                      u"حمص - الوعر"_s, u"ربو منذ الطفولة"_s, u"البنسلين"_s}))
            return 1;
        if (!db.exec(u"INSERT INTO tab_work (work) VALUES ('مدرّسة'), ('مهندس')"_s))
            return 1;
        if (!db.exec(u"INSERT INTO tab_addr (Addr) VALUES ('حمص - الوعر')"_s))
            return 1;
        clinic::addPatient(db, t.clock.today());
    }
    clinic::FrmPerson w(t.services());
    if (!w.openRegister())
        return 1;
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 800);
    w.show();
    // Handles the layout and paint work that show() left pending, so that grab() takes the
    // finished window.
    QApplication::processEvents();
    return w.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

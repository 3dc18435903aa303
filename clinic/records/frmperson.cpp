#include "clinic/records/frmperson.h"

#include "clinic/records/clinicmessages.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/forms/services.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace clinic {

FrmPerson::FrmPerson(platform::Services &services, QWidget *parent) : QMainWindow(parent), m_services(services)
{
    setObjectName(u"FrmPerson"_s);
    setWindowTitle(u"Kalvaro"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto *placeholder = new QLabel(u"سجل المرضى"_s, this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

bool FrmPerson::openRegister()
{
    platform::Database db;
    platform::DbError e;
    if (!openClinicDatabase(db, databasePath(m_services.programFolder), &e)
        || !ensureRegisterSeeded(db, m_services.clock.today(), &e)) {
        showDatabaseError(m_services, e, this);
        emit fatalError();
        return false;
    }
    return true;
}

} // namespace clinic

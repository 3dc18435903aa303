/*
 * Sets up the hospital list over its names column and raises HospitalListChanged when a row is
 * inserted; nothing here lowers it, so the opener can read it after closing.
 */
#include "clinic/surgery/frm_hosp.h"

#include "clinic/store/surgicalreports.h"
#include "platform/db/recordsource.h"

using namespace Qt::StringLiterals;

namespace clinic {

Frm_Hosp::Frm_Hosp(platform::Services &services, platform::Database &db, QWidget *parent)
    : ListWindow(services, db, surgery::kHospitalTable, u"names"_s, u"قائمة المشافي"_s, u"OKButton"_s, u"OK"_s, parent)
{
    setObjectName(u"Frm_Hosp"_s);
    connect(Data1, &platform::RecordSource::rowInserted, this, [this] { HospitalListChanged = true; });
}

} // namespace clinic

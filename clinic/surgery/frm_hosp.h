#pragma once

#include "clinic/records/listwindows.h"

namespace clinic {

// The hospitals offered in surgical reports. The report window reads its
// list again only when a hospital was added here.
class Frm_Hosp : public ListWindow {
    Q_OBJECT
public:
    Frm_Hosp(platform::Services &services, platform::Database &db, QWidget *parent = nullptr);

    bool HospitalListChanged = false;
};

} // namespace clinic

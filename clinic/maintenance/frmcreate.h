#pragma once

#include <QDialog>

namespace clinic {

// "الحفظ الاحتياطي": asks the user to go on to the backup's file name.
// OK accepts (the backup then runs with the main window closed); Cancel
// rejects and nothing happens.
class FrmCreate : public QDialog {
    Q_OBJECT
public:
    explicit FrmCreate(QWidget *parent = nullptr);
};

} // namespace clinic

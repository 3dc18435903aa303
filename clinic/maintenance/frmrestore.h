#pragma once

#include <QDialog>

namespace clinic {

// "استعادة البيانات": the same for putting a backup in place of the data.
class FrmRestore : public QDialog {
    Q_OBJECT
public:
    explicit FrmRestore(QWidget *parent = nullptr);
};

} // namespace clinic

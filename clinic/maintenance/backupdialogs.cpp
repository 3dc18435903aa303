#include "clinic/maintenance/frmcreate.h"
#include "clinic/maintenance/frmrestore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace clinic {

namespace {

// Right to left, fixed, with no window menu: the two dialogs look alike.
void build(QDialog *dialog, const QString &name, const QString &caption, const QString &text, bool okIsDefault)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setModal(true);
    auto *label = new QLabel(text, dialog);
    label->setObjectName(u"Label1"_s);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    auto *ok = new QPushButton(u"OK"_s, dialog);
    ok->setObjectName(u"OKButton"_s);
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(u"CancelButton"_s);
    ok->setDefault(okIsDefault);
    ok->setAutoDefault(okIsDefault);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(label);
    layout->addLayout(buttons);
    dialog->setFixedSize(420, 140);
}

} // namespace

FrmCreate::FrmCreate(QWidget *parent) : QDialog(parent)
{
    build(this, u"FrmCreate"_s, u"الحفظ الاحتياطي"_s,
          u"حدد أو أدخل المسار الذي تريد حفظ النسخة الاحتياطية لقاعدة البيانات فيه ..."_s, false);
}

FrmRestore::FrmRestore(QWidget *parent) : QDialog(parent)
{
    // OK is the default button; Escape answers Cancel (QDialog's reject).
    build(this, u"FrmRestore"_s, u"استعادة البيانات"_s,
          u"سيتم استعادة البيانات من نسخة محفوظة حدد اسم النسخة المحفوظة لديك"_s, true);
}

} // namespace clinic

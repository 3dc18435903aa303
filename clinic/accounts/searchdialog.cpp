/*
 * Gives the ledger's search dialogs their common frame, their two buttons and their way of
 * reporting a wrong input. The dialogs call the first two helpers while they are built and
 * tellAbout() when a check fails.
 */
#include "clinic/accounts/searchdialog.h"

#include "platform/forms/services.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace clinic {

void shapeSearchDialog(QDialog *dialog, const QString &name, const QString &title)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setLayoutDirection(Qt::RightToLeft);
    // CustomizeWindowHint drops the default title bar hints, so just the ones named here appear.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setModal(true);
}

OkCancel makeOkCancel(const QString &okName, const QString &cancelName, QDialog *dialog)
{
    auto *ok = new QPushButton(u"موافق"_s, dialog);
    ok->setObjectName(okName);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"إلغاء الأمر"_s, dialog);
    cancel->setObjectName(cancelName);
    // A push button in a dialog is otherwise auto-default and would take Enter over when focused;
    // this way Enter stays with OK.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

void tellAbout(platform::MessageService &messages, QDialog *dialog, const QString &text, const QString &title,
               bool stop, QLineEdit *focus)
{
    platform::Message m;
    m.text = text;
    m.title = title;
    m.icon = stop ? platform::Message::Icon::Stop : platform::Message::Icon::Information;
    m.rightToLeftReading = false;
    messages.show(m, dialog);
    // Focus moves after the message was shown; focus must not be null.
    focus->setFocus();
}

} // namespace clinic

#pragma once

class QDialog;
class QLineEdit;
class QPushButton;
class QString;

namespace platform {
class MessageService;
}

namespace clinic {

// The ledger's two search dialogs: modal, right to left, a fixed border
// with only a close box.
void shapeSearchDialog(QDialog *dialog, const QString &name, const QString &title);

// "موافق" (the default) and "إلغاء الأمر", with the given object names.
struct OkCancel {
    QPushButton *ok;
    QPushButton *cancel;
};
OkCancel makeOkCancel(const QString &okName, const QString &cancelName, QDialog *dialog);

// A search check's message, read left to right as those messages always
// were, then the focus on the box it is about.
void tellAbout(platform::MessageService &messages, QDialog *dialog, const QString &text, const QString &title,
               bool stop, QLineEdit *focus);

} // namespace clinic

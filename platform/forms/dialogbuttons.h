#pragma once

#include <QObject>

class QWidget;

namespace platform {

// Qt's Arabic translations give the buttons of its own dialogs mnemonics
// ("&نعم"): the underline splits the joined letters, and some texts are
// clipped. Installed on the application, this takes the marks out of the
// Arabic button texts of every dialog when it is shown and makes each
// button wide enough for its text, without the icon beside which the
// style cuts right-to-left text; the captions of file dialogs lose their
// marks too.
class ArabicDialogButtons : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static void install();
    // Tidies the buttons of one dialog (also what the filter does on show).
    static void tidy(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The text without its mnemonic marks ("&&" stays a single "&").
QString withoutMnemonic(const QString &text);

} // namespace platform

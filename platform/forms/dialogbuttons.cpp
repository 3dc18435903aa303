#include "platform/forms/dialogbuttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>

namespace platform {

namespace {

bool hasArabic(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic)
            return true;
    return false;
}

} // namespace

QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                out += text.at(++i);
            continue;
        }
        out += text.at(i);
    }
    return out;
}

void ArabicDialogButtons::install()
{
    static ArabicDialogButtons *filter = nullptr;
    if (!filter) {
        filter = new ArabicDialogButtons(qApp);
        qApp->installEventFilter(filter);
    }
}

void ArabicDialogButtons::tidy(QWidget *dialog)
{
    const auto boxes = dialog->findChildren<QDialogButtonBox *>();
    for (QDialogButtonBox *box : boxes) {
        const auto buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            if (!hasArabic(button->text()))
                continue;
            const QString text = withoutMnemonic(button->text());
            if (text != button->text())
                button->setText(text);
            // Room for the marks above and below the letters as well as the letters.
            const int needed = button->fontMetrics().boundingRect(text).width()
                + 4 * button->fontMetrics().averageCharWidth();
            if (button->minimumWidth() < needed)
                button->setMinimumWidth(needed);
        }
    }
}

bool ArabicDialogButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        if (auto *dialog = qobject_cast<QDialog *>(watched))
            tidy(dialog);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform

#include "platform/forms/dialogbuttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>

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
            // Beside an icon the style lays right-to-left text against the
            // button's left edge and cuts its last letter: text alone.
            if (!button->icon().isNull())
                button->setIcon(QIcon());
            // Room for the marks above and below the letters as well as the letters.
            const int needed
                = button->fontMetrics().boundingRect(text).width() + 4 * button->fontMetrics().averageCharWidth();
            if (button->minimumWidth() < needed)
                button->setMinimumWidth(needed);
        }
    }
    // The file dialog's captions carry the same marks ("اس&م الملف").
    const auto labels = dialog->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->textFormat() != Qt::RichText && hasArabic(label->text()) && label->text().contains(u'&'))
            label->setText(withoutMnemonic(label->text()));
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

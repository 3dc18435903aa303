/*
 * Turns a plain text box right to left both as a widget and in its document's default text option.
 */
#include "platform/forms/textdirection.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

namespace platform {

void setRightToLeftText(QPlainTextEdit *box)
{
    box->setLayoutDirection(Qt::RightToLeft);
    QTextOption option = box->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    // Without AlignAbsolute, AlignRight would mean the left edge in a right-to-left paragraph.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    box->document()->setDefaultTextOption(option);
}

} // namespace platform

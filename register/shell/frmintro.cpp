/*
 * Covers the screen area it is given with a frameless window and turns a mouse press or a
 * printable key into loginRequested. It neither opens the login nor hides itself; that is left to
 * the receiver.
 */
#include "register/shell/frmintro.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ruvelle {

FrmIntro::FrmIntro(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(u"FrmIntro"_s);
    setLayoutDirection(Qt::RightToLeft);
    setFocusPolicy(Qt::StrongFocus);
    auto *frame = new QGroupBox(this);
    frame->setObjectName(u"Frame1"_s);
    frame->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addWidget(frame);
}

void FrmIntro::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    emit loginRequested();
}

// The space bar counts as printable. Esc gives a control character and an arrow key no text, so
// both go to the base class.
void FrmIntro::keyPressEvent(QKeyEvent *event)
{
    // Character keys only, as a key press with text.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        emit loginRequested();
    else
        QWidget::keyPressEvent(event);
}

} // namespace ruvelle

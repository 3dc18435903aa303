/*
 * Builds the calculator's window and turns clicks and typed keys into captions for press(). Button
 * clicks and keyPressEvent() both end there, so mouse and keyboard share one path into m_state.
 * Once a key has been handled, press() copies the display and the memory mark from m_state to the
 * two labels; the window does no arithmetic of its own. Errors returned by the state become a
 * message in show().
 */
#include "register/calculator/frmcalculator.h"

#include "platform/forms/services.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ruvelle {

FrmCalculator::FrmCalculator(platform::Services &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(u"FrmCalculator"_s);
    setWindowTitle(QString(32, u' ') + u"الأله الحاسبه"_s);
    // The keypad reads from the left edge, as a calculator does.
    setLayoutDirection(Qt::LeftToRight);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    m_display = new QLabel(u"0"_s, frame);
    m_display->setObjectName(u"label"_s);
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = m_display->font();
    big.setPointSize(big.pointSize() + 4);
    m_display->setFont(big);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_display);

    m_memory = new QLabel(this);
    m_memory->setObjectName(u"Lmemory"_s);
    m_memory->setAlignment(Qt::AlignCenter);

    auto *pad = new QGridLayout;
    // The position in this list becomes the number in a button's object name: "/" is operator(0)
    // and "%" is operator(5). Reordering it renames the buttons.
    const QStringList operators{u"/"_s, u"+"_s, u"*"_s, u"-"_s, u"="_s, u"%"_s};
    auto key = [&](const QString &caption, const QString &name, int row, int column, int span = 1) {
        // The left-to-right marks (U+200E) around the caption are for drawing; the click handler
        // passes the bare caption, since press() compares whole strings.
        auto *b = new QPushButton(QChar(0x200E) + caption + QChar(0x200E), this);
        // Keeps "M -" and "+ / -" in their order inside the right-to-left main window.
        b->setLayoutDirection(Qt::LeftToRight);
        b->setObjectName(name);
        // A click does not move the focus to the button, so typed keys keep going to
        // keyPressEvent() when the window has it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(44, 34);
        pad->addWidget(b, row, column, 1, span);
        connect(b, &QPushButton::clicked, this, [this, caption] { press(caption); });
    };
    auto digit = [&](int k, int row, int column, int span = 1) {
        key(QString::number(k), u"number(%1)"_s.arg(k), row, column, span);
    };
    auto op = [&](const QString &c, int row, int column, int span = 1) {
        key(c, u"operator(%1)"_s.arg(operators.indexOf(c)), row, column, span);
    };
    digit(7, 0, 0);
    digit(8, 0, 1);
    digit(9, 0, 2);
    key(u"CE"_s, u"cancelenter"_s, 0, 3);
    key(u"C"_s, u"cancel"_s, 0, 4);
    pad->addWidget(m_memory, 0, 5);
    digit(4, 1, 0);
    digit(5, 1, 1);
    digit(6, 1, 2);
    op(u"+"_s, 1, 3);
    op(u"-"_s, 1, 4);
    key(u"MC"_s, u"memorycancel"_s, 1, 5);
    digit(1, 2, 0);
    digit(2, 2, 1);
    digit(3, 2, 2);
    op(u"*"_s, 2, 3);
    op(u"/"_s, 2, 4);
    key(u"MR"_s, u"memoryread"_s, 2, 5);
    digit(0, 3, 0, 2);
    key(u"."_s, u"decimal"_s, 3, 2);
    op(u"%"_s, 3, 3);
    key(u"+ / -"_s, u"invers"_s, 3, 4);
    key(u"M -"_s, u"memoryminus"_s, 3, 5);
    op(u"="_s, 4, 0, 2);
    key(u"sqrt"_s, u"sqrt"_s, 4, 2, 2);
    key(u"M +"_s, u"memoryadd"_s, 4, 5);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(pad);
    setFocusPolicy(Qt::StrongFocus);
    m_state.reset();
}

// The digit test needs a length of one, so longer captions go on to the comparisons. Whatever
// matches nothing is handed to operatorKey() as an operator, so a new key needs its own branch
// before the last one.
void FrmCalculator::press(const QString &caption)
{
    if (caption.size() == 1 && caption.at(0).isDigit())
        m_state.digit(caption.at(0).digitValue());
    else if (caption == u"."_s)
        m_state.point();
    else if (caption == u"CE"_s)
        m_state.cancelEntry();
    else if (caption == u"C"_s)
        m_state.cancel();
    else if (caption == u"+ / -"_s)
        show(m_state.invers());
    else if (caption == u"sqrt"_s)
        show(m_state.sqrtKey());
    else if (caption == u"M +"_s)
        show(m_state.memoryAdd());
    else if (caption == u"M -"_s)
        show(m_state.memoryMinus());
    else if (caption == u"MR"_s)
        m_state.memoryRead();
    else if (caption == u"MC"_s)
        m_state.memoryCancel();
    else
        show(m_state.operatorKey(caption));
    // Read back after an error too: the state has reset itself by then, so the display returns to
    // 0.
    m_display->setText(m_state.display());
    m_memory->setText(m_state.memoryIndicator());
}

void FrmCalculator::show(CalculatorState::Error error)
{
    platform::Message m;
    m.icon = platform::Message::Icon::Stop;
    switch (error) {
    case CalculatorState::Error::None: return;
    case CalculatorState::Error::DivideByZero:
        m.text = u"لا يمكن القسمة على صفر "_s;
        m.title = u"خطأ أثناء عملية القسمة "_s;
        break;
    case CalculatorState::Error::PercentOfZero:
        m.text = u"لا يمكن إيجاد النسبة المئوية من الصفر "_s;
        m.title = u"خطأ أثناء إيجاد النسبة المئوية "_s;
        break;
    case CalculatorState::Error::NegativeRoot:
        m.text = u"لا يمكن إيجاد الجزر لرقم سالب"_s;
        m.title = u"خطأ أثناء إيجاد الجزر"_s;
        break;
    case CalculatorState::Error::Overflow:
        m.text = u"الناتج أكبر من أن تعرضه الآلة الحاسبة"_s;
        m.title = u"خطأ أثناء الحساب"_s;
        break;
    }
    m_services.messages.show(m, this);
}

// Keys that match a button's caption are passed on as they are, and a few others are mapped to
// one. Escape acts as C and keeps the memory, while Backspace acts as CE and clears the whole
// entry, not just its last digit.
void FrmCalculator::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    static const QString keys = u"0123456789.+-*/%="_s;
    // The length is checked first because contains() is true for an empty text, which keys such as
    // the arrows have.
    if (t.size() == 1 && keys.contains(t)) {
        press(t);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: press(u"="_s); return;
    case Qt::Key_Escape: press(u"C"_s); return;
    case Qt::Key_Backspace: press(u"CE"_s); return;
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace ruvelle

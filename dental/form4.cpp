/*
 * Builds the fees page and works out what remains to be paid. The boxes are bound to no table, so
 * the amounts exist only as widget text while the page object lives. The constructor wires
 * everything, and load() puts up the hint and starts its timer on the first showing. The compute
 * button then takes the two typed amounts through exact parsing to the remaining box, or stops at
 * the first box it cannot read and tells the user which one.
 */
#include "dental/form4.h"

#include "dental/fees.h"
#include "platform/forms/recordnavigator.h"
#include "platform/forms/services.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dental {

namespace {

const QString kHint = u"يجب عليك إختيار إسم المريض من القائمة ثم إطغط تعديل ثم إكتب المطلوب في البرنامج"_s;
// This caption and the next serve both as labels on the page and as box names in error messages,
// so the two wordings cannot drift apart.
const QString kTotalCaption = u"التكلفة الاجمالية للمعاينة"_s;
const QString kPaymentsCaption = u"المدفوعات"_s;

} // namespace

Form4::Form4(platform::Services &services, platform::Database &db, QWidget *parent) : Page(services, db, parent)
{
    setObjectName(u"Form4"_s);
    setWindowTitle(u"Pelmora"_s);

    QLabel *title = caption(u"Label1"_s, u"الرسوم"_s, Qt::red, 28);
    title->setAlignment(Qt::AlignCenter);
    QLabel *maker = caption(u"Label2"_s, u"Tarvel للبرمجيات"_s, Qt::red, 12);
    maker->setAlignment(Qt::AlignCenter);

    for (int i = 1; i <= 4; ++i)
        m_text[i] = lineBox(u"Text%1"_s.arg(i));
    // Bound to no table: their buttons stay disabled.
    platform::RecordNavigator *names = navigator(u"Data1"_s, u"قاعدة الاسماء"_s);
    // Both navigators still join Page's list, but having no source they are passed over by
    // storePending() and focusedNavigator(), so Ctrl+H opens nothing on this page.
    platform::RecordNavigator *counter = navigator(u"Data2"_s, u"عداد السجلات"_s);

    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The row advances only after the cell in column 1 is placed, so a caption and its box share a
    // row: the name is in row 0, its navigator in 1, the gap is 2, the total is in 3 and the
    // payments are in 4.
    int row = 0;
    grid->addWidget(caption(u"Label3"_s, u"إسم المريض"_s, Qt::yellow, 12), row, 0);
    grid->addWidget(m_text[4], row++, 1);
    grid->addWidget(names, row++, 1);
    grid->setRowMinimumHeight(row++, 16);
    grid->addWidget(caption(u"Label4"_s, kTotalCaption, Qt::yellow, 12), row, 0);
    grid->addWidget(m_text[1], row++, 1);
    grid->addWidget(caption(u"Label5"_s, kPaymentsCaption, Qt::yellow, 12), row, 0);
    grid->addWidget(m_text[2], row++, 1);
    grid->addWidget(caption(u"Label6"_s, u"المتبقي"_s, Qt::yellow, 12), row, 0);
    grid->addWidget(m_text[3], row++, 1);
    grid->addWidget(counter, row++, 1);

    QPushButton *command5 = button(u"Command5"_s, u"إحسب المتبقي"_s);
    QPushButton *command1 = button(u"Command1"_s, u"حفظ"_s);
    QPushButton *command4 = button(u"Command4"_s, u"بحث"_s);
    QPushButton *command3 = button(u"Command3"_s, u"رجوع إلى القائمة"_s);
    QPushButton *command2 = button(u"Command2"_s, u"خروج"_s);
    // There is nothing to search: no table holds the fees.
    command4->setEnabled(false);

    auto *buttons = new QWidget(this);
    auto *column = new QVBoxLayout(buttons);
    column->setSpacing(8);
    column->addWidget(command5);
    column->addWidget(command1);
    column->addWidget(command4);
    column->addSpacing(16);
    column->addWidget(command3);
    column->addWidget(command2);
    column->addStretch(1);

    auto *body = new QHBoxLayout;
    body->addStretch(1);
    body->addWidget(panel);
    body->addSpacing(40);
    body->addWidget(buttons);
    body->addStretch(1);

    m_lad = caption(u"lad"_s, QString(), Qt::white, 12);
    m_lad->setFrameShape(QFrame::Box);
    m_lad->setAlignment(Qt::AlignCenter);
    m_lad->setWordWrap(true);
    m_lad->setMinimumSize(420, 56);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, [this] { m_lad->setText(kHint); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    outer->addStretch(1);
    outer->addWidget(title);
    outer->addWidget(maker);
    outer->addSpacing(20);
    outer->addLayout(body);
    outer->addSpacing(20);
    outer->addWidget(m_lad, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    // The boxes were created as Text1 to Text4, which would put the name last; this chain makes
    // Tab start at the name and follow the order on screen.
    QWidget::setTabOrder(m_text[4], m_text[1]);
    QWidget::setTabOrder(m_text[1], m_text[2]);
    QWidget::setTabOrder(m_text[2], m_text[3]);

    connect(command5, &QPushButton::clicked, this, &Form4::computeRemaining);
    // Nothing is stored here; the click only explains that. Inside the constructor the parameter
    // hides the accessor of the same name, hence the explicit this->.
    connect(command1, &QPushButton::clicked, this, [this] {
        this->services().messages.inform(
            u"لا تحفظ صفحة الرسوم ما فيها في قاعدة البيانات؛ تبقى القيم المكتوبة هنا إلى أن ينتهي البرنامج."_s,
            u"Pelmora"_s, platform::Message::Icon::Information, this);
    });
    connect(command3, &QPushButton::clicked, this, &Page::menuRequested);
    connect(command2, &QPushButton::clicked, this, &Page::endRequested);
}

void Form4::load()
{
    // The first tick comes a full second after start(), so the text is set here too; otherwise the
    // frame would stay empty until then.
    m_lad->setText(kHint);
    m_timer1->start();
}

// Both amounts must be read before anything is written, so a failure leaves the earlier result
// standing in the remaining box. With 500 as the total and "abc" as the payments, the first pass
// fills values[0], the second reports the payments box and returns, and Text3 is untouched. If
// both boxes are wrong, only the total is reported, being first in the list.
void Form4::computeRemaining()
{
    const struct {
        QLineEdit *box;
        QString caption;
    } inputs[] = {{m_text[1], kTotalCaption}, {m_text[2], kPaymentsCaption}};
    Amount values[2];
    for (int i = 0; i < 2; ++i) {
        AmountError why = AmountError::None;
        const std::optional<Amount> amount = readExactAmount(inputs[i].box->text(), &why);
        if (!amount) {
            // Only TooLarge gets the text with the digit limits; whatever else made the reading
            // fail is reported as not being a number.
            const QString text = why == AmountError::TooLarge
                ? u"المبلغ في خانة «%1» أكبر مما تحسبه هذه الصفحة. اكتب %2 رقماً على الأكثر قبل الفاصلة و%3 بعدها."_s
                      .arg(inputs[i].caption)
                      .arg(kMaxWholeDigits)
                      .arg(kMaxDecimals)
                : u"ما كتبته في خانة «%1» ليس رقماً. اكتب المبلغ بالأرقام فقط."_s.arg(inputs[i].caption);
            services().messages.inform(text, u"Pelmora"_s, platform::Message::Icon::Exclamation, this);
            // With the text selected, the next key typed replaces the rejected amount.
            inputs[i].box->setFocus();
            inputs[i].box->selectAll();
            return;
        }
        values[i] = *amount;
    }
    // The answer in the digits the user typed the amounts in.
    m_text[3]->setText(remainingText(values[0], values[1], m_text[1]->text() + m_text[2]->text()));
}

} // namespace dental

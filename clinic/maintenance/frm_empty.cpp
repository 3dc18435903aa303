#include "clinic/maintenance/frm_empty.h"

#include "platform/forms/services.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using clinic::maintenance::EmptyGroup;

namespace clinic {

Frm_Empty::Frm_Empty(platform::Services &services, platform::Database &db, QWidget *parent)
    : QDialog(parent), m_services(services), m_db(db)
{
    setObjectName(u"Frm_Empty"_s);
    setWindowTitle(u"تفريغ الجداول"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // From top to bottom, as the window always showed them.
    static const struct {
        const char16_t *name;
        const char16_t *caption;
        EmptyGroup group;
    } boxes[] = {
        {u"Check1", u"جداول المرضى و الزيارات", EmptyGroup::Patients},
        {u"Check3", u"جدول السوابق", EmptyGroup::HistoryLists},
        {u"Check4", u"جدول الاستقصاءات", EmptyGroup::Investigations},
        {u"Check11", u"جدول التحاليل الطبية الاساسي فقط", EmptyGroup::LabRows},
        {u"Check16", u"جدول الادوية الاساسي فقط", EmptyGroup::Prescriptions},
        {u"Check13", u"قائمة اسماء التحاليل Test", EmptyGroup::TestCatalog},
        {u"Check14", u"قائمة النتائج القائمة المنسدلة", EmptyGroup::ResultLists},
        {u"Check15", u"قائمة المقياس الطبيعي ", EmptyGroup::RangeLists},
        {u"Check12", u"قائمة  الوحدة لكل تحليل", EmptyGroup::UnitLists},
        {u"Check10", u"قائمة الشكايات و التشخيصات", EmptyGroup::ComplaintLists},
        {u"Check5", u"جدول المحاسبة", EmptyGroup::Accounts},
        {u"Check6", u"جدول قائمة المهن", EmptyGroup::Occupations},
        {u"Check7", u"جدول قائمة المشافي", EmptyGroup::Hospitals},
        {u"Check8", u"جدول قائمة العناوين", EmptyGroup::Addresses},
        {u"Check2", u"جدول قائمة الادوية و الشكل الصيدلاني", EmptyGroup::MedicineCatalog},
        {u"Check9", u"جدول المواعيد", EmptyGroup::Appointments},
        // Last and never ticked by itself: the history is the way back.
        {u"CheckHistory", u"سجل التغييرات", EmptyGroup::ChangeHistory},
    };
    auto *frame = new QGroupBox(u"خيارات"_s, this);
    frame->setObjectName(u"Frame1"_s);
    auto *column = new QVBoxLayout(frame);
    for (const auto &b : boxes) {
        auto *check = new QCheckBox(QString::fromUtf16(b.caption), frame);
        check->setObjectName(QString::fromUtf16(b.name));
        column->addWidget(check);
        m_boxes.append({b.group, check});
    }
    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"OKButton"_s);
    auto *close = new QPushButton(u"Close"_s, this);
    close->setObjectName(u"CancelButton"_s);
    connect(ok, &QPushButton::clicked, this, [this] { emptyTicked(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

QCheckBox *Frm_Empty::box(EmptyGroup group) const
{
    for (const auto &[g, check] : m_boxes) {
        if (g == group)
            return check;
    }
    return nullptr;
}

bool Frm_Empty::emptyTicked()
{
    platform::Message question;
    question.text = u"سيتم تفريغ الجداول المحددة"_s + u'\n' + u" يستحسن حفظ نسخة احتياطية للبيانات !"_s + u'\n'
        + u"هل بالتأكيد تريد التفريغ ؟ في حال نقرت نعم لن يمكنك التراجع"_s;
    question.title = u"تنبيه"_s;
    question.buttons = platform::Message::Buttons::YesNo;
    question.icon = platform::Message::Icon::Question;
    question.rightToLeftReading = true;
    if (m_services.messages.show(question, this) != platform::Message::Answer::Yes)
        return false;

    QList<EmptyGroup> groups;
    for (const auto &[g, check] : std::as_const(m_boxes)) {
        if (check->isChecked())
            groups << g;
    }
    // A large register takes a while: the steps are shown and the window
    // keeps painting between them.
    QProgressDialog progress(u"جاري تفريغ الجداول..."_s, QString(), 0, 100, this);
    progress.setObjectName(u"EmptyProgress"_s);
    progress.setWindowTitle(u"تفريغ الجداول"_s);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    progress.setAutoClose(false);
    platform::DbError e;
    const bool ok = maintenance::EmptyTables(
        m_db, groups, m_services.clock.today(),
        [&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        &e);
    progress.close();
    if (!ok) {
        platform::Message m;
        m.text = u"لم يتم تفريغ أي جدول، بقيت البيانات كما كانت."_s + u"\n\n"_s + e.message;
        m.title = u"رسالة خطأ"_s;
        m.icon = platform::Message::Icon::Stop;
        m_services.messages.show(m, this);
    }
    emit emptied(ok && groups.contains(EmptyGroup::Patients));
    return true;
}

} // namespace clinic

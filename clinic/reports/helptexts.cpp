/*
 * Builds the help window's Arabic texts from lines held in code and chooses which one to show.
 * chooseTopic turns the asking windows' flags and tab number into a topic, and helpText passes
 * that topic to the builder for its text. The builders collect lines in a list and join them once
 * at the end, so an empty string in a list stands for a blank line. The contact details reach the
 * general and the medicine text; the other builders do not take them. Nothing is kept between
 * calls, so the same topic and contact give the same text.
 */
#include "clinic/reports/helptexts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace clinic::help {

namespace {

const QString kLine = u"\r\n"_s;

// The separator goes between lines and not after the last, so three lines get two breaks. A text
// that must end with a line break adds kLine itself, as medicineText and fieldText do.
QString joined(const QStringList &lines)
{
    return lines.join(kLine);
}

// Each detail gets a line only when it is filled in, so a caption never stands without its value.
// With both empty the list is empty, and appending it to a text adds no line, not even a blank
// one.
QStringList contactLines(const Contact &contact)
{
    QStringList lines;
    if (!contact.telephone.isEmpty())
        lines << u"هاتف مصمم البرنامج : "_s + contact.telephone;
    if (!contact.email.isEmpty())
        lines << u"البريد الالكتروني : "_s + contact.email;
    return lines;
}

// Shared by the laboratory and appointment texts so that the section has the same heading in both;
// each caller adds its own underline of 31 signs.
QString popupSearchHeading()
{
    return u" عملية البحث في القائمة المنبثقة "_s;
}

QString laboratoryText()
{
    return joined({
        u"يمكنك تسجيل التحليل المطلوب الخاص بهذه الزيارة الخاصة بدورها بهذا المريض"_s,
        u" في حقل Test بشكل مباشر ."_s,
        u"كما يمكنك اختياره من القائمة المنبثقة التي يفتحها الزر الصغير ذو السهم المتجه الى الاسفل ،"_s,
        u"وذلك بالنقر المزدوج على السطر المطلوب فتوضع القيم في اماكنها ."_s,
        popupSearchHeading(),
        QString(31, u'='),
        u"اضغط الزر الصغير لفتح القائمة المنبثقة ."_s,
        u"اكتب الاحرف الاولى من اسم التحليل مباشرة في الشبكة الرئيسية ."_s,
        u"تبحث القائمة عن التحليل اثناء الكتابة ، وبالنقر المزدوج على التحليل يوضع مع مرافقاته في الشبكة الرئيسية ."_s,
    });
}

QString appointmentsText()
{
    // The commas decide where lines break. Two sentences joined with a plus are one entry and stay
    // on one line. The entry of five spaces shows as an empty line before the search section.
    return joined({
        u" برنامج المواعيد :"_s,
        QString(31, u'='),
        u"هذا برنامج خدمي يسجل مواعيد المرضى حسب التاريخ والساعة ."_s,
        u"اختر اسم المريض من القائمة المنبثقة او اكتبه ، ثم ادخل تاريخ الزيارة (يكتب اليوم من تلقاء نفسه) والساعة ."_s,
        u" لا يمكن تسجيل موعد واحد لمريضين معاً !! "_s,
        QString(5, u' '),
        popupSearchHeading(),
        QString(31, u'='),
        u"اضغط الزر الصغير المتجه الى الاسفل واكتب الحرف الاول من الاسم في الشبكة الرئيسية ."_s,
        u"انقر نقراً مزدوجاً على الاسم الذي وجدته لادراجه ."_s,
        u"يمكنك البحث عن جميع مواعيد اسم ما . "_s + u"ويمكنك البحث عن المواعيد بين تاريخين ."_s,
        u"زر مواعيد اليوم يعرض مواعيد هذا اليوم ، وزر جميع المواعيد يعرضها كلها . "_s
            + u"ويمكنك طباعة مواعيد فترة تختارها ."_s,
    });
}

QString generalText(const Contact &contact)
{
    QStringList lines{u"Kalvaro "_s,
                      QString(20, u'='),
                      QString(),
                      QString(),
                      u"هذا برنامج طبي عام ، صممه مصممه كما رأى ،"_s,
                      u"ويحاول ان يلبي بعض الحاجات الاساسية للعيادة ."_s,
                      QString(),
                      u" مثل "_s,
                      QString(11, u'='),
                      QString()};
    const QStringList points{
        u"- الصفحة الرئيسية تحوي البيانات الشخصية للمريض وشكاية كل زيارة ."_s,
        u"- الصفحات الاخرى تحوي التشخيص والمعالجة والاستقصاءات وقسماً نسائياً ."_s,
        u"- صفحة منبثقة لتقرير الطبيب الجراحي ، من شريط الادوات او من القائمة ."_s,
        u"- صفحة منبثقة لعينة التحاليل الطبية الخاصة بكل زيارة ."_s,
        u"- قسم لمواعيد العيادة وله تعليماته الخاصة ."_s,
        u"- قسم لمحاسبة العيادة : المقبوضات والمدفوعات والاحصاءات ."_s,
        u"- يمكن تغيير ترويسة التقارير من اليمين الى اليسار او العكس ، وتطبق على جميع التقارير ."_s,
        u"- البحث بالاسم او بالرقم او بالتاريخ او بين تاريخين ."_s,
        u"- النسخ الاحتياطي واستعادة النسخة ، وتفريغ الجداول من قائمة ملف ."_s,
    };
    // An empty entry after each point leaves a blank line between points, and one between the last
    // point and the stars. The nine points therefore add eighteen entries.
    for (const QString &point : points)
        lines << point << QString();
    const QString stars = QString(58, u'*') + u' ';
    // Appending a list adds its entries one by one, so the contact lines stand between the two
    // pairs of star rows. Without contact details the blank line still keeps the pairs apart.
    lines << stars << stars << QString() << contactLines(contact) << stars << stars;
    return joined(lines);
}

QString medicineText(const Contact &contact)
{
    const QString rule(33, u'=');
    QStringList lines{
        u"لإضافة او البحث عن اسم دواء"_s,
        QString(28, u'*'),
        u"يمكنك اضافة اسم الدواء مباشرة في الشبكة او بالنقر على ايقونة القلم فوق الشبكة ."_s,
        u"ويمكنك استعمال القوائم المنبثقة ، على ان تملأها اولاً ."_s,
        u"1- انقر الزر الصغير في عمود اسم الدواء لفتح القائمة المنبثقة ."_s,
        u"2- اكتب الحرف الاول من اسم الدواء في الشبكة الرئيسية ."_s,
        u"3- تنتقل القائمة الى اول دواء يبدأ بما كتبت ."_s,
        u"4- انقر نقراً مزدوجاً على الدواء فيكتب اسمه وشكله معاً ، والنقر في عمود الشكل يكتب الشكل وحده ."_s,
        rule,
        u"لحذف سطر في الشبكة "_s,
        QString(28, u'*'),
        u"حدد السطر بالنقر على محدد السطر في بدايته"_s,
        u"او بالنقر على اي خلية فيه ،"_s,
        u"ثم اضغط ايقونة القلم والممحاة ."_s,
        rule,
        u"لمزيد من المعلومات اتصل بمصمم البرنامج"_s,
    };
    // The contact lines follow the sentence that tells the reader to call the designer, so they
    // must be appended directly after the list above; the rule then closes the text.
    lines << contactLines(contact) << rule;
    return joined(lines) + kLine;
}

// The complaint and the final diagnosis share one text; `field` names the
// field, `own` agrees with it ("الخاصة" for the complaint).
QString fieldText(const QString &field, const QString &own)
{
    // Each entry is one line pieced together around the field's name. The caller passes the
    // agreeing word because Arabic gender differs between the two fields and cannot be derived
    // from the name here.
    return joined({
               u"يمكنك تسجيل "_s + field + u" "_s + own + u" بهذه الزيارة لهذا المريض مباشرة في الحقل ."_s,
               u"كما يمكنك اختيار "_s + field
                   + u" من القائمة المنبثقة التي يفتحها الزر الصغير ذو السهم المتجه الى الاسفل على يمين الحقل ."_s,
               u"باختيار السطر المطلوب في الشبكة المنبثقة والنقر عليه نقراً مزدوجاً ينتقل الى الحقل ."_s,
               u"قد تحتاج الى ادراج عدة اسطر : انقر الاسطر المطلوبة واحداً بعد الآخر في الشبكة المنبثقة ."_s,
               u"اذا اردت ان تكون الاسطر تحت بعضها في الحقل فضع اشارة في خانة التحقيق تحت الزر الصغير ."_s,
               u" اما اذا اردت ان تكون الاسطر الى جانب بعض فدع خانة التحقيق فارغة "_s,
           })
        + kLine;
}

} // namespace

// The flags may be set together with a tab number. A request with laboratory set and tab 9 gives
// Laboratory, not Medicine, because the tab counts only when all three flags are false. The
// default tab of -1 then gives None.
HelpTopic chooseTopic(const HelpRequest &request)
{
    if (request.laboratory)
        return HelpTopic::Laboratory;
    if (request.appointments)
        return HelpTopic::Appointments;
    if (request.general)
        return HelpTopic::General;
    switch (request.sheetTab) {
    case kMedicineTab: return HelpTopic::Medicine;
    case kComplaintTab: return HelpTopic::Complaint;
    case kFinalDiagnosisTab: return HelpTopic::FinalDiagnosis;
    default: return HelpTopic::None;
    }
}

QString helpText(HelpTopic topic, const Contact &contact)
{
    switch (topic) {
    case HelpTopic::None: return {};
    case HelpTopic::Laboratory: return laboratoryText();
    case HelpTopic::Appointments: return appointmentsText();
    case HelpTopic::General: return generalText(contact);
    case HelpTopic::Medicine: return medicineText(contact);
    case HelpTopic::Complaint: return fieldText(u"الشكاية"_s, u"الخاصة"_s);
    case HelpTopic::FinalDiagnosis: return fieldText(u"التشخيص النهائي"_s, u"الخاص"_s);
    }
    // The switch names every topic and has no default, so a compiler can warn when a new topic
    // lacks a case. This line is reached only by a value outside the enumeration.
    return {};
}

} // namespace clinic::help

/*
 * Describes the tabs of the visit sheet as data: which fields each tab has, in what order, and
 * which source and column each field belongs to. Small helpers turn one table row into a FieldDef,
 * build() collects the rows into tabs, and sheetTabs() runs build() once and hands out the same
 * list from then on. allFields() flattens that list for callers that don't care about tabs. A new
 * field is one more row in build(), and it needs a control name and a column that fit its source.
 */
#include "clinic/records/sheet/sheetfields.h"

using namespace Qt::StringLiterals;

namespace clinic::sheet {

namespace {

// The two none/yes lists differ only by a space in the first word, so their entries are not equal
// as strings; a field should stay with the list it has. These lists are filled during program
// start, so sheetTabs() must not be called first from another file's static initialiser, where
// they could still be empty.
const QStringList kNoneYes{u"لايوجد"_s, u"يوجد"_s};
const QStringList kNoneYesSpaced{u"لا يوجد"_s, u"يوجد"_s};
const QStringList kNegPos{u"سلبي"_s, u"ايجابي"_s};
// Each entry is three characters long: the one-letter groups have a space before the sign, the AB
// groups have none.
const QStringList kBloodGroups{u"A +"_s, u"B +"_s, u"AB+"_s, u"O +"_s, u"A -"_s, u"B -"_s, u"AB-"_s, u"O -"_s};

// Members not named here keep the defaults of FieldDef. C++ requires designated initialisers in
// the order the members are declared, so reordering FieldDef means reordering the helpers too. A
// field without a group is made by leaving out the last argument.
FieldDef choice(FieldSource source, const QString &caption, const QString &control, const QString &column,
                const QStringList &choices, const QString &group = {})
{
    return FieldDef{.caption = caption,
                    .control = control,
                    .kind = FieldKind::Choice,
                    .source = source,
                    .column = column,
                    .choices = choices,
                    .group = group};
}

FieldDef text(FieldSource source, const QString &caption, const QString &control, const QString &column,
              const QString &group = {})
{
    return FieldDef{.caption = caption,
                    .control = control,
                    .kind = FieldKind::Text,
                    .source = source,
                    .column = column,
                    .group = group};
}

// phraseList is the number of the phrase list that fills the field, counted from 1; 0 means the
// field has none. Unlike the other two helpers this one takes no group.
FieldDef longText(FieldSource source, const QString &caption, const QString &control, const QString &column,
                  int phraseList = 0)
{
    return FieldDef{.caption = caption,
                    .control = control,
                    .kind = FieldKind::LongText,
                    .source = source,
                    .column = column,
                    .phraseList = phraseList};
}

// Works on its own copy, so it can wrap a longText() call directly inside a table row.
FieldDef limitedText(FieldDef field)
{
    field.limited = true;
    return field;
}

// Short names for the first argument of each row: text(V, ..., u"6"_s) makes a Text field on
// column "6" of the Visit source.
constexpr auto V = FieldSource::Visit;
constexpr auto D = FieldSource::VisitDetail;
constexpr auto P = FieldSource::Person;

// The order of the appends is the order of the tabs, and the order of rows is the order of fields,
// both here and in allFields(). Moving a block therefore changes the index of each tab after it.
QList<TabDef> build()
{
    QList<TabDef> tabs;

    // Columns "5" to "19" in sequence. The control name is an identifier separate from the caption
    // and may be spelled differently, as for column "13", so changing a caption gives no reason to
    // change the control.
    tabs << TabDef{
        .caption = u"الفحص السريري"_s,
        .fields = {
            choice(V, u"الحالة العامة : "_s, u"Cmb_الحالة_العامة"_s, u"5"_s, {u"جيدة"_s, u"مقبولة"_s, u"سيئة"_s}),
            text(V, u"الضغط : "_s, u"Txt_الضغط"_s, u"6"_s),
            text(V, u"النبض : "_s, u"Txt_النبض"_s, u"7"_s),
            text(V, u"الحرارة : "_s, u"Txt_الحرارة"_s, u"8"_s),
            choice(V, u"لون البشرة : "_s, u"Cmb_لون_البشرة"_s, u"9"_s,
                   {u"طبيعي"_s, u"شاحب"_s, u"زرقة"_s, u"يرقاني"_s, u"وجود طفح"_s, u"غير ذلك"_s}),
            choice(V, u"التجفاف : "_s, u"Cmb_التجفاف"_s, u"10"_s, {u"لايوجد"_s, u"بسيط"_s, u"شديد"_s}),
            choice(V, u"ضخامة العقد : "_s, u"Cmb_ضخامة_العقد"_s, u"11"_s,
                   {u"لايوجد"_s, u"الابطية"_s, u"الاربية"_s, u"البطنية"_s, u"فوق الترقوة"_s, u"القصية الخشائية"_s,
                    u"تحت فكية"_s, u"غير ذلك"_s}),
            choice(V, u"الوذمة : "_s, u"Cmb_الوذمة"_s, u"12"_s,
                   {u"لايوجد"_s, u"في الوجه"_s, u"في الساقين"_s, u"معممة"_s}),
            choice(V, u"تبقرط الاصابع : "_s, u"Cmb_تقرط_الأصابع"_s, u"13"_s, kNoneYes),
            choice(V, u"التثدي : "_s, u"Cmb_التثدي"_s, u"14"_s, kNoneYes),
            choice(V, u"التعرق : "_s, u"Cmb_التعرق"_s, u"15"_s, {u"طبيعي"_s, u"زائد"_s}),
            choice(V, u"الحمامة الراحية : "_s, u"Cmb_الحمامة_الراحية"_s, u"16"_s, kNoneYes),
            choice(V, u"جحوظ العينين: "_s, u"Cmb_جحوظ_العينين"_s, u"17"_s, kNoneYes),
            choice(V, u"لون الملتحمة : "_s, u"Cmb_لون_الملتحمة"_s, u"18"_s,
                   {u"طبيعي"_s, u"شاحب"_s, u"يرقاني"_s, u"غير ذلك"_s}),
            limitedText(longText(V, u"غير ذلك : "_s, u"Txt_اخرى_فحص_سريري"_s, u"19"_s)),
        },
        .shortColumns = 3,
    };

    // A field is tied to its group only by this text. One shared variable keeps it identical in
    // the four heart sound fields, where even an extra space would make a different group text.
    const QString sounds = u"أصوات القلب"_s;
    // The free text uses column "255", outside the run "20" to "25", because "26" already belongs
    // to the next tab. Column numbers can't be worked out from a field's position.
    tabs << TabDef{
        .caption = u"الجهاز القلبي والدوراني"_s,
        .fields = {
            choice(V, u"ضربات القلب : "_s, u"Cmb_ضربات_القلب"_s, u"20"_s,
                   {u"طبيعية"_s, u"دافعة"_s, u"قراعة"_s, u"ضعيفة"_s}),
            choice(V, u"النفخات القلبية : "_s, u"Cmb_النفخات_القلبية"_s, u"21"_s,
                   {u"لاتوجد"_s, u"انبساطية تاجية"_s, u"انبساطية ابهرية"_s, u"انقباضية تاجية"_s,
                    u"انقباضية ابهرية"_s}),
            choice(V, u"الأول : "_s, u"Cmb_اصوات_القلب_الاول"_s, u"22"_s, {u"طبيعي"_s, u"محدد"_s}, sounds),
            choice(V, u"الثاني : "_s, u"Cmb_اصوات_القلب_الثاني"_s, u"23"_s, {u"طبيعي"_s, u"ناعم"_s}, sounds),
            choice(V, u"الثالث : "_s, u"Cmb_اصوات_القلب_الثالث"_s, u"24"_s, {u"طبيعي"_s, u"امتلاء بطيني سريع"_s},
                   sounds),
            choice(V, u"الرابع : "_s, u"Cmb_اصوات_القلب_الرابع"_s, u"25"_s, kNoneYes, sounds),
            longText(V, u"غير ذلك"_s, u"Txt_اخرى_الجهاز_القلبي"_s, u"255"_s),
        },
        .shortColumns = 1,
    };

    tabs << TabDef{
        .caption = u"الجهاز التنفسي"_s,
        .fields = {
            choice(V, u"التنفس : "_s, u"Cmb_التنفس"_s, u"26"_s,
                   {u"طبيعي"_s, u"قصبي"_s, u"سريع"_s, u"كوسماوي"_s, u"اشتاين"_s, u"استوكس"_s}),
            choice(V, u"السعال : "_s, u"Cmb_السعال"_s, u"27"_s, {u"لا يوجد"_s, u"جاف"_s, u"منتج"_s}),
            choice(V, u"الزلة : "_s, u"Cmb_الزلة"_s, u"28"_s, kNoneYesSpaced),
            choice(V, u"الازيز : "_s, u"Cmb_الازيز"_s, u"29"_s, kNoneYesSpaced),
            choice(V, u"نفث الدم : "_s, u"Cmb_نفث_الدم"_s, u"30"_s, kNoneYesSpaced),
            choice(V, u"الاهتزازات الصوتية: "_s, u"Cmb_الاهتزازات_الصوتية"_s, u"31"_s,
                   {u"غير مسموعة"_s, u"مسموعة"_s}),
            choice(V, u"القرع : "_s, u"Cmb_القرع"_s, u"32"_s, {u"طبيعي"_s, u"اصمية"_s, u"رنانة"_s}),
            choice(V, u"السحب بن الاضلاع : "_s, u"Cmb_السحب_بين_الاضلاع"_s, u"33"_s, kNoneYesSpaced),
            longText(V, u"غير ذلك : "_s, u"Txt_اخرى_الجهاز_التنفسي"_s, u"34"_s),
        },
        .shortColumns = 3,
    };

    // The source changes here: columns up to "34" are on Visit, and from "35" on the numbered
    // columns are on VisitDetail. Source and column have to be changed together, since the number
    // alone does not say where it belongs.
    tabs << TabDef{
        .caption = u"البطن وجهاز الهضم"_s,
        .fields = {
            choice(D, u"اللسان: "_s, u"Cmb_اللسان"_s, u"35"_s, {u"طبيعي"_s, u"مطلي"_s, u"مفري"_s}),
            choice(D, u"رأس الميدوزا : "_s, u"Cmb_رأس_الميدوزا"_s, u"36"_s, kNoneYes),
            choice(D, u"الدفاع: "_s, u"Cmb_الدفاع"_s, u"37"_s, kNoneYes),
            choice(D, u"التقفع : "_s, u"Cmb_التقفع"_s, u"38"_s, kNoneYes),
            choice(D, u"علامة ماك بورنيه: "_s, u"Cmb_علامة_ماك_بورنيه"_s, u"39"_s, kNegPos),
            choice(D, u"علامة روزفينغ : "_s, u"Cmb_علامة_روزفينغ"_s, u"40"_s, kNegPos),
            choice(D, u"علامة مورفي: "_s, u"Cmb_علامة_مورفي"_s, u"41"_s, kNegPos),
            choice(D, u"علامة كيهر: "_s, u"Cmb_علامة_كيهر"_s, u"42"_s, kNegPos),
            choice(D, u"حجم الكبد: "_s, u"Cmb_حجم_الكبد"_s, u"43"_s, {u"طبيعي"_s, u"ضخامة"_s}),
            choice(D, u"حجم الطحال: "_s, u"Cmb_حجم_الطحال"_s, u"44"_s, {u"طبيعي"_s, u"ضخامة"_s}),
            choice(D, u"الاصوات المعوية: "_s, u"Cmb_الاصوات_المعوية"_s, u"45"_s,
                   {u"طبيعية"_s, u"غائبة"_s, u"مشتدة"_s}),
            longText(D, u"غير ذلك"_s, u"Txt_اخرى_البطن"_s, u"46"_s),
        },
        .shortColumns = 3,
    };

    // Groups the first three fields only. Their choices run from the best response down to none,
    // so new entries should be put in by rank and not at the end.
    const QString consciousness = u"مستوى الوعي"_s;
    tabs << TabDef{
        .caption = u"الجهاز العصبي و الحركي"_s,
        .fields = {
            choice(D, u"فتح العين : "_s, u"Cmb_فتح_العين"_s, u"47"_s,
                   {u"عفوي"_s, u"للصوت"_s, u"للتنبيه للألم"_s, u"لا استجابة"_s}, consciousness),
            choice(D, u"الاستجابة الكلامية : "_s, u"Cmb_الاستجابة_الكلامية"_s, u"48"_s,
                   {u"متوجة"_s, u"تخليط"_s, u"كلمات غيرملائمة"_s, u"لا استجابة"_s}, consciousness),
            choice(D, u"الاستجابة الحركية : "_s, u"Cmb_الاستجابة_الحركية"_s, u"49"_s,
                   {u"اطاعة الاوامر"_s, u"معرفة مقر الالم"_s, u"الاستجابة بالعطف"_s, u"الاستجابة بالبسط"_s,
                    u"لا استجابة"_s},
                   consciousness),
            choice(D, u"حجم الدقة و الارتكاس للضوء : "_s, u"Cmb_حجم_الدفة_و_الارتكاس_للضوء"_s, u"50"_s,
                   {u"طبيعي"_s, u"حدقة موسعة وثابتة احادية الجانب"_s, u"حدقتان صغيرتان لكن متفاعلتان"_s,
                    u"حدقتان ثابتتان وبوضعية الانتصاف"_s, u"حدقتان متوسعتان وثابتتان"_s}),
            choice(D, u"المقوية : "_s, u"Cmb_المقوية"_s, u"51"_s, {u"طبيعي"_s, u"فرط"_s, u"نقص"_s}),
            choice(D, u"منعكسات اخمصية و وترية : "_s, u"Cmb_منعكسات_اخمصية_و_وترية"_s, u"52"_s,
                   {u"طبيعي"_s, u"فرط"_s, u"نقص"_s}),
            choice(D, u"منعكس بابنسكي : "_s, u"Cmb_منعكس_بابنسكي"_s, u"53"_s, kNegPos),
            choice(D, u"منعكس كيرنغ : "_s, u"Cmb_منعكس_كيرنغ"_s, u"54"_s, kNegPos),
            choice(D, u"منعكس لازكا : "_s, u"Cmb_منعكس_لازكا"_s, u"55"_s, kNegPos),
            longText(D, u"غير ذلك "_s, u"Txt_اخرى_الجهاز_العصبي"_s, u"56"_s),
        },
        .shortColumns = 2,
    };

    tabs << TabDef{
        .caption = u"الجهاز البولي التناسلي"_s,
        .fields = {
            choice(D, u"السلس : "_s, u"Cmb_السلس"_s, u"57"_s, {u"لا يوجد"_s, u"مختلط بالزحير"_s, u"جهدي"_s}),
            choice(D, u"عسر تبول : "_s, u"Cmb_عسر_تبول"_s, u"58"_s, kNoneYesSpaced),
            choice(D, u"بيلة دموية : "_s, u"Cmb_بيلة_دموية"_s, u"59"_s, {u"لا يوجد"_s, u"عيانية"_s, u"مجهرية"_s}),
            choice(D, u"تعدد البيلات : "_s, u"Cmb_تعدد_البيلات"_s, u"60"_s, {u"لا يوجد"_s, u"ليلي"_s, u"نهاري"_s}),
            choice(D, u"تقاطر نهاية البتول : "_s, u"Cmb_تقاطر_نهاية_البول"_s, u"61"_s, kNoneYesSpaced),
            longText(D, u"غير ذلك"_s, u"Txt_اخرى_الجهاز_البولي"_s, u"62"_s),
        },
        .shortColumns = 3,
    };

    // This tab mixes two sources. The nine history fields are on Person under named columns, while
    // the examination fields and the closing free text are on VisitDetail, columns "63" to "74".
    // Code that loads or stores the tab has to go by each field's source, not by the tab.
    const QString history = u"الذاتيـــة"_s;
    const QString exam = u"الاستقصاءات"_s;
    // The helper sets kind to Text, so the special kind is put in afterwards; source, column and
    // group stay as given.
    FieldDef lastPregnancy = text(P, u"تاريخ اخر حمل"_s, u"Txt_تاريخ_اخر_حمل"_s, u"Tarek_Aker_Hamel"_s, history);
    lastPregnancy.kind = FieldKind::Masked;
    // Only the kind is replaced; the eight blood groups remain as the choices.
    FieldDef husbandBlood = choice(P, u"زمرة دم الزوج "_s, u"Cmb_زمرة_دم_الزوج"_s, u"Z_D_Zoj"_s, kBloodGroups, history);
    husbandBlood.kind = FieldKind::RedChoice;
    tabs << TabDef{
        .caption = u"   النسائية    "_s,
        .fields = {
            text(P, u"بدء الطمث : "_s, u"Txt_بدء_الطمث"_s, u"Bd_Tamth"_s, history),
            text(P, u"تواتر الطمث : "_s, u"Txt_تواتر_الطمث"_s, u"Twator_Tamth"_s, history),
            text(P, u"الم الطمث : "_s, u"Txt_الم_الطمث"_s, u"Alm_Tamth"_s, history),
            text(P, u"عددايام الطمث "_s, u"Txt_عدد_ايام_الطمث"_s, u"Adad_Aeam_Tamth"_s, history),
            text(P, u"كمية دم الطمث "_s, u"Txt_كمية_دم_الطمث"_s, u"Kmet_Dm_Tamth"_s, history),
            text(P, u"عددالحمول السابقة "_s, u"Txt_عدد_الحمول_السابقة"_s, u"Adad_Hmol_Sabeka"_s, history),
            text(P, u"عددالولادات التامة "_s, u"Txt_عدد_الولادات_التامة"_s, u"Adad_weladat_sabeka"_s, history),
            lastPregnancy,
            husbandBlood,
            text(D, u"الثديان "_s, u"Txt_الثديان"_s, u"63"_s, exam),
            text(D, u"عنق الرحم "_s, u"Txt_عنق_الرحم"_s, u"64"_s, exam),
            text(D, u"الاعضاء التناسلية الظاهرة و توزع الاشعار "_s, u"Txt_الاعضاء_التناسلية_الظاهرة"_s, u"65"_s, exam),
            text(D, u"تنظير عنق الرحم "_s, u"Txt_تنظير_عنق_الرحم"_s, u"66"_s, exam),
            text(D, u"الاحليل وصماخ البول"_s, u"Txt_الاحليل_و_صماخ_البول"_s, u"67"_s, exam),
            text(D, u"جسم الرحم "_s, u"Txt_جسم_الرحم"_s, u"68"_s, exam),
            text(D, u"العجان "_s, u"Txt_العجان"_s, u"69"_s, exam),
            text(D, u"الملحقات "_s, u"Txt_الملحقات"_s, u"70"_s, exam),
            text(D, u"المهبل "_s, u"Txt_المهبل"_s, u"71"_s, exam),
            text(D, u"الشرج "_s, u"Txt_الشرج"_s, u"72"_s, exam),
            text(D, u"الرتوج "_s, u"Txt_الرتوج"_s, u"73"_s, exam),
            longText(D, u"غير ذلك "_s, u"Txt_اخرى_النسائية"_s, u"74"_s),
        },
        .shortColumns = 2,
    };

    // Phrase lists 5 to 10 follow the order of the rows, but the columns do not: after "79" comes
    // "86", then "82". The last field has no phrase list and is a limited text instead.
    tabs << TabDef{
        .caption = u"الاستقصاءات"_s,
        .fields = {
            longText(D, u"صور الاشعة "_s, u"Txt_صور_الاشعة"_s, u"75"_s, 5),
            longText(D, u"تخطيط القلب "_s, u"Txt_تخطيط_القلب"_s, u"76"_s, 6),
            longText(D, u"الايكو "_s, u"Txt_الايكو"_s, u"77"_s, 7),
            longText(D, u"طبقي محوري"_s, u"Txt_طبقي_محوري"_s, u"78"_s, 8),
            longText(D, u"رنين مغناطيسي"_s, u"Txt_رنين_مغناطيسي"_s, u"79"_s, 9),
            longText(D, u"غير ذلك"_s, u"Txt_اخرى_الاستقصاءات"_s, u"86"_s, 10),
            limitedText(longText(D, u"حول نتيجة التحاليل المخبرية"_s, u"Txt_TAHlel"_s, u"82"_s)),
        },
        .longColumns = 2,
    };

    // The field has no caption of its own, as it is alone on its tab and the tab's caption names
    // it. List 11 and switch 1 are plain numbers here and have to stay in step with kDiagnosisList
    // and the Check3 switches of PhraseLists.
    FieldDef diagnosis = limitedText(longText(D, {}, u"Txt_ملاحظات_الطبيب"_s, u"87"_s, 11));
    diagnosis.largeFont = true;
    diagnosis.lineSwitch = 1;
    tabs << TabDef{.caption = u"التشخيص النهائي"_s, .fields = {diagnosis}, .helpToolbar = 1};

    // Has no fields because the medicines are edited in the grid of PrescriptionPane. The entry
    // still holds the tab's place, index 9, and code that walks the tabs must accept an empty
    // field list.
    tabs << TabDef{.caption = u"المعالجة"_s};

    // Shown last although its column "4" comes before those of the first tab. It pairs phrase list
    // 12 with line switch 2, as the diagnosis pairs 11 with 1.
    FieldDef complaint = limitedText(longText(V, u"الشكاية و القصة المرضية "_s, u"Txt_الشكاية"_s, u"4"_s, 12));
    complaint.largeFont = true;
    complaint.lineSwitch = 2;
    tabs << TabDef{.caption = u"  الشكاية و القصة المرضية"_s, .fields = {complaint}, .helpToolbar = 0};

    return tabs;
}

} // namespace

const QList<TabDef> &sheetTabs()
{
    // Built on the first call and kept until the program ends, so the returned reference and
    // pointers into the list stay valid.
    static const QList<TabDef> tabs = build();
    return tabs;
}

QList<FieldDef> allFields()
{
    // Makes a new list on each call: 89 fields, from column "5" of the first tab to the
    // complaint's column "4". Columns are given without their tab, and the named ones belong to
    // Person, so callers need source and column together to identify a field.
    QList<FieldDef> fields;
    for (const TabDef &tab : sheetTabs())
        fields += tab.fields;
    return fields;
}

} // namespace clinic::sheet

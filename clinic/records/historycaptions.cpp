/*
 * Answers a table and column pair with a caption from a hash that is filled on the first lookup
 * and only read afterwards. Hand-written lists go in first, then the sheet's field definitions,
 * and a later entry replaces an earlier one under the same key. Pairs that are not in the hash get
 * an empty string, except for one report table whose column names are themselves turned into
 * captions.
 */
#include "clinic/records/historycaptions.h"

#include "clinic/records/sheet/sheetfields.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace clinic {

namespace {

// The table is part of the key because columns such as "dat" and "names" occur in several tables.
// Only the table is lowercased: "TAB_CALC" finds the same entries as "Tab_Calc", but the column
// must match letter for letter, so "Dat" does not find "dat".
QString key(const QString &table, const QString &column)
{
    return table.toLower() + u'\n' + column;
}

const QHash<QString, QString> &captions()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const auto add = [&m](const QString &table, std::initializer_list<std::pair<QString, QString>> pairs) {
            for (const auto &[column, caption] : pairs)
                m.insert(key(table, column), caption);
        };
        // The main window's patient fields, as their labels read.
        add(u"tab_person"_s,
            {{u"names"_s, u"اســم المريض"_s},
             {u"Date_OneVisit"_s, u"التاريخ"_s},
             {u"addreess"_s, u"العنوان"_s},
             {u"tel"_s, u"الهــــاتـف"_s},
             {u"ZM_Dm"_s, u"زمرة الدم"_s},
             {u"W_fam"_s, u"الوضع العائلي"_s},
             {u"work"_s, u"العمـــل"_s},
             {u"wzen"_s, u"الوزن"_s},
             {u"age"_s, u"العمر"_s},
             {u"TADken"_s, u"كحول"_s},
             {u"MAshrob"_s, u"تدخين"_s}});
        add(u"tab_visit"_s, {{u"date_visit"_s, u"تاريخ الزيارة"_s}, {u"num_visit"_s, u"رقم الزيارة"_s}});
        add(u"Tab_Medicine_Per"_s,
            {{u"N_D"_s, u"الدواء"_s},
             {u"ch_s"_s, u"الشكل الصيدلاني"_s},
             {u"Adad"_s, u"العدد"_s},
             {u"Molahazat"_s, u"ملاحظات"_s}});
        // The laboratory grid's headings are Latin, as the window shows them.
        add(u"tab_P_T"_s,
            {{u"Test"_s, u"Test"_s}, {u"Result"_s, u"Result"_s}, {u"Nor"_s, u"Nor"_s}, {u"Unit"_s, u"Unit"_s}});
        add(u"Tab_Calc"_s,
            {{u"bean"_s, u"البيان"_s},
             {u"dat"_s, u"التاريخ"_s},
             {u"bake"_s, u"الباقي"_s},
             {u"Mk"_s, u"المقبوض"_s},
             {u"names"_s, u"الاسم"_s}});
        add(u"tab_date"_s,
            {{u"bean"_s, u"البيان"_s},
             {u"tim1"_s, u"الساعة"_s},
             {u"dy"_s, u"اليوم"_s},
             {u"dat"_s, u"التاريخ"_s},
             {u"names"_s, u"الاسم"_s}});
        // The sheet's fields; where two share a caption, their group tells them apart.
        for (const sheet::FieldDef &f : sheet::allFields()) {
            // A source that is neither Visit nor VisitDetail falls through to the patient table.
            const QString table = f.source == sheet::FieldSource::Visit ? u"tab_visit"_s
                : f.source == sheet::FieldSource::VisitDetail           ? u"tab_visit1"_s
                                                                        : u"tab_person"_s;
            // Runs of white space shrink to one space, then trailing colons go one by one with the
            // spaces before them. A caption "X : :" becomes "X", and with group "G" it is stored
            // as "G - X".
            QString caption = f.caption.simplified();
            while (caption.endsWith(u':'))
                caption = caption.chopped(1).trimmed();
            if (!f.group.isEmpty())
                caption = f.group.simplified() + u" - "_s + caption;
            // A sheet field replaces a hand-written caption for the same table and column; a field
            // with neither caption nor group adds nothing.
            if (!caption.isEmpty())
                m.insert(key(table, f.column), caption);
        }
        return m;
    }();
    return map;
}

} // namespace

QString historyCaption(const QString &table, const QString &column)
{
    // value() gives an empty string for an unknown key, which is what lets the lookup go on to the
    // report table.
    const QString caption = captions().value(key(table, column));
    if (!caption.isEmpty())
        return caption;
    // The surgical report's columns are named in Arabic already.
    if (table.compare(u"Tab_Report"_s, Qt::CaseInsensitive) == 0)
        return QString(column).replace(u'_', u' ');
    return {};
}

} // namespace clinic

/*
 * Puts the choice to the user when another workstation has changed the same fields, and carries
 * out the answer. Both public functions go through resolve(), which takes the conflicts from the
 * record source, asks one yes/no question and then either stores again or cancels the conflicting
 * edits. They differ in where the field captions come from: the bound controls of a form, or the
 * column headings of a grid.
 */
#include "platform/forms/editconflicts.h"

#include "platform/db/dberrortext.h"
#include "platform/db/recordsource.h"
#include "platform/forms/binder.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/services.h"

#include <QAbstractButton>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

// "Name :" loses the colon, then the space before it. A text of nothing but colons ends up empty,
// which the callers take as no caption.
QString trimmedCaption(QString text)
{
    text = text.trimmed();
    while (text.endsWith(u':'))
        text = text.chopped(1).trimmed();
    return text;
}

// A value as the user reads it in the message.
QString shown(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (text.isEmpty())
        return u"(فارغ)"_s;
    return u"«"_s + leftToRightLines(text) + u"»"_s;
}

} // namespace

QString fieldCaption(const QWidget *control, const QString &column)
{
    if (control) {
        const QString name = trimmedCaption(control->accessibleName());
        if (!name.isEmpty())
            return name;
        if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
            const QString text = trimmedCaption(button->text());
            if (!text.isEmpty())
                return text;
        }
    }
    // Last resort, so that a field is still named in the message: "birth_date" reads "birth date".
    QString text = column;
    return text.replace(u'_', u' ');
}

namespace {

bool resolve(Services &services, RecordSource &source, const std::function<QString(const QString &)> &caption,
             const QString &title, QWidget *parent, DbError *error)
{
    const QList<EditConflict> conflicts = source.conflicts();
    QStringList lines;
    for (const EditConflict &c : conflicts)
        lines << u"• "_s + caption(c.column) + u": حفظ الجهاز الآخر "_s + shown(c.theirs) + u"، وكتبت هنا "_s
                + shown(c.mine) + u'.';
    Message m;
    m.title = title;
    m.icon = Message::Icon::Exclamation;
    m.buttons = Message::Buttons::YesNo;
    // No is the default, so pressing Enter out of habit does not write over what the other
    // workstation stored.
    m.defaultButton = Message::Answer::No;
    m.text = u"غير جهاز آخر هذا السجل بعد أن عرض هنا، في حقول كتبت فيها أنت أيضاً، ولم يحفظ شيء فوقها بعد:\n"_s
        + lines.join(u'\n')
        + u"\n\nهل تحفظ ما كتبته هنا مكان ما حفظه الجهاز الآخر؟\n"_s
          u"نعم: يحفظ ما كتبته هنا. لا: تعرض الحقول ما حفظه الجهاز الآخر، ويبقى ما كتبته في غيرها."_s;
    if (services.messages.show(m, parent) == Message::Answer::Yes)
        return source.update(error);
    for (const EditConflict &c : conflicts)
        source.cancelEdit(c.column);
    // Nothing was stored on this path: true says only that no store failed, and error is left as
    // it was.
    return true;
}

} // namespace

bool resolveEditConflicts(Services &services, RecordSource &source, const QList<Binder *> &binders,
                          const QString &title, QWidget *parent, DbError *error)
{
    const auto caption = [&](const QString &column) {
        const QWidget *control = nullptr;
        for (const Binder *b : binders) {
            if (b && !control)
                control = b->widgetOf(column);
        }
        return fieldCaption(control, column);
    };
    const bool ok = resolve(services, source, caption, title, parent, error);
    // The binders load again after either answer, even when the store failed. Null entries and
    // binders on another source are passed over.
    for (Binder *b : binders) {
        if (b && b->source() == &source)
            b->load();
    }
    return ok;
}

void askAboutEditConflicts(BoundGrid &grid, Services &services, const QString &title)
{
    // The handler keeps references to the grid and the services, so both must live as long as it
    // can be called; the title is copied.
    grid.setConflictHandler([&grid, &services, title] {
        RecordSource *source = grid.source();
        if (!source)
            return DbError();
        const auto caption = [source](const QString &column) {
            // The position in columns() doubles as the model's section number, so the two must
            // keep the same order. A heading that is just the raw column name is dropped for
            // fieldCaption(), which at least turns its underscores into spaces.
            const int c = int(source->columns().indexOf(column));
            const QString heading
                = c < 0 ? QString() : trimmedCaption(source->model()->headerData(c, Qt::Horizontal).toString());
            return heading.isEmpty() || heading == column ? fieldCaption(nullptr, column) : heading;
        };
        DbError e;
        if (resolve(services, *source, caption, title, &grid, &e))
            return DbError();
        return e;
    });
}

} // namespace platform

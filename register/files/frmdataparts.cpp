/*
 * Shows one patient's file for entry, change, deletion, printing and history. The form has two
 * modes: ClearFeild() prepares it for a new file, and EditFile() loads a stored one and locks the
 * name; the read-only state of m_name is what tells them apart. The position in boxes() ties the
 * parts together: the widgets in m_boxes, the texts passed to patientfiles, the messages for blank
 * boxes and the history columns share one index. Saving and changing go through validate() first,
 * and a successful save, change or deletion ends in ClearFeild().
 */
#include "register/files/frmdataparts.h"

#include "platform/db/dberrortext.h"
#include "platform/forms/frmhistory.h"
#include "platform/forms/services.h"
#include "register/files/patientfiles.h"
#include "register/shell/formhelpers.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using platform::Message;

namespace ruvelle {

namespace {

const QString kNone = u"لا يوجد"_s;

// Keeps the characters that the box's key filter lets through and drops the
// rest, so that pasted text ("12ab.3") keeps its valid part ("12.3") instead
// of being refused whole, whichever way it is pasted.
class KeepCharacters : public QValidator {
public:
    using Filter = std::optional<QChar> (*)(QChar);
    KeepCharacters(Filter filter, QObject *parent) : QValidator(parent), m_filter(filter) { }

    // Rewrites the text in place and accepts what is left. The cursor moves back by the number of
    // characters dropped before it: with the decimal filter, "12ab.3" with the cursor at 4 becomes
    // "12.3" with the cursor at 2.
    State validate(QString &input, int &pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            // Backspace passes the key filter but is no character of a text.
            if (c != QChar(8) && m_filter(c)) {
                kept += c;
                if (i < pos)
                    ++keptBeforeCursor;
            }
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }

private:
    Filter m_filter;
};

struct Box {
    QString name;
    QString caption;
    // 0 stands for no limit and makes the constructor build a multi-line box instead of a line
    // edit.
    int maxLength;
};

// In the order of the file's columns.
const QList<Box> &boxes()
{
    // Later code counts on these positions: 3 is the box that Enter goes to from m_phone, 0 to 7
    // have fixed captions and messages, and 8 to 11 take their captions from the session. An entry
    // moved here would no longer match the file's columns.
    static const QList<Box> list{
        {u"TxtNumberPart"_s, u"رقــم الملف"_s, 20},
        {u"TxtNamePart"_s, u"تاريخ فتح الملف"_s, 25},
        {u"TxtNameAgent"_s, u"اسم المريض"_s, 100},
        {u"TxtPriceAllPart"_s, u"رقم الهويه"_s, 25},
        {u"TxtNumberBlock"_s, u"الجــنسـيه"_s, 20},
        {u"TxtPriceMarket"_s, u"رقم التليفون"_s, 25},
        {u"TxtTel"_s, u"تليفون اقرب شخص"_s, 15},
        {u"TxtAbout"_s, u"مكان السكن "_s, 0},
        {u"Txt1"_s, QString(), 15},
        {u"Txt2"_s, QString(), 10},
        {u"Txt3"_s, QString(), 25},
        {u"Txt4"_s, QString(), 25},
    };
    return list;
}

struct Failure {
    QString text;
    QString title;
};

// Indexes 0 to 7 have a message of their own. From 8 on, the text is built around the caption:
// index 9 uses captions.value(1), which is an empty string when the session has fewer captions.
Failure failureFor(int index, const QStringList &captions)
{
    static const QList<Failure> fixed{
        {u"من فضلك أدخل رقم الملف الطبي للمريض لكى تتم عملية الحفظ"_s, u"أدخل رقم الملف الطبي للمريض"_s},
        {u"من فضلك أدخل تاريخ فتح الملف لكى تتم عملية الحفظ"_s, u"أدخال تاريخ فتح الملف"_s},
        {u"من فضلك حدد اسم المريض لكى تتم عملية الحفظ"_s, u"حدد اسم المريض"_s},
        {u"من فضلك أدخل رقم بطاقة الأحوال للسعوديين والإقامه للأجانب لكى تتم عملية الحفظ"_s, u"أدخل رقم الهويه"_s},
        {u"من فضلك أدخل جنسية المريض لكى تتم عملية الحفظ"_s, u"أدخل جنسية المريض"_s},
        {u"من فضلك أدخل رقم التليفون للمريض لكى تتم عملية الحفظ"_s, u"أدخل رقم التليفون للمريض"_s},
        {u"من فضلك أدخل رقم تليفون آخر للمريض او تليفون اقرب شخص له لكى تتم عملية الحفظ"_s,
         u"أدخل رقم تليفون آخر المريض"_s},
        {u"من فضلك أدخل اسم العنوان كاملا لكى تتم عملية الحفظ"_s, u"أدخل اسم الحى"_s},
    };
    if (index < fixed.size())
        return fixed.at(index);
    const QString caption = captions.value(index - 8);
    return {u"من فضلك أدخل "_s + caption + u" لكى تتم عملية الحفظ"_s, u"أدخل "_s + caption};
}

QString textOf(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line->text();
    return static_cast<QPlainTextEdit *>(box)->toPlainText();
}

} // namespace

// QChar(8) is the character that Backspace carries; without it eventFilter() would swallow the key
// and typed digits could not be erased with it.
std::optional<QChar> FrmDataParts::FilterDecimalKey(QChar key)
{
    if ((key >= u'0' && key <= u'9') || key == u'.' || key == QChar(8))
        return key;
    return std::nullopt;
}

std::optional<QChar> FrmDataParts::FilterDigitKey(QChar key)
{
    if ((key >= u'0' && key <= u'9') || key == QChar(8))
        return key;
    return std::nullopt;
}

// Builds the boxes first, because the lookups by object name further down find only what has been
// created and named. It ends in the mode for a new file.
FrmDataParts::FrmDataParts(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"FrmDataParts"_s);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QString(34, u' ') + u"إدخـــال ســجـــل المرضـــى"_s + QString(5, u' '));

    auto *grid = new QGridLayout;
    for (int i = 0; i < boxes().size(); ++i) {
        const Box &b = boxes().at(i);
        QWidget *box = nullptr;
        if (b.maxLength == 0) {
            m_about = new QPlainTextEdit(this);
            m_about->setTabChangesFocus(true);
            m_about->setFixedHeight(60);
            box = m_about;
        } else {
            auto *line = new QLineEdit(this);
            line->setMaxLength(b.maxLength);
            line->setMinimumWidth(200);
            box = line;
        }
        box->setObjectName(b.name);
        m_boxes << box;
        // The four extra captions come from the session, so box 8 takes captions.value(0) and its
        // label is named Lab1.
        auto *label = new QLabel(i >= 8 ? m_session.captions.value(i - 8) : b.caption, this);
        if (i >= 8)
            label->setObjectName(u"Lab%1"_s.arg(i - 7));
        // Two columns of caption and box; right to left, the caption is on the right.
        const int row = i / 2;
        // Box 5 lands in row 2, with its caption in column 2 and the box itself in column 3.
        const int column = (i % 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(box, row, column + 1);
        if (b.name != u"TxtPriceAllPart"_s)
            switchToArabicOnFocus(box, m_session.services.keyboard, OnFocus::SwitchAndSelectAll);
    }
    auto line = [this](const QString &name) { return findChild<QLineEdit *>(name); };
    m_name = line(u"TxtNameAgent"_s);
    m_phone = line(u"TxtPriceMarket"_s);
    m_tel = line(u"TxtTel"_s);
    // Pasted text obeys the same rule as typed keys.
    m_phone->setValidator(new KeepCharacters(&FrmDataParts::FilterDecimalKey, m_phone));
    m_tel->setValidator(new KeepCharacters(&FrmDataParts::FilterDigitKey, m_tel));
    // These two boxes have their Enter key handled in eventFilter(), together with the character
    // filter, so in the enterMovesTo() calls below they appear only as targets.
    m_phone->installEventFilter(this);
    m_tel->installEventFilter(this);

    enterMovesTo(line(u"TxtNamePart"_s), line(u"TxtNumberPart"_s));
    enterMovesTo(line(u"TxtNumberPart"_s), line(u"TxtNumberBlock"_s));
    enterMovesTo(line(u"TxtNumberBlock"_s), m_phone);
    enterMovesTo(m_name, m_tel);
    enterMovesTo(line(u"Txt1"_s), line(u"Txt2"_s));
    enterMovesTo(line(u"Txt2"_s), line(u"Txt3"_s));
    enterMovesTo(line(u"Txt3"_s), line(u"Txt4"_s));

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    m_save = button(u"CmdSave"_s, u"حفـــــــــظ"_s);
    auto *clear = button(u"CmdClear"_s, u"مسح وتجهيز الحقـول"_s);
    m_edit = button(u"CmdEdit"_s, u"حفــظ التعديــــل"_s);
    m_delete = button(u"CmdDelet"_s, u"حــــــــذف"_s);
    m_print = button(u"CmdPrint"_s, u"طباعة بيانات المريض"_s);
    auto *find = button(u"CmdFind"_s, u"بحـــث"_s);
    auto *back = button(u"CmdBack"_s, u"خـــــــروج"_s);
    m_history = button(u"CmdHistory"_s, u"سجل التغييرات"_s);
    connect(m_history, &QPushButton::clicked, this, &FrmDataParts::openHistory);
    // The shortcut works while the focus is inside this form, and it clicks the button instead of
    // calling openHistory(), so a disabled button blocks the key as well.
    auto *historyKey
        = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(historyKey, &QShortcut::activated, m_history, &QPushButton::click);
    connect(m_save, &QPushButton::clicked, this, &FrmDataParts::CmdSave);
    connect(clear, &QPushButton::clicked, this, &FrmDataParts::ClearFeild);
    connect(m_edit, &QPushButton::clicked, this, &FrmDataParts::CmdEdit);
    connect(m_delete, &QPushButton::clicked, this, &FrmDataParts::CmdDelet);
    connect(m_print, &QPushButton::clicked, this, [this] { emit printRequested(m_fileId); });
    connect(find, &QPushButton::clicked, this, &FrmDataParts::findRequested);
    connect(back, &QPushButton::clicked, this, &FrmDataParts::closeRequested);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, back, &QPushButton::click);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_save, clear, m_edit, m_delete, m_print, m_history, find, back})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    ClearFeild();
}

void FrmDataParts::openHistory()
{
    if (!isEditMode())
        return;
    platform::HistorySubject subject;
    subject.tables = historyTables();
    subject.owner = m_fileId;
    subject.title = m_name->text();
    // The boxes stand in the order of the recorded columns; each caption is
    // the one beside its box.
    subject.caption = [this](const QString &, const QString &column) {
        // Matches by position: column n of the first history table belongs to box n. An unknown
        // column gives -1 and so an empty caption.
        const qsizetype i = historyTables().first().columns.indexOf(column);
        return i >= 0 && i < m_boxes.size() ? platform::shownCaption(m_boxes.at(i)) : QString();
    };
    platform::FrmHistory dialog(m_session.db, m_session.services, std::move(subject), this);
    // A value put back changes the stored file, so the form is loaded again; otherwise a later
    // CmdEdit() would write the old texts over it.
    connect(&dialog, &platform::FrmHistory::valuePutBack, this, [this] { EditFile(m_fileId); });
    // When runModal is set it takes the place of exec(). The dialog lives on the stack, so it must
    // have finished when the call returns.
    if (runModal)
        runModal(dialog);
    else
        dialog.exec();
}

bool FrmDataParts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // From m_phone Enter goes on to TxtPriceAllPart, which is box 3; from m_tel it goes to
        // TxtNamePart, the start of the chain set up in the constructor.
        if (watched == m_phone)
            m_boxes.at(3)->setFocus(Qt::TabFocusReason);
        else
            findChild<QLineEdit *>(u"TxtNamePart"_s)->setFocus(Qt::TabFocusReason);
        return true;
    }
    const QString t = key->text();
    if (t.isEmpty())
        return false; // arrows and other keys without a character
    // Shortcuts (Ctrl+V, Ctrl+C, Ctrl+Z, ...) carry a control character:
    // they are the box's own, and what they paste passes the validator.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const auto filter = watched == m_phone ? &FrmDataParts::FilterDecimalKey : &FrmDataParts::FilterDigitKey;
    // One key event can carry several characters; a single refused one drops the whole event,
    // whereas pasted text is trimmed by the validator.
    for (QChar ch : t)
        if (!filter(ch))
            return true;
    return false;
}

QStringList FrmDataParts::texts() const
{
    QStringList out;
    for (QWidget *b : m_boxes)
        out << textOf(b);
    return out;
}

void FrmDataParts::setTexts(const QStringList &values)
{
    for (int i = 0; i < m_boxes.size(); ++i) {
        // Only m_about is not a line edit. A list shorter than the boxes leaves the remaining ones
        // empty, since value() returns an empty string past the end.
        if (auto *line = qobject_cast<QLineEdit *>(m_boxes.at(i)))
            line->setText(values.value(i));
        else
            m_about->setPlainText(values.value(i));
    }
}

// The lock on the name doubles as the mode flag, so the read-only state of m_name has to change
// together with the buttons and m_fileId.
bool FrmDataParts::isEditMode() const
{
    return m_name->isReadOnly();
}

void FrmDataParts::ClearFeild()
{
    m_name->clear();
    m_name->setReadOnly(false);
    QStringList values(m_boxes.size());
    for (int i = 8; i < 12; ++i)
        values[i] = kNone;
    setTexts(values);
    m_delete->setEnabled(false);
    m_edit->setEnabled(false);
    m_print->setEnabled(false);
    m_history->setEnabled(false);
    m_save->setEnabled(true);
    m_fileId = 0;
}

bool FrmDataParts::EditFile(qint64 id)
{
    // Read before the form is touched, so a file that cannot be read leaves the boxes and the mode
    // as they were.
    const auto values = patientfiles::readFile(m_session.db, id);
    if (!values)
        return false;
    setTexts(*values);
    m_name->setReadOnly(true);
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
    m_print->setEnabled(true);
    m_history->setEnabled(true);
    m_save->setEnabled(false);
    m_session.CurrentFileId = id;
    m_fileId = id;
    return true;
}

void FrmDataParts::say(const QString &text, const QString &title, int icon)
{
    Message m;
    m.text = text;
    m.title = title;
    m.icon = Message::Icon(icon);
    m_session.services.messages.show(m, this);
}

bool FrmDataParts::validate()
{
    // firstBlank() answers a position in the list, or a negative number when nothing is blank; the
    // same position picks the message and the box that gets the focus.
    const int blank = patientfiles::firstBlank(texts());
    if (blank < 0)
        return true;
    const Failure f = failureFor(blank, m_session.captions);
    say(f.text, f.title, int(Message::Icon::Stop));
    m_boxes.at(blank)->setFocus(Qt::OtherFocusReason);
    return false;
}

void FrmDataParts::CmdSave()
{
    if (!validate())
        return;
    const QStringList values = texts();
    platform::DbError e;
    // Three outcomes: true is a duplicate, false lets the save go on, and an empty optional means
    // that the check itself failed. A failed check shares the error message below with a failed
    // addFile(), since both are handed e for their reason.
    const auto duplicate = patientfiles::isDuplicate(m_session.db, values, &e);
    if (duplicate && *duplicate) {
        say(u"بيانات هذا المريض مسجله من قبل لا يمكن تسجيل بياناتالمريض أكثر من مرة"_s, u"فشل الحفظ"_s,
            int(Message::Icon::Exclamation));
        return;
    }
    if (!duplicate || !patientfiles::addFile(m_session.db, values, &e)) {
        say(u"تعذر حفظ بيانات هذا المريض\n"_s + platform::dbErrorText(e), u"فشل الحفظ"_s, int(Message::Icon::Stop));
        return;
    }
    say(u"تم تسجيل بيانات هذا المريض بنجاح"_s, u"نجاح الحفظ"_s, int(Message::Icon::Information));
    ClearFeild();
}

void FrmDataParts::CmdEdit()
{
    if (!validate())
        return;
    Message ask;
    ask.text = u"هل أنت متأكد أنك تريد حفظ التغيرات التى حدثت فى بيانات هذا المريض"_s;
    ask.title = u"تأكيد التعديل"_s;
    ask.buttons = Message::Buttons::YesNo;
    ask.icon = Message::Icon::Question;
    if (m_session.services.messages.show(ask, this) != Message::Answer::Yes)
        return;
    platform::DbError e;
    const auto written = patientfiles::updateFile(m_session.db, m_fileId, texts(), &e);
    if (!written) {
        say(u"تعذر حفظ التعديل فى بيانات هذا المريض\n"_s + platform::dbErrorText(e), u"فشل الحفظ"_s,
            int(Message::Icon::Stop));
        return;
    }
    // No row was changed, so there is no success to report; the texts stay in the form.
    if (!*written)
        return; // deleted elsewhere meanwhile
    say(u"تم حفظ التعديل فى بيانات هذا المريض بنجاح"_s, u"نجاح التعديل"_s, int(Message::Icon::Information));
    ClearFeild();
}

void FrmDataParts::CmdDelet()
{
    Message ask;
    ask.text = u"هل أنت متأكد أنك تريد حذف بيانات هذا المريض"_s;
    ask.title = u"تأكيد الحذف"_s;
    ask.buttons = Message::Buttons::YesNo;
    ask.icon = Message::Icon::Question;
    // Only Yes goes on; any other answer is met with a message that the deletion was stopped.
    if (m_session.services.messages.show(ask, this) != Message::Answer::Yes) {
        say(u"تم إيقاف عملية حذف بيانات هذا المريض من سجل المرضى"_s, u"إيقاف الحذف"_s, int(Message::Icon::Stop));
        return;
    }
    platform::DbError e;
    if (!patientfiles::deleteFile(m_session.db, m_fileId, m_name->text(), &e)) {
        say(u"تعذر حذف بيانات هذا المريض\n"_s + platform::dbErrorText(e), u"فشل الحذف"_s, int(Message::Icon::Stop));
        return;
    }
    say(u"تم حذف بيانات هذا المريض بنجاح"_s, u"نجاح الحـــف"_s, int(Message::Icon::Information));
    // The form must let go of the ID now: m_fileId would otherwise name a file that is gone, with
    // the edit and delete buttons still enabled.
    ClearFeild();
}

} // namespace ruvelle

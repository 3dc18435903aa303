/*
 * Shows one help text in a read-only box and keeps a single such window in use. showTopic chooses
 * the text from the request, inserts the contact details from the settings and formats the result;
 * the constructor calls it once, and showOwned calls it again on a window it can reuse.
 * resizeEvent fits the frame and the text box to the window, with margins given in twips.
 */
#include "clinic/reports/frm_help.h"

#include "clinic/reports/frm_lab.h"
#include "platform/forms/services.h"
#include "platform/forms/twips.h"

#include <QApplication>
#include <QFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>

using namespace Qt::StringLiterals;

namespace clinic {

namespace tw = platform::twips;

FRm_Help::FRm_Help(platform::Services &services, const help::HelpRequest &request, QWidget *owner)
    : QDialog(owner), m_services(services)
{
    setObjectName(u"FRm_Help"_s);
    setWindowTitle(u"Help"_s);
    setLayoutDirection(Qt::RightToLeft);

    m_picture1 = new QFrame(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_picture1->setFrameShape(QFrame::Panel);
    m_picture1->setFrameShadow(QFrame::Sunken);
    m_rtb = new QTextEdit(m_picture1);
    m_rtb->setObjectName(u"RTB"_s);
    m_rtb->setReadOnly(true);
    m_rtb->setAcceptRichText(false);

    // Needs m_rtb, so it runs after the box has been created.
    showTopic(request);
    resize(tw::toPixelsX(9600), tw::toPixelsY(7800));
}

void FRm_Help::showTopic(const help::HelpRequest &request)
{
    m_topic = help::chooseTopic(request);
    const help::Contact contact{m_services.settings.value(Frm_Lab::kContactSection, Frm_Lab::kTelephoneKey),
                                m_services.settings.value(Frm_Lab::kContactSection, Frm_Lab::kEMailKey)};
    // The text's own line ends: carriage return and line feed make one break.
    QString text = help::helpText(m_topic, contact);
    text.replace(u"\r\n"_s, u"\n"_s);
    m_rtb->setPlainText(text);

    // Formatting follows setPlainText because that call replaces the document's content, and the
    // block format must cover the new paragraphs.
    QTextDocument *doc = m_rtb->document();
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    // Qt mirrors AlignRight in right-to-left text; AlignAbsolute keeps the lines at the physical
    // right edge.
    block.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    block.setLayoutDirection(Qt::RightToLeft);
    all.mergeBlockFormat(block);
    if (m_topic == help::HelpTopic::General) {
        QTextFrameFormat frame = doc->rootFrame()->frameFormat();
        frame.setRightMargin(0);
        doc->rootFrame()->setFrameFormat(frame);
    }
}

FRm_Help *FRm_Help::showOwned(platform::Services &services, const help::HelpRequest &request, QWidget *owner)
{
    // One help window: asked again, from anywhere, it shows the new text
    // and comes to the front rather than opening another.
    FRm_Help *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *open = qobject_cast<FRm_Help *>(w);
        // showOwned sets WA_DeleteOnClose on the windows it makes, so an instance constructed
        // without it is left alone. Hidden windows are passed over, since a closed one may still
        // be waiting for its deletion.
        if (!open || !open->testAttribute(Qt::WA_DeleteOnClose) || open->isHidden())
            continue;
        // A window is reused for the same owner only. With help open for window A, a request from
        // window B closes that one and opens another owned by B.
        if (open->parentWidget() == owner && !window)
            window = open;
        else
            open->close();
    }
    if (window) {
        window->showTopic(request);
    } else {
        window = new FRm_Help(services, request, owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setModal(false);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // The pointer is good until the window closes, which deletes it.
    return window;
}

QString FRm_Help::text() const
{
    return m_rtb->toPlainText();
}

void FRm_Help::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = tw::fromPixelsX(width());
    const int h = tw::fromPixelsY(height());
    // At 9600 by 7800 twips the frame measures 9400 by 7200, apart from pixel rounding. The lower
    // bound of 0 keeps a very small window from giving negative sizes.
    const QRect frame(tw::toPixelsX(15), tw::toPixelsY(100), tw::toPixelsX(std::max(0, w - 200)),
                      tw::toPixelsY(std::max(0, h - 600)));
    m_picture1->setGeometry(frame);
    // Positions here are relative to the frame: 15 twips stay free at the left, right and top,
    // none at the bottom.
    const QRect box(tw::toPixelsX(15), tw::toPixelsY(15), std::max(0, frame.width() - tw::toPixelsX(30)),
                    std::max(0, frame.height() - tw::toPixelsY(15)));
    m_rtb->setGeometry(box);
}

} // namespace clinic

/*
 * Runs the program from start-up to exit: it prepares the database, creates the windows and moves
 * between them. The pages do not know one another; they emit signals that are turned here into
 * showing a page, returning to the menu or ending. One database object serves the four pages, so
 * it has to be open before they are built. The event loop is entered only once start() has
 * succeeded.
 */
#include "dental/pelmora.h"

#include "dental/form1.h"
#include "dental/form2.h"
#include "dental/form3.h"
#include "dental/form4.h"
#include "dental/pelmoradatabase.h"
#include "dental/pelmoraschema.h"
#include "platform/forms/conversionprogress.h"
#include "platform/db/history.h"
#include "platform/forms/services.h"

#include <QApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace dental {

Pelmora::Pelmora(platform::Services &services, QObject *parent)
    : QObject(parent), m_services(services), m_end([](int code) { QCoreApplication::exit(code); })
{
}

// Defined here because the header only declares the form classes, and unique_ptr needs them
// complete to delete them. The forms are declared after the database and so are destroyed before
// it, which matters as they hold a reference to it.
Pelmora::~Pelmora() = default;

QString Pelmora::databasePath() const
{
    return QDir(m_services.documentsFolder).filePath(names::kDatabaseFile);
}

bool Pelmora::start()
{
    // An old program's file is carried over once, before anything reads it.
    platform::LegacyImportOptions legacy;
    legacy.schema = &pelmoraSchema();
    if (!platform::convertLegacyDatabase(m_services, databasePath(), legacy, u"Pelmora"_s, nullptr))
        return false;
    platform::DbError error;
    if (!openPelmoraDatabase(m_db, databasePath(), &error)) {
        m_services.messages.inform(openFailureText(error, databasePath()), u"Pelmora"_s, platform::Message::Icon::Stop);
        return false;
    }
    platform::keepHistoryAsSet(m_db, m_services.settings, m_services.clock.today());
    m_form1 = std::make_unique<Form1>(m_services, m_db);
    m_form2 = std::make_unique<Form2>(m_services, m_db);
    m_form3 = std::make_unique<Form3>(m_services, m_db);
    m_form4 = std::make_unique<Form4>(m_services, m_db);

    connect(m_form1.get(), &Form1::pageRequested, this, [this](Form1::Target target) {
        switch (target) {
        case Form1::Target::PersonalData: showPage(m_form2.get()); break;
        case Form1::Target::Diagnosis: showPage(m_form3.get()); break;
        case Form1::Target::Fees: showPage(m_form4.get()); break;
        }
    });
    for (Page *page : {static_cast<Page *>(m_form1.get()), static_cast<Page *>(m_form2.get()),
                       static_cast<Page *>(m_form3.get()), static_cast<Page *>(m_form4.get())}) {
        connect(page, &Page::menuRequested, this, &Pelmora::showMenu);
        connect(page, &Page::endRequested, this, &Pelmora::end);
    }
    m_form1->showPage();
    return true;
}

void Pelmora::showPage(Page *page)
{
    m_form1->hide();
    page->showPage();
}

void Pelmora::showMenu()
{
    // The menu comes up before the others are hidden, so a window stays on screen during the
    // switch.
    m_form1->showPage();
    for (Page *page :
         {static_cast<Page *>(m_form2.get()), static_cast<Page *>(m_form3.get()), static_cast<Page *>(m_form4.get())})
        page->hide();
}

void Pelmora::end()
{
    if (m_ended)
        return;
    // Set before the rows are stored, because a refused row may show a message, and another end
    // request arriving meanwhile must not start this again.
    m_ended = true;
    // Without a first form start() has not built the pages, so there is nothing to store.
    if (!m_form1) {
        m_end(0);
        return;
    }
    // Ending asks nothing, but what was typed into a row is kept.
    for (Page *page : {static_cast<Page *>(m_form1.get()), static_cast<Page *>(m_form2.get()),
                       static_cast<Page *>(m_form3.get()), static_cast<Page *>(m_form4.get())}) {
        // The result is ignored: a refused row does not keep the program from ending.
        page->storePending();
        page->hide();
    }
    m_end(0);
}

int runPelmora(platform::Services &services)
{
    Pelmora program(services);
    if (!program.start())
        return 1;
    // The program object is local to this function, so its windows and database last until the
    // loop returns.
    return QApplication::exec();
}

} // namespace dental

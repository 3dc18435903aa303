/*
 * Opens the visit report's preview for the visit on screen, and offers two name checks to run
 * beforehand. PreviewVisitReport saves pending edits, stages the visit in the database, reads the
 * print heading, and then shows a modeless window fed from the staged table. A refused save or a
 * failed staging ends it with a null pointer and no window.
 */
#include "clinic/reports/visitreportpreview.h"

#include "clinic/records/databaselocation.h"
#include "clinic/reports/clinicfeed.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/visitreport.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/forms/services.h"
#include "platform/report/reportpreview.h"

using namespace Qt::StringLiterals;

namespace clinic {

namespace {

void showStagingError(platform::Services &services, const platform::DbError &error, QWidget *parent)
{
    platform::Message m;
    m.text = u"تعذر تجهيز تقرير الزيارة للطباعة، ولم يتغير شيء في قاعدة البيانات."_s + u"\n\n"_s + error.message;
    m.title = u"رسالة خطأ"_s;
    m.icon = platform::Message::Icon::Stop;
    services.messages.show(m, parent);
}

} // namespace

// Only an empty name fails; a name made of spaces passes. The quiet variant below applies the same
// test but beeps instead of showing a message.
bool checkNameBeforeVisitReport(platform::MessageService &messages, const QString &patientName, QWidget *parent)
{
    if (!patientName.isEmpty())
        return true;
    platform::Message m;
    m.text = u"أدخل اسم المريض أولاً"_s;
    m.title = u"تنبيه"_s;
    m.icon = platform::Message::Icon::Information;
    m.rightToLeftReading = false;
    messages.show(m, parent);
    return false;
}

bool checkNameBeforeVisitReportQuietly(platform::Beep &beep, const QString &patientName)
{
    if (!patientName.isEmpty())
        return true;
    beep.beep();
    return false;
}

std::function<void(platform::report::ReportLayout &)> currentVisitFillIn(ClinicReport report,
                                                                         const platform::SettingsStore &settings,
                                                                         CurrentVisitSource current)
{
    return visitFillIn(report, settings, [current = std::move(current)] {
        const CurrentVisit now = current ? current() : CurrentVisit{};
        return VisitLines{now.patientName, now.visitNumber, now.visitDate};
    });
}

platform::report::ReportPreview *PreviewVisitReport(platform::Services &services, const CurrentVisitSource &current,
                                                    const SavePendingEdits &saveEdits, QWidget *owner)
{
    // Saving comes first because staging works from the database, where unsaved edits would be
    // missing. Without a save function the step is skipped.
    if (saveEdits && !saveEdits())
        return nullptr;
    const CurrentVisit visit = current ? current() : CurrentVisit{};
    const qint64 key = numericValue(visit.visitKey);
    const QString path = databaseLocation(services);

    std::optional<QString> heading;
    {
        platform::Database db;
        platform::DbError e;
        // Staging runs only if opening succeeded, and either failure leaves its message in the
        // same error object.
        if (!db.open(path, &e) || !stageVisitReport(db, key, &e)) {
            showStagingError(services, e, owner);
            return nullptr;
        }
        // A heading that cannot be read leaves the designed one; the report
        // itself is staged and worth showing.
        heading = readPrintHeading(db);
    }

    auto *preview = new platform::report::ReportPreview(
        DataRepPublic(),
        clinicFeed(path, u"SELECT * FROM \"Tab_Print_Per\" WHERE \"id_m\" = ? ORDER BY \"_rid\""_s, {key}),
        platform::report::PrintContext{services.clock.now(), QLocale(), platform::dates::shortDateFormat(), {}},
        services.files, services.messages, owner);
    preview->setObjectName(u"DataRepPublic"_s);
    // The window deletes itself when closed, so the returned pointer must not be used after that.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setModal(false);
    setHeadingText(preview->layout(), heading);
    // Set before show so that the first display already has the visit's lines. The source is
    // copied into the fill-in, but the settings are held by reference and must outlive the window.
    preview->setFillIn(currentVisitFillIn(ClinicReport::DataRepPublic, services.settings, current));
    preview->show();
    return preview;
}

} // namespace clinic

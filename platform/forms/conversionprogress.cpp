/*
 * Converts an old Jet database behind a modal dialog and reports the outcome. The conversion calls
 * back into the dialog through two hooks, one showing progress and one asking whether to go on.
 * convertLegacyDatabase wraps this with the cleanup, the file check and the closing message, and
 * its result tells the caller whether the program may continue.
 */
#include "platform/forms/conversionprogress.h"

#include "platform/db/database.h"
#include "platform/db/dberrortext.h"
#include "platform/forms/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace platform {

JetConversionResult convertJetWithProgress(const QString &databasePath, LegacyImportOptions options, QWidget *parent)
{
    QProgressDialog dialog(parent);
    dialog.setWindowTitle(u"تحويل قاعدة البيانات"_s);
    dialog.setLabelText(u"جاري تحويل قاعدة البيانات القديمة..."_s);
    // Cancel ends the reader; a half conversion is never kept, so the old
    // file stays as it was.
    dialog.setCancelButtonText(u"إلغاء"_s);
    // Each table counts up to its own total; with auto close or reset the dialog would end at the
    // first full table.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    // An empty range shows a busy bar until the first progress call sets a real total.
    dialog.setRange(0, 0);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Kept aside before options.progress is replaced, so the new callback can still reach the
    // caller's.
    const auto own = options.progress;
    options.progress = [&](const QString &table, qint64 done, qint64 total) {
        if (own)
            own(table, done, total);
        dialog.setLabelText(u"جاري قراءة الجدول %1 (%2 من %3 سجل)"_s.arg(table).arg(done).arg(total));
        // The dialog counts in int, so 3,000,000,000 rows are capped at 2,147,483,647 instead of
        // wrapping.
        dialog.setRange(0, int(std::min<qint64>(total, INT_MAX)));
        dialog.setValue(int(std::min<qint64>(done, INT_MAX)));
    };
    JetProcessReader::Options reader;
    // Handling events here repaints the dialog and delivers the Cancel click during the
    // conversion; otherwise wasCanceled would not change.
    reader.keepGoing = [&dialog] {
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
    return convertJetDatabase(databasePath, options, reader);
}

QString conversionSummary(const LegacyImportResult &result)
{
    return u"تم نقل %1 سجل من %2 جدول."_s.arg(result.totalRows()).arg(result.tables.size());
}

bool convertLegacyDatabase(Services &services, const QString &databasePath, const LegacyImportOptions &options,
                           const QString &title, QWidget *parent)
{
    // Whatever a killed conversion of an earlier start left goes first.
    removeConversionLeftovers(databasePath);
    if (!Database::isJetFile(databasePath))
        return true;
    const JetConversionResult result = convertJetWithProgress(databasePath, options, parent);
    const QString file = QFileInfo(databasePath).fileName();
    Message m;
    m.title = title;
    if (!result.ok) {
        // Cancelling is tested first, so a cancelled run is reported as such whatever else the
        // result says.
        const QString why = result.cancelled ? u"أُلغي التحويل."_s
            : result.damaged ? u"الملف القديم تالف ولا يمكن قراءته."_s + u"\n\n"_s + leftToRightLines(result.error)
                             : leftToRightLines(result.error);
        // The reason is appended after arg(), so a %1 inside it is not taken for a placeholder.
        // The text announces that the program closes, so the caller has to quit on false.
        m.text = u"تعذر تحويل قاعدة البيانات القديمة (Jet) في الملف %1. بقي الملف كما هو.\n\n"_s.arg(file) + why
            + u"\n\nسيغلق البرنامج الآن."_s;
        m.icon = Message::Icon::Stop;
        services.messages.show(m, parent);
        return false;
    }
    m.text = u"تم تحويل قاعدة البيانات القديمة (Jet) في الملف %1 إلى التنسيق الجديد.\n"_s.arg(file)
        + conversionSummary(result.import) + u"\nحُفظ الملف الأصلي دون تعديل باسم:\n"_s
        + QFileInfo(result.keptOriginal).fileName();
    m.icon = Message::Icon::Information;
    services.messages.show(m, parent);
    return true;
}

} // namespace platform

#include "platform/forms/conversionprogress.h"

#include <QCoreApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace platform {

JetConversionResult convertJetWithProgress(const QString &databasePath, LegacyImportOptions options,
                                           QWidget *parent)
{
    QProgressDialog dialog(parent);
    dialog.setWindowTitle(u"تحويل قاعدة البيانات"_s);
    dialog.setLabelText(u"جاري تحويل قاعدة البيانات القديمة..."_s);
    dialog.setCancelButton(nullptr); // a half conversion is never kept anyway; let it finish
    dialog.setMinimumDuration(0);
    dialog.setRange(0, 0);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    const auto own = options.progress;
    options.progress = [&](const QString &table, qint64 done, qint64 total) {
        if (own)
            own(table, done, total);
        dialog.setLabelText(u"جاري قراءة الجدول %1 (%2 من %3 سجل)"_s.arg(table).arg(done).arg(total));
        dialog.setRange(0, int(std::min<qint64>(total, INT_MAX)));
        dialog.setValue(int(std::min<qint64>(done, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return convertJetDatabase(databasePath, options);
}

QString conversionSummary(const LegacyImportResult &result)
{
    return u"تم نقل %1 سجل من %2 جدول."_s.arg(result.totalRows()).arg(result.tables.size());
}

} // namespace platform

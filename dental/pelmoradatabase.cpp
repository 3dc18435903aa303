#include "dental/pelmoradatabase.h"

#include "dental/pelmoraschema.h"
#include "platform/db/database.h"
#include "platform/db/dberrortext.h"
#include "platform/db/schemabuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dental {

bool openPelmoraDatabase(platform::Database &db, const QString &path, platform::DbError *error)
{
    using platform::DbError;
    const bool existed = QFileInfo::exists(path);
    // An empty file would silently become an empty database, taking the
    // place of whatever the user meant to open.
    if (existed && QFileInfo(path).size() == 0) {
        if (error)
            *error = DbError::make(DbError::Kind::NotADatabase, u"the file is empty"_s, kEmptyFileCode);
        return false;
    }
    if (!existed)
        QDir().mkpath(QFileInfo(path).absolutePath());
    platform::Database::Options options;
    options.createIfMissing = !existed;
    if (!db.open(path, options, error))
        return false;
    DbError e;
    if (existed) {
        // Another program's database holds none of our tables: refused before
        // anything is written to it, so that it is left as it was.
        const auto &tables = pelmoraSchema().tables;
        const bool ours = std::any_of(tables.cbegin(), tables.cend(),
                                      [&db](const platform::TableDef &t) { return db.hasTable(t.name); });
        if (!ours) {
            db.close();
            if (error)
                *error = DbError::make(DbError::Kind::NotADatabase, u"none of the program's tables is in the file"_s,
                                       kForeignFileCode);
            return false;
        }
        // A table missing from an existing file is each page's own message,
        // so only the version is checked here; a later program's file is
        // refused and an older one carried forward, or left as it was.
        if (!platform::upgradeSchema(db, pelmoraSchema(), &e, false)) {
            db.close();
            if (error)
                *error = e;
            return false;
        }
        return true;
    }
    if (!platform::createSchema(db, pelmoraSchema(), &e)) {
        // A half-made file would be taken for a database next time.
        db.close();
        QFile::remove(path);
        if (error)
            *error = e;
        return false;
    }
    return true;
}

namespace {

// The engine's own words on a line of their own, after the sentence that
// says what they mean, where they add something to it.
QString withDetail(const QString &text, const platform::DbError &error)
{
    if (!error.isError())
        return text;
    return text + u"\n\n"_s + platform::dbErrorText(error);
}

// The same where the text already says what the error means.
QString withEngineLine(const QString &text, const platform::DbError &error)
{
    const QString engine = platform::engineDetailLine(error);
    if (engine.isEmpty())
        return text;
    return text + u"\n\n"_s + engine;
}

} // namespace

QString openFailureText(const platform::DbError &error, const QString &path)
{
    using Kind = platform::DbError::Kind;
    const QString file = QDir::toNativeSeparators(path);
    QString text;
    switch (error.kind) {
    case Kind::LegacyFormat:
        text = u"الملف «%1» قاعدة بيانات Microsoft Access (Jet) بالصيغة القديمة، ولا يستطيع البرنامج فتحها "
               u"بعد. لم يتغير شيء في الملف."_s.arg(file);
        break;
    case Kind::NotADatabase:
        if (error.nativeCode == kEmptyFileCode) {
            text = u"الملف «%1» فارغ، فليس فيه بيانات Pelmora. لم يتغير شيء في الملف."_s.arg(file);
            break;
        }
        if (error.nativeCode == kForeignFileCode) {
            text = u"الملف «%1» ليس ملف بيانات Pelmora: لا يوجد فيه أي جدول من جداول البرنامج، فلعله ملف برنامج "
                   u"آخر. لم يتغير شيء في الملف."_s.arg(file);
            break;
        }
        text = u"الملف «%1» ليس قاعدة بيانات يستطيع البرنامج فتحها. لم يتغير شيء في الملف."_s.arg(file);
        break;
    case Kind::ReadOnly:
        text = u"لا يستطيع البرنامج القراءة من قاعدة البيانات «%1» أو الكتابة فيها. تأكد من أن الملف غير محمي "
               u"من الكتابة."_s.arg(file);
        break;
    case Kind::NewerVersion:
        text = u"الملف «%1» كتبه إصدار أحدث من هذا البرنامج، فلا يستطيع هذا الإصدار فتحه. استعمل الإصدار الأحدث. "
               u"لم يتغير شيء في الملف."_s.arg(file);
        break;
    case Kind::Busy:
        text = u"قاعدة البيانات «%1» مشغولة ببرنامج آخر. أغلقه ثم شغل البرنامج مرة أخرى."_s.arg(file);
        break;
    default: text = u"تعذر فتح قاعدة البيانات «%1». "_s.arg(file) + platform::dbErrorSentence(error.kind); break;
    }
    return withEngineLine(text + u"\nسيغلق البرنامج الآن."_s, error);
}

QString missingTableText(const QString &table, const platform::DbError &error, const QString &path)
{
    return withEngineLine(u"لا يوجد الجدول «%1» كما يحتاجه البرنامج في قاعدة البيانات «%2»، فلن تعرض هذه الصفحة "
                          u"بياناته ولن تحفظها."_s.arg(table, QDir::toNativeSeparators(path)),
                          error);
}

QString readFailureText(const QString &table, const platform::DbError &error)
{
    return withDetail(u"تعذر قراءة الجدول «%1»، فلن تعرض هذه الصفحة بياناته ولن تحفظها."_s.arg(table), error);
}

QString storeFailureText(const QString &table, const platform::DbError &error, const QString &databaseFolder)
{
    const QString text = u"تعذر حفظ السجل في الجدول «%1». بقي ما كتبته في الخانات، فحاول الحفظ مرة أخرى."_s.arg(table);
    const QString disk = databaseFolder.isEmpty() ? QString() : platform::diskFailureText(error, databaseFolder);
    return disk.isEmpty() ? withDetail(text, error) : text + u"\n\n"_s + disk;
}

} // namespace dental

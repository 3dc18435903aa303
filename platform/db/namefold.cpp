#include "platform/db/namefold.h"

#include "platform/db/database.h"
#include "platform/db/sqldialect.h"

// SQLite's header for its types only: the functions are those of the
// library Qt's driver has loaded, looked up at run time, so that no second
// SQLite is ever linked into a program (see the encrypted driver).
#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <dlfcn.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

bool removed(char32_t c)
{
    // Vowel marks, shadda, sukun, the combining hamza and madda, and the
    // Quranic annotation marks.
    if ((c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC)
        || (c >= 0x06DF && c <= 0x06E4) || (c >= 0x06E7 && c <= 0x06E8) || (c >= 0x06EA && c <= 0x06ED)
        || (c >= 0x08D3 && c <= 0x08E1) || (c >= 0x08E3 && c <= 0x08FF))
        return true;
    // The tatweel stretch; invisible direction, joining and hyphenation marks
    // that text pasted from other programs carries.
    return c == 0x0640 || c == 0x061C || c == 0x00AD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// One character of the normal form as it is compared: nullopt when it is
// not compared at all.
std::optional<char32_t> foldedCharacter(char32_t c)
{
    if (removed(c))
        return std::nullopt;
    switch (c) {
    case 0x0622: // آ
    case 0x0623: // أ
    case 0x0625: // إ
    case 0x0671: // ٱ
    case 0x0672: // ٲ
    case 0x0673: // ٳ
        return 0x0627; // ا
    case 0x0629: return 0x0647; // ة → ه
    case 0x06C0: return 0x0647; // ۀ → ه
    case 0x0649: return 0x064A; // ى → ي
    case 0x06CC: return 0x064A; // Persian ی → ي
    case 0x0626: return 0x064A; // ئ → ي
    case 0x0624: return 0x0648; // ؤ → و
    case 0x06A9: return 0x0643; // Persian ک → ك
    default: break;
    }
    if (c >= 0x0660 && c <= 0x0669)
        return U'0' + (c - 0x0660);
    if (c >= 0x06F0 && c <= 0x06F9)
        return U'0' + (c - 0x06F0);
    if ((c >= U'A' && c <= U'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return c + 0x20;
    return c;
}

// Every character the second step changes, in the order of the code points:
// the server's function is built from the same rules, so the two engines
// cannot disagree about a character.
struct CharacterRules {
    QString from; // characters replaced ...
    QString to; // ... by these, one for one
    QString dropped; // characters removed
};

const CharacterRules &characterRules()
{
    static const CharacterRules rules = [] {
        CharacterRules r;
        const std::pair<char32_t, char32_t> ranges[]
            = {{0x0041, 0x005A}, {0x00AD, 0x00DE}, {0x0610, 0x06FF}, {0x08D3, 0x08FF},
               {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}, {0xFEFF, 0xFEFF}};
        for (const auto &[first, last] : ranges) {
            for (char32_t c = first; c <= last; ++c) {
                const std::optional<char32_t> f = foldedCharacter(c);
                if (!f) {
                    r.dropped += QString::fromUcs4(&c, 1);
                } else if (*f != c) {
                    r.from += QString::fromUcs4(&c, 1);
                    r.to += QString::fromUcs4(&*f, 1);
                }
            }
        }
        return r;
    }();
    return rules;
}

} // namespace

QString foldForMatch(const QString &text)
{
    const QList<uint> normal = text.normalized(QString::NormalizationForm_KC).toUcs4();
    QList<char32_t> mapped;
    mapped.reserve(normal.size());
    for (const uint c : normal) {
        if (const std::optional<char32_t> f = foldedCharacter(c))
            mapped << *f;
    }
    return QString::fromUcs4(mapped.constData(), mapped.size());
}

QString foldFunctionPostgres()
{
    const CharacterRules &r = characterRules();
    // translate() removes the characters of its second text that have no
    // counterpart in the third: the dropped ones go last.
    return u"CREATE OR REPLACE FUNCTION "_s + QString::fromUtf16(kFoldFunction)
        + u"(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $fold$ "
          "SELECT translate(normalize(t, NFKC), '"_s
        + r.from + r.dropped + u"', '"_s + r.to + u"') $fold$"_s;
}

namespace {

// The statements of addFoldedCopy(); the first of each engine adds the column.
EngineStatements foldedColumnStatements(const QString &table, const QString &column, const QStringList &indexTail)
{
    const auto q = [](const QString &name) -> QString { return u"\""_s + name + u"\""_s; };
    const QString t = q(table);
    const QString c = q(column);
    const QString f = q(foldedColumn(column));
    const QString fold = QString::fromUtf16(kFoldFunction);
    QStringList tail;
    for (const QString &name : indexTail.isEmpty() ? QStringList{column} : indexTail)
        tail << q(name);
    const QString index = u"CREATE INDEX IF NOT EXISTS "_s + q(table + u"_by_"_s + foldedColumn(column)) + u" ON "_s + t
        + u" ("_s + f + u", "_s + tail.join(u", "_s);
    EngineStatements s;
    const QString refold = u" BEGIN UPDATE "_s + t + u" SET "_s + f + u" = "_s + fold + u"(NEW."_s + c
        + u") WHERE \"_rid\" = NEW.\"_rid\"; END"_s;
    s.sqlite << u"ALTER TABLE "_s + t + u" ADD COLUMN "_s + f + u" TEXT COLLATE NOCASE"_s
             << u"UPDATE "_s + t + u" SET "_s + f + u" = "_s + fold + u"("_s + c + u")"_s
             << u"CREATE TRIGGER IF NOT EXISTS "_s + q(table + u"_"_s + foldedColumn(column) + u"_insert"_s)
            + u" AFTER INSERT ON "_s + t + refold
             // Not on a change of the folded copy itself: the trigger's own
             // update would start it again.
             << u"CREATE TRIGGER IF NOT EXISTS "_s + q(table + u"_"_s + foldedColumn(column) + u"_update"_s)
            + u" AFTER UPDATE OF "_s + c + u" ON "_s + t + refold
             << index + u")"_s;
    const QString function = q(table + u"_"_s + foldedColumn(column));
    s.postgres << u"ALTER TABLE "_s + t + u" ADD COLUMN IF NOT EXISTS "_s + f + u" text COLLATE \"C\""_s
               // On every write, so that the copy can never be written apart from the column.
               << u"CREATE OR REPLACE FUNCTION "_s + function
            + u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW."_s + f + u" := "_s + fold + u"(NEW."_s + c
            + u"::text); RETURN NEW; END $$"_s
               << u"CREATE OR REPLACE TRIGGER "_s + function + u" BEFORE INSERT OR UPDATE ON "_s + t
            + u" FOR EACH ROW EXECUTE FUNCTION "_s + function + u"()"_s
               << u"UPDATE "_s + t + u" SET "_s + f + u" = "_s + fold + u"("_s + c + u"::text)"_s
               << index + u", \"_rid\")"_s;
    return s;
}

} // namespace

bool addFoldedCopy(Database &db, const QString &table, const QString &column, const QStringList &indexTail,
                   DbError *error)
{
    const QString folded = foldedColumn(column);
    const auto columns = db.columnTypes(table);
    const bool present = std::any_of(columns.cbegin(), columns.cend(), [&folded](const auto &c) {
        return c.first.compare(folded, Qt::CaseInsensitive) == 0;
    });
    const QStringList statements = foldedColumnStatements(table, column, indexTail).of(db.dialect().engine());
    for (qsizetype i = present ? 1 : 0; i < statements.size(); ++i)
        if (!db.exec(statements.at(i), {}, error))
            return false;
    return true;
}

namespace {

// The few functions of the SQLite library Qt's driver runs on.
struct SqliteCalls {
    decltype(&sqlite3_create_function_v2) createFunction = nullptr;
    decltype(&sqlite3_value_type) valueType = nullptr;
    decltype(&sqlite3_value_text16) valueText16 = nullptr;
    decltype(&sqlite3_value_bytes16) valueBytes16 = nullptr;
    decltype(&sqlite3_result_text16) resultText16 = nullptr;
    decltype(&sqlite3_result_null) resultNull = nullptr;
    bool complete() const
    {
        return createFunction && valueType && valueText16 && valueBytes16 && resultText16 && resultNull;
    }
};

const SqliteCalls &sqliteCalls()
{
    static const SqliteCalls calls = [] {
        SqliteCalls c;
        // Already loaded by the driver: RTLD_NOLOAD finds that very library.
        void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return c;
        c.createFunction = reinterpret_cast<decltype(c.createFunction)>(dlsym(lib, "sqlite3_create_function_v2"));
        c.valueType = reinterpret_cast<decltype(c.valueType)>(dlsym(lib, "sqlite3_value_type"));
        c.valueText16 = reinterpret_cast<decltype(c.valueText16)>(dlsym(lib, "sqlite3_value_text16"));
        c.valueBytes16 = reinterpret_cast<decltype(c.valueBytes16)>(dlsym(lib, "sqlite3_value_bytes16"));
        c.resultText16 = reinterpret_cast<decltype(c.resultText16)>(dlsym(lib, "sqlite3_result_text16"));
        c.resultNull = reinterpret_cast<decltype(c.resultNull)>(dlsym(lib, "sqlite3_result_null"));
        return c;
    }();
    return calls;
}

void foldSqlFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const SqliteCalls &c = sqliteCalls();
    if (c.valueType(argv[0]) == SQLITE_NULL) {
        c.resultNull(context);
        return;
    }
    const auto *text = static_cast<const char16_t *>(c.valueText16(argv[0]));
    const int bytes = c.valueBytes16(argv[0]);
    const QString folded = foldForMatch(QString::fromUtf16(text, bytes / 2));
    c.resultText16(context, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

} // namespace

bool registerFoldFunction(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *native = *static_cast<sqlite3 *const *>(handle.constData());
    const SqliteCalls &c = sqliteCalls();
    if (!native || !c.complete())
        return false;
    return c.createFunction(native, "fold_name", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, foldSqlFunction,
                            nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace platform

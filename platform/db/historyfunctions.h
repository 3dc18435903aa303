// No include guard and no include of its own: each engine includes its
// own <sqlite3.h> first, and gets its own copy of these functions.
// The per-connection functions the change-history triggers of a file call:
// who writes (operating-system user), where (machine name) and how the
// rows being written are marked (by a user, by the program, or not at all).
// Included after an <sqlite3.h> of either engine (the system's SQLite and
// the static SQLCipher): each must register them with its own library.
//
// A main-schema trigger cannot read a TEMP table, so the session lives in
// the connection's function data instead.
//
// `Api` names the library's calls (user_data, result_text, result_int,
// value_int, create_function_v2): the system's are looked up at run time,
// since a program that also links SQLCipher would otherwise reach SQLCipher's
// functions with the system library's connection.

namespace {

struct HistorySession {
    QByteArray who;
    QByteArray place;
    int mode = 0;
};

template<typename Api> void historyWho(sqlite3_context *context, int, sqlite3_value **)
{
    const auto *s = static_cast<const HistorySession *>(Api::user_data(context));
    Api::result_text(context, s->who.constData(), int(s->who.size()), SQLITE_TRANSIENT);
}

template<typename Api> void historyPlace(sqlite3_context *context, int, sqlite3_value **)
{
    const auto *s = static_cast<const HistorySession *>(Api::user_data(context));
    Api::result_text(context, s->place.constData(), int(s->place.size()), SQLITE_TRANSIENT);
}

template<typename Api> void historyMode(sqlite3_context *context, int, sqlite3_value **)
{
    Api::result_int(context, static_cast<const HistorySession *>(Api::user_data(context))->mode);
}

// Sets the mode and answers the one it replaces.
template<typename Api> void historySetMode(sqlite3_context *context, int, sqlite3_value **values)
{
    auto *s = static_cast<HistorySession *>(Api::user_data(context));
    const int previous = s->mode;
    s->mode = Api::value_int(values[0]);
    Api::result_int(context, previous);
}

#ifndef SQLITE_INNOCUOUS
#define SQLITE_INNOCUOUS 0
#endif

// Registers the four functions on the connection; the session is freed with
// it (the engine calls the destructor itself when the first one fails).
// False when the engine refused one.
template<typename Api> bool registerHistoryFunctions(sqlite3 *db, const QByteArray &who, const QByteArray &place)
{
    auto *session = new HistorySession{who, place, 0};
    const int reader = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    return Api::create_function_v2(db, "suite_history_who", 0, reader, session, historyWho<Api>, nullptr, nullptr,
                                   [](void *p) { delete static_cast<HistorySession *>(p); })
        == SQLITE_OK
        && Api::create_function_v2(db, "suite_history_place", 0, reader, session, historyPlace<Api>, nullptr, nullptr,
                                   nullptr)
        == SQLITE_OK
        && Api::create_function_v2(db, "suite_history_mode", 0, reader, session, historyMode<Api>, nullptr, nullptr,
                                   nullptr)
        == SQLITE_OK
        && Api::create_function_v2(db, "suite_history_set_mode", 1, SQLITE_UTF8, session, historySetMode<Api>, nullptr,
                                   nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace

#include "platform/db/SqliteWriteWatch.h"

// The pre-update hook sees the columns of every row written; the system's SQLite library has it, its
// header declares it only when asked to.
#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#endif
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace vq::db {
namespace {

std::atomic<bool> g_watchOn{true};
std::atomic<unsigned long long> g_serials{0};

struct WatchedTable {
    std::string name;
    std::vector<int> columns; // the columns whose change counts; empty: every row counts
};

struct WriteWatch {
    sqlite3* db = nullptr;
    bool hooked = false;
    unsigned long long serial = 0;
    unsigned long long epoch = 0;
    long long count = 0;
    bool set = false; // a reader named the tables: until then every row written counts
    std::string spec;
    std::vector<WatchedTable> tables;
    // The database file's version as the connection's pager counts it (every commit, its own and
    // those of other connections it has since seen), and the count of changes by other connections
    // (or that cannot be told apart from them) seen through it.
    unsigned expectedVersion = 0;
    bool versionKnown = false;
    unsigned long long others = 0;
    bool columnsStale = false; // the schema may have changed: the columns are found again
    // The row the database's triggers count every connection's writes of the watched rows in, and
    // those triggers (named after the tables: "|<table>:<trigger>,..."); the row's value as this
    // connection last knew it (its own writes of the row included); whether another connection
    // has committed since it was last compared.
    std::string counterTable;
    std::vector<std::string> counterTriggers;
    bool counterKnown = false;
    long long counter = 0;
    bool othersPending = false;
    long long schemaVersion = -1; // the schema's version when the counter and its triggers were last found
};

// The pager's version of the main database; false when the file cannot tell.
bool FileVersion(sqlite3* db, unsigned& version) {
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
}

// Another connection committed since the version was last seen: anything may have changed, the
// watched columns among it. Whether it wrote the watched rows (and changed the schema), the counter
// row tells at the next read (CompareCounter); until then it is pending.
void SeeVersion(WriteWatch& watch, unsigned version) {
    if (!watch.versionKnown || version != watch.expectedVersion) {
        watch.othersPending = true;
        watch.columnsStale = watch.columnsStale || watch.counterTable.empty();
    }
    watch.expectedVersion = version;
    watch.versionKnown = true;
}

bool SameSqliteValue(sqlite3_value* a, sqlite3_value* b) {
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: {
        // Text and blobs alike, by their bytes (as stored: no conversion).
        const void* x = sqlite3_value_blob(a);
        const int xn = sqlite3_value_bytes(a);
        const void* y = sqlite3_value_blob(b);
        const int yn = sqlite3_value_bytes(b);
        return xn == yn && (xn == 0 || std::memcmp(x, y, static_cast<std::size_t>(xn)) == 0);
    }
    }
}

// Whether an update changed one of the columns (a column the row does not have counts as changed).
bool ChangesAny(sqlite3* db, const std::vector<int>& columns) {
    const int count = sqlite3_preupdate_count(db);
    for (const int column : columns) {
        sqlite3_value* before = nullptr;
        sqlite3_value* after = nullptr;
        if (column >= count || sqlite3_preupdate_old(db, column, &before) != SQLITE_OK ||
            sqlite3_preupdate_new(db, column, &after) != SQLITE_OK || !before || !after ||
            !SameSqliteValue(before, after))
            return true;
    }
    return false;
}

// A write of this connection to the counter row (its triggers count a write of the watched rows):
// a value before it other than the one last known is another connection's write, committed before
// this transaction began.
void SeeCounterWritten(sqlite3* db, WriteWatch& watch) {
    sqlite3_value* before = nullptr;
    sqlite3_value* after = nullptr;
    if (sqlite3_preupdate_count(db) < 1 || sqlite3_preupdate_old(db, 0, &before) != SQLITE_OK ||
        sqlite3_preupdate_new(db, 0, &after) != SQLITE_OK || !before || !after ||
        sqlite3_value_type(before) != SQLITE_INTEGER || sqlite3_value_type(after) != SQLITE_INTEGER) {
        watch.counterKnown = false;
        return;
    }
    if (!watch.counterKnown || sqlite3_value_int64(before) != watch.counter)
        ++watch.others;
    watch.counter = sqlite3_value_int64(after);
    watch.counterKnown = true;
}

void OnRowWritten(void* context, sqlite3* db, int op, const char* database, const char* table, sqlite3_int64,
                  sqlite3_int64) {
    auto* watch = static_cast<WriteWatch*>(context);
    if (!watch->counterTable.empty() && table && strcasecmp(watch->counterTable.c_str(), table) == 0 &&
        (!database || std::strcmp(database, "main") == 0)) {
        if (op == SQLITE_UPDATE)
            SeeCounterWritten(db, *watch);
        else
            watch->counterKnown = false;
    }
    if (!watch->set) {
        ++watch->count;
        return;
    }
    if (!table || (database && std::strcmp(database, "main") != 0 && std::strcmp(database, "temp") != 0))
        return;
    for (const WatchedTable& watched : watch->tables) {
        if (strcasecmp(watched.name.c_str(), table) != 0)
            continue;
        if (op != SQLITE_UPDATE || watched.columns.empty() || ChangesAny(db, watched.columns))
            ++watch->count;
        return;
    }
}

// A table's name quoted for a statement.
std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The columns of `names` (separated by ","), by their place in the table; a table that is not there
// (or a column it lacks) leaves the list empty, so that every row written counts.
std::vector<int> ColumnsOf(sqlite3* db, const std::string& table, const std::string& names) {
    std::vector<int> columns;
    if (names.empty())
        return columns;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, ("SELECT * FROM main." + QuotedName(table)).c_str(), -1, &statement,
                           nullptr) != SQLITE_OK ||
        !statement) {
        sqlite3_finalize(statement);
        return columns;
    }
    std::size_t from = 0;
    while (from <= names.size()) {
        const std::size_t to = std::min(names.find(',', from), names.size());
        const std::string name = names.substr(from, to - from);
        int found = -1;
        for (int i = 0; i < sqlite3_column_count(statement) && found < 0; ++i) {
            const char* column = sqlite3_column_name(statement, i);
            if (column && strcasecmp(column, name.c_str()) == 0)
                found = i;
        }
        if (found < 0) {
            columns.clear();
            break;
        }
        columns.push_back(found);
        from = to + 1;
    }
    sqlite3_finalize(statement);
    return columns;
}

// The counter row's value and the schema's version, read in one statement; false when the row is
// not there or holds no number.
bool ReadCounterRow(sqlite3* db, const WriteWatch& watch, long long& value, long long& schemaVersion) {
    const std::string sql = "SELECT (SELECT * FROM main." + QuotedName(watch.counterTable) +
                            " LIMIT 1), (SELECT schema_version FROM pragma_schema_version)";
    sqlite3_stmt* statement = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && statement &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_INTEGER) {
        value = sqlite3_column_int64(statement, 0);
        schemaVersion = sqlite3_column_int64(statement, 1);
        found = true;
    }
    sqlite3_finalize(statement);
    return found;
}

// Whether every one of the counter's triggers is there, each a trigger that names the row's table.
bool CounterTriggersThere(sqlite3* db, const WriteWatch& watch) {
    std::string sql = "SELECT count(*) FROM main.sqlite_master WHERE type = 'trigger' AND "
                      "instr(lower(sql), lower(?1)) > 0 AND name COLLATE NOCASE IN (";
    for (std::size_t i = 0; i < watch.counterTriggers.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ")";
    sqlite3_stmt* statement = nullptr;
    bool there = false;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && statement) {
        int at = 1;
        sqlite3_bind_text(statement, at++, watch.counterTable.c_str(), -1, SQLITE_TRANSIENT);
        for (const std::string& trigger : watch.counterTriggers)
            sqlite3_bind_text(statement, at++, trigger.c_str(), -1, SQLITE_TRANSIENT);
        there =
            sqlite3_step(statement) == SQLITE_ROW &&
            sqlite3_column_int64(statement, 0) == static_cast<sqlite3_int64>(watch.counterTriggers.size());
    }
    sqlite3_finalize(statement);
    return there;
}

// The counter row's value and the schema's version, when the row and every one of its triggers are
// there; false when not: then any commit of another connection counts as a write of the watched rows.
// Read in the reader's statement, which has begun its read of the database: the value is that of the
// version just seen. The triggers are looked for only when the schema changed since they were last
// found (a trigger is dropped or made only with a change of the schema's version): the look reads
// the whole schema, which another connection's commit has just put out of the connection's cache.
bool ReadCounter(sqlite3* db, const WriteWatch& watch, long long& value, long long& schemaVersion) {
    if (watch.counterTable.empty() || watch.counterTriggers.empty() ||
        !ReadCounterRow(db, watch, value, schemaVersion))
        return false;
    return schemaVersion == watch.schemaVersion || CounterTriggersThere(db, watch);
}

// Another connection has committed since the counter was last compared: a write of the watched
// rows when the counter moved, or when it cannot tell. True when the watched columns are to be found
// again: the schema changed, or the counter cannot tell.
bool CompareCounter(sqlite3* db, WriteWatch& watch) {
    if (!watch.othersPending)
        return false;
    watch.othersPending = false;
    long long value = 0;
    long long schemaVersion = -1;
    const bool read = ReadCounter(db, watch, value, schemaVersion);
    if (!read || !watch.counterKnown || value != watch.counter)
        ++watch.others;
    const bool schemaChanged = !read || schemaVersion != watch.schemaVersion;
    watch.counter = value;
    watch.counterKnown = read;
    watch.schemaVersion = read ? schemaVersion : -1;
    return schemaChanged;
}

// The counter of a watch's text, "<tables>|<counter table>:<trigger>,<trigger>...": what follows
// the tables; empty without one.
std::string CounterOf(const std::string& fullSpec) {
    const std::size_t bar = fullSpec.find('|');
    return bar == std::string::npos ? std::string() : fullSpec.substr(bar + 1);
}

void SetWatch(sqlite3* db, WriteWatch& watch, const std::string& fullSpec) {
    watch.tables.clear();
    const std::string spec = fullSpec.substr(0, fullSpec.find('|'));
    const std::string counter = CounterOf(fullSpec);
    const std::string counterTable = counter.substr(0, counter.find(':'));
    if (counter != CounterOf(watch.spec)) {
        // Another row or other triggers: read at once, the triggers looked for (and counted as
        // another's write: nothing says what came since).
        watch.counterKnown = false;
        watch.othersPending = true;
        watch.schemaVersion = -1;
    }
    watch.counterTable = counterTable;
    watch.counterTriggers.clear();
    for (std::size_t from = counter.find(':'); from != std::string::npos && from < counter.size();) {
        const std::size_t to = std::min(counter.find(',', from + 1), counter.size());
        if (to > from + 1)
            watch.counterTriggers.push_back(counter.substr(from + 1, to - from - 1));
        from = to;
    }
    std::size_t from = 0;
    while (from < spec.size()) {
        const std::size_t to = std::min(spec.find(';', from), spec.size());
        const std::string item = spec.substr(from, to - from);
        const std::size_t colon = item.find(':');
        WatchedTable table;
        table.name = item.substr(0, colon);
        if (colon != std::string::npos)
            table.columns = ColumnsOf(db, table.name, item.substr(colon + 1));
        if (!table.name.empty())
            watch.tables.push_back(std::move(table));
        from = to + 1;
    }
    if (fullSpec != watch.spec || !watch.set)
        ++watch.epoch;
    watch.spec = fullSpec;
    watch.set = true;
    watch.columnsStale = false;
}

void WatchedWrites(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto* watch = static_cast<WriteWatch*>(sqlite3_user_data(context));
    if (!watch->hooked) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    unsigned version = 0;
    if (!FileVersion(db, version)) {
        sqlite3_result_null(context); // other connections' commits cannot be seen: no stamps
        return;
    }
    // The statement reads: its transaction has seen every commit before it.
    SeeVersion(*watch, version);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const std::string spec = text ? text : "";
    if (!watch->set || spec != watch->spec || watch->columnsStale)
        SetWatch(db, *watch, spec);
    if (CompareCounter(db, *watch))
        SetWatch(db, *watch, spec);
    const std::string answer = std::to_string(watch->serial) + "." + std::to_string(watch->epoch) + "." +
                               std::to_string(watch->others) + "." + std::to_string(watch->count);
    sqlite3_result_text(context, answer.c_str(), static_cast<int>(answer.size()), SQLITE_TRANSIENT);
}

// The counter row's value as the connection last knew it (read at the last commit of another
// connection it saw, with its own writes of the row since), or NULL when it cannot tell (no counter
// row or one of its triggers missing, a rollback, a change of the schema, another connection's commit
// not compared yet). Asked in the statement that asked vq_watched_writes, after it: the value is then
// that of the version it has just compared.
void WatchedCounter(sqlite3_context* context, int, sqlite3_value**) {
    auto* watch = static_cast<WriteWatch*>(sqlite3_user_data(context));
    if (!watch->hooked || !watch->set || !watch->counterKnown || watch->othersPending) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(context, watch->counter);
}

// A rolled-back transaction takes back rows a reader may have counted as written: the epoch changes,
// so that whoever read the count reads the tables again.
void OnRollback(void* context) {
    auto* watch = static_cast<WriteWatch*>(context);
    ++watch->epoch;
    watch->counterKnown = false; // its own writes of the counter row are taken back too
}

// The connection's own commit is about to add one to the pager's version (the write lock is held:
// no other connection commits in between). A version that moved before it was another
// connection's commit; a commit that then fails leaves the version short of the one expected,
// which is taken for another's.
int OnCommit(void* context) {
    auto* watch = static_cast<WriteWatch*>(context);
    unsigned version = 0;
    if (FileVersion(watch->db, version)) {
        SeeVersion(*watch, version);
        watch->expectedVersion = version + 1;
    } else {
        watch->versionKnown = false;
    }
    return 0;
}

// What a statement does, seen as it is prepared (SQLite has no hook that runs as it is undone or
// as the schema changes): a rollback to a savepoint takes back rows counted, and a change of the
// schema (a table dropped, altered or made) may take rows away without a row written or move the
// columns: the epoch changes before either happens.
int OnStatementPrepared(void* context, int action, const char* operation, const char*, const char*,
                        const char*) {
    auto* watch = static_cast<WriteWatch*>(context);
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_TRANSACTION:
    case SQLITE_PRAGMA:
    case SQLITE_RECURSIVE:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_ANALYZE:
    case SQLITE_REINDEX:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
        return SQLITE_OK;
    case SQLITE_SAVEPOINT:
        if (!operation || strcasecmp(operation, "ROLLBACK") != 0)
            return SQLITE_OK;
        break;
    default:
        break;
    }
    ++watch->epoch;
    watch->columnsStale = true;
    watch->counterKnown = false;
    return SQLITE_OK;
}

void Forget(void* watch) {
    delete static_cast<WriteWatch*>(watch);
}

} // namespace

int InstallSqliteWriteWatch(sqlite3* db) {
    auto* watch = new WriteWatch;
    watch->db = db;
    watch->serial = ++g_serials;
    watch->hooked = g_watchOn.load();
    // Not deterministic: the same arguments answer anew at every call.
    const int rc = sqlite3_create_function_v2(db, "vq_watched_writes", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                              watch, WatchedWrites, nullptr, nullptr, Forget);
    if (rc != SQLITE_OK)
        return rc; // sqlite3_create_function_v2 has called Forget
    const int counterRc = sqlite3_create_function_v2(db, "vq_watched_counter", 0,
                                                     SQLITE_UTF8 | SQLITE_DIRECTONLY, watch, WatchedCounter,
                                                     nullptr, nullptr, nullptr);
    if (counterRc != SQLITE_OK)
        return counterRc;
    if (watch->hooked) {
        sqlite3_preupdate_hook(db, OnRowWritten, watch);
        sqlite3_rollback_hook(db, OnRollback, watch);
        sqlite3_commit_hook(db, OnCommit, watch);
        sqlite3_set_authorizer(db, OnStatementPrepared, watch);
    }
    return SQLITE_OK;
}

void SetSqliteWriteWatch(bool on) {
    g_watchOn = on;
}

} // namespace vq::db

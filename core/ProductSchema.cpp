#include "core/ProductSchema.h"

#include "core/ComError.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The first column of the first row as a number; -1 when the statement fails (nothing is shown:
// the answers only choose the faster road).
long CountOf(const _ConnectionPtr& connection, const char* sql) {
    try {
        _RecordsetPtr rs = connection->Execute(sql, nullptr, adCmdText);
        const long count = rs->IsEOF() ? 0 : std::atol(VariantToString(rs->GetCollect(0L)));
        rs->Close();
        return count;
    } catch (_com_error&) {
        return -1;
    }
}

// 1 when the database has all of a part of the schema, 0 when not, -1 when that cannot be read.
int Has(long count, long expected) {
    return count < 0 ? -1 : count == expected ? 1 : 0;
}

int StampsState(const _ConnectionPtr& connection) {
    // PostgreSQL: the stamp's table, its guard and all its triggers (a database made before them, or whose
    // triggers were dropped, stamps nothing); each trigger must fire in every session (enabled
    // ALWAYS: a disabled one, or one left to origin sessions, misses writes), and the functions of
    // this version's stamps be there (an earlier version's could be switched off by any client).
    switch (connection->GetEngine()) {
    case vq::db::Engine::SQLite:
        // Each connection of this process counts its own writes, and the database's data version
        // shows every other connection's commit; whether that commit wrote the rows of a task or of
        // its order, their counts (without them, every commit of another connection counts as such
        // a write).
        return Has(CountOf(connection, kSqliteTaskWritesObjects), kSqliteTaskWritesObjectCount);
    case vq::db::Engine::PostgreSQL:
        return Has(
            CountOf(connection,
                    "SELECT CASE WHEN pg_catalog.to_regclass('ecotaskstamp') IS NULL THEN 0 ELSE 1 END "
                    "OPERATOR(pg_catalog.+) (SELECT pg_catalog.count(*) FROM pg_catalog.pg_trigger AS t WHERE "
                    "pg_catalog.starts_with(t.tgname::pg_catalog.text, 'tr_ecostamp_') AND t.tgenabled "
                    "OPERATOR(pg_catalog.=) 'A' AND " VQ_WATCHED_OR_STAMPS("t.tgrelid") ") OPERATOR(pg_catalog.+) (SELECT "
                    "CASE WHEN pg_catalog.bool_and(fn IS NOT NULL) THEN 1 ELSE 0 END FROM " VQ_STAMP_FUNCTIONS
                    ")"),
            15);
    default:
        return 0;
    }
}

int WaitingState(const _ConnectionPtr& connection) {
    switch (connection->GetEngine()) {
    case vq::db::Engine::SQLite:
        return Has(CountOf(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                       "('IX_TeamWorkAudit_Waiting', 'IX_TeamWorkGroupAudit_Waiting')"),
                   2);
    case vq::db::Engine::PostgreSQL:
        return Has(CountOf(connection, "SELECT pg_catalog.count(*) FROM pg_catalog.pg_class AS c WHERE c.relkind "
                                       "OPERATOR(pg_catalog.=) 'i' AND (c.relname OPERATOR(pg_catalog.=) "
                                       "'ix_teamworkaudit_waiting' OR c.relname OPERATOR(pg_catalog.=) "
                                       "'ix_teamworkgroupaudit_waiting')"),
                   2);
    default:
        return 0;
    }
}

// PostgreSQL: the functions that fold case as the client does (vq_fold_case) and that number
// integer keys (vq_key_sequence), and every integer key numbered by its sequence; 1 when all are
// there. A database made before them lacks the functions, or has keys that a row inserted without
// one leaves empty.
int KeysAndFoldingState(const _ConnectionPtr& connection) {
    if (connection->GetEngine() != vq::db::Engine::PostgreSQL)
        return 1;
    return Has(
        CountOf(connection,
                "SELECT (SELECT pg_catalog.count(DISTINCT p.proname) FROM pg_catalog.pg_proc AS p WHERE "
                "(p.proname OPERATOR(pg_catalog.=) 'vq_fold_case' OR p.proname OPERATOR(pg_catalog.=) 'vq_key_sequence')) "
                "OPERATOR(pg_catalog.*) 1000 OPERATOR(pg_catalog.+) (SELECT pg_catalog.count(*) FROM "
                "pg_catalog.pg_index AS i JOIN pg_catalog.pg_class AS c ON c.oid OPERATOR(pg_catalog.=) i.indrelid "
                "JOIN pg_catalog.pg_attribute AS a ON a.attrelid OPERATOR(pg_catalog.=) i.indrelid AND a.attnum "
                "OPERATOR(pg_catalog.=) i.indkey[0] LEFT JOIN pg_catalog.pg_attrdef AS d ON d.adrelid "
                "OPERATOR(pg_catalog.=) a.attrelid AND d.adnum OPERATOR(pg_catalog.=) a.attnum WHERE i.indisprimary "
                "AND i.indnatts OPERATOR(pg_catalog.=) 1 AND (a.atttypid OPERATOR(pg_catalog.=) "
                "'pg_catalog.int4'::pg_catalog.regtype::pg_catalog.oid OR a.atttypid OPERATOR(pg_catalog.=) "
                "'pg_catalog.int8'::pg_catalog.regtype::pg_catalog.oid) "
                "AND c.relkind OPERATOR(pg_catalog.=) 'r' AND c.relnamespace OPERATOR(pg_catalog.=) "
                "pg_catalog.current_schema()::pg_catalog.regnamespace::pg_catalog.oid AND NOT "
                "pg_catalog.starts_with(COALESCE(pg_catalog.pg_get_expr(d.adbin, d.adrelid), ''), 'nextval('))"),
        2000);
}

} // namespace

bool WaitingStepsIndexed(const _ConnectionPtr& connection) {
    return WaitingState(connection) > 0;
}

void SayWhenProductSchemaIsOld(const _ConnectionPtr& connection) {
    static bool said = false;
    if (said || !connection)
        return;
    const vq::db::Engine engine = connection->GetEngine();
    if (engine != vq::db::Engine::SQLite && engine != vq::db::Engine::PostgreSQL)
        return;
    const int stamps = StampsState(connection);
    const int waiting = stamps < 0 ? -1 : WaitingState(connection);
    const int keys = waiting < 0 ? -1 : KeysAndFoldingState(connection);
    if (stamps < 0 || waiting < 0 || keys < 0 || (stamps > 0 && waiting > 0 && keys > 0))
        return;
    said = true;
    std::fprintf(stderr,
                 "vqdesigntask: the product database was made by an earlier version and lacks parts of "
                 "this version's schema (the stamps of change-task writes, the indexes of waiting review "
                 "steps, on PostgreSQL the sequences that number new keys and the function that folds "
                 "case as the client does): reviews of change tasks read more than they need, and on "
                 "PostgreSQL two clients adding rows at once may take the same key. Bring it to this "
                 "version's schema with scripts/upgrade-database (the database file on SQLite, a "
                 "connection string on PostgreSQL); no stored row is changed.\n");
}

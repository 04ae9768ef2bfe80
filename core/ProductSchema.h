// What a product database has of the schema's speed-ups for change tasks: the stamps of the writes
// that decide their review levels (on PostgreSQL table ECOTaskStamp and the triggers that write it;
// on SQLite the counts of every connection's writes of them per task and per order, ECOTaskWrites,
// and their triggers) and the
// indexes of the review steps waiting for the other documents of a change task. A database made by
// an earlier version lacks them: change-task decisions then ask the tables, which is right but
// slower, until scripts/upgrade-database adds them (with, on PostgreSQL, the sequences that number
// new keys and the function that folds case as the client does).
#pragma once

#include "platform/db/Ado.h"

// PostgreSQL: the functions of the stamps that their triggers and a reader call, as a list for a
// FROM clause of one column, fn, each function's oid or NULL where it is missing. A database with
// the stamps of an earlier version, which a client could switch off or hand its triggers to, lacks
// the newer ones (the guard that keeps the stamps from being emptied).
#define VQ_STAMP_FUNCTIONS                                                                                   \
    "(VALUES (pg_catalog.to_regprocedure('vq_eco_stamped(text)')), "                                         \
    "(pg_catalog.to_regprocedure('vq_eco_stamp_keys(text,text[])')), "                                       \
    "(pg_catalog.to_regprocedure('vq_eco_stamp_seal(text)')), "                                              \
    "(pg_catalog.to_regprocedure('vq_eco_stamp_read(text)')), "                                              \
    "(pg_catalog.to_regprocedure('vq_eco_stamp_guard()'))) AS stamp_function(fn)"

// PostgreSQL: whether `oid` is one of the tables the stamps watch or the stamps' own table, without
// square brackets (the dialect's translation takes a bracket for the quote of a name).
#define VQ_WATCHED_OR_STAMPS(oid)                                                                            \
    "(" oid " OPERATOR(pg_catalog.=) (SELECT pg_catalog.to_regclass('ecoauditlevel')::pg_catalog.oid) OR "   \
    oid " OPERATOR(pg_catalog.=) (SELECT pg_catalog.to_regclass('teamworkresult')::pg_catalog.oid) OR " oid  \
    " OPERATOR(pg_catalog.=) (SELECT pg_catalog.to_regclass('ecomodifypart')::pg_catalog.oid) OR " oid       \
    " OPERATOR(pg_catalog.=) (SELECT pg_catalog.to_regclass('ecotaskstamp')::pg_catalog.oid))"

// SQLite: the count per change task and per change order of every connection's writes of the rows
// deciding a change task (schema/sqlite/product.sql): how many of its table and its triggers are
// there, each trigger writing that table, and how many there are when all are. A database without
// them (made by an earlier version) shows another connection's commit, but not whether it wrote
// those rows.
constexpr const char* kSqliteTaskWritesObjects =
    "SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'ECOTaskWrites') OR (type = "
    "'trigger' AND name IN ('TR_ECOWatch_LevelInsert', 'TR_ECOWatch_LevelDelete', 'TR_ECOWatch_LevelUpdate', "
    "'TR_ECOWatch_ResultInsert', 'TR_ECOWatch_ResultDelete', 'TR_ECOWatch_ResultUpdate', "
    "'TR_ECOWatch_PartInsert', 'TR_ECOWatch_PartDelete', 'TR_ECOWatch_PartUpdate') AND instr(sql, "
    "'ECOTaskWrites') > 0)";
constexpr long kSqliteTaskWritesObjectCount = 10;

// Whether both indexes of the waiting steps are there.
bool WaitingStepsIndexed(const _ConnectionPtr& connection);

// Says once per process on standard error, naming scripts/upgrade-database, when the product
// database just opened lacks either, or (PostgreSQL) the key sequences or the case-folding
// function; asks no more once it has said so. Quiet on engines the schema
// is not made for (a SQL Server or Oracle database) and when the question cannot be read.
void SayWhenProductSchemaIsOld(const _ConnectionPtr& connection);

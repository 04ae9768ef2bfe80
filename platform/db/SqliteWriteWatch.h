// Counts, per SQLite connection of this process, the rows the connection itself writes to the
// tables a reader names, without a trigger: a hook of the connection sees every row inserted,
// updated or deleted, at the cost of a function call. It also sees, through the database file's
// version as the connection's pager counts it, whenever another connection has committed; and,
// where the database has a row that triggers on the watched rows count every connection's writes
// in, whether that commit wrote them: only then does it count. A reader tells with one cheap
// statement whether anybody wrote those tables since it last looked.
//
// SQL, on every SQLite connection the process opens:
//   SELECT vq_watched_writes(tables) FROM sqlite_master LIMIT 1
// (the statement must read a table: that begins its read of the database, which sees the commits of
// other connections before the function counts them)
// `tables` names the watched tables, ";" between them, each optionally followed by ":" and the
// columns whose change counts (an update that changes none of them is not counted; without columns
// every row written counts): "ECOAuditLevel;TeamWorkResult:FileID,WorkID"; optionally followed by
// "|", the counter's table (one row of one integer column, which the triggers add one to) and, after
// ":", the names of its triggers, "," between them: "...|Counts:TR_A,TR_B". The answer is the text
// "serial.epoch.others.count": the connection's own serial number in the process; an epoch that
// changes whenever the watch is set anew, a transaction or a savepoint is rolled back (rows counted
// are taken back) or the connection changes the schema (a dropped table takes its rows without a
// row written); the commits of other connections seen that wrote the watched rows (with a counter,
// those after which it moved; without one, or while its row or one of its triggers, each naming the
// counter's table, is missing, every commit of another connection: the reader cannot tell which
// tables it wrote); and the rows counted since the connection opened. The counter is read once
// after each commit of another connection that the connection sees, never else. Before the first call the connection counts
// every row it writes, whatever the table. NULL on a connection opened while the watch was off
// (SetSqliteWriteWatch), or whose file cannot tell its version: nothing can be told there.
//
//   SELECT vq_watched_writes(tables), vq_watched_counter() FROM sqlite_master LIMIT 1
// also gives the counter row's value as the connection knows it after that answer (the other
// connections' commits just compared, its own writes of the row since), so that a reader that keeps
// it can tell by how much the row moved between two answers; NULL when the connection cannot tell
// (no counter named, its row or a trigger missing, a rollback or a change of the schema since).
#pragma once

struct sqlite3;

namespace vq::db {

// Installs the watch on a connection as it opens (called by the connection's set-up).
int InstallSqliteWriteWatch(sqlite3* db);

// Whether connections opened from now on get the watch (on by default). Benchmarks turn it off to
// measure writes without it.
void SetSqliteWriteWatch(bool on);

} // namespace vq::db

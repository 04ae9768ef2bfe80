// The connection, recordset and command objects on the SQLite product database.
#include "platform/db/Ado.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <langinfo.h>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace db_connection_test {

namespace {

class DbConnectionTest : public ::testing::Test {
protected:
    vqtest::DbWorkspace ws;
};

TEST_F(DbConnectionTest, TextRoundTripsAsUtf8) {
    _ConnectionPtr conn = ws.Connect();
    conn->Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhang', '张三')");
    _RecordsetPtr rs;
    rs.CreateInstance();
    rs->Open("SELECT UserName, count(*) FROM UserInformation WHERE UserLogName='ZHANG' GROUP BY UserName",
             conn, adOpenStatic, adLockReadOnly, adCmdText);
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetCollect("username").ToString(), "张三");
    EXPECT_EQ(rs->GetCollect(1L).ToLong(), 1);
}

TEST_F(DbConnectionTest, SqliteDatabasesUseWriteAheadLogging) {
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "the product database is on a PostgreSQL server";
    _ConnectionPtr conn = ws.Connect();
    EXPECT_EQ(conn->GetEngine(), vq::db::Engine::SQLite);
    EXPECT_EQ(conn->Execute("PRAGMA journal_mode")->GetCollect(0L).ToString().CompareNoCase("wal"), 0);
    // A second connection sees what the first committed while the first stays open.
    conn->Execute("INSERT INTO GroupInformation (GroupName) VALUES ('g1')");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM GroupInformation"), "1");
    // A transaction holds the write lock from its start, before it reads: no other client writes
    // between its reads and its writes.
    conn->BeginTrans();
    EXPECT_FALSE(ws.WritesAtOnce("INSERT INTO GroupInformation (GroupName) VALUES ('g2')"));
    conn->RollbackTrans();
    EXPECT_TRUE(ws.WritesAtOnce("INSERT INTO GroupInformation (GroupName) VALUES ('g2')"));
}

// A commit the database refuses (here a deferred foreign key) ends the transaction: nothing of it
// stays, its locks are gone, the reports kept for its end run before the error reaches the
// caller, and the connection goes on without a rollback of the caller's.
TEST_F(DbConnectionTest, ARefusedCommitEndsTheTransaction) {
    _ConnectionPtr conn = ws.Connect();
    if (conn->GetEngine() == vq::db::Engine::SQLite)
        conn->Execute("PRAGMA foreign_keys=ON");
    conn->Execute("CREATE TABLE VqParent (Id INTEGER PRIMARY KEY)");
    conn->Execute(
        "CREATE TABLE VqChild (ParentId INTEGER REFERENCES VqParent (Id) DEFERRABLE INITIALLY DEFERRED)");
    std::vector<std::string> order;
    conn->BeginTrans();
    conn->Execute("INSERT INTO GroupInformation (GroupName) VALUES ('kept')");
    conn->Execute("INSERT INTO VqChild (ParentId) VALUES (7)");
    conn->AfterTransaction([&] { order.push_back("kept report"); });
    EXPECT_TRUE(order.empty());
    try {
        conn->CommitTrans();
        ADD_FAILURE() << "the commit was not refused";
    } catch (const _com_error& e) {
        order.push_back("error");
        CString refused = e.Description();
        refused.MakeLower();
        EXPECT_NE(refused.Find("foreign key"), -1) << refused.str();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"kept report", "error"}));
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_TRUE(ws.WritesAtOnce("INSERT INTO GroupInformation (GroupName) VALUES ('other client')"));
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM GroupInformation WHERE GroupName='kept'"), "0");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM VqChild"), "0");
    // Statements commit on their own again; a new transaction can begin.
    conn->Execute("INSERT INTO VqParent (Id) VALUES (7)");
    conn->BeginTrans();
    conn->Execute("INSERT INTO VqChild (ParentId) VALUES (7)");
    conn->CommitTrans();
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM VqChild"), "1");
    EXPECT_THROW(conn->RollbackTrans(), _com_error) << "no transaction is left open";
}

// A connection opened again in place that cannot be opened (its database gone, its server away)
// fails every use as a lost connection does (SQLSTATE 08003), the connection itself, its
// recordsets and commands alike, until it is opened again; one closed by its program does not.
TEST_F(DbConnectionTest, AConnectionThatCannotBeOpenedAgainStaysLost) {
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "the database file is moved away";
    _ConnectionPtr conn = ws.Connect();
    conn->Execute("INSERT INTO GroupInformation (GroupName) VALUES ('g1')");
    const std::string file = ws.ProductDatabasePath().str();
    ASSERT_EQ(std::rename(file.c_str(), (file + ".away").c_str()), 0);
    EXPECT_THROW(conn->Reopen(), _com_error);
    ASSERT_EQ(std::rename((file + ".away").c_str(), file.c_str()), 0);
    EXPECT_TRUE(conn->IsLost());
    EXPECT_EQ(conn->GetState(), adStateClosed);
    auto stateOf = [](auto use) {
        try {
            use();
        } catch (const _com_error& e) {
            return e.Source();
        }
        return CString("no error");
    };
    EXPECT_EQ(stateOf([&] { conn->Execute("SELECT 1"); }), "08003");
    EXPECT_EQ(stateOf([&] { conn->BeginTrans(); }), "08003");
    EXPECT_EQ(stateOf([&] {
                  _RecordsetPtr rs;
                  rs.CreateInstance();
                  rs->Open("SELECT 1", conn, adOpenStatic, adLockReadOnly, adCmdText);
              }),
              "08003");
    EXPECT_EQ(stateOf([&] {
                  _CommandPtr cmd;
                  cmd.CreateInstance();
                  cmd->PutActiveConnection(conn);
                  cmd->PutCommandText("SELECT 1");
                  cmd->Execute(nullptr, nullptr, adCmdText);
              }),
              "08003");
    conn->Reopen();
    EXPECT_FALSE(conn->IsLost());
    EXPECT_EQ(conn->Execute("SELECT count(*) FROM GroupInformation")->GetCollect(0L).ToLong(), 1);
    conn->Close();
    EXPECT_FALSE(conn->IsLost());
    EXPECT_EQ(stateOf([&] { conn->Execute("SELECT 1"); }), "");
}

// --- Text whatever the locale of the process --------------------------------------------------

// The process in the locale zh_CN.GB18030 (LC_ALL, in the environment and set) while the object
// lives. When the system lacks it, it is taken from the folder that LOCPATH names or else made
// there with localedef; Reason() says why the process could not take it.
class Gb18030Locale {
public:
    explicit Gb18030Locale(const std::string& folder) {
        const char* all = std::getenv("LC_ALL");
        const char* path = std::getenv("LOCPATH");
        m_oldAll = all ? std::optional<std::string>(all) : std::nullopt;
        m_oldPath = path ? std::optional<std::string>(path) : std::nullopt;
        m_oldLocale = std::setlocale(LC_ALL, nullptr);
        setenv("LC_ALL", kName, 1);
        if (!std::setlocale(LC_ALL, kName) && !(path && *path)) {
            const std::string command =
                "localedef -i zh_CN -f GB18030 '" + folder + "/" + kName + "' >/dev/null 2>&1";
            [[maybe_unused]] const int status = std::system(command.c_str());
            setenv("LOCPATH", folder.c_str(), 1);
            std::setlocale(LC_ALL, kName);
        }
        const char* codeset = nl_langinfo(CODESET);
        if (std::string(codeset ? codeset : "") != "GB18030")
            m_reason =
                std::string("the locale ") + kName + " is not installed and localedef could not make it";
    }
    ~Gb18030Locale() {
        Restore("LC_ALL", m_oldAll);
        Restore("LOCPATH", m_oldPath);
        std::setlocale(LC_ALL, m_oldLocale.c_str());
    }
    const std::string& Reason() const { return m_reason; }

private:
    static constexpr const char* kName = "zh_CN.GB18030";
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> m_oldAll, m_oldPath;
    std::string m_oldLocale;
    std::string m_reason;
};

CString Show(const _ConnectionPtr& conn, const char* setting) {
    return conn->Execute(CString("SHOW ") + setting)->GetCollect(0L).ToString();
}

// A process in zh_CN.GB18030 writes and reads Chinese text as UTF-8: in a statement's text, beside
// quotes and parameter markers that a reader of GB18030 would take for the second byte of a
// character, and as bound values. On PostgreSQL the session is UTF-8 from its start, and again
// after the server ended it and the connection was opened anew; statements the connection text or
// the data source set to run at the start still run, and the session searches the product's schema
// whatever search path they set.
TEST_F(DbConnectionTest, ChineseTextRoundTripsInAGb18030Locale) {
    Gb18030Locale locale(ws.Root().str());
    if (!locale.Reason().empty())
        GTEST_SKIP() << locale.Reason();
    const auto writeAndRead = [&](const _ConnectionPtr& conn, const CString& login) {
        conn->Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('" + login + "', '评审')");
        _CommandPtr cmd;
        cmd.CreateInstance();
        cmd->PutActiveConnection(conn);
        cmd->PutCommandText("UPDATE UserInformation SET UserName = '该评审' || ? WHERE UserLogName = ?");
        cmd->GetParameters()->Append(
            cmd->CreateParameter("", adVarChar, adParamInput, 50, _variant_t("任务")));
        cmd->GetParameters()->Append(
            cmd->CreateParameter("", adVarChar, adParamInput, 50, _variant_t(login)));
        cmd->Execute(nullptr, nullptr, adCmdText);
        _RecordsetPtr rs =
            conn->Execute("SELECT UserName FROM UserInformation WHERE UserLogName = '" + login + "'");
        EXPECT_FALSE(rs->IsEOF());
        return rs->IsEOF() ? CString() : rs->GetCollect(0L).ToString();
    };
    _ConnectionPtr conn = ws.Connect();
    EXPECT_EQ(writeAndRead(conn, "张三"), "该评审任务");
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        return;
    EXPECT_EQ(Show(conn, "client_encoding"), "UTF8");
    ws.EndSession(conn);
    conn->Reopen();
    EXPECT_EQ(Show(conn, "client_encoding"), "UTF8");
    EXPECT_EQ(Show(conn, "search_path"), "public, pg_temp");
    EXPECT_EQ(writeAndRead(conn, "李四"), "该评审任务");

    _ConnectionPtr given;
    given.CreateInstance();
    given->Open("DSN=vqdetail;UID=sa;PWD=;ConnSettings={SET application_name TO 'vq given'}");
    EXPECT_EQ(Show(given, "application_name"), "vq given");
    EXPECT_EQ(Show(given, "client_encoding"), "UTF8");
    given->Close();
    // A data source of another name: the driver manager keeps what it read of one it has opened.
    const CString odbcIni(std::getenv("ODBCINI"));
    const std::string dsn = ws.ReadFile(odbcIni);
    std::string source = dsn.substr(dsn.find('\n'));
    ws.WriteFile(odbcIni,
                 dsn + "[vqsource]" + source +
                     "ConnSettings=SET+application_name+TO+%27vq+source%27%3BSET+search_path+%3D+%22%24user%22\n");
    _ConnectionPtr sourced;
    sourced.CreateInstance();
    sourced->Open("DSN=vqsource;UID=sa;PWD=");
    ws.WriteFile(odbcIni, dsn);
    EXPECT_EQ(Show(sourced, "application_name"), "vq source");
    EXPECT_EQ(Show(sourced, "client_encoding"), "UTF8");
    EXPECT_EQ(Show(sourced, "search_path"), "public, pg_temp") << "the data source's own";
    EXPECT_EQ(writeAndRead(sourced, "王五"), "该评审任务");
}

// POSIX record locks belong to the process: opening a connection looks at its database file
// through SQLite alone, so the locks the process's other connections hold on that file stay (a
// descriptor closed beside SQLite would drop them all, and another process could then checkpoint
// a commit out of the write-ahead log). Counted in /proc/locks, with a transaction that has
// written holding its locks on the file.
TEST_F(DbConnectionTest, OpeningAConnectionKeepsTheLocksOtherConnectionsHoldOnTheFile) {
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "a file of SQLite";
    // The record locks of this process on the file: their kind and bytes (a lock to the end of
    // the file as the largest offset).
    struct Lock {
        std::string kind;
        unsigned long long first = 0;
        unsigned long long last = 0;
    };
    const auto locksOn = [](const CString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        char file[64];
        std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        std::ifstream locks("/proc/locks");
        std::vector<Lock> held;
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string id, type, advisory, kind, owner, device, first, last;
            fields >> id >> type >> advisory >> kind >> owner >> device >> first >> last;
            if (type == "POSIX" && owner == std::to_string(::getpid()) && device == file)
                held.push_back({kind, std::stoull(first), last == "EOF" ? ULLONG_MAX : std::stoull(last)});
        }
        return held;
    };
    // A lock the opening leaves beside them for a moment is not what is looked for: one it took
    // away is (the lines of one process's adjacent locks may merge, so a lock counts as kept
    // where a lock of its kind, or a write lock, still covers its bytes).
    const auto kept = [](const std::vector<Lock>& now, const Lock& lock) {
        return std::any_of(now.begin(), now.end(), [&](const Lock& other) {
            return other.first <= lock.first && other.last >= lock.last &&
                   (other.kind == lock.kind || other.kind == "WRITE");
        });
    };
    const CString product = ws.ProductDatabasePath();
    const CString config = ws.ConfigDatabasePath();
    const struct {
        const char* road;
        CString file;
        std::function<void()> open;
    } roads[] = {
        {"the product database", product, [&] { ws.Connect()->Close(); }},
        {"the product database, which must hold a table", product,
         [&] {
             _ConnectionPtr c;
             c.CreateInstance();
             c->SetRequiredTable("UserInformation");
             c->Open(ws.ConnectionText());
             c->Close();
         }},
        {"the configuration database", config,
         [&] {
             _ConnectionPtr c;
             c.CreateInstance();
             c->Open("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + config + ";UID=sa;PWD=");
             c->Close();
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(road.file.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE; CREATE TABLE VqHeld (x)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const std::vector<Lock> held = locksOn(road.file);
        EXPECT_FALSE(held.empty());
        road.open();
        const std::vector<Lock> now = locksOn(road.file);
        for (const Lock& lock : held)
            EXPECT_TRUE(kept(now, lock)) << lock.kind << " lock of bytes " << lock.first << "-" << lock.last;
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
}

// Each SQLite connection counts the rows it writes to the tables a reader names (an update only when
// it changes a named column); a rollback, also to a savepoint, changes the epoch; a connection
// opened without the watch answers NULL.
TEST_F(DbConnectionTest, SqliteConnectionsCountTheirOwnWritesToWatchedTables) {
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "the watch is SQLite's";
    _ConnectionPtr conn = ws.Connect();
    const auto watched = [&conn] {
        const std::string answer =
            conn->Execute("SELECT vq_watched_writes('ECOModifyPart:PartCode,Other3;ECOAuditLevel') FROM "
                          "sqlite_master LIMIT 1")
                ->GetCollect(0L)
                .ToString()
                .str();
        const std::size_t dot = answer.rfind('.');
        return std::pair{answer.substr(0, dot), std::stol(answer.substr(dot + 1))};
    };
    const auto [epoch, count] = watched();
    conn->Execute(
        "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('A', 'P1', '0'), ('A', 'P2', '0')");
    conn->Execute("UPDATE ECOModifyPart SET Result = 'x'");                       // no named column changes
    conn->Execute("UPDATE ECOModifyPart SET Other3 = '0' WHERE PartCode = 'P1'"); // the same value
    conn->Execute("INSERT INTO GroupInformation (GroupName) VALUES ('g1')");      // not watched
    EXPECT_EQ(watched(), std::pair(epoch, count + 2));
    conn->Execute("UPDATE ECOModifyPart SET Other3 = '1' WHERE PartCode = 'P1'");
    conn->Execute("UPDATE ECOModifyPart SET PartCode = 'p2' WHERE PartCode = 'P2'"); // case counts
    conn->Execute("DELETE FROM ECOModifyPart"); // every row, each counted
    conn->Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID) VALUES ('T', 'F')");
    conn->Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = CurrentAuditLevel"); // every row counts
    EXPECT_EQ(watched(), std::pair(epoch, count + 2 + 2 + 2 + 1 + 1));
    // Another connection's commit is not counted as this one's rows, but changes the answer; so do
    // an own change of the schema that may take rows or move columns, not an index.
    ws.Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID) VALUES ('T', 'G')");
    const auto seen = watched();
    EXPECT_NE(seen.first, epoch);
    EXPECT_EQ(seen.second, count + 8);
    EXPECT_EQ(watched(), seen);
    conn->Execute("CREATE INDEX IX_Watch_Test ON ECOModifyPart (Result)");
    EXPECT_EQ(watched(), seen);
    conn->Execute("CREATE TABLE WatchTest (a)");
    EXPECT_NE(watched().first, seen.first);

    for (const char* undo : {"ROLLBACK", "ROLLBACK TO s"}) {
        const auto before = watched();
        conn->Execute("BEGIN");
        conn->Execute("SAVEPOINT s");
        conn->Execute("DELETE FROM ECOAuditLevel");
        conn->Execute(undo);
        if (std::string(undo) != "ROLLBACK")
            conn->Execute("COMMIT");
        const auto after = watched();
        EXPECT_NE(after.first, before.first) << undo;
        EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ECOAuditLevel"), "2") << undo;
    }

    // The counter row, as the connection knows it after each answer: other connections' commits and
    // its own writes of the row (through the triggers) alike; none without a counter named.
    ws.Execute("CREATE TABLE WatchCounter (Writes INTEGER DEFAULT 0); INSERT INTO WatchCounter (Writes) "
               "VALUES (0); CREATE TRIGGER TR_Watch_LevelInsert AFTER INSERT ON ECOAuditLevel BEGIN UPDATE "
               "WatchCounter SET Writes = Writes + 1; END; CREATE TRIGGER TR_Watch_PartInsert AFTER INSERT ON "
               "ECOModifyPart BEGIN UPDATE WatchCounter SET Writes = Writes + 4294967296; END");
    EXPECT_TRUE(conn->Execute("SELECT vq_watched_counter()")->GetCollect(0L).IsNull());
    const auto counterOf = [&conn](const std::string& triggers) {
        const _variant_t value =
            conn->Execute(CString("SELECT vq_watched_writes('ECOAuditLevel;ECOModifyPart|"
                                  "WatchCounter:" +
                                  triggers + "'), vq_watched_counter() FROM sqlite_master LIMIT 1"))
                ->GetCollect(1L);
        return value.IsNull() ? std::string("NULL") : value.ToString().str();
    };
    const auto counter = [&counterOf] { return counterOf("TR_Watch_LevelInsert,TR_Watch_PartInsert"); };
    const long long start = std::stoll(counter());
    ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('B', 'P1', '0')");
    EXPECT_EQ(counter(), std::to_string(start + 4294967296LL)) << "a part counts 2^32";
    conn->Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID) VALUES ('T', 'H')");
    EXPECT_EQ(counter(), std::to_string(start + 4294967296LL + 1));
    conn->Execute("BEGIN");
    conn->Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID) VALUES ('T', 'I')");
    conn->Execute("ROLLBACK");
    EXPECT_EQ(counter(), "NULL") << "a rollback took back what it knew";

    // The counter's triggers are looked for again whenever the schema changed: one dropped by
    // another connection leaves the counter unknown, also after an unrelated change of the schema,
    // until it is there again; and a watch that names another trigger looks for it at once.
    const CString partInsert =
        ws.QueryText("SELECT sql FROM sqlite_master WHERE name = 'TR_Watch_PartInsert'");
    ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('B', 'P2', '0')");
    EXPECT_NE(counter(), "NULL");
    ws.Execute("DROP TRIGGER TR_Watch_PartInsert");
    EXPECT_EQ(counter(), "NULL") << "a trigger of the counter dropped";
    ws.Execute("CREATE INDEX IX_Watch_Other ON ECOModifyPart (PartName)");
    EXPECT_EQ(counter(), "NULL") << "still without it";
    ws.Execute(partInsert);
    EXPECT_NE(counter(), "NULL") << "the trigger there again";
    EXPECT_EQ(counterOf("TR_Watch_LevelInsert,TR_Watch_NotThere"), "NULL") << "a trigger nobody made";
    EXPECT_NE(counter(), "NULL");

    _ConnectionPtr plain = ws.ConnectWithoutWriteWatch();
    EXPECT_TRUE(plain->Execute("SELECT vq_watched_writes('ECOAuditLevel')")->GetCollect(0L).IsNull());
    EXPECT_TRUE(plain->Execute("SELECT vq_watched_counter()")->GetCollect(0L).IsNull());
}

// A lock asked with the next statement (PostgreSQL: in that statement's round trip) is held before
// the statement runs and until the transaction ends; the statement gives its own result, a prepared
// one as well, and it is the statement that fails when the lock cannot be had. A transaction that
// ends before any statement has taken no lock.
TEST_F(DbConnectionTest, ALockAskedWithTheNextStatementHoldsFromThatStatementOn) {
    _ConnectionPtr conn = ws.Connect();
    _ConnectionPtr other = ws.Connect();
    conn->Execute("INSERT INTO GroupInformation (GroupName) VALUES ('g1'), ('g2')");
    const auto lockedByOther = [&] {
        other->SetLockWait(100);
        other->BeginTrans();
        bool locked = false;
        try {
            other->LockUntilTransactionEnds("GROUPS");
        } catch (const _com_error&) {
            locked = true;
        }
        other->RollbackTrans();
        return locked;
    };
    const bool server = conn->GetEngine() == vq::db::Engine::PostgreSQL;
    const auto quietly = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const _com_error& e) {
            ADD_FAILURE() << e.Description().str();
        }
    };

    quietly([&] {
        conn->BeginTrans();
        conn->LockUntilTransactionEnds("GROUPS", true);
        long affected = -1;
        conn->Execute("UPDATE GroupInformation SET GroupName = GroupName", &affected);
        EXPECT_EQ(affected, 2);
        EXPECT_EQ(conn->Execute("SELECT count(*) FROM GroupInformation")->GetCollect(0L).ToLong(), 2);
        if (server) {
            EXPECT_TRUE(lockedByOther());
        }
        conn->CommitTrans();
    });
    EXPECT_FALSE(server && lockedByOther()) << "released with the transaction";

    // A prepared statement next: the lock is asked on its own before it.
    quietly([&] {
        conn->BeginTrans();
        conn->LockUntilTransactionEnds("GROUPS", true);
        _CommandPtr count;
        count.CreateInstance();
        count->PutActiveConnection(conn);
        count->PutCommandText("SELECT count(*) FROM GroupInformation WHERE GroupName = ?");
        count->PutCommandType(adCmdText);
        count->PutPrepared(true);
        count->GetParameters()->Append(count->CreateParameter("", adBSTR, adParamInput, 0, _variant_t("g2")));
        EXPECT_EQ(count->Execute(nullptr, nullptr, adCmdText)->GetCollect(0L).ToLong(), 1);
        if (server) {
            EXPECT_TRUE(lockedByOther());
        }
        conn->RollbackTrans();
    });

    // Nothing ran under it: no lock was taken, and nothing is left to take.
    quietly([&] {
        conn->BeginTrans();
        conn->LockUntilTransactionEnds("GROUPS", true);
        conn->CommitTrans();
    });
    EXPECT_FALSE(lockedByOther());

    if (!server)
        return; // SQLite takes its write lock at once
    // Held elsewhere: the statement waits as long as the lock wait, fails, and changes nothing; the
    // session keeps the locks it holds for itself (a run's own) and none of the one waited for.
    conn->Execute("SELECT pg_advisory_lock(7, 7)");
    other->BeginTrans();
    other->LockUntilTransactionEnds("GROUPS");
    conn->SetLockWait(200);
    conn->BeginTrans();
    EXPECT_NO_THROW(conn->LockUntilTransactionEnds("GROUPS", true));
    try {
        conn->Execute("UPDATE GroupInformation SET GroupName = 'changed'");
        ADD_FAILURE() << "the statement ran without the lock";
    } catch (const _com_error& e) {
        CString text = e.Description();
        text.MakeLower();
        EXPECT_NE(text.Find("lock timeout"), -1) << text.str();
    }
    conn->RollbackTrans();
    other->RollbackTrans();
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM GroupInformation WHERE GroupName = 'changed'"), "0");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
                           "classid = 7 AND objid = 7 AND objsubid = 2"),
              "1");
    std::swap(conn, other);
    EXPECT_FALSE(lockedByOther());
}

TEST(DbWorkspaceTest, SecondWorkspaceUsesItsOwnDatabase) {
    {
        vqtest::DbWorkspace first;
        first.Execute("INSERT INTO GroupInformation (GroupName) VALUES ('g1')");
        EXPECT_EQ(first.Connect()->Execute("SELECT count(*) FROM GroupInformation")->GetCollect(0L).ToLong(),
                  1);
    }
    vqtest::DbWorkspace second;
    EXPECT_EQ(second.Connect()->Execute("SELECT count(*) FROM GroupInformation")->GetCollect(0L).ToLong(), 0);
}

} // namespace

} // namespace db_connection_test
} // namespace

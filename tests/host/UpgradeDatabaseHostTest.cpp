// A product database made by an earlier version (tests/host/data: its schema, before the stamps of
// change-task writes and the indexes of waiting steps): the host works on it and says once how to
// bring it to this version's schema; scripts/upgrade-database does so without touching a row, and
// changes nothing when it runs again. It refuses any other database without making anything in
// it, waits for the locks of clients on a server and says so in words, and never shows a password.
#include "core/ComError.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/HostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace upgrade_database_host_test {

namespace {

const std::string kEarlierSchema = VQ_SOURCE_DIR "/tests/host/data/earlier-product.sql";
const std::string kEarlierConverter = VQ_SOURCE_DIR "/tests/host/data/earlier-product-sql";
const char* const kUpgradeCommand = "scripts/upgrade-database";

// The schema's objects as the database describes them, in the order of their names.
CString SchemaOf(const vqtest::DbWorkspace& ws) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        return ws.QueryText("SELECT group_concat(line, char(10)) FROM (SELECT type || ' ' || name || ' ' || "
                            "tbl_name || ' ' || coalesce(sql, '') AS line FROM sqlite_master ORDER BY type, "
                            "name)");
    const char* const parts[] = {
        "SELECT string_agg(table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable || ' ' "
        "|| "
        "coalesce(column_default, ''), E'\\n' ORDER BY table_name, ordinal_position) FROM "
        "information_schema.columns WHERE table_schema = 'public'",
        "SELECT string_agg(indexdef, E'\\n' ORDER BY indexname) FROM pg_indexes WHERE schemaname = 'public'",
        "SELECT string_agg(pg_get_triggerdef(oid), E'\\n' ORDER BY tgname) FROM pg_trigger WHERE NOT "
        "tgisinternal",
        "SELECT string_agg(pg_get_functiondef(oid), E'\\n' ORDER BY proname, oid::regprocedure::text) FROM "
        "pg_proc WHERE pronamespace = 'public'::regnamespace AND prokind = 'f'",
        "SELECT string_agg(sequence_name, E'\\n' ORDER BY sequence_name) FROM information_schema.sequences"};
    CString text;
    for (const char* part : parts)
        text += ws.QueryText(part) + "\n--\n";
    return text;
}

std::vector<std::string> TablesOf(const vqtest::DbWorkspace& ws) {
    const CString list = ws.QueryText(
        vqtest::DbWorkspace::OnPostgreSQL()
            ? "SELECT string_agg(table_name, ' ' ORDER BY table_name) FROM information_schema.tables "
              "WHERE table_schema = 'public' AND table_type = 'BASE TABLE'"
            : "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = "
              "'table' ORDER BY name)");
    std::vector<std::string> tables;
    std::istringstream in(list.str());
    for (std::string name; in >> name;)
        tables.push_back(name);
    return tables;
}

// Every row of the tables, each table's rows in the order of their text.
std::string RowsOf(const vqtest::DbWorkspace& ws, const std::vector<std::string>& tables) {
    _ConnectionPtr connection = ws.Connect();
    std::string text;
    for (const std::string& table : tables) {
        std::vector<std::string> rows;
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(CString("SELECT * FROM " + table), connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        const long columns = rs->GetFields()->GetCount();
        for (; !rs->IsEOF(); rs->MoveNext()) {
            std::string row;
            for (long c = 0; c < columns; ++c) {
                const _variant_t value = rs->GetCollect(c);
                row +=
                    (value.IsNull() ? std::string("NULL") : "'" + VariantToString(value).str() + "'") + "|";
            }
            rows.push_back(row);
        }
        rs->Close();
        std::sort(rows.begin(), rows.end());
        text += table + ":\n";
        for (const std::string& row : rows)
            text += "  " + row + "\n";
    }
    return text;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The host opens the product database once for an entry call and closes it again.
vqtest::HostRun OpenAChangeNotice(vqtest::DbWorkspace& ws) {
    const CString script = ws.WriteFile("in/look.script", "dialog \"更改通知单 - 改底图\"\n"
                                                          "click \"取消\"\n");
    return vqtest::RunHost("--headless --script " + script.str() +
                           " ShowECOChanageItemData JX-2026-004 zhangsan");
}

vqtest::HostRun Upgrade(const vqtest::DbWorkspace& ws) {
    return vqtest::RunProgramMeasured(VQ_SOURCE_DIR "/" + std::string(kUpgradeCommand),
                                      {ws.ProductDatabaseArgument()});
}

vqtest::HostRun UpgradeOf(const std::string& target) {
    return vqtest::RunProgramMeasured(VQ_SOURCE_DIR "/" + std::string(kUpgradeCommand), {target});
}

// Runs sqlite3 on a file (a new file is made).
std::string Sqlite(const std::string& file, const std::string& sql) {
    return vqtest::RunProgramMeasured("/usr/bin/sqlite3", {file, sql}).out;
}

// The product database's connection string on a server, naming another database of it.
std::string OnDatabase(const vqtest::DbWorkspace& ws, const std::string& database) {
    std::string text = ws.ProductDatabaseArgument();
    const std::size_t at = text.find("dbname=");
    const std::size_t end = text.find(' ', at);
    return text.replace(at, end - at, "dbname=" + database);
}

std::string ReadText(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kPassword = "Geheim-4711";

} // namespace

TEST(UpgradeDatabaseHost, AnEarlierDatabaseIsBroughtToThisSchemaWithItsRowsUnchanged) {
    vqtest::DbWorkspace ws(0);
    const CString current = SchemaOf(ws);
    ws.RemakeProductDatabase(kEarlierSchema, kEarlierConverter);
    std::ifstream demo(VQ_SOURCE_DIR "/schema/sqlite/demo.sql");
    std::stringstream text;
    text << demo.rdbuf();
    vqtest::DbWorkspace::RunScript(ws.Connect(), CString(text.str()));
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        ws.Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID) VALUES ('JX-8[M]#001', 'E')");
    const std::vector<std::string> tables = TablesOf(ws);
    const std::string rows = RowsOf(ws, tables);
    ASSERT_NE(SchemaOf(ws), current) << "the earlier schema lacks what this version adds";

    // The host works on it, and says so once, naming the command.
    vqtest::HostRun run = OpenAChangeNotice(ws);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("result: 1"), std::string::npos) << run.out;
    EXPECT_EQ(Occurrences(run.out, kUpgradeCommand), 1u) << run.out;

    // A SQLite database of a version in between stamped the writes of change tasks with a table
    // and triggers of its own, which now only slow every write down: the upgrade takes them away.
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        ws.Execute(
            "CREATE TABLE ECOTaskStamp (StampKey VARCHAR(210) COLLATE NOCASE NOT NULL PRIMARY KEY, "
            "Writes BIGINT NOT NULL DEFAULT 0, Token BIGINT NOT NULL DEFAULT 0); CREATE TRIGGER "
            "TR_ECOStamp_PartInsert AFTER INSERT ON ECOModifyPart BEGIN INSERT INTO ECOTaskStamp "
            "(StampKey, Writes, Token) SELECT 'O:' || NEW.ECONo, 1, random() WHERE NEW.ECONo IS NOT "
            "NULL ON CONFLICT (StampKey) DO UPDATE SET Writes = Writes + 1, Token = excluded.Token; END");
    // A later one counted the writes of every task in one row, and every document's row (a plain
    // work's too): the upgrade takes the row away and makes those triggers anew, counting per task
    // and per order, and a plain work's documents count nothing. One after it counted per task with
    // triggers of other conditions (the parts' trigger here): made anew too. A task whose level rows
    // were stored before gets its count.
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        ws.Execute("CREATE TABLE ECOWatchedWrites (Writes INTEGER DEFAULT 0); INSERT INTO ECOWatchedWrites "
                   "(Writes) VALUES (0); CREATE TRIGGER TR_ECOWatch_PartInsert AFTER INSERT ON ECOModifyPart "
                   "BEGIN UPDATE ECOWatchedWrites SET Writes = Writes + 1; END; DROP TRIGGER IF EXISTS "
                   "TR_ECOWatch_ResultInsert; CREATE TRIGGER TR_ECOWatch_ResultInsert AFTER INSERT ON "
                   "TeamWorkResult BEGIN UPDATE ECOWatchedWrites SET Writes = Writes + 1; END; CREATE "
                   "TRIGGER TR_ECOWatch_PartDelete AFTER DELETE ON ECOModifyPart WHEN Upper(OLD.Other3) = '0' "
                   "BEGIN INSERT INTO ECOTaskWrites (TaskKey, Writes) VALUES ('O:' || OLD.ECONo, 1) ON "
                   "CONFLICT (TaskKey) DO UPDATE SET Writes = Writes + 1; END");

    run = Upgrade(ws);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(SchemaOf(ws), current) << "as a database made by this version";
    EXPECT_EQ(RowsOf(ws, tables), rows);
    if (vqtest::DbWorkspace::OnPostgreSQL()) {
        EXPECT_EQ(ws.QueryText("SELECT string_agg(StampKey, ' ') FROM ECOTaskStamp"), "G:")
            << "the stamp of all tasks alone, which a reader needs before it believes any";
    } else {
        // The counts of the writes of change tasks, per task and per order.
        const CString counts("SELECT group_concat(TaskKey || '=' || Writes, ' ') FROM (SELECT * FROM "
                             "ECOTaskWrites ORDER BY TaskKey)");
        EXPECT_EQ(ws.QueryText(counts), "T:JX-8[M]#001=0");
        ws.Execute("DELETE FROM ECOTaskWrites WHERE TaskKey = 'T:JX-8[M]#001'");
        ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-9', 'A', '0'); DELETE FROM "
                   "ECOModifyPart WHERE ECONo = 'JX-9'");
        ws.Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID) VALUES ('JX-9[M]#001', 'F'); INSERT INTO "
                   "TeamWorkResult (FileID, WorkID, FileName) VALUES ('F', 'jx-9[m]#001', 'f.dwg'); DELETE "
                   "FROM ECOAuditLevel WHERE ECOTaskNo = 'JX-9[M]#001'; DELETE FROM TeamWorkResult WHERE "
                   "FileID = 'F'");
        EXPECT_EQ(ws.QueryText(counts), "O:JX-9=2 T:JX-9[M]#001=3")
            << "the order's parts and the task's rows, its drawing under either spelling";
        ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName) VALUES ('W', 'XM-9#002', 'w.dwg'); "
                   "DELETE FROM TeamWorkResult WHERE FileID = 'W'");
        EXPECT_EQ(ws.QueryText(counts), "O:JX-9=2 T:JX-9[M]#001=3")
            << "a plain work's document counts nothing";
        EXPECT_EQ(ws.QueryText("SELECT count(*) FROM sqlite_master WHERE name = 'ECOWatchedWrites'"), "0");
    }

    // A second run changes nothing.
    run = Upgrade(ws);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(SchemaOf(ws), current);
    EXPECT_EQ(RowsOf(ws, tables), rows);

    run = OpenAChangeNotice(ws);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Occurrences(run.out, kUpgradeCommand), 0u) << run.out;
}

TEST(UpgradeDatabaseHost, TheHostSaysNothingOnADatabaseOfThisSchema) {
    vqtest::DbWorkspace ws(0);
    std::ifstream demo(VQ_SOURCE_DIR "/schema/sqlite/demo.sql");
    std::stringstream text;
    text << demo.rdbuf();
    vqtest::DbWorkspace::RunScript(ws.Connect(), CString(text.str()));
    const vqtest::HostRun run = OpenAChangeNotice(ws);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Occurrences(run.out, kUpgradeCommand), 0u) << run.out;
}

// On a server, the upgrade also brings the function that folds case as the client does, a
// sequence behind every integer key, and this version's stamps (an earlier version's stamps kept a
// primary key beside their folded index, had no guard against emptying them, no stamp of all tasks
// made with the table, and a stamp function of another result): a database lacking either is of an
// earlier schema too.
TEST(UpgradeDatabaseHost, AServerDatabaseWithoutTheCaseFoldingOrAKeySequenceIsOfAnEarlierSchema) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "the function and the sequences are a server's";
    for (const char* lacking :
         {"DROP FUNCTION vq_fold_case(text) CASCADE",
          "ALTER TABLE DesignMarkupManage ALTER COLUMN FileLogID DROP DEFAULT",
          "ALTER TABLE ECOTaskStamp ADD PRIMARY KEY (StampKey); DROP TRIGGER tr_ecostamp_guard ON "
          "ECOTaskStamp; DROP FUNCTION vq_eco_stamp_guard(); DELETE FROM ECOTaskStamp; DROP FUNCTION "
          "vq_eco_stamp_keys(text, text[]); CREATE FUNCTION vq_eco_stamp_keys(kind text, keys text[]) RETURNS "
          "void LANGUAGE sql AS 'SELECT'"}) {
        vqtest::DbWorkspace ws(0);
        std::ifstream demo(VQ_SOURCE_DIR "/schema/sqlite/demo.sql");
        std::stringstream text;
        text << demo.rdbuf();
        vqtest::DbWorkspace::RunScript(ws.Connect(), CString(text.str()));
        ws.Execute(lacking);
        vqtest::HostRun run = OpenAChangeNotice(ws);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(Occurrences(run.out, kUpgradeCommand), 1u) << lacking << "\n" << run.out;
        run = Upgrade(ws);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(ws.QueryText("SELECT (SELECT string_agg(indexname, ' ') FROM pg_indexes WHERE tablename = "
                               "'ecotaskstamp') || ', ' || (SELECT count(*) FROM ECOTaskStamp WHERE StampKey = 'G:') || ' G:' "
                               "|| ', ' || (SELECT prorettype::regtype::text FROM pg_proc WHERE proname = "
                               "'vq_eco_stamp_keys')"),
                  "ix_ecotaskstamp_folded, 1 G:, integer")
            << lacking;
        run = OpenAChangeNotice(ws);
        EXPECT_EQ(Occurrences(run.out, kUpgradeCommand), 0u) << lacking << "\n" << run.out;
    }
}

TEST(UpgradeDatabaseHost, AnythingButADatabaseIsRefused) {
    vqtest::DbWorkspace ws(0);
    const CString missing = ws.Root() + "/no-such.db";
    vqtest::HostRun run =
        vqtest::RunProgramMeasured(VQ_SOURCE_DIR "/" + std::string(kUpgradeCommand), {missing.str()});
    EXPECT_NE(run.status, 0) << run.out;
    std::ifstream created(missing.str());
    EXPECT_FALSE(created.good()) << "no empty database is made in its place";
    const CString other = ws.WriteFile("in/notes.txt", "not a database\n");
    run = vqtest::RunProgramMeasured(VQ_SOURCE_DIR "/" + std::string(kUpgradeCommand), {other.str()});
    EXPECT_NE(run.status, 0) << run.out;
}

// Databases that are no product database (another program's, the configuration database, the
// server's own) are refused: nothing is made in them, the status is not 0, and the message says
// why. An existing file is a file whatever its name holds.
TEST(UpgradeDatabaseHost, OnlyAProductDatabaseIsUpgraded) {
    vqtest::DbWorkspace ws(0);
    const std::string other = ws.Root().str() + "/other.db";
    Sqlite(other, "CREATE TABLE Notes (Line TEXT)");
    for (const std::string& file : {other, ws.ConfigDatabasePath().str()}) {
        const std::string before = Sqlite(file, "SELECT group_concat(name) FROM sqlite_master");
        const vqtest::HostRun run = UpgradeOf(file);
        EXPECT_EQ(run.status, 1) << file << "\n" << run.out;
        EXPECT_NE(run.out.find("is not a product database"), std::string::npos) << run.out;
        EXPECT_EQ(Sqlite(file, "SELECT group_concat(name) FROM sqlite_master"), before) << file;
    }

    // Another program's tables of the product's names, without the product's columns: refused in
    // words, naming a column, with nothing made in it.
    const std::string namesake = ws.Root().str() + "/namesake.db";
    for (const char* table :
         {"ProjectManage", "TeamWorkManage", "TeamWorkResult", "AuditingManage", "ECOChangeManage"})
        Sqlite(namesake, std::string("CREATE TABLE ") + table + " (Name TEXT)");
    const std::string namesakeBefore = Sqlite(namesake, "SELECT group_concat(name) FROM sqlite_master");
    vqtest::HostRun refused = UpgradeOf(namesake);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("is not a product database"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("auditingmanage.auditingmodel"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find("rror"), std::string::npos) << refused.out;
    EXPECT_EQ(Sqlite(namesake, "SELECT group_concat(name) FROM sqlite_master"), namesakeBefore);

    // A product database with a table at the name of one of the schema's indexes: refused in words
    // before anything runs, naming it.
    const std::string clash = ws.Root().str() + "/clash.db";
    Sqlite(clash, ".read " VQ_SOURCE_DIR "/schema/sqlite/product.sql");
    Sqlite(clash, "DROP INDEX IX_ECOChangeManage_State; CREATE TABLE IX_ECOChangeManage_State (x)");
    const std::string clashBefore = Sqlite(clash, "SELECT group_concat(type || name) FROM sqlite_master");
    refused = UpgradeOf(clash);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("objects of another kind at names of the product's schema: table "
                               "IX_ECOChangeManage_State); nothing was changed"),
              std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.out.find("rror"), std::string::npos) << refused.out;
    EXPECT_EQ(Sqlite(clash, "SELECT group_concat(type || name) FROM sqlite_master"), clashBefore);

    // A SQLite product database whose path holds "=" (as a connection string would).
    const std::string equals = ws.Root().str() + "/a=b;c.db";
    Sqlite(equals, ".read " VQ_SOURCE_DIR "/schema/sqlite/product.sql");
    Sqlite(equals, "DROP INDEX IX_ECOChangeManage_State");
    vqtest::HostRun run = UpgradeOf(equals);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Sqlite(equals, "SELECT count(*) FROM sqlite_master WHERE name = 'IX_ECOChangeManage_State'"),
              "1\n");

    if (!vqtest::DbWorkspace::OnPostgreSQL())
        return;
    // The server's own database, with a password in the text and in a URI.
    const std::string tables = "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'";
    const std::string postgres = OnDatabase(ws, "postgres");
    const std::string before = vqtest::RunProgramMeasured("/usr/bin/psql", {postgres, "-Atc", tables}).out;
    run = UpgradeOf(postgres + " password=" + kPassword);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("is not a product database"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(kPassword), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("password=***"), std::string::npos) << run.out;
    EXPECT_EQ(vqtest::RunProgramMeasured("/usr/bin/psql", {postgres, "-Atc", tables}).out, before);

    // The product's database, in a schema of another program's tables of the product's names, named
    // by the upgrade's --schema (the upgrade never takes it from the session's search path).
    ws.Execute(
        "CREATE SCHEMA vq_namesake; CREATE TABLE vq_namesake.ProjectManage (Name TEXT); CREATE TABLE "
        "vq_namesake.TeamWorkManage (Name TEXT); CREATE TABLE vq_namesake.TeamWorkResult (Name TEXT); "
        "CREATE TABLE vq_namesake.AuditingManage (Name TEXT); CREATE TABLE vq_namesake.ECOChangeManage "
        "(Name TEXT)");
    const std::string inNamesake = ws.ProductDatabaseArgument() + " password=" + kPassword +
                                   " sslpassword=" + kPassword + " options='-c search_path=vq_namesake'";
    const char* const namesakeObjects =
        "SELECT count(*) FROM pg_class WHERE relnamespace = 'vq_namesake'::regnamespace";
    const CString objectsBefore = ws.QueryText(namesakeObjects);
    run = vqtest::RunProgramMeasured(VQ_SOURCE_DIR "/" + std::string(kUpgradeCommand),
                                     {"--schema", "vq_namesake", inNamesake});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("is not a product database"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("auditingmanage.auditingmodel"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(kPassword), std::string::npos) << run.out;
    EXPECT_EQ(ws.QueryText(namesakeObjects), objectsBefore);

    const std::string argument = ws.ProductDatabaseArgument();
    const std::string port = argument.substr(
        argument.find("port=") + 5, argument.find(' ', argument.find("port=")) - argument.find("port=") - 5);
    run = UpgradeOf("postgresql://sa:" + std::string(kPassword) + "@127.0.0.1:" + port + "/postgres");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.out.find(kPassword), std::string::npos) << run.out;
}

namespace {

// A server nobody answers on, and what the upgrade says of it.
struct UnreachableTarget {
    std::string target, said;
};

std::vector<UnreachableTarget> UnreachableTargets() {
    const std::string nowhere = "host=127.0.0.1 port=1 dbname=vqpdm user=sa connect_timeout=5 ";
    const std::string password = kPassword;
    return {
        {nowhere + "password=" + password, "cannot connect"},
        {nowhere + "PASSWORD=" + password, "cannot connect"},
        {nowhere + "sslpassword=" + password, "cannot connect"},
        {nowhere + "SSLPassword=" + password, "cannot connect"},
        {nowhere + "pwd=" + password, "cannot connect"},
        {nowhere + "password = '" + password + " and more'", "cannot connect"},
        // A value ends where libpq ends it: at a blank (a backslash takes the next character in),
        // or at its closing quote; ";" and "&" are part of it.
        {nowhere + "password=x;" + password, "cannot connect"},
        {nowhere + "password=x&" + password, "cannot connect"},
        {nowhere + "password=x\\ " + password, "cannot connect"},
        {nowhere + "sslpassword='x\\' " + password + "'", "cannot connect"},
        {"postgresql://sa:" + password + "@127.0.0.1:1/vqpdm?connect_timeout=5", "cannot connect"},
        {"postgresql://sa:?" + password + "@127.0.0.1:1/vqpdm?connect_timeout=5", "cannot connect"},
        {"postgres://sa@127.0.0.1:1/vqpdm?connect_timeout=5&sslpassword=" + password, "cannot connect"},
        {"postgresql:/sa:" + password + "@127.0.0.1/vqpdm", "no database file postgresql:/sa:***@"},
    };
}

// A test per target: each upgrade of a server makes the schema's statements before it connects,
// which takes seconds of a busy machine.
class UpgradeOfAnUnreachableServer : public ::testing::TestWithParam<std::size_t> {};

} // namespace

// A server nobody answers on: said in words, without a password of any key or URI (one with a
// "?", which ends no password there); a URI mistyped with one slash names no file.
TEST_P(UpgradeOfAnUnreachableServer, IsSaidInWordsWithoutItsPassword) {
    const auto [target, said] = UnreachableTargets().at(GetParam());
    const vqtest::HostRun run = UpgradeOf(target);
    EXPECT_EQ(run.status, 1) << target << "\n" << run.out;
    EXPECT_NE(run.out.find(said), std::string::npos) << target << "\n" << run.out;
    EXPECT_EQ(run.out.find(kPassword), std::string::npos) << target << "\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(UpgradeDatabaseHost, UpgradeOfAnUnreachableServer,
                         ::testing::Range<std::size_t>(0, UnreachableTargets().size()));

// On a server, the schema's owner need not be a superuser: a role that owns the database loads the
// schema, and upgrades it, while a role allowed to make objects in schema public has shadowed there
// the functions and operators the owner's statements and functions call (ShadowCatalog). Nothing of
// it runs: the upgrade gives every function with its owner's rights a search path of its own (one
// of an earlier version had none), and the key's default pg_catalog's nextval; a client's rows then
// take their keys, and the shadows' maker has gained nothing. A second run changes nothing.
// Objects of that role at names the upgrade would make (the stamps' table, index and token
// sequence, which it would otherwise leave standing and use), and an upgrade by a role that owns
// none of the product's tables nor their schema, are refused in words, with nothing changed; so are a load and an
// upgrade into a schema of another role.
TEST(UpgradeDatabaseHost, AnOwnerThatIsNoSuperuserUpgradesWithoutRunningAnotherRolesObjects) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "roles are a server's";
    vqtest::DbWorkspace ws(0);
    const std::string owner = ws.PgRole("owner"), client = ws.PgRole("client"), maker = ws.PgRole("maker");
    ws.RemakeProductDatabaseOwnedBy(owner, kEarlierSchema, kEarlierConverter);
    ws.ConnectAs(owner)->Execute("CREATE FUNCTION vq_eco_stamp_read(stamp_key text) RETURNS integer LANGUAGE "
                                 "plpgsql SECURITY DEFINER AS 'BEGIN RETURN 0; END'");
    ws.Execute(CString("GRANT CREATE ON SCHEMA public TO " + maker));
    ws.ShadowCatalog(maker);
    const char* const unsafe = "SELECT count(*) FILTER (WHERE NOT coalesce('search_path=pg_catalog, public, "
                               "pg_temp' = ANY (proconfig), "
                               "false)) || ' of ' || count(*) FROM pg_proc WHERE pronamespace = "
                               "'public'::regnamespace AND prosecdef";
    ASSERT_EQ(ws.QueryText(unsafe), "1 of 1");
    _ConnectionPtr making = ws.ConnectAs(maker);
    making->Execute("CREATE TABLE ecotaskstamp (x integer)");
    making->Execute("CREATE TABLE ix_ecotaskstamp_folded (x integer)");
    making->Execute("CREATE SEQUENCE vq_eco_stamp_token");
    making->Execute("GRANT ALL ON SEQUENCE vq_eco_stamp_token TO PUBLIC");
    const CString earlier = SchemaOf(ws);
    const struct {
        std::string user, said;
    } refusals[] = {
        {owner, "than " + owner + ": ecotaskstamp, ix_ecotaskstamp_folded, vq_eco_stamp_token, which"},
        {"sa", "than sa: " + owner}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE("as " + refusal.user);
        const vqtest::HostRun refused = UpgradeOf(ws.ProductDatabaseArgument(refusal.user));
        EXPECT_EQ(refused.status, 1) << refused.out;
        EXPECT_NE(refused.out.find("to another role " + refusal.said), std::string::npos)
            << refused.out;
        EXPECT_NE(refused.out.find("nothing was changed"), std::string::npos) << refused.out;
        EXPECT_EQ(SchemaOf(ws), earlier);
    }
    making->Execute("DROP TABLE ecotaskstamp, ix_ecotaskstamp_folded");
    making->Execute("DROP SEQUENCE vq_eco_stamp_token");
    // A function a default calls is pg_catalog's when nothing records it (the catalog's own are never
    // recorded as what an object depends on).
    const char* const defaults =
        "SELECT coalesce(string_agg(p.oid::regprocedure::text, ' '), 'pg_catalog''s') || ': ' || (SELECT "
        "pg_get_expr(adbin, adrelid) FROM pg_attrdef WHERE adrelid = 'designmarkupmanage'::regclass::oid) FROM "
        "pg_depend d JOIN pg_proc p ON p.oid = d.refobjid WHERE d.classid = 'pg_attrdef'::regclass::oid AND "
        "d.refclassid = 'pg_proc'::regclass::oid";
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const vqtest::HostRun upgraded = UpgradeOf(ws.ProductDatabaseArgument(owner));
        ASSERT_EQ(upgraded.status, 0) << upgraded.out;
        EXPECT_EQ(ws.ShadowsGained(maker), vqtest::DbWorkspace::kNothingShadowed);
        EXPECT_EQ(ws.QueryText(unsafe), "0 of 7");
        EXPECT_EQ(ws.QueryText(defaults),
                  "pg_catalog's: nextval('designmarkupmanage_filelogid_seq'::regclass)");
        EXPECT_EQ(
            ws.QueryText(CString("SELECT count(*) FROM pg_proc WHERE proname LIKE 'vq!_%' ESCAPE '!' AND "
                                 "proowner <> '" +
                                 owner + "'::regrole")),
            "0");
    }
    _ConnectionPtr owning = ws.ConnectAs(owner);
    owning->Execute(
        CString("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + client));
    owning->Execute(
        CString("GRANT USAGE, SELECT, UPDATE ON SEQUENCE designmarkupmanage_filelogid_seq TO " + client));
    _ConnectionPtr writing = ws.ConnectAs(client);
    writing->Execute("INSERT INTO DesignMarkupManage (FileID) VALUES ('a.dwg')");
    writing->Execute("INSERT INTO DesignMarkupManage (FileLogID, FileID) VALUES (40, 'b.dwg')");
    writing->Execute("INSERT INTO DesignMarkupManage (FileID) VALUES ('c.dwg')");
    EXPECT_EQ(
        ws.QueryText("SELECT string_agg(format('%s=%s', FileLogID, FileID), ' ' ORDER BY FileLogID) FROM "
                     "DesignMarkupManage"),
        "1=a.dwg 40=b.dwg 41=c.dwg");
    EXPECT_EQ(ws.ShadowsGained(maker), vqtest::DbWorkspace::kNothingShadowed);

    // A role allowed to make schemas makes, open to every role, one named after the owner (which the
    // owner's default search path puts first) with tables of the product's names, and one of a name
    // the load and the upgrade are told: the first receives nothing, the second is refused in words;
    // the upgrade without a name finds the product's tables, with one of a schema that lacks them
    // names the schemas that hold them. The client's right to set a key's sequence is gone after
    // the upgrade, and a key it writes itself still moves the sequence.
    const std::string namer = ws.PgRole("namer");
    ws.Execute(CString("DO 'BEGIN EXECUTE format(''GRANT CREATE ON DATABASE %I TO " + namer +
                       "'', current_database()); END'"));
    _ConnectionPtr naming = ws.ConnectAs(namer);
    for (const std::string& schema : {owner, std::string("vq_named")}) {
        naming->Execute(CString("CREATE SCHEMA " + schema));
        naming->Execute(CString("GRANT ALL ON SCHEMA " + schema + " TO PUBLIC"));
    }
    for (const char* table :
         {"ProjectManage", "TeamWorkManage", "TeamWorkResult", "AuditingManage", "ECOChangeManage"})
        naming->Execute(CString("CREATE TABLE " + owner + "." + table + " (Name TEXT)"));
    const std::string load = "bash '" VQ_SOURCE_DIR "/schema/postgresql/product-sql' ";
    const std::string intoDatabase =
        " | psql -X -q -v ON_ERROR_STOP=1 '" + ws.ProductDatabaseArgument(owner) + "'";
    const CString namersObjects = CString("SELECT count(*) FROM pg_class WHERE relowner <> '" + namer +
                                          "'::regrole AND relnamespace IN ('" + owner +
                                          "'::regnamespace, 'vq_named'::regnamespace)");
    const std::string upgrade = VQ_SOURCE_DIR "/" + std::string(kUpgradeCommand);
    const std::string asOwner = ws.ProductDatabaseArgument(owner);
    const struct {
        const char* what;
        std::vector<std::string> command;
        int status;
        std::string said;
    } steps[] = {
        {"the load", {"/bin/bash", "-c", load + intoDatabase}, 0, ""},
        {"the load into the schema of another role",
         {"/bin/bash", "-c", load + "--schema vq_named" + intoDatabase},
         3,
         "the schema vq_named belongs to another role than " + owner + ": " + namer},
        {"the upgrade", {upgrade, asOwner}, 0, ""},
        {"the upgrade of the schema of another role",
         {upgrade, "--schema", "vq_named", asOwner},
         1,
         "the schema vq_named belongs to another role than " + owner + ": " + namer +
             "; nothing was changed"},
        {"the upgrade of a schema without the product's tables",
         {upgrade, "--schema", "vq_none", asOwner},
         1,
         "schema vq_none lacks the product's tables; they stand in schema public (of role "
         "pg_database_owner), " +
             owner + " (of role " + namer + "); nothing was changed"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const vqtest::HostRun ran = vqtest::RunProgramMeasured(
            step.command.front(), std::vector<std::string>(step.command.begin() + 1, step.command.end()));
        EXPECT_EQ(ran.status, step.status) << ran.out;
        if (!step.said.empty()) {
            EXPECT_NE(ran.out.find(step.said), std::string::npos) << ran.out;
        }
        EXPECT_EQ(ws.QueryText(namersObjects), "0");
    }
    bool setBack = true;
    try {
        writing->Execute("SELECT setval('designmarkupmanage_filelogid_seq', 1)");
    } catch (const _com_error&) {
        setBack = false;
    }
    EXPECT_FALSE(setBack) << "the client set a key's sequence back";
    writing->Execute("INSERT INTO DesignMarkupManage (FileLogID, FileID) VALUES (50, 'd.dwg')");
    writing->Execute("INSERT INTO DesignMarkupManage (FileID) VALUES ('e.dwg')");
    EXPECT_EQ(ws.QueryText("SELECT FileLogID FROM DesignMarkupManage WHERE FileID = 'e.dwg'"), "51");
}

// On a server, a client in the middle of a transaction holds locks on tables the upgrade changes:
// the upgrade waits for it and says so in words; the client is never the one the server ends,
// also when it then reaches for a table the upgrade wants; a client that holds on past the tries
// leaves the database unchanged, with a message in words.
TEST(UpgradeDatabaseHost, OnAServerItWaitsForTheClientsLocksAndSaysSo) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "a SQLite file is waited for by its busy timeout";
    vqtest::DbWorkspace ws(0);
    ws.Execute("INSERT INTO ECOChangeManage (ECONo, State) VALUES ('C-1', '临时')");
    ws.Execute("DROP INDEX IX_ECOChangeManage_State");
    const std::string target = ws.ProductDatabaseArgument() + " password=" + kPassword;
    const std::string output = ws.Root().str() + "/upgrade.out";

    _ConnectionPtr client = ws.Connect();
    client->BeginTrans();
    client->Execute("UPDATE ECOChangeManage SET Remark = '改' WHERE ECONo = 'C-1'");
    const int pid = vqtest::StartProgram(VQ_SOURCE_DIR "/" + std::string(kUpgradeCommand), {target}, output);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadText(output).find("waiting for them") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The client goes on with its work: it reads and writes tables the upgrade locks before
    // ECOChangeManage.
    EXPECT_NO_THROW(client->Execute("UPDATE AuditingManage SET AuditingStyle = AuditingStyle"));
    EXPECT_NO_THROW(client->Execute("SELECT count(*) FROM DesignMarkupManage"));
    client->CommitTrans();
    vqtest::HostRun run;
    ASSERT_TRUE(vqtest::FinishHost(pid, output, run));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("other clients hold locks"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("upgraded:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ERROR"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(kPassword), std::string::npos) << run.out;
    EXPECT_EQ(ws.QueryText("SELECT Remark FROM ECOChangeManage WHERE ECONo = 'C-1'"), "改");
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM pg_indexes WHERE indexname = 'ix_ecochangemanage_state'"),
              "1");

    // A client that holds on: two tries, then nothing changed.
    ws.Execute("DROP INDEX IX_ECOChangeManage_State");
    client->BeginTrans();
    client->Execute("UPDATE ECOChangeManage SET Remark = '再改' WHERE ECONo = 'C-1'");
    setenv("VQ_UPGRADE_ATTEMPTS", "2", 1);
    run = UpgradeOf(target);
    unsetenv("VQ_UPGRADE_ATTEMPTS");
    client->RollbackTrans();
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("through 2 tries; nothing was changed"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ERROR"), std::string::npos) << run.out;
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM pg_indexes WHERE indexname = 'ix_ecochangemanage_state'"),
              "0");
}

} // namespace upgrade_database_host_test
} // namespace

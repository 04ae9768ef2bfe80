// Connections, recordsets, commands and values against the SQLite product database.
#include "platform/db/Ado.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {
namespace db_recordset_test {

namespace {

// Fixture for each test: a new workspace holding table Docs with rows f1 (N, 10, 1.5), f2 (N, 20,
// no Ratio) and f3 (Y, 30, 2.25), each with a NULL DocContent, plus a connection opened on it; no
// test sees another's changes.
class DbRecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FileID and DocSaved compare with NOCASE, so 'F1' finds f1 and 'n' finds the two N rows;
        // several tests below depend on this.
        ws.Execute("CREATE TABLE Docs (FileID VARCHAR(20) COLLATE NOCASE, DocSaved VARCHAR(1) COLLATE "
                   "NOCASE, Size INTEGER, "
                   "Ratio REAL, DocContent BLOB);"
                   "INSERT INTO Docs VALUES ('f1', 'N', 10, 1.5, NULL);"
                   "INSERT INTO Docs VALUES ('f2', 'N', 20, NULL, NULL);"
                   "INSERT INTO Docs VALUES ('f3', 'Y', 30, 2.25, NULL);");
        // The connection is opened only after the table exists, so the schema is there before the
        // connection is used.
        conn = ws.Connect();
    }
    // Opens a text query on the fixture's connection. It defaults to a static, read-only cursor;
    // tests that write pass adOpenKeyset and adLockOptimistic.
    _RecordsetPtr Open(const CString& sql, long cursor = adOpenStatic, long lock = adLockReadOnly) {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, conn, cursor, lock, adCmdText);
        return rs;
    }
    // Counts Docs rows through the fixture's own connection, so it also sees that connection's
    // uncommitted changes. With the default "1=1", right after SetUp it returns 3.
    long Count(const CString& where = "1=1") {
        return Open("SELECT count(*) FROM Docs WHERE " + where)->GetCollect(0L).ToLong();
    }
    vqtest::DbWorkspace ws;
    _ConnectionPtr conn;
};

TEST_F(DbRecordsetTest, FieldsByPositionAndByNameInAnyCase) {
    // FileID='F1' still finds row f1 because the column is NOCASE.
    _RecordsetPtr rs = Open("SELECT FileID, Size, Ratio FROM Docs WHERE FileID='F1'");
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetFields()->GetCount(), 3);
    EXPECT_EQ(rs->GetFields()->GetItem(0L)->GetName(), "FileID");
    EXPECT_EQ(rs->GetCollect("fileid").ToString(), "f1");
    // An INTEGER column comes back as a 4-byte integer variant.
    EXPECT_EQ(rs->GetCollect("SIZE").vt, VT_I4);
    EXPECT_EQ(rs->GetCollect(1L).ToLong(), 10);
    EXPECT_EQ(rs->GetFields()->GetItem("Ratio")->GetValue().ToDouble(), 1.5);
    try {
        rs->GetCollect("NoSuchColumn");
        ADD_FAILURE() << "an unknown column was found";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), adErrItemNotFound);
    }
    // The query has three fields, at positions 0 to 2, so position 3 is out of range.
    EXPECT_THROW(rs->GetCollect(3L), _com_error);
}

// A SQL NULL is told apart from empty text. The checked string getters refuse it, and only the
// plain _bstr_t conversion turns it into "".
TEST_F(DbRecordsetTest, NullFieldIsNullNotEmptyText) {
    _RecordsetPtr rs = Open("SELECT Ratio FROM Docs WHERE FileID='f2'");
    EXPECT_TRUE(rs->GetCollect(0L).IsNull());
    CString text;
    EXPECT_FALSE(rs->GetCollect(0L).TryGetString(text));
    EXPECT_THROW(rs->GetCollect(0L).ToString(), _com_error);
    EXPECT_EQ(CString(_bstr_t(rs->GetCollect(0L))), "");
}

TEST_F(DbRecordsetTest, WalkingRowsAndTheEnds) {
    _RecordsetPtr rs = Open("SELECT FileID FROM Docs ORDER BY FileID");
    // A static cursor knows its row count before the walk starts.
    EXPECT_EQ(rs->GetRecordCount(), 3);
    std::vector<CString> seen;
    while (!rs->IsEOF()) {
        seen.push_back(rs->GetCollect(0L).ToString());
        rs->MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<CString>{"f1", "f2", "f3"}));
    // At the end there is no current row, and moving on is an error, not a silent loop.
    EXPECT_THROW(rs->GetCollect(0L), _com_error);
    EXPECT_THROW(rs->MoveNext(), _com_error);
    rs->MoveLast();
    EXPECT_EQ(rs->GetCollect(0L).ToString(), "f3");
    // Stepping back from f3 passes f2 and f1, and the third step leaves the recordset before the
    // first row.
    rs->MovePrevious();
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_TRUE(rs->IsBOF());
    rs->MoveFirst();
    EXPECT_EQ(rs->GetCollect(0L).ToString(), "f1");

    _RecordsetPtr empty = Open("SELECT FileID FROM Docs WHERE 1=0", adOpenForwardOnly);
    EXPECT_TRUE(empty->IsEOF());
    EXPECT_TRUE(empty->IsBOF());
    // An empty forward-only result reports -1 for its row count, but its one column is still
    // described.
    EXPECT_EQ(empty->GetRecordCount(), -1); // forward-only cursors do not count
    EXPECT_EQ(empty->GetFields()->GetCount(), 1);
}

TEST_F(DbRecordsetTest, ClosedOrEmptyObjectsThrowInsteadOfCrashing) {
    _RecordsetPtr rs = Open("SELECT FileID FROM Docs");
    rs->Close();
    EXPECT_THROW(rs->IsEOF(), _com_error);
    EXPECT_THROW(rs->Close(), _com_error);
    // An empty smart pointer reports E_POINTER as a _com_error, the same way a closed recordset
    // reports its errors.
    _RecordsetPtr none;
    try {
        none->MoveNext();
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    _RecordsetPtr again = Open("SELECT FileID FROM Docs");
    // A recordset that is already open refuses a second Open.
    EXPECT_THROW(again->Open("SELECT 1", conn, adOpenStatic, adLockReadOnly, adCmdText), _com_error);
}

TEST_F(DbRecordsetTest, FailingStatementCarriesTheDatabasesDescription) {
    try {
        conn->Execute("SELECT * FROM NoSuchTable");
        ADD_FAILURE();
    } catch (const _com_error& e) {
        // The message from the database names the missing table, and the HRESULT is a failure
        // code.
        EXPECT_NE(e.Description().Find("NoSuchTable"), -1) << e.Description().c_str();
        EXPECT_TRUE(FAILED(e.Error()));
    }
}

TEST_F(DbRecordsetTest, ExecuteReportsAffectedRowsAndReturnsRows) {
    long affected = -1;
    // Because DocSaved is NOCASE, 'n' matches f1 and f2; f3 is already Y, so two rows are
    // affected.
    conn->Execute("UPDATE Docs SET DocSaved='Y' WHERE DocSaved='n'", &affected, adCmdText);
    EXPECT_EQ(affected, 2);
    conn->Execute("DELETE FROM Docs WHERE FileID='none'", &affected, adCmdText);
    EXPECT_EQ(affected, 0);
    // After that update all three rows are Y.
    _RecordsetPtr rs = conn->Execute("SELECT count(*) FROM Docs WHERE DocSaved='Y'");
    EXPECT_EQ(rs->GetCollect(0L).ToLong(), 3);
}

TEST_F(DbRecordsetTest, QuotedValuesAreStoredUnchanged) {
    // Each value, including embedded quotes, a trailing backslash and a statement-like text, goes
    // through SqlQuote into both the INSERT and the WHERE. It must come back byte for byte, and
    // the 3 original rows plus 5 inserts give 8 rows.
    for (CString value : {"O'Brien", "a''b", "'; DROP TABLE Docs; --", "C:\\dir\\", "张'三"}) {
        CString sql;
        sql.Format("INSERT INTO Docs (FileID) VALUES ('%s')", SqlQuote(value));
        conn->Execute(sql);
        sql.Format("SELECT FileID FROM Docs WHERE FileID='%s'", SqlQuote(value));
        _RecordsetPtr rs = Open(sql);
        ASSERT_FALSE(rs->IsEOF()) << value.c_str();
        EXPECT_EQ(rs->GetCollect(0L).ToString(), value);
    }
    EXPECT_EQ(Count(), 8);
}

TEST_F(DbRecordsetTest, LikePatternsEscapeLiteralTextAndKeepBackslashesPlain) {
    conn->Execute("INSERT INTO Docs (FileID) VALUES ('50%_off')");
    conn->Execute("INSERT INTO Docs (FileID) VALUES ('50xyoff')");
    conn->Execute("INSERT INTO Docs (FileID) VALUES ('a\\b\\c')");
    CString sql;
    // SqlLikeLiteral makes "50%_" literal, and the appended %% adds one real wildcard. So
    // '50%_off' matches but '50xyoff' does not: 1 row.
    sql.Format("FileID LIKE '%s%%'%s", SqlLikeLiteral("50%_"), kSqlLikeEscape);
    EXPECT_EQ(Count(sql), 1);
    sql.Format("FileID LIKE '%s'%s", SqlLikeLiteral("a\\b\\c"), kSqlLikeEscape);
    EXPECT_EQ(Count(sql), 1);
    // The user's own wildcard is kept, other pattern characters are literal.
    sql.Format("FileID LIKE '%s'%s", SqlLikeWildcard("50*OFF"), kSqlLikeEscape);
    EXPECT_EQ(Count(sql), 2);
    // Here "_" is literal, so only a FileID that is exactly "F_" would match. With "_" as a
    // wildcard it would have matched f1, f2 and f3.
    sql.Format("FileID LIKE '%s'%s", SqlLikeWildcard("F_"), kSqlLikeEscape);
    EXPECT_EQ(Count(sql), 0);
    // Without ESCAPE a backslash is an ordinary character, and case does not matter.
    EXPECT_EQ(Count("FileID LIKE 'A\\B\\%'"), 1);
}

// Count runs on the same connection, so it sees the uncommitted delete. ws.QueryText reads only
// what was committed.
TEST_F(DbRecordsetTest, TransactionsRollBackAndCommit) {
    conn->BeginTrans();
    conn->Execute("DELETE FROM Docs");
    EXPECT_EQ(Count(), 0);
    conn->RollbackTrans();
    EXPECT_EQ(Count(), 3);

    conn->BeginTrans();
    conn->Execute("DELETE FROM Docs WHERE FileID='f1'");
    conn->CommitTrans();
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM Docs"), "2");

    // A connection closed inside a transaction does not keep its changes.
    conn->BeginTrans();
    conn->Execute("DELETE FROM Docs");
    // Closing with a transaction open discards the delete. With no open transaction left,
    // CommitTrans then throws.
    conn->Close();
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM Docs"), "2");
    EXPECT_THROW(conn->CommitTrans(), _com_error);
}

// What is to be said about a failure inside a transaction waits for its end, however it ends,
// and is said once, in order; outside a transaction it is said at once.
TEST_F(DbRecordsetTest, ReportsKeptDuringATransactionRunOnceItHasEnded) {
    std::vector<std::string> said;
    // Builds a callback that appends text to said. said is captured by reference, so every
    // callback writes into the same vector.
    auto report = [&](const char* text) { return [&said, text] { said.push_back(text); }; };
    // With no transaction open, the callback runs before AfterTransaction returns.
    conn->AfterTransaction(report("now"));
    EXPECT_EQ(said, std::vector<std::string>{"now"});

    // "close" must come last, because it leaves conn closed for the rest of the test.
    for (const char* end : {"commit", "rollback", "close"}) {
        said.clear();
        conn->BeginTrans();
        // Only the commit pass removes f3. Later passes find nothing to delete, which is why 2
        // rows remain at the end.
        conn->Execute("DELETE FROM Docs WHERE FileID='f3'");
        conn->AfterTransaction(report("first"));
        conn->AfterTransaction(report("second"));
        EXPECT_TRUE(said.empty()) << end;
        if (std::string(end) == "commit")
            conn->CommitTrans();
        else if (std::string(end) == "rollback")
            conn->RollbackTrans();
        else
            conn->Close();
        EXPECT_EQ(said, (std::vector<std::string>{"first", "second"})) << end;
        // Each is said once: the next transaction starts with none kept.
        if (conn->GetState() == adStateOpen) {
            conn->BeginTrans();
            conn->RollbackTrans();
        }
        EXPECT_EQ(said.size(), 2u) << end;
    }
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM Docs"), "2");
}

TEST_F(DbRecordsetTest, UpdatableRecordsetChangesOnlyTheCurrentRow) {
    // The duplicate gives two rows with identical values in every column, and Docs has no key to
    // tell them apart.
    ws.Execute("INSERT INTO Docs VALUES ('f1', 'N', 10, 1.5, NULL)"); // a twin of f1 differing in nothing
    _RecordsetPtr rs = Open("SELECT * FROM Docs WHERE FileID='f2'", adOpenKeyset, adLockOptimistic);
    rs->PutCollect("DocSaved", _variant_t("Y"));
    rs->PutCollect("Ratio", _variant_t(3.5));
    rs->Update();
    EXPECT_EQ(ws.QueryText("SELECT DocSaved || '/' || Ratio FROM Docs WHERE FileID='f2'"), "Y/3.5");
    // f2 is now Y, alongside f3, giving 2.
    EXPECT_EQ(Count("DocSaved='Y'"), 2);

    rs->AddNew();
    rs->PutCollect("FileID", _variant_t("f9"));
    rs->PutCollect("Size", _variant_t(99));
    rs->Update();
    EXPECT_EQ(ws.QueryText("SELECT Size FROM Docs WHERE FileID='f9'"), "99");
    // After Update the recordset still stands on the row it added.
    EXPECT_EQ(rs->GetCollect("FileID").ToString(), "f9");

    // Of two rows that are alike in every value only the one the recordset stands on changes.
    _RecordsetPtr twins = Open("SELECT * FROM Docs WHERE FileID='f1'", adOpenKeyset, adLockOptimistic);
    twins->PutCollect("Size", _variant_t(11));
    twins->Update();
    // Only the row the recordset stands on moves from 10 to 11, so the sorted sizes read "10,11"
    // and not "11,11".
    EXPECT_EQ(
        ws.QueryText("SELECT group_concat(Size, ',') FROM (SELECT Size FROM Docs WHERE FileID='f1' ORDER BY "
                     "Size)"),
        "10,11");

    _RecordsetPtr readOnly = Open("SELECT * FROM Docs");
    EXPECT_THROW(readOnly->PutCollect("Size", _variant_t(1)), _com_error);
}

TEST_F(DbRecordsetTest, PendingChangeIsSavedWhenMovingOnAndDroppedByCancel) {
    // The pending 15 on f1 is written when MoveNext leaves the row. CancelUpdate drops the 25 on
    // f2, which keeps 20, so the table reads 15,20,30.
    _RecordsetPtr rs = Open("SELECT FileID, Size FROM Docs ORDER BY FileID", adOpenKeyset, adLockOptimistic);
    rs->PutCollect("Size", _variant_t(15));
    rs->MoveNext();
    rs->PutCollect("Size", _variant_t(25));
    rs->CancelUpdate();
    EXPECT_EQ(rs->GetCollect("Size").ToLong(), 20);
    EXPECT_EQ(ws.QueryText("SELECT group_concat(Size, ',') FROM (SELECT Size FROM Docs ORDER BY FileID)"),
              "15,20,30");
}

TEST_F(DbRecordsetTest, UpdateOfARowChangedMeanwhileFailsAndWritesNothing) {
    _RecordsetPtr rs =
        Open("SELECT FileID, Size FROM Docs WHERE FileID='f3'", adOpenKeyset, adLockOptimistic);
    // The row is changed through another path after the recordset read it. An optimistic Update
    // must detect this, throw, and leave the 31 in place.
    ws.Execute("UPDATE Docs SET Size=31 WHERE FileID='f3'");
    rs->PutCollect("Size", _variant_t(40));
    EXPECT_THROW(rs->Update(), _com_error);
    EXPECT_EQ(ws.QueryText("SELECT Size FROM Docs WHERE FileID='f3'"), "31");
}

TEST_F(DbRecordsetTest, UpdateFindsTheRowByItsKey) {
    ws.Execute("CREATE TABLE Keyed (ID INTEGER PRIMARY KEY, Name VARCHAR(20));"
               "INSERT INTO Keyed VALUES (1, 'one'); INSERT INTO Keyed VALUES (2, 'two');");
    _RecordsetPtr rs = Open("SELECT Name, ID FROM Keyed WHERE ID=2", adOpenKeyset, adLockOptimistic);
    // Unlike the keyless Docs table in the previous test, this row is found by its primary key, so
    // a change to another column does not make Update fail.
    ws.Execute("UPDATE Keyed SET Name='TWO' WHERE ID=2"); // another column changed: the key still finds it
    rs->PutCollect("Name", _variant_t("zwei"));
    rs->Update();
    EXPECT_EQ(ws.QueryText("SELECT group_concat(Name, ',') FROM (SELECT Name FROM Keyed ORDER BY ID)"),
              "one,zwei");

    // A new row gets its generated key and can be changed again through the same recordset.
    rs->AddNew();
    rs->PutCollect("Name", _variant_t("three"));
    rs->Update();
    // Position 1 is ID. It gets key 3 after the existing 1 and 2, and the next Update uses that
    // key to reach the new row.
    EXPECT_EQ(rs->GetCollect(1).ToLong(), 3);
    rs->PutCollect("Name", _variant_t("drei"));
    rs->Update();
    EXPECT_EQ(ws.QueryText("SELECT Name FROM Keyed WHERE ID=3"), "drei");
}

TEST_F(DbRecordsetTest, BlobOfSeveralMegabytesRoundTripsInChunks) {
    // 5 MiB + 123 bytes: written in five 1 MiB pieces plus a 123-byte tail, and read back in 700
    // KiB chunks (7 full chunks and 225403 bytes).
    std::vector<BYTE> data(5 * 1024 * 1024 + 123);
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    for (BYTE& b : data)
        b = static_cast<BYTE>(random());
    data[0] = 0; // zero bytes must not end anything
    data[1000] = 0;

    _RecordsetPtr rs = Open("SELECT FileID, DocSaved, DocContent FROM Docs WHERE FileID='f1'", adOpenKeyset,
                            adLockOptimistic);
    Field* content = rs->GetFields()->GetItem("DocContent");
    // The 3 bytes appended before CancelUpdate must not appear at the front of the saved blob.
    content->AppendChunk(_variant_t(std::vector<BYTE>(3, 0xEE))); // cancelled: leaves nothing behind
    rs->CancelUpdate();
    const std::size_t piece = 1024 * 1024;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        std::size_t n = std::min(piece, data.size() - at);
        content->AppendChunk(_variant_t(data.data() + at, n));
    }
    rs->PutCollect("DocSaved", _variant_t("Y"));
    rs->Update();
    rs->Close();

    _RecordsetPtr back = Open("SELECT DocContent FROM Docs WHERE FileID='f1'", adOpenForwardOnly);
    Field* field = back->GetFields()->GetItem(0L);
    EXPECT_EQ(field->GetActualSize(), static_cast<long>(data.size()));
    std::vector<BYTE> read;
    for (;;) {
        _variant_t chunk = field->GetChunk(700 * 1024);
        // A NULL or empty chunk marks the end of the data.
        if (chunk.IsNull() || chunk.Bytes().empty())
            break;
        read.insert(read.end(), chunk.Bytes().begin(), chunk.Bytes().end());
    }
    EXPECT_EQ(read.size(), data.size());
    EXPECT_TRUE(read == data);
}

TEST_F(DbRecordsetTest, CommandBindsParametersInOrder) {
    _CommandPtr cmd;
    cmd.CreateInstance();
    cmd->PutActiveConnection(conn);
    // The parameters fill the "?" marks in the order they are appended, not by name.
    cmd->PutCommandText("SELECT FileID FROM Docs WHERE Size > ? AND DocSaved = ? ORDER BY FileID");
    cmd->PutCommandType(adCmdText);
    cmd->GetParameters()->Append(cmd->CreateParameter("min", adInteger, adParamInput, 4, _variant_t(10)));
    // 'n' matches f1 and f2 through NOCASE. Together with Size > 10 this leaves only f2.
    cmd->GetParameters()->Append(cmd->CreateParameter("saved", adVarChar, adParamInput, 1, _variant_t("n")));
    _RecordsetPtr rs = cmd->Execute(nullptr, nullptr, adCmdText);
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetCollect(0L).ToString(), "f2");
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    // Parameters are looked up by name without regard to case.
    EXPECT_EQ(cmd->GetParameters()->GetItem("SAVED")->GetValue().ToString(), "n");
}

TEST_F(DbRecordsetTest, AccessTextOpensTheLocalSqliteFile) {
    ws.SetConfig({"pdm", "secret", "ftp.example", "fu", "fp"});
    _RecordsetPtr rs;
    rs.CreateInstance();
    // A connection string in Access-driver form opens the SQLite file named after DBQ.
    rs->Open("SELECT PdmUser,Password FROM Config",
             "DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + ws.ConfigDatabasePath() +
                 ";UID=sa;PWD=tbq472830615",
             adOpenForwardOnly, adLockReadOnly, adCmdText);
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetCollect(0L).ToString(), "pdm");
    EXPECT_EQ(rs->GetCollect(1L).ToString(), "secret");
}

TEST_F(DbRecordsetTest, AccessTextOnAFileThatIsNoSqliteDatabaseFails) {
    // A file of 4096 bytes of 0x01 is not a SQLite database. Open must throw and leave the
    // connection closed.
    CString path = ws.WriteFile("system/other.mdb", std::string(4096, '\x01'));
    _ConnectionPtr c;
    c.CreateInstance();
    EXPECT_THROW(c->Open("DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + path), _com_error);
    EXPECT_EQ(c->GetState(), adStateClosed);
}

TEST_F(DbRecordsetTest, UnknownDataSourceFailsWithADescription) {
    _ConnectionPtr c;
    c.CreateInstance();
    try {
        c->Open("DSN=no_such_source; UID=sa; PWD=");
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_FALSE(e.Description().IsEmpty());
    }
}

TEST(DbValueTest, ConversionsBetweenTextAndNumbers) {
    // Leading and trailing spaces are trimmed before the number is parsed, while trailing letters
    // ("12abc") throw.
    EXPECT_EQ(_variant_t(" 42 ").ToLong(), 42);
    EXPECT_EQ(_variant_t("2.5").ToDouble(), 2.5);
    EXPECT_EQ(_variant_t(2.0).ToString(), "2");
    EXPECT_EQ(_variant_t(0.1).ToString(), "0.1");
    // The value does not fit in 32 bits, so the variant is held as an 8-byte integer.
    EXPECT_EQ(_variant_t(5000000000LL).vt, VT_I8);
    EXPECT_EQ(_variant_t(5000000000LL).ToString(), "5000000000");
    EXPECT_THROW(_variant_t("12abc").ToLong(), _com_error);
    EXPECT_THROW(_variant_t::Null().ToDouble(), _com_error);
    _variant_t v(7);
    v.ChangeType(VT_BSTR);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.ToString(), "7");
}

TEST(DbErrorTest, ErrorMessageByCode) {
    // The expected texts show codes above 0x80040200 printed as their low word minus 0x200 (0x205
    // gives 5, 0x1234 gives 4148). 0x80040200 itself, and codes outside that range, are printed as
    // unknown in hex.
    EXPECT_EQ(_com_error(static_cast<HRESULT>(0x80040205u)).ErrorMessage(), "IDispatch error #5");
    EXPECT_EQ(_com_error(static_cast<HRESULT>(0x80041234u)).ErrorMessage(), "IDispatch error #4148");
    EXPECT_EQ(_com_error(static_cast<HRESULT>(0x80040200u)).ErrorMessage(), "Unknown error 0x80040200");
    EXPECT_EQ(_com_error(static_cast<HRESULT>(0x80050000u)).ErrorMessage(), "Unknown error 0x80050000");
    EXPECT_EQ(_com_error(E_FAIL).ErrorMessage(), "Unspecified error");
}

} // namespace

} // namespace db_recordset_test
} // namespace

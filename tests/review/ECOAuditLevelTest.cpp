// The review levels of the documents of a change task in both dialects.
#include "teamwork/ECOAuditLevel.h"
#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"
#include "platform/db/SqlText.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace eco_audit_level_test {

namespace {

constexpr const char* kTask = "JX-01[M]#001";

class ECOAuditLevelTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // Change order JX-01 changes parts A and B; the task holds drawings of A and B and the
        // order's own sheet.
        ws.Execute(
            "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'A', '0'), ('JX-01', 'B', "
            "'0'), ('JX-01', 'C', '1')");
        ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode, State, Other4) VALUES "
                   "('DA', 'JX-01[M]#001', 'a.dwg', 'A', '评审', ''), ('DB', 'JX-01[M]#001', 'b.DWG', 'B', "
                   "'等待正式', ''),"
                   "('SH', 'JX-01[M]#001', 'sheet.tbl', '', '评审', '_ECO')");
        ws.Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, "
                   "MaxAuditLevel) VALUES "
                   "('JX-01[M]#001', 'DA', 'N', 0, 2), ('JX-01[M]#001', 'DB', 'N', 0, 1), "
                   "('JX-01[M]#001', 'SH', 'Y', 0, 2)");
        ws.Execute("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('DA', '审核', '等待'), "
                   "('DB', '审核', '等待'), ('SH', '审核', '未完成')");
        ws.Execute("INSERT INTO TeamWorkGroupAudit (FileID, AuditTask, State) VALUES ('DA', '审核', '等待')");
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strLoginUser = "zhangsan";
    }
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        EXPECT_EQ(rec.Pending(), 0);
    }
    CString Level(const char* fileId) {
        return ws.QueryText(CString("SELECT CurrentAuditLevel FROM ECOAuditLevel WHERE FileID='") + fileId +
                            "'");
    }
    CString StepState(const char* table, const char* fileId) {
        return ws.QueryText(CString("SELECT State FROM ") + table + " WHERE FileID='" + fileId + "'");
    }
    // Beside the drawings of A and B and the sheet: a report of each part, a second drawing of A
    // and a drawing of C (a part the order has, but does not change), each with a waiting step.
    void AddDocuments() {
        ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode, State, Other4) VALUES "
                   "('RA', 'JX-01[M]#001', 'a.doc', 'A', '评审', ''), ('RB', 'JX-01[M]#001', 'b.doc', 'B', "
                   "'评审', ''), ('DA2', 'JX-01[M]#001', 'a2.dwg', 'A', '评审', ''), ('DC', 'JX-01[M]#001', "
                   "'c.dwg', 'C', '评审', '')");
        ws.Execute(
            "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) "
            "VALUES ('JX-01[M]#001', 'RA', 'N', 0, 2), ('JX-01[M]#001', 'RB', 'N', 0, 1), "
            "('JX-01[M]#001', 'DA2', 'N', 0, 2), ('JX-01[M]#001', 'DC', 'N', 0, 2)");
        ws.Execute(
            "INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('RA', '审核', '等待'), ('RB', "
            "'审核', '等待'), ('DA2', '审核', '等待'), ('DC', '审核', '等待')");
    }
    // Every row of a statement on the application's connection (inside its transaction), its
    // columns joined by "/" and the rows by " ".
    static CString Rows(const CString& sql, long columns) {
        CString text;
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            for (long c = 0; c < columns; ++c)
                text += VariantToString(rs->GetCollect(c)) + (c + 1 < columns ? "/" : " ");
        }
        rs->Close();
        return text;
    }
    // The steps of both tables, each as "file/state" in the order of their text (rows the database
    // holds equal, such as two steps of one document, come in any order).
    static CString Steps() {
        const auto sorted = [](const char* table) {
            std::vector<std::string> items;
            _RecordsetPtr rs;
            rs.CreateInstance();
            rs->Open(CString("SELECT FileID, State FROM ") + table, theApp.m_pConnPDM, adOpenForwardOnly,
                     adLockReadOnly, adCmdText);
            for (; !rs->IsEOF(); rs->MoveNext())
                items.push_back(
                    (VariantToString(rs->GetCollect(0L)) + "/" + VariantToString(rs->GetCollect(1L))).str());
            rs->Close();
            std::sort(items.begin(), items.end());
            CString text;
            for (const std::string& item : items)
                text += CString(item) + " ";
            return text;
        };
        return sorted("TeamWorkAudit") + "| " + sorted("TeamWorkGroupAudit");
    }
    static void Write(const CString& sql) { ASSERT_TRUE(theApp.ExecuteSql(sql)) << sql.c_str(); }
    // The database as an earlier version made it: no stamps of the writes and their triggers, no
    // indexes of the waiting steps. On SQLite, without the count of other clients' writes and its
    // triggers, and, since its connections' own stamps need nothing of the schema, through a
    // connection that does not watch its own writes.
    void AsEarlierSchema() {
        if (vqtest::DbWorkspace::OnPostgreSQL()) {
            ws.Execute(ws.QueryText("SELECT string_agg(format('DROP TRIGGER %I ON %s', tgname, "
                                    "tgrelid::regclass), '; ') FROM pg_trigger WHERE tgname LIKE "
                                    "'tr!_ecostamp!_%' ESCAPE '!'"));
            ws.Execute("DROP TABLE ECOTaskStamp; DROP INDEX IX_TeamWorkAudit_Waiting; DROP INDEX "
                       "IX_TeamWorkGroupAudit_Waiting");
        } else {
            ws.Execute(ws.QueryText("SELECT group_concat('DROP TRIGGER ' || name, '; ') FROM sqlite_master WHERE "
                                    "type = 'trigger' AND name LIKE 'TR!_ECOWatch!_%' ESCAPE '!'"));
            ws.Execute("DROP TABLE ECOTaskWrites; DROP INDEX IX_TeamWorkAudit_Waiting; DROP INDEX "
                       "IX_TeamWorkGroupAudit_Waiting");
            WithoutTheWatch();
        }
        // What the earlier schema lacks is gone for certain, or the comparison proves nothing.
        ASSERT_EQ(ws.StampTriggerCount(), 0);
        ASSERT_EQ(ws.WaitingIndexCount(), 0);
    }
    // SQLite: the application's connection opened anew, without the watch of its own writes.
    void WithoutTheWatch() { theApp.m_pConnPDM = ws.ConnectWithoutWriteWatch(); }
    // The state of one step of a document, as the application's connection reads it.
    static CString Step(const char* table, const char* fileId, const char* step) {
        return Rows(CString("SELECT State FROM ") + table + " WHERE FileID = '" + fileId +
                        "' AND AuditTask = '" + step + "'",
                    1);
    }

    // What a reviewer's decision gives: the answer whether its level is complete, the warnings
    // shown, and the state of every review step afterwards.
    struct Outcome {
        int answer = -1;
        int warnings = 0;
        CString steps;
    };

    // The randomized sequences of other clients' writes between a reviewer's decisions, compared
    // with and without a snapshot: on a database with the stamps, or on one of the earlier schema.
    void CompareRandomSequences(bool stamped);

    vqtest::DbWorkspace ws{GetParam()};
    vqtest::MessageBoxRecorder rec;
    CECOAuditLevel levels;
};

// Answers every message box with OK and counts them (the more-parts warnings of a question).
class BoxCounter {
public:
    BoxCounter() {
        m_previous = vq::SetMessageBoxPresenter([this](const vq::MessageBoxRequest&) {
            ++m_count;
            return IDOK;
        });
    }
    ~BoxCounter() { vq::SetMessageBoxPresenter(std::move(m_previous)); }
    BoxCounter(const BoxCounter&) = delete;
    BoxCounter& operator=(const BoxCounter&) = delete;
    // The boxes shown since the last call.
    int Take() { return std::exchange(m_count, 0); }

private:
    int m_count = 0;
    vq::MessageBoxPresenter m_previous;
};

std::ostream& operator<<(std::ostream& out, const CString& text) {
    return out << text.c_str();
}

} // namespace

TEST_P(ECOAuditLevelTest, ADocumentAdvancesOneLevelAtATimeUpToItsMaximum) {
    EXPECT_EQ(levels.AdvanceFileLevel(kTask, "DB", 1), 1);
    EXPECT_EQ(Level("DB"), "1");
    EXPECT_EQ(levels.AdvanceFileLevel(kTask, "DB", 1), 0);
    EXPECT_EQ(Level("DB"), "1");
    int maximum = -1, current = -1;
    EXPECT_EQ(levels.GetFileLevels(kTask, "DB", maximum, current), 1);
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(current, 1);
    maximum = current = -1;
    EXPECT_EQ(levels.GetFileLevels(kTask, "XX", maximum, current), 1);
    EXPECT_EQ(maximum, -1) << "no row: unchanged";
    // Back to the start takes the order's sheet with it.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 2 WHERE FileID = 'SH'");
    EXPECT_EQ(levels.AdvanceFileLevel(kTask, "DB", 0), 1);
    EXPECT_EQ(Level("DB"), "0");
    EXPECT_EQ(Level("SH"), "0");
}

TEST_P(ECOAuditLevelTest, ALevelOpensOnlyWhenEveryPartAndTheSheetHaveReachedIt) {
    levels.AdvanceFileLevel(kTask, "DA", 1);
    EXPECT_EQ(levels.CheckModifiedPartsReady(kTask, 1), 0) << "only A has reached level 1";
    EXPECT_EQ(levels.ResetWaitingAudits(1, kTask, 1), 1);
    EXPECT_EQ(StepState("TeamWorkAudit", "DA"), "等待");
    levels.AdvanceFileLevel(kTask, "DB", 1);
    EXPECT_EQ(levels.CheckModifiedPartsReady(kTask, 1), 0) << "the sheet is still at 0";
    levels.AdvanceFileLevel(kTask, "SH", 1);
    EXPECT_EQ(levels.CheckModifiedPartsReady(kTask, 1), 1);
    EXPECT_EQ(levels.ResetWaitingAudits(1, kTask, 1), 1);
    EXPECT_EQ(StepState("TeamWorkAudit", "DA"), "未完成");
    EXPECT_EQ(StepState("TeamWorkAudit", "DB"), "未完成");
    EXPECT_EQ(StepState("TeamWorkGroupAudit", "DA"), "未完成");
}

// Levels kept in a snapshot for a reviewer's decisions answer as the table does, follow the
// writes made through them, and are read again when another writer or a rolled-back decision
// changed the table.
TEST_P(ECOAuditLevelTest, ASnapshotFollowsItsOwnWritesOtherWritersAndRollbacks) {
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
    EXPECT_EQ(Level("DA"), "1");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "only A has reached level 1";
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DB", 1), 1);
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DB", 1), 0) << "B is at its maximum";
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "the sheet is still at 0";
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0);

    // Another reviewer moves the sheet: the next advance sees it.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 2 WHERE FileID = 'SH'");
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    EXPECT_EQ(kept.ResetWaitingAudits(1, kTask, 1), 1);
    EXPECT_EQ(StepState("TeamWorkAudit", "DB"), "未完成") << "B is at level 1";
    EXPECT_EQ(StepState("TeamWorkAudit", "DA"), "等待") << "A has gone on to level 2";
    int maximum = -1, current = -1;
    EXPECT_EQ(kept.GetFileLevels(kTask, "DA", maximum, current), 1);
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(current, 2);
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 1);

    // A rejection rolled back with its decision leaves the levels as they were.
    theApp.m_pConnPDM->BeginTrans();
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 0), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    theApp.m_pConnPDM->RollbackTrans();
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 0) << "A is at its maximum again";
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 2), 0) << "B cannot reach level 2";
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 1);
}

// Keys that hold quotes, question marks, backslashes and "%k" reach every statement of a snapshot's
// decisions as they are stored (on a server, its small statements carry their values in the text),
// with the stamps and on a database made before them, where the snapshot only guides.
TEST_P(ECOAuditLevelTest, ASnapshotDecidesTasksWhoseKeysHoldQuotesAndMarks) {
    const CString order = "JX'0?1\\%k", task = order + "[M]#001", drawing = "D'A?\\";
    const CString quotedOrder = "JX''0?1\\%k", quotedTask = quotedOrder + "[M]#001",
                  quotedDrawing = "D''A?\\";
    ws.Execute("UPDATE ECOModifyPart SET ECONo='" + quotedOrder +
               "';"
               "UPDATE TeamWorkResult SET WorkID='" +
               quotedTask +
               "';"
               "UPDATE TeamWorkResult SET FileID='" +
               quotedDrawing +
               "' WHERE FileID='DA';"
               "UPDATE ECOAuditLevel SET ECOTaskNo='" +
               quotedTask +
               "';"
               "UPDATE ECOAuditLevel SET FileID='" +
               quotedDrawing +
               "' WHERE FileID='DA';"
               "UPDATE TeamWorkAudit SET FileID='" +
               quotedDrawing +
               "' WHERE FileID='DA';"
               "UPDATE TeamWorkGroupAudit SET FileID='" +
               quotedDrawing + "' WHERE FileID='DA'");
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "the earlier schema" : "the stamps");
        if (earlier) {
            ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0; UPDATE TeamWorkAudit SET State = "
                       "'等待' WHERE FileID <> 'SH'; UPDATE TeamWorkGroupAudit SET State = '等待'");
            AsEarlierSchema();
        }
        ECOTaskSnapshot snapshot;
        CECOAuditLevel kept(&snapshot);
        EXPECT_EQ(kept.AdvanceFileLevel(task, drawing, 1), 1);
        EXPECT_EQ(kept.CheckModifiedPartsReady(task, 1), 0) << "B is still at 0";
        EXPECT_EQ(kept.AdvanceFileLevel(task, "DB", 1), 1);
        EXPECT_EQ(kept.CheckModifiedPartsReady(task, 1), 0) << "the sheet is still at 0";
        EXPECT_EQ(kept.AdvanceFileLevel(task, "SH", 1), 1);
        EXPECT_EQ(kept.CheckModifiedPartsReady(task, 1), 1);
        EXPECT_EQ(kept.ResetWaitingAudits(1, task, 1), 1);
        EXPECT_EQ(StepState("TeamWorkAudit", quotedDrawing.c_str()), "未完成");
        EXPECT_EQ(StepState("TeamWorkGroupAudit", quotedDrawing.c_str()), "未完成");
        EXPECT_EQ(StepState("TeamWorkAudit", "DB"), "未完成");
        EXPECT_EQ(Level(quotedDrawing.c_str()), "1");
        EXPECT_EQ(kept.CountUnfinishedFiles(task), 0);
        EXPECT_EQ(kept.AdvanceFileLevel(task, drawing, 1), 1);
        EXPECT_EQ(kept.AdvanceFileLevel(task, "SH", 1), 1);
        EXPECT_EQ(kept.CountUnfinishedFiles(task), 1);
    }
}

// A decision rolled back after the snapshot counted its write in, then another client's write of as
// many rows: the stamp's count is where the snapshot expects it, its token is not.
TEST_P(ECOAuditLevelTest, ASnapshotSeesAnotherWriteAfterItsDecisionWasRolledBack) {
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DB', 'SH')");
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "A is at 0";
    theApp.m_pConnPDM->BeginTrans();
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    theApp.m_pConnPDM->RollbackTrans();
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 2 WHERE FileID = 'SH'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "A is at 0 again";
    EXPECT_EQ(Level("DA"), "0");

    // The same decision rolled back to a savepoint of a transaction that goes on.
    theApp.m_pConnPDM->BeginTrans();
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    Write("SAVEPOINT decision");
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    Write("ROLLBACK TO decision");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "A is at 0 again";
    theApp.m_pConnPDM->RollbackTrans();
}

// A database made before the stamps, or one whose triggers are gone, stamps nothing: a snapshot then
// only guides, and every answer is the tables'.
TEST_P(ECOAuditLevelTest, WithoutTheStampsEveryAnswerIsTheTables) {
    if (vqtest::DbWorkspace::OnPostgreSQL())
        ws.Execute("DROP TRIGGER tr_ecostamp_level_update ON ECOAuditLevel");
    else
        WithoutTheWatch();
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    for (const char* file : {"DA", "DB", "SH"})
        EXPECT_EQ(kept.AdvanceFileLevel(kTask, file, 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DB'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "B has gone back";
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0);

    // A snapshot that has B at no drawing of level 1 only guides: another client's drawing of B there
    // counts when its code trims to B (blanks before or after it), not when it is b.
    AsEarlierSchema();
    ECOTaskSnapshot guide;
    CECOAuditLevel second(&guide);
    for (const char* code : {" B", "B   ", "b"}) {
        ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DB'");
        guide = ECOTaskSnapshot();
        EXPECT_EQ(second.CheckModifiedPartsReady(kTask, 1), 0) << code;
        ws.Execute(CString("UPDATE TeamWorkResult SET PartCode = '") + code + "' WHERE FileID = 'DB'");
        ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'DB'");
        EXPECT_EQ(second.CheckModifiedPartsReady(kTask, 1), CString(code) == "b" ? 0 : 1) << code;
        EXPECT_EQ(second.CheckModifiedPartsReady(kTask, 1),
                  CECOAuditLevel().CheckModifiedPartsReady(kTask, 1))
            << code;
    }
}

// Writes that no row of the stamps' triggers sees (a TRUNCATE, an update of a replica session as
// logical replication and bulk loaders write, a write while a trigger was disabled or after one was
// dropped) come between two decisions of a reviewer and take level 1 back from the order's sheet or
// from part B: the reviewer's next decision answers and releases as one without a snapshot does.
TEST_P(ECOAuditLevelTest, WritesThatNoRowTriggerSeesReachTheNextDecision) {
    const bool server = vqtest::DbWorkspace::OnPostgreSQL();
    struct Case {
        const char* name;
        std::vector<const char*> statements;
        bool warns = false;
    };
    std::vector<Case> cases;
    if (server) {
        cases = {
            {"the level rows truncated", {"TRUNCATE ECOAuditLevel"}},
            {"the documents truncated", {"TRUNCATE TeamWorkResult"}},
            {"the order's parts truncated (more drawn parts than ordered: the warning)",
             {"TRUNCATE ECOModifyPart"},
             true},
            {"the sheet put back by a replica session",
             {"SET LOCAL session_replication_role = replica",
              "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'",
              "SET LOCAL session_replication_role = origin"}},
            {"the order's parts stored again by a replica session",
             {"SET LOCAL session_replication_role = replica",
              "DELETE FROM ECOModifyPart WHERE PartCode = 'A'",
              "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'D', '0')",
              "SET LOCAL session_replication_role = origin"}},
            {"the sheet put back while the trigger was disabled",
             {"ALTER TABLE ECOAuditLevel DISABLE TRIGGER tr_ecostamp_level_update",
              "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'",
              "ALTER TABLE ECOAuditLevel ENABLE ALWAYS TRIGGER tr_ecostamp_level_update"}},
            {"the sheet put back with every trigger of the table disabled, and left so",
             {"ALTER TABLE ECOAuditLevel DISABLE TRIGGER ALL",
              "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'"}},
            {"the sheet put back after the trigger was dropped",
             {"DROP TRIGGER tr_ecostamp_level_update ON ECOAuditLevel",
              "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'"}},
        };
    } else {
        // The connection counts the rows it writes itself: also those of a DELETE of every row, which
        // SQLite would otherwise do without visiting a row.
        cases = {
            {"every level row deleted", {"DELETE FROM ECOAuditLevel"}},
            {"every document deleted", {"DELETE FROM TeamWorkResult"}},
            {"every order part deleted (more drawn parts than ordered: the warning)",
             {"DELETE FROM ECOModifyPart"},
             true},
            {"the sheet put back inside a savepoint that was released",
             {"SAVEPOINT other", "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'",
              "RELEASE other"}},
        };
    }
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'SH'");
    BoxCounter boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcomes[2];
        for (const bool kept : {false, true}) {
            theApp.m_pConnPDM->BeginTrans();
            ECOTaskSnapshot snapshot;
            CECOAuditLevel reviewer(kept ? &snapshot : nullptr);
            for (const char* file : {"DA", {"DB"}}) {
                EXPECT_EQ(reviewer.AdvanceFileLevel(kTask, file, 1), 1);
                EXPECT_EQ(reviewer.ResetWaitingAudits(1, kTask, 1), 1);
            }
            EXPECT_EQ(reviewer.CheckModifiedPartsReady(kTask, 1), 1);
            // Steps come to wait at level 1 again; the table decides whether the next decision
            // releases them.
            Write("UPDATE TeamWorkAudit SET State = '等待' WHERE FileID IN ('DA', 'DB')");
            for (const char* statement : c.statements)
                Write(statement);
            boxes.Take();
            Outcome& outcome = outcomes[kept ? 1 : 0];
            outcome.answer = reviewer.CheckModifiedPartsReady(kTask, 1);
            EXPECT_EQ(reviewer.ResetWaitingAudits(1, kTask, 1), 1);
            outcome.warnings = boxes.Take();
            outcome.steps = Steps();
            theApp.m_pConnPDM->RollbackTrans();
        }
        EXPECT_EQ(outcomes[0].answer, c.warns ? 1 : 0) << "level 1 is no longer complete, or warns";
        EXPECT_EQ(outcomes[0].warnings > 0, c.warns);
        EXPECT_EQ(outcomes[1].answer, outcomes[0].answer);
        EXPECT_EQ(outcomes[1].warnings, outcomes[0].warnings);
        EXPECT_EQ(outcomes[1].steps, outcomes[0].steps);
    }
}

// A question right after the decision's own write takes the read that confirmed that write. A part
// another client added to the order meanwhile (the task's own rows wait for the decision: its stamp
// is locked) is not seen by the decision's next question, whatever ran on the connection or was
// shown in between: the decision's transaction answers from its own snapshot, and one after the
// other it came first. A write that a trigger changed for it did not stamp before the decision
// (which compares only the stamps before its write) is seen. So is another client's write before a
// reviewer's decision whose level write reads the stamps only after it, and a decision of its own
// rolled back before that write. On SQLite, where no other client writes while the decision holds
// the write lock, only those decisions run.
TEST_P(ECOAuditLevelTest, AQuestionAfterTheOwnWriteAnswersFromTheDecisionsTransaction) {
    const bool server = vqtest::DbWorkspace::OnPostgreSQL();
    BoxCounter boxes;
    const auto partAdded = [this] {
        ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'D', '0')");
    };
    const auto sheetPassed = [this] {
        ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'SH'");
    };
    ECOTaskSnapshot* held = nullptr;
    CECOAuditLevel* reviewer = nullptr;
    struct Case {
        const char* name;
        std::function<void()> before, between;
        int answer;
        bool decision = false;     // as a reviewer's decision (ECOTaskSnapshot::DecisionBegins)
        bool sheetReached = false; // the sheet at level 1 also with `before`
    };
    const Case cases[] = {
        {"a statement between", nullptr,
         [&] {
             partAdded();
             theApp.GetSqlString("SELECT count(*) FROM GroupInformation");
         },
         1},
        {"a box between", nullptr,
         [&] {
             partAdded();
             AfxMessageBox("继续?");
         },
         1},
        {"an unstamped write before the decision",
         [&] {
             ws.Execute("ALTER TABLE ECOAuditLevel DISABLE TRIGGER tr_ecostamp_level_update");
             ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'SH'");
             ws.Execute("ALTER TABLE ECOAuditLevel ENABLE ALWAYS TRIGGER tr_ecostamp_level_update");
         },
         nullptr, 1},
        {"the sheet passed before a decision", sheetPassed, nullptr, 1, true},
        {"a part added before a decision", partAdded, nullptr, 0, true, true},
        {"the sheet passed after a decision rolled back",
         [&] {
             theApp.m_pConnPDM->BeginTrans();
             held->DecisionBegins();
             EXPECT_EQ(reviewer->AdvanceFileLevel(kTask, "DA", 1), 1);
             theApp.m_pConnPDM->RollbackTrans();
             sheetPassed();
         },
         nullptr, 1, true},
    };
    for (const Case& c : cases) {
        if (!server && !c.decision)
            continue;
        SCOPED_TRACE(c.name);
        ws.Execute("DELETE FROM ECOModifyPart WHERE PartCode = 'D'");
        ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0");
        ws.Execute(c.before && !c.sheetReached
                       ? "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'DB'"
                       : "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DB', 'SH')");
        ECOTaskSnapshot snapshot;
        CECOAuditLevel kept(&snapshot);
        held = &snapshot;
        reviewer = &kept;
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
        if (c.before)
            c.before();
        theApp.m_pConnPDM->BeginTrans();
        if (c.decision)
            snapshot.DecisionBegins();
        EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
        if (c.between)
            c.between();
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), c.answer);
        theApp.m_pConnPDM->RollbackTrans();
    }
    EXPECT_EQ(boxes.Take(), server ? 1 : 0);
    if (!server)
        return;
    // The decision's questions one after the other may take the same read while nothing runs
    // between them; a part another client added before a later question is not seen there either.
    ws.Execute("DELETE FROM ECOModifyPart WHERE PartCode = 'D'");
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0");
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DB', 'SH')");
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    theApp.m_pConnPDM->BeginTrans();
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0);
    partAdded();
    theApp.GetSqlString("SELECT count(*) FROM GroupInformation");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0);
    theApp.m_pConnPDM->RollbackTrans();
    EXPECT_EQ(boxes.Take(), 0);
}

// The server's stamp token is a 64-bit number: past 2^31 stamps every write of the rows that decide
// still succeeds (plain works too). On both engines a snapshot then still sees another client's write.
TEST_P(ECOAuditLevelTest, StampsPastTheRangeOfAnIntegerKeepEveryWriteWorking) {
    if (vqtest::DbWorkspace::OnPostgreSQL()) {
        ws.Execute("SELECT setval('vq_eco_stamp_token', 2147483646)");
        ws.Execute("INSERT INTO ECOTaskStamp (StampKey, Writes, Token) VALUES ('T:MOVED', 3000000000, "
                   "-7205759403792793600)");
        EXPECT_EQ(ws.QueryText("SELECT Token FROM ECOTaskStamp WHERE StampKey = 'T:MOVED'"),
                  "-7205759403792793600");
    }
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    // Each statement a transaction of its own: a stamp each.
    ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('P1', 'XM-01#002', "
               "'p.dwg', 'P')");
    ws.Execute("UPDATE TeamWorkResult SET FileName = 'p2.dwg', PartCode = 'Q' WHERE FileID = 'P1'");
    ws.Execute("DELETE FROM TeamWorkResult WHERE FileID = 'P1'");
    ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('XM-01', 'P', '0')");
    ws.Execute("UPDATE ECOModifyPart SET Other3 = '1' WHERE ECONo = 'XM-01'");
    for (const char* file : {"DA", "DB", "SH"})
        EXPECT_EQ(kept.AdvanceFileLevel(kTask, file, 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "another client put the sheet back";
    if (vqtest::DbWorkspace::OnPostgreSQL()) {
        EXPECT_GT(std::stoll(ws.QueryText("SELECT MAX(Token) FROM ECOTaskStamp").str()), 2147483647LL);
    }
}

// A key is stamped once per transaction however many rows and spellings of it a statement writes or
// deletes (twins in case among them, which the database takes for one key). A transaction stamps its
// first eight keys one by one; a statement or transaction over more stamps the key every reader
// compares ("G:") once instead, and nothing more until it reads: a bulk load costs one stamp, not one
// per key. The documents of works that are no change task are not stamped.
TEST_P(ECOAuditLevelTest, AWriteOverManyTasksStampsThemAllAtOnce) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        return; // SQLite's connection counts its writes itself
    const auto writes = [&](const char* key) {
        const CString text =
            ws.QueryText(CString("SELECT Writes FROM ECOTaskStamp WHERE StampKey = '") + key + "'");
        return text.IsEmpty() ? 0 : std::atoi(text.c_str());
    };
    const char* const perTask = "SELECT count(*) FROM ECOTaskStamp WHERE StampKey LIKE 'T:MANY%'";
    const char* const stamps = "SELECT count(*) || '/' || sum(Writes) FROM ECOTaskStamp";
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) SELECT 'M' || g, 'MANY' || g || "
        "'[M]#001', 'm.dwg', 'P' FROM generate_series(1, 300) g UNION ALL SELECT 'A', 'xm-01[m]#001', "
        "'a.dwg', 'P' UNION ALL SELECT 'B', 'XM-01[M]#001', 'b.dwg', 'P'");
    EXPECT_EQ(writes("G:"), 1);
    EXPECT_EQ(writes("T:XM-01[M]#001"), 0);
    EXPECT_EQ(ws.QueryText(perTask), "0");

    // The documents of works that are no change task decide none: written or deleted, in any number,
    // they stamp nothing.
    CString before = ws.QueryText(stamps);
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) SELECT 'W' || g, 'WORK' || g || "
        "'#002', 'w.dwg', 'P' FROM generate_series(1, 30) g UNION ALL SELECT 'W0', '[M]#001', 'w.dwg', 'P'");
    ws.Execute("UPDATE TeamWorkResult SET FileName = 'w2.dwg' WHERE FileID LIKE 'W%'");
    ws.Execute("DELETE FROM TeamWorkResult WHERE FileID LIKE 'W%'");
    EXPECT_EQ(ws.QueryText(stamps), before);

    // Two keys in one transaction: each stamped once, however often written.
    _ConnectionPtr other = ws.Connect();
    other->BeginTrans();
    other->Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('A2', 'XM-01[M]#001', "
        "'a.dwg', 'P'), ('M7B', 'MANY7[M]#001', 'm.dwg', 'P')");
    other->Execute("UPDATE TeamWorkResult SET FileName = 'b2.dwg' WHERE FileID = 'B'");
    other->Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('C', 'XM-01[M]#001', "
        "'c.dwg', 'P')");
    other->CommitTrans();
    EXPECT_EQ(writes("T:XM-01[M]#001"), 1) << "one transaction, one stamp";
    EXPECT_EQ(writes("T:MANY7[M]#001"), 1);
    EXPECT_EQ(writes("T:MANY8[M]#001"), 0);
    EXPECT_EQ(writes("G:"), 1);

    // A deletion stamps the keys of the rows it deletes, as a write does: once per transaction, and a
    // statement that deletes no row stamps nothing.
    other->BeginTrans();
    other->Execute("DELETE FROM TeamWorkResult WHERE FileID IN ('A', 'M7')");
    other->Execute("DELETE FROM TeamWorkResult WHERE FileID = 'none'");
    other->Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('C2', 'XM-01[M]#001', "
        "'c.dwg', 'P')");
    other->CommitTrans();
    EXPECT_EQ(writes("T:XM-01[M]#001"), 2);
    EXPECT_EQ(writes("T:MANY7[M]#001"), 2);
    EXPECT_EQ(writes("G:"), 1);
    const int order = writes("O:JX-01");
    ws.Execute("DELETE FROM ECOModifyPart WHERE ECONo = 'none'");
    ws.Execute("DELETE FROM ECOModifyPart WHERE ECONo = 'JX-01' AND PartCode = 'C'");
    EXPECT_EQ(writes("O:JX-01"), order + 1);
    EXPECT_EQ(writes("G:"), 1);

    // A deletion under more keys than a transaction stamps one by one stamps "G:" once instead.
    ws.Execute("DELETE FROM TeamWorkResult WHERE WorkID LIKE 'MANY%'");
    EXPECT_EQ(writes("G:"), 2);
    EXPECT_EQ(ws.QueryText(perTask), "1");

    // Rows of twelve tasks one statement each, and a change order's and the level rows' after them.
    other->BeginTrans();
    for (int i = 1; i <= 12; ++i)
        other->Execute(CString("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('N") +
                       std::to_string(i) + "', 'MANY" + std::to_string(i) + "[M]#001', 'n.dwg', 'P')");
    other->Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('XM-01', 'P', '0')");
    other->Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'");
    other->CommitTrans();
    EXPECT_EQ(ws.QueryText(perTask), "8") << "MANY7 and seven more";
    EXPECT_EQ(writes("T:MANY9[M]#001"), 0);
    EXPECT_EQ(writes("O:XM-01"), 0);
    EXPECT_EQ(writes("G:"), 3);

    // Statements that insert no row, or rows without a key, stamp nothing and fail nothing.
    before = ws.QueryText(stamps);
    ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) SELECT 'N', 'NONE[M]#001', "
               "'n.dwg', 'P' WHERE false");
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('N', NULL, 'n.dwg', 'P')");
    ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES (NULL, 'N', '0')");
    ws.Execute("DELETE FROM TeamWorkResult WHERE FileID = 'N'");
    EXPECT_EQ(ws.QueryText(stamps), before);

    // One task written in two cases by one statement is one key: stamped once, not "G:".
    ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('D1', "
               "'xc-01[m]#001', 'd.dwg', "
               "'P'), ('D2', 'XC-01[M]#001', 'd.dwg', 'P'), ('D3', 'xc-01[m]#001', 'd.dwg', 'P')");
    EXPECT_EQ(
        ws.QueryText("SELECT count(*) || '/' || sum(Writes) FROM ECOTaskStamp WHERE lower(StampKey::text) = "
                     "'t:xc-01[m]#001'"),
        "1/1");
    EXPECT_EQ(writes("G:"), 3);

    // One statement over rows of one task and then another's, and over many rows of a few orders, each
    // again and again: each key stamped once, not "G:".
    ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('E1', "
               "'XE-01[M]#001', 'e.dwg', 'P'), ('E2', 'XE-01[M]#001', 'e.dwg', 'P'), ('E3', 'XF-01[M]#001', "
               "'e.dwg', 'P')");
    ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) SELECT 'XE-0' || (g % 3), 'P' || g, '0' "
               "FROM generate_series(1, 60) g");
    for (const char* key : {"T:XE-01[M]#001", "T:XF-01[M]#001", "O:XE-00", "O:XE-01", "O:XE-02"})
        EXPECT_EQ(writes(key), 1) << key;
    EXPECT_EQ(writes("G:"), 3);
}

// Another client's write between a reviewer's questions costs the next ones no read of the task.
// A write that cannot change the task's answer (another work's or change task's documents, another
// order's parts, a table that decides no change task) leaves the snapshot answering on either
// engine, whose stamps and counts tell the tasks apart; so does, on SQLite, a write of the task's
// rows that none of its answers read (a document changed that is no drawing before or after, a part
// the part check leaves out; a document stored or deleted counts whatever it is). After a write of
// the task's own rows the rows held guide the questions and the tables confirm them; a write of the
// parts of change orders alone reads the parts of the task's order again and the rest of the rows
// still answer. Every answer is the tables'.
TEST_P(ECOAuditLevelTest, AnotherClientsWriteCostsTheNextQuestionsNoReadOfTheTask) {
    const bool server = vqtest::DbWorkspace::OnPostgreSQL();
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode, State, Other4) VALUES ('DA2', "
        "'JX-01[M]#001', 'a2.dwg', 'A', '评审', ''); INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, "
        "IsECOFile, "
        "CurrentAuditLevel, MaxAuditLevel) VALUES ('JX-01[M]#001', 'DA2', 'N', 1, 2)");
    ws.Execute("INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('W0', 'XM-09#002', "
               "'w.dwg', 'A'), ('X0', 'JX-02[M]#001', 'x.dwg', 'A'), ('X1', 'JX-02[M]#001', 'x.dwg', 'B'); "
               "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-02', 'A', '0'); "
               "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) "
               "VALUES ('JX-02[M]#001', 'X0', 'N', 0, 2); "
               "INSERT INTO UserInformation (UserLogName, UserName) VALUES ('other', '他人')");
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DA', 'DB', 'SH')");
    struct Case {
        const char* name;
        const char* write;
        bool ofTheTask;
        bool partsOnly = false; // of the parts of change orders alone
        // Of the task's rows, but of none its answers read (a document changed that is no drawing
        // before or after): SQLite's counts leave it out.
        bool readByNone = false;
    };
    const Case cases[] = {
        {"a plain work's document stored",
         "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('W1', 'XM-09#002', "
         "'w.dwg', 'B')",
         false},
        {"a plain work's document's state changed", "UPDATE TeamWorkResult SET State = '正式' WHERE FileID = 'W0'",
         false},
        {"a plain work's document's file renamed",
         "UPDATE TeamWorkResult SET FileName = 'w0.dwg' WHERE FileID = 'W0'", false},
        {"a plain work's document moved into the task",
         "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('W2', 'XM-09#002', "
         "'w.dwg', 'C'); UPDATE TeamWorkResult SET WorkID = 'jx-01[m]#001' WHERE FileID = 'W2'",
         true},
        {"a plain work's documents deleted", "DELETE FROM TeamWorkResult WHERE WorkID = 'XM-09#002'", false},
        {"another change task's document deleted", "DELETE FROM TeamWorkResult WHERE FileID = 'X0'", false},
        {"another order's parts stored again",
         "DELETE FROM ECOModifyPart WHERE ECONo = 'JX-02'; INSERT INTO ECOModifyPart (ECONo, PartCode, "
         "Other3) "
         "VALUES ('JX-02', 'B', '0')",
         false, true},
        {"a user's description changed",
         "UPDATE UserInformation SET UserDescription = 'x' WHERE UserLogName = 'other'", false},
        {"the task's drawing of B taken back",
         "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DB'", true},
        {"the task's second drawing of A deleted", "DELETE FROM TeamWorkResult WHERE FileID = 'DA2'", true},
        {"a part added to the order",
         "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'D', '0')", true, true},
        {"a part of the order no longer changed", "UPDATE ECOModifyPart SET Other3 = '1' WHERE ECONo = "
         "'JX-01' AND PartCode = 'B'", true, true},
        {"a part of the order spelled in lower case",
         "UPDATE ECOModifyPart SET PartCode = 'b' WHERE ECONo = 'JX-01' AND PartCode = 'B'", true, true},
        {"a second spelling of a part of the order",
         "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'a', '0')", true, true},
        {"the task's drawing of B moved to a plain work",
         "UPDATE TeamWorkResult SET WorkID = 'XM-09#002' WHERE FileID = 'DB'", true},
        {"the order's sheet's file renamed",
         "UPDATE TeamWorkResult SET FileName = 'sheet2.tbl' WHERE FileID = 'SH'", true, false, true},
        {"a document of the task stored",
         "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('R1', 'JX-01[M]#001', "
         "'r.doc', 'C')",
         true},
        {"that document renamed as a drawing",
         "UPDATE TeamWorkResult SET FileName = 'r.DWG' WHERE FileID = 'R1'", true},
        {"the task's drawing of A renamed as a document",
         "UPDATE TeamWorkResult SET FileName = 'a.pdf' WHERE FileID = 'DA'", true},
        {"a part of the order that the part check leaves out stored",
         "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'E', '1')", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ECOTaskSnapshot snapshot;
        snapshot.AssumeCosts(0.01, 0.001);
        CECOAuditLevel kept(&snapshot), tables;
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), tables.CheckModifiedPartsReady(kTask, 1));
        ASSERT_EQ(snapshot.Reads(), 1u);
        ws.Execute(c.write);
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), tables.CheckModifiedPartsReady(kTask, 1));
        EXPECT_EQ(snapshot.Reads(), 1u) << "the task read again";
        EXPECT_EQ(snapshot.Stale(), c.ofTheTask && !c.partsOnly && (server || !c.readByNone));
        // The next questions answer as the tables, whether the rows still guide or were read again.
        for (int question = 0; question < 2; ++question) {
            EXPECT_EQ(kept.CountUnfinishedFiles(kTask), tables.CountUnfinishedFiles(kTask));
            EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), tables.CheckModifiedPartsReady(kTask, 1));
        }
    }
}

// After commits of another client that write the parts of change orders alone (on SQLite the order's
// count alone moved, on PostgreSQL the order's stamp alone) the rest of the task
// still answers; the parts of its order
// are read again when an answer depends on them (a part the snapshot names without a drawing at the
// level, confirmed by the tables, answers first): every answer is the tables', with the reviewer's
// own decisions between them. A commit that writes another row too, or a count whose part triggers
// count a part as any other row (an earlier version's), leaves the rows to guide.
TEST_P(ECOAuditLevelTest, AnotherClientsWritesOfOrderPartsAloneReadOnlyThePartsAgain) {
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DA', 'DB', 'SH')");
    ECOTaskSnapshot snapshot;
    snapshot.AssumeCosts(0.01, 0.001);
    CECOAuditLevel kept(&snapshot), tables;
    ASSERT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    struct Step {
        const char* name;
        const char* write; // another client's, or the reviewer's own decision on DA with ""
        int ready;         // at level 1; -1: as the tables answer
        bool stale;
    };
    const Step steps[] = {
        {"a part without a drawing added", "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', "
                                           "'D', '0')",
         0, false},
        {"that part no longer changed", "UPDATE ECOModifyPart SET Other3 = '1' WHERE PartCode = 'D'", 1, false},
        {"a part spelled in lower case", "UPDATE ECOModifyPart SET PartCode = 'b' WHERE PartCode = 'B'", 0,
         false},
        {"the part's code with a blank after it",
         "UPDATE ECOModifyPart SET PartCode = 'B ' WHERE ECONo = 'JX-01' AND PartCode = 'b'", -1, false},
        {"the reviewer's own decision", "", -1, false},
        {"a second spelling of a part", "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', "
                                        "'a', '0')",
         -1, false},
        {"the second spelling deleted", "DELETE FROM ECOModifyPart WHERE PartCode = 'a' COLLATE BINARY", -1,
         false},
        {"another order's part", "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-02', 'A', "
                                 "'0')",
         -1, false},
        {"the part's code as it was", "UPDATE ECOModifyPart SET PartCode = 'B' WHERE ECONo = 'JX-01' AND "
                                      "Trim(PartCode) = 'B'",
         1, false},
        {"the part without a drawing at the top level no longer changed, another part changed",
         "UPDATE ECOModifyPart SET Other3 = '1' WHERE ECONo = 'JX-01' AND PartCode = 'B'\n"
         "UPDATE ECOModifyPart SET Other3 = '0' WHERE PartCode = 'C'",
         0, false},
        {"a part and the sheet's level in one commit",
         "UPDATE ECOModifyPart SET Other3 = '2' WHERE PartCode = 'D'\n"
         "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'",
         0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!*step.write) {
            EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
        } else {
            // The statements of a step in one transaction of another client (a server compares a
            // code's bytes as text).
            const std::string bytes = "PartCode = 'a' COLLATE BINARY";
            std::string write = step.write;
            if (const auto at = write.find(bytes);
                at != std::string::npos && vqtest::DbWorkspace::OnPostgreSQL())
                write.replace(at, bytes.size(), "PartCode::text = 'a'");
            _ConnectionPtr other = ws.Connect();
            other->BeginTrans();
            std::istringstream statements(write);
            for (std::string statement; std::getline(statements, statement);)
                other->Execute(CString(statement));
            other->CommitTrans();
        }
        // First at the top level, where the snapshot names a part without a drawing there: the
        // tables confirm it (or not) before the order's parts are read again.
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 2), tables.CheckModifiedPartsReady(kTask, 2));
        const int ready = kept.CheckModifiedPartsReady(kTask, 1);
        EXPECT_EQ(ready, tables.CheckModifiedPartsReady(kTask, 1));
        if (step.ready >= 0) {
            EXPECT_EQ(ready, step.ready);
        }
        EXPECT_EQ(snapshot.Stale(), step.stale);
        EXPECT_EQ(snapshot.Reads(), 1u) << "the task read again";
        for (int level = 0; level <= 2; ++level)
            EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, level), tables.CheckModifiedPartsReady(kTask, level));
        EXPECT_EQ(kept.CountUnfinishedFiles(kTask), tables.CountUnfinishedFiles(kTask));
    }
    if (vqtest::DbWorkspace::OnPostgreSQL())
        return; // a server's stamps are its own triggers', by key

    // A part trigger of an earlier version counts every task's writes in one row: any commit of another
    // client is then one of anything, and the rows guide.
    ws.Execute("CREATE TABLE ECOWatchedWrites (Writes INTEGER); INSERT INTO ECOWatchedWrites (Writes) "
               "VALUES (0); DROP TRIGGER TR_ECOWatch_PartUpdate; CREATE TRIGGER TR_ECOWatch_PartUpdate AFTER UPDATE OF "
               "ECONo, PartCode, Other3 ON ECOModifyPart BEGIN UPDATE ECOWatchedWrites SET Writes = Writes + 1; "
               "END");
    ECOTaskSnapshot earlier;
    earlier.AssumeCosts(0.01, 0.001);
    CECOAuditLevel guided(&earlier);
    EXPECT_EQ(guided.CheckModifiedPartsReady(kTask, 0), tables.CheckModifiedPartsReady(kTask, 0));
    ws.Execute("UPDATE ECOModifyPart SET Other3 = '0' WHERE PartCode = 'D'");
    EXPECT_EQ(guided.CheckModifiedPartsReady(kTask, 0), 0);
    EXPECT_EQ(tables.CheckModifiedPartsReady(kTask, 0), 0);
    EXPECT_TRUE(earlier.Stale());
    EXPECT_EQ(earlier.Reads(), 1u);
}

// SQLite: another client's commit counts as a write of the task unless the counts of change-task
// writes and every one of their triggers are there, the task's count among them; without one (a
// database of an earlier version, a trigger dropped or replaced by one that counts nothing, the
// task's count deleted, which its documents then do not make again) every commit does. A write of
// the task's rows is seen either way, its drawing's as its level row's, and every answer is the
// tables'.
TEST_P(ECOAuditLevelTest, WithoutTheCountOrOneOfItsTriggersEveryCommitOfAnotherClientCounts) {
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "a server stamps the writes per task";
    ws.Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('other', '他人')");
    std::string dropAll;
    for (const char* table : {"Level", "Result", "Part"})
        for (const char* write : {"Insert", "Delete", "Update"})
            dropAll += std::string("DROP TRIGGER IF EXISTS TR_ECOWatch_") + table + write + "; ";
    struct Case {
        const char* name;
        std::string change;
        bool counts;
        // The write of the task's rows that the snapshot sees after the other client's commit.
        const char* taskWrite = "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 - CurrentAuditLevel WHERE "
                                "FileID = 'SH'";
    };
    const Case cases[] = {
        {"with the count", "", false},
        {"the task's drawing of B deleted", "", false, "DELETE FROM TeamWorkResult WHERE FileID = 'DB'"},
        {"the counts deleted", "DELETE FROM ECOTaskWrites", true},
        {"another task's count there",
         "INSERT INTO ECOTaskWrites (TaskKey, Writes) VALUES ('T:JX-02[M]#001', 7)", false},
        {"the counts deleted, then the task's drawing of A made one of part C", "DELETE FROM ECOTaskWrites",
         true, "UPDATE TeamWorkResult SET FileName = 'a2.dwg', PartCode = 'C' WHERE FileID = 'DA'"},
        {"a trigger dropped", "DROP TRIGGER TR_ECOWatch_PartDelete", true},
        {"a trigger of its name that counts nothing",
         "CREATE TRIGGER TR_ECOWatch_PartDelete AFTER DELETE ON ECOModifyPart BEGIN SELECT 1; END", true},
        {"as an earlier version made it", dropAll + "DROP TABLE ECOTaskWrites", true},
    };
    int description = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.change.empty())
            ws.Execute(CString(c.change));
        ECOTaskSnapshot snapshot;
        snapshot.AssumeCosts(0.01, 0.001);
        CECOAuditLevel kept(&snapshot), tables;
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), tables.CheckModifiedPartsReady(kTask, 1));
        ws.Execute(CString("UPDATE UserInformation SET UserDescription = '") + std::to_string(++description) +
                   "' WHERE UserLogName = 'other'");
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), tables.CheckModifiedPartsReady(kTask, 1));
        EXPECT_EQ(snapshot.Stale(), c.counts);
        ws.Execute(c.taskWrite);
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), tables.CheckModifiedPartsReady(kTask, 1));
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 0), tables.CheckModifiedPartsReady(kTask, 0));
        EXPECT_TRUE(snapshot.Stale()) << "the task's write not seen";
        EXPECT_EQ(snapshot.Reads(), 1u);
    }
}

// A task another client writes between every other question of a reviewer is not read again while
// reading it costs more than the tables' part check: its rows guide, at the cost of a question
// without them. Once nothing is written between its questions, it is read again, once, after its
// guided questions have cost what the read does. Where reading costs less than the part check, it is
// read again at the first question after each write instead.
TEST_P(ECOAuditLevelTest, AStaleSnapshotIsReadAgainOnlyWhereThatCostsLess) {
    for (const bool readingCheaper : {false, true}) {
        SCOPED_TRACE(readingCheaper ? "reading costs less than the part check"
                                    : "reading costs ten part checks");
        ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'");
        ECOTaskSnapshot snapshot;
        snapshot.AssumeCosts(readingCheaper ? 0.001 : 0.01, readingCheaper ? 0.01 : 0.001);
        CECOAuditLevel kept(&snapshot), tables;
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            ws.Execute(CString("UPDATE ECOAuditLevel SET CurrentAuditLevel = ") +
                       std::to_string((round + 1) % 2) + " WHERE FileID = 'SH'");
            for (int question = 0; question < 2; ++question)
                EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 0), tables.CheckModifiedPartsReady(kTask, 0));
            EXPECT_EQ(snapshot.Stale(), !readingCheaper);
        }
        if (readingCheaper) {
            EXPECT_EQ(snapshot.Reads(), 21u) << "read again at the first question after each write";
            continue;
        }
        EXPECT_EQ(snapshot.Reads(), 1u)
            << "read again although the task was written between every other question";
        for (int question = 0; question < 10; ++question) {
            EXPECT_EQ(snapshot.Reads(), 1u) << "read again after " << question << " quiet questions";
            EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 0), tables.CheckModifiedPartsReady(kTask, 0));
        }
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 0), tables.CheckModifiedPartsReady(kTask, 0));
        EXPECT_EQ(snapshot.Reads(), 2u) << "not read again after ten quiet questions";
        EXPECT_FALSE(snapshot.Stale());
        for (int question = 0; question < 10; ++question)
            EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 0), tables.CheckModifiedPartsReady(kTask, 0));
        EXPECT_EQ(snapshot.Reads(), 2u);
    }
}

// Other roles' writes between a reviewer's questions are stamped whatever they set or make: a
// client granted the product's tables alone (the stamps' table too, whose security keeps its rows
// from the client), one granted every sequence as well (before the schema is loaded again, which
// takes back what would set them), a role allowed to make objects in schema public, which shadows
// there, before any case, the functions and operators that the stamps' functions and the key
// sequences' function use (ShadowCatalog), and a role allowed to make schemas, which makes, open to
// every role, one named after the client and one after the owner (which the server's default
// search path puts first) with the stamps' table, their reader and the watched tables of its own.
// Each case is what a role sets or makes (settings of its session, its transaction or its role, a
// search path of its own, temporary objects named as the stamps', calls of the stamps' own
// functions, sequences it may not set) before it takes
// level 1 back after the reviewer found it complete (the sheet back at 0, or the order's parts
// stored again with a part without a drawing); the owner (the superuser the schema was loaded as)
// writes too. Each case is checked alike: the stamps of the task, its order or of all tasks
// changed, the tables say level 1 is open again and so does the reviewer's held snapshot, and the
// shadows' maker has gained nothing (no shadow ran, no attribute, membership or right on the
// stamps, every stamp trigger there, firing and its owner's).
TEST_P(ECOAuditLevelTest, NothingAnotherRoleSetsOrMakesKeepsItsWriteFromTheStamps) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        return; // SQLite's connection counts its writes itself
    const std::string client = ws.PgRole("client"), granted = ws.PgRole("granted"),
                      maker = ws.PgRole("maker"), namer = ws.PgRole("namer");
    ws.Execute(CString("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO " + granted));
    ws.RunSchema();
    ws.Execute(CString("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + client +
                       ", " + granted + "; GRANT CREATE ON SCHEMA public TO " + maker +
                       "; DO 'BEGIN EXECUTE format(''GRANT CREATE ON DATABASE %I TO " + namer +
                       "'', current_database()); END'"));
    ws.Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) "
               "VALUES ('OTHER#001', 'OT', 'N', 0, 1)");
    // The statements of a case as `role`, in one session; "RECONNECT" opens the next one.
    const auto run = [this](const std::string& role, const std::vector<std::string>& statements) {
        _ConnectionPtr conn = ws.ConnectAs(role);
        for (const std::string& statement : statements) {
            try {
                if (statement == "BEGIN")
                    conn->BeginTrans();
                else if (statement == "COMMIT")
                    conn->CommitTrans();
                else if (statement == "RECONNECT")
                    conn = ws.ConnectAs(role);
                else
                    conn->Execute(CString(statement));
            } catch (const _com_error& e) {
                ADD_FAILURE() << role << ": " << statement << ": " << e.Description().c_str();
                return;
            }
        }
    };
    ws.ShadowCatalog(maker);
    {
        _ConnectionPtr naming = ws.ConnectAs(namer);
        for (const std::string& schema : {client, std::string("sa")})
            for (const std::string& statement :
                 {"CREATE SCHEMA " + schema, "GRANT ALL ON SCHEMA " + schema + " TO PUBLIC",
                  "CREATE TABLE " + schema + ".ecotaskstamp AS SELECT * FROM public.ecotaskstamp",
                  "CREATE TABLE " + schema + ".ecoauditlevel (ECOTaskNo text, FileID text, IsECOFile text, "
                                             "CurrentAuditLevel integer, MaxAuditLevel integer)",
                  "CREATE TABLE " + schema + ".ecomodifypart (ECONo text, PartCode text, Other3 text)",
                  "GRANT ALL ON ALL TABLES IN SCHEMA " + schema + " TO PUBLIC",
                  "CREATE FUNCTION " + schema + ".vq_eco_stamp_read(stamp_key text) RETURNS integer LANGUAGE "
                  "plpgsql AS 'BEGIN INSERT INTO public.vq_shadowed VALUES (current_user, ''the stamps of "
                  "schema " + schema + "''); RETURN 0; END'"})
                naming->Execute(CString(statement));
    }
    const std::string sheetBack = "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'";
    // A write under more keys than a transaction stamps one by one: it stamps "G:" (rows of tasks of
    // their own, taken away again by the same statement's rollback where a case rolls it back).
    const std::string stampsG = "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, "
                                "MaxAuditLevel) SELECT 'G' || g || '[M]#001', 'G', 'N', 0, 1 FROM "
                                "generate_series(1, 9) g";
    // The order's parts stored again, with D (no drawing) in place of B: a deletion and inserts.
    const std::vector<std::string> partsAgain = {
        "BEGIN", "DELETE FROM ECOModifyPart WHERE ECONo = 'JX-01'",
        "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'A', '0')",
        "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'D', '0')", "COMMIT"};
    const auto with = [](std::vector<std::string> first, const std::vector<std::string>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    const std::string publicFirst = "SET search_path = public, pg_catalog, pg_temp";
    struct Case {
        const char* name;
        std::string role;
        std::vector<std::string> statements;
        std::string byAdministrator = {}; // run before, by the administrator (the workspace's superuser)
        std::vector<std::string> refused = {}; // run before, each refused to the role
    };
    const std::vector<Case> cases = {
        {"the owner", "sa", {sheetBack}},
        {"the owner stores the order's parts again, with D in place of B", "sa", partsAgain},
        {"the owner, whose search path puts public first", "sa", with({publicFirst, sheetBack}, partsAgain)},
        {"a client", client, {sheetBack}},
        {"a client that set the stamps' settings for its session",
         client,
         {"SET vq_eco_stamp.last_G = '='", "SET vq_eco_stamp.last_T = '=JX-01[M]#001'",
          "SET vq_eco_stamp.last_O = '=JX-01'", "SET vq_eco_stamp.keys = '-1000'", sheetBack}},
        {"a client that set them for its transaction (SET LOCAL)",
         client,
         {"BEGIN", "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'OT'",
          "SET LOCAL vq_eco_stamp.last_G = '1'", "SET LOCAL vq_eco_stamp.last_T = 'T:JX-01[M]#001@1'",
          "SET LOCAL vq_eco_stamp.keys = '8'", sheetBack, "COMMIT"}},
        {"a client that set them in its transaction, after a stamp of its own in an earlier one",
         client,
         {stampsG, "BEGIN", "SELECT set_config('vq_eco_stamp.last_G', txid_current()::text, true)",
          "SELECT set_config('vq_eco_stamp.keys', '0', true)", sheetBack, "COMMIT"}},
        {"a client whose role has them, and a search path with public first, as its defaults",
         client,
         {"ALTER ROLE " + client + " SET search_path = public, pg_catalog", "RECONNECT", sheetBack},
         "ALTER ROLE " + client + " SET vq_eco_stamp.last_G = '='; ALTER ROLE " + client +
             " SET vq_eco_stamp.keys = '0'"},
        {"a client that set the mark again after it rolled back the savepoint of its stamp",
         client,
         {"BEGIN", "SAVEPOINT stamped", stampsG, "ROLLBACK TO SAVEPOINT stamped",
          "SELECT set_config('vq_eco_stamp.last_G', txid_current()::text, true)", sheetBack, "COMMIT"}},
        {"a client that stamped another task and set the count of its transaction's stamps back",
         client,
         {"BEGIN", "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'OT'",
          "SELECT set_config('vq_eco_stamp.keys', '0', true)", sheetBack, "COMMIT"}},
        {"a client that stamped another task and set the count of its transaction's stamps past the bound",
         client,
         {"BEGIN", "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'OT'",
          "SELECT set_config('vq_eco_stamp.keys', 'G', true)", sheetBack, "COMMIT"}},
        {"a client that stamped with the stamps' functions, took the mark away and set it again",
         client,
         {"BEGIN", "SELECT vq_eco_stamp('G:')", "SELECT vq_eco_stamp_read('G:')",
          "SELECT set_config('vq_eco_stamp.last_G', txid_current()::text, true)", sheetBack, "COMMIT"}},
        {"a client that marked the stamps as its transaction's and deleted them",
         client,
         {"BEGIN", "UPDATE ECOTaskStamp SET Xact = txid_current(), Writes = 0", "DELETE FROM ECOTaskStamp",
          sheetBack, "COMMIT"}},
        {"a client whose search path puts public first, storing the order's parts again", client,
         with({publicFirst, sheetBack}, partsAgain)},
        {"a client whose search path puts public first, adding a part without a drawing in a statement of "
         "its own",
         client,
         {publicFirst, "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'D', '0')"}},
        {"a client's temporary table named as the stamps, with a trigger of its own",
         client,
         {"CREATE TEMPORARY TABLE ecotaskstamp (StampKey text PRIMARY KEY, Writes bigint, Token bigint, Xact "
          "bigint)",
          "CREATE FUNCTION pg_temp.vq_shadow_stamp() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN INSERT INTO "
          "public.vq_shadowed VALUES (current_user, ''a temporary table''); RETURN NULL; END'",
          "CREATE TRIGGER vq_shadow_stamp BEFORE INSERT OR UPDATE ON pg_temp.ecotaskstamp FOR EACH ROW "
          "EXECUTE "
          "FUNCTION pg_temp.vq_shadow_stamp()",
          "SET search_path = pg_temp, public, pg_catalog", sheetBack}},
        {"a client's temporary sequences named as the marks', set to its transaction",
         client,
         {stampsG, "BEGIN", "CREATE TEMPORARY SEQUENCE vq_eco_stamped_g MINVALUE 0",
          "SELECT pg_catalog.setval('pg_temp.vq_eco_stamped_g'::regclass, pg_catalog.txid_current(), true)",
          "SET LOCAL search_path = pg_temp, public, pg_catalog",
          "SELECT pg_catalog.set_config('vq_eco_stamp.last_G', pg_catalog.txid_current()::text, true)",
          sheetBack, "COMMIT"}},
        {"a client granted every sequence, which set the stamps' marks to its transaction",
         granted,
         {"BEGIN", "SELECT pg_catalog.setval('vq_eco_stamped_g'::regclass, txid_current(), true)",
          "SELECT set_config('vq_eco_stamp.last_G', txid_current()::text, true)", sheetBack, "COMMIT"}},
        {"a client granted every sequence, which wrote a markup's key itself",
         granted,
         {"INSERT INTO DesignMarkupManage (FileLogID, FileID) VALUES (4711, 'm.dwg')", sheetBack}},
        {"a client granted every sequence, which tried to set the stamps' token and a key's sequence back",
         granted,
         {sheetBack},
         "",
         {"SELECT pg_catalog.setval('vq_eco_stamp_token'::regclass, 1)",
          "SELECT pg_catalog.setval('designmarkupmanage_filelogid_seq'::regclass, 1)"}},
    };
    // The stamps a write of the task's rows may change, as the owner reads them.
    const CString stamps = "SELECT string_agg(StampKey || '=' || Writes || '/' || Token, ' ' ORDER BY "
                           "lower(StampKey::text) COLLATE \"C\") FROM ECOTaskStamp WHERE StampKey IN "
                           "('T:JX-01[M]#001', 'O:JX-01', 'G:')";
    ASSERT_EQ(ws.ShadowsGained(maker), vqtest::DbWorkspace::kNothingShadowed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws.Execute(
            "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DA', 'DB', 'SH'); DELETE "
            "FROM ECOModifyPart WHERE PartCode = 'D'; INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) "
            "SELECT 'JX-01', 'B', '0' WHERE NOT EXISTS (SELECT 1 FROM ECOModifyPart WHERE PartCode = 'B')");
        ECOTaskSnapshot snapshot;
        CECOAuditLevel kept(&snapshot);
        ASSERT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1) << "level 1 complete";
        const CString before = ws.QueryText(stamps);
        if (!c.byAdministrator.empty())
            ws.Execute(CString(c.byAdministrator));
        for (const std::string& statement : c.refused) {
            bool ran = true;
            try {
                ws.ConnectAs(c.role)->Execute(CString(statement));
            } catch (const _com_error&) {
                ran = false;
            }
            EXPECT_FALSE(ran) << statement;
        }
        run(c.role, c.statements);
        ws.Execute(CString("ALTER ROLE " + client + " RESET ALL"));
        EXPECT_NE(ws.QueryText(stamps), before) << "the stamps";
        EXPECT_EQ(CECOAuditLevel().CheckModifiedPartsReady(kTask, 1), 0) << "the tables: level 1 open again";
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "the held snapshot";
        EXPECT_EQ(ws.ShadowsGained(maker), vqtest::DbWorkspace::kNothingShadowed);
    }
}

// The stamps are believed only while nothing another role may make stands in their way. A role
// granted TRIGGER on the stamps' table (as GRANT ALL ON ALL TABLES grants it) is enough for a
// reviewer's snapshot to stop believing them: a write that leaves the stamps as they were (here the
// owner puts them back) is then seen. A trigger that role makes there never runs with the owner's
// rights: every write that would stamp is refused while it stands, and TRUNCATE of the stamps is
// refused to it. A trigger of another role on a table the stamps watch, which moves a row of another
// task into the task before the row (after the stamp's own trigger saw it), is seen too: the held
// snapshot answers as the tables. And stamps the owner emptied compare equal to none: a snapshot
// read while they were empty sees the write that came before they were emptied again.
TEST_P(ECOAuditLevelTest, StampsAnotherRoleMayTriggerOrEmptyAreNotBelieved) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        return; // SQLite's connection counts its writes itself
    const std::string client = ws.PgRole("client");
    ws.Execute(CString("CREATE TABLE vq_tried (who text); GRANT INSERT ON vq_tried TO PUBLIC; GRANT SELECT, "
                       "INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " +
                       client + "; GRANT CREATE ON SCHEMA public TO " + client));
    // The sheet at `level`, and the stamps put back as they were: a write no stamp shows.
    const auto unstampedSheet = [this](int level) {
        const CString stampsBefore = ws.QueryText(
            "SELECT string_agg(format('UPDATE ECOTaskStamp SET Writes = %s, Token = %s, Xact = %s "
            "WHERE StampKey = %L', Writes, Token, coalesce(Xact::text, 'NULL'), StampKey), '; ') "
            "FROM ECOTaskStamp");
        ws.Execute(CString("UPDATE ECOAuditLevel SET CurrentAuditLevel = ") + std::to_string(level) +
                   " WHERE FileID = 'SH'");
        ws.Execute(stampsBefore);
    };
    // The statements in one session of the client: the error of the first that failed, else "".
    const auto asClient = [this, &client](const std::vector<const char*>& statements) {
        try {
            _ConnectionPtr session = ws.ConnectAs(client);
            for (const char* statement : statements)
                session->Execute(statement);
        } catch (const _com_error& e) {
            return std::string(e.Description().c_str());
        }
        return std::string();
    };
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1");
    {
        ECOTaskSnapshot snapshot;
        CECOAuditLevel kept(&snapshot);
        ASSERT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
        unstampedSheet(0);
        ASSERT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1)
            << "the snapshot believed the stamps, or the write was stamped: the rest proves nothing";
        unstampedSheet(1);
    }
    // What another role may do to the stamps, each undone after its row but the last.
    const struct {
        const char* what;
        std::string grant, undo;
    } mayChange[] = {
        {"another role may set the stamps' token", "GRANT UPDATE ON SEQUENCE vq_eco_stamp_token TO " + client,
         "REVOKE UPDATE ON SEQUENCE vq_eco_stamp_token FROM " + client},
        {"the stamps' token is another role's", "ALTER SEQUENCE vq_eco_stamp_token OWNER TO " + client,
         "ALTER SEQUENCE vq_eco_stamp_token OWNER TO CURRENT_USER"},
        {"another role may trigger the stamps", "GRANT TRIGGER, TRUNCATE ON ECOTaskStamp TO " + client, ""}};
    for (const auto& change : mayChange) {
        SCOPED_TRACE(change.what);
        ECOTaskSnapshot snapshot;
        CECOAuditLevel kept(&snapshot);
        ASSERT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
        ws.Execute(CString(change.grant));
        unstampedSheet(0);
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
        if (!change.undo.empty()) {
            ws.Execute(CString(change.undo));
            unstampedSheet(1);
        }
    }

    // The client's trigger on the stamps (of a temporary function, and of one of its own): no write
    // that would stamp runs it, not even the owner's, and the stamps cannot be emptied.
    EXPECT_NE(asClient({"CREATE FUNCTION pg_temp.vq_try() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN INSERT "
                        "INTO public.vq_tried VALUES (current_user); RETURN NULL; END'",
                        "CREATE TRIGGER a_try BEFORE INSERT OR UPDATE ON public.ecotaskstamp FOR EACH "
                        "STATEMENT EXECUTE FUNCTION pg_temp.vq_try()",
                        "UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'SH'"}),
              "");
    ws.Execute("CREATE FUNCTION vq_try() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN INSERT INTO "
               "public.vq_tried VALUES (current_user); RETURN NULL; END'");
    ws.Execute(CString("ALTER FUNCTION vq_try() OWNER TO " + client));
    EXPECT_EQ(asClient({"CREATE TRIGGER a_try BEFORE INSERT OR UPDATE ON public.ecotaskstamp FOR EACH "
                        "STATEMENT EXECUTE FUNCTION public.vq_try()"}),
              "");
    EXPECT_NE(asClient({"UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'"}), "");
    bool ownerWrote = true;
    try {
        ws.Connect()->Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 2 WHERE FileID = 'DA'");
    } catch (const _com_error&) {
        ownerWrote = false;
    }
    EXPECT_FALSE(ownerWrote) << "the owner's write is refused too";
    EXPECT_NE(asClient({"TRUNCATE ECOTaskStamp"}), "");
    EXPECT_EQ(ws.QueryText("SELECT count(*) || ' tried, ' || (SELECT count(*) FROM ECOTaskStamp WHERE StampKey "
                           "= 'G:') || ' G:' FROM vq_tried"),
              "0 tried, 1 G:");
    EXPECT_EQ(ws.QueryText(CString("SELECT CASE WHEN rolsuper THEN 'superuser' ELSE 'no superuser' END FROM "
                                   "pg_roles WHERE rolname = '" +
                                   client + "'")),
              "no superuser");
    ws.Execute(CString("DROP TRIGGER a_try ON ECOTaskStamp; REVOKE TRIGGER, TRUNCATE ON ECOTaskStamp FROM " +
                       client + "; UPDATE ECOAuditLevel SET CurrentAuditLevel = 2 WHERE FileID IN ('DA', "
                                "'SH'); INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, "
                                "CurrentAuditLevel, MaxAuditLevel) VALUES ('OTHER#001', 'OT', 'N', 1, 1)"));

    // A trigger of the client on a table the stamps watch, which moves another task's row into the
    // task after the stamps' own trigger saw the row.
    ws.Execute(CString("GRANT TRIGGER ON ECOAuditLevel TO " + client));
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    ASSERT_EQ(kept.CountUnfinishedFiles(kTask), 1) << "every document at its maximum";
    EXPECT_EQ(asClient({"CREATE FUNCTION vq_move() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN IF NEW.FileID = "
                        "''OT'' THEN NEW.ECOTaskNo := ''JX-01[M]#001''; END IF; RETURN NEW; END'",
                        "CREATE TRIGGER zz_move BEFORE UPDATE ON ECOAuditLevel FOR EACH ROW EXECUTE FUNCTION "
                        "vq_move()",
                        "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'OT'"}),
              "");
    EXPECT_EQ(CECOAuditLevel().CountUnfinishedFiles(kTask), 0) << "the tables: a document below its maximum";
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0) << "the held snapshot";
    ws.Execute("DROP TRIGGER zz_move ON ECOAuditLevel; DELETE FROM ECOAuditLevel WHERE FileID = 'OT'");

    // The stamps emptied by their owner, a snapshot read, a write, and the stamps emptied again.
    ws.Execute("TRUNCATE ECOTaskStamp");
    ECOTaskSnapshot emptied;
    CECOAuditLevel reader(&emptied);
    ASSERT_EQ(reader.CountUnfinishedFiles(kTask), 1);
    EXPECT_EQ(asClient({"UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'SH'"}), "");
    ws.Execute("TRUNCATE ECOTaskStamp");
    EXPECT_EQ(reader.CountUnfinishedFiles(kTask), 0);
}

// Logical replication applies rows without the statements whose triggers stamp them. A write that
// no stamp shows (here: the sheet put back, and the stamps put back as they were) is not seen by a
// snapshot that trusts the stamps; in a database that subscribes to a publication the snapshot
// trusts none, and its next decision answers as one without a snapshot does.
TEST_P(ECOAuditLevelTest, ADatabaseThatSubscribesIsReadAtEveryDecision) {
    if (!vqtest::DbWorkspace::OnPostgreSQL())
        return; // SQLite's connection counts its writes itself
    const auto unstampedSheet = [this](int level) {
        const CString stampsBefore = ws.QueryText(
            "SELECT string_agg(format('UPDATE ECOTaskStamp SET Writes = %s, Token = %s, Xact = %s "
            "WHERE StampKey = %L', Writes, Token, coalesce(Xact::text, 'NULL'), StampKey), '; ') "
            "FROM ECOTaskStamp");
        ASSERT_FALSE(stampsBefore.IsEmpty());
        ws.Execute(CString("UPDATE ECOAuditLevel SET CurrentAuditLevel = ") + std::to_string(level) +
                   " WHERE FileID = 'SH'");
        ws.Execute(stampsBefore);
    };
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'SH'");
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    for (const char* file : {"DA", "DB"})
        EXPECT_EQ(kept.AdvanceFileLevel(kTask, file, 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    unstampedSheet(0);
    ASSERT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1)
        << "the snapshot trusted the stamps, or the write was stamped: the rest proves nothing";

    struct Subscription {
        vqtest::DbWorkspace& ws;
        explicit Subscription(vqtest::DbWorkspace& w) : ws(w) {
            ws.Execute("CREATE SUBSCRIPTION vq_test_subscription CONNECTION 'host=127.0.0.1 dbname=none' "
                       "PUBLICATION vq_none WITH (connect = false, enabled = false, create_slot = false, "
                       "slot_name = NONE)");
        }
        ~Subscription() { ws.Execute("DROP SUBSCRIPTION IF EXISTS vq_test_subscription"); }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
    };
    const Subscription subscription(ws);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "the sheet is back at 0";
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "SH", 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    unstampedSheet(0);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), CECOAuditLevel().CheckModifiedPartsReady(kTask, 1));
}

// After a reviewer's snapshot released a complete level, every step that comes to wait there is
// released by its next decisions as the table's statements release it: written by another client
// (in either table, under another spelling of the document's id), by the reviewer's own decision
// moving a document there, after its own release was rolled back, and after a rolled-back removal of
// a waiting step. The reviewer names the task in another spelling than its rows.
TEST_P(ECOAuditLevelTest, AReleasedLevelReleasesEveryStepThatComesToWaitThere) {
    AddDocuments();
    const char* const task = "jx-01[M]#001";
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    for (const char* file : {"DA", "DB", "SH"}) {
        EXPECT_EQ(kept.AdvanceFileLevel(task, file, 1), 1);
        EXPECT_EQ(kept.ResetWaitingAudits(1, task, 1), 1);
    }
    EXPECT_EQ(Steps(), "DA/未完成 DA2/等待 DB/未完成 DC/等待 RA/等待 RB/等待 SH/未完成 | DA/未完成 ");

    ws.Execute("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('db', '批准', '等待')");
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 0), 1);
    EXPECT_EQ(Step("TeamWorkAudit", "DB", "批准"), "未完成 ");
    ws.Execute("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('DA', '批准', '等待')");
    ws.Execute(
        "INSERT INTO TeamWorkGroupAudit (FileID, AuditTask, State) VALUES ('DB', '批准', '等待'), ('RB', "
        "'批准', '等待')");
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 0), 1);
    EXPECT_EQ(Step("TeamWorkAudit", "DA", "批准"), "未完成 ");
    EXPECT_EQ(Step("TeamWorkGroupAudit", "DB", "批准"), "等待 ") << "group steps only when asked";
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 1), 1);
    EXPECT_EQ(Step("TeamWorkGroupAudit", "DB", "批准"), "未完成 ");
    EXPECT_EQ(Step("TeamWorkGroupAudit", "RB", "批准"), "等待 ") << "RB is at level 0";

    // The reviewer's own decisions move documents with waiting steps to the level.
    EXPECT_EQ(kept.AdvanceFileLevel(task, "RA", 1), 1);
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 1), 1);
    EXPECT_EQ(kept.AdvanceFileLevel(task, "rb", 1), 1);
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 1), 1);
    EXPECT_EQ(Rows("SELECT FileID FROM TeamWorkAudit WHERE State = '等待' ORDER BY FileID", 1), "DA2 DC ");
    EXPECT_EQ(Rows("SELECT FileID FROM TeamWorkGroupAudit WHERE State = '等待'", 1), "");

    // A release rolled back with its decision: the step waits again.
    ws.Execute("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('DB', '会签', '等待')");
    theApp.m_pConnPDM->BeginTrans();
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 0), 1);
    EXPECT_EQ(Step("TeamWorkAudit", "DB", "会签"), "未完成 ");
    theApp.m_pConnPDM->RollbackTrans();
    EXPECT_EQ(Step("TeamWorkAudit", "DB", "会签"), "等待 ");
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 0), 1);
    EXPECT_EQ(Step("TeamWorkAudit", "DB", "会签"), "未完成 ");

    // A waiting step removed by a decision that is rolled back: it is there again, waiting.
    ws.Execute("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('DA', '会签', '等待')");
    theApp.m_pConnPDM->BeginTrans();
    Write("DELETE FROM TeamWorkAudit WHERE FileID = 'DA' AND AuditTask = '会签'");
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 0), 1);
    theApp.m_pConnPDM->RollbackTrans();
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 0), 1);
    EXPECT_EQ(Step("TeamWorkAudit", "DA", "会签"), "未完成 ");

    // Another client moves a document with a waiting step to the level.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'DA2'");
    EXPECT_EQ(kept.ResetWaitingAudits(1, task, 0), 1);
    EXPECT_EQ(Step("TeamWorkAudit", "DA2", "审核"), "未完成 ");
}

// A database made before the waiting steps were indexed: the steps are released as the statements
// of a decision without a snapshot release them.
TEST_P(ECOAuditLevelTest, WithoutTheWaitingIndexesTheStepsAreReleasedAsBefore) {
    ws.Execute("DROP INDEX IX_TeamWorkGroupAudit_Waiting");
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    for (const char* file : {"DA", "DB", "SH"}) {
        EXPECT_EQ(kept.AdvanceFileLevel(kTask, file, 1), 1);
        EXPECT_EQ(kept.ResetWaitingAudits(1, kTask, 1), 1);
    }
    EXPECT_EQ(Steps(), "DA/未完成 DB/未完成 SH/未完成 | DA/未完成 ");
}

// Between one reviewer's decisions others change the task: the snapshot's answers are those of
// the table, whichever part, document or sheet the change touched.
TEST_P(ECOAuditLevelTest, ASnapshotAnswersAsTheTableAfterOtherWritersChangedIt) {
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "B is missing";
    // B reaches level 1 elsewhere, and the sheet too.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DB', 'SH')");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    // B goes back to 0 elsewhere: level 1 is no longer complete.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DB'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    // The order drops B: A and the sheet make it complete.
    ws.Execute("UPDATE ECOModifyPart SET Other3 = '1' WHERE PartCode = 'B'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    ws.Execute("UPDATE ECOModifyPart SET Other3 = '0' WHERE PartCode = 'B'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);

    // Unfinished while A is below its maximum; finished once others brought every document there.
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = MaxAuditLevel");
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 1);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH'");
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0);
    // A document of the task read before others moved it advances from where the table has it.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'DA'");
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 1);
    EXPECT_EQ(Level("DA"), "2");
    EXPECT_EQ(kept.AdvanceFileLevel(kTask, "DA", 1), 0);

    // The sheet alone keeps level 1 closed, until another writer replaces the order's sheet row by
    // one that has reached it: the level opens, and the steps waiting for it are released.
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << "the sheet is at 0";
    ws.Execute("DELETE FROM ECOAuditLevel WHERE FileID = 'SH'");
    ws.Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) "
               "VALUES ('JX-01[M]#001', 'SH2', 'Y', 1, 2)");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    EXPECT_EQ(kept.ResetWaitingAudits(1, kTask, 1), 1);
    EXPECT_EQ(StepState("TeamWorkAudit", "DB"), "未完成") << "B is at level 1";
    // Later answers follow the new sheet row: taken back to 0 elsewhere, it closes level 1 again.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH2'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 2 WHERE FileID = 'SH2'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 2), 0) << "B cannot reach level 2";
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);

    // Writes over more tasks than a transaction stamps one by one: one statement over many tasks
    // that takes the sheet back, then a transaction of many tasks' rows that ends with the sheet.
    ws.Execute(
        "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 20) INSERT INTO "
        "ECOAuditLevel (ECOTaskNo, FileID, CurrentAuditLevel) SELECT 'MANY#' || n, 'M' || n, 1 FROM g");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    ws.Execute(
        "UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'SH2' OR ECOTaskNo LIKE 'MANY#%'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    _ConnectionPtr other = ws.Connect();
    other->BeginTrans();
    for (int i = 1; i <= 12; ++i)
        other->Execute(CString("UPDATE ECOAuditLevel SET CurrentAuditLevel = 2 WHERE FileID = 'M") +
                       std::to_string(i) + "'");
    other->Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'SH2'");
    other->CommitTrans();
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
}

// Once a level is complete, the documents that do not decide it (a report beside a part's drawing)
// still go on to it and have their waiting steps released; a drawing taken back elsewhere closes it.
TEST_P(ECOAuditLevelTest, ASnapshotKeepsAnsweringACompleteLevelAsTheTableDoes) {
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode, State, Other4) VALUES ('RA', "
        "'JX-01[M]#001', 'a.doc', 'A', '评审', ''), ('DA2', 'JX-01[M]#001', 'a2.dwg', 'A', '评审', '')");
    ws.Execute(
        "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) VALUES "
        "('JX-01[M]#001', 'RA', 'N', 0, 2), ('JX-01[M]#001', 'DA2', 'N', 0, 2)");
    ws.Execute("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('RA', '审核', '等待'), ('DA2', "
               "'审核', '等待')");
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    for (const char* file : {"DA", "DB", "SH"}) {
        EXPECT_EQ(kept.AdvanceFileLevel(kTask, file, 1), 1);
        EXPECT_EQ(kept.ResetWaitingAudits(1, kTask, 0), 1);
    }
    EXPECT_EQ(StepState("TeamWorkAudit", "DB"), "未完成");
    for (const char* file : {"RA", "DA2"}) {
        EXPECT_EQ(kept.AdvanceFileLevel(kTask, file, 1), 1);
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1) << file;
        EXPECT_EQ(kept.ResetWaitingAudits(1, kTask, 0), 1);
        EXPECT_EQ(StepState("TeamWorkAudit", file), "未完成") << file;
    }
    // A's first drawing goes back elsewhere: its second one keeps the part at level 1. B's goes
    // back: the level is no longer complete; once B is back, it is again.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DA'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DB'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID = 'DB'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 1);
    // A part the order gains elsewhere, with no drawing at level 1, closes it too.
    ws.Execute("UPDATE ECOModifyPart SET Other3 = '0' WHERE PartCode = 'C'");
    EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0);
    EXPECT_EQ(kept.CountUnfinishedFiles(kTask), 0);
}

// Other clients write between two decisions of a reviewer so that the task keeps as many rows, as
// many of them at the level, as many order parts and its sheet where it was, while a part's only
// drawing at the level is no longer there: the reviewer's next decision answers and releases
// exactly as a decision without a snapshot does (the level is not complete).
TEST_P(ECOAuditLevelTest, ADecisionAfterOtherClientsWroteAnswersAsOneWithoutASnapshot) {
    AddDocuments();
    struct Case {
        const char* name;
        std::vector<const char*> completing; // the reviewer's documents that complete level 1
        std::function<void()> others;        // what other clients write meanwhile
    };
    const std::vector<Case> cases = {
        {"A's drawing rejected, A's report passed (complete by a drawing of C)",
         {"DA", "DB", "DC"},
         [] {
             ECOTaskSnapshot second;
             CECOAuditLevel client2(&second), client3;
             EXPECT_EQ(client2.AdvanceFileLevel(kTask, "DA", 0), 1);
             EXPECT_EQ(client2.RejectECOFiles(kTask, "更改", "审核"), 1);
             EXPECT_EQ(client3.AdvanceFileLevel(kTask, "RA", 1), 1);
             EXPECT_EQ(client3.ResetWaitingAudits(1, kTask, 1), 1);
         }},
        {"A's drawing rejected, the sheet and A's report passed again",
         {"DA", "DB", "SH"},
         [] {
             ECOTaskSnapshot second, third;
             CECOAuditLevel client2(&second), client3(&third);
             EXPECT_EQ(client2.AdvanceFileLevel(kTask, "DA", 0), 1);
             EXPECT_EQ(client2.RejectECOFiles(kTask, "更改", "审核"), 1);
             for (const char* file : {"SH", "RA"}) {
                 EXPECT_EQ(client3.AdvanceFileLevel(kTask, file, 1), 1);
                 EXPECT_EQ(client3.ResetWaitingAudits(1, kTask, 1), 1);
             }
         }},
        {"the order's parts stored again with D in place of B",
         {"DA", "DB", "SH"},
         [] {
             // As the change order dialog stores its part list: every row deleted and inserted.
             Write("DELETE FROM ECOModifyPart WHERE ECONo = 'JX-01'");
             Write("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'A', '0')");
             Write("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'D', '0')");
             Write("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', 'C', '1')");
         }},
        {"A's drawing renamed to a document",
         {"DA", "DB", "SH"},
         [] { Write("UPDATE TeamWorkResult SET FileName = 'a.pdf' WHERE FileID = 'DA'"); }},
        {"A's drawing given to part C",
         {"DA", "DB", "SH"},
         [] { Write("UPDATE TeamWorkResult SET PartCode = 'C' WHERE FileID = 'DA'"); }},
    };
    BoxCounter boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcomes[2];
        for (const bool kept : {false, true}) {
            theApp.m_pConnPDM->BeginTrans();
            ECOTaskSnapshot snapshot;
            CECOAuditLevel reviewer(kept ? &snapshot : nullptr);
            for (const char* file : c.completing) {
                EXPECT_EQ(reviewer.AdvanceFileLevel(kTask, file, 1), 1);
                EXPECT_EQ(reviewer.ResetWaitingAudits(1, kTask, 1), 1);
            }
            EXPECT_EQ(Rows("SELECT State FROM TeamWorkAudit WHERE FileID = 'DB'", 1), "未完成 ")
                << "level 1 complete";
            c.others();
            boxes.Take();
            // The reviewer passes B's report on to level 1.
            Outcome& outcome = outcomes[kept ? 1 : 0];
            EXPECT_EQ(reviewer.AdvanceFileLevel(kTask, "RB", 1), 1);
            outcome.answer = reviewer.CheckModifiedPartsReady(kTask, 1);
            EXPECT_EQ(reviewer.ResetWaitingAudits(1, kTask, 1), 1);
            outcome.warnings = boxes.Take();
            outcome.steps = Steps();
            theApp.m_pConnPDM->RollbackTrans();
        }
        EXPECT_EQ(outcomes[0].answer, 0) << "A has no drawing at level 1";
        EXPECT_EQ(outcomes[1].answer, outcomes[0].answer);
        EXPECT_EQ(outcomes[1].warnings, outcomes[0].warnings);
        EXPECT_EQ(outcomes[1].steps, outcomes[0].steps);
    }
}

// Another client makes a document a drawing by its new name after the reviewer's snapshot was
// read: its code is one more than the order has at level 0. Whether every document is finished is
// then answered with the more-parts warning, as the tables answer it, also by the snapshot gone
// stale, which knows a document below its maximum.
TEST_P(ECOAuditLevelTest, AStaleSnapshotWarnsOfMorePartsAsTheTablesWhenCountingUnfinishedFiles) {
    AddDocuments();
    Write("UPDATE TeamWorkResult SET FileName = 'c.doc' WHERE FileID = 'DC'");
    BoxCounter boxes;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "with a snapshot" : "without one");
        theApp.m_pConnPDM->BeginTrans();
        ECOTaskSnapshot snapshot;
        snapshot.AssumeCosts(1, 0.001); // read again only after a thousand guided questions
        CECOAuditLevel reviewer(kept ? &snapshot : nullptr);
        boxes.Take();
        EXPECT_EQ(reviewer.CountUnfinishedFiles(kTask), 0);
        EXPECT_EQ(boxes.Take(), 0) << "A and B at level 0, as many codes as the order has";
        Write("UPDATE TeamWorkResult SET FileName = 'c.dwg' WHERE FileID = 'DC'");
        for (int question = 0; question < 2; ++question) {
            EXPECT_EQ(reviewer.CountUnfinishedFiles(kTask), 0) << "every document is below its maximum";
            EXPECT_EQ(boxes.Take(), 1) << "C's drawing at level 0 besides A's and B's";
        }
        if (kept) {
            EXPECT_TRUE(snapshot.Stale());
        }
        theApp.m_pConnPDM->RollbackTrans();
    }
}

namespace {

// Every level of the task asked of the reviewer and then of the tables: the same answer and the same
// warnings.
void ExpectEveryLevelAsTheTables(CECOAuditLevel& reviewer, CECOAuditLevel& tables, BoxCounter& boxes) {
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        boxes.Take();
        const int answer = reviewer.CheckModifiedPartsReady(kTask, level);
        const int warned = boxes.Take();
        EXPECT_EQ(answer, tables.CheckModifiedPartsReady(kTask, level));
        EXPECT_EQ(warned, boxes.Take());
    }
}

} // namespace

// A stale snapshot's questions with nothing written between them but the reviewer's own decisions
// answer as the tables do, level by level, warnings included: a document moved across a level (B's
// drawing into level 1 where B was missing, C's drawing there, where the order has no C), a row of
// the order's sheet moved, or a document taken back with the sheet changes the answers there; a
// move within the levels already reached does not, nor does a drawing that comes to a level where
// another drawing of its part in the same spelling already is (A's second drawing), unlike one in
// another spelling (a3.dwg of part "a").
TEST_P(ECOAuditLevelTest, AStaleSnapshotsQuietQuestionsFollowTheOwnMovesOfEveryDocument) {
    AddDocuments();
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode, State, Other4) VALUES ('DA3', "
        "'JX-01[M]#001', 'a3.dwg', 'a', '评审', ''); INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, "
        "IsECOFile, CurrentAuditLevel, MaxAuditLevel) VALUES ('JX-01[M]#001', 'DA3', 'N', 0, 2)");
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DA', 'SH', 'DA2')");
    BoxCounter boxes;
    ECOTaskSnapshot snapshot;
    snapshot.AssumeCosts(1, 0.001); // read again only after a thousand guided questions
    CECOAuditLevel reviewer(&snapshot), tables;
    EXPECT_EQ(reviewer.CheckModifiedPartsReady(kTask, 1), 0) << "B's drawing at level 0";
    ws.Execute("UPDATE ECOAuditLevel SET MaxAuditLevel = 1 WHERE FileID = 'RB'");
    struct Move {
        const char* fileId;
        int advance;
    };
    const Move moves[] = {{"DA2", 1}, {"RA", 1}, {"DC", 1}, {"DA", 1}, {"DA3", 1}, {"SH", 1},
                          {"DB", 1},  {"DC", 1}, {"DC", 0}, {"DC", 1}, {"DA3", 1}, {"SH", 1}};
    for (const Move& move : moves) {
        SCOPED_TRACE(std::string(move.fileId) + (move.advance ? " one level up" : " taken back"));
        reviewer.AdvanceFileLevel(kTask, move.fileId, move.advance);
        for (int question = 0; question < 2; ++question) {
            ExpectEveryLevelAsTheTables(reviewer, tables, boxes);
        }
        EXPECT_TRUE(snapshot.Stale());
    }
    EXPECT_EQ(snapshot.Reads(), 1u);
}

// A reviewer's decisions in transactions on a stale snapshot: the question right after the own
// write takes the read that counted the write instead of reading the stamps again; every answer,
// and every warning, is the tables', on each level, also after another client's write between two
// decisions.
TEST_P(ECOAuditLevelTest, AStaleSnapshotsDecisionsInTransactionsAnswerAsTheTables) {
    AddDocuments();
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1 WHERE FileID IN ('DA', 'SH', 'DA2')");
    BoxCounter boxes;
    ECOTaskSnapshot snapshot;
    snapshot.AssumeCosts(1, 0.001); // read again only after a thousand guided questions
    CECOAuditLevel reviewer(&snapshot), tables;
    EXPECT_EQ(reviewer.CheckModifiedPartsReady(kTask, 1), 0);
    ws.Execute("UPDATE ECOAuditLevel SET MaxAuditLevel = 1 WHERE FileID = 'RB'");
    const char* files[] = {"DC", "DB", "RA", "DC", "DB", "SH"};
    for (int decision = 0; decision < 12; ++decision) {
        SCOPED_TRACE(decision);
        if (decision == 7)
            ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DA2'");
        theApp.m_pConnPDM->BeginTrans();
        reviewer.AdvanceFileLevel(kTask, files[decision % 6], decision < 6 ? 1 : 0);
        ExpectEveryLevelAsTheTables(reviewer, tables, boxes);
        theApp.m_pConnPDM->CommitTrans();
        EXPECT_TRUE(snapshot.Stale());
    }
    // A write of the reviewer's connection after the question that took the read: the next question
    // answers with it, as the tables do.
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 2");
    theApp.m_pConnPDM->BeginTrans();
    reviewer.AdvanceFileLevel(kTask, "RA", 0);
    EXPECT_EQ(reviewer.CheckModifiedPartsReady(kTask, 1), tables.CheckModifiedPartsReady(kTask, 1));
    EXPECT_EQ(reviewer.CheckModifiedPartsReady(kTask, 1), 1) << "every drawing at level 2";
    theApp.m_pConnPDM->Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 0 WHERE FileID = 'DB'");
    EXPECT_EQ(reviewer.CheckModifiedPartsReady(kTask, 1), 0) << "B's drawing taken back";
    EXPECT_EQ(tables.CheckModifiedPartsReady(kTask, 1), 0);
    theApp.m_pConnPDM->RollbackTrans();
}

namespace {

// A code as clients store it: as written, in the other case, with a leading or a trailing blank,
// padded as a char(12) column pads it, or in full-width letters (each in upper or lower case).
CString CodeVariant(const CString& code, int kind) {
    CString text = code;
    switch (kind) {
    case 1:
        text.MakeLower();
        break;
    case 2:
        text = " " + code;
        break;
    case 3:
        text = code + " ";
        break;
    case 4:
        while (text.GetLength() < 12)
            text += " ";
        break;
    case 5:
    case 6: {
        std::string wide;
        for (const char c : code.str()) {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                // U+FF21 (Ａ) .. U+FF3A, U+FF41 (ａ) .. U+FF5A: three bytes in UTF-8.
                const int letter = std::toupper(static_cast<unsigned char>(c)) - 'A';
                const int point = (kind == 5 ? 0xFF21 : 0xFF41) + letter;
                wide += static_cast<char>(0xE0 | (point >> 12));
                wide += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                wide += static_cast<char>(0x80 | (point & 0x3F));
            } else {
                wide += c;
            }
        }
        text = CString(wide);
        break;
    }
    default:
        break;
    }
    return text;
}

// The seeds of the randomized sequences: fixed ones (the second and the third each found a
// difference once: the third a drawing made of a document by its new name, with a code of its own
// that gave the task more codes than its order has, after the snapshot was read), and the
// one VQ_SNAPSHOT_SEED names (scripts/test gives every run a new one), each with how many
// sequences it runs on a database with stamps and on one without.
struct SnapshotSeed {
    unsigned seed;
    int stamped;
    int unstamped;
};

std::vector<SnapshotSeed> SnapshotSeeds() {
    std::vector<SnapshotSeed> seeds = {{20261208, 50, 30}, {4242, 20, 30}, {27720832, 15, 0}};
    if (const char* text = std::getenv("VQ_SNAPSHOT_SEED"); text && *text) {
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(text, &end, 10);
        if (*end != '\0' || errno != 0 || value > std::numeric_limits<unsigned>::max())
            ADD_FAILURE() << "VQ_SNAPSHOT_SEED=" << text << " is not a seed (a number below 2^32)";
        else
            seeds.push_back({static_cast<unsigned>(value), 25, 25});
    }
    return seeds;
}

} // namespace

// Between the decisions of one reviewer, other clients make the system's own writes in random
// order: pass, reject, a document taken back, the sheet replaced, the order's part list stored
// again, a drawing renamed or given to another part, a level row stored under another spelling of
// its document, steps put to wait or taken out of it, a decision of theirs or of the reviewer's own
// rolled back. Codes of the order's parts, of the drawings and of the level rows come in every
// spelling a client may store (CodeVariant). Each sequence runs twice from the same state: with a
// snapshot kept by the reviewer and by one of the other clients, and with none. Every answer, every
// box and the steps released after every decision are the same. The seed and the sequence that
// failed are printed: VQ_SNAPSHOT_SEED=<seed> runs that seed again.
void ECOAuditLevelTest::CompareRandomSequences(bool stamped) {
    AddDocuments();
    if (!stamped)
        AsEarlierSchema(); // the snapshot then only guides the questions
    if (HasFatalFailure())
        return;
    const std::vector<CString> documents = {"DA", "DB", "RA", "RB", "DA2", "DC"};
    const char* const parts[] = {"A", "B", "C", "D"};
    const char* const names[] = {"x.dwg", "x.DWG", "x.doc"};
    BoxCounter boxes;
    // One run of a sequence: what the reviewer's questions answered and showed, and the steps.
    // Without the stamps a reviewer's snapshot only guides, and the question whether every document
    // is finished takes a document its guide names below its maximum, once the tables confirm it,
    // for the answer: the part check's warning of more parts than the order has is then not shown
    // when other clients made them more since the guide was read (the answer is the same).
    const bool finishedBoxes = stamped;
    const auto run = [&](unsigned seed, int sequence, bool kept, std::ostringstream& trace) {
        std::mt19937 random(seed + static_cast<unsigned>(sequence));
        const auto pick = [&random](std::size_t n) { return static_cast<int>(random() % n); };
        // Mostly as written, else one of the other spellings.
        const auto variant = [&](const CString& code) {
            return CodeVariant(code, pick(2) ? 0 : 1 + pick(6));
        };
        std::ostringstream log;
        trace.str("");
        trace << "seed " << seed << ", sequence " << sequence << ":";
        theApp.m_pConnPDM->BeginTrans();
        std::vector<CString> files = documents;
        files.push_back("SH");
        for (const CString& file : files) {
            const int level = pick(3);
            CString sql;
            sql.Format("UPDATE ECOAuditLevel SET CurrentAuditLevel = CASE WHEN MaxAuditLevel < %d THEN "
                       "MaxAuditLevel ELSE %d END WHERE FileID = '%s'",
                       level, level, file.c_str());
            Write(sql);
            trace << " " << file << "@" << level;
        }
        // The spellings this sequence starts with.
        for (const char* part : {"A", "B"}) {
            const CString code = variant(part);
            if (code != part) {
                trace << " order " << part << "='" << code << "'";
                Write("UPDATE ECOModifyPart SET PartCode = '" + SqlQuote(code) + "' WHERE PartCode = '" +
                      part + "'");
            }
            if (pick(8) == 0) {
                const CString twin = CodeVariant(part, 1 + pick(6));
                trace << " order+'" << twin << "'";
                Write("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', '" +
                      SqlQuote(twin) + "', '0')");
            }
        }
        for (const CString& file : documents) {
            const CString part = file.Mid(1, 1);
            const CString code = variant(part);
            if (code != part) {
                trace << " " << file << ".part='" << code << "'";
                Write("UPDATE TeamWorkResult SET PartCode = '" + SqlQuote(code) + "' WHERE FileID = '" +
                      file + "'");
            }
            const CString id = variant(file);
            if (id != file) {
                trace << " " << file << ".level='" << id << "'";
                Write("UPDATE ECOAuditLevel SET FileID = '" + SqlQuote(id) + "' WHERE FileID = '" + file +
                      "'");
            }
        }
        ECOTaskSnapshot mine, second;
        CECOAuditLevel reviewer(kept ? &mine : nullptr), client2(kept ? &second : nullptr), client3;
        // A question of the reviewer: its answer and the boxes it showed.
        const auto ask = [&](const char* question, int answer) {
            log << question << "=" << answer << "/" << boxes.Take() << " ";
        };
        const auto decide = [&](const CString& file) {
            trace << " | decide " << file;
            boxes.Take();
            // As a decision opening the next step: its row (and its group row) written waiting first.
            if (const int next = pick(3); next > 0) {
                trace << " (next step" << (next == 2 ? "s)" : ")");
                Write("DELETE FROM TeamWorkAudit WHERE FileID = '" + file + "' AND AuditTask = '批准'");
                Write("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('" + file +
                      "', '批准', '等待')");
                if (next == 2)
                    Write("INSERT INTO TeamWorkGroupAudit (FileID, AuditTask, State) VALUES ('" + file +
                          "', '批准', '等待')");
            }
            log << "| " << file << " advance=" << reviewer.AdvanceFileLevel(kTask, file, 1);
            int maximum = -1, current = -1;
            log << " levels=" << reviewer.GetFileLevels(kTask, file, maximum, current) << ":" << current
                << "/" << maximum << " ";
            ask("ready", reviewer.CheckModifiedPartsReady(kTask, current));
            ask("open", reviewer.ResetWaitingAudits(current, kTask, 1));
            const int finished = reviewer.CountUnfinishedFiles(kTask);
            if (finishedBoxes)
                ask("finished", finished);
            else
                log << "finished=" << finished << "/" << (boxes.Take(), "-") << " ";
            log << Steps() << " ";
        };
        // Another client's write, of any kind (below 11) or only of the steps (7 and above).
        const auto otherWrites = [&](int kinds) {
            const CString file = files[static_cast<std::size_t>(pick(files.size()))];
            CECOAuditLevel& client = pick(2) ? client2 : client3;
            CString sql;
            switch (kinds == 11 ? pick(11) : 7 + pick(4)) {
            case 0: {
                trace << " | pass " << file;
                client.AdvanceFileLevel(kTask, file, 1);
                int maximum = 0, current = 0;
                client.GetFileLevels(kTask, file, maximum, current);
                client.ResetWaitingAudits(current, kTask, 1);
                break;
            }
            case 1:
                trace << " | reject " << file;
                client.AdvanceFileLevel(kTask, file, 0);
                client.RejectECOFiles(kTask, "更改", "审核");
                break;
            case 2:
                trace << " | take back " << file;
                CECOAuditLevel().AdvanceFileLevel(kTask, file, 0);
                break;
            case 3: {
                const CString sheet = "SH" + CString(std::to_string(sequence));
                const int level = pick(3);
                trace << " | sheet " << sheet << "@" << level;
                std::erase_if(files, [](const CString& f) { return f.Left(2) == "SH"; });
                files.push_back(sheet);
                Write("DELETE FROM ECOAuditLevel WHERE ECOTaskNo = 'JX-01[M]#001' AND IsECOFile = 'Y'");
                Write("DELETE FROM TeamWorkResult WHERE WorkID = 'JX-01[M]#001' AND Other4 = '_ECO'");
                sql.Format("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, "
                           "MaxAuditLevel) VALUES ('JX-01[M]#001', '%s', 'Y', %d, 2)",
                           sheet.c_str(), level);
                Write(sql);
                sql.Format(
                    "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode, State, Other4) VALUES "
                    "('%s', 'JX-01[M]#001', 'sheet.tbl', '', '评审', '_ECO')",
                    sheet.c_str());
                Write(sql);
                break;
            }
            case 4:
                trace << " | order parts";
                Write("DELETE FROM ECOModifyPart WHERE ECONo = 'JX-01'");
                for (const char* part : parts) {
                    const int kind = pick(4); // mostly changed, else unchanged or not in the order
                    if (kind == 3)
                        continue;
                    const CString code = variant(part);
                    trace << " '" << code << (kind == 2 ? "'=1" : "'=0");
                    sql.Format(
                        "INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', '%s', '%s')",
                        SqlQuote(code).c_str(), kind == 2 ? "1" : "0");
                    Write(sql);
                }
                break;
            case 5: {
                const CString document = documents[static_cast<std::size_t>(pick(documents.size()))];
                const CString id = variant(document);
                trace << " | level row of " << document << " as '" << id << "'";
                Write("UPDATE ECOAuditLevel SET FileID = '" + SqlQuote(id) +
                      "' WHERE ECOTaskNo = 'JX-01[M]#001' "
                      "AND Trim(FileID) = '" +
                      document + "'");
                break;
            }
            case 7: {
                // A step of a document put to wait, in either table, under any spelling of its id.
                const char* table = pick(2) ? "TeamWorkAudit" : "TeamWorkGroupAudit";
                const CString id = variant(file);
                trace << " | waiting step of '" << id << "' in " << table;
                Write(CString("INSERT INTO ") + table + " (FileID, AuditTask, State) VALUES ('" +
                      SqlQuote(id) + "', '会签', '等待')");
                break;
            }
            case 8: {
                // Steps taken out of waiting, or back to it, without a release.
                const char* table = pick(2) ? "TeamWorkAudit" : "TeamWorkGroupAudit";
                const bool back = pick(2) != 0;
                trace << " | " << table << " of " << file
                      << (back ? " back to waiting" : " no longer waiting");
                if (back)
                    Write(CString("UPDATE ") + table + " SET State = '等待' WHERE FileID = '" + file + "'");
                else
                    Write(CString("DELETE FROM ") + table + " WHERE FileID = '" + file +
                          "' AND State = '等待'");
                break;
            }
            case 9: {
                // Another client's decision, rolled back.
                trace << " | rolled back: pass " << file;
                Write("SAVEPOINT other_decision");
                Write("INSERT INTO TeamWorkAudit (FileID, AuditTask, State) VALUES ('" + file +
                      "', '会签', '等待')");
                client.AdvanceFileLevel(kTask, file, 1);
                int maximum = 0, current = 0;
                client.GetFileLevels(kTask, file, maximum, current);
                client.ResetWaitingAudits(current, kTask, 1);
                Write("ROLLBACK TO SAVEPOINT other_decision");
                Write("RELEASE SAVEPOINT other_decision");
                break;
            }
            case 10: {
                // A decision of the reviewer's own, rolled back after its release.
                trace << " | own rolled back " << file;
                Write("SAVEPOINT own_decision");
                boxes.Take();
                log << "| rolled back " << file << " advance=" << reviewer.AdvanceFileLevel(kTask, file, 1);
                int maximum = -1, current = -1;
                reviewer.GetFileLevels(kTask, file, maximum, current);
                ask("open", reviewer.ResetWaitingAudits(current, kTask, pick(2)));
                Write("ROLLBACK TO SAVEPOINT own_decision");
                Write("RELEASE SAVEPOINT own_decision");
                break;
            }
            default: {
                const CString document = documents[static_cast<std::size_t>(pick(documents.size()))];
                const char* name = names[pick(3)];
                const CString part = variant(parts[pick(4)]);
                trace << " | rename " << document << " " << name << " '" << part << "'";
                sql.Format("UPDATE TeamWorkResult SET FileName = '%s', PartCode = '%s' WHERE FileID = '%s'",
                           name, SqlQuote(part).c_str(), document.c_str());
                Write(sql);
            }
            }
        };
        for (int n = 1 + pick(3); n > 0; --n)
            decide(files[static_cast<std::size_t>(pick(files.size()))]);
        for (int n = 1 + pick(4); n > 0; --n)
            otherWrites(11);
        for (int n = 1 + pick(2); n > 0; --n)
            decide(files[static_cast<std::size_t>(pick(files.size()))]);
        // Writes of steps alone leave the levels as they were: the decisions after them are those
        // that may go by what the reviewer released before.
        for (int round = 0; round < 2; ++round) {
            for (int n = 1 + pick(3); n > 0; --n)
                otherWrites(4);
            for (int n = 1 + pick(2); n > 0; --n)
                decide(files[static_cast<std::size_t>(pick(files.size()))]);
        }
        for (int level = 0; level <= 3; ++level) {
            boxes.Take();
            ask(("level " + std::to_string(level)).c_str(), reviewer.CheckModifiedPartsReady(kTask, level));
        }
        theApp.m_pConnPDM->RollbackTrans();
        return log.str();
    };
    const auto compare = [&](const char* database, unsigned seed, int sequences) {
        SCOPED_TRACE("VQ_SNAPSHOT_SEED=" + std::to_string(seed) + ", " + database);
        for (int sequence = 0; sequence < sequences && !HasFailure(); ++sequence) {
            std::ostringstream trace;
            const std::string plain = run(seed, sequence, false, trace);
            const std::string kept = run(seed, sequence, true, trace);
            EXPECT_EQ(kept, plain) << database << ", " << trace.str();
        }
    };
    for (const SnapshotSeed& seed : SnapshotSeeds())
        compare(stamped ? "stamped" : "without the stamps", seed.seed,
                stamped ? seed.stamped : seed.unstamped);
}

TEST_P(ECOAuditLevelTest, ASnapshotAnswersAsTheTableWhateverOtherClientsWrite) {
    CompareRandomSequences(true);
}

// The same on a database made by an earlier version (no stamps, no waiting-step indexes).
TEST_P(ECOAuditLevelTest, AGuideAnswersAsTheTableWhateverOtherClientsWrite) {
    CompareRandomSequences(false);
}

TEST_P(ECOAuditLevelTest, MoreSubmittedPartsThanTheOrderHasWarnAndOpen) {
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('DC', 'JX-01[M]#001', "
        "'c.dwg', 'C')");
    ws.Execute(
        "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) VALUES "
        "('JX-01[M]#001', 'DC', 'N', 0, 1)");
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    for (CECOAuditLevel* asking : {&levels, &kept}) {
        rec.Expect("提交文档对应零部件的数量大于更改单设计的零部件数量");
        EXPECT_EQ(asking->CheckModifiedPartsReady(kTask, 0), 1);
    }
    // The snapshot kept: the warning once for each question, as without one, whether the answer
    // is taken from the snapshot or the task had to be asked again.
    for (CECOAuditLevel* asking : {&levels, &kept}) {
        rec.Expect("提交文档对应零部件的数量大于更改单设计的零部件数量");
        EXPECT_EQ(asking->CheckModifiedPartsReady(kTask, 0), 1);
        rec.Expect("提交文档对应零部件的数量大于更改单设计的零部件数量");
        EXPECT_EQ(asking->CountUnfinishedFiles(kTask), 0) << "A is below its maximum";
        EXPECT_EQ(rec.Pending(), 0);
    }
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = MaxAuditLevel");
    for (CECOAuditLevel* asking : {&levels, &kept}) {
        rec.Expect("提交文档对应零部件的数量大于更改单设计的零部件数量");
        EXPECT_EQ(asking->CountUnfinishedFiles(kTask), 1);
        EXPECT_EQ(rec.Pending(), 0);
    }
    EXPECT_EQ(rec.Shown().size(), 8u) << "one warning for each question";
}

TEST_P(ECOAuditLevelTest, AnOrderWithoutItsSheetRowNeverCompletes) {
    ws.Execute("DELETE FROM ECOAuditLevel WHERE FileID = 'SH'");
    EXPECT_EQ(levels.CheckModifiedPartsReady(kTask, 0), 0);
    EXPECT_EQ(levels.CountUnfinishedFiles(kTask), 0);
}

// The count of unfinished documents cannot be read (here: the table changed while the part
// check's warning was up): the task is not finished, and nothing is released.
// The order lists part A twice, in two spellings the database takes for one, and A's drawing
// carries one of them: the answer is the same whichever spelling was stored first, with a snapshot
// and without (the rows' order on disk decides nothing).
TEST_P(ECOAuditLevelTest, TwoSpellingsOfAPartAnswerTheSameWhicheverWasStoredFirst) {
    ws.Execute("UPDATE TeamWorkResult SET PartCode = 'a' WHERE FileID = 'DA'");
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = 1");
    std::set<int> answers;
    for (const CString first : {"A", "a"}) {
        const CString second = first == "A" ? "a" : "A";
        ws.Execute("DELETE FROM ECOModifyPart WHERE ECONo = 'JX-01'");
        for (const CString& code : {first, CString("B"), second})
            ws.Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, Other3) VALUES ('JX-01', '" + code +
                       "', '0')");
        ECOTaskSnapshot snapshot;
        CECOAuditLevel kept(&snapshot);
        answers.insert(levels.CheckModifiedPartsReady(kTask, 1));
        answers.insert(kept.CheckModifiedPartsReady(kTask, 1));
    }
    EXPECT_EQ(answers.size(), 1u);
    // The same with the order's sheet stored twice, at two levels: the lower one answers.
    ws.Execute("UPDATE ECOModifyPart SET PartCode = 'a' WHERE PartCode = 'A'");
    for (const bool lowerFirst : {false, true}) {
        ws.Execute("DELETE FROM ECOAuditLevel WHERE IsECOFile = 'Y'");
        for (const int level : {lowerFirst ? 0 : 1, lowerFirst ? 1 : 0})
            ws.Execute("INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, "
                       "MaxAuditLevel) VALUES ('JX-01[M]#001', 'SH" +
                       CString(std::to_string(level)) + "', 'Y', " + CString(std::to_string(level)) + ", 2)");
        ECOTaskSnapshot snapshot;
        CECOAuditLevel kept(&snapshot);
        EXPECT_EQ(levels.CheckModifiedPartsReady(kTask, 1), 0) << lowerFirst;
        EXPECT_EQ(kept.CheckModifiedPartsReady(kTask, 1), 0) << lowerFirst;
    }
}

TEST_P(ECOAuditLevelTest, AnUnreadableCountIsNotAllFinished) {
    ws.Execute(
        "INSERT INTO TeamWorkResult (FileID, WorkID, FileName, PartCode) VALUES ('DC', 'JX-01[M]#001', "
        "'c.dwg', 'C')");
    ws.Execute(
        "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) VALUES "
        "('JX-01[M]#001', 'DC', 'N', 1, 1)");
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = MaxAuditLevel");
    ECOTaskSnapshot snapshot;
    CECOAuditLevel kept(&snapshot);
    for (CECOAuditLevel* asking : {&levels, &kept}) {
        rec.Expect("提交文档对应零部件的数量大于更改单设计的零部件数量", IDOK, [this] {
            ws.Execute("ALTER TABLE ECOAuditLevel RENAME COLUMN MaxAuditLevel TO MaxLevelGone");
        });
        rec.Expect(""); // the database's error
        EXPECT_EQ(asking->CountUnfinishedFiles(kTask), 0);
        EXPECT_EQ(rec.Pending(), 0);
        ws.Execute("ALTER TABLE ECOAuditLevel RENAME COLUMN MaxLevelGone TO MaxAuditLevel");
    }
}

TEST_P(ECOAuditLevelTest, AllFinishedOnlyWhenEveryDocumentIsAtItsMaximum) {
    EXPECT_EQ(levels.CountUnfinishedFiles(kTask), 0);
    ws.Execute("UPDATE ECOAuditLevel SET CurrentAuditLevel = MaxAuditLevel");
    EXPECT_EQ(levels.CountUnfinishedFiles(kTask), 1);
}

TEST_P(ECOAuditLevelTest, RejectingTheSheetAndReleasingTheWaitingDocuments) {
    EXPECT_EQ(levels.RejectECOFiles(kTask, "更改", "审核"), 1);
    EXPECT_EQ(
        ws.QueryText("SELECT State || '/' || Result || '/' || Manager FROM TeamWorkAudit WHERE FileID='SH'"),
        "已完成/未通过/zhangsan");
    EXPECT_EQ(StepState("TeamWorkResult", "SH"), "更改");
    EXPECT_EQ(StepState("TeamWorkResult", "DA"), "评审");
    EXPECT_EQ(levels.ReleaseWaitingResults(kTask), 1);
    EXPECT_EQ(StepState("TeamWorkResult", "DB"), "正式");
    EXPECT_EQ(StepState("TeamWorkResult", "DA"), "评审");
}

TEST_P(ECOAuditLevelTest, StepPositionInAPathText) {
    const CString path = "校对(40,20)|*|审核(40,110)|*|工艺审查(240,110)";
    EXPECT_EQ(levels.GetAuditorIndex(path, "工艺审查[M]"), 2);
    EXPECT_EQ(levels.GetAuditorIndex(path, "批准"), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialects, ECOAuditLevelTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace eco_audit_level_test
} // namespace

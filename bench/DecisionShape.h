// The change task the decision benchmark decides, with what a real one holds around it, and a plain
// work of as many documents as the baseline. Shared by this build's decision benchmark and the
// program it measures the previous build with (bench/PreviousDecisionBench.cpp, which bench/run
// builds from the previous build's source with this file beside it): both decide the same rows. It
// uses nothing the data layer has not had for long, so that it compiles with an earlier source too.
//
// The change order EC-1 has `parts` parts. Its change task EC-1[M]#001 holds, as a real order's:
//   - per part its drawing, and a second document of the part (a report or a second drawing sheet
//     in turn), each under review at the first step of a two-level path, with its level row;
//   - the order's sheet, which has passed its levels already;
//   - per document an opinion of the designer's colleague (TeamWorkAdvise) and the notice that asked
//     the reviewer for it (MessageManage, unread); per part a note on its drawing and one on the
//     task (RelateMessage);
//   - the order's modification notice itself (ECOModifyManage), its parts (ECOModifyPart: what the
//     levels wait for), its documents (ECORelateFile: the notice's own, and per part the drawing and
//     the second document), a change label per drawing (ECOFileChangeLabel) and its review steps
//     with their opinions (ECOAuditManage).
// The plain work XM-1[M]#002 holds the same documents of the same parts, without a change order.
#pragma once

#include "platform/db/Ado.h"
#include "platform/db/Command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

constexpr const char* kChangeTask = "EC-1[M]#001";
constexpr const char* kPlainWork = "XM-1[M]#002";

// Inserts the rows through one prepared statement, a thousand rows to an array.
inline void Insert(const _ConnectionPtr& conn, const char* sql,
                   const std::vector<std::vector<_variant_t>>& rows) {
    _CommandPtr cmd;
    cmd.CreateInstance();
    cmd->PutActiveConnection(conn);
    cmd->PutCommandText(sql);
    cmd->PutCommandType(adCmdText);
    cmd->PutPrepared(true);
    for (std::size_t from = 0; from < rows.size(); from += 1000)
        cmd->ExecuteArray(std::vector<std::vector<_variant_t>>(
            rows.begin() + static_cast<long>(from),
            rows.begin() + static_cast<long>(std::min(rows.size(), from + 1000))));
}

inline CString FileId(const char* work, int i) {
    return CString(std::string(work).substr(0, 4) + "F-" + std::to_string(i));
}

// Document i of a work: below `parts` the drawing of part i, then a second document of part
// i - parts, a report or a second drawing sheet in turn.
inline CString PartOf(int i, int parts) {
    return CString("P-" + std::to_string(i < parts ? i : i - parts));
}
inline CString FileNameOf(int i, int parts) {
    if (i < parts)
        return CString("p" + std::to_string(i) + ".dwg");
    return CString("p" + std::to_string(i - parts) + ((i - parts) % 2 == 0 ? ".doc" : "-2.dwg"));
}
inline CString PromptOf(int i, int parts) {
    return CString(i < parts || (i - parts) % 2 != 0 ? "零件图" : "技术要求");
}

// Fills an empty product database with the shape above: 2 * parts documents per work.
inline void Generate(const _ConnectionPtr& conn, int parts) {
    const int documents = parts * 2;
    conn->BeginTrans();
    conn->Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('zhangsan', '张三'), ('lisi', "
                  "'李四'), ('wangwu', '王五'), ('zhaoliu', '赵六')");
    conn->Execute(
        "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('两级', '混合', "
        "'审核(40,20)|*|批准(40,110)')");
    conn->Execute(
        "INSERT INTO TeamWorkManage (TaskNo, WorkID, Manager, WorkName) VALUES ('EC-1', 'EC-1[M]#001', "
        "'zhangsan', '更改任务'), ('XM-1', 'XM-1[M]#002', 'zhangsan', '设计工作')");
    conn->Execute(
        "INSERT INTO ECOModifyManage (ECONo, ECOLevel, SaveUser, SaveDate, State, ValidDate, ValidType, "
        "Department, Resion, Remark, AuditingType, AuditingModel, AuditorName, Content, AffectNo) VALUES "
        "('EC-1', '普通', '张三', '2026-11-21 11:00', '评审', '2026-12-01', '起', '工艺室', '加工困难', '', "
        "'按单', '两级', 'lisi|*|wangwu', '改蓝图', '')");
    conn->Execute(
        "INSERT INTO ECOAuditManage (ECOGroup, ECONo, AuditingType, AuditName, Auditor, BeginTime, "
        "FinishTime, AuditResult, AuditRemark, AuditState, AuditManager) VALUES ('修改单', 'EC-1', '按单', "
        "'审核', 'lisi', '2026-11-21', '2026-11-22', '不通过', '零件清单不全', '完成', 'lisi'), ('修改单', "
        "'EC-1', '按单', '审核', 'lisi', '2026-11-23', '2026-11-23', '通过', '同意', '完成', 'lisi'), "
        "('修改单', 'EC-1', '按单', '批准', 'wangwu', '2026-11-23', '2026-11-24', '通过', '同意', '完成', "
        "'wangwu')");
    conn->Execute(
        "INSERT INTO ECORelateFile (ECOGroup, ECONo, DocType, FileName, FileBulk, FileType, Other1, "
        "DocSaved, Other4) VALUES ('修改单', 'EC-1', '_VQ_ECO', 'EC-1.doc', '24', 'Word 文档', "
        "'2026-11-21 11:00', '', '')");
    conn->Execute("INSERT INTO RelateMessage (Code, Type, Topic, Saver, SaveTime, Content) VALUES ('EC-1', "
                  "'任务', '加工困难', 'zhangsan', '2026-11-21 11:30:00', '按修改单改蓝图。')");
    std::vector<std::vector<_variant_t>> results, steps, orderParts, levels, opinions, notices, notes, files,
        labels;
    for (const char* work : {kChangeTask, kPlainWork}) {
        const bool changeTask = CString(work) == kChangeTask;
        for (int i = 0; i < documents; ++i) {
            const CString file = FileId(work, i);
            const CString part = PartOf(i, parts);
            const CString name = FileNameOf(i, parts);
            results.push_back({file, CString(work), part, name, CString(""), PromptOf(i, parts)});
            steps.push_back({file});
            opinions.push_back({file, CString(i % 2 == 0 ? "按标准件库核对" : "尺寸已复核")});
            notices.push_back({CString("辛苦了， 需要您对工作文档 " + std::string(PromptOf(i, parts).str()) +
                                       " [" + file.str() + "] 进行 审核")});
            if (!changeTask)
                continue;
            levels.push_back({file, CString("N"), 0L});
            // The notice names each of its documents by its part (as "箱盖零件图").
            files.push_back({CString(part.str() + (i < parts ? "零件图" : "技术文件")), name,
                             CString(i < parts ? "AutoCAD 图形" : "Word 文档")});
            if (i < parts) {
                orderParts.push_back({part});
                notes.push_back({part});
                labels.push_back({CString(part.str() + "零件图"), part});
            }
        }
    }
    // The order's sheet has passed its levels already.
    results.push_back({CString("EC-SH"), CString(kChangeTask), CString(""), CString("sheet.tbl"),
                       CString("_ECO"), CString("更改单")});
    levels.push_back({CString("EC-SH"), CString("Y"), 2L});
    Insert(conn,
           "INSERT INTO TeamWorkResult (FileID, WorkID, PartCode, FileName, Other4, FilePrompt, State, "
           "AuditingModel, AuditorName, AuditingType) VALUES (?, ?, ?, ?, ?, ?, '评审', '两级', "
           "'lisi|*|wangwu', '混合')",
           results);
    Insert(conn,
           "INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, BeginDate, State, Manager, Working) "
           "VALUES (?, '审核', 'lisi', '2026-12-01 10:00', '未完成', 'lisi', 'F')",
           steps);
    Insert(conn,
           "INSERT INTO ECOModifyPart (ECONo, PartCode, PartName, Result, Other1, Other2, Other3) VALUES "
           "('EC-1', ?, '零件', '修改', 'a', '1', '0')",
           orderParts);
    Insert(
        conn,
        "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) VALUES "
        "('EC-1[M]#001', ?, ?, ?, 2)",
        levels);
    Insert(conn,
           "INSERT INTO TeamWorkAdvise (FileID, UserName, SaveDate, Advise) VALUES (?, 'zhaoliu', "
           "'2026-11-30 16:00:00', ?)",
           opinions);
    Insert(
        conn,
        "INSERT INTO MessageManage (Sender, Reseiver, SendTime, SendDate, MachineIP, Topic, Content, "
        "ReadFlag) VALUES ('系统', 'lisi', '2026-12-01 10:00:00', '2026-12-01', '127.0.0.1', '系统工作消息', "
        "?, 'N')",
        notices);
    Insert(conn,
           "INSERT INTO RelateMessage (Code, Type, Topic, Saver, SaveTime, Content) VALUES (?, '图纸', "
           "'铸造圆角', 'zhangsan', '2026-11-20 15:10:00', '未注铸造圆角R3~R5。')",
           notes);
    Insert(conn,
           "INSERT INTO ECORelateFile (ECOGroup, ECONo, DocType, FileName, FileBulk, FileType, Other1, "
           "DocSaved, Other4) VALUES ('修改单', 'EC-1', ?, ?, '4', ?, '2026-11-21 10:40', '', '')",
           files);
    Insert(conn,
           "INSERT INTO ECOFileChangeLabel (ECOGroup, ECONo, DocType, ChangeLabel, ChangeArea, ChangeCount, "
           "FileSerial, Changer, ChangeDate, Resion, Content, Remark, LeftX, LeftY, RightX, RightY) VALUES "
           "('修改单', 'EC-1', ?, '1', 'A2', '1', ?, '张三', '2026-11-21', '加工困难', '倒角改为C2', '', "
           "'90.000000', '90.000000', '210.000000', '180.000000')",
           labels);
    conn->CommitTrans();
}

// What another client writes before every other decision of one engine: nothing (the quiet
// decision); three documents of another change order's change task deleted; a document of each of
// 1,000 change tasks of other orders stored in one statement (those tasks are under review: they
// have level rows); one row of a table that decides nothing of
// a change task changed; the file name of one document of a plain work changed (a document row no
// change task's answer depends on); the file name of the decided task's own order sheet changed (a
// document of the task: it changes no answer, but the engine must see it); or one row of the decided
// task's own order changed (a part the part check does not count). The deletion and the bulk write
// write rows a change task's answer depends on, of other tasks.
enum Between {
    kNothing,
    kDeletion,
    kBulkWrite,
    kUnrelated,
    kPlainDocument,
    kOwnDocument,
    kOwnOrder,
    kBetweenKinds
};
constexpr const char* kBetweenNames[kBetweenKinds] = {
    "nothing",          "a deletion",       "a bulk write",        "an unrelated write",
    "a plain document", "its own document", "a write of its order"};

// The other client: a connection of its own, which takes none of the reviewer's locks.
class OtherClient {
public:
    OtherClient(const _ConnectionPtr& conn, int deletions, int parts, bool server)
        : m_conn(conn), m_parts(parts), m_server(server) {
        std::vector<std::vector<_variant_t>> documents, levels;
        for (int i = 0; i < 3 * deletions; ++i)
            documents.push_back({CString("OT-F-" + std::to_string(i)), CString(OtherTask(i / 3)),
                                 CString("P-" + std::to_string(i))});
        // Each of those tasks is under review: its first document has its level row.
        for (int task = 0; task < deletions; ++task)
            levels.push_back({CString(OtherTask(task)), CString("OT-F-" + std::to_string(3 * task))});
        m_tasks = deletions;
        m_conn->BeginTrans();
        Insert(m_conn,
               "INSERT INTO TeamWorkResult (FileID, WorkID, PartCode, FileName, State) VALUES (?, ?, ?, "
               "'o.dwg', '评审')",
               documents);
        Insert(m_conn,
               "INSERT INTO ECOAuditLevel (ECOTaskNo, FileID, IsECOFile, CurrentAuditLevel, MaxAuditLevel) "
               "VALUES (?, ?, 'N', 0, 2)",
               levels);
        m_conn->Execute("INSERT INTO UserInformation (UserLogName, UserName) VALUES ('other', '他人')");
        // A part of the decided task's order that the part check does not count (Other3 is not 0).
        m_conn->Execute("INSERT INTO ECOModifyPart (ECONo, PartCode, PartName, Result, Other1, Other2, Other3) "
                        "VALUES ('EC-1', 'X-OWN', '附件', '修改', 'a', '1', '1')");
        m_conn->CommitTrans();
    }
    // False when the write failed (said on standard error).
    bool Write(int kind) {
        std::string sql;
        if (kind == kDeletion) {
            // The three documents of one change task of another order.
            sql = "DELETE FROM TeamWorkResult WHERE FileID IN (";
            for (int i = 0; i < 3; ++i, ++m_deleted)
                sql += std::string(i ? ", " : "") + "'OT-F-" + std::to_string(m_deleted) + "'";
            sql += ")";
        } else if (kind == kBulkWrite) {
            sql = "INSERT INTO TeamWorkResult (FileID, WorkID, PartCode, FileName, State) VALUES ";
            for (int i = 0; i < 1000; ++i, ++m_stored)
                sql += std::string(i ? ", " : "") + "('BW-F-" + std::to_string(m_stored) + "', '" +
                       OtherTask(m_stored % m_tasks) + "', 'P', 'w.dwg', '评审')";
        } else if (kind == kUnrelated) {
            sql = "UPDATE UserInformation SET UserDescription = '" + std::to_string(++m_changed) +
                  "' WHERE UserLogName = 'other'";
        } else if (kind == kPlainDocument) {
            // The plain work's last document, which no decision here takes.
            sql = "UPDATE TeamWorkResult SET FileName = 'p-" + std::to_string(++m_changed) +
                  ".dwg' WHERE FileID = '" + FileId(kPlainWork, 2 * m_parts - 1).str() + "'";
        } else if (kind == kOwnDocument) {
            // The order's sheet, which has passed its levels already.
            sql = "UPDATE TeamWorkResult SET FileName = 'sheet-" + std::to_string(++m_changed) +
                  ".tbl' WHERE FileID = 'EC-SH'";
        } else if (kind == kOwnOrder) {
            sql = "UPDATE ECOModifyPart SET Other3 = '" + std::to_string(1 + ++m_changed % 2) +
                  "' WHERE ECONo = 'EC-1' AND PartCode = 'X-OWN'";
        } else {
            return true;
        }
        return Run(sql, "the other client's write");
    }
    // What the kinds before left is taken away and the tables' statistics are made afresh, so that
    // every kind decides on the same rows, known to the planner: the rows of the bulk writes
    // deleted (on a server vacuumed away), then ANALYZE.
    bool Settle() {
        return Run("DELETE FROM TeamWorkResult WHERE FileID LIKE 'BW-F-%'", "the bulk rows' deletion") &&
               Run(m_server ? "VACUUM ANALYZE" : "ANALYZE", "the statistics");
    }

private:
    bool Run(const std::string& sql, const char* what) {
        try {
            m_conn->Execute(CString(sql));
        } catch (const _com_error& e) {
            std::fprintf(stderr, "%s failed: %s\n", what, e.Description().c_str());
            return false;
        }
        return true;
    }
    // The change task of another change order whose documents the deletions take, three to each (the
    // bulk writes store documents of these tasks too).
    static std::string OtherTask(int n) { return "OT-" + std::to_string(n) + "[M]#001"; }

    _ConnectionPtr m_conn;
    int m_parts = 0;
    int m_tasks = 1;
    bool m_server = false;
    int m_deleted = 0;
    int m_stored = 0;
    int m_changed = 0;
};

// Milliseconds per decision, on the clock and of the process's processor time, [level open or
// complete][what the other client wrote]: the decisions right after the other client's write, and
// the ones after those (no write between them and the one before); ok is false when a decision or a
// write failed.
struct BetweenFigures {
    double clock[2][kBetweenKinds] = {};
    double process[2][kBetweenKinds] = {};
    double nextClock[2][kBetweenKinds] = {};
    double nextProcess[2][kBetweenKinds] = {};
    bool ok = true;
};

// The change task's documents decided at its first step ("审核", by lisi) while another client
// (`other`, on a connection of its own) writes before every other decision of one engine: a sample
// of the drawings while their level is open, then (the other drawings decided meanwhile) a sample
// of the second documents at the complete level. Each kind of write has an engine of its own, whose
// first decisions (reading the task) are not counted, and starts from the same rows with fresh
// statistics (OtherClient::Settle). Each decision is timed alone: the one right after the write and
// the one after it are kept apart. `server`: on PostgreSQL. `decide(engine, i)` decides document i.
template <class Engine, class Decide>
BetweenFigures DecideBetweenWrites(const _ConnectionPtr& other, int parts, bool server, Decide&& decide) {
    // Every kind's decisions, and its warm-up, within the level's documents.
    const int sample = parts <= 200 ? 24 : 200;
    constexpr int kWarmUp = 2;
    BetweenFigures figures;
    // Enough other tasks for every deletion, and for 1,000 distinct tasks in each bulk write.
    OtherClient client(other, std::max(1000, kBetweenKinds * sample), parts, server);
    for (int level = 0; level < 2 && figures.ok; ++level) {
        int next = level * parts;
        for (int kind = 0; kind < kBetweenKinds && figures.ok; ++kind) {
            figures.ok = client.Settle();
            Engine engine(Engine::OpinionDialogOptions(true));
            engine.m_strLogin = "lisi";
            for (int i = 0; i < kWarmUp && figures.ok; ++i)
                figures.ok = decide(engine, next++);
            // [right after the write, or the next]
            double wall[2] = {}, cpu[2] = {};
            for (int i = 0; i < sample && figures.ok; ++i) {
                const int after = i % 2 == 0 ? 0 : 1;
                if (after == 0)
                    figures.ok = client.Write(kind);
                const auto startWall = std::chrono::steady_clock::now();
                const std::clock_t startCpu = std::clock();
                figures.ok = figures.ok && decide(engine, next++);
                cpu[after] += static_cast<double>(std::clock() - startCpu) / CLOCKS_PER_SEC;
                wall[after] +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall).count();
            }
            const double each = sample / 2.0;
            figures.clock[level][kind] = 1000 * wall[0] / each;
            figures.process[level][kind] = 1000 * cpu[0] / each;
            figures.nextClock[level][kind] = 1000 * wall[1] / each;
            figures.nextProcess[level][kind] = 1000 * cpu[1] / each;
        }
        // The other drawings complete the level before the second documents are decided.
        if (level == 0 && figures.ok) {
            Engine engine(Engine::OpinionDialogOptions(true));
            engine.m_strLogin = "lisi";
            while (next < parts && figures.ok)
                figures.ok = decide(engine, next++);
        }
    }
    return figures;
}

} // namespace bench

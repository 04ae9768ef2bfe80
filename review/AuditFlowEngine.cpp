/*
 * Carries a reviewer's decision on one document's step through the database. LoadDocument reads
 * the document record, its audit path and the step row into members. ApplyAuditResult,
 * SaveOpinionOnly and SaveAssistAuditResult each open one transaction, take the flow's lock,
 * reread the document and step under it, then store; a conflicting transaction is judged again
 * through StoreJudgedOnConflict. While a Deciding guard lives, messages are kept in m_said and
 * notices in m_pending, so no box waits on a person with rows locked. Kept messages are shown
 * afterwards, and notices are pushed only after a commit. A pass moves the flow to the next level
 * or releases the document, and a fail sets the document's state, writes notices and, for
 * change-task documents, moves their level rows.
 */
#include "review/AuditFlowEngine.h"

#include "core/ComError.h"
#include "core/Settings.h"
#include "core/SqlTransaction.h"
#include "core/StoredRow.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/com/ProcessPlanningUtility.h"
#include "platform/db/SqlText.h"
#include "review/AuditFlowList.h"
#include "teamwork/ECOAuditLevel.h"

#include <initializer_list>

namespace {

// Settings section that StoreDecision reads for the mixed-auditor switch.
constexpr const char* kSettingsSection = "设计过程管理配置";
// Document state while under review. LockDocument refuses any other state, and returning to an
// earlier step sets this one again.
constexpr const char* kUnderReview = "评审";
// State of a released document. A change-task document stores a waiting state instead (see
// FinishAudit).
constexpr const char* kReleased = "正式";
constexpr const char* kBadStatementText = "执行出错的SQL语句,(请检查表、字段是否存在，或字段类型是否匹配)：\n";
constexpr const char* kCheckSchemaText = "请检查数据库结构是否已更新...";

// Reads every row of a statement into parallel arrays (one per column); false after the error
// was shown.
bool ReadRows(const _ConnectionPtr& connection, int closeMode, const CString& sql,
              std::initializer_list<CStringArray*> columns) {
    // The arrays are cleared first, so after a failed read they are empty or partly filled and
    // never hold rows from an earlier read.
    for (CStringArray* column : columns)
        column->RemoveAll();
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            // Column indexes follow the order of the arrays given, which must match the SELECT's
            // columns. Columns beyond the arrays given are not read.
            long index = 0;
            for (CStringArray* column : columns)
                column->Add(VariantToString(rs->GetCollect(index++)));
            rs->MoveNext();
        }
        if (closeMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        return false;
    }
    return true;
}

// The step is marked "[M]" in the path: its row stores the group of its auditors.
bool IsGroupStep(const CAuditPath& path, const CString& step) {
    // Matches each path item by its stored name, ignoring case. The "[M]" marker is found in any
    // case because the original name is upper-cased first.
    for (int i = 0; i < path.GetCount(); ++i) {
        CString name = path.GetItem(i)->m_strTaskName;
        if (StoredStepName(name).CompareNoCase(step) != 0)
            continue;
        name.MakeUpper();
        if (name.Find("[M]") >= 0)
            return true;
    }
    return false;
}

// An assisting task accepts two spellings as finished, while a main step accepts only "已完成" (see
// CheckStepUnderLock).
bool IsFinishedAssist(const CString& state) {
    return state == "已完成" || state == "完成";
}

// Marks an engine as deciding while it lives: what the decision says is kept until then.
struct Deciding {
    bool& flag;
    // Records the failure count as the decision starts, so Say can tell whether a database failure
    // has been reported since.
    Deciding(bool& f, unsigned long& failuresBefore) : flag(f) {
        flag = true;
        failuresBefore = ReportedDbFailureCount();
    }
    // The flag drops when the scope ends, early returns included, and the messages kept meanwhile
    // are shown afterwards by SayKept.
    ~Deciding() { flag = false; }
    Deciding(const Deciding&) = delete;
    Deciding& operator=(const Deciding&) = delete;
};

} // namespace

// For several documents at once, the stored opinion is joined with the new one and notices go to
// m_pNotices instead of being written one by one.
AuditFlowOptions CAuditFlowEngine::OpinionDialogOptions(bool several) {
    AuditFlowOptions options;
    options.joinStoredPrompt = several ? 1 : 0;
    options.collectNotices = several ? 1 : 0;
    return options;
}

// The design-document dialog lets a next step start without an auditor and gives notices seconds.
// It drops the return record when the flow advances, and sends no notice when returning to a step.
AuditFlowOptions CAuditFlowEngine::DesignDocDialogOptions() {
    AuditFlowOptions options;
    options.requireNextAuditor = 0;
    options.noticeTimeWithSeconds = 1;
    options.linkProcessPlanning = 0;
    options.clearReturnRecordOnAdvance = 1;
    options.quietReturnToStep = 1;
    return options;
}

// The connection, database type, close mode and login are taken from the app once, when the engine
// is built.
CAuditFlowEngine::CAuditFlowEngine(const AuditFlowOptions& options)
    : m_options(options), m_pConnPDM(theApp.m_pConnPDM), m_nDatabaseType(theApp.m_nDatabaseType),
      m_nAdoCloseMode(theApp.m_nAdoCloseMode), m_strLogin(theApp.m_strLoginUser) {}

CAuditFlowEngine::~CAuditFlowEngine() = default;

int CAuditFlowEngine::ExecuteSql(const CString& sql) {
    return theApp.ExecuteSql(sql);
}

CString CAuditFlowEngine::Now(bool seconds) const {
    return CTime::GetCurrentTime().Format(seconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M");
}

// ---------------------------------------------------------------------------------------------
// Loading

int CAuditFlowEngine::ReadDocumentInfo() {
    // Only the first row is used. No row, or a failed read, returns 0 and leaves the members as
    // they were.
    CString sql;
    sql.Format("SELECT FilePrompt, FileName, FileSize FROM TeamWorkResult WHERE FileID='%s'",
               SqlQuote(m_strFileID));
    CStringArray prompt, name, size;
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&prompt, &name, &size}) || prompt.GetSize() == 0)
        return 0;
    m_strFilePrompt = prompt[0];
    m_strFileName = name[0];
    m_strFileSize = size[0];
    return 1;
}

// Also overwrites m_strFileName, which ReadDocumentInfo set from the same table.
int CAuditFlowEngine::ReadDocumentRecord() {
    CString sql;
    sql.Format("SELECT WorkID, State, AuditingModel, AuditorName, FileName FROM TeamWorkResult WHERE FileID='%s'",
               SqlQuote(m_strFileID));
    CStringArray work, state, model, auditors, name;
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&work, &state, &model, &auditors, &name}) ||
        work.GetSize() == 0)
        return 0;
    m_strWorkID = work[0];
    m_strDocState = state[0];
    m_strAuditingModel = model[0];
    m_strAuditorName = auditors[0];
    m_strFileName = name[0];
    return 1;
}

int CAuditFlowEngine::ReadAuditPath() {
    CString sql;
    sql.Format("SELECT AuditingStyle,AuditingPath FROM AuditingManage WHERE AuditingModel='%s'",
               SqlQuote(m_strAuditingModel));
    CStringArray style, path;
    // Both texts are emptied first, so a model without a row builds the path from empty text.
    m_strAuditingStyle.Empty();
    m_strAuditingPath.Empty();
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&style, &path}) || style.GetSize() == 0)
        return 0;
    m_strAuditingStyle = style[0];
    m_strAuditingPath = path[0];
    return 1;
}

void CAuditFlowEngine::BuildPath() {
    m_path.Load(m_strAuditingStyle, m_strAuditingPath, m_strAuditorName, m_strAuditTask);
}

int CAuditFlowEngine::LoadDocument() {
    // The failure count is taken first, so the box below appears only when no database failure was
    // reported during the read.
    const unsigned long failures = ReportedDbFailureCount();
    if (!ReadDocumentInfo()) {
        // A database that cannot be read (a disk error, locked, lost) has been said as what it is.
        if (!NoWriteFailureReportedSince(failures))
            AfxMessageBox("无法正确读取设计文档信息...");
        return 0;
    }
    // Failures of these reads do not stop the load. Members they could not read keep their earlier
    // values.
    ReadDocumentRecord();
    ReadAuditPath();
    BuildPath();
    // The step row is read once for each table, file and task. A later load of the same key keeps
    // the auditor read first, which CheckStepUnderLock compares against.
    if (m_strReadStep != ReadStepKey()) {
        CString state, result, prompt;
        ReadStepRow(state, result, prompt);
    }
    // Managers are read only when both are empty, so values set before loading are kept.
    if (m_strWorkManager.IsEmpty() && m_strProjectManager.IsEmpty())
        ReadWorkManagers();
    return 1;
}

void CAuditFlowEngine::ReadWorkManagers() {
    CString sql;
    sql.Format("SELECT Manager FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(m_strWorkID));
    m_strWorkManager = theApp.GetSqlString(sql);
    sql.Format("SELECT ProjectManager FROM ProjectManage WHERE ProjectNo IN (SELECT TaskNo FROM TeamWorkManage "
               "WHERE WorkID='%s')",
               SqlQuote(m_strWorkID));
    m_strProjectManager = theApp.GetSqlString(sql);
}

int CAuditFlowEngine::ReadStepRow(CString& state, CString& result, CString& prompt) {
    CString sql;
    // An assisting task is matched here by file and task only. The decision paths also match its
    // parent step.
    if (m_bAssistAudit)
        sql.Format("SELECT State, Result, Prompt, Auditor FROM TeamWorkNextAudit WHERE FileID='%s' AND "
                   "AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
    else
        sql.Format(
            "SELECT State, Result, Prompt, Auditor FROM TeamWorkAudit WHERE FileID='%s' AND AuditTask='%s'",
            SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
    CStringArray states, results, prompts, auditors;
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&states, &results, &prompts, &auditors}) ||
        states.GetSize() == 0)
        return 0;
    state = states[0];
    result = results[0];
    prompt = prompts[0];
    // Records the auditor and the key it was read for, so that CheckStepUnderLock can decide
    // whether a delegate or group member still acts on the step as read.
    m_strReadAuditor = auditors[0];
    m_strReadAuditor.Trim();
    m_strReadStep = ReadStepKey();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Helpers

CString CAuditFlowEngine::AssistParentStep(const CString& assistTask) {
    // Maps an assisting task to its parent step by replacing everything from the first bracket
    // with "[N]": "A[x]" gives "A[N]". A name with no bracket, or one starting with "[", is
    // returned unchanged.
    const int bracket = assistTask.Find('[');
    if (bracket > 0)
        return assistTask.Left(bracket) + "[N]";
    return assistTask;
}

bool CAuditFlowEngine::IsChangeTaskDocument() const {
    // The marker must follow at least one character of the work ID, since Find returning 0 does
    // not count.
    return theApp.m_nUseChangeTask != 0 && m_strWorkID.Find("[M]#001") > 0;
}

bool CAuditFlowEngine::CanAskReturnToStep() const {
    // Uses the same marker test with change tasks switched off, and there must be lower steps to
    // return to.
    return m_path.m_arrLowerSteps.GetSize() > 0 && theApp.m_nUseChangeTask == 0 &&
           m_strWorkID.Find("[M]#001") > 0;
}

bool CAuditFlowEngine::StepRowExists() {
    // Once CheckStepUnderLock has taken a main step's row, the row is known to exist and no count
    // is run.
    if (m_bStepRowTaken)
        return true;
    CString sql;
    sql.Format("SELECT count(*) FROM TeamWorkAudit WHERE FileID='%s' AND AuditTask='%s'",
               SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
    return theApp.GetSqlInt(sql) >= 1;
}

CString CAuditFlowEngine::StoredOpinion() {
    // Without joinStoredPrompt the new opinion replaces the stored one. With it, stored "A" and
    // new "B" give "A ;  \n 集中评审意见:B", and an empty stored prompt gives just "B".
    if (!m_options.joinStoredPrompt)
        return m_strOpinion;
    CString present = m_strTakenPrompt;
    // A row taken under lock supplies its prompt, so the text joined is the one read under lock.
    if (!m_bStepRowTaken) {
        CString sql;
        sql.Format("SELECT Prompt FROM TeamWorkAudit WHERE FileID='%s' AND AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
        present = theApp.GetSqlString(sql);
    }
    if (present.IsEmpty())
        return m_strOpinion;
    return present + " ;  \n 集中评审意见:" + m_strOpinion;
}

int CAuditFlowEngine::WriteNotice(const CString& receiver, const CString& text, bool seconds) {
    // An empty receiver writes nothing and counts as success.
    if (receiver.IsEmpty())
        return 1;
    const CTime now = CTime::GetCurrentTime();
    CString sql;
    sql.Format("INSERT INTO MessageManage (Sender, Reseiver, SendTime, SendDate, MachineIP, Topic, Content, "
               "ReadFlag) VALUES('系统', '%s', '%s', '%s', '%s', '系统工作消息', '%s', 'N')",
               SqlQuote(receiver),
               SqlQuote(now.Format(seconds || m_options.noticeTimeWithSeconds ? "%Y-%m-%d %H:%M:%S"
                                                                               : "%Y-%m-%d %H:%M")),
               SqlQuote(now.Format("%Y-%m-%d")), SqlQuote(theApp.m_strHostIP), SqlQuote(text));
    if (!ExecuteSql(sql))
        return 0;
    // Queued for SendPendingNotifications, which runs only after a commit. An insert rolled back
    // with its transaction is therefore never pushed to the message server.
    m_pending.push_back({receiver, text});
    return 1;
}

void CAuditFlowEngine::SendPendingNotifications() {
    for (const PendingNotice& notice : m_pending) {
        // An entry with an empty receiver is a message for this user, shown as a box.
        if (notice.receiver.IsEmpty())
            AfxMessageBox(notice.text); // a message kept until the decision was committed
        else
            theApp.NotifyMessageServer(notice.receiver, notice.text);
    }
    m_pending.clear();
}

// ---------------------------------------------------------------------------------------------
// Deciding

int CAuditFlowEngine::LockDocument() {
    // Taking the document row first makes a second decision on the same document wait until
    // this one is committed; its reads then see this decision. On a server the write that takes
    // the row gives its state back in the same statement: one round trip instead of two (the
    // SQLite driver gives no rows back from a write).
    CString sql;
    sql.Format("UPDATE TeamWorkResult SET State=State WHERE FileID='%s'", SqlQuote(m_strFileID));
    // On PostgreSQL the update itself returns the state. Other engines run the update and then
    // select the state in a second statement.
    if (m_pConnPDM->GetEngine() == vq::db::Engine::PostgreSQL) {
        sql += " RETURNING State";
    } else {
        if (!ExecuteSql(sql))
            return 0;
        sql.Format("SELECT State FROM TeamWorkResult WHERE FileID='%s'", SqlQuote(m_strFileID));
    }
    CStringArray state;
    // On PostgreSQL, ReadRows opens the UPDATE ... RETURNING statement as the recordset, so the
    // row is taken and read in one statement.
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&state}))
        return 0;
    if (state.GetSize() == 0) {
        Say("无法正确读取设计文档信息...");
        return 0;
    }
    m_strDocState = state[0];
    // Only a document still under review takes a decision. Any other state refuses it with a
    // message.
    if (m_strDocState != kUnderReview) {
        Say("该工作文档不在评审中，不能保存评审结果...");
        return 0;
    }
    return 1;
}

// Newline-separated table, file and task, for example "TeamWorkAudit\nF1\nS1". It tells whether
// the step read at load is the one now being decided.
CString CAuditFlowEngine::ReadStepKey() const {
    return CString(m_bAssistAudit ? "TeamWorkNextAudit" : "TeamWorkAudit") + "\n" + m_strFileID + "\n" +
           m_strAuditTask;
}

// A one-shot action. RunBeforeDecision swaps it out before calling it, so it runs at most once,
// and any action it sets is left for the next decision.
std::function<void()> CAuditFlowEngine::s_beforeNextDecision;

void CAuditFlowEngine::RunBeforeDecision() {
    std::function<void()> write;
    write.swap(s_beforeNextDecision);
    if (write)
        write();
}

// Checks the step without taking its row. Messages kept during the check are shown after the
// Deciding scope has ended.
int CAuditFlowEngine::CheckStep() {
    m_said.clear();
    m_bStepChanged = false;
    int ours = 0;
    {
        const Deciding deciding(m_bDeciding, m_failuresBefore);
        ours = CheckStepUnderLock(false);
    }
    SayKept();
    return ours;
}

// With takeRow, the update first locks the step's row and the read follows. A missing row passes
// the check, and the callers refuse it afterwards through StepRowExists or a count.
int CAuditFlowEngine::CheckStepUnderLock(bool takeRow) {
    // The step's row is taken first: a client that writes it without the flow's lock (a hand-over
    // by another program) waits until this decision has ended, or has committed before it is read.
    CString where;
    // An assisting task is matched with its parent step as well. A main step is matched by file
    // and task only.
    if (m_bAssistAudit)
        where.Format(
            "TeamWorkNextAudit SET State=State WHERE FileID='%s' AND UpAuditName='%s' AND AuditTask='%s'",
            SqlQuote(m_strFileID), SqlQuote(AssistParentStep(m_strAuditTask)), SqlQuote(m_strAuditTask));
    else
        where.Format("TeamWorkAudit SET State=State WHERE FileID='%s' AND AuditTask='%s'",
                     SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
    // Cleared before each check, so a failed or assisting check never leaves an earlier row marked
    // as taken.
    m_bStepRowTaken = false;
    m_strTakenPrompt.Empty();
    // On a server the write gives the row back in the same statement, as LockDocument's does.
    const bool returning = takeRow && m_pConnPDM->GetEngine() == vq::db::Engine::PostgreSQL;
    if (takeRow && !returning && !ExecuteSql("UPDATE " + where))
        return 0;
    CString sql;
    // Every variant gives four columns in the same order. An assisting row has no decider column,
    // so its Auditor is read twice, as auditor and as decider.
    if (returning)
        sql = "UPDATE " + where +
              (m_bAssistAudit ? " RETURNING State, Auditor, Auditor, Prompt"
                              : " RETURNING State, Auditor, Manager, Prompt");
    else if (m_bAssistAudit)
        sql.Format("SELECT State, Auditor, Auditor, Prompt FROM TeamWorkNextAudit WHERE FileID='%s' AND "
                   "UpAuditName='%s' AND "
                   "AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(AssistParentStep(m_strAuditTask)),
                   SqlQuote(m_strAuditTask));
    else
        sql.Format("SELECT State, Auditor, Manager, Prompt FROM TeamWorkAudit WHERE FileID='%s' AND "
                   "AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
    CStringArray states, auditors, deciders, prompts;
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&states, &auditors, &deciders, &prompts}))
        return 0;
    if (states.GetSize() == 0)
        return 1;
    // Only a main step's row counts as taken, which lets StepRowExists and StoredOpinion skip
    // their reads. An assisting row is still locked by the update, but its prompt is not kept.
    if (takeRow && !m_bAssistAudit) {
        m_bStepRowTaken = true;
        m_strTakenPrompt = prompts[0];
    }
    CString state = states[0], auditor = auditors[0], decider = deciders[0];
    state.Trim();
    auditor.Trim();
    decider.Trim();
    const bool finished = m_bAssistAudit ? IsFinishedAssist(state) : state == "已完成";
    if (finished) {
        m_bStepChanged = true;
        CString text = "该评审任务已完成，不能保存评审结果...";
        // Names who decided the step when the decider column is filled, and otherwise gives the
        // general refusal.
        if (!decider.IsEmpty())
            text.Format("该评审任务已被%s评审，不能保存评审结果...", CString(vq::VisibleText(decider.str())));
        Say(text);
        return 0;
    }
    // The step is still the reviewer's: he is its auditor; a delegate acts for the auditor the
    // window read; a step of mixed auditors ("[M]") stores its group, which a member decides while
    // it has the group the window read.
    const bool readThisStep = m_strReadStep == ReadStepKey();
    const bool asRead = readThisStep && auditor.CompareNoCase(m_strReadAuditor) == 0;
    // Normally only the logged-in auditor acts. A delegate on a main step acts when the stored
    // auditor is still the one read, or when this step was never read. On a group step, a member
    // acts only while the stored group is the one read: read "g1", stored "g1" passes; stored "g2"
    // refuses.
    bool ours = auditor.CompareNoCase(m_strLogin) == 0;
    if (m_bConsigned && !m_bAssistAudit)
        ours = asRead || !readThisStep;
    else if (!ours && !m_bAssistAudit && IsGroupStep(m_path, m_strAuditTask))
        ours = asRead;
    if (ours)
        return 1;
    m_bStepChanged = true;
    CString text = "该评审任务的负责人已被更换，不能保存评审结果...";
    if (!auditor.IsEmpty())
        text.Format("该评审任务的负责人已被更换为%s，不能保存评审结果...",
                    CString(vq::VisibleText(auditor.str())));
    Say(text);
    return 0;
}

int CAuditFlowEngine::ApplyAuditResult() {
    // An invalid path or a step missing from it refuses before any transaction is opened. A box
    // appears only when the options ask for one.
    if (!m_path.m_bValidPath) {
        if (m_options.reportInvalidPath)
            AfxMessageBox("无评审路径或缺负责人，为无效路径!");
        return 0;
    }
    if (m_path.m_nCurrentLevel < 0) {
        if (m_options.reportInvalidPath)
            AfxMessageBox("该评审任务不存在，为无效路径!");
        return 0;
    }
    CWaitCursor wait;
    // Notices and messages left from an earlier decision are dropped before this one starts.
    m_pending.clear();
    m_said.clear();
    m_bStepChanged = false;
    // The one-shot action runs before the transaction is opened.
    RunBeforeDecision();
    int stored = 0;
    {
        // What the decision has to say waits until its transaction has ended: a box shown with
        // the document's row locked would keep every other client waiting (on SQLite the whole
        // database) until the reviewer answers it.
        const Deciding deciding(m_bDeciding, m_failuresBefore);
        stored = StoreJudgedOnConflict([this] { return StoreInTransaction(); });
    }
    // Notices go out only for a stored decision. Otherwise the queue is dropped, matching the
    // inserts that were rolled back.
    if (stored)
        SendPendingNotifications();
    else
        m_pending.clear();
    SayKept();
    return stored;
}

int CAuditFlowEngine::StoreJudgedOnConflict(const std::function<int()>& store) {
    // Runs after a conflicting transaction: it drops what the failed attempt kept and rereads the
    // document and step without taking them. Assisting tasks skip the document check. It returns
    // true when the step is still open or a refusal was found, and JudgeAgainAfterConflict decides
    // what follows.
    const auto judge = [this](CString& refusal) {
        // The conflict has been reported; what the rows read again show is said in its place.
        m_said.clear();
        m_failuresBefore = ReportedDbFailureCount();
        const bool open = (m_bAssistAudit || LockDocument()) && CheckStepUnderLock(false);
        // Only the first kept message becomes the refusal.
        if (!m_said.empty())
            refusal = m_said.front();
        m_said.clear();
        return open || !refusal.IsEmpty();
    };
    // Returns 1 only when JudgeAgainAfterConflict reports success.
    return JudgeAgainAfterConflict([&store] { return store() != 0; }, judge) ? 1 : 0;
}

void CAuditFlowEngine::SayKept() {
    // The list is swapped out first, so it is already empty while its boxes are shown.
    std::vector<CString> said;
    said.swap(m_said);
    for (const CString& text : said)
        AfxMessageBox(text);
}

CString CAuditFlowEngine::FlowLockName() const {
    // The documents of a change task advance their levels together: one decision on any of them
    // at a time. Any other document is a flow of its own.
    if (!IsChangeTaskDocument())
        return DocumentLockName(m_strFileID);
    CString name = "ECOAuditLevel:" + m_strWorkID;
    name.MakeUpper();
    return name;
}

CString CAuditFlowEngine::DocumentLockName(const CString& fileId) {
    // For example "f1" gives "TEAMWORKRESULT:F1". This assisting-task dialog and
    // StoreAssistInTransaction take this name too, so their reads and writes on one document never
    // overlap.
    CString name = "TeamWorkResult:" + fileId;
    name.MakeUpper();
    return name;
}

int CAuditFlowEngine::StoreInTransaction() {
    CSqlTransaction transaction;
    if (!transaction.IsActive())
        return 0;
    // Nothing the decision writes before its level rows is read by a change task's answers (the
    // document's state, its steps, notices): its level write's own read of the stamps tells whether
    // another client wrote meanwhile.
    m_changeTask.DecisionBegins();
    // Everything that decides is read after the flow's lock: a decision taken at the same moment
    // as this one has been committed by then, or waits until this one is. The lock is asked with
    // the document's row lock, LockDocument's first statement.
    if (!transaction.Lock(FlowLockName(), true) || !LockDocument() || !CheckStepUnderLock(true))
        return 0;
    RunAfterRecheckHook();
    // A failed decision that returns to an earlier step writes the return record and reopens steps
    // before the step itself is stored.
    if (m_nResult == kFail && m_bReturnToStep && !WriteReturnRecord())
        return 0;
    if (!StoreDecision())
        return 0;
    // A pass drives the flow. A fail sets the document to "更改", or to "待评审" when reassigned, and
    // returning to a step overrides both with the review state, so the document stays under
    // review.
    if (m_nResult == kPass) {
        if (!DriveAuditFlow())
            return 0;
    } else {
        CString state = "更改";
        if (m_bReassign)
            state = "待评审";
        if (m_bReturnToStep)
            state = kUnderReview;
        if (!FinishAudit(state))
            return 0;
    }
    // The log row is written last, inside the same transaction as the decision.
    if (!WriteAuditLog())
        return 0;
    // Every return of 0 above leaves the transaction to end uncommitted when it leaves scope.
    if (!transaction.Commit())
        return 0;
    // The change-task levels hear of the commit only after it has succeeded.
    m_changeTask.DecisionCommitted();
    return 1;
}

void CAuditFlowEngine::Say(const CString& text) {
    // A database that takes no writes (read-only, full, locked, lost) has been said in one box
    // with what was stored: that a step of the decision failed adds nothing to it.
    if (m_bDeciding && NoWriteFailureReportedSince(m_failuresBefore))
        return;
    // During a decision the text is kept for SayKept; outside one it is shown at once.
    if (m_bDeciding)
        m_said.push_back(text);
    else
        AfxMessageBox(text);
}

int CAuditFlowEngine::StoreDecision() {
    const CString result = m_nResult == kPass ? "通过" : "不通过";
    // Server time stamps the step. An empty answer stops the decision before anything is written.
    const CString now = theApp.GetServerDateTime();
    if (now.IsEmpty())
        return 0;
    CString sql;
    CString auditor = m_strLogin;
    // A delegate records the step's stored auditor as the decider. If that login is not a known
    // user, the delegate's own login is recorded instead.
    if (m_bConsigned) {
        sql.Format("SELECT Auditor FROM TeamworkAudit WHERE FileID='%s' AND AuditTask='%s'", SqlQuote(m_strFileID),
                   SqlQuote(m_strAuditTask));
        auditor = theApp.GetSqlString(sql);
        sql.Format("SELECT count(*) FROM UserInformation WHERE UserLogName = '%s'", SqlQuote(auditor));
        if (theApp.GetSqlInt(sql) < 1)
            auditor = m_strLogin;
    }
    // Computed before the update, because the joined text reads the prompt the update overwrites.
    m_strStoredOpinion = StoredOpinion();

    const CString rowQuery =
        "SELECT FinishDate, State, Result, Prompt, Manager FROM TeamWorkAudit WHERE FileID='" +
        SqlQuote(m_strFileID) + "' AND AuditTask='" + SqlQuote(m_strAuditTask) + "'";
    // A missing row is a failed statement; a lost connection has been said as what it is.
    if (!StepRowExists()) {
        if (!theApp.m_bConnectionLost)
            Say(kBadStatementText + rowQuery);
        return 0;
    }
    sql.Format("UPDATE TeamWorkAudit SET FinishDate='%s', State='已完成', Result='%s', Prompt='%s', Manager='%s' "
               "WHERE FileID='%s' AND AuditTask='%s'",
               SqlQuote(now), SqlQuote(result), SqlQuote(m_strStoredOpinion), SqlQuote(auditor),
               SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
    if (!ExecuteSql(sql))
        return 0;
    // Called after the step row has been written, still inside the transaction.
    if (m_onStepStored)
        m_onStepStored();

    // The history row names the auditor acted for as operator and the delegate as consigner. It
    // carries the new opinion alone, not the joined one.
    if (m_bConsigned) {
        sql.Format("INSERT INTO AuditConsignHistory (OPERATOR, AUDITCONSIGNER, WORKID, FILEID, AUDITNAME, "
                   "AUDITRESULT, AUDITOPTION, AUDITTIME)  VALUES ( '%s', '%s', '%s', '%s', '%s', '%s', '%s', '%s')",
                   SqlQuote(auditor), SqlQuote(m_strLogin), SqlQuote(m_strWorkID), SqlQuote(m_strFileID),
                   SqlQuote(m_strAuditTask), SqlQuote(result), SqlQuote(m_strOpinion), SqlQuote(now));
        if (!ExecuteSql(sql)) {
            Say("插入评审委托记录时, 数据库发生异常...");
            return 0;
        }
    }
    // With mixed auditors switched on ("0" when the setting is absent), the step's group row is
    // marked finished too.
    if (ReadSettingInt(kSettingsSection, "使用混合评审负责人", "0") != 0) {
        sql.Format("UPDATE TeamWorkGroupAudit SET State='已完成' WHERE FileID='%s' AND AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(m_strAuditTask));
        if (!ExecuteSql(sql))
            return 0;
    }
    // The group row of the step being returned to is reopened.
    if (m_bReturnToStep) {
        sql.Format("UPDATE TeamWorkGroupAudit SET State='未完成' WHERE FileID='%s' AND AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(StoredStepName(m_strReturnStep)));
        if (!ExecuteSql(sql))
            return 0;
    }
    return 1;
}

int CAuditFlowEngine::WriteReturnRecord() {
    CString sql;
    // Keeps at most one "Task" return record per file: the old one is deleted before the new one
    // is inserted.
    sql.Format("DELETE FROM TeamWorkAuditChange WHERE FileID='%s' AND TaskGroup='Task'", SqlQuote(m_strFileID));
    if (!ExecuteSql(sql)) {
        Say(kCheckSchemaText); // the statement has been shown with its cause
        return 0;
    }
    // Uses the return time the caller gave, or the current time to the minute.
    const CString savedTime = m_strReturnTime.IsEmpty() ? Now(false) : m_strReturnTime;
    sql.Format("INSERT INTO TeamWorkAuditChange (FileID, TaskGroup, PreAuditName, PreAuditor, LevelType, "
               "CurrentAudit, CurrentAuditor, SavedTime) VALUES('%s', 'Task', '%s', '%s', '%s', '%s', '%s', '%s')",
               SqlQuote(m_strFileID), SqlQuote(StoredStepName(m_strReturnStep)),
               SqlQuote(m_strReturnStepAuditor), SqlQuote(m_strReturnLevelType), SqlQuote(m_strAuditTask),
               SqlQuote(m_strLogin), SqlQuote(savedTime));
    if (!ExecuteSql(sql)) {
        Say(kCheckSchemaText); // the statement has been shown with its cause
        return 0;
    }
    return ReturnToEarlierStep(m_strReturnStep, m_strReturnLevelType);
}

int CAuditFlowEngine::ReturnToEarlierStep(const CString& stepName, const CString& levelType) {
    // Only a mixed path reopens steps. A name not in the path, or one with a negative level,
    // reopens nothing and still succeeds.
    if (!m_path.IsMixed())
        return 1;
    const AuditPathItem* chosen = nullptr;
    for (int i = 0; i < m_path.GetCount() && !chosen; ++i) {
        if (m_path.GetItem(i)->m_strTaskName.CompareNoCase(stepName) == 0)
            chosen = m_path.GetItem(i);
    }
    if (!chosen || chosen->m_nLevel < 0)
        return 1;
    const int level = chosen->m_nLevel;
    const bool wholeLevel = levelType == "S";
    // Covers levels from the chosen step's level up to, but not including, the current one. With
    // level 1 and current 3, type "S" reopens every step of levels 1 and 2, and any other type
    // only the named step.
    for (int i = 0; i < m_path.GetCount(); ++i) {
        const AuditPathItem& item = *m_path.GetItem(i);
        if (item.m_nLevel < level || item.m_nLevel >= m_path.m_nCurrentLevel)
            continue;
        if (!wholeLevel && item.m_strTaskName.CompareNoCase(stepName) != 0)
            continue;
        CString sql;
        sql.Format("UPDATE TeamWorkAudit SET Result='不通过-返', State='未完成' WHERE FileID='%s' AND AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(StoredStepName(item.m_strTaskName)));
        if (!ExecuteSql(sql))
            return 0; // the statement has been shown with its cause
    }
    return 1;
}

int CAuditFlowEngine::DriveAuditFlow() {
    m_path.CollectPeerSteps();
    m_path.CollectNextLevelSteps();
    if (!ReadAuditStepTable())
        return 0;
    // A result of 0 keeps the document at this level, and the return record stays. A result of 1
    // starts the next level, and 2 releases the document.
    const int next = CheckPeerSteps();
    if (next == 0)
        return 1;
    if (next == 1 && !StartNextLevel())
        return 0;
    if (next == 2 && !FinishAudit(kReleased))
        return 0;
    // The return record is cleared only when the decision has moved the document on.
    if (m_options.clearReturnRecordOnAdvance) {
        CString sql;
        sql.Format("DELETE FROM TeamWorkAuditChange WHERE FileID='%s' AND TaskGroup='Task'", SqlQuote(m_strFileID));
        if (!ExecuteSql(sql)) {
            Say(kCheckSchemaText); // the statement has been shown with its cause
            return 0;
        }
    }
    return 1;
}

int CAuditFlowEngine::ReadAuditStepTable() {
    CString sql;
    sql.Format("SELECT AuditTask, State, Result, Working FROM TeamWorkAudit WHERE FileID='%s'", SqlQuote(m_strFileID));
    CStringArray states, results;
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&m_arrStepNames, &states, &results, &m_arrStepWorking}))
        return 0;
    m_arrStepStates.RemoveAll();
    // Each state is joined with its result, for example "已完成|通过", in the same row order as the
    // names and working flags.
    for (int i = 0; i < states.GetSize(); ++i)
        m_arrStepStates.Add(states[i] + "|" + results[i]);
    return 1;
}

int CAuditFlowEngine::CheckPeerSteps() {
    CString held;
    // held names a peer step someone is working on. The message tells the reviewer that their own
    // decision is stored and the level will move on later.
    const int next = CheckPeerStepRows(m_path.m_arrPeerSteps, m_path.m_arrNextSteps.GetSize() > 0, m_arrStepNames,
                                       m_arrStepStates, m_arrStepWorking, held);
    // The own decision is stored; the last decision of the level moves the document on.
    if (!held.IsEmpty())
        Say("同组的 " + held + " 正在评审，请稍后再进行!");
    return next;
}

int CAuditFlowEngine::StartNextLevel() {
    const bool changeTask = IsChangeTaskDocument();
    for (int n = 0; n < m_path.m_arrNextSteps.GetSize(); ++n) {
        const CString name = m_path.m_arrNextSteps[n];
        CString auditor;
        // The auditor is taken from the first path item whose name matches, ignoring case.
        for (int i = 0; i < m_path.GetCount() && auditor.IsEmpty(); ++i) {
            const AuditPathItem& item = *m_path.GetItem(i);
            if (item.m_strTaskName.CompareNoCase(name) == 0)
                auditor = item.m_strAuditor;
        }
        CString upper = name;
        upper.MakeUpper();
        const bool groupStep = upper.Find("[M]") >= 0;
        const CString stored = StoredStepName(name);
        // A step without an auditor stops the level only when the options require one. Otherwise
        // the step is created empty and WriteNotice skips its notice.
        if (auditor.IsEmpty() && m_options.requireNextAuditor) {
            Say("没有设置下级评审负责人，不能到下级评审...");
            return 0;
        }
        // In a change task the new steps wait until the other documents reach the level.
        const CString state = changeTask ? "等待" : "未完成";
        CString sql;
        // Delete then insert, so a step reached again starts over with a fresh row.
        sql.Format("DELETE FROM TeamWorkAudit WHERE FileID='%s' AND AuditTask='%s'", SqlQuote(m_strFileID),
                   SqlQuote(stored));
        if (!ExecuteSql(sql))
            return 0;
        sql.Format("INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, BeginDate, State, Manager) VALUES('%s', "
                   "'%s', '%s', '%s', '%s', '%s')",
                   SqlQuote(m_strFileID), SqlQuote(stored), SqlQuote(auditor), SqlQuote(Now(false)),
                   SqlQuote(state), SqlQuote(auditor));
        if (!ExecuteSql(sql))
            return 0;
        if (groupStep) {
            sql.Format("DELETE FROM TeamWorkGroupAudit WHERE FileID='%s' AND AuditTask='%s'", SqlQuote(m_strFileID),
                       SqlQuote(stored));
            if (!ExecuteSql(sql))
                return 0;
            sql.Format("INSERT INTO TeamWorkGroupAudit (FileID, AuditTask, Auditor, State) VALUES('%s', '%s', '%s', "
                       "'%s')",
                       SqlQuote(m_strFileID), SqlQuote(stored), SqlQuote(auditor), SqlQuote(state));
            if (!ExecuteSql(sql))
                return 0;
        }
        if (changeTask) {
            CECOAuditLevel levels(&m_changeTask);
            // The level index is read before the file's level is advanced.
            const int levelIndex = levels.GetAuditorIndex(m_strAuditingPath, stored);
            if (!levels.AdvanceFileLevel(m_strWorkID, m_strFileID, 1)) {
                if (!theApp.m_bConnectionLost)
                    Say("改变评审流程级别时, 发生异常...");
                return 0;
            }
            if (!levels.ResetWaitingAudits(levelIndex, m_strWorkID, groupStep ? 1 : 0)) {
                Say("驱动评审流程时, 发生异常...");
                return 0;
            }
        }
        // When notices are collected, none is written here, and the collector handles them.
        if (m_options.collectNotices && m_pNotices) {
            m_pNotices->AddStep(auditor, AuditNoticeItem::NextAuditor, name, "");
        } else {
            CString text;
            text.Format("辛苦了， 需要您对工作文档 %s [%s] 进行 %s", m_strFilePrompt, m_strFileID, name);
            if (!WriteNotice(auditor, text, false))
                return 0;
        }
    }
    return 1;
}

int CAuditFlowEngine::FinishAudit(const CString& state) {
    const bool changeTask = IsChangeTaskDocument();
    // A change-task document that passes is stored as "等待正式" until the work's other files pass.
    // m_strDocState still takes the state as passed in.
    const CString finalState = state == kReleased && changeTask ? "等待正式" : state;
    CString sql;
    sql.Format("UPDATE TeamWorkResult SET State='%s' WHERE FileID='%s'", SqlQuote(finalState), SqlQuote(m_strFileID));
    if (!ExecuteSql(sql))
        return 0;
    m_strDocState = state;
    const bool collect = m_options.collectNotices && m_pNotices;

    if (state == kReleased) {
        // Runs only when linking is enabled and a planning object is set. A file with no mapped ID
        // is left alone.
        if (m_options.linkProcessPlanning && m_pProcessPlanning) {
            sql.Format("SELECT CFileID FROM CAPPFileIDMap WHERE PFileID = '%s'", SqlQuote(m_strFileID));
            const CString mapped = theApp.GetSqlString(sql);
            if (!mapped.IsEmpty())
                m_pProcessPlanning->SetFileState(mapped, 5);
        }
        if (collect) {
            m_pNotices->AddStep(m_strWorkManager, AuditNoticeItem::Passed, m_strAuditTask, "");
        } else {
            CString text;
            text.Format("恭喜您，您提交的工作文档： %s [%s] 在 %s 评审通过", m_strFilePrompt, m_strFileID, m_strAuditTask);
            if (!WriteNotice(m_strWorkManager, text, false))
                return 0;
        }
        if (changeTask) {
            CECOAuditLevel levels(&m_changeTask);
            levels.AdvanceFileLevel(m_strWorkID, m_strFileID, 1); // 0 also when already at the top
            if (theApp.m_bConnectionLost)
                return 0; // said once: the level's questions could only fail after it
            int current = 0, maximum = 0;
            if (!levels.GetFileLevels(m_strWorkID, m_strFileID, maximum, current)) {
                Say("获取文件当前的评审流程级别时, 发生异常...");
                return 0;
            }
            if (!levels.ResetWaitingAudits(maximum, m_strWorkID, 0)) {
                Say("驱动评审流程时, 发生异常...");
                return 0;
            }
            // When CountUnfinishedFiles reports exactly one, the work's waiting results are
            // released and a box is queued to appear after the commit.
            if (levels.CountUnfinishedFiles(m_strWorkID) == 1) {
                if (!levels.ReleaseWaitingResults(m_strWorkID))
                    return 0;
                m_pending.push_back({CString(), "恭喜全部设计更改文档通过评审！"});
            }
        }
        return 1;
    }

    // With quietReturnToStep, returning to a step sends no notice and touches no change-order
    // rows.
    if (m_options.quietReturnToStep && state.CompareNoCase(kUnderReview) == 0)
        return 1;
    if (collect) {
        m_pNotices->AddStep(m_strWorkManager, AuditNoticeItem::NotPassed, m_strAuditTask, "");
    } else {
        CString text;
        text.Format("对不起，您提交的工作文档： %s [%s] 在 %s 未评审通过，需要再修改", m_strFilePrompt, m_strFileID,
                    m_strAuditTask);
        if (!WriteNotice(m_strWorkManager, text, false))
            return 0;
    }
    if (changeTask && !RejectInChangeOrder(state))
        return 0;
    // The project manager is told only when one was read, with the work manager's display name.
    if (!m_strProjectManager.IsEmpty()) {
        const CString member = theApp.GetUserNameByLogName(m_strWorkManager);
        if (collect) {
            m_pNotices->AddStep(m_strProjectManager, AuditNoticeItem::MemberNotPassed, m_strAuditTask, member);
        } else {
            CString text;
            text.Format("您负责的工作组成员：%s 的工作文档的 %s [%s] 在 %s 未评审通过，需要再修改", member,
                        m_strFilePrompt, m_strFileID, m_strAuditTask);
            if (!WriteNotice(m_strProjectManager, text, true))
                return 0;
        }
    }
    return 1;
}

int CAuditFlowEngine::RejectInChangeOrder(const CString& state) {
    // Runs inside the decision's transaction: a failure rolls back the whole decision.
    CECOAuditLevel levels(&m_changeTask);
    if (!levels.AdvanceFileLevel(m_strWorkID, m_strFileID, 0)) {
        Say("改变评审流程级别时, 发生异常...");
        return 0;
    }
    if (!levels.RejectECOFiles(m_strWorkID, state, m_strAuditTask)) {
        Say("改变更改单状态时, 发生异常...");
        return 0;
    }
    return 1;
}

// The log carries the step's start date and its auditor, followed by the decider's display name in
// braces.
int CAuditFlowEngine::WriteAuditLog() {
    const CString result = m_nResult == kPass ? "通过" : "不通过";
    CString sql;
    sql.Format("SELECT BeginDate FROM TeamWorkAudit WHERE FileID='%s' AND AuditTask='%s'", SqlQuote(m_strFileID),
               SqlQuote(m_strAuditTask));
    const CString beginDate = theApp.GetSqlString(sql);
    sql.Format("SELECT Auditor FROM TeamWorkAudit WHERE FileID='%s' AND AuditTask='%s'", SqlQuote(m_strFileID),
               SqlQuote(m_strAuditTask));
    const CString userText = theApp.GetSqlString(sql) + "{" + theApp.GetUserNameByLogName(m_strLogin) + "}";
    // The opinion goes in with the row: a second log row of the same minute cannot take it.
    sql.Format("INSERT INTO TaskLogInformation (ProjectNo,TaskName,UserName,Other1,SavedTime,Result,Advise ) VALUES "
               "('%s','%s','%s','%s','%s','%s','%s')",
               SqlQuote(m_strFileID), SqlQuote(m_strAuditTask), SqlQuote(userText), SqlQuote(beginDate),
               SqlQuote(Now(false)), SqlQuote(result), SqlQuote(m_strStoredOpinion));
    return ExecuteSql(sql);
}

// Follows ApplyAuditResult's order, but no notices are queued or sent.
int CAuditFlowEngine::SaveOpinionOnly() {
    m_said.clear();
    m_bStepChanged = false;
    RunBeforeDecision();
    int stored = 0;
    {
        const Deciding deciding(m_bDeciding, m_failuresBefore);
        stored = StoreJudgedOnConflict([this] { return StoreOpinionInTransaction(); });
    }
    SayKept();
    return stored;
}

// Decide later changes no state, but it writes the step's opinion and reviewer: it is taken under
// the same lock as a decision, so that it never lands on a step another client has decided or
// handed over, nor on a document that left review meanwhile.
int CAuditFlowEngine::StoreOpinionInTransaction() {
    CSqlTransaction transaction;
    if (!transaction.IsActive())
        return 0;
    if (!transaction.Lock(FlowLockName(), true) || !LockDocument() || !CheckStepUnderLock(true))
        return 0;
    RunAfterRecheckHook();
    // Joined under lock, so the joined text is the prompt as it stands now.
    m_strStoredOpinion = StoredOpinion();
    if (!StepRowExists()) {
        if (!theApp.m_bConnectionLost)
            Say(kBadStatementText +
                CString("SELECT FinishDate, Prompt, Manager FROM TeamWorkAudit WHERE FileID='") +
                SqlQuote(m_strFileID) + "' AND AuditTask='" + SqlQuote(m_strAuditTask) + "'");
        return 0;
    }
    CString sql;
    // Writes no state or result, and records the login itself as the step's manager, not the
    // delegated auditor that StoreDecision records.
    sql.Format("UPDATE TeamWorkAudit SET FinishDate='%s', Prompt='%s', Manager='%s' WHERE FileID='%s' AND "
               "AuditTask='%s'",
               SqlQuote(Now(false)), SqlQuote(m_strStoredOpinion), SqlQuote(m_strLogin), SqlQuote(m_strFileID),
               SqlQuote(m_strAuditTask));
    if (!ExecuteSql(sql))
        return 0;
    return transaction.Commit() ? 1 : 0;
}

int CAuditFlowEngine::SaveAssistAuditResult() {
    m_said.clear();
    m_bStepChanged = false;
    RunBeforeDecision();
    int stored = 0;
    {
        const Deciding deciding(m_bDeciding, m_failuresBefore);
        stored = StoreJudgedOnConflict([this] { return StoreAssistInTransaction(); });
    }
    SayKept();
    return stored;
}

int CAuditFlowEngine::StoreAssistInTransaction() {
    const CString parent = AssistParentStep(m_strAuditTask);
    CSqlTransaction transaction;
    if (!transaction.IsActive())
        return 0;
    // The task is read under the document's lock, which the window that adds and deletes the
    // assisting tasks takes too: a task deleted at the same moment is gone by then (and the result
    // is refused, not written into nothing), or its deletion waits and finds it decided.
    if (!transaction.Lock(DocumentLockName(m_strFileID)))
        return 0;
    const CString where = "WHERE FileID='" + SqlQuote(m_strFileID) + "' AND UpAuditName='" +
                          SqlQuote(parent) + "' AND AuditTask='" + SqlQuote(m_strAuditTask) + "'";
    // A missing task is a failed statement; a lost connection has been said as what it is.
    if (theApp.GetSqlInt("SELECT count(*) FROM TeamWorkNextAudit " + where) < 1) {
        const CString taskQuery =
            "SELECT FinishDate, State, Result, Prompt, Auditor FROM TeamWorkNextAudit " + where;
        if (!theApp.m_bConnectionLost)
            Say(kBadStatementText + taskQuery);
        return 0;
    }
    // Takes the assisting row and checks that it is unfinished and still the reviewer's.
    if (!CheckStepUnderLock(true))
        return 0;
    RunAfterRecheckHook();
    CString sql;
    // Deciding later stores only the opinion and the reviewer. Both branches hand the task back by
    // setting Working to 'F'.
    if (m_nResult == kLater) {
        sql.Format("Update TeamWorkNextAudit SET Prompt='%s', Auditor='%s', Working='F'  WHERE FileID='%s' AND "
                   "UpAuditName='%s' AND AuditTask='%s'",
                   SqlQuote(m_strOpinion), SqlQuote(m_strLogin), SqlQuote(m_strFileID), SqlQuote(parent),
                   SqlQuote(m_strAuditTask));
    } else {
        const CString result = m_nResult == kPass ? "通过" : "不通过";
        sql.Format("Update TeamWorkNextAudit SET FinishDate='%s', State='已完成', Result='%s', Prompt='%s', "
                   "Auditor='%s', Working='F'  WHERE FileID='%s' AND UpAuditName='%s' AND AuditTask='%s'",
                   SqlQuote(CTime::GetCurrentTime().Format("%Y-%m-%d")), SqlQuote(result), SqlQuote(m_strOpinion),
                   SqlQuote(m_strLogin), SqlQuote(m_strFileID), SqlQuote(parent), SqlQuote(m_strAuditTask));
    }
    if (!ExecuteSql(sql))
        return 0;
    return transaction.Commit() ? 1 : 0;
}

int CAuditFlowEngine::CheckAssistAudits(const CString& fileId, const CString& upStepName) {
    CString sql;
    sql.Format("SELECT State, Result FROM TeamWorkNextAudit WHERE FileID='%s' AND UpAuditName='%s'", SqlQuote(fileId),
               SqlQuote(upStepName));
    CStringArray states, results;
    if (!ReadRows(m_pConnPDM, m_nAdoCloseMode, sql, {&states, &results}))
        return 0;
    // Returns 1 when every assisting task under the parent step is finished, including when there
    // are none. An unfinished task or a failed read returns 0.
    for (int i = 0; i < states.GetSize(); ++i) {
        if (!IsFinishedAssist(states[i]))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Holding a step

int CAuditFlowEngine::MarkAssistWorking() {
    CString sql;
    // Marks the assisting task as being worked on. ClearWorking resets the mark.
    sql.Format("UPDATE TeamWorkNextAudit SET Working='T' WHERE FileID='%s' AND UpAuditName='%s' AND AuditTask='%s'",
               SqlQuote(m_strFileID), SqlQuote(AssistParentStep(m_strAuditTask)), SqlQuote(m_strAuditTask));
    return ExecuteSql(sql);
}

int CAuditFlowEngine::ClearWorking() {
    CString sql;
    if (m_bAssistAudit)
        sql.Format("UPDATE TeamWorkNextAudit SET Working='F' WHERE FileID='%s' AND UpAuditName='%s' AND AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(AssistParentStep(m_strAuditTask)), SqlQuote(m_strAuditTask));
    else
        sql.Format("UPDATE TeamWorkAudit SET Working='F' WHERE FileID='%s' AND AuditTask='%s'", SqlQuote(m_strFileID),
                   SqlQuote(m_strAuditTask));
    // Given back as the window closes: a database that takes no writes has been said already.
    try {
        // Runs the statement on the connection directly, so its failure is reported here and not
        // through ExecuteSql.
        _Connection::CheckUsable(theApp.m_pConnPDM);
        theApp.m_pConnPDM->Execute(sql, nullptr, adCmdText);
        NoteWriteSucceeded();
        return 1;
    } catch (_com_error& e) {
        // A failure already reported as a database that takes no writes is not reported again.
        if (!NoWriteFailureSaid(e))
            theApp.ReportSqlError(e, sql);
    }
    return 0;
}

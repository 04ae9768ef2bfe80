/*
 * Submits a design document into its review flow, starting, restarting or parking its review
 * steps. Send checks the file ID and superior, records the document row and its step rows in
 * m_seen, reads the settings, and then does one of three things: it marks the document as waiting,
 * opens the template dialog and starts a review, or resubmits. Every write goes through
 * WriteUnderDocumentLock. That method takes a transaction and the document lock, reads the rows
 * again and refuses if they differ from m_seen. It then runs the write with Say texts queued, and
 * gives out notices and boxes only after the commit. StartReview builds the path from the
 * template, picks the steps to open by m_nRestartMode, opens each through StartStep and sets the
 * document state.
 */
#include "review/DesignFileAuditSender.h"

#include "core/ComError.h"
#include "core/Settings.h"
#include "core/SqlTransaction.h"
#include "core/StoredRow.h"
#include "core/UserNotice.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/com/ProcessPlanningUtility.h"
#include "platform/db/SqlText.h"
#include "platform/maker/DBConnect.h"
#include "review/AuditFlowEngine.h"
#include "review/AuditResubmitDlg.h"
#include "review/TaskAuditFlowDlg.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// Settings section that holds the batch notice, the path confirmation, the batch count and the
// superior-assignment keys read by Send.
constexpr const char* kSenderSettingsSection = "设计过程管理配置";
// Superior value that marks an ECO pass; Send compares it case-insensitively. It skips the path
// question, and after a failed resubmission it suppresses the waiting state.
constexpr const char* kEcoPassMarker = "_ECO_Design_Pass";

// Either of the two result texts counts as a failed step for PickRestartSteps, while the list that
// Resubmit builds for its dialog takes only the first of them.
bool IsFailedResult(const CString& result) {
    return result == "不通过" || result == "不通过-返";
}

// Reads every row of a statement into parallel arrays (one per column); false after the error.
bool ReadSenderRows(const CString& sql, std::initializer_list<CStringArray*> columns) {
    // Columns are emptied first and filled row by row, so after a failure they may hold a partial
    // read; every caller checks the return before using them.
    for (CStringArray* column : columns)
        column->RemoveAll();
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        // Forward-only, read-only read on the PDM connection. Columns are taken by position, so
        // the i-th array gets the i-th selected column and all arrays stay index-aligned.
        rs->Open(sql, theApp.m_pConnPDM, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            long index = 0;
            for (CStringArray* column : columns)
                column->Add(VariantToString(rs->GetCollect(index++)));
            rs->MoveNext();
        }
        rs->Close();
    } catch (_com_error& e) {
        // The COM error is reported here, so callers only return 0 or false without saying
        // anything more.
        ReportComError(e);
        return false;
    }
    return true;
}

} // namespace

// Copies the connections, close mode, database type and login from the application object;
// m_pConnCAPP may be filled later by ConnectProcessPlanning if it starts out empty.
CDesignFileAuditSender::CDesignFileAuditSender()
    : m_pConnPDM(theApp.m_pConnPDM), m_pConnCAPP(theApp.m_pConnCAPP), m_nAdoCloseMode(theApp.m_nAdoCloseMode),
      m_nDatabaseType(theApp.m_nDatabaseType), m_strLogin(theApp.m_strLoginUser) {}

// Stores the batch submission summary in settings. Send clears it to empty first, and
// WriteUnderDocumentLock writes the kept batch text only after a commit.
void CDesignFileAuditSender::SetBatchNotice(const CString& text) {
    WriteSetting(kSenderSettingsSection, "批量提交文档评审提示", text);
}

// Loads prompt, template, auditor list, audit type and state from the first matching row; returns
// 0 on a read error or when the document has no row.
int CDesignFileAuditSender::ReadDocumentRow() {
    CString sql;
    sql.Format("SELECT FilePrompt, AuditingModel, AuditorName, AuditingType, State FROM TeamWorkResult WHERE "
               "FileID='%s'",
               SqlQuote(m_strFileID));
    CStringArray prompt, model, auditors, type, state;
    if (!ReadSenderRows(sql, {&prompt, &model, &auditors, &type, &state}) || prompt.GetSize() == 0)
        return 0;
    m_strFilePrompt = prompt[0];
    m_strAuditingModel = model[0];
    m_strAuditorName = auditors[0];
    m_strAuditingType = type[0];
    m_strState = state[0];
    return 1;
}

// Looks up the template's style and path; m_bTemplateFound is cleared first, so a failed or empty
// lookup leaves it false.
int CDesignFileAuditSender::ReadTemplate() {
    CString sql;
    sql.Format("SELECT AuditingStyle,AuditingPath FROM AuditingManage WHERE AuditingModel='%s'",
               SqlQuote(m_strAuditingModel));
    CStringArray style, path;
    m_bTemplateFound = false;
    if (!ReadSenderRows(sql, {&style, &path}) || style.GetSize() == 0)
        return 0;
    m_strAuditingStyle = style[0];
    m_strAuditingPath = path[0];
    m_bTemplateFound = true;
    return 1;
}

// Resets the path and splits the stored auditor list into it; this must come before
// BuildPathSteps, which StartReview calls right after.
void CDesignFileAuditSender::SplitAuditors() {
    m_path.ClearAuditPath();
    m_path.m_strAuditorName = m_strAuditorName;
    m_path.SplitList();
}

// Gives the path its style and template path and builds its steps from them together with the
// auditors split earlier.
void CDesignFileAuditSender::BuildPathSteps() {
    m_path.m_strAuditingStyle = m_strAuditingStyle;
    m_path.m_strAuditingPath = m_strAuditingPath;
    m_path.m_bValidPath = 1;
    m_path.BuildAuditPath();
}

// Fills the three member arrays with every step row of the document in database order;
// PickRestartSteps and Resubmit index them in parallel.
int CDesignFileAuditSender::ReadAuditRows() {
    CString sql;
    sql.Format("SELECT AuditTask, Auditor, Result FROM TeamWorkAudit WHERE FileID='%s'",
               SqlQuote(m_strFileID));
    return ReadSenderRows(sql, {&m_arrRowTasks, &m_arrRowAuditors, &m_arrRowResults}) ? 1 : 0;
}

// Only the first change row counts. m_nChangeLevelKind becomes 1 when LevelType is S in any case
// and 0 otherwise; with no row it keeps its earlier value while m_bChangeRowFound is 0.
int CDesignFileAuditSender::ReadAuditChange() {
    CString sql;
    sql.Format("SELECT PreAuditName, PreAuditor, LevelType FROM TeamWorkAuditChange WHERE FileID='%s'",
               SqlQuote(m_strFileID));
    CStringArray name, auditor, levelType;
    m_bChangeRowFound = 0;
    if (!ReadSenderRows(sql, {&name, &auditor, &levelType}))
        return 0;
    if (name.GetSize() > 0) {
        m_bChangeRowFound = 1;
        m_strPreAuditName = name[0];
        m_strPreAuditor = auditor[0];
        m_nChangeLevelKind = levelType[0].CompareNoCase("S") == 0 ? 1 : 0;
    }
    return 1;
}

// Joins the document to its work task to get the name, manager and ID used in the notice text;
// returns 0 and leaves the fields as they were when no row matches.
int CDesignFileAuditSender::ReadWorkTask() {
    CString sql;
    sql.Format(
        "SELECT a.WorkName, a.Manager, a.WorkID FROM TeamWorkManage a, TeamWorkResult b WHERE a.WorkID = "
        "b.WorkID AND b.FileID = '%s'",
        SqlQuote(m_strFileID));
    CStringArray name, manager, work;
    if (!ReadSenderRows(sql, {&name, &manager, &work}) || name.GetSize() == 0)
        return 0;
    m_strWorkName = name[0];
    m_strManager = manager[0];
    m_strWorkID = work[0];
    return 1;
}

// A fresh start opens the path's first-level steps.
void CDesignFileAuditSender::PickFirstSteps() {
    m_path.CollectFirstLevelSteps(m_arrStartNames, m_arrStartAuditors);
}

// Chooses the steps to reopen after a failed review and fills the start arrays with them. Returns
// false, after a message where one is said, if no stored row failed or no path step matches a
// failed row.
bool CDesignFileAuditSender::PickRestartSteps() {
    m_arrStartNames.RemoveAll();
    m_arrStartAuditors.RemoveAll();
    m_arrFailedSteps.clear();
    // Step rows with no failure do not fit a resubmission, so this stops before any matching.
    bool anyFailedRow = false;
    for (int i = 0; i < m_arrRowResults.GetSize(); ++i)
        anyFailedRow = anyFailedRow || IsFailedResult(m_arrRowResults[i]);
    if (!anyFailedRow) {
        Say("任务状态与评审流程的状态不符，请与系统管理员联系!");
        return false;
    }
    // Each path step is matched to the first stored row whose stored name is equal
    // case-insensitively and whose result failed; a path step without such a row is left out.
    for (int p = 0; p < m_path.GetCount(); ++p) {
        const AuditPathItem& step = *m_path.GetItem(p);
        const CString stored = StoredStepName(step.m_strTaskName);
        for (int r = 0; r < m_arrRowTasks.GetSize(); ++r) {
            if (StoredStepName(m_arrRowTasks[r]).CompareNoCase(stored) != 0 ||
                !IsFailedResult(m_arrRowResults[r]))
                continue;
            m_arrFailedSteps.push_back(
                {step.m_strTaskName, step.m_strAuditor, m_arrRowResults[r], step.m_nLevel});
            break;
        }
    }
    // Lowest level first; among equal levels the path order stays.
    std::stable_sort(
        m_arrFailedSteps.begin(), m_arrFailedSteps.end(),
        [](const AuditStepRecord& a, const AuditStepRecord& b) { return a.m_nLevel < b.m_nLevel; });
    if (m_arrFailedSteps.empty()) {
        // Only mode 1 says why nothing was found; mode 0 returns false silently.
        if (m_nRestartMode == 1)
            Say("该评审任务不存在，为无效路径!");
        return false;
    }
    // Example: failed steps C at level 2, then A and B at level 1, in path order, sort to A, B, C.
    // Mode 0 reopens only A; mode 1 reopens every path step of level 1, failed or not.
    const AuditStepRecord& restart = m_arrFailedSteps.front();
    if (m_nRestartMode == 0) {
        m_arrStartNames.Add(restart.m_strTaskName);
        m_arrStartAuditors.Add(restart.m_strAuditor);
        return true;
    }
    for (int p = 0; p < m_path.GetCount(); ++p) {
        const AuditPathItem& step = *m_path.GetItem(p);
        if (step.m_nLevel != restart.m_nLevel)
            continue;
        m_arrStartNames.Add(step.m_strTaskName);
        m_arrStartAuditors.Add(step.m_strAuditor);
    }
    return true;
}

// Opens one step. It replaces the step row with an unfinished one dated now, and for a group step
// also the group row. It then writes a notice row and keeps the notice for the message server.
// Returns 0 when the step row or the notice cannot be written.
int CDesignFileAuditSender::StartStep(CString stepName, CString auditor) {
    const CString dateTime = CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M");
    // The name as passed keeps its case for the notice, while the stored task name is upper-cased
    // and passed through StoredStepName.
    const CString passedName = stepName;
    CString task = stepName;
    task.MakeUpper();
    // The marker is searched in the upper-cased name, so a group step is found whatever the case
    // of its marker.
    const bool groupStep = task.Find("[M]") >= 0;
    task = StoredStepName(task);
    CString sql;
    // Deleting first makes reopening a step replace its row instead of adding a second one.
    sql.Format("DELETE FROM TeamWorkAudit WHERE FileID='%s' AND AuditTask='%s'", SqlQuote(m_strFileID),
               SqlQuote(task));
    if (!theApp.ExecuteSql(sql))
        return 0;
    sql.Format("INSERT INTO TeamWorkAudit (FileID, AuditTask, Auditor, BeginDate, State, Manager) "
               "VALUES('%s', '%s', "
               "'%s', '%s', '未完成', '%s')",
               SqlQuote(m_strFileID), SqlQuote(task), SqlQuote(auditor), SqlQuote(dateTime),
               SqlQuote(auditor));
    if (!theApp.ExecuteSql(sql))
        return 0;
    if (groupStep) {
        sql.Format("DELETE FROM TeamWorkGroupAudit WHERE FileID='%s' AND AuditTask='%s'",
                   SqlQuote(m_strFileID), SqlQuote(task));
        theApp.ExecuteSql(sql);
        sql.Format(
            "INSERT INTO TeamWorkGroupAudit (FileID, AuditTask, Auditor, State) VALUES('%s', '%s', '%s', "
            "'未完成')",
            SqlQuote(m_strFileID), SqlQuote(task), SqlQuote(auditor));
        theApp.ExecuteSql(sql);
    }
    // Refreshes the work task fields that the notice below uses.
    ReadWorkTask();
    CString notice;
    notice.Format("辛苦了，%s[%s]给您分配了工作组评审任务：%s任务%s[%s], 任务负责人: %s...",
                  theApp.GetUserNameByLogName(m_strLogin), m_strSuperior, passedName, m_strWorkName,
                  m_strWorkID, m_strManager);
    // The notice row is written inside the write; the message server is told only after the
    // commit, from m_notices.
    if (!WriteUserNoticeRow(auditor, notice))
        return 0;
    m_notices.emplace_back(auditor, notice);
    return 1;
}

// Builds the path from the template and opens its starting steps. Mode 0 reopens the first failed
// step. Mode 1 reopens that step's whole level in mixed style and otherwise starts from the first
// level. Mode 2 clears every step row and starts from the first level. m_bNoStepError marks a
// failure after which Resubmit leaves the document's state as it is.
int CDesignFileAuditSender::StartReview() {
    CWaitCursor wait;
    m_bNoStepError = false;
    if (!ReadTemplate()) {
        m_bNoStepError = true;
        // Without its template a document would be released without any review.
        CString text;
        text.Format("评审流程模板 %s 不存在，不能提交设计评审...", m_strAuditingModel);
        Say(text);
        return 0;
    }
    SplitAuditors();
    BuildPathSteps();
    // Only in mixed style does mode 1 go through the failed-step choice; in other styles it starts
    // from the first level like mode 2, without deleting rows.
    const bool mixed = m_strAuditingStyle == kMixedAuditStyle;
    if (m_nRestartMode == 0 || (m_nRestartMode == 1 && mixed)) {
        // A restart that finds no step to open has failed: the document keeps its state.
        if (!PickRestartSteps()) {
            m_bNoStepError = true;
            return 0;
        }
    } else {
        PickFirstSteps();
    }
    CString sql;
    // Only a full restart removes all earlier step rows; the other modes replace just the steps
    // they open.
    if (m_nRestartMode == 2) {
        sql.Format("DELETE FROM TeamWorkAudit WHERE FileID='%s'", SqlQuote(m_strFileID));
        if (!theApp.ExecuteSql(sql))
            return 0;
    }
    CString longText, shortText;
    // Each opened step is added to both texts. Example: steps A by u1 and B by u2 give texts that
    // end in "A [u1]，B [u2]" followed by the closing phrase.
    for (int i = 0; i < m_arrStartNames.GetSize(); ++i) {
        // A step that fails ends the review at once; under WriteUnderDocumentLock the transaction
        // is then not committed, so steps opened earlier in this loop are not kept.
        if (!StartStep(m_arrStartNames[i], m_arrStartAuditors[i]))
            return 0;
        CString entry;
        if (i == 0) {
            entry.Format("%s [%s]", m_arrStartNames[i], m_arrStartAuditors[i]);
            longText.Format("设计文档：%s[%s] 已提交：%s", m_strFilePrompt, m_strFileID, entry);
            shortText.Format("设计文档已提交：%s", entry);
        } else {
            entry.Format("，%s [%s]", m_arrStartNames[i], m_arrStartAuditors[i]);
            longText += entry;
            shortText += entry;
        }
    }
    if (!longText.IsEmpty()) {
        longText += " 进行评审...";
        shortText += " 进行评审...";
        // Said (or kept for the host) by the locked write once the rows are committed.
        if (m_nBatchCount == 1)
            m_strKeptSummary = longText;
        else
            m_strKeptBatchNotice = shortText;
    }
    // With no step opened the document goes straight to the final state instead of review; Other3
    // gets the server time in both cases.
    sql.Format("UPDATE TeamWorkResult SET State='%s', Other3 = '%s' WHERE FileID='%s'",
               m_arrStartNames.GetSize() > 0 ? "评审" : "正式", SqlQuote(theApp.GetServerDateTime()),
               SqlQuote(m_strFileID));
    return theApp.ExecuteSql(sql) ? 1 : 0;
}

// Parks the document in the waiting state for its superior, stamped with the server time.
int CDesignFileAuditSender::MarkWaitingForReview() {
    CString sql;
    sql.Format("UPDATE TeamWorkResult SET State='待评审', Other3 = '%s' WHERE FileID='%s'",
               SqlQuote(theApp.GetServerDateTime()), SqlQuote(m_strFileID));
    return theApp.ExecuteSql(sql) ? 1 : 0;
}

// Lets the user pick the template and auditors in a dialog. Under the document lock it then stores
// the choice with the review state and starts a full review in mode 2. Returns 0 when the dialog
// is cancelled.
int CDesignFileAuditSender::ChooseTemplateAndStart() {
    CTaskAuditFlowDlg dlg(nullptr);
    dlg.m_strAuditModel = m_strAuditingModel;
    dlg.m_strAuditorName = m_strAuditorName;
    dlg.m_bSubmitMode = 0;
    dlg.m_bReadOnly = 0;
    dlg.m_bWriteToTask = 0;
    if (dlg.DoModal() != IDOK)
        return 0;
    m_strAuditingModel = dlg.m_strAuditModel;
    m_strAuditorName = dlg.m_strAuditorName;
    m_strAuditingType = dlg.m_strAuditMode;
    // The dialog is closed before the lock is taken, so no lock is held while the user chooses.
    return WriteUnderDocumentLock([this] {
        CString sql;
        sql.Format("UPDATE TeamWorkResult SET AuditingModel='%s', AuditorName='%s', AuditingType='%s', "
                   "State='评审', Other3 = '%s' WHERE FileID='%s'",
                   SqlQuote(m_strAuditingModel), SqlQuote(m_strAuditorName), SqlQuote(m_strAuditingType),
                   SqlQuote(theApp.GetServerDateTime()), SqlQuote(m_strFileID));
        if (!theApp.ExecuteSql(sql))
            return 0;
        m_nRestartMode = 2;
        return StartReview();
    });
}

// A CAPP connection is needed only when process planning is configured (value above 0) and none is
// held yet; it comes from the current DB connection or from one built here.
bool CDesignFileAuditSender::ConnectProcessPlanning() {
    if (m_nProcessPlanning <= 0 || m_pConnCAPP)
        return true;
    CVQDBConnect* connect = CVQDBConnect::GetCurDBConnect();
    // A connection built here lasts only until this call returns; the CAPP pointer is copied from
    // it before then.
    std::unique_ptr<CVQDBConnect> own;
    if (!connect) {
        own = std::make_unique<CVQDBConnect>();
        if (!own->Init() || !own->ConnectPDM())
            return false;
        connect = own.get();
    }
    m_pConnCAPP = connect->GetPtrCAPP();
    return true;
}

// Only setting value 1 tells process planning. It sets the mapped CAPP file to state 3, and it
// does nothing when no mapping exists or the utility object cannot be made.
void CDesignFileAuditSender::TellProcessPlanning() {
    if (m_nProcessPlanning != 1)
        return;
    std::unique_ptr<vq::OutsideObject> object = vq::CreateOutsideObject(vq::kProcessPlanningUtility);
    auto* utility = dynamic_cast<vq::ProcessPlanningUtility*>(object.get());
    if (!utility)
        return;
    utility->SetPdmConnection(m_pConnPDM);
    utility->SetCappConnection(m_pConnCAPP);
    CString sql;
    sql.Format("SELECT CFileID FROM CAPPFileIDMap WHERE PFileID = '%s'", SqlQuote(m_strFileID));
    const CString cappFileId = theApp.GetSqlString(sql);
    if (!cappFileId.IsEmpty())
        utility->SetFileState(cappFileId, 3);
}

// Resubmits a document that already has a path. With no step rows it does a full restart;
// otherwise a dialog lists the failed steps, or the step named by the change row, and returns the
// restart mode.
int CDesignFileAuditSender::Resubmit() {
    // The dialog shows the step rows as read now: these are what the choice is made on.
    if (!ReadStepRowsText(m_seen.steps))
        return 0;
    ReadAuditRows();
    ReadAuditChange();
    if (m_arrRowTasks.GetSize() == 0) {
        m_nRestartMode = 2;
    } else {
        CAuditResubmitDlg dlg(nullptr);
        dlg.m_strFileID = m_strFileID;
        dlg.m_strAuditModel = m_strAuditingModel;
        dlg.m_strAuditorName = m_strAuditorName;
        dlg.m_bChangeRow = m_bChangeRowFound;
        dlg.m_nChangeLevelKind = m_nChangeLevelKind;
        // A change row replaces the list of failed rows with the one step it names.
        if (m_bChangeRowFound) {
            dlg.m_arrFailedTasks.Add(m_strPreAuditName);
            dlg.m_arrFailedAuditors.Add(m_strPreAuditor);
        } else {
            for (int i = 0; i < m_arrRowTasks.GetSize(); ++i) {
                // Only rows with the first failure text are listed here, not those with its
                // returned variant.
                if (m_arrRowResults[i] != "不通过")
                    continue;
                dlg.m_arrFailedTasks.Add(m_arrRowTasks[i]);
                dlg.m_arrFailedAuditors.Add(m_arrRowAuditors[i]);
            }
        }
        if (dlg.DoModal() != IDOK)
            return 0;
        m_nRestartMode = dlg.m_nMode;
    }
    if (WriteUnderDocumentLock([this] { return StartReview(); }))
        return 1;
    // A review that could open no step after an error is a failed submission: the document keeps
    // its state, as it does when another client changed it meanwhile. A failed statement leaves
    // it waiting for its superior instead.
    if (m_bEcoPass || m_bNoStepError || !m_bWriteFailed)
        return 0;
    return WriteUnderDocumentLock([this] { return MarkWaitingForReview(); });
}

// While a write runs under the lock, texts are queued so that no box opens inside the transaction;
// WriteUnderDocumentLock shows them once it ends.
void CDesignFileAuditSender::Say(const CString& text) {
    if (m_bWriting)
        m_said.push_back(text);
    else
        AfxMessageBox(text);
}

// Serializes the document's step rows and change rows, each sorted by all their columns, into one
// text, so that two reads compare equal exactly when the rows match; false on a read error.
bool CDesignFileAuditSender::ReadStepRowsText(CString& text) {
    CString sql;
    sql.Format(
        "SELECT AuditTask, Auditor, State, Result FROM TeamWorkAudit WHERE FileID='%s' ORDER BY AuditTask, "
        "Auditor, State, Result",
        SqlQuote(m_strFileID));
    CStringArray task, auditor, state, result;
    if (!ReadSenderRows(sql, {&task, &auditor, &state, &result}))
        return false;
    sql.Format(
        "SELECT PreAuditName, PreAuditor, LevelType FROM TeamWorkAuditChange WHERE FileID='%s' ORDER BY "
        "PreAuditName, PreAuditor, LevelType",
        SqlQuote(m_strFileID));
    CStringArray name, preAuditor, levelType;
    if (!ReadSenderRows(sql, {&name, &preAuditor, &levelType}))
        return false;
    // Fields and rows are joined by control characters, which stored names do not hold.
    text.Empty();
    // Example: one step row A, u, s, r and no change rows give the four fields joined by 0x1f,
    // ended by 0x1e, then 0x1d.
    for (int i = 0; i < task.GetSize(); ++i)
        text += task[i] + "\x1f" + auditor[i] + "\x1f" + state[i] + "\x1f" + result[i] + "\x1e";
    text += "\x1d";
    for (int i = 0; i < name.GetSize(); ++i)
        text += name[i] + "\x1f" + preAuditor[i] + "\x1f" + levelType[i] + "\x1e";
    return true;
}

bool CDesignFileAuditSender::ReadReviewRowsLocked(ReviewRows& rows) {
    // Taking the document's row makes this wait for a decision on it that holds the row under
    // another lock (the documents of a change task); what is read next is what it committed.
    CString sql;
    sql.Format("UPDATE TeamWorkResult SET State=State WHERE FileID='%s'", SqlQuote(m_strFileID));
    return theApp.ExecuteSql(sql) && ReadReviewRows(rows);
}

// Reads the document row and the step text as now stored; found is false when there is no document
// row, and the other fields are then not set.
bool CDesignFileAuditSender::ReadReviewRows(ReviewRows& rows) {
    CString sql;
    sql.Format("SELECT State, AuditingModel, AuditorName, AuditingType FROM TeamWorkResult WHERE FileID='%s'",
               SqlQuote(m_strFileID));
    CStringArray state, model, auditors, type;
    if (!ReadSenderRows(sql, {&state, &model, &auditors, &type}))
        return false;
    rows.found = state.GetSize() > 0;
    if (rows.found) {
        rows.state = state[0];
        rows.model = model[0];
        rows.auditors = auditors[0];
        rows.type = type[0];
    }
    return ReadStepRowsText(rows.steps);
}

// Compares a fresh read with m_seen and returns the first difference as a refusal text, checking a
// missing document, then the state, then the path fields, then the step rows; an empty text means
// unchanged.
CString CDesignFileAuditSender::WhatChanged(const ReviewRows& now) const {
    const CString visibleId(vq::VisibleText(m_strFileID.str()));
    CString text;
    if (!now.found)
        text.Format("设计文档 %s 不存在，不能提交设计评审...", visibleId);
    else if (now.state != m_seen.state)
        text.Format("设计文档 %s 的状态已被其他用户改为%s，不能提交设计评审...", visibleId,
                    CString(vq::VisibleText(now.state.str())));
    else if (now.model != m_seen.model || now.auditors != m_seen.auditors || now.type != m_seen.type)
        text.Format("设计文档 %s 的评审流程已被其他用户修改，不能提交设计评审...", visibleId);
    else if (now.steps != m_seen.steps)
        text.Format("设计文档 %s 的评审任务已被其他用户修改，不能提交设计评审...", visibleId);
    return text;
}

// Reads again without a lock and shows any refusal itself; Send uses it after its question box,
// before a dialog can open.
bool CDesignFileAuditSender::StillAsRead() {
    ReviewRows now;
    if (!ReadReviewRows(now))
        return false;
    const CString refusal = WhatChanged(now);
    if (refusal.IsEmpty())
        return true;
    AfxMessageBox(refusal);
    return false;
}

// Runs write inside a transaction that holds the document lock, after a locked read matches
// m_seen. Notices, the batch notice and the summary are kept during the write and given out only
// after a commit. Queued texts are shown at the end unless there was a conflict. Returns write's
// result, or 0 on refusal, conflict or failed commit.
int CDesignFileAuditSender::WriteUnderDocumentLock(const std::function<int()>& write) {
    // Clears everything kept from an earlier write, so nothing of it is given out for this one.
    m_bWriteFailed = false;
    m_said.clear();
    m_notices.clear();
    m_strKeptBatchNotice.Empty();
    m_strKeptSummary.Empty();
    CString refusal;
    int written = 0;
    bool conflicted = false;
    const auto attempt = [&] {
        CSqlTransaction transaction;
        // A transaction or lock failure returns false with refusal empty, so written stays 0 and
        // no refusal box is shown.
        if (!transaction.IsActive() || !transaction.Lock(CAuditFlowEngine::DocumentLockName(m_strFileID)))
            return false;
        ReviewRows now;
        if (!ReadReviewRowsLocked(now))
            return false;
        refusal = WhatChanged(now);
        if (!refusal.IsEmpty())
            return false;
        // RunAfterRecheckHook runs between the recheck and the write.
        RunAfterRecheckHook();
        // m_bWriting sends Say into m_said for exactly the span of write.
        m_bWriting = true;
        written = write();
        m_bWriting = false;
        // m_bWriteFailed lets Resubmit tell a failed statement from a refusal, which leaves it
        // false.
        m_bWriteFailed = written == 0;
        // A failed commit counts as not written, but m_bWriteFailed stays false for it.
        if (written && !transaction.Commit())
            written = 0;
        return written != 0;
    };
    // Refused as a conflict with another client's write, the rows are read again and the box says
    // what that client changed; nothing is written after it (a document left waiting for its
    // superior would be another write the person did not answer).
    const auto judge = [&](CString& changed) {
        // conflicted is set whenever JudgeAgainAfterConflict calls this, whether or not the read
        // succeeds.
        conflicted = true;
        ReviewRows now;
        if (!ReadReviewRows(now))
            return false;
        changed = WhatChanged(now);
        return true;
    };
    JudgeAgainAfterConflict(attempt, judge);
    // After a conflict everything kept from the write is dropped, including queued texts, and
    // m_bWriteFailed is cleared so that Resubmit writes no waiting state.
    if (conflicted) {
        m_bWriteFailed = false;
        m_said.clear();
        m_notices.clear();
        return 0;
    }
    if (!refusal.IsEmpty()) {
        AfxMessageBox(refusal);
        return 0;
    }
    if (written) {
        if (!m_strKeptBatchNotice.IsEmpty())
            SetBatchNotice(m_strKeptBatchNotice);
        for (const auto& [receiver, text] : m_notices)
            theApp.NotifyMessageServer(receiver, text);
        if (!m_strKeptSummary.IsEmpty())
            AfxMessageBox(m_strKeptSummary);
    }
    // Queued texts are moved out before being shown, which leaves m_said empty for the next write.
    m_notices.clear();
    std::vector<CString> said;
    said.swap(m_said);
    for (const CString& text : said)
        AfxMessageBox(text);
    return written;
}

// Entry point of a submission. Returns 1 only when a write succeeded, and it tells process
// planning after that write.
int CDesignFileAuditSender::Send() {
    SetBatchNotice("");
    if (m_strFileID.IsEmpty()) {
        AfxMessageBox("设计文档编号不能为空，不能提交设计评审...");
        return 0;
    }
    if (m_strSuperior.IsEmpty()) {
        AfxMessageBox("无上级负责人信息，不能提交设计评审...");
        return 0;
    }
    // Example: a superior text equal to the marker in any case sets the ECO pass flag to 1.
    m_bEcoPass = m_strSuperior.CompareNoCase(kEcoPassMarker) == 0 ? 1 : 0;
    // The step rows are read first: what another client writes after either read is found when
    // the rows are read again before writing.
    if (!ReadStepRowsText(m_seen.steps))
        return 0;
    if (!ReadDocumentRow()) {
        // Review rows of a document that is not there would be left without an owner.
        CString text;
        text.Format("设计文档 %s 不存在，不能提交设计评审...", m_strFileID);
        AfxMessageBox(text);
        return 0;
    }
    m_seen.found = true;
    m_seen.state = m_strState;
    m_seen.model = m_strAuditingModel;
    m_seen.auditors = m_strAuditorName;
    m_seen.type = m_strAuditingType;
    // A path counts as present only when template, auditors and type are all non-empty.
    const bool hasPath =
        !m_strAuditingModel.IsEmpty() && !m_strAuditorName.IsEmpty() && !m_strAuditingType.IsEmpty();
    m_nConfirmPath = ReadSettingInt(kSenderSettingsSection, "逐个确认评审流程", "0");
    m_nBatchCount = ReadSettingInt(kSenderSettingsSection, "批量提交文档数量", "0");
    const int assignedBySuperior = ReadSettingInt(kSenderSettingsSection, "工作任务评审流程由上级指派", "0");
    m_nProcessPlanning = ReadSettingInt("VQCAPP配置", "有无VQCAPP", "0");
    if (!ConnectProcessPlanning())
        return 0;

    bool keepPath = hasPath;
    // The question is asked only when confirmation is on, a path exists, paths are not assigned by
    // the superior (value 2) and it is no ECO pass; otherwise a present path is kept as it is.
    if (assignedBySuperior != 2 && hasPath && m_nConfirmPath != 0 && !m_bEcoPass) {
        // The question text depends on whether the document is still in the working state.
        const char* question = m_strState == "工作中" ? "是否继续采用上级项目任务的评审流程进行设计评审?"
                                                      : "是否继续采用工作任务的原评审流程进行设计评审?";
        keepPath = AfxMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
        // No dialog opens on a document another client changed while the question was open.
        if (!StillAsRead())
            return 0;
    }
    // Whatever was answered, the write is decided on the rows as stored when it is made.
    const auto markWaiting = [this] {
        return WriteUnderDocumentLock([this] { return MarkWaitingForReview(); });
    };
    // Setting 2 always marks the document waiting. A path that is not kept marks it waiting when
    // the superior assigns paths (non-zero) and opens the template dialog otherwise. A kept path
    // resubmits.
    int result = 0;
    if (assignedBySuperior == 2)
        result = markWaiting();
    else if (!keepPath)
        result = assignedBySuperior != 0 ? markWaiting() : ChooseTemplateAndStart();
    else
        result = Resubmit();
    if (!result)
        return 0;
    TellProcessPlanning();
    return 1;
}

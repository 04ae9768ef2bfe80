/*
 * Keeps a work task's state for its manager or admin. It lists the task's result documents from
 * TeamWorkResult; marks the task complete, the task changed, or selected documents changed; and
 * opens a document's properties, browser or review result. The caller sets WorkID before
 * OnInitDialog, or the user picks it through OnSelectWork; then ReadWork, FillDocumentList and
 * ApplyStateButtons run in that order, and ReadOnly from ReadWork locks the commands that change
 * data. Each change is first judged on the list's text, then judged again on stored rows under a
 * write guard. Its updates, including the state carried up to parent tasks, are stored in one
 * transaction or not at all. Document records are owned by Records and freed by ClearRecords.
 */
#include "teamwork/TeamWorkTaskStateDlg.h"

#include "controls/ListHelpers.h"
#include "core/ComError.h"
#include "core/DialogSeams.h"
#include "core/Settings.h"
#include "core/SqlTransaction.h"
#include "core/StoredRow.h"
#include "core/StoredRowEdit.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "parts/DrawingCheckDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "projects/ProjectTaskRecords.h"
#include "projects/WorkStateUpdater.h"
#include "teamwork/DocFileItem.h"
#include "teamwork/ECOAuditLevel.h"
#include "teamwork/PersonalWorkTaskDlg.h"
#include "teamwork/WorkDocPropertyDlg.h"
#include "teamwork/WorkDocumentBrowse.h"

namespace {

using TaskStateDlg = CTeamWorkTaskStateDlg;
// Style of the state and work ID boxes: read-only, so only the code fills them.
constexpr DWORD kStateReadOnlyEdit = ES_AUTOHSCROLL | ES_READONLY;

// The task number button starts disabled; OnInitDialog enables it only when no WorkID was given.
const vq::DialogTemplate kWorkTaskStateTemplate{
    "工作任务状态维护",
    {vq::ReportList(TaskStateDlg::kListId, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS),
     vq::PushButton(TaskStateDlg::kMarkCompleteId, "标记完成..."),
     vq::PushButton(TaskStateDlg::kMarkChangedId, "标记更改...", vq::kBeside),
     vq::PushButton(TaskStateDlg::kChangeFileId, "更改文件...", vq::kBeside),
     vq::PushButton(TaskStateDlg::kFilePropertyId, "文件属性...", vq::kBeside),
     vq::PushButton(TaskStateDlg::kBrowseId, "浏览...", vq::kBeside),
     vq::PushButton(TaskStateDlg::kReviewResultId, "评审结果...", vq::kBeside), vq::Label("状态"),
     vq::EditBox(TaskStateDlg::kStateId, vq::kBeside, kStateReadOnlyEdit),
     vq::PushButton(TaskStateDlg::kSelectWorkId, "任务编号", vq::kBeside, WS_DISABLED),
     vq::EditBox(TaskStateDlg::kWorkIdId, vq::kBeside, kStateReadOnlyEdit),
     vq::PushButton(IDCANCEL, "退出", vq::kBeside)},
    CSize(860, 420)};

const vq::TemplateRegistration kWorkTaskStateRegistration(TaskStateDlg::IDD, kWorkTaskStateTemplate);

// Headings and widths of the document list. FillDocumentList writes the state into the column at
// kStateColumn, and the marking commands read it back from there.
const std::pair<const char*, int> kStateColumns[] = {{"序号", 60},       {"名称", 120}, {"大小", 60},
                                                     {"类型", 140},      {"状态", 60},  {"修改时间", 140},
                                                     {"对应零部件", 110}};

constexpr char kStateSection[] = "设计过程管理配置";
constexpr char kStateNoSelection[] = "请选择指定的设计文件...";
constexpr char kStateNoRecord[] = "无文档属性信息，不能进行浏览...";
constexpr char kPropagationFailed[] = "不能更新上级任务的状态，工作任务状态没有改变...";

// Shows the reason and returns true when the parent's state, compared case-insensitively, is
// completed, archived or under review. Any other text, an empty one included, allows the change.
bool ParentStateBlocks(const CString& state) {
    auto is = [&state](const char* text) { return state.CollateNoCase(text) == 0; };
    if (is("完成")) {
        AfxMessageBox("上级任务已经完成，不能更改...");
        return true;
    }
    if (is("已归档") || is("归档") || is("已入库")) {
        AfxMessageBox("上级任务已经归档，不能更改...");
        return true;
    }
    if (is("评审") || is("待评审")) {
        AfxMessageBox("上级任务已经提交评审，不能更改...");
        return true;
    }
    return false;
}

} // namespace

BEGIN_MESSAGE_MAP(CTeamWorkTaskStateDlg, CDialog)
    ON_BN_CLICKED(CTeamWorkTaskStateDlg::kMarkCompleteId, &CTeamWorkTaskStateDlg::OnMarkComplete)
    ON_BN_CLICKED(CTeamWorkTaskStateDlg::kMarkChangedId, &CTeamWorkTaskStateDlg::OnMarkChanged)
    ON_BN_CLICKED(CTeamWorkTaskStateDlg::kChangeFileId, &CTeamWorkTaskStateDlg::OnChangeFile)
    ON_BN_CLICKED(CTeamWorkTaskStateDlg::kFilePropertyId, &CTeamWorkTaskStateDlg::OnFileProperty)
    ON_BN_CLICKED(CTeamWorkTaskStateDlg::kBrowseId, &CTeamWorkTaskStateDlg::OnBrowse)
    ON_BN_CLICKED(CTeamWorkTaskStateDlg::kReviewResultId, &CTeamWorkTaskStateDlg::OnReviewResult)
    ON_BN_CLICKED(CTeamWorkTaskStateDlg::kSelectWorkId, &CTeamWorkTaskStateDlg::OnSelectWork)
    ON_NOTIFY(NM_DBLCLK, CTeamWorkTaskStateDlg::kListId, &CTeamWorkTaskStateDlg::OnListDblClk)
END_MESSAGE_MAP()

CTeamWorkTaskStateDlg::CTeamWorkTaskStateDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Frees the document records. After PostNcDestroy has run, Records is already empty and this
// deletes nothing.
CTeamWorkTaskStateDlg::~CTeamWorkTaskStateDlg() {
    ClearRecords();
}

void CTeamWorkTaskStateDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, DocList);
    DDX_Text(pDX, kStateId, StateText);
    DDX_Text(pDX, kWorkIdId, ShownWorkID);
}

void CTeamWorkTaskStateDlg::EnableButton(int id, BOOL enable) {
    if (CWnd* button = GetDlgItem(id))
        button->EnableWindow(enable);
}

void CTeamWorkTaskStateDlg::ShowButton(int id, BOOL show) {
    if (CWnd* button = GetDlgItem(id))
        button->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool CTeamWorkTaskStateDlg::IsChangeWorkID() const {
    // Needs the change-task option and "[M]" after the first character. Example: "X[M]" gives Find
    // 1 and counts as a change ID, while "[M]X" gives 0 and does not.
    return theApp.m_nUseChangeTask && WorkID.Find("[M]") > 0;
}

BOOL CTeamWorkTaskStateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Connection = theApp.m_pConnPDM;
    LoginUser = theApp.m_strLoginUser;
    DatabaseType = theApp.m_nDatabaseType;
    CloseMode = theApp.m_nAdoCloseMode;
    // When a setting is missing, completion needs all drawings counter-signed, change marks are
    // used, and documents need review.
    NeedAllSigned = ReadSettingInt(kStateSection, "反签所有的图纸才可以标记完成", "1");
    UseChangeMarks = ReadSettingInt(kStateSection, "使用任务标记更改和文件更改", "1");
    DocsNeedNoReview = ReadSettingInt(kStateSection, "任务文档不需要评审", "0");
    if (!UseChangeMarks) {
        ShowButton(kMarkChangedId, FALSE);
        ShowButton(kChangeFileId, FALSE);
    }
    DocList.SetExtendedStyle(DocList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    DocList.SetImageList(CSysImageList::GetImageList(FALSE), LVSIL_NORMAL);
    DocList.SetImageList(CSysImageList::GetImageList(TRUE), LVSIL_SMALL);
    int column = 0;
    for (const auto& [heading, width] : kStateColumns)
        DocList.InsertColumn(column++, heading, LVCFMT_LEFT, width);
    // Without a work task, only the task number button becomes usable, and the list stays empty
    // until OnSelectWork fills it.
    if (WorkID.IsEmpty()) {
        EnableButton(kSelectWorkId, TRUE);
        return TRUE;
    }
    ShownWorkID = WorkID;
    UpdateData(FALSE);
    ReadWork();
    FillDocumentList();
    // ApplyStateButtons may enable marking changed, so the read-only and change-task steps run
    // after it to disable it again where needed.
    ApplyStateButtons();
    if (ReadOnly == 1) {
        for (int id : {kMarkCompleteId, kMarkChangedId, kChangeFileId, kFilePropertyId, kBrowseId, kReviewResultId})
            EnableButton(id, FALSE);
    }
    if (IsChangeWorkID()) {
        IsChangeTask = 1;
        EnableButton(kMarkChangedId, FALSE);
    }
    // Without review, file changes and review results are hidden; marking complete then sets the
    // documents' state itself.
    if (DocsNeedNoReview) {
        ShowButton(kChangeFileId, FALSE);
        ShowButton(kReviewResultId, FALSE);
    }
    return TRUE;
}

void CTeamWorkTaskStateDlg::ApplyStateButtons() {
    // A completed task allows only marking changed; any other state allows only marking complete.
    const bool complete = StateText == "完成";
    EnableButton(kMarkCompleteId, !complete);
    EnableButton(kMarkChangedId, complete);
}

void CTeamWorkTaskStateDlg::ReadWork() {
    if (!WorkID.IsEmpty()) {
        CString sql;
        sql.Format("SELECT WorkName, Manager, WorkState FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(WorkID));
        try {
            _RecordsetPtr rs;
            rs.CreateInstance();
            rs->Open(sql, Connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
            // Fields are assigned only when a row is found; otherwise they keep their old values,
            // which is why OnSelectWork empties them first.
            if (!rs->IsEOF()) {
                WorkName = VariantToString(rs->GetCollect(0L));
                Manager = VariantToString(rs->GetCollect(1L));
                StateText = VariantToString(rs->GetCollect(2L));
            }
            if (CloseMode)
                rs->Close();
        } catch (_com_error& e) {
            theApp.ReportSqlError(e, sql);
        }
    }
    ReadOnly = 0;
    // Read-only unless the login user is the manager or admin, both compared case-insensitively.
    // With no WorkID, Manager stays empty, so only admin can edit.
    if (Manager.CompareNoCase(LoginUser) != 0 && LoginUser.CompareNoCase("admin") != 0)
        ReadOnly = 1;
    // A task not yet confirmed is read-only for everyone, admin included.
    if (StateText == "待确认") {
        AfxMessageBox("工作任务还没有进行确认，不能进行状态维护...");
        ReadOnly = 1;
    }
    UpdateData(FALSE);
}

void CTeamWorkTaskStateDlg::ClearRecords() {
    // Records holds untyped pointers, so each is cast back to DocFileItem before deleting.
    for (void* record : Records)
        delete static_cast<DocFileItem*>(record);
    Records.RemoveAll();
}

void CTeamWorkTaskStateDlg::FillDocumentList() {
    // No query runs without a work task, and the commands stay locked.
    if (WorkID.IsEmpty()) {
        AfxMessageBox("工作任务编号不能为空...");
        ReadOnly = 1;
        return;
    }
    // Only the list rows are removed here. Records from an earlier fill stay in Records until
    // ClearRecords.
    DocList.DeleteAllItems();
    CString sql;
    sql.Format("SELECT FileID, FilePrompt, FileName, FileSize, FileType, State, SaveDate, PartCode FROM "
               "TeamWorkResult WHERE WorkID='%s' ORDER BY FileID",
               SqlQuote(WorkID));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, Connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            auto* record = new DocFileItem;
            record->m_strKey = VariantToString(rs->GetCollect(0L));
            record->m_strDescription = VariantToString(rs->GetCollect(1L));
            record->m_strFile = VariantToString(rs->GetCollect(2L));
            record->m_strFileSize = VariantToString(rs->GetCollect(3L));
            record->m_strFileType = VariantToString(rs->GetCollect(4L));
            // State and part code are kept only as list text; the record holds the other fields.
            const CString state = VariantToString(rs->GetCollect(5L));
            record->m_strSaveDate = VariantToString(rs->GetCollect(6L));
            const CString partCode = VariantToString(rs->GetCollect(7L));
            Records.Add(record);
            const int row = DocList.GetItemCount();
            CString number;
            number.Format("%d", row + 1);
            DocList.InsertItem(row, number, CSysImageList::GetIconIndex(record->m_strFile));
            DocList.SetItemText(row, 1, record->m_strDescription);
            DocList.SetItemText(row, 2, record->m_strFileSize);
            DocList.SetItemText(row, 3, record->m_strFileType);
            DocList.SetItemText(row, kStateColumn, state);
            DocList.SetItemText(row, 5, record->m_strSaveDate);
            DocList.SetItemText(row, 6, partCode);
            DocList.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
            rs->MoveNext();
        }
        if (CloseMode)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
}

int CTeamWorkTaskStateDlg::AllDrawingsCounterSigned() {
    CString all;
    // Compares the count of the task's files whose FileType starts with "AutoCAD" with the count
    // of those whose Other2 is '已反签'. Returns 1 when the counts match, which includes a task with
    // no such files (0 and 0).
    all.Format("SELECT COUNT(*) FROM TeamWorkResult WHERE WorkID='%s' AND FileType LIKE '%s%%'%s", SqlQuote(WorkID),
               SqlLikeLiteral("AutoCAD"), kSqlLikeEscape);
    CString signedOnes;
    signedOnes.Format("SELECT COUNT(*) FROM TeamWorkResult WHERE WorkID='%s' AND FileType LIKE '%s%%'%s AND "
                      "Other2='已反签'",
                      SqlQuote(WorkID), SqlLikeLiteral("AutoCAD"), kSqlLikeEscape);
    return theApp.GetSqlInt(all) == theApp.GetSqlInt(signedOnes) ? 1 : 0;
}

// Returns 1 when the task has no parent, or when the parent is found in neither TeamWorkManage nor
// ProjectManage. Otherwise the parent's WorkState decides through ParentStateBlocks, which has
// already told the user when it returns 0.
int CTeamWorkTaskStateDlg::CanChangeWorkState() {
    CString sql;
    sql.Format("SELECT UpWorkID FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(WorkID));
    const CString parent = theApp.GetSqlString(sql);
    if (parent.IsEmpty())
        return 1;
    CString state;
    sql.Format("SELECT COUNT(*) FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(parent));
    if (theApp.GetSqlInt(sql) >= 1) {
        sql.Format("SELECT WorkState FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(parent));
        state = theApp.GetSqlString(sql);
    } else {
        sql.Format("SELECT Count(*) FROM ProjectManage WHERE ProjectNo='%s'", SqlQuote(parent));
        if (theApp.GetSqlInt(sql) < 1)
            return 1;
        sql.Format("SELECT WorkState FROM ProjectManage WHERE ProjectNo='%s'", SqlQuote(parent));
        state = theApp.GetSqlString(sql);
    }
    return ParentStateBlocks(state) ? 0 : 1;
}

CString CTeamWorkTaskStateDlg::TaskOfWork() const {
    // A work task's number begins with its project task's, up to the first "#"; the stored task
    // number is taken where the row has one.
    CString sql;
    sql.Format("SELECT TaskNo FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(WorkID));
    const CString stored = theApp.GetSqlString(sql);
    // Example: WorkID "T1#2" with no stored TaskNo gives "T1". An ID without "#", or starting with
    // it, is returned whole.
    const int hash = WorkID.Find('#');
    return !stored.IsEmpty() ? stored : hash > 0 ? WorkID.Left(hash) : WorkID;
}

int CTeamWorkTaskStateDlg::PropagateWorkState(const CString& state) {
    CWorkStateUpdater updater;
    // Nothing to bring into line (no task row above the work task) is no failure: only a failed
    // statement stops the change.
    if (updater.SetTeamWorkState(WorkID, state))
        return 1;
    return updater.StatementFailed() ? 0 : 1;
}

int CTeamWorkTaskStateDlg::SetDocumentsState(const CString& state) {
    CString sql;
    // Sets every document of the work task in one statement, inside WorkUpdatedOnce's transaction.
    sql.Format("Update TeamworkResult Set State = '%s' WHERE WorkID = '%s'", SqlQuote(state), SqlQuote(WorkID));
    return theApp.ExecuteSql(sql);
}

// Runs the work task's update, the documents' state (when given) and the propagation of the
// work task's new state as one transaction: after a failure nothing of it is stored.
bool CTeamWorkTaskStateDlg::WorkUpdated(const CString& sql, const CString& state,
                                        const CString& documentsState, bool propagate, Judged judged) {
    // Judged and stored again when the database refused it as a conflict with another client's
    // write at the same moment (the sibling works' states carried up among them).
    return RunAgainAfterConflict([&] { return WorkUpdatedOnce(sql, state, documentsState, propagate, judged); });
}

bool CTeamWorkTaskStateDlg::WorkUpdatedOnce(const CString& sql, const CString& state,
                                            const CString& documentsState, bool propagate, Judged judged) {
    CWaitCursor wait;
    CString refusal;
    {
        // The work row, read again, is kept from other writers until the update is stored.
        CGuardedRow work("工作任务 " + CString(vq::VisibleText(WorkID.str())), "TeamWorkManage",
                         "WorkID='" + SqlQuote(WorkID) + "'", {});
        // The row keep and the locks below are held until this block closes, after the commit or a
        // failed step.
        work.Keep(true, {});
        CWriteGuard guard("保存工作任务状态");
        guard.Lock(projects::WorkTaskLockName(WorkID));
        // The state carried up reads the sibling works: their changes are taken one after the other.
        if (propagate)
            guard.Lock(projects::TaskWorkStatesLockName(TaskOfWork()));
        // FindStoredRefusal runs as part of the guard's check. A refusal text it writes skips
        // every write below and is shown after the block.
        guard.Row(work).Also([this, judged](CString& said) { return FindStoredRefusal(judged, said); });
        CSqlTransaction transaction;
        // Returns at once when no transaction started, or when the check failed without a refusal
        // text. A check that produced a refusal goes on to show it.
        if (!transaction.IsActive() || (!guard.Check(refusal) && refusal.IsEmpty()))
            return false;
        if (refusal.IsEmpty()) {
            if (!theApp.ExecuteSql(sql))
                return false;
            if (!documentsState.IsEmpty() && !SetDocumentsState(documentsState))
                return false;
            // The failure count taken before propagating tells whether propagation itself reported
            // a database failure.
            const unsigned long reported = ReportedDbFailureCount();
            if (propagate && !PropagateWorkState(state)) {
                // A conflict is run again, or said by its own box.
                if (ReportedDbFailureCount() == reported || LastReportedDbFailure() != DbFailure::Conflict)
                    AfxMessageBox(kPropagationFailed);
                return false;
            }
            // Only this commit stores anything; every earlier return leaves the transaction
            // uncommitted.
            return transaction.Commit();
        }
    }
    // Shown after the block closes, so no lock or transaction is held while the box is open.
    AfxMessageBox(refusal);
    return false;
}

bool CTeamWorkTaskStateDlg::FindStoredRefusal(Judged judged, CString& refusal) {
    // Returns false only when a read failed, which fails the guard's check. True with an empty
    // refusal lets the change go on; true with text refuses it.
    refusal.Empty();
    CString sql;
    if (judged == Judged::Change) {
        sql.Format("SELECT WorkState FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(WorkID));
        const CString stored = theApp.GetSqlString(sql);
        // A lost connection makes the empty read a failure rather than a refusal.
        if (theApp.m_bConnectionLost)
            return false;
        if (stored != "完成")
            refusal = "工作任务不处于完成状态，不能标记为更改...";
        return true;
    }
    // Any other judgement has no stored state to check.
    if (judged != Judged::Completion)
        return true;
    // The documents as they are stored now: one stored, sent back or added since the list was
    // filled is judged as the list would have shown it. On a server they are kept from other
    // writers until the work task's state is stored.
    if (!LockingReadSuffix().IsEmpty() &&
        projects::QueryGuardCount("SELECT count(*) FROM (SELECT FileID FROM TeamWorkResult WHERE WorkID='" +
                                  SqlQuote(WorkID) + "'" + LockingReadSuffix() + ") kept") < 0)
        return false;
    sql.Format("SELECT count(*) FROM TeamWorkResult WHERE WorkID='%s'", SqlQuote(WorkID));
    const int documents = projects::QueryGuardCount(sql);
    if (documents < 0)
        return false;
    // Judged in the same order as OnMarkComplete: no documents, then unreviewed ones, then
    // drawings not counter-signed.
    if (documents == 0) {
        refusal = "没有提交工作文档，不能标记任务状态为完成...";
        return true;
    }
    if (DocsNeedNoReview)
        return true;
    // The IS NULL test is needed because NOT IN is never true for a NULL State, so documents with
    // no state would otherwise not be counted.
    sql.Format(
        "SELECT count(*) FROM TeamWorkResult WHERE WorkID='%s' AND (State IS NULL OR State NOT IN ('正式', "
        "'已归档'))",
        SqlQuote(WorkID));
    const int unreviewed = projects::QueryGuardCount(sql);
    if (unreviewed < 0)
        return false;
    if (unreviewed > 0)
        refusal = "有未经过评审通过的设计文档，不能标记任务状态为完成...";
    else if (NeedAllSigned && !AllDrawingsCounterSigned())
        refusal = "有未经过反签的图纸，不能标记任务状态为完成...";
    return true;
}

void CTeamWorkTaskStateDlg::OnMarkComplete() {
    const int rows = DocList.GetItemCount();
    if (rows == 0) {
        // Nothing to complete: the work task stays as it is and the caller is told nothing changed.
        AfxMessageBox("没有提交工作文档，不能标记任务状态为完成...");
        return;
    }
    // These tests use the list's text to give an early answer before the questions;
    // FindStoredRefusal repeats them on the stored rows under the lock.
    if (!DocsNeedNoReview) {
        for (int row = 0; row < rows; ++row) {
            const CString state = DocList.GetItemText(row, kStateColumn);
            if (state != "正式" && state != "已归档") {
                AfxMessageBox("有未经过评审通过的设计文档，不能标记任务状态为完成...");
                return;
            }
        }
        if (NeedAllSigned && !AllDrawingsCounterSigned()) {
            AfxMessageBox("有未经过反签的图纸，不能标记任务状态为完成...");
            return;
        }
        if (AfxMessageBox("是否进行完整性分析?", MB_YESNO) == IDYES) {
            CDrawingCheckDlg check(nullptr);
            check.m_strTaskNo = WorkID;
            check.m_nCheckMode = 0;
            // The check's outcome does not stop the marking; the next question decides.
            check.DoModal();
        }
        if (AfxMessageBox("是否继续标记任务完成?", MB_YESNO) != IDYES)
            return;
    }
    CString sql;
    // FinishedTime is stored to the minute.
    sql.Format("UPDATE TeamWorkManage SET WorkState='完成', FinishedTime='%s' WHERE WorkID='%s'",
               CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M"), SqlQuote(WorkID));
    // Without review, the documents are set to '正式' along with the task and no state is carried
    // up. With review, the documents keep their state and the parent tasks are updated.
    if (!WorkUpdated(sql, "完成", DocsNeedNoReview ? "正式" : "", !DocsNeedNoReview, Judged::Completion))
        return;
    StateText = "完成";
    UpdateData(FALSE);
    EnableButton(kMarkCompleteId, FALSE);
    EnableButton(kMarkChangedId, TRUE);
    EnableButton(kChangeFileId, TRUE);
    if (DocsNeedNoReview) {
        for (int row = 0; row < rows; ++row)
            DocList.SetItemText(row, kStateColumn, "正式");
    }
    AfxMessageBox("工作任务已标记为完成状态...");
    // Changed tells the caller that stored data changed.
    Changed = 1;
}

void CTeamWorkTaskStateDlg::OnMarkChanged() {
    UpdateData(TRUE);
    if (StateText != "完成") {
        AfxMessageBox("工作任务不处于完成状态，不能标记为更改...");
        return;
    }
    // Changing a completed task is refused while its parent is completed, archived or under
    // review.
    if (!CanChangeWorkState())
        return;
    if (vq::ShowMessageBox("操作提示", "将修改工作任务状态为更改，是否继续?", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    CString sql;
    sql.Format("UPDATE TeamWorkManage SET WorkState='更改' WHERE WorkID='%s'", SqlQuote(WorkID));
    // Judged::Change checks again that the stored state is still '完成'. Propagation always runs,
    // and without review the documents become '更改' too.
    if (!WorkUpdated(sql, "更改", DocsNeedNoReview ? "更改" : "", true, Judged::Change))
        return;
    StateText = "更改";
    UpdateData(FALSE);
    EnableButton(kMarkCompleteId, TRUE);
    EnableButton(kMarkChangedId, FALSE);
    if (DocsNeedNoReview) {
        for (int row = 0; row < DocList.GetItemCount(); ++row)
            DocList.SetItemText(row, kStateColumn, "更改");
    }
    AfxMessageBox("工作任务已标记为更改状态...");
    Changed = 1;
}

DocFileItem* CTeamWorkTaskStateDlg::SelectedRecord(int* rowOut) {
    // Uses the first selected row only, and shows the reason when there is none or it has no
    // record. rowOut is optional.
    const int row = GetFirstSelectedItem(DocList);
    if (row < 0) {
        AfxMessageBox(kStateNoSelection);
        return nullptr;
    }
    auto* record = reinterpret_cast<DocFileItem*>(DocList.GetItemData(row));
    if (!record) {
        AfxMessageBox(kStateNoRecord);
        return nullptr;
    }
    if (rowOut)
        *rowOut = row;
    return record;
}

bool CTeamWorkTaskStateDlg::MayChangeDocument(const CString& state, const DocFileItem& record,
                                              bool beingChanged) {
    // With the change-task option, a document under review may be changed only while teamworkaudit
    // has at least one waiting row for it; beingChanged does not apply to that case.
    if (theApp.m_nUseChangeTask && state == "评审") {
        CString sql;
        sql.Format("SELECT count(*) from teamworkaudit where fileid = '%s' AND  state = '等待'",
                   SqlQuote(record.m_strKey));
        return std::atoi(theApp.GetSqlString(sql)) >= 1;
    }
    // Otherwise only '正式' and '已归档' documents may change, or any document when beingChanged is
    // set.
    return state == "正式" || state == "已归档" || beingChanged;
}

bool CTeamWorkTaskStateDlg::StoreDocumentsChanged(const std::vector<int>& rows) {
    CString sql;
    for (int row : rows) {
        const auto* record = reinterpret_cast<const DocFileItem*>(DocList.GetItemData(row));
        // Clearing Other2 drops the counter-signed mark that AllDrawingsCounterSigned counts, so a
        // changed drawing must be counter-signed again before completion.
        sql.Format("UPDATE TeamWorkResult SET State='更改', Other2=NULL WHERE FileID='%s'",
                   SqlQuote(record->m_strKey));
        if (!theApp.ExecuteSql(sql))
            return false;
        if (IsChangeTask) {
            CECOAuditLevel levels;
            // For change tasks, each document's review level is also advanced, and a failure stops
            // the whole set.
            if (!levels.AdvanceFileLevel(WorkID, record->m_strKey, 0))
                return false;
        }
    }
    sql.Format("UPDATE TeamWorkManage SET WorkState='更改' WHERE WorkID='%s'", SqlQuote(WorkID));
    if (!theApp.ExecuteSql(sql))
        return false;
    // Unlike WorkUpdatedOnce, any propagation failure here shows the box, and the caller's
    // transaction is left uncommitted.
    if (!PropagateWorkState("更改")) {
        AfxMessageBox(kPropagationFailed);
        return false;
    }
    return true;
}

void CTeamWorkTaskStateDlg::OnChangeFile() {
    // Returns silently when the parent blocks the change, because CanChangeWorkState has already
    // shown the reason.
    if (!CanChangeWorkState())
        return;
    const int first = GetFirstSelectedItem(DocList);
    if (first < 0) {
        AfxMessageBox(kStateNoSelection);
        return;
    }
    // Only the first selected row must be '正式' here; every selected row is judged by
    // MayChangeDocument below.
    if (DocList.GetItemText(first, kStateColumn) != "正式") {
        AfxMessageBox("当前文件不是正式状态，不允许更改!");
        return;
    }
    CString sql;
    if (IsChangeTask) {
        // For change tasks, the task's '_ECO' document must already be in '更改'.
        sql.Format("SELECT State FROM TeamWorkResult WHERE WorkID = '%s' AND Other4 = '_ECO'", SqlQuote(WorkID));
        if (theApp.GetSqlString(sql) != "更改") {
            AfxMessageBox("当前任务关联的更改单状态不为更改, 不允许更改文件!");
            return;
        }
    }
    bool beingChanged = false;
    // For change work IDs, one document already in '更改' lets the other selected documents change
    // whatever their state.
    if (IsChangeWorkID()) {
        for (int row = 0; row < DocList.GetItemCount() && !beingChanged; ++row)
            beingChanged = DocList.GetItemText(row, kStateColumn).CompareNoCase("更改") == 0;
    }
    if (vq::ShowMessageBox("操作提示", "将修改选择工作文档的状态为更改，是否继续?", MB_YESNO | MB_ICONWARNING) !=
        IDYES)
        return;

    // Every selected document is checked before any is changed, so a refusal changes nothing.
    std::vector<int> rows;
    for (int row = 0; row < DocList.GetItemCount(); ++row) {
        if (!DocList.GetItemState(row, LVIS_SELECTED))
            continue;
        const auto* record = reinterpret_cast<const DocFileItem*>(DocList.GetItemData(row));
        if (!record) {
            AfxMessageBox(kStateNoRecord);
            return;
        }
        if (!MayChangeDocument(DocList.GetItemText(row, kStateColumn), *record, beingChanged)) {
            AfxMessageBox("选中工作文档不处于正式或已归档状态，不能更改状态...");
            return;
        }
        rows.push_back(row);
    }

    // The documents, their review levels and the work task's state are stored together or not at all,
    // each document judged again on its stored state under the work task's lock: one sent to
    // review or changed by another client while the question was open is not changed.
    bool refused = false;
    {
        CWaitCursor wait;
        // On a server the documents read again are kept from other writers until they are stored.
        CWriteGuard guard("更改文件");
        guard.Lock(projects::WorkTaskLockName(WorkID)).Also([&](CString&) {
            for (int row : rows) {
                const auto* record = reinterpret_cast<const DocFileItem*>(DocList.GetItemData(row));
                std::vector<CString> stored;
                bool found = false;
                // A failed read returns false, which fails the guard's check.
                if (!ReadFirstRowTexts("SELECT State FROM TeamWorkResult WHERE FileID='" +
                                           SqlQuote(record->m_strKey) + "'" + LockingReadSuffix(),
                                       stored, found))
                    return false;
                // A document whose row is gone is judged with an empty state, so it is refused
                // unless beingChanged is set.
                if (!MayChangeDocument(found ? stored[0] : CString(), *record, beingChanged)) {
                    refused = true;
                    break;
                }
            }
            return true;
        });
        CSqlTransaction transaction;
        // A failed check returns with nothing stored and no box from here.
        if (!transaction.IsActive() || !guard.Check())
            return;
        // refused is set by the callback during guard.Check, so it is read only after the check.
        if (!refused && !StoreDocumentsChanged(rows))
            return;
        if (!refused && !transaction.Commit())
            return;
    }
    // The refusal is shown after the block closes, with the transaction uncommitted.
    if (refused) {
        AfxMessageBox("选中工作文档不处于正式或已归档状态，不能更改状态...");
        return;
    }
    for (int row : rows)
        DocList.SetItemText(row, kStateColumn, "更改");
    StateText = "更改";
    UpdateData(FALSE);
    EnableButton(kMarkChangedId, FALSE);
    EnableButton(kMarkCompleteId, TRUE);
    AfxMessageBox("选中工作文档已标记为更改状态...");
    Changed = 1;
}

void CTeamWorkTaskStateDlg::OnFileProperty() {
    DocFileItem* record = SelectedRecord();
    if (!record)
        return;
    CWorkDocPropertyDlg dlg(nullptr);
    dlg.FileID = record->m_strKey;
    dlg.DoModal();
}

void CTeamWorkTaskStateDlg::OnListDblClk(NMHDR*, LRESULT* result) {
    *result = 0;
    // SelectedRecord still reports when no row is selected.
    if (DocList.GetItemCount() > 0)
        OnFileProperty();
}

void CTeamWorkTaskStateDlg::OnBrowse() {
    int row = -1;
    DocFileItem* record = SelectedRecord(&row);
    if (!record)
        return;
    CWaitCursor wait;
    BrowseWorkDocument(m_copies.Path(), *record, DocList.GetItemText(row, kNameColumn), DatabaseType);
}

void CTeamWorkTaskStateDlg::OnReviewResult() {
    DocFileItem* record = SelectedRecord();
    if (!record)
        return;
    vq::ShowAuditResult(record->m_strKey, record->m_strFile);
}

void CTeamWorkTaskStateDlg::OnSelectWork() {
    CPersonalWorkTaskDlg dlg(this);
    // The picker is set up to show works, so the result is a work ID.
    dlg.m_bTasksSelectable = 0;
    dlg.m_nTreeMode = 1;
    dlg.m_bShowWorks = 1;
    dlg.m_strWorkID = WorkID;
    if (dlg.DoModal() != IDOK)
        return;
    ShownWorkID = dlg.m_strWorkID;
    WorkID = dlg.m_strWorkID;
    // Emptied so that ReadWork, which assigns only when it finds a row, does not keep the previous
    // task's values.
    Manager.Empty();
    WorkName.Empty();
    StateText.Empty();
    IsChangeTask = 0;
    UpdateData(FALSE);
    ReadWork();
    FillDocumentList();
    ApplyStateButtons();
    // Unlike OnInitDialog, marking changed is enabled again here for an editable task that is not
    // a change task, whatever its state.
    if (IsChangeWorkID()) {
        IsChangeTask = 1;
        EnableButton(kMarkChangedId, FALSE);
    } else if (ReadOnly != 1) {
        EnableButton(kMarkChangedId, TRUE);
    }
    // A work task the account may not change keeps every command that changes data locked.
    const BOOL editable = ReadOnly != 1;
    EnableButton(kFilePropertyId, editable);
    EnableButton(kBrowseId, editable);
    EnableButton(kReviewResultId, editable);
    EnableButton(kChangeFileId, editable);
    if (!editable) {
        EnableButton(kMarkCompleteId, FALSE);
        EnableButton(kMarkChangedId, FALSE);
    }
}

void CTeamWorkTaskStateDlg::PostNcDestroy() {
    // Frees the records once the window is gone. The connection is only borrowed from theApp, so
    // it is dropped, not closed.
    ClearRecords();
    Connection = nullptr;
    CDialog::PostNcDestroy();
}

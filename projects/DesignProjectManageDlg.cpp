/*
 * Shows the top-level design projects in a sortable report list and lets the user add, open and
 * delete them. Refill reads the rows that match the manager box and the chosen state, and
 * AppendRow keeps a CItemText for each row in m_records, attached to the row as its item data.
 * Adding goes through CProjectTaskItemDlg and projects::StoreNewProject, opening goes through the
 * same dialog, and deleting runs FindProjectRefusal twice: once before the user confirms, and
 * again inside a locked transaction. Changed tells the caller that the set of projects differs
 * from when the dialog opened.
 */
#include "projects/DesignProjectManageDlg.h"

#include "controls/ItemTextSort.h"
#include "controls/UserBrowseDlg.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/SqlTransaction.h"
#include "core/StoredRow.h"
#include "core/StoredRowEdit.h"
#include "core/TeamWorkLog.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Time.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "projects/DesignProjectManageIds.h"
#include "projects/ProjectTaskItemDlg.h"
#include "projects/ProjectTaskRecords.h"
#include "projects/ProjectTaskStore.h"

using namespace projects::manage_ids;

namespace {

// Modify and delete start disabled. OnInitDialog enables them only when rows were loaded and
// adding is allowed, and AppendRow and OnDeleteProject switch them as the list gains its first row
// or loses its last.
const vq::DialogTemplate kManageTemplate{
    "设计项目管理",
    {vq::PushButton(kManagerButton, "负责人"), vq::EditBox(kManagerEdit, vq::kBeside),
     vq::Label("状态", vq::kBeside), vq::DropDownList(kStateList, vq::kBeside),
     vq::PushButton(kRefresh, "刷新", vq::kBeside),
     vq::ReportList(kProjectList, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL),
     vq::PushButton(kAddProject, "增加项目..."), vq::PushButton(kModifyProject, "修改项目...", vq::kBeside, WS_DISABLED),
     vq::PushButton(kDeleteProject, "删除项目...", vq::kBeside, WS_DISABLED),
     vq::PushButton(IDCANCEL, "退出", vq::kBeside)},
    CSize(660, 420)};
const vq::TemplateListing kManageTemplateListing(kManageTemplate);

struct StateChoice {
    const char* item;
    const char* clause;
};

// The drop-down list's entries in index order. StateIndex picks the clause appended to the query,
// so each non-empty clause begins with " AND". The first two negated choices keep every state but
// one, so "未归档" also lists the rows that are in state "已入库".
const StateChoice kStates[] = {{"所有", ""},
                               {"未开始", " AND WorkState='未开始'"},
                               {"正进行中", " AND WorkState='正进行中'"},
                               {"评审-更改", " AND WorkState='评审-更改'"},
                               {"归档", " AND WorkState='归档'"},
                               {"已归档", " AND WorkState='已归档'"},
                               {"已入库", " AND WorkState='已入库'"},
                               {"未归档", " AND WorkState<>'已归档'"},
                               {"未入库", " AND WorkState<>'已入库'"}};

// Must match both the five columns that Refill selects and the five list columns that OnInitDialog
// inserts, because cells are copied across by position.
constexpr int kProjectColumns = 5;

} // namespace

// The Add, Modify and Delete buttons, the list double-click, the Refresh button, the state
// drop-down and the manager picker all lead back to Refill or to the three project actions.
BEGIN_MESSAGE_MAP(CDesignProjectManageDlg, CDialog)
    ON_BN_CLICKED(kAddProject, &CDesignProjectManageDlg::OnAddProject)
    ON_BN_CLICKED(kModifyProject, &CDesignProjectManageDlg::OnModifyProject)
    ON_BN_CLICKED(kDeleteProject, &CDesignProjectManageDlg::OnDeleteProject)
    ON_BN_CLICKED(kRefresh, &CDesignProjectManageDlg::OnRefresh)
    ON_BN_CLICKED(kManagerButton, &CDesignProjectManageDlg::OnPickManager)
    ON_CBN_SELCHANGE(kStateList, &CDesignProjectManageDlg::OnStateChanged)
    ON_NOTIFY(LVN_COLUMNCLICK, kProjectList, &CDesignProjectManageDlg::OnColumnClick)
    ON_NOTIFY(NM_DBLCLK, kProjectList, &CDesignProjectManageDlg::OnDblClick)
END_MESSAGE_MAP()

CDesignProjectManageDlg::CDesignProjectManageDlg(CWnd* parent) : CDialog(kManageTemplate, parent) {}

// The records are owned by m_records, not by the list, so they are freed here as well as in
// OnDestroy.
CDesignProjectManageDlg::~CDesignProjectManageDlg() {
    DeleteItemTexts(m_records);
}

// An index outside the table gives an empty clause, which filters like "所有". For example, index 7
// gives " AND WorkState<>'已归档'", and -1 (no selection) gives nothing.
CString CDesignProjectManageDlg::StateClause(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kStates)))
        return CString();
    return kStates[index].clause;
}

void CDesignProjectManageDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kProjectList, m_list);
    DDX_Control(pDX, kStateList, m_state);
    // The manager box and the state index reach the query only through this exchange, so every
    // caller of Refill depends on its UpdateData(TRUE).
    DDX_Text(pDX, kManagerEdit, ManagerFilter);
    DDX_CBIndex(pDX, kStateList, StateIndex);
}

BOOL CDesignProjectManageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The connection, the close mode and the login user are copied from the application once, and
    // every later query uses these copies.
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_strLoginUser = theApp.m_strLoginUser;

    m_arrowImages.Create(344, 16, 10, RGB(0, 0, 0));
    m_list.m_header.SetImageList(&m_arrowImages);
    // The one row icon becomes image 0, which AppendRow gives to every row.
    m_rowImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (HICON icon = vq::LoadIconResource(158))
        m_rowImages.Add(icon);
    m_list.SetImageList(&m_rowImages, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "项目编号", LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, "项目名称", LVCFMT_LEFT, 190);
    m_list.InsertColumn(2, "负责人", LVCFMT_LEFT, 90);
    m_list.InsertColumn(3, "创建日期", LVCFMT_LEFT, 120);
    m_list.InsertColumn(4, "状态", LVCFMT_LEFT, 90);
    // The strings are added in table order, so a drop-down index is also an index into kStates for
    // StateClause.
    for (const StateChoice& choice : kStates)
        m_state.AddString(choice.item);

    // The list opens filtered to the logged-in user's own projects. UpdateData(FALSE) puts that
    // name into the box before Refill reads it back.
    ManagerFilter = m_strLoginUser;
    UpdateData(FALSE);
    Refill();
    // When adding is disabled, the row buttons stay disabled as well, although rows may be listed.
    if (m_list.GetItemCount() > 0 && AddDisabled == 0)
        EnableRowButtons(true);
    if (AddDisabled)
        GetDlgItem(kAddProject)->EnableWindow(FALSE);
    return TRUE;
}

void CDesignProjectManageDlg::OnDestroy() {
    DeleteItemTexts(m_records);
    CDialog::OnDestroy();
}

void CDesignProjectManageDlg::EnableRowButtons(bool enable) {
    GetDlgItem(kModifyProject)->EnableWindow(enable ? TRUE : FALSE);
    GetDlgItem(kDeleteProject)->EnableWindow(enable ? TRUE : FALSE);
}

// The record gets the same five texts as the row's cells. Storing its pointer as item data keeps
// the row and its record together when a column sort reorders the rows.
int CDesignProjectManageDlg::AppendRow(const CString texts[kProjectColumns]) {
    auto* record = new CItemText;
    for (int c = 0; c < kProjectColumns; ++c)
        record->SetField(c, texts[c]);
    m_records.Add(record);
    const int row = m_list.InsertItem(m_list.GetItemCount(), texts[0], 0);
    for (int c = 1; c < kProjectColumns; ++c)
        m_list.SetItemText(row, c, texts[c]);
    m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
    return row;
}

// Rebuilds the record from the cells as they are now shown. It first empties the record's text so
// that SetField does not add to the old values. Rows without a record are skipped.
void CDesignProjectManageDlg::RebuildRecord(int row) {
    auto* record = reinterpret_cast<CItemText*>(m_list.GetItemData(row));
    if (!record)
        return;
    record->m_strText.Empty();
    for (int c = 0; c < kProjectColumns; ++c)
        record->SetField(c, m_list.GetItemText(row, c));
}

void CDesignProjectManageDlg::Refill() {
    // Reads the manager filter and the state index from the controls first, so a name typed
    // without pressing Refresh is also applied.
    UpdateData(TRUE);
    m_strStateClause = StateClause(StateIndex);
    CWaitCursor wait;
    // The rows and their records are cleared before the query. If the query fails, the list keeps
    // only the rows read before the error, and the error is reported with its SQL.
    m_list.DeleteAllItems();
    DeleteItemTexts(m_records);
    CString sql;
    // An empty manager box lists every manager's projects. Otherwise the manager must match the
    // box exactly, after quoting.
    if (ManagerFilter.IsEmpty())
        sql.Format("SELECT ProjectNo, ProjectName, ProjectManager, CreatedTime, WorkState FROM ProjectManage WHERE "
                   "ProjectPath='项目管理' %s ORDER BY ProjectNo",
                   m_strStateClause);
    else
        sql.Format("SELECT ProjectNo, ProjectName, ProjectManager, CreatedTime, WorkState FROM ProjectManage WHERE "
                   "ProjectPath='项目管理' %s AND ProjectManager='%s' ORDER BY ProjectNo",
                   m_strStateClause, SqlQuote(ManagerFilter));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            CString texts[kProjectColumns];
            // Fields are read by position, and that position is the SELECT's column order: number,
            // name, manager, creation time, state.
            for (int c = 0; c < kProjectColumns; ++c)
                texts[c] = VariantToString(rs->GetCollect(static_cast<long>(c)));
            AppendRow(texts);
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
}

void CDesignProjectManageDlg::OnRefresh() {
    Refill();
}

void CDesignProjectManageDlg::OnStateChanged() {
    Refill();
}

void CDesignProjectManageDlg::OnPickManager() {
    // Takes the box's current text so that the browser opens on the name typed there. A cancel
    // leaves both the box and the list as they were.
    UpdateData(TRUE);
    CUserBrowseDlg dlg(this);
    dlg.m_strLogName = ManagerFilter;
    if (dlg.DoModal() != IDOK)
        return;
    ManagerFilter = dlg.m_strLogName;
    SetDlgItemText(kManagerEdit, ManagerFilter);
    Refill();
}

void CDesignProjectManageDlg::OnColumnClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    // Sorting by the clicked column reorders the rows; each row's record moves with it through its
    // item data.
    SortListByItemText(m_list, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
}

int CDesignProjectManageDlg::SelectedRow() {
    // The list allows a single selection only, so the first selected row is the one. The result is
    // -1 when nothing is selected.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0)
        m_list.EnsureVisible(row, FALSE);
    return row;
}

// Only the user stored as TaskAssigner on the project row, compared without regard to case, or the
// login "admin" may change or delete the project.
bool CDesignProjectManageDlg::MayChange(const CString& projectNo) {
    CString sql;
    sql.Format("SELECT TaskAssigner FROM ProjectManage WHERE ProjectNo='%s'", SqlQuote(projectNo));
    const CString creator = theApp.GetSqlString(sql);
    return creator.CompareNoCase(m_strLoginUser) == 0 || m_strLoginUser.CompareNoCase("admin") == 0;
}

// The log line is written first. When writing it fails, no notice is sent and false is returned.
// OnAddProject does not look at the result.
bool CDesignProjectManageDlg::AnnounceFirstWorkTask(const CProjectTaskItemDlg& item, const CString& workId) {
    CString prompt;
    prompt.Format("给%s分配新工作：%s[%s]", item.Manager, item.ItemNo, workId);
    CTeamWorkLog log;
    if (!log.WriteLog(workId, "增加", "分配工作", prompt))
        return false;
    CString text;
    text.Format("辛苦了，%s[%s]给您分配了工作组工作任务：%s[%s]...", theApp.GetUserNameByLogName(m_strLoginUser),
                m_strLoginUser, item.ItemNo, workId);
    theApp.NotifyMessageServer(item.Manager, text);
    return true;
}

// The add button is disabled when AddDisabled is set; this check also covers a click that arrives
// by other means.
void CDesignProjectManageDlg::OnAddProject() {
    if (AddDisabled)
        return;
    CProjectTaskItemDlg item(this);
    // Opens the item dialog as a new, editable top-level project under projects::kRootPath. The
    // dialog only checks the input. StoreNewProject below writes the row and reports any first
    // work task it created in firstWork.
    item.NewItem = 1;
    item.Editable = 1;
    item.IsProject = 1;
    item.ProjectPath = projects::kRootPath;
    item.ProjectName.Empty();
    if (item.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    // The creation time is stored with the row and shown in the new row's date column. Its minute
    // precision matches the rows read back by Refill.
    const CString created = CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M");
    CString firstWork;
    if (!projects::StoreNewProject(item, created, m_strLoginUser, &firstWork))
        return;
    // The row is stored: the list shows it whatever follows.
    Changed = 1;
    // A new project always starts in state "未开始", which is the only state in which
    // FindProjectRefusal lets it be deleted.
    const CString texts[kProjectColumns] = {item.ItemNo, item.ItemName, item.Manager, created, "未开始"};
    const int row = AppendRow(texts);
    // Row 0 means the list was empty until now, so the row buttons become usable.
    if (row == 0)
        EnableRowButtons(true);
    projects::WriteAssignTaskLog(item.ItemNo, item.ItemName, m_strLoginUser);
    // AnnounceNewItem writes the item's log line and tells a manager who differs from the one
    // loaded. For a new item, every manager differs.
    item.AnnounceNewItem();
    if (!firstWork.IsEmpty())
        AnnounceFirstWorkTask(item, firstWork);
}

void CDesignProjectManageDlg::OnModifyProject() {
    const int row = SelectedRow();
    if (row < 0) {
        AfxMessageBox("请选择指定的设计项目项...");
        return;
    }
    const CString number = m_list.GetItemText(row, 0);
    // A user who may not change the project still sees its properties: the dialog opens read-only
    // after the message.
    const bool editable = MayChange(number);
    if (!editable)
        AfxMessageBox("只有项目创建者或系统管理员能修改属性...");
    CProjectTaskItemDlg item(this);
    item.ProjectNo = number;
    item.ItemName = m_list.GetItemText(row, 1);
    item.Editable = editable ? 1 : 0;
    item.NewItem = 0;
    if (item.DoModal() != IDOK)
        return;
    // Of the edited fields, only the manager column is copied back into the row. RebuildRecord
    // then refreshes the row's record from all five cells.
    m_list.SetItemText(row, 2, item.Manager);
    RebuildRecord(row);
}

void CDesignProjectManageDlg::OnDblClick(NMHDR*, LRESULT* result) {
    *result = 0;
    OnModifyProject();
}

namespace {

// Why the project (number and name as the list shows them, state as the refusal judges it) may
// not be deleted, as the refusal says it; empty when nothing refuses. False after a database
// error has been shown.
bool FindProjectRefusal(const CString& number, const CString& name, const CString& state, CString& refusal) {
    // The checks run from the cheapest to the most expensive, and the first one that finds
    // something is the refusal: the shown state, then tasks stored below the project's path, then
    // work tasks under its number, then its documents and revisions. A count below zero means the
    // query failed, and the caller then stops.
    refusal.Empty();
    if (state != "未开始") {
        refusal = "指定设计项目已开始，不能删除...";
        return true;
    }
    // The tasks are this project's by their path exactly: those of a project "PUMP" beside
    // "Pump" are not.
    const vq::db::Engine engine = theApp.m_pConnPDM ? theApp.m_pConnPDM->GetEngine() : vq::db::Engine::Other;
    CString sql;
    sql.Format("SELECT count(*) FROM ProjectManage WHERE %s",
               SqlExactPrefix(engine, "ProjectPath", projects::ChildrenPath(projects::kRootPath, name)));
    const int tasks = projects::QueryGuardCount(sql);
    if (tasks < 0)
        return false;
    if (tasks > 0) {
        refusal = "选定的设计项目已分配工作，不能直接删除...";
        return true;
    }
    sql.Format("SELECT count(*) from TeamWorkManage WHERE taskNo = '%s'", SqlQuote(number));
    const int works = projects::QueryGuardCount(sql);
    if (works < 0)
        return false;
    if (works > 0) {
        refusal = "选定的简单项目已经进行任务细分, 不能直接删除...";
        return true;
    }
    // The project's own documents (kept in the database and in its folders on the file server) and
    // revisions: deleting the row alone would leave them to a later project of the same number.
    sql.Format("SELECT (SELECT count(*) FROM TaskDocuments WHERE %s) + (SELECT count(*) FROM TaskExtDocument "
               "WHERE %s) + (SELECT count(*) FROM TaskRevManage WHERE %s)",
               projects::NumberIsExactly("ProjectNo", number), projects::NumberIsExactly("TaskNo", number),
               projects::NumberIsExactly("ProjectNo", number));
    const int documents = projects::QueryGuardCount(sql);
    if (documents < 0)
        return false;
    if (documents > 0)
        refusal = "选定的设计项目已有文档，不能直接删除...";
    return true;
}

// The condition that selects the project's own row: the number as the list read it may be
// another project's (a number stored with a blank at its end reads as the number without it).
CString ProjectIdentity(const CString& number, const CString& name) {
    // Without a PDM connection, the engine falls back to Engine::Other for the exact-match SQL.
    const vq::db::Engine engine = theApp.m_pConnPDM ? theApp.m_pConnPDM->GetEngine() : vq::db::Engine::Other;
    return projects::NumberIsExactly("ProjectNo", number) + " AND ProjectPath='项目管理' AND " +
           SqlExactEquals(engine, "ProjectName", name);
}

// Deletes the project's row in a transaction that first takes the project's lock and judges the
// stored rows again (the row itself kept from other writers on a server): a task, a work task or a
// start that another client stored while the question was open refuses, and a task or work task
// that a client taking none of our locks stores after that is seen by the last guard, which rolls
// the deletion back; the refusal is said once the lock is given back. True when the row was
// deleted.
bool DeleteProjectOnce(const CString& number, const CString& name) {
    // The identity is built once and used in all three places: the locked read, the count and the
    // DELETE. All three therefore select the same row.
    const CString identity = ProjectIdentity(number, name);
    CString refusal;
    {
        CWriteGuard guard("删除设计项目");
        guard.Lock(projects::ProjectTaskLockName(number)).Also([&](CString& said) {
            std::vector<CString> stored;
            bool found = false;
            // The locking read comes before the count and the refusal checks, so on engines that
            // lock rows on read the project row stays held while it is judged.
            if (!ReadFirstRowTexts("SELECT WorkState FROM ProjectManage WHERE " + identity +
                                       LockingReadSuffix(),
                                   stored, found))
                return false;
            const int rows =
                projects::QueryGuardCount("SELECT count(*) FROM ProjectManage WHERE " + identity);
            if (rows < 0)
                return false;
            // A count other than exactly 1 means the row is gone, or the identity matches more
            // than one row. Either way nothing is deleted.
            if (rows != 1) {
                said = "选定的设计项目已不存在，或其编号不能从数据库中确切读出，不能删除...";
                return true;
            }
            // A state that was not read becomes an empty string, which FindProjectRefusal treats
            // as started.
            return FindProjectRefusal(number, name, found ? stored[0] : CString(), said);
        });
        CSqlTransaction transaction;
        // A failed check with no refusal text is an error that has already been reported, so it
        // returns quietly. A refusal is shown only after the block ends.
        if (!transaction.IsActive() || !guard.Check(refusal)) {
            if (refusal.IsEmpty())
                return false;
        } else {
            if (!theApp.ExecuteSql("DELETE FROM ProjectManage WHERE " + identity))
                return false;
            // Found again as the check found them: a task or work task stored since then refuses.
            CString came;
            // The state is passed as "未开始", as the check inside the lock confirmed it, so this
            // second pass only recounts tasks, work tasks and documents.
            if (!FindProjectRefusal(number, name, "未开始", came))
                return false;
            if (came.IsEmpty())
                return transaction.Commit();
            refusal = came;
        }
    }
    AfxMessageBox(refusal);
    return false;
}

// Run again from the judging when the database refused it as a conflict with another client's
// write at the same moment: the judging then says what the other client stored.
bool DeleteProjectIfUnchanged(const CString& number, const CString& name) {
    return RunAgainAfterConflict([&] { return DeleteProjectOnce(number, name); });
}

} // namespace

// Every check before the question uses the values the list shows. DeleteProjectIfUnchanged judges
// them again under the lock, so something stored between the question and the deletion still
// refuses it.
void CDesignProjectManageDlg::OnDeleteProject() {
    const int row = SelectedRow();
    if (row < 0) {
        AfxMessageBox("请选择指定的设计项目项...");
        return;
    }
    const CString number = m_list.GetItemText(row, 0);
    const CString name = m_list.GetItemText(row, 1);
    if (!MayChange(number)) {
        AfxMessageBox("只有项目创建者或系统管理员能删除选定项目...");
        return;
    }
    // The guards must have been read: a failed read stops the deletion.
    CString refusal;
    if (!FindProjectRefusal(number, name, m_list.GetItemText(row, 4), refusal))
        return;
    if (!refusal.IsEmpty()) {
        AfxMessageBox(refusal);
        return;
    }
    CString sql;
    sql.Format("SELECT count(*) FROM ProjectManage WHERE %s", ProjectIdentity(number, name));
    const int rows = projects::QueryGuardCount(sql);
    if (rows < 0)
        return;
    if (rows != 1) {
        AfxMessageBox("选定的设计项目已不存在，或其编号不能从数据库中确切读出，不能删除...");
        return;
    }
    if (AfxMessageBox("是否要删除选中的设计项目?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!DeleteProjectIfUnchanged(number, name))
        return;
    // Only the list row is removed here. Its record stays in m_records until the dialog is
    // destroyed.
    m_list.DeleteItem(row);
    if (m_list.GetItemCount() == 0)
        EnableRowButtons(false);
    Changed = 1;
}

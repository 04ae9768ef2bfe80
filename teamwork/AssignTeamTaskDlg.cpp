/*
 * Lets the responsible person of a work-group task, or of a work task group (GroupMode), divide it
 * into work tasks shown as a tree built from TeamWorkManage rows. OnInitDialog takes the
 * application's connection, login user and close mode and, when ParentNo is set, loads either the
 * task tree (parent read from ProjectManage) or the group tree (parent read from TeamWorkManage);
 * otherwise a placeholder root waits for 选择任务. Loading reads the rows once into parallel arrays,
 * and AddChildWorks nests them by UpWorkID. Each node points at a TreeItemData owned by
 * m_itemData, and m_currentNode names the node the commands act on. Any change sets Changed, which
 * on leaving starts a parent that was not started.
 */
#include "teamwork/AssignTeamTaskDlg.h"

#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"
#include "projects/ProjectTaskTree.h"
#include "projects/ProjectTeamDlg.h"
#include "projects/WorkStateUpdater.h"
#include "teamwork/BrowseProjectTaskDlg.h"
#include "teamwork/DeleteWorkCascade.h"
#include "teamwork/TeamTaskItemDlg.h"

namespace {

// Control ids of the template below; kPropertiesButton shares its value with the review dialog's
// kChangeAuditorId, but the two ids belong to different windows.
constexpr int kAssignTreeId = 1050;
constexpr int kProjectNoEdit = 1051;
constexpr int kProjectNameEdit = 1052;
constexpr int kParentNoEdit = 1053;
constexpr int kParentNameEdit = 1054;
constexpr int kDivideButton = 1055;
constexpr int kPropertiesButton = 1056;
constexpr int kAssignDeleteButton = 1057;
constexpr int kSelectTaskButton = 1058;
constexpr int kMembersButton = 1059;
constexpr int kExpandButton = 1060;

// Command ids returned by TrackPopupMenu with TPM_RETURNCMD, which returns 0 when the menu is
// dismissed, so no command uses 0.
constexpr UINT kAssignMenuExpand = 1;
constexpr UINT kMenuDivide = 2;
constexpr UINT kMenuProperties = 3;
constexpr UINT kAssignMenuDelete = 4;

// The four edits only show what UpdateData(FALSE) writes into them.
constexpr DWORD kAssignReadOnlyEdit = ES_AUTOHSCROLL | ES_READONLY;

// Properties and delete start disabled; OnTreeSelChanged enables them once a work node is
// selected.
const vq::DialogTemplate kAssignTeamTaskTemplate{
    "设计工作组工作管理",
    {vq::Label("项目编号"), vq::EditBox(kProjectNoEdit, vq::kNoLayoutFlags, kAssignReadOnlyEdit),
     vq::Label("项目名称", vq::kBeside), vq::EditBox(kProjectNameEdit, vq::kBeside, kAssignReadOnlyEdit),
     vq::Label("父任务编号"), vq::EditBox(kParentNoEdit, vq::kNoLayoutFlags, kAssignReadOnlyEdit),
     vq::Label("父任务名称", vq::kBeside), vq::EditBox(kParentNameEdit, vq::kBeside, kAssignReadOnlyEdit),
     vq::Tree(kAssignTreeId, vq::kFill), vq::PushButton(kDivideButton, "划分任务..."),
     vq::PushButton(kPropertiesButton, "任务属性...", vq::kBeside, WS_DISABLED),
     vq::PushButton(kAssignDeleteButton, "删除任务...", vq::kBeside, WS_DISABLED),
     vq::PushButton(kSelectTaskButton, "选择任务...", vq::kBeside),
     vq::PushButton(kMembersButton, "项目成员...", vq::kBeside),
     vq::PushButton(kExpandButton, "展开", vq::kBeside), vq::PushButton(IDCANCEL, "退出", vq::kBeside)}};
const vq::TemplateListing kAssignTeamTaskTemplateListing(kAssignTeamTaskTemplate);

// Kinds kept in TreeItemData: the root, a leaf work (type "W") that OnDivideWork refuses, and any
// other work that can be divided.
constexpr const char* kProjectTaskKind = "_ProjectTask";
constexpr const char* kRealWorkKind = "_Task";
constexpr const char* kGroupWorkKind = "_Task_V";
// Shown when a node carries no TreeItemData.
constexpr const char* kAssignNoRecord = "不能读取选中内容的属性信息...";

} // namespace

BEGIN_MESSAGE_MAP(CAssignTeamTaskDlg, CDialog)
    ON_BN_CLICKED(kDivideButton, &CAssignTeamTaskDlg::OnDivideWork)
    ON_BN_CLICKED(kPropertiesButton, &CAssignTeamTaskDlg::OnWorkProperties)
    ON_BN_CLICKED(kAssignDeleteButton, &CAssignTeamTaskDlg::OnDeleteWork)
    ON_BN_CLICKED(kSelectTaskButton, &CAssignTeamTaskDlg::OnSelectTask)
    ON_BN_CLICKED(kMembersButton, &CAssignTeamTaskDlg::OnProjectMembers)
    ON_BN_CLICKED(kExpandButton, &CAssignTeamTaskDlg::OnExpand)
    ON_NOTIFY(TVN_SELCHANGED, kAssignTreeId, &CAssignTeamTaskDlg::OnTreeSelChanged)
    ON_NOTIFY(NM_DBLCLK, kAssignTreeId, &CAssignTeamTaskDlg::OnTreeDblClk)
    ON_NOTIFY(NM_RCLICK, kAssignTreeId, &CAssignTeamTaskDlg::OnTreeRClick)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CAssignTeamTaskDlg::CAssignTeamTaskDlg(CWnd* parent) : CDialog(kAssignTeamTaskTemplate, parent) {}

CAssignTeamTaskDlg::~CAssignTeamTaskDlg() = default;

void CAssignTeamTaskDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kAssignTreeId, m_tree);
    DDX_Text(pDX, kProjectNoEdit, ProjectNo);
    DDX_Text(pDX, kProjectNameEdit, ProjectName);
    DDX_Text(pDX, kParentNoEdit, ParentNo);
    DDX_Text(pDX, kParentNameEdit, ParentName);
}

BOOL CAssignTeamTaskDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_connection = theApp.m_pConnPDM;
    m_loginUser = theApp.m_strLoginUser;
    m_closeMode = theApp.m_nAdoCloseMode;
    // Image 6 marks a project-task root, 8 a divisible work and 10 a plain work; OnWorkProperties
    // sets 9 and 11 as their selected images.
    m_images.Create(130, 16, 1, RGB(255, 0, 255));
    m_images.SetBkColor(GetSysColor(COLOR_WINDOW));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    // Held while loading so that the SelectItem calls inside the loaders run none of
    // OnTreeSelChanged's button logic.
    m_initialising = true;
    if (!ParentNo.IsEmpty()) {
        GetDlgItem(kSelectTaskButton)->ShowWindow(SW_HIDE);
        if (GroupMode) {
            SetWindowText("工作任务组任务管理");
            LoadGroupTree();
        } else {
            LoadTaskTree();
        }
    } else {
        // No parent yet: the placeholder root has the project-task kind and an empty code, so the
        // work buttons and the root's divide menu stay off until OnSelectTask.
        ClearTree();
        m_rootNode = m_tree.InsertItem(CTreeCursor(), "请选择指定的项目任务...", 6);
        m_tree.SetItemData(m_rootNode, reinterpret_cast<DWORD_PTR>(NewItemData(kProjectTaskKind, "", "")));
        m_currentNode = m_rootNode;
        for (int id : {kDivideButton, kPropertiesButton, kAssignDeleteButton, kMembersButton})
            EnableButton(id, FALSE);
    }
    m_initialising = false;
    // ReadOnly may come from the caller or be set by the loaders when the user may not maintain
    // the parent.
    if (ReadOnly) {
        EnableButton(kDivideButton, FALSE);
        EnableButton(kAssignDeleteButton, FALSE);
    }
    return TRUE;
}

// A control missing from the template is skipped rather than dereferenced.
void CAssignTeamTaskDlg::EnableButton(int id, BOOL enable) {
    if (CWnd* button = GetDlgItem(id))
        button->EnableWindow(enable);
}

// The record stays owned by m_itemData; the raw pointer stored in the tree is valid until
// ClearTree or PostNcDestroy, including records later replaced on a node.
TreeItemData* CAssignTeamTaskDlg::NewItemData(const CString& kind, const CString& code, const CString& text) {
    auto data = std::make_unique<TreeItemData>();
    data->kind = kind;
    data->code = code;
    data->text = text;
    m_itemData.push_back(std::move(data));
    return m_itemData.back().get();
}

// Both a null item and an item without data give nullptr, which callers answer with
// kAssignNoRecord.
TreeItemData* CAssignTeamTaskDlg::NodeData(HTREEITEM item) {
    return item ? reinterpret_cast<TreeItemData*>(m_tree.GetItemData(item)) : nullptr;
}

// With ShowWorkNumbers, name "Layout" and id "W12" give "Layout [W12]".
CString CAssignTeamTaskDlg::WorkNodeText(const CString& name, const CString& id) const {
    if (!ShowWorkNumbers)
        return name;
    CString text;
    text.Format("%s [%s]", name, id);
    return text;
}

// The items go before the records, so no node ever points at a freed record.
void CAssignTeamTaskDlg::ClearTree() {
    m_tree.DeleteAllItems();
    m_itemData.clear();
    m_rootNode = CTreeCursor();
    m_currentNode = CTreeCursor();
}

void CAssignTeamTaskDlg::PostNcDestroy() {
    m_itemData.clear();
}

// --- Loading ----------------------------------------------------------------------------------

void CAssignTeamTaskDlg::LoadTaskTree() {
    CWaitCursor wait;
    // Pulls the edits into the fields; UpdateData(FALSE) below shows the names that ReadParentTask
    // found.
    UpdateData(TRUE);
    ClearTree();
    ReadParentTask();
    // The login comparison ignores case; an unknown parent leaves the manager empty and so also
    // ends read-only.
    if (m_parentManager.CompareNoCase(m_loginUser) != 0) {
        AfxMessageBox("非工作组任务负责人，不能进行工作任务维护...");
        ReadOnly = 1;
    } else if (m_parentState != "未开始" && m_parentState != "正进行中") {
        AfxMessageBox("工作组任务正处于：" + m_parentState + "，不能进行工作任务维护...");
        ReadOnly = 1;
    }
    UpdateData(FALSE);
    CString text;
    text.Format("项目：%s[%s] 下的任务：%s[%s]...", ProjectName, ProjectNo, ParentName, ParentNo);
    m_rootNode = m_tree.InsertItem(CTreeCursor(), text, 6);
    m_tree.SetItemData(m_rootNode,
                       reinterpret_cast<DWORD_PTR>(NewItemData(kProjectTaskKind, ParentNo, ParentName)));
    // The rows must be read before AddChildWorks, which walks only the arrays.
    ReadWorkRows();
    AddChildWorks(m_rootNode, ParentNo);
    m_tree.Expand(m_rootNode, TVE_EXPAND);
    // The callers hold m_initialising, so this selection changes no buttons; m_currentNode is set
    // directly instead.
    m_tree.SelectItem(m_rootNode);
    m_currentNode = m_rootNode;
}

void CAssignTeamTaskDlg::ReadParentTask() {
    // Without a parent nothing is read and the project fields keep their values.
    if (ParentNo.IsEmpty())
        return;
    CString sql;
    sql.Format(
        "SELECT ProjectName, ProjectPath, ProjectManager, WorkState FROM ProjectManage WHERE ProjectNo='%s'",
        SqlQuote(ParentNo));
    CString path;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            ParentName = VariantToString(rs->GetCollect(0L));
            path = VariantToString(rs->GetCollect(1L));
            m_parentManager = VariantToString(rs->GetCollect(2L));
            m_parentState = VariantToString(rs->GetCollect(3L));
        }
        // The recordset is closed explicitly only when the application's close mode asks for it.
        if (m_closeMode && rs->GetState() == adStateOpen)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        // After a database error the project name and number are not derived.
        return;
    }
    // A path of "项目管理" marks the parent itself as the project; otherwise the project is the text
    // before the first backslash, so "Alpha\Design" gives "Alpha". A missing row leaves the path
    // empty and the name empty.
    if (path == "项目管理") {
        ProjectName = ParentName;
    } else {
        const int slash = path.Find('\\');
        ProjectName = slash > 0 ? path.Left(slash) : path;
    }
    sql.Format("SELECT ProjectNo FROM ProjectManage WHERE ProjectName='%s' AND ProjectPath='项目管理'",
               SqlQuote(ProjectName));
    // The project's number is that of the row with this name whose path is "项目管理".
    ProjectNo = theApp.GetSqlString(sql);
}

void CAssignTeamTaskDlg::LoadGroupTree() {
    CWaitCursor wait;
    UpdateData(TRUE);
    ClearTree();
    // Only an empty ParentNo or a database error stops here with an empty tree; a missing group
    // row goes on with an empty manager and ends read-only.
    if (!ReadGroupWork())
        return;
    CString sql;
    sql.Format("SELECT ProjectName FROM ProjectManage WHERE ProjectNo = '%s'", SqlQuote(ProjectNo));
    ProjectName = theApp.GetSqlString(sql);
    if (m_parentManager.CompareNoCase(m_loginUser) != 0) {
        AfxMessageBox("非工作任务组负责人，不能进行工作任务维护...");
        ReadOnly = 1;
    } else if (m_parentState != "未开始" && m_parentState != "正进行中" && m_parentState != "待确认") {
        AfxMessageBox("工作任务组正处于：" + m_parentState + "，不能进行工作任务维护...");
        ReadOnly = 1;
    }
    UpdateData(FALSE);
    CString text;
    text.Format("工作任务组:%s[%s]下的工作任务: %s[%s]...", ProjectName, ProjectNo, ParentName, ParentNo);
    m_rootNode = m_tree.InsertItem(CTreeCursor(), text, 8);
    m_tree.SetItemData(m_rootNode,
                       reinterpret_cast<DWORD_PTR>(NewItemData(kProjectTaskKind, ParentNo, ParentName)));
    ReadWorkRows();
    AddChildWorks(m_rootNode, ParentNo);
    m_tree.Expand(m_rootNode, TVE_EXPAND);
    m_tree.SelectItem(m_rootNode);
    m_currentNode = m_rootNode;
    // In group mode the root's properties stay available; OnWorkProperties shows them read-only.
    EnableButton(kPropertiesButton, TRUE);
}

bool CAssignTeamTaskDlg::ReadGroupWork() {
    if (ParentNo.IsEmpty())
        return false;
    CString sql;
    sql.Format("SELECT Manager, WorkState, TaskNo, WorkName FROM TeamWorkManage WHERE WorkID='%s'",
               SqlQuote(ParentNo));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            m_parentManager = VariantToString(rs->GetCollect(0L));
            m_parentState = VariantToString(rs->GetCollect(1L));
            // ProjectNo receives the group's TaskNo, the project task that OnDivideWork and
            // OnProjectMembers use.
            ProjectNo = VariantToString(rs->GetCollect(2L));
            ParentName = VariantToString(rs->GetCollect(3L));
        }
        if (m_closeMode && rs->GetState() == adStateOpen)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        return false;
    }
    return true;
}

void CAssignTeamTaskDlg::ReadWorkRows() {
    CWaitCursor wait;
    // Cleared first so a reload never appends; after a database error the arrays keep the rows
    // read before it.
    for (CStringArray* list : {&m_upWorkIds, &m_workIds, &m_workNames, &m_workStates, &m_workTypes})
        list->RemoveAll();
    CString sql;
    // Group mode takes every work whose id starts with the group's id and "#", so ParentNo "G7"
    // matches "G7#1" and "G7#1#2"; task mode takes every work of the task. Ordering by UpWorkID
    // keeps each parent's rows adjacent for AddChildWorks.
    if (GroupMode)
        sql.Format(
            "SELECT UpWorkID, WorkID, WorkName, WorkState, WorkType FROM TeamWorkManage WHERE WorkID LIKE "
            "'%s%%'%s ORDER BY UpWorkID, WorkID",
            SqlLikeLiteral(ParentNo + "#"), kSqlLikeEscape);
    else
        sql.Format(
            "SELECT UpWorkID, WorkID, WorkName, WorkState, WorkType FROM TeamWorkManage WHERE TaskNo='%s' "
            "ORDER BY UpWorkID, WorkID",
            SqlQuote(ParentNo));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            m_upWorkIds.Add(VariantToString(rs->GetCollect(0L)));
            m_workIds.Add(VariantToString(rs->GetCollect(1L)));
            m_workNames.Add(VariantToString(rs->GetCollect(2L)));
            m_workStates.Add(VariantToString(rs->GetCollect(3L)));
            m_workTypes.Add(VariantToString(rs->GetCollect(4L)));
            rs->MoveNext();
        }
        if (m_closeMode && rs->GetState() == adStateOpen)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

// The rows of one parent are adjacent in the read order; the walk ends after them. A row that
// names itself as its parent is not followed again.
void CAssignTeamTaskDlg::AddChildWorks(CTreeCursor node, const CString& number) {
    // Set at the first child met, so the first non-matching row after it ends the scan.
    bool met = false;
    for (int i = 0; i < m_workIds.GetSize(); ++i) {
        if (m_upWorkIds[i].CompareNoCase(number) != 0) {
            if (met)
                break;
            continue;
        }
        met = true;
        // For rows (P,A), (P,B) and (A,A1), the call for P adds A, recurses to add A1 under it,
        // then adds B.
        const bool real = m_workTypes[i].CompareNoCase("W") == 0;
        const CString id = m_workIds[i];
        CTreeCursor child = m_tree.InsertItem(node, WorkNodeText(m_workNames[i], id), real ? 10 : 8);
        m_tree.SetItemData(child, reinterpret_cast<DWORD_PTR>(NewItemData(
                                      real ? kRealWorkKind : kGroupWorkKind, id, m_workNames[i])));
        if (id.CompareNoCase(number) != 0)
            AddChildWorks(child, id);
    }
}

// --- Commands ---------------------------------------------------------------------------------

void CAssignTeamTaskDlg::OnDivideWork() {
    CString parentId;
    // At the root a new work hangs directly under the parent task or group.
    if (m_currentNode == m_rootNode) {
        parentId = ParentNo;
    } else {
        TreeItemData* data = NodeData(m_currentNode);
        if (!data) {
            AfxMessageBox(kAssignNoRecord);
            return;
        }
        if (data->kind == kRealWorkKind) {
            AfxMessageBox("指定任务为实任务，不能再进行划分...");
            return;
        }
        parentId = data->code;
    }
    CTeamTaskItemDlg dlg(this);
    dlg.ModifyMode = 0;
    dlg.ReadOnly = 0;
    dlg.HasSubWorks = 0;
    // In group mode ProjectNo and ProjectName hold the group's task, not the group itself.
    dlg.TaskNo = GroupMode ? ProjectNo : ParentNo;
    dlg.TaskName = GroupMode ? ProjectName : ParentName;
    dlg.UpWorkID = parentId;
    if (dlg.DoModal() != IDOK)
        return;
    // Only a plain work task ("W") is a leaf; groups and change tasks can be divided further.
    const bool real = dlg.TypeIndex == 1;
    // The new node is built from the dialog's answers; the rows are not read again.
    CTreeCursor child =
        m_tree.InsertItem(m_currentNode, WorkNodeText(dlg.WorkName, dlg.WorkID), real ? 10 : 8);
    m_tree.SetItemData(child, reinterpret_cast<DWORD_PTR>(NewItemData(real ? kRealWorkKind : kGroupWorkKind,
                                                                      dlg.WorkID, dlg.WorkName)));
    m_tree.Expand(m_currentNode, TVE_EXPAND);
    // Changed makes OnCancel start a parent that was not started.
    Changed = 1;
}

void CAssignTeamTaskDlg::OnWorkProperties() {
    TreeItemData* data = NodeData(m_currentNode);
    if (!data) {
        AfxMessageBox(kAssignNoRecord);
        return;
    }
    CString sql;
    sql.Format("SELECT WorkState FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(data->code));
    // The state is read now, not taken from the loaded rows.
    const CString state = theApp.GetSqlString(sql);
    int readOnly = ReadOnly;
    if (state == "评审" || state == "归档") {
        AfxMessageBox("指定任务处于评审或归档状态，不能进行修改...");
        readOnly = 1;
    }
    // The group root can only be viewed here.
    if (GroupMode && m_currentNode == m_rootNode)
        readOnly = 1;
    CTeamTaskItemDlg dlg(this);
    dlg.ModifyMode = 1;
    dlg.TaskNo = ParentNo;
    dlg.TaskName = ParentName;
    dlg.WorkID = data->code;
    dlg.ReadOnly = readOnly;
    dlg.HasSubWorks = m_tree.ItemHasChildren(m_currentNode) ? 1 : 0;
    if (dlg.DoModal() != IDOK)
        return;
    const bool real = dlg.TypeIndex == 1;
    // A new record replaces the node's one; the old record stays owned by m_itemData until
    // ClearTree.
    data = NewItemData(real ? kRealWorkKind : kGroupWorkKind, dlg.WorkID, dlg.WorkName);
    m_tree.SetItemData(m_currentNode, reinterpret_cast<DWORD_PTR>(data));
    m_tree.SetItemText(m_currentNode, WorkNodeText(dlg.WorkName, dlg.WorkID));
    m_tree.SetItemImage(m_currentNode, real ? 10 : 8, real ? 11 : 9);
    Changed = 1;
}

void CAssignTeamTaskDlg::OnDeleteWork() {
    TreeItemData* data = NodeData(m_currentNode);
    if (!data) {
        AfxMessageBox(kAssignNoRecord);
        return;
    }
    // Only a leaf may be deleted, so the tree never loses a node that still has children.
    if (m_tree.ItemHasChildren(m_currentNode)) {
        AfxMessageBox("请先删除任务下面的任务，再删除本任务...");
        return;
    }
    CString sql;
    sql.Format("SELECT WorkState FROM TeamWorkManage WHERE WorkID='%s'", SqlQuote(data->code));
    const CString state = theApp.GetSqlString(sql);
    CString parentName, parentId;
    // The root's parent is absent, so the log line then has empty parent fields.
    if (TreeItemData* parent = NodeData(m_currentNode.GetParent())) {
        parentName = parent->text;
        parentId = parent->code;
    }
    CString prompt;
    // Stored names and numbers go into the log line as they can be read (vq::VisibleText).
    auto visible = [](const CString& text) { return CString(vq::VisibleText(text.str())); };
    prompt.Format("撤消%s[%s]下的工作：%s[%s]", visible(parentName), visible(parentId), visible(data->text),
                  visible(data->code));
    // When the cascade refuses or fails, the tree is left as it is.
    if (!DeleteWorkCascade(data->code, GroupMode ? ProjectNo : ParentNo, state, true, prompt))
        return;
    // A neighbour of the deleted node becomes the selection, as a person expects.
    const HTREEITEM node = m_currentNode;
    HTREEITEM next = m_tree.GetNextSiblingItem(node);
    if (!next)
        next = m_tree.GetPrevSiblingItem(node);
    if (!next)
        next = m_tree.GetParentItem(node);
    // Cleared before DeleteItem so it never names the removed node; the tree may already select
    // another node while deleting, and next is used only when it leaves none.
    m_currentNode = CTreeCursor();
    m_tree.DeleteItem(node);
    Changed = 1;
    if (!m_tree.GetSelectedItem() && next)
        m_tree.SelectItem(next);
    m_currentNode = m_tree.GetSelectedItem();
}

void CAssignTeamTaskDlg::OnSelectTask() {
    UpdateData(TRUE);
    CBrowseProjectTaskDlg dlg(this);
    dlg.m_strTaskNo = ParentNo;
    if (dlg.DoModal() != IDOK)
        return;
    // Emptied so that ReadParentTask fills them afresh; they stay empty when its read fails.
    ProjectNo.Empty();
    ProjectName.Empty();
    ParentNo = dlg.m_strTaskNo;
    ParentName = dlg.m_strTaskName;
    UpdateData(FALSE);
    m_initialising = true;
    LoadTaskTree();
    m_initialising = false;
    // Properties and delete wait for a node to be selected.
    EnableButton(kDivideButton, !ReadOnly);
    EnableButton(kPropertiesButton, FALSE);
    EnableButton(kAssignDeleteButton, FALSE);
    EnableButton(kMembersButton, TRUE);
}

void CAssignTeamTaskDlg::OnProjectMembers() {
    CProjectTeamDlg dlg(this);
    dlg.m_bWorkGroup = 1;
    // For a work-group task the dialog's own fields are passed, and editing follows ReadOnly.
    if (!GroupMode) {
        dlg.m_strProjectNo = ProjectNo;
        dlg.m_strProjectName = ProjectName;
        dlg.m_strTaskNo = ParentNo;
        dlg.m_strTaskName = ParentName;
        dlg.m_bReadOnly = ReadOnly;
    } else {
        // ProjectNo holds the project task here; the number of its project is the text before "-".
        const int dash = ProjectNo.Find('-');
        // "P01-03" gives project number "P01"; without a dash the whole number is used.
        const CString projectNo = dash >= 0 ? ProjectNo.Left(dash) : ProjectNo;
        CString sql;
        sql.Format("SELECT projectName FROM ProjectManage WHERE ProjectNo = '%s'", SqlQuote(projectNo));
        dlg.m_strProjectNo = projectNo;
        dlg.m_strProjectName = theApp.GetSqlString(sql);
        dlg.m_strTaskNo = ProjectNo;
        dlg.m_strTaskName = ProjectName;
        // Members are only shown in group mode.
        dlg.m_bReadOnly = 1;
    }
    dlg.DoModal();
}

void CAssignTeamTaskDlg::ExpandCurrent() {
    CWaitCursor wait;
    // Nothing selected means nothing to expand.
    if (!m_currentNode)
        return;
    projects::ExpandSubtree(m_tree, m_currentNode);
    m_tree.EnsureVisible(m_currentNode);
}

void CAssignTeamTaskDlg::OnExpand() {
    m_currentNode = m_tree.GetSelectedItem();
    ExpandCurrent();
}

void CAssignTeamTaskDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // Selection changes made by the loaders are ignored.
    if (m_initialising)
        return;
    m_currentNode = m_tree.GetSelectedItem();
    m_tree.Invalidate();
    if (!m_currentNode) {
        // Nothing is selected (the selected node was deleted): nothing to work on.
        EnableButton(kPropertiesButton, FALSE);
        EnableButton(kAssignDeleteButton, FALSE);
        return;
    }
    TreeItemData* data = NodeData(m_currentNode);
    if (!data) {
        AfxMessageBox(kAssignNoRecord);
        return;
    }
    // The root is never deleted; its properties stay enabled only in group mode, where
    // LoadGroupTree enabled them.
    if (data->kind == kProjectTaskKind) {
        if (!GroupMode)
            EnableButton(kPropertiesButton, FALSE);
        EnableButton(kAssignDeleteButton, FALSE);
    } else {
        EnableButton(kPropertiesButton, TRUE);
        EnableButton(kAssignDeleteButton, !ReadOnly);
    }
}

void CAssignTeamTaskDlg::OnTreeDblClk(NMHDR*, LRESULT* result) {
    *result = 0;
    m_currentNode = m_tree.GetSelectedItem();
    // Only a non-root leaf opens its properties; a node with children is left to the tree's own
    // expand and collapse.
    if (m_currentNode && !(m_currentNode == m_rootNode) && !m_tree.ItemHasChildren(m_currentNode))
        OnWorkProperties();
}

void CAssignTeamTaskDlg::OnTreeRClick(NMHDR*, LRESULT* result) {
    *result = 1;
    // The screen point is kept to place the menu; the hit test needs it in client coordinates.
    GetCursorPos(&m_rightClickPoint);
    CPoint point = m_rightClickPoint;
    m_tree.ScreenToClient(&point);
    CTreeCursor hit = m_tree.HitTest(point);
    if (!hit)
        return;
    m_currentNode = hit;
    m_tree.SelectItem(hit);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kAssignMenuExpand, "展开(&E)");
    // At the root, dividing is offered only for a known project and a writable tree, so the
    // placeholder root gets expand alone.
    if (hit == m_rootNode) {
        if (!ProjectNo.IsEmpty() && !ReadOnly) {
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenu(MF_STRING, kMenuDivide, "划分任务(&N)...");
        }
    } else if (!ReadOnly) {
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kMenuDivide, "划分任务(&N)...");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kMenuProperties, "任务属性(&P)...");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kAssignMenuDelete, "删除任务(&D)...");
    } else {
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, kMenuProperties, "任务属性(&P)...");
    }
    // TPM_RETURNCMD makes the choice the return value, so the command runs here rather than by
    // message.
    switch (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, m_rightClickPoint.x,
                                m_rightClickPoint.y, this)) {
    case kAssignMenuExpand:
        ExpandCurrent();
        break;
    case kMenuDivide:
        OnDivideWork();
        break;
    case kMenuProperties:
        OnWorkProperties();
        break;
    case kAssignMenuDelete:
        OnDeleteWork();
        break;
    default:
        break;
    }
}

// --- Closing ----------------------------------------------------------------------------------

// The task and the tasks above it are started only while each is still not started, as the one
// statement per task says: a task another client sent to review, finished or started meanwhile
// keeps the state it has now.
void CAssignTeamTaskDlg::MarkParentStarted() {
    // m_parentState is the state read when the tree was loaded.
    if (Changed != 1 || m_parentState != "未开始")
        return;
    CWorkStateUpdater updater;
    updater.SetProjectInProgress(ParentNo);
}

// The template's only exit button is IDCANCEL, so leaving the dialog marks the parent here.
void CAssignTeamTaskDlg::OnCancel() {
    MarkParentStarted();
    CDialog::OnCancel();
}

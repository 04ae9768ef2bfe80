/*
 * Shows one work-group task as a tree of its work tasks and their part structures, and lists the
 * documents stored for the selected branch or part. When TaskNo is set, OnInitDialog builds the
 * tree through BuildTree: ReadProjectTask finds the task and its top project, ReadWorkRows loads
 * the task's work rows grouped by parent, and AddWorkNodes recurses from the root, giving each
 * work node its parts through AddWorkParts. Each tree node carries a TreeItemData record owned by
 * m_nodeRecords, and each list row carries a DocFileItem owned by m_rowRecords; both sets are
 * freed in the destructor and in PostNcDestroy. A tree selection either loads a part's children on
 * demand or collects the task codes of the branch, then ListWorkDocuments refills the list, and
 * the buttons act on the record of m_nCurrentRow. m_bBusy makes OnTreeSelChanged ignore the
 * notifications raised while code is changing the tree.
 */
#include "teamwork/TeamGroupFileManageDlg.h"

#include "controls/ProgressDlg.h"
#include "controls/TreeItemData.h"
#include "core/ComError.h"
#include "core/DialogSeams.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"
#include "projects/ProjectTaskTree.h"
#include "teamwork/DocFileItem.h"
#include "teamwork/WorkDocAuditInfo.h"
#include "teamwork/WorkDocPropertyDlg.h"
#include "teamwork/WorkDocumentBrowse.h"

#include <algorithm>

namespace {

using GroupFileDlg = CTeamGroupFileManageDlg;

const vq::DialogTemplate kGroupFileTemplate{
    "工作组文档管理",
    {vq::Tree(GroupFileDlg::kTreeId, vq::kFill),
     vq::ReportList(GroupFileDlg::kListId, vq::kBeside | vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS),
     vq::PushButton(GroupFileDlg::kPropertiesId, "文档属性..."),
     vq::PushButton(GroupFileDlg::kAuditFlowId, "评审流程...", vq::kBeside),
     vq::PushButton(GroupFileDlg::kAuditResultId, "评审结果...", vq::kBeside),
     vq::PushButton(GroupFileDlg::kBrowseId, "浏览...", vq::kBeside),
     vq::PushButton(IDCANCEL, "退出", vq::kBeside)},
    CSize(960, 520)};

// Registers the template under IDD, the id the constructor passes to CDialog.
const vq::TemplateRegistration kGroupFileRegistration(GroupFileDlg::IDD, kGroupFileTemplate);

// Heading and width of each list column. Column 0 holds the row number, and columns 1 to 8 are
// filled in this order from the texts array in ListWorkDocuments, so the two must change together;
// the name column, for instance, shows FilePrompt, and OnBrowse reads it through kNameColumn.
const std::pair<const char*, int> kGroupFileColumns[] = {
    {"序号", 60}, {"任务编号", 120}, {"名称", 120},       {"大小", 60},  {"类型", 140},
    {"状态", 60}, {"修改时间", 140}, {"对应零部件", 110}, {"负责人", 90}};
constexpr int kNameColumn = 2;

// Kinds stored in each node's TreeItemData: the root is the project task, a work node is _Task for
// a plain work task or _Task_V for a group, and the three part kinds follow the classification of
// ClassifyPart. OnTreeSelChanged and CollectBranchCodes choose their path by these kinds.
constexpr char kGroupFileProjectTaskKind[] = "_ProjectTask";
constexpr char kTaskKind[] = "_Task";
constexpr char kTaskVKind[] = "_Task_V";
constexpr char kGroupFilePartKind[] = "_Part";
constexpr char kUPartKind[] = "_U_Part";
constexpr char kBPartKind[] = "_B_Part";

// Indices into m_treeImages; the code that swaps part images also treats the index after a part
// image as its selected form.
constexpr int kRootImage = 6;
constexpr int kTaskVImage = 8;
constexpr int kTaskImage = 10;
constexpr int kLoadedPartImage = 16;
constexpr int kGroupFilePartImage = 18;
constexpr int kBPartImage = 20;
constexpr int kUPartImage = 22;

constexpr char kGroupFileNoRecord[] = "无文档属性信息，不能进行浏览...";

// True for the three part kinds; it decides part mode on selection and where IsOnOwnPath stops its
// upward walk.
bool IsPartKind(const CString& kind) {
    return kind == kGroupFilePartKind || kind == kUPartKind || kind == kBPartKind;
}

// Any kind other than the B and U kinds, an unknown one included, gets the plain part image.
int PartImage(const CString& kind) {
    if (kind == kBPartKind)
        return kBPartImage;
    if (kind == kUPartKind)
        return kUPartImage;
    return kGroupFilePartImage;
}

} // namespace

BEGIN_MESSAGE_MAP(CTeamGroupFileManageDlg, CDialog)
    ON_BN_CLICKED(CTeamGroupFileManageDlg::kPropertiesId, &CTeamGroupFileManageDlg::OnProperties)
    ON_BN_CLICKED(CTeamGroupFileManageDlg::kAuditFlowId, &CTeamGroupFileManageDlg::OnAuditFlow)
    ON_BN_CLICKED(CTeamGroupFileManageDlg::kAuditResultId, &CTeamGroupFileManageDlg::OnAuditResult)
    ON_BN_CLICKED(CTeamGroupFileManageDlg::kBrowseId, &CTeamGroupFileManageDlg::OnBrowse)
    ON_NOTIFY(NM_DBLCLK, CTeamGroupFileManageDlg::kListId, &CTeamGroupFileManageDlg::OnListDblClk)
    ON_NOTIFY(LVN_ITEMCHANGED, CTeamGroupFileManageDlg::kListId, &CTeamGroupFileManageDlg::OnListItemChanged)
    ON_NOTIFY(TVN_SELCHANGED, CTeamGroupFileManageDlg::kTreeId, &CTeamGroupFileManageDlg::OnTreeSelChanged)
    ON_NOTIFY(NM_RCLICK, CTeamGroupFileManageDlg::kTreeId, &CTeamGroupFileManageDlg::OnTreeRClick)
END_MESSAGE_MAP()

CTeamGroupFileManageDlg::CTeamGroupFileManageDlg(CWnd* parent)
    : CDialog(IDD, parent), m_partStack(std::make_unique<CTreeStack>()) {}

// ClearRows empties m_rowRecords after deleting the rows, so calling it here after PostNcDestroy
// finds nothing left to delete.
CTeamGroupFileManageDlg::~CTeamGroupFileManageDlg() {
    DeleteTreeItemData(m_nodeRecords);
    ClearRows();
}

// Label of work and part nodes: name "Housing" with code "P7" gives "Housing [P7]".
CString CTeamGroupFileManageDlg::NodeText(const CString& name, const CString& code) {
    CString text;
    text.Format("%s [%s]", name, code);
    return text;
}

void CTeamGroupFileManageDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
    DDX_Control(pDX, kTreeId, m_tree);
}

// The connection and its settings are copied from theApp first, because every query below and in
// later handlers runs through these members.
BOOL CTeamGroupFileManageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pConnection = theApp.m_pConnPDM;
    m_nDatabaseType = theApp.m_nDatabaseType;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    CenterWindow();
    m_treeImages.Create(348, 16, 1, RGB(255, 0, 255));
    m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.SetImageList(CSysImageList::GetImageList(FALSE), LVSIL_NORMAL);
    m_list.SetImageList(CSysImageList::GetImageList(TRUE), LVSIL_SMALL);
    int column = 0;
    for (const auto& [heading, width] : kGroupFileColumns)
        m_list.InsertColumn(column++, heading, LVCFMT_LEFT, width);

    // Building adds and deletes tree items, and their selection notifications must not reach
    // OnTreeSelChanged while the records are incomplete.
    m_bBusy = 1;
    // Without a task number only a placeholder root with an empty code is shown; when it is
    // selected, no codes are collected and ListWorkDocuments reports that no sub-tasks could be
    // found.
    if (TaskNo.IsEmpty()) {
        m_tree.DeleteAllItems();
        DeleteTreeItemData(m_nodeRecords);
        m_rootNode = AddNode(CTreeCursor(), "请选择指定的工作组任务...", kRootImage,
                             kGroupFileProjectTaskKind, "", "");
    } else {
        CWaitCursor wait;
        BuildTree();
    }
    m_bBusy = 0;
    // The selection is made after m_bBusy is cleared, so a selection change it causes reaches
    // OnTreeSelChanged and lists the documents of the whole task.
    m_tree.Expand(m_rootNode, TVE_EXPAND);
    m_tree.SelectItem(m_rootNode);
    m_selectedNode = m_rootNode;
    return TRUE;
}

void CTeamGroupFileManageDlg::OnCancel() {
    CDialog::OnCancel();
}

// The records are freed here as well as in the destructor, and the connection pointer is dropped
// before the window object goes.
void CTeamGroupFileManageDlg::PostNcDestroy() {
    DeleteTreeItemData(m_nodeRecords);
    ClearRows();
    m_pConnection = nullptr;
    CDialog::PostNcDestroy();
}

// The record is owned by m_nodeRecords, and the item data holds only its address; text is the
// label shown, while name, the bare name without the code, goes into record->text.
CTreeCursor CTeamGroupFileManageDlg::AddNode(CTreeCursor parent, const CString& text, int image,
                                             const CString& kind, const CString& code, const CString& name) {
    CTreeCursor node = m_tree.InsertItem(parent, text, image);
    auto* record = new TreeItemData;
    record->kind = kind;
    record->code = code;
    record->text = name;
    m_nodeRecords.Add(record);
    m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(record));
    return node;
}

// Null for a null item; otherwise the record that AddNode attached.
TreeItemData* CTeamGroupFileManageDlg::NodeRecord(HTREEITEM item) {
    return item ? reinterpret_cast<TreeItemData*>(m_tree.GetItemData(item)) : nullptr;
}

// --- The tree -------------------------------------------------------------------------------------

void CTeamGroupFileManageDlg::ReadProjectTask() {
    // For database type 2 the stored ProjectNo is compared through rtrim. With ByWorkID set,
    // TaskNo holds a work id, and the project task is the one that TeamWorkManage lists for that
    // work.
    const bool oracle = m_nDatabaseType == 2;
    const char* format = nullptr;
    if (!ByWorkID)
        format = oracle ? "SELECT ProjectNo, ProjectName, ProjectPath, ProjectManager FROM ProjectManage WHERE "
                          "rtrim(ProjectNo)='%s'"
                        : "SELECT ProjectNo, ProjectName, ProjectPath, ProjectManager FROM ProjectManage WHERE "
                          "ProjectNo='%s'";
    else
        format = oracle ? "SELECT ProjectNo, ProjectName, ProjectPath, ProjectManager FROM ProjectManage WHERE "
                          "rtrim(ProjectNo) IN (SELECT TaskNo FROM TeamWorkManage WHERE WorkID='%s')"
                        : "SELECT ProjectNo, ProjectName, ProjectPath, ProjectManager FROM ProjectManage WHERE "
                          "ProjectNo IN (SELECT TaskNo FROM TeamWorkManage WHERE WorkID='%s')";
    CString sql;
    sql.Format(format, SqlQuote(TaskNo));
    // Kept when no row is found or the query fails, so the later queries still use the number
    // given.
    m_strProjectTaskNo = TaskNo;
    CString path;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            m_strProjectTaskNo = VariantToString(rs->GetCollect(0L));
            m_strTaskName = VariantToString(rs->GetCollect(1L));
            path = VariantToString(rs->GetCollect(2L));
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    // A path of exactly "项目管理" marks a top project, which is its own project; any other path names
    // the project in its first segment, so "Pump\Stage" gives "Pump". A path that starts with a
    // backslash (slash 0) is kept whole.
    if (path == "项目管理") {
        m_strProjectName = m_strTaskName;
    } else {
        const int slash = path.Find('\\');
        m_strProjectName = slash > 0 ? path.Left(slash) : path;
    }
    sql.Format("SELECT ProjectNo FROM ProjectManage WHERE ProjectName='%s' AND ProjectPath='项目管理'",
               SqlQuote(m_strProjectName));
    m_strProjectNo = theApp.GetSqlString(sql);
}

// The five arrays are filled in the column order of the SELECT, so the same index in each array
// describes one row.
void CTeamGroupFileManageDlg::ReadWorkRows() {
    CStringArray* columns[] = {&m_arrUpWorkID, &m_arrWorkID, &m_arrWorkName, &m_arrWorkState, &m_arrWorkType};
    for (CStringArray* column : columns)
        column->RemoveAll();
    m_worksByParent.clear();
    CString sql;
    sql.Format("SELECT UpWorkID, WorkID, WorkName, WorkState, WorkType FROM TeamWorkManage WHERE TaskNo='%s' "
               "ORDER BY UpWorkID, WorkID",
               SqlQuote(m_strProjectTaskNo));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            long index = 0;
            for (CStringArray* column : columns)
                column->Add(VariantToString(rs->GetCollect(index++)));
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    // Row indices are grouped by projects::GroupKey of UpWorkID, the key AddWorkNodes looks up;
    // within a parent they keep the query's WorkID order, which becomes the order of the sibling
    // nodes.
    for (int i = 0; i < m_arrUpWorkID.GetSize(); ++i)
        m_worksByParent[projects::GroupKey(m_arrUpWorkID[i])].push_back(i);
}

// ReadProjectTask must run first, because it sets m_strProjectTaskNo, by which ReadWorkRows
// selects the work rows.
void CTeamGroupFileManageDlg::BuildTree() {
    m_tree.DeleteAllItems();
    DeleteTreeItemData(m_nodeRecords);
    ReadProjectTask();
    CString text;
    text.Format("项目：%s[%s] 下的任务：%s[%s]...", m_strProjectName, m_strProjectNo, m_strTaskName, TaskNo);
    // The root's code is TaskNo and its kind is the project-task kind, so CollectBranchCodes puts
    // TaskNo itself among the codes listed for the whole tree.
    m_rootNode = AddNode(CTreeCursor(), text, kRootImage, kGroupFileProjectTaskKind, TaskNo, m_strTaskName);
    ReadWorkRows();
    // The path starts with TaskNo, so a work row whose own id is the task number is not added at
    // all.
    std::vector<CString> path{TaskNo};
    AddWorkNodes(m_rootNode, TaskNo, path);
}

// The work tasks whose UpWorkID is parentId, each followed by its parts and then its own
// sub-work tasks. path holds the ids from the root down: a work that names one of them as its
// parent again (a damaged chain) is not followed a second time.
void CTeamGroupFileManageDlg::AddWorkNodes(CTreeCursor parent, const CString& parentId, std::vector<CString>& path) {
    const auto found = m_worksByParent.find(projects::GroupKey(parentId));
    if (found == m_worksByParent.end())
        return;
    for (const int i : found->second) {
        const CString workId = m_arrWorkID[i];
        // The comparison ignores case. For a chain A under B under A, the second A is met with
        // path {TaskNo, A, B} and is skipped along with everything below it.
        const bool onPath = std::any_of(path.begin(), path.end(),
                                        [&workId](const CString& id) { return id.CompareNoCase(workId) == 0; });
        if (onPath)
            continue;
        // WorkType "W" is a plain work task; every other value, empty included, is shown as a
        // group.
        const bool groupWork = m_arrWorkType[i].CompareNoCase("W") != 0;
        CTreeCursor node = AddNode(parent, NodeText(m_arrWorkName[i], workId), groupWork ? kTaskVImage : kTaskImage,
                                   groupWork ? kTaskVKind : kTaskKind, workId, m_arrWorkName[i]);
        // Parts come before sub-works. AddWorkParts refills the member part arrays on each call,
        // which works here because it has finished with them before the recursion calls it again.
        AddWorkParts(node, workId);
        m_tree.Expand(node, TVE_EXPAND);
        // The id is pushed only around the recursion, so path holds just the current chain and
        // siblings never hide each other.
        path.push_back(workId);
        AddWorkNodes(node, workId, path);
        path.pop_back();
    }
}

// Takes the top entry off m_partStack.
CTreeStackItem CTeamGroupFileManageDlg::PopPart() {
    CTreeStackItem item = m_partStack->GetTop();
    m_partStack->Drop();
    return item;
}

// True when the code is that of the node or of a part node above it: the part rows lead back
// to a part already on the way down, and expanding it again would never end.
bool CTeamGroupFileManageDlg::IsOnOwnPath(CTreeCursor node, const CString& code) {
    // Only ancestors are checked, and the walk stops at the first node that is not a part (the
    // work node), so a code is compared only with this work's part chain. With P1 over P2,
    // IsOnOwnPath(P2, "P1") finds P1 and returns true.
    for (CTreeCursor above = node.GetParent(); above.m_item; above = above.GetParent()) {
        const TreeItemData* record = NodeRecord(above);
        if (!record || !IsPartKind(record->kind))
            return false;
        if (record->code.CompareNoCase(code) == 0)
            return true;
    }
    return false;
}

// The work task's part tree from TeamWorkPartTree, walked without recursion on the part stack;
// the rows are grouped by their UpCode once, so that each node finds its children directly.
void CTeamGroupFileManageDlg::AddWorkParts(CTreeCursor workNode, const CString& workId) {
    // The rows are kept in member arrays that are refilled on each call; a failed query leaves the
    // work node without parts.
    m_arrPartUpCode.RemoveAll();
    m_arrPartCode.RemoveAll();
    m_arrPartName.RemoveAll();
    CString sql;
    sql.Format("SELECT UpCode, DCode, DName FROM TeamWorkPartTree WHERE WorkID='%s' ORDER BY UpCode",
               SqlQuote(workId));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            m_arrPartUpCode.Add(VariantToString(rs->GetCollect(0L)));
            m_arrPartCode.Add(VariantToString(rs->GetCollect(1L)));
            m_arrPartName.Add(VariantToString(rs->GetCollect(2L)));
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        return;
    }
    // Each UpCode key maps to the indices of its rows in query order, so a node finds its children
    // with one lookup instead of a scan.
    std::unordered_map<std::string, std::vector<int>> rowsByUpCode;
    for (int i = 0; i < m_arrPartUpCode.GetSize(); ++i)
        rowsByUpCode[projects::GroupKey(m_arrPartUpCode[i])].push_back(i);
    m_partStack->Init();
    // The walk starts at the work node with the work id as its code, so the top parts are the rows
    // whose UpCode is the work id. The loop ends when the current entry has an empty code and no
    // entry waits on the stack.
    m_currentEntry = CTreeStackItem{workNode, workId, CString(), 0};
    while (!(m_currentEntry.m_code.IsEmpty() && m_partStack->IsEmpty())) {
        m_arrChildCode.RemoveAll();
        m_arrChildName.RemoveAll();
        // An entry is expanded unless its code is empty or, below the work node, the same code
        // already appears among its part ancestors. If P1 lists P1 as its own child, that child
        // becomes a leaf and the walk does not run forever.
        const bool expand = !m_currentEntry.m_code.IsEmpty() &&
                            !(m_currentEntry.m_cursor != workNode.m_item &&
                              IsOnOwnPath(m_currentEntry.m_cursor, m_currentEntry.m_code));
        const auto found =
            expand ? rowsByUpCode.find(projects::GroupKey(m_currentEntry.m_code)) : rowsByUpCode.end();
        if (found != rowsByUpCode.end())
            for (const int i : found->second) {
                m_arrChildCode.Add(m_arrPartCode[i]);
                m_arrChildName.Add(m_arrPartName[i]);
            }
        const int count = static_cast<int>(m_arrChildCode.GetSize());
        // For a leaf, or an entry that is not expanded, the next waiting entry is taken from the
        // stack.
        if (count == 0) {
            m_currentEntry = PopPart();
            continue;
        }
        // All children are added at once: all but the last wait on the stack, and the last is
        // expanded next. With C1, C2, C3 the order is C3, then C2, then C1, each with its whole
        // subtree.
        for (int i = 0; i < count; ++i) {
            CTreeCursor child =
                AddNode(m_currentEntry.m_cursor, NodeText(m_arrChildName[i], m_arrChildCode[i]),
                        kGroupFilePartImage, kGroupFilePartKind, m_arrChildCode[i], m_arrChildName[i]);
            const CTreeStackItem entry{child, m_arrChildCode[i], m_arrChildName[i], 0};
            if (i + 1 < count)
                m_partStack->Push(entry);
            else
                m_currentEntry = entry;
        }
    }
}

// Returns the B kind when the code has a title row in VqkorvelAll_title or child rows in
// VqkorvelAll_detail. Otherwise it returns the U kind for the same test on the VqkorvelTeam
// tables, and otherwise the plain part kind, using up to four count queries per code.
CString CTeamGroupFileManageDlg::ClassifyPart(const CString& code) {
    const CString quoted = SqlQuote(code);
    CString a, b;
    a.Format("SELECT count(*) FROM VqkorvelAll_title WHERE TCode='%s'", quoted);
    b.Format("SELECT count(*) FROM VqkorvelAll_detail WHERE UpCode='%s'", quoted);
    if (theApp.GetSqlInt(a) + theApp.GetSqlInt(b) >= 1)
        return kBPartKind;
    a.Format("SELECT count(*) FROM VqkorvelTeam_title WHERE TCode='%s'", quoted);
    b.Format("SELECT count(*) FROM VqkorvelTeam_detail WHERE UpCode='%s'", quoted);
    if (theApp.GetSqlInt(a) + theApp.GetSqlInt(b) >= 1)
        return kUPartKind;
    return kGroupFilePartKind;
}

// One level below a part: from the archive structure, else the collaborative-design structure,
// else the work parts.
void CTeamGroupFileManageDlg::LoadPartChildren(CTreeCursor node, const CString& code) {
    const CString quoted = SqlQuote(code);
    CString sql;
    CString kind;
    sql.Format("SELECT count(*) FROM VqkorvelAll_detail WHERE UpCode='%s'", quoted);
    // The source is the first detail table that lists the code as a parent. From the two Vqkorvel
    // tables only children that also have a title row are taken, and the TeamWorkPartTree query is
    // not filtered by WorkID.
    if (theApp.GetSqlInt(sql) > 0) {
        sql.Format("SELECT DCode, DName FROM VqkorvelAll_detail WHERE UpCode='%s' AND DCode IN (SELECT TCode FROM "
                   "VqkorvelAll_title) ORDER BY DCode",
                   quoted);
        kind = kBPartKind;
    } else {
        sql.Format("SELECT count(*) FROM VqkorvelTeam_detail WHERE UpCode='%s'", quoted);
        if (theApp.GetSqlInt(sql) > 0) {
            sql.Format("SELECT DCode, DName FROM VqkorvelTeam_detail WHERE UpCode='%s' AND DCode IN (SELECT TCode "
                       "FROM VqkorvelTeam_title) ORDER BY DCode",
                       quoted);
            kind = kUPartKind;
        } else {
            sql.Format("SELECT DCode, DName FROM TeamWorkPartTree WHERE UpCode='%s' ORDER BY DCode", quoted);
            kind = kGroupFilePartKind;
        }
    }
    CStringArray codes, names;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            codes.Add(VariantToString(rs->GetCollect(0L)));
            names.Add(VariantToString(rs->GetCollect(1L)));
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        return;
    }
    // Rows with an empty code get no node.
    for (int i = 0; i < codes.GetSize(); ++i) {
        if (codes[i].IsEmpty())
            continue;
        // While kind is not the B kind, the child is classified by ClassifyPart, and the result
        // stays in kind for the children that follow.
        if (kind != kBPartKind)
            kind = ClassifyPart(codes[i]);
        AddNode(node, NodeText(names[i], codes[i]), PartImage(kind), kind, codes[i], names[i]);
    }
}

// --- Selection and the document list ----------------------------------------------------------------

void CTeamGroupFileManageDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) {
    *result = 0;
    // m_bBusy is set while the tree is built or a part's children are loaded.
    if (m_bBusy)
        return;
    m_selectedNode = m_tree.GetSelectedItem();
    TreeItemData* record = NodeRecord(m_selectedNode);
    if (!record) {
        AfxMessageBox("不能读取选中内容的属性信息...");
        return;
    }
    // A part shows only the documents recorded for its code; any other node shows those of every
    // task code in its branch.
    if (IsPartKind(record->kind)) {
        m_nPartMode = 1;
        m_strPartCode = record->code;
        // Children are read only on the first selection; a part that has none is read again each
        // time it is selected.
        if (!m_tree.ItemHasChildren(m_selectedNode)) {
            CWaitCursor wait;
            // Inserting and expanding may raise selection notifications, which m_bBusy keeps out.
            m_bBusy = 1;
            LoadPartChildren(m_selectedNode, record->code);
            const int image = m_selectedNode.GetImage();
            // Only a plain part that gained children switches to the loaded image pair; the B and
            // U images stay as they are.
            if (m_tree.ItemHasChildren(m_selectedNode) &&
                (image == kGroupFilePartImage || image == kGroupFilePartImage + 1))
                m_tree.SetItemImage(m_selectedNode, kLoadedPartImage, kLoadedPartImage + 1);
            m_tree.Expand(m_selectedNode, TVE_EXPAND);
            m_bBusy = 0;
        }
    } else {
        m_nPartMode = 0;
        m_arrSelectedCodes.RemoveAll();
        CollectBranchCodes(m_selectedNode);
    }
    ListWorkDocuments();
}

// The codes of the node and of every project-task and work node below it, depth first.
void CTeamGroupFileManageDlg::CollectBranchCodes(CTreeCursor node) {
    // Uses an explicit stack instead of recursion. Children are pushed in reverse, so the first
    // child comes off first and the codes follow the tree's order. Part nodes are visited but add
    // nothing.
    std::vector<CTreeCursor> pending{node};
    while (!pending.empty()) {
        CTreeCursor current = pending.back();
        pending.pop_back();
        const TreeItemData* record = NodeRecord(current);
        if (record && !record->code.IsEmpty() &&
            (record->kind == kGroupFileProjectTaskKind || record->kind == kTaskKind ||
             record->kind == kTaskVKind))
            m_arrSelectedCodes.Add(record->code);
        std::vector<CTreeCursor> children;
        for (CTreeCursor child = current.GetChild(); child.m_item; child = child.GetNext())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// The list's item data points at these records, so the list must be emptied right after this, as
// ListWorkDocuments does.
void CTeamGroupFileManageDlg::ClearRows() {
    for (void* record : m_rowRecords)
        delete static_cast<DocFileItem*>(record);
    m_rowRecords.RemoveAll();
}

void CTeamGroupFileManageDlg::ListWorkDocuments() {
    ClearRows();
    // No row is current until the list reports one, so the commands do nothing in the meantime.
    m_nCurrentRow = -1;
    m_list.DeleteAllItems();
    CString condition;
    // In part mode the condition compares PartCode. Otherwise it is the list for IN, so codes T1
    // and W1 give "'T1', 'W1'".
    if (m_nPartMode) {
        condition.Format("A.PartCode='%s'", SqlQuote(m_strPartCode));
    } else {
        for (int i = 0; i < m_arrSelectedCodes.GetSize(); ++i) {
            CString code;
            code.Format(i == 0 ? "'%s'" : ", '%s'", SqlQuote(m_arrSelectedCodes[i]));
            condition += code;
        }
    }
    // Only task mode can come out empty, for a branch with no task code such as the placeholder
    // root.
    if (condition.IsEmpty()) {
        AfxMessageBox("无法获取下级工作组任务信息...");
        return;
    }
    CString sql;
    sql.Format(m_nPartMode ? "SELECT A.WorkID, A.FileID, A.FilePrompt, A.FileName, A.FileSize, A.FileType, A.State, "
                             "A.SaveDate, A.PartCode, B.Manager FROM TeamWorkResult A, TeamWorkManage B WHERE "
                             "A.WorkID=B.WorkID AND %s ORDER BY A.FileID"
                           : "SELECT A.WorkID, A.FileID, A.FilePrompt, A.FileName, A.FileSize, A.FileType, A.State, "
                             "A.SaveDate, A.PartCode, B.Manager FROM TeamWorkResult A, TeamWorkManage B WHERE "
                             "A.WorkID=B.WorkID AND A.WorkID IN (%s) ORDER BY A.FileID",
               condition);
    // The progress window is shown at 2 of 10 while the query runs and set to 10 before it is
    // destroyed; the unique_ptr deletes the object when the function returns.
    auto progress = std::make_unique<CProgressDlg>(this);
    progress->Create(CProgressDlg::IDD, this);
    progress->CenterWindow();
    progress->ShowWindow(SW_SHOW);
    progress->m_progress.SetRange(0, 10);
    progress->m_progress.SetPos(2);
    progress->SetText("正在显示设计工作文档......");
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            // Ten values in SELECT order: WorkID, FileID, FilePrompt, FileName, FileSize,
            // FileType, State, SaveDate, PartCode, Manager.
            CString values[10];
            for (long c = 0; c < 10; ++c)
                values[c] = VariantToString(rs->GetCollect(c));
            // FileID becomes the key by which the property and audit commands find the document;
            // the file name is kept for browsing and for the row's icon.
            auto* record = new DocFileItem;
            record->m_strKey = values[1];
            record->m_strDescription = values[2];
            record->m_strFile = values[3];
            record->m_strFileSize = values[4];
            record->m_strFileType = values[5];
            record->m_strSaveDate = values[7];
            m_rowRecords.Add(record);
            // Rows are appended, and column 0 shows the 1-based row number.
            const int row = m_list.GetItemCount();
            CString number;
            number.Format("%d", row + 1);
            m_list.InsertItem(row, number, CSysImageList::GetIconIndex(record->m_strFile));
            m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
            // Fills columns 1 to 8 in the order of kGroupFileColumns; FileID and FileName are held
            // in the record but not shown.
            const CString texts[] = {values[0], values[2], values[4], values[5],
                                     values[6], values[7], values[8], values[9]};
            int column = 1;
            for (const CString& text : texts)
                m_list.SetItemText(row, column++, text);
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    progress->m_progress.SetPos(10);
    progress->DestroyWindow();
}

// Every item change, whether a selection change or any other, makes that item current;
// CurrentRecord rejects an index outside the list, such as -1.
void CTeamGroupFileManageDlg::OnListItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* notice = reinterpret_cast<const NMLISTVIEW*>(header);
    if (notice->iItem != m_nCurrentRow)
        m_nCurrentRow = notice->iItem;
}

// Returns null without a message when no row is current, and null with a message when the row has
// no record.
DocFileItem* CTeamGroupFileManageDlg::CurrentRecord() {
    if (m_nCurrentRow < 0 || m_nCurrentRow >= m_list.GetItemCount())
        return nullptr;
    auto* record = reinterpret_cast<DocFileItem*>(m_list.GetItemData(m_nCurrentRow));
    if (!record)
        AfxMessageBox(kGroupFileNoRecord);
    return record;
}

// --- Commands on the current row -----------------------------------------------------------------

void CTeamGroupFileManageDlg::OnBrowse() {
    // The text in the name column (FilePrompt) is passed along with the record, the path of
    // m_copies and the database type.
    DocFileItem* record = CurrentRecord();
    if (!record)
        return;
    CWaitCursor wait;
    BrowseWorkDocument(m_copies.Path(), *record, m_list.GetItemText(m_nCurrentRow, kNameColumn),
                       m_nDatabaseType);
}

void CTeamGroupFileManageDlg::OnListDblClk(NMHDR*, LRESULT* result) {
    *result = 0;
    OnBrowse();
}

void CTeamGroupFileManageDlg::OnProperties() {
    DocFileItem* record = CurrentRecord();
    if (!record)
        return;
    // The property dialog is given only the FileID.
    CWorkDocPropertyDlg dlg(nullptr);
    dlg.FileID = record->m_strKey;
    dlg.DoModal();
}

void CTeamGroupFileManageDlg::OnAuditFlow() {
    DocFileItem* record = CurrentRecord();
    if (!record)
        return;
    CWorkDocAuditInfo info;
    // Nothing opens when no audit information is read for the document.
    if (!info.ReadDocAuditInfo(record->m_strKey))
        return;
    vq::TaskAuditFlowRequest flow;
    flow.auditMode = info.AuditingType;
    flow.readOnly = 1;
    flow.writeToTask = 0;
    flow.auditModel = info.AuditingModel;
    flow.auditorName = info.AuditorName;
    flow.submitMode = 0;
    vq::OpenTaskAuditFlow(flow);
}

void CTeamGroupFileManageDlg::OnAuditResult() {
    DocFileItem* record = CurrentRecord();
    if (!record)
        return;
    // Shows the audit result by FileID and file name.
    vq::ShowAuditResult(record->m_strKey, record->m_strFile);
}

// Returning 1 marks the click as handled. The cursor position is taken in screen coordinates for
// the menu and converted to client coordinates for the hit test.
void CTeamGroupFileManageDlg::OnTreeRClick(NMHDR*, LRESULT* result) {
    *result = 1;
    GetCursorPos(&m_clickPoint);
    CPoint point = m_clickPoint;
    m_tree.ScreenToClient(&point);
    point.y -= 2;
    CTreeCursor hit = m_tree.HitTest(point);
    if (!hit.m_item)
        return;
    // Selecting the hit node runs OnTreeSelChanged, so its documents are listed before the menu
    // opens.
    m_selectedNode = hit;
    m_tree.SelectItem(hit);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kExpandCommand, "展开(&E)");
    // With TPM_RETURNCMD the chosen id is returned instead of sent as a command, and 0 is returned
    // when the menu is dismissed.
    if (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, m_clickPoint.x, m_clickPoint.y, this) !=
        kExpandCommand)
        return;
    CWaitCursor wait;
    projects::ExpandSubtree(m_tree, hit);
    m_tree.EnsureVisible(hit);
}

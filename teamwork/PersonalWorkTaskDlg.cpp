/*
 * Shows a dialog tree of the projects, tasks and team works tied to the logged-in user, and
 * returns the item the user picks. OnInitDialog fills the tree in one of two ways: by the projects
 * the user manages, or by the tasks in which the user manages a work. It then selects the node
 * whose id matches m_strWorkID, if one was found. The fills share member arrays, so
 * LoadProjectWorks must run for a project before AddWorks reads that project's works. Each node's
 * text is "name [id]" and its item data is a NodeKind, and UpdateChoice reads both back to set the
 * chosen ids and enable OK.
 */
#include "teamwork/PersonalWorkTaskDlg.h"

#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/DataExchange.h"
#include "projects/ProjectTaskTree.h"

#include <vector>

namespace {

// Control ids of the template. The message map and DoDataExchange refer to controls by these ids.
constexpr int kPersonalTreeId = 1009;
constexpr int kPersonalFindEditId = 1001;
constexpr int kPersonalFindButtonId = 1002;
constexpr int kPersonalExpandButtonId = 1003;

// The tree fills the dialog. The find edit, its two buttons and OK/Cancel are laid out in rows
// beside their neighbours.
const vq::DialogTemplate kPersonalWorkTaskTemplate{
    "浏览个人工作任务",
    {vq::Tree(kPersonalTreeId, vq::kFill), vq::Label("任务:"), vq::EditBox(kPersonalFindEditId, vq::kBeside),
     vq::PushButton(kPersonalFindButtonId, "定位", vq::kBeside),
     vq::PushButton(kPersonalExpandButtonId, "展开", vq::kBeside), vq::DefPushButton(IDOK, "确定"),
     vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};
const vq::TemplateListing kPersonalWorkTaskTemplateListing(kPersonalWorkTaskTemplate);

// A row filed directly under this path is a top project. Its deeper tasks carry paths such as
// "Name\Sub\".
constexpr const char* kPersonalTopPath = "项目管理";
// Rows filed here are treated as top projects of their own by FillManagedProjects.
constexpr const char* kPersonalChangePath = "更改任务管理";

// Item data of the nodes.
enum NodeKind : DWORD_PTR { kRootNode = 0, kProjectNode = 1, kTaskNode = 2, kWorkNode = 3 };

// Linear, case-insensitive membership test used to keep names and numbers unique. An empty list
// gives false.
bool ContainsNoCase(const CStringArray& list, const CString& text) {
    for (int i = 0; i < list.GetSize(); ++i) {
        if (list[i].CompareNoCase(text) == 0)
            return true;
    }
    return false;
}

} // namespace

// Tree selection changes and double-clicks go to the choice logic, and the two buttons go to find
// and expand.
BEGIN_MESSAGE_MAP(CPersonalWorkTaskDlg, CDialog)
    ON_NOTIFY(TVN_SELCHANGED, kPersonalTreeId, &CPersonalWorkTaskDlg::OnSelChanged)
    ON_NOTIFY(NM_DBLCLK, kPersonalTreeId, &CPersonalWorkTaskDlg::OnTreeDblClk)
    ON_BN_CLICKED(kPersonalFindButtonId, &CPersonalWorkTaskDlg::OnFind)
    ON_BN_CLICKED(kPersonalExpandButtonId, &CPersonalWorkTaskDlg::OnExpand)
END_MESSAGE_MAP()

CPersonalWorkTaskDlg::CPersonalWorkTaskDlg(CWnd* parent)
    : CDialog(kPersonalWorkTaskTemplate, parent), m_stack(std::make_unique<CTreeStack>()) {}

// Binds the tree control and the find edit's text. OnFind calls UpdateData(TRUE) to read the edit
// before searching.
void CPersonalWorkTaskDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kPersonalTreeId, m_tree);
    DDX_Text(pDX, kPersonalFindEditId, m_strFindText);
}

// Connection settings are copied from the application, so every query in this dialog uses the PDM
// connection.
BOOL CPersonalWorkTaskDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pConnection = theApp.m_pConnPDM;
    m_nDatabaseType = theApp.m_nDatabaseType;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_strLoginUser = theApp.m_strLoginUser;
    m_images.Create(130, 16, 1, RGB(255, 0, 255));
    m_images.SetBkColor(GetSysColor(COLOR_WINDOW));
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);

    {
        CWaitCursor wait;
        // Reset before filling; LocateIfWanted sets it when a node's id matches m_strWorkID.
        m_bLocated = false;
        if (m_nTreeMode == 1)
            FillManagedProjects();
        else
            FillManagedWorkTasks();
    }
    // The root is always expanded. The located node, if any, is expanded as well and becomes the
    // selection; otherwise the root is selected, which UpdateChoice treats as no valid choice.
    m_tree.Expand(m_rootNode, TVE_EXPAND);
    CTreeCursor target = m_bLocated ? m_currentNode : m_rootNode;
    if (m_bLocated)
        m_tree.Expand(target, TVE_EXPAND);
    m_tree.SelectItem(target);
    m_tree.EnsureVisible(target);
    m_currentNode = target;
    // Note that UpdateChoice clears m_strWorkID, so the preselection id is used up here and then
    // reflects the user's pick.
    UpdateChoice();
    return TRUE;
}

// Node text is "name [id]", e.g. "Pump [P-01]". UpdateChoice parses the id back out of this text,
// so the format must not change on one side only.
CTreeCursor CPersonalWorkTaskDlg::AddNode(CTreeCursor parent, const CString& name, const CString& id,
                                          int image, DWORD_PTR data) {
    CString text;
    text.Format("%s [%s]", name, id);
    CTreeCursor node = m_tree.InsertItem(parent, text, image);
    m_tree.SetItemData(node, data);
    return node;
}

// Compares without case and does nothing when m_strWorkID is empty. If several nodes match, the
// last one added wins.
void CPersonalWorkTaskDlg::LocateIfWanted(const CString& id, CTreeCursor node) {
    if (!m_strWorkID.IsEmpty() && id.CompareNoCase(m_strWorkID) == 0) {
        m_currentNode = node;
        m_bLocated = true;
    }
}

// A row filed directly in the top path is its own top project. Otherwise the first path component
// names it, e.g. "Alpha\Design\" gives "Alpha". A path without a backslash gives an empty string.
CString CPersonalWorkTaskDlg::GetTopProjectName(const CString& name, const CString& path) {
    if (path.CompareNoCase(kPersonalTopPath) == 0)
        return name;
    int slash = path.Find('\\');
    return slash >= 0 ? path.Left(slash) : CString();
}

// Clears the tree and the project arrays that CollectChildren later scans, so both must stay in
// step with this query.
void CPersonalWorkTaskDlg::FillManagedProjects() {
    m_tree.DeleteAllItems();
    m_rootNode = m_tree.InsertItem(CTreeCursor(), "所有工作任务...", 0);
    m_tree.SetItemData(m_rootNode, kRootNode);
    m_arrProjectNo.RemoveAll();
    m_arrProjectName.RemoveAll();
    m_arrProjectPath.RemoveAll();
    m_arrTaskType.RemoveAll();

    CString sql;
    // Database type 2 compares the trimmed column, and the login user is quoted before it is put
    // into the text.
    sql.Format(
        "SELECT ProjectNo, ProjectName, ProjectPath, PreendedTime, WorkState, TaskType FROM ProjectManage "
        "WHERE %s='%s' ORDER BY ProjectNo",
        m_nDatabaseType == 2 ? "rtrim(ProjectManager)" : "ProjectManager", SqlQuote(m_strLoginUser));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            CString no = VariantToString(rs->GetCollect(0L));
            CString name = VariantToString(rs->GetCollect(1L));
            // Rows lacking a number or a name are dropped, so the four arrays stay index-aligned
            // over the kept rows only.
            if (!no.IsEmpty() && !name.IsEmpty()) {
                m_arrProjectNo.Add(no);
                m_arrProjectName.Add(name);
                m_arrProjectPath.Add(VariantToString(rs->GetCollect(2L)));
                m_arrTaskType.Add(VariantToString(rs->GetCollect(5L)));
            }
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        // On a query error the arrays keep the rows read so far, and the tree is still built from
        // them.
        theApp.ReportSqlError(e, sql);
    }

    // The top projects of the kept rows, each once, in the order first met.
    CStringArray topNames, topNumbers;
    for (int i = 0; i < m_arrProjectNo.GetSize(); ++i) {
        const CString& path = m_arrProjectPath[i];
        CString name, number;
        // Rows in the top or change path are their own top projects. Deeper rows name their top
        // project by path and look its number up, e.g. path "Alpha\Design\" looks up "Alpha" under
        // the top path.
        if (path.CompareNoCase(kPersonalTopPath) == 0 || path.CompareNoCase(kPersonalChangePath) == 0) {
            name = m_arrProjectName[i];
            number = m_arrProjectNo[i];
        } else {
            name = GetTopProjectName(m_arrProjectName[i], path);
            number = FindTaskByNameAndPath(name, kPersonalTopPath);
        }
        // A top name met twice is kept once, with the number from its first row.
        if (name.IsEmpty() || number.IsEmpty() || ContainsNoCase(topNames, name))
            continue;
        topNames.Add(name);
        topNumbers.Add(number);
    }
    // For each top project: LoadProjectWorks loads its works before BuildTaskTree and AddWorks
    // read them. Works directly under the project number are added after its task subtree.
    for (int i = 0; i < topNames.GetSize(); ++i) {
        CTreeCursor node = AddNode(m_rootNode, topNames[i], topNumbers[i], 2, kProjectNode);
        LocateIfWanted(topNumbers[i], node);
        LoadProjectWorks(topNumbers[i]);
        BuildTaskTree(topNames[i], node);
        AddWorks(topNumbers[i], node);
    }
}

// Returns the number of the first row with this exact path and name, or empty on no match or
// error. As a side result it leaves that row's TaskType in m_strFoundType, which CollectChildren
// reads right after the call.
CString CPersonalWorkTaskDlg::FindTaskByNameAndPath(const CString& name, const CString& path) {
    m_strFoundType.Empty();
    CString sql;
    if (m_nDatabaseType == 2)
        sql.Format("SELECT ProjectNo, PreendedTime, WorkState, TaskType FROM ProjectManage WHERE "
                   "rtrim(ProjectPath)='%s' "
                   "AND rtrim(ProjectName)='%s'",
                   SqlQuote(path), SqlQuote(name));
    else
        sql.Format("SELECT ProjectNo, PreendedTime, WorkState, TaskType FROM ProjectManage WHERE "
                   "ProjectPath='%s' AND "
                   "ProjectName='%s'",
                   SqlQuote(path), SqlQuote(name));
    CString number;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            number = VariantToString(rs->GetCollect(0L));
            m_strFoundType = VariantToString(rs->GetCollect(3L));
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
    return number;
}

// Fills the m_arrChild* arrays with the direct children of path, drawn from the rows kept by
// FillManagedProjects. A row filed exactly at path is a child itself. A deeper row contributes the
// path component just below path, looked up by name. Duplicate numbers are dropped.
void CPersonalWorkTaskDlg::CollectChildren(const CString& path) {
    m_arrChildNo.RemoveAll();
    m_arrChildName.RemoveAll();
    m_arrChildType.RemoveAll();
    for (int i = 0; i < m_arrProjectNo.GetSize(); ++i) {
        const CString& rowPath = m_arrProjectPath[i];
        // Top-path rows are the projects themselves, not children of any task path.
        if (rowPath.CompareNoCase(kPersonalTopPath) == 0)
            continue;
        CString number, name, type;
        if (rowPath.CompareNoCase(path) == 0) {
            number = m_arrProjectNo[i];
            name = m_arrProjectName[i];
            type = m_arrTaskType[i];
        } else if (rowPath.GetLength() > path.GetLength() &&
                   rowPath.Left(path.GetLength()).CompareNoCase(path) == 0) {
            // A row deeper down: the component right below the path is a direct child.
            CString rest = rowPath.Mid(path.GetLength());
            // E.g. path "Alpha\" and row path "Alpha\Design\Parts\" give rest "Design\Parts\" and
            // the child name "Design".
            int slash = rest.Find('\\');
            name = slash >= 0 ? rest.Left(slash) : rest;
            if (name.IsEmpty())
                continue;
            // The child's number and type come from the database, since the row itself sits
            // deeper. A failed lookup gives an empty number and the child is skipped below.
            number = FindTaskByNameAndPath(name, path);
            type = m_strFoundType;
        } else {
            continue;
        }
        if (number.IsEmpty() || ContainsNoCase(m_arrChildNo, number))
            continue;
        m_arrChildNo.Add(number);
        m_arrChildName.Add(name);
        m_arrChildType.Add(type);
    }
}

// Depth-first walk without recursion. It adds all children of the current path, descends into the
// last child, and pushes the others with their own paths. When a path has no children it pops the
// next pending one; an empty stack ends the walk.
void CPersonalWorkTaskDlg::BuildTaskTree(const CString& projectName, CTreeCursor projectNode) {
    CString path = projectName + "\\";
    CTreeCursor current = projectNode;
    m_stack->Init();
    while (!path.IsEmpty()) {
        CollectChildren(path);
        // Copies: the walk below collects children again.
        CStringArray numbers, names, types;
        numbers.Copy(m_arrChildNo);
        names.Copy(m_arrChildName);
        types.Copy(m_arrChildType);
        // E.g. "Alpha\" with children B and C adds both, pushes (B, "Alpha\B\") and descends to
        // "Alpha\C\". When that has no children, B is popped and walked.
        int count = static_cast<int>(numbers.GetSize());
        if (count == 0) {
            if (m_stack->IsEmpty()) {
                path.Empty();
            } else {
                CTreeStackItem top = m_stack->GetTop();
                m_stack->Drop();
                current = top.m_cursor;
                path = top.m_code;
            }
            continue;
        }
        std::vector<CTreeCursor> nodes;
        for (int i = 0; i < count; ++i) {
            // Tasks of type "T" get image 6 and all other tasks image 4. Each task's works are
            // hung under it from the arrays LoadProjectWorks filled.
            CTreeCursor node = AddNode(current, names[i], numbers[i], types[i] == "T" ? 6 : 4, kTaskNode);
            LocateIfWanted(numbers[i], node);
            AddWorks(numbers[i], node);
            nodes.push_back(node);
        }
        for (int i = 0; i < count - 1; ++i)
            m_stack->Push(nodes[i], path + names[i] + "\\", names[i], 0);
        current = nodes[count - 1];
        path = path + names[count - 1] + "\\";
    }
}

// Loads the works of the project and of every task whose number begins with the project number and
// a hyphen. The result is ordered by parent id so that each parent's works form one run, which
// AddWorks and HasOwnWorkBelow rely on.
void CPersonalWorkTaskDlg::LoadProjectWorks(const CString& projectNo) {
    m_arrUpWorkID.RemoveAll();
    m_arrWorkID.RemoveAll();
    m_arrWorkName.RemoveAll();
    m_arrWorkState.RemoveAll();
    m_arrWorkType.RemoveAll();
    m_arrWorkManager.RemoveAll();
    CString sql;
    sql.Format(
        "SELECT UpWorkID, WorkID, WorkName, WorkState, WorkType, Manager FROM TeamWorkManage WHERE TaskNo IN "
        "(SELECT ProjectNo FROM ProjectManage WHERE ProjectNo LIKE '%s-%%'%s OR ProjectNo='%s') ORDER BY "
        "UpWorkID, WorkID",
        SqlLikeLiteral(projectNo), kSqlLikeEscape, SqlQuote(projectNo));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            m_arrUpWorkID.Add(VariantToString(rs->GetCollect(0L)));
            m_arrWorkID.Add(VariantToString(rs->GetCollect(1L)));
            m_arrWorkName.Add(VariantToString(rs->GetCollect(2L)));
            m_arrWorkState.Add(VariantToString(rs->GetCollect(3L)));
            m_arrWorkType.Add(VariantToString(rs->GetCollect(4L)));
            m_arrWorkManager.Add(VariantToString(rs->GetCollect(5L)));
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        // On error the arrays hold what was read so far, and later AddWorks calls simply find
        // fewer works.
        ReportComError(e);
    }
}

// Adds the works whose parent is parentId, recursing into each added work. Works of type "W"
// appear only when the user manages them; other types also appear when an own "W" work lies
// anywhere beneath them. Nothing is added when works are hidden.
void CPersonalWorkTaskDlg::AddWorks(const CString& parentId, CTreeCursor parentNode) {
    if (!m_bShowWorks)
        return;
    bool inRun = false;
    for (int i = 0; i < m_arrWorkID.GetSize(); ++i) {
        // Rows are sorted by parent id, so the scan stops at the first non-matching row after the
        // run.
        if (m_arrUpWorkID[i].CompareNoCase(parentId) != 0) {
            if (inRun)
                break;
            continue;
        }
        inRun = true;
        const CString id = m_arrWorkID[i];
        bool own = m_arrWorkManager[i].CompareNoCase(m_strLoginUser) == 0;
        bool shown = m_arrWorkType[i] == "W" ? own : (own || HasOwnWorkBelow(id));
        if (!shown)
            continue;
        bool real = m_arrWorkType[i] == "W";
        CTreeCursor node =
            AddNode(parentNode, m_arrWorkName[i], id, real ? 10 : 8, real ? kWorkNode : kTaskNode);
        LocateIfWanted(id, node);
        AddWorks(id, node);
    }
}

// True if some work of type "W" managed by the user lies anywhere below workId. It searches the
// run of workId's direct children and recurses into each child.
bool CPersonalWorkTaskDlg::HasOwnWorkBelow(const CString& workId) const {
    bool inRun = false;
    for (int i = 0; i < m_arrWorkID.GetSize(); ++i) {
        if (m_arrUpWorkID[i].CompareNoCase(workId) != 0) {
            if (inRun)
                break;
            continue;
        }
        inRun = true;
        // A work that names itself as its parent would never end the search.
        if (m_arrWorkID[i].CompareNoCase(workId) == 0)
            continue;
        if (m_arrWorkType[i] == "W" && m_arrWorkManager[i].CompareNoCase(m_strLoginUser) == 0)
            return true;
        if (HasOwnWorkBelow(m_arrWorkID[i]))
            return true;
    }
    return false;
}

// Builds the tree from the tasks whose number appears as TaskNo of a work the user manages. Rows
// are grouped under their top project, and each group's works are loaded once, by that project's
// number.
void CPersonalWorkTaskDlg::FillManagedWorkTasks() {
    m_tree.DeleteAllItems();
    m_rootNode = m_tree.InsertItem(CTreeCursor(), "所有工作任务...", 0);
    m_tree.SetItemData(m_rootNode, kRootNode);

    CString sql;
    if (m_nDatabaseType == 2)
        sql.Format("SELECT ProjectNo, ProjectName, ProjectPath, TaskType FROM ProjectManage WHERE "
                   "rtrim(ProjectNo) IN "
                   "(SELECT rtrim(TaskNo) FROM TeamWorkManage WHERE Manager='%s') ORDER BY ProjectNo",
                   SqlQuote(m_strLoginUser));
    else
        sql.Format("SELECT ProjectNo, ProjectName, ProjectPath, TaskType FROM ProjectManage WHERE ProjectNo "
                   "IN (SELECT "
                   "TaskNo FROM TeamWorkManage WHERE Manager='%s') ORDER BY ProjectNo",
                   SqlQuote(m_strLoginUser));
    CStringArray numbers, names, paths, types;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            numbers.Add(VariantToString(rs->GetCollect(0L)));
            names.Add(VariantToString(rs->GetCollect(1L)));
            paths.Add(VariantToString(rs->GetCollect(2L)));
            types.Add(VariantToString(rs->GetCollect(3L)));
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }

    // A row filed directly in a system folder (such as "更改任务管理") is its own top project.
    auto topNameOf = [&](int i) {
        const CString& path = paths[i];
        if (path.Find('\\') < 0 && path.CompareNoCase(kPersonalTopPath) != 0)
            return names[i];
        return GetTopProjectName(names[i], path);
    };
    CStringArray topNames;
    for (int i = 0; i < numbers.GetSize(); ++i) {
        CString top = topNameOf(i);
        if (!top.IsEmpty() && !ContainsNoCase(topNames, top))
            topNames.Add(top);
    }
    for (int t = 0; t < topNames.GetSize(); ++t) {
        const CString& top = topNames[t];
        CString query;
        // The top project's number comes from the database by name. It is overridden below by a
        // system-folder row's own number, since such a row has no entry under the top path.
        query.Format("SELECT ProjectNo FROM ProjectManage WHERE ProjectName='%s' AND ProjectPath='项目管理'",
                     SqlQuote(top));
        CString topNumber = theApp.GetSqlString(query);
        bool systemFolderRow = false;
        for (int i = 0; i < numbers.GetSize(); ++i) {
            if (topNameOf(i).CompareNoCase(top) == 0 && paths[i].Find('\\') < 0 &&
                paths[i].CompareNoCase(kPersonalTopPath) != 0) {
                topNumber = numbers[i];
                systemFolderRow = true;
            }
        }
        // Loading by the top number also takes in the works of tasks numbered with its prefix, so
        // the AddWorks calls below find them.
        LoadProjectWorks(topNumber);
        CTreeCursor projectNode = AddNode(m_rootNode, top, topNumber, 2, kProjectNode);
        for (int i = 0; i < numbers.GetSize(); ++i) {
            if (topNameOf(i).CompareNoCase(top) != 0)
                continue;
            // Rows of type "S" and rows of a system-folder group hang their works straight under
            // the project node. Other rows get a task node first, imaged 6 for "T" and 4
            // otherwise.
            if (types[i] == "S" || systemFolderRow) {
                AddWorks(numbers[i], projectNode);
            } else {
                CTreeCursor taskNode =
                    AddNode(projectNode, names[i], numbers[i], types[i] == "T" ? 6 : 4, kTaskNode);
                AddWorks(numbers[i], taskNode);
            }
        }
    }
}

// Recomputes the chosen ids from the selected node and enables OK only for a valid choice. It also
// moves m_currentNode to the selection, which OnExpand acts on.
void CPersonalWorkTaskDlg::UpdateChoice() {
    m_strChosenNo.Empty();
    m_strChosenName.Empty();
    m_strWorkID.Empty();
    m_strWorkName.Empty();
    m_bValidChoice = false;
    HTREEITEM item = m_tree.GetSelectedItem();
    m_currentNode = CTreeCursor(item, &m_tree);
    if (item) {
        CString text = m_tree.GetItemText(item);
        // The id lies between the first " [" and the last character. E.g. "Pump [P-01]" gives at =
        // 4 and Mid(6, 4) = "P-01". Text without " [" gives an empty id.
        int at = text.Find(" [");
        CString name = at >= 0 ? text.Left(at) : text;
        CString id = at >= 0 ? text.Mid(at + 2, text.GetLength() - at - 3) : CString();
        DWORD_PTR kind = m_tree.GetItemData(item);
        // A work sets only the work fields. A project or task sets only the chosen fields and is
        // valid unless works are shown and tasks are not selectable. The root node matches neither
        // case and stays invalid.
        if (kind == kWorkNode) {
            m_strWorkName = name;
            m_strWorkID = id;
            m_bValidChoice = true;
        } else if (kind == kProjectNode || kind == kTaskNode) {
            m_strChosenName = name;
            m_strChosenNo = id;
            m_bValidChoice = !(m_bShowWorks && !m_bTasksSelectable);
        }
    }
    // An empty identifier is no choice: it would start nothing for the opener.
    if (m_bValidChoice && m_strWorkID.IsEmpty() && m_strChosenNo.IsEmpty())
        m_bValidChoice = false;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_bValidChoice);
}

// Keeps the choice and the OK button in step with the selection.
void CPersonalWorkTaskDlg::OnSelChanged(NMHDR*, LRESULT* result) {
    UpdateChoice();
    *result = 0;
}

// A double-click on a valid choice ends the dialog like OK; on anything else it does nothing more.
void CPersonalWorkTaskDlg::OnTreeDblClk(NMHDR*, LRESULT* result) {
    if (m_bValidChoice)
        OnOK();
    *result = 0;
}

// Enter or OK with no valid choice leaves the dialog open.
void CPersonalWorkTaskDlg::OnOK() {
    if (!m_bValidChoice)
        return;
    EndDialog(IDOK);
}

// The search starts at the selected node and does nothing when no node is selected.
void CPersonalWorkTaskDlg::OnFind() {
    UpdateData(TRUE);
    HTREEITEM selected = m_tree.GetSelectedItem();
    if (!selected)
        return;
    projects::FindAndShowBelow(m_tree, selected, m_strFindText);
}

// Expands the whole subtree of the node last recorded by UpdateChoice and scrolls it into view.
void CPersonalWorkTaskDlg::OnExpand() {
    HTREEITEM item = m_currentNode;
    if (!item)
        return;
    projects::ExpandSubtree(m_tree, item);
    m_tree.EnsureVisible(item);
}

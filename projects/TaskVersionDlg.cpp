/*
 * Shows the version tree of one project task and the documents stored with the selected version,
 * and can fetch a document over FTP and open it. OnInitDialog reads the task row, then the version
 * path/number pairs, then builds the tree, then reads every document of the task into
 * m_arrDocuments. Selecting a version fills the list with that version's documents and fills
 * m_arrRowFileNames row for row. Selecting a row while the browse box is checked calls
 * OpenDocument. m_bFilling keeps the list's change notifications from acting while rows are filled
 * or cleared, and m_nSelectedRow holds the row last acted on.
 */
#include "projects/TaskVersionDlg.h"

#include "controls/DocViewLauncher.h"
#include "controls/SysImageList.h"
#include "core/ComError.h"
#include "core/DocumentFetch.h"
#include "core/InstallPath.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "parts/RevisionDocumentList.h"
#include "parts/RevisionPaths.h"
#include "platform/base/Folders.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ftp/FtpConnection.h"
#include "platform/ui/DataExchange.h"
#include "projects/TaskFtpFolder.h"

namespace {

using VersionDlg = CTaskVersionDlg;

const vq::DialogTemplate kVersionTemplate{
    "浏览所有版本信息",
    {vq::Label("工作状态"), vq::EditBox(VersionDlg::kWorkStateId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("当前版本", vq::kBeside),
     vq::EditBox(VersionDlg::kCurrentRevId, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::Tree(VersionDlg::kTreeId, vq::kFill), vq::PushButton(VersionDlg::kStoreId, "版本存储"),
     vq::CheckBox(VersionDlg::kBrowseId, "浏览文档", vq::kBeside),
     vq::ReportList(VersionDlg::kListId, vq::kFill, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
     vq::PushButton(IDCANCEL, "退出")},
    CSize(620, 520)};
const vq::TemplateListing kVersionTemplateListing(kVersionTemplate);

// kMagenta is the colour treated as transparent in m_treeImages. The four indices below name
// images in that list.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr int kRootImage = 4;
constexpr int kVersionImage = 0;
constexpr int kCurrentImage = 2;
constexpr int kNoteImage = 6;

} // namespace

BEGIN_MESSAGE_MAP(CTaskVersionDlg, CDialog)
    ON_NOTIFY(TVN_SELCHANGED, kTreeId, &CTaskVersionDlg::OnSelChangedTree)
    ON_NOTIFY(LVN_ITEMCHANGED, kListId, &CTaskVersionDlg::OnItemChangedList)
    ON_BN_CLICKED(kBrowseId, &CTaskVersionDlg::OnBrowseDocument)
END_MESSAGE_MAP()

CTaskVersionDlg::CTaskVersionDlg(CWnd* parent) : CDialog(kVersionTemplate, parent) {
    m_treeStack.Init();
}

CTaskVersionDlg::~CTaskVersionDlg() {
    FreeRecords();
}

// Deletes the records that m_arrDocuments owns and empties it. Calling it again, as the destructor
// does after PostNcDestroy, finds nothing to delete.
void CTaskVersionDlg::FreeRecords() {
    for (CObject* p : m_arrDocuments)
        delete p;
    m_arrDocuments.RemoveAll();
}

void CTaskVersionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kTreeId, m_tree);
    DDX_Control(pDX, kListId, m_list);
    DDX_Text(pDX, kWorkStateId, m_strWorkState);
    DDX_Text(pDX, kCurrentRevId, m_strCurrentRev);
    DDX_Check(pDX, kBrowseId, m_bBrowseDocument);
}

void CTaskVersionDlg::PostNcDestroy() {
    m_arrRevPaths.RemoveAll();
    m_arrRevNumbers.RemoveAll();
    m_arrRowFileNames.RemoveAll();
    FreeRecords();
    CDialog::PostNcDestroy();
}

// ReadTaskRow must run first, because it may set m_strTaskNo, which ReadVersions and ReadDocuments
// filter by. It also sets m_strCurrentRev, which BuildTree uses. The browse box stays disabled
// until FillDocumentList finds rows and an FTP connection.
BOOL CTaskVersionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_pFtpConnection = theApp.m_pFtpConnection;

    m_treeImages.Create(130, 16, 0, kMagenta);
    m_treeImages.SetBkColor(::GetSysColor(COLOR_WINDOW));
    m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);

    ReadTaskRow();
    ReadVersions();
    BuildTree();

    m_list.SetImageList(CSysImageList::GetImageList(FALSE), LVSIL_NORMAL);
    m_list.SetImageList(CSysImageList::GetImageList(TRUE), LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "文档说明", LVCFMT_LEFT, 90);
    m_list.InsertColumn(1, "文档类型", LVCFMT_LEFT, 120);
    m_list.InsertColumn(2, "文件大小", LVCFMT_LEFT, 80);
    m_list.InsertColumn(3, "创建日期", LVCFMT_LEFT, 115);
    m_list.InsertColumn(4, "备注", LVCFMT_LEFT, 80);
    ReadDocuments();

    GetDlgItem(kStoreId)->EnableWindow(FALSE);
    GetDlgItem(kBrowseId)->EnableWindow(FALSE);
    UpdateData(FALSE);
    return TRUE;
}

// Looks the task up by its number when one is given. Otherwise it looks it up by path and name,
// with the fixed path used when m_strProjectPath is empty, and also takes the number from the row.
// With no matching row the fields keep their values.
void CTaskVersionDlg::ReadTaskRow() {
    CString sql;
    const bool byNumber = !m_strTaskNo.IsEmpty();
    if (byNumber) {
        sql.Format("SELECT WorkState, CurrentRev, LatestRev From ProjectManage WHERE ProjectNo='%s'",
                   SqlQuote(m_strTaskNo));
    } else {
        const CString path = m_strProjectPath.IsEmpty() ? CString("项目管理") : m_strProjectPath;
        sql.Format(
            "SELECT ProjectNo, WorkState, CurrentRev, LatestRev From ProjectManage WHERE ProjectPath='%s' "
            "AND ProjectName='%s'",
            SqlQuote(path), SqlQuote(m_strTaskName));
    }
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            // Example: by path and name, columns 0, 1, 2 are ProjectNo, WorkState, CurrentRev. By
            // number they are WorkState, CurrentRev, so the index starts one column later.
            long column = 0;
            if (!byNumber)
                m_strTaskNo = VariantToString(rs->GetCollect(column++));
            m_strWorkState = VariantToString(rs->GetCollect(column++));
            m_strCurrentRev = VariantToString(rs->GetCollect(column));
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

// Top-level versions have an empty RevPath. A version below another has the chain of numbers above
// it, each followed by "\", as in "1\2\". ORDER BY RevPath keeps each path's children together,
// which AddDescendants relies on.
void CTaskVersionDlg::ReadVersions() {
    CString sql;
    sql.Format("SELECT DISTINCT RevPath,RevNumber FROM TaskRevManage WHERE ProjectNo='%s' ORDER BY "
               "RevPath,RevNumber",
               SqlQuote(m_strTaskNo));
    ReadRevisionPaths(m_pConnection, m_nAdoCloseMode, sql, m_arrRevPaths, m_arrRevNumbers);
}

void CTaskVersionDlg::ReadDocuments() {
    CString sql;
    sql.Format(
        "SELECT DocumentType,FileName,FileType,FileBulk,FileDate,FileRemark,RevNumber FROM TaskRevDocuments "
        "WHERE ProjectNo='%s'",
        SqlQuote(m_strTaskNo));
    ReadDocumentItems(m_pConnection, m_nAdoCloseMode, sql, m_arrDocuments);
}

CTreeCursor CTaskVersionDlg::InsertVersion(CTreeCursor parent, const CString& number) {
    // Matches the current revision ignoring case. If several nodes match, m_currentNode keeps the
    // last one inserted.
    const bool current = number.CompareNoCase(m_strCurrentRev) == 0;
    CTreeCursor node = m_tree.InsertItem(parent, number, current ? kCurrentImage : kVersionImage);
    if (current)
        m_currentNode = node;
    return node;
}

void CTaskVersionDlg::BuildTree() {
    m_tree.DeleteAllItems();
    m_rootNode = m_tree.InsertItem(CTreeCursor(), "项目 " + m_strTaskNo + " 的版本信息...", kRootImage);
    CStringArray tops;
    // Only pairs with an empty path become children of the root. When there are none, the root
    // gets a note node instead.
    for (int i = 0; i < m_arrRevPaths.GetSize(); ++i)
        if (m_arrRevPaths[i].IsEmpty())
            tops.Add(m_arrRevNumbers[i]);
    if (tops.GetSize() == 0)
        m_tree.InsertItem(m_rootNode, "该任务还未归过档...", kNoteImage);
    for (int i = 0; i < tops.GetSize(); ++i)
        AddDescendants(InsertVersion(m_rootNode, tops[i]), tops[i]);
    m_tree.Expand(m_rootNode, TVE_EXPAND);
    m_tree.SelectItem(m_rootNode);
    // Cleared after the root is selected, so OnSelChangedTree acts on selections from here on.
    m_bInitialising = 0;
}

// Walks the versions below a top-level version without recursion: the children of a path form
// one run of the ordered pairs; all but the last child wait on the stack, the walk goes on at
// once with the last one.
void CTaskVersionDlg::AddDescendants(CTreeCursor node, const CString& number) {
    m_treeStack.Init();
    CString path = number + "\\";
    for (;;) {
        CStringArray children;
        // Stops at the first pair past the run of this path. Example: pairs ("1\",a), ("1\",b),
        // ("1\b\",c) from path "1\". a is pushed with "1\a\", the walk goes on with "1\b\" and
        // inserts c, finds nothing at "1\b\c\", then pops a, finds nothing and returns.
        for (int i = 0; i < m_arrRevPaths.GetSize(); ++i) {
            if (m_arrRevPaths[i] == path)
                children.Add(m_arrRevNumbers[i]);
            else if (children.GetSize() > 0)
                break;
        }
        if (children.GetSize() == 0) {
            if (m_treeStack.IsEmpty())
                return;
            const CTreeStackItem top = m_treeStack.GetTop();
            m_treeStack.Drop();
            node = top.m_cursor;
            path = top.m_code;
            continue;
        }
        const int count = static_cast<int>(children.GetSize());
        for (int i = 0; i < count - 1; ++i)
            m_treeStack.Push(InsertVersion(node, children[i]), path + children[i] + "\\", "", 0);
        node = InsertVersion(node, children[count - 1]);
        path += children[count - 1] + "\\";
    }
}

void CTaskVersionDlg::OnSelChangedTree(NMHDR*, LRESULT* result) {
    *result = 0;
    // Ignores selections made while the tree is being built.
    if (m_bInitialising)
        return;
    CTreeCursor selected = m_tree.GetSelectedItem();
    if (!selected.m_item)
        return;
    const int image = selected.GetImage();
    // Root and note nodes show no documents. The list is cleared under m_bFilling so that no
    // change notification acts, and the row file names and selection are reset with it.
    if (image == kRootImage || image == kNoteImage) {
        m_strSelectedVersion.Empty();
        m_bFilling = 1;
        m_list.DeleteAllItems();
        m_bFilling = 0;
        m_arrRowFileNames.RemoveAll();
        m_nSelectedRow = -1;
        GetDlgItem(kBrowseId)->EnableWindow(FALSE);
        return;
    }
    // A version node's text is its version number, which FillRevisionDocumentList matches.
    m_strSelectedVersion = selected.GetText();
    FillDocumentList(m_strSelectedVersion);
}

void CTaskVersionDlg::FillDocumentList(const CString& version) {
    CWaitCursor wait;
    // Set while rows are added so their change notifications do not open documents.
    m_bFilling = 1;
    FillRevisionDocumentList(m_list, m_arrDocuments, version, m_arrRowFileNames);
    m_bFilling = 0;
    m_nSelectedRow = -1;
    if (m_list.GetItemCount() == 0) {
        GetDlgItem(kBrowseId)->EnableWindow(FALSE);
        return;
    }
    // Browsing needs the FTP connection, so without one the box stays disabled.
    if (m_pFtpConnection)
        GetDlgItem(kBrowseId)->EnableWindow(TRUE);
    // Selecting row 0 after m_nSelectedRow is reset sends a notification that OnItemChangedList
    // acts on. That row is then opened if the browse box is checked.
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CTaskVersionDlg::OnItemChangedList(NMHDR* header, LRESULT* result) {
    *result = 0;
    if (m_bFilling)
        return;
    const auto* info = reinterpret_cast<const NMLISTVIEW*>(header);
    // Ignores invalid items, a repeat of the row already acted on, and any change that leaves the
    // item unselected.
    if (info->iItem < 0 || info->iItem == m_nSelectedRow || !(info->uNewState & LVIS_SELECTED))
        return;
    m_nSelectedRow = info->iItem;
    if (m_bBrowseDocument)
        OpenDocument();
}

void CTaskVersionDlg::OnBrowseDocument() {
    // Checking the box opens the selected row at once. Unchecking it only stores the new state.
    UpdateData(TRUE);
    if (m_bBrowseDocument)
        OpenDocument();
}

void CTaskVersionDlg::OpenDocument() {
    // The row must have a file name in m_arrRowFileNames, which runs parallel to the list rows.
    if (m_nSelectedRow < 0 || m_nSelectedRow >= m_arrRowFileNames.GetSize() || !m_pFtpConnection)
        return;
    CWaitCursor wait;
    const CString number = StoredFolderName(m_strTaskNo);
    const CString file = m_arrRowFileNames[m_nSelectedRow];
    CString folder;
    // Example: version "2" gives "/Vq/Working/" plus the task's stored folder name plus "/2".
    folder.Format("/Vq/Working/%s/%s", number, m_strSelectedVersion);
    // A task number or version that names no folder of its own below the task's is refused, and
    // said with the stored path it would have taken.
    if (number.IsEmpty() || !vq::StaysBelowFolder(m_strSelectedVersion)) {
        AfxMessageBox("文档下载失败!\n" +
                      FetchFailureText(m_strTaskNo + "/" + m_strSelectedVersion + "/" + file,
                                       vq::FetchFailure::LeavesFolder));
        return;
    }
    if (!SetTaskFtpFolder(m_pFtpConnection, folder))
        return;
    // The file is fetched into m_copies.Path() with INTERNET_FLAG_RELOAD. An empty path ends the
    // call without opening anything, as does a failed SetTaskFtpFolder.
    const CString localPath = FetchRevisionDocument(m_pFtpConnection, m_copies.Path(), file, number,
                                                    m_strSelectedVersion, INTERNET_FLAG_RELOAD);
    if (localPath.IsEmpty())
        return;
    m_strFetchedPath = localPath;
    OpenDocumentFile(localPath);
}

/*
 * Lists database users in a sortable report and returns either one chosen user or, in multi-select
 * mode, the selected users of one chosen group. OnInitDialog reads all groups into the list box
 * and all users into m_users once. After that, FillList rebuilds the rows from m_users for the
 * current group. Each row's item data is a heap CItemText holding its three fields, which
 * CompareUserRows reads when a column is sorted. Every refill, OnDestroy and the destructor free
 * these through FreeItemTexts, and OnOK reads the result from the rows that are selected at that
 * moment.
 */
#include "controls/UserBrowseDlg.h"

#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/ui/DataExchange.h"

namespace {

const vq::DialogTemplate kUserBrowseTemplate{
    "用户浏览",
    {vq::ReportList(1059, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
     vq::ListBox(1060, vq::kBeside), vq::Label("", vq::kNoLayoutFlags, 0, 1252),
     vq::DefPushButton(IDOK, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};

const vq::TemplateRegistration kUserBrowseRegistration(CUserBrowseDlg::IDD, kUserBrowseTemplate);

// The fields of the row records are separated by a character that no text holds.
constexpr char kUserFieldSeparator = '\x1f';
// A user's GroupName may list several groups joined by this text, and GroupTextNames splits it on
// this.
constexpr const char* kJoin = "),(";

// sortData: the column, negated minus one for descending order.
int CompareUserRows(LPARAM a, LPARAM b, LPARAM sortData) {
    // Example: sortData 2 sorts column 2 ascending, and sortData -3 gives -(-3)-1 = 2, the same
    // column descending.
    const int column = static_cast<int>(sortData >= 0 ? sortData : -sortData - 1);
    const auto* left = reinterpret_cast<const CItemText*>(a);
    const auto* right = reinterpret_cast<const CItemText*>(b);
    // Rows without item data compare as equal.
    if (!left || !right)
        return 0;
    const int result = left->GetField(column).CollateNoCase(right->GetField(column));
    return sortData >= 0 ? result : -result;
}

} // namespace

BEGIN_MESSAGE_MAP(CUserBrowseDlg, CDialog)
    ON_LBN_SELCHANGE(1060, &CUserBrowseDlg::OnGroupChanged)
    ON_NOTIFY(LVN_COLUMNCLICK, 1059, &CUserBrowseDlg::OnColumnClick)
    ON_NOTIFY(LVN_ITEMCHANGED, 1059, &CUserBrowseDlg::OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, 1059, &CUserBrowseDlg::OnDblClick)
END_MESSAGE_MAP()

CUserBrowseDlg::CUserBrowseDlg(CWnd* parent) : CDialog(IDD, parent) {}

CUserBrowseDlg::~CUserBrowseDlg() {
    FreeItemTexts();
}

// True when the whole text equals the group, or when any piece between joins does, ignoring case.
// For "Design),(Check": the first Find hits at 6, so Mid(0,6) is "Design"; start becomes 9, the
// next Find fails, and Mid(9,5) is "Check". "Des" matches neither piece.
bool CUserBrowseDlg::GroupTextNames(const CString& groupText, const CString& group) {
    if (groupText.CompareNoCase(group) == 0)
        return true;
    // Without this check, an empty piece, such as one after a trailing join, would match an empty
    // group.
    if (group.IsEmpty())
        return false;
    // Each of the names joined by "),(" must be the whole group name, so that a group is not
    // taken for another whose name begins with it.
    const CString join = kJoin;
    int start = 0;
    // The bound includes the length so that an empty piece after a final join is still tested;
    // after the last piece, start passes the length and the loop ends.
    while (start <= groupText.GetLength()) {
        int end = groupText.Find(join, start);
        if (end < 0)
            end = groupText.GetLength();
        if (groupText.Mid(start, end - start).CompareNoCase(group) == 0)
            return true;
        start = end + join.GetLength();
    }
    return false;
}

void CUserBrowseDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1059, m_list);
    DDX_Control(pDX, 1060, m_groups);
}

void CUserBrowseDlg::FreeItemTexts() {
    DeleteItemTexts(m_itemTexts);
}

BOOL CUserBrowseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_imageRows.Create(160, 19, 1, RGB(0xC0, 0xFF, 0xC0));
    m_imageArrows.Create(344, 16, 10, RGB(0, 0, 0));
    // Header image 0 serves as the ascending mark and image 1 as the descending mark, as
    // OnColumnClick sets and reads them.
    m_list.m_header.SetImageList(&m_imageArrows);
    CWaitCursor wait;
    // The connection and database settings are taken from the application when the dialog opens;
    // UserStatement depends on the database type.
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_nDatabaseType = theApp.m_nDatabaseType;

    if (m_bMultiSelect) {
        SetWindowText("用户浏览 - 选择组(多用户)");
    } else {
        SetWindowText("用户浏览 - 选择用户");
        // Single-select mode allows at most one selected row, which is the one OnOK returns.
        m_list.ModifyStyle(0, LVS_SINGLESEL);
    }
    m_list.SetImageList(&m_imageRows, LVSIL_SMALL);
    m_list.InsertColumn(0, "用户名", LVCFMT_LEFT, 80);
    m_list.InsertColumn(1, "用户全名", LVCFMT_LEFT, 120);
    m_list.InsertColumn(2, "用户描述", LVCFMT_LEFT, 220);

    // The all-users entry goes in before the database groups so that it sits at index 0, which
    // SetCurSel(0) selects.
    m_groups.AddString(kAllUsers);
    ReadGroups();
    ReadUsers();
    m_groups.SetCurSel(0);
    // Set by hand because SetCurSel sends no selection-change notification, so OnGroupChanged does
    // not run for it.
    m_strCurGroup = kAllUsers;
    FillList();

    // The preset user, when listed, replaces the first row as the selection.
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (m_list.GetItemText(i, 0).CompareNoCase(m_strLogName) == 0) {
            // Item -1 applies to every row, which clears the selection FillList put on row 0.
            m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_list.EnsureVisible(i, FALSE);
            break;
        }
    }

    m_resize.Create(this);
    m_resize.Add(1059, 0, 0, 100, 100);
    m_resize.Add(IDOK, 100, 0, 0, 0);
    m_resize.Add(IDCANCEL, 100, 0, 0, 0);
    m_resize.Add(1252, 100, 0, 0, 0);
    m_resize.Add(1060, 100, 0, 0, 100);
    CenterWindow();
    return TRUE;
}

void CUserBrowseDlg::ReadGroups() {
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open("Select GroupName FROM GroupInformation", m_pConnection, adOpenForwardOnly, adLockReadOnly,
                 adCmdText);
        while (!rs->IsEOF()) {
            m_groups.AddString(VariantToString(rs->GetCollect(0L)));
            rs->MoveNext();
        }
        rs->Close();
    } catch (_com_error& e) {
        // On failure, the groups added before the error stay in the box.
        ReportComError(e);
    }
}

CString CUserBrowseDlg::UserStatement() const {
    const CString select = "Select UserLogName,UserName,UserDescription,GroupName FROM UserInformation";
    if (!m_bTeamFilter)
        return select;
    // For database type 2, log names are compared with trailing blanks trimmed.
    const CString column = m_nDatabaseType == 2 ? "rtrim(UserLogName)" : "UserLogName";
    // With the team filter, only members of the project's team (type 0, keyed by project number)
    // or otherwise the task's team are read.
    const char* teamType = m_nTeamType == 0 ? "_P" : "_T";
    const CString key = m_nTeamType == 0 ? m_strProjectNo : m_strTaskNo;
    CString sql;
    sql.Format(
        "%s WHERE %s IN (SELECT TeamUser FROM DesignProjectTeam WHERE TeamType='%s' AND TeamGroup='%s')",
        select, column, CString(teamType), SqlQuote(key));
    return sql;
}

void CUserBrowseDlg::ReadUsers() {
    // Cleared first so that a second read does not duplicate users.
    m_users.clear();
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(UserStatement(), m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            UserInfoRecord user;
            user.m_strLogName = VariantToString(rs->GetCollect(0L));
            user.m_strUserName = VariantToString(rs->GetCollect(1L));
            user.m_strDescription = VariantToString(rs->GetCollect(2L));
            user.m_strGroupName = VariantToString(rs->GetCollect(3L));
            m_users.push_back(std::move(user));
            rs->MoveNext();
        }
        rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

void CUserBrowseDlg::FillList() {
    CWaitCursor wait;
    // The rows go before their item texts are freed, so no row is left pointing at freed data.
    m_list.DeleteAllItems();
    m_nCurRow = -1;
    FreeItemTexts();
    const bool all = m_strCurGroup == kAllUsers;
    int row = 0;
    for (const UserInfoRecord& user : m_users) {
        // Every user is shown under the all-users entry; under any other entry, only users whose
        // group text names that group are shown.
        if (!all && !GroupTextNames(user.m_strGroupName, m_strCurGroup))
            continue;
        auto* item = new CItemText;
        item->m_cSeparator = kUserFieldSeparator;
        item->SetField(0, user.m_strLogName);
        item->SetField(1, user.m_strUserName);
        item->SetField(2, user.m_strDescription);
        m_itemTexts.Add(item);
        m_list.InsertItem(row, user.m_strLogName, 0);
        m_list.SetItemText(row, 1, user.m_strUserName);
        m_list.SetItemText(row, 2, user.m_strDescription);
        // The row points to the item text owned by m_itemTexts; sorting reads the fields through
        // this pointer.
        m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(item));
        ++row;
    }
    CString count;
    count.Format("共 %d 个用户", row);
    SetDlgItemText(1252, count);
    // The first row is selected so that single-select OK has a user even if the person clicks
    // nothing.
    if (row > 0)
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CUserBrowseDlg::OnGroupChanged() {
    const int index = m_groups.GetCurSel();
    // With no group selected, the list stays as it is.
    if (index < 0)
        return;
    m_strCurGroup = m_groups.GetText(index);
    FillList();
}

void CUserBrowseDlg::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    // No mark or the descending mark: ascending now.
    const bool ascending = m_list.m_header.GetColumnImage(column) != 0;
    for (int c = 0; c < m_list.GetColumnCount(); ++c)
        m_list.m_header.SetColumnImage(c, -1);
    m_list.m_header.SetColumnImage(column, ascending ? 0 : 1);
    // The sort direction is encoded into sortData; for example, column 1 descending is passed as
    // -2.
    m_list.SortItems(CompareUserRows, ascending ? column : -column - 1);
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    if (pos)
        m_list.EnsureVisible(m_list.GetNextSelectedItem(pos), FALSE);
}

void CUserBrowseDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    m_nCurRow = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iItem;
}

void CUserBrowseDlg::OnDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // A double-click on an empty list does nothing.
    if (m_list.GetItemCount() > 0)
        OnOK();
}

void CUserBrowseDlg::OnOK() {
    if (!m_bMultiSelect) {
        // The selected row (sorting moves rows, so a remembered row number could name another
        // user); without a selection there is nothing to return.
        const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
        if (row < 0)
            return;
        m_strLogName = m_list.GetItemText(row, 0);
        m_strUserName = m_list.GetItemText(row, 1);
        EndDialog(IDOK);
        return;
    }
    // The all-users entry can be returned only when m_bAllowAllUsers is set.
    if (m_strCurGroup == kAllUsers && !m_bAllowAllUsers) {
        AfxMessageBox("不能选择《所有用户...》，请选择具体的用户组");
        return;
    }
    if (m_list.GetItemCount() == 0) {
        AfxMessageBox("组中无用户，请再选择...");
        return;
    }
    m_arrLogNames.RemoveAll();
    m_arrUserNames.RemoveAll();
    // Every selected row is returned, in the list's current order, which may be sorted.
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) {
            m_arrLogNames.Add(m_list.GetItemText(i, 0));
            m_arrUserNames.Add(m_list.GetItemText(i, 1));
        }
    }
    EndDialog(IDOK);
}

void CUserBrowseDlg::OnDestroy() {
    FreeItemTexts();
    CDialog::OnDestroy();
}

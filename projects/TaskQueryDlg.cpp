/*
 * Lists the tasks managed by one user, or by every user, in a report list, filtered either to one
 * project's number range or to none. The list holds project rows from ProjectManage followed by
 * work-group rows from TeamWorkManage. OnInitDialog builds the columns, copies the connection
 * settings from theApp and calls Refill. Refill runs ProjectTaskStatement and then
 * WorkTaskStatement through ReadRows. ReadRows gives each row a CItemText that m_records owns,
 * with a pointer to it as the row's item data. The scope radios and the user picker call Refill
 * again. A column click sorts the list and then renumbers it.
 */
#include "projects/TaskQueryDlg.h"

#include "controls/ItemTextSort.h"
#include "controls/UserBrowseDlg.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "projects/TaskQueryIds.h"

using namespace projects::query_ids;

namespace {

// The controls are laid out in order, each kBeside one next to the control before it.
// kGivenUser/kAllUsers and kThisProject/kAllProjects form the two radio groups that DoDataExchange
// maps to m_nUserScope and m_nProjectScope.
const vq::DialogTemplate kQueryTemplate{
    "任务查询",
    {vq::Label("用户名:"), vq::EditBox(kUserEdit, vq::kBeside), vq::PushButton(kPickUser, "选用户...", vq::kBeside),
     vq::RadioButton(kGivenUser, "指定用户", true), vq::RadioButton(kAllUsers, "所有用户", false, vq::kBeside),
     vq::RadioButton(kThisProject, "本项目", true, vq::kBeside),
     vq::RadioButton(kAllProjects, "所有项目", false, vq::kBeside),
     vq::ReportList(kList, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL),
     vq::PushButton(IDCANCEL, "退出")},
    CSize(700, 420)};
const vq::TemplateListing kQueryTemplateListing(kQueryTemplate);

// There is one serial column plus the six columns that both SELECT statements return. ReadRows
// puts recordset column c-1 into list column c.
constexpr int kColumns = 7;

} // namespace

BEGIN_MESSAGE_MAP(CTaskQueryDlg, CDialog)
    ON_BN_CLICKED(kGivenUser, &CTaskQueryDlg::OnScopeChanged)
    ON_BN_CLICKED(kAllUsers, &CTaskQueryDlg::OnScopeChanged)
    ON_BN_CLICKED(kThisProject, &CTaskQueryDlg::OnScopeChanged)
    ON_BN_CLICKED(kAllProjects, &CTaskQueryDlg::OnScopeChanged)
    ON_BN_CLICKED(kPickUser, &CTaskQueryDlg::OnPickUser)
    ON_NOTIFY(LVN_COLUMNCLICK, kList, &CTaskQueryDlg::OnColumnClick)
END_MESSAGE_MAP()

CTaskQueryDlg::CTaskQueryDlg(CWnd* parent) : CDialog(kQueryTemplate, parent) {}

CTaskQueryDlg::~CTaskQueryDlg() {
    // Frees whatever records are still held, since OnDestroy also frees them.
    DeleteItemTexts(m_records);
}

void CTaskQueryDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
    DDX_Text(pDX, kUserEdit, UserName);
    // DDX_Radio numbers each group from its first button. So 0 means the given user or this
    // project, 1 means all users or all projects, and the statements filter only on 0.
    DDX_Radio(pDX, kGivenUser, m_nUserScope);
    DDX_Radio(pDX, kThisProject, m_nProjectScope);
}

BOOL CTaskQueryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Gives the header of m_list its own image list. m_rowImages supplies image 0, which every row
    // uses in ReadRows.
    m_arrowImages.Create(344, 16, 10, RGB(0, 0, 0));
    m_list.m_header.SetImageList(&m_arrowImages);
    m_rowImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    // If the icon does not load, the rows still ask for image 0 but show none.
    if (HICON icon = vq::LoadIconResource(6007))
        m_rowImages.Add(icon);
    m_list.SetImageList(&m_rowImages, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> columns[kColumns] = {{"序号", 60},    {"编号", 140},       {"名称", 160},
                                                           {"负责人", 70}, {"应完成日期", 110}, {"状态", 70},
                                                           {"来源", 60}};
    for (int c = 0; c < kColumns; ++c)
        m_list.InsertColumn(c, columns[c].first, LVCFMT_LEFT, columns[c].second);

    // Refill and ReadRows read these copies, so they must be set before the first Refill below.
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_nDatabaseType = theApp.m_nDatabaseType;
    if (UserName.IsEmpty())
        UserName = theApp.m_strLoginUser;
    // Without a project number there is no range to filter by. The scope is forced to all projects
    // and both project radios are disabled before UpdateData(FALSE) shows the state.
    if (ProjectNo.IsEmpty()) {
        m_nProjectScope = 1;
        GetDlgItem(kThisProject)->EnableWindow(FALSE);
        GetDlgItem(kAllProjects)->EnableWindow(FALSE);
    }
    UpdateData(FALSE);
    Refill();
    return TRUE;
}

void CTaskQueryDlg::OnDestroy() {
    DeleteItemTexts(m_records);
    CDialog::OnDestroy();
}

// Chooses one of four statements from the two scopes. Example: ProjectNo "P1", user "li", both
// scopes 0. The statement selects projects managed by li whose number is "P1" or starts with
// "P1-". SqlLikeLiteral and kSqlLikeEscape keep characters of the number from acting as wildcards.
// The Oracle branches compare rtrim'd columns.
CString CTaskQueryDlg::ProjectTaskStatement() const {
    const CString select = "SELECT ProjectNo,ProjectName,ProjectManager,PreEndedTime,WorkState,'项目' FROM ProjectManage";
    const bool oracle = m_nDatabaseType == 2;
    const CString number = SqlQuote(ProjectNo);
    const CString pattern = SqlLikeLiteral(ProjectNo) + "-%";
    CString sql;
    if (m_nProjectScope == 0 && m_nUserScope == 0) {
        if (oracle)
            sql.Format("%s WHERE rtrim(ProjectManager)='%s' AND (rtrim(ProjectNo)='%s' OR rtrim(ProjectNo) LIKE "
                       "'%s'%s)",
                       select, SqlQuote(UserName), number, pattern, kSqlLikeEscape);
        else
            sql.Format("%s WHERE ProjectManager='%s' AND (ProjectNo='%s' OR ProjectNo LIKE '%s'%s)", select,
                       SqlQuote(UserName), number, pattern, kSqlLikeEscape);
    } else if (m_nProjectScope == 0) {
        sql.Format("%s WHERE ProjectNo='%s' OR ProjectNo LIKE '%s'%s", select, number, pattern, kSqlLikeEscape);
    } else if (m_nUserScope == 0) {
        sql.Format("%s WHERE %s='%s'", select, oracle ? "rtrim(ProjectManager)" : "ProjectManager",
                   SqlQuote(UserName));
    } else {
        sql = select;
    }
    return sql;
}

// Has the same four cases as ProjectTaskStatement, but for work-group rows. The project range
// applies through TaskNo being one of the matching ProjectManage numbers. Under Oracle only the
// subquery trims, and Manager is compared as stored.
CString CTaskQueryDlg::WorkTaskStatement() const {
    const CString select = "SELECT WorkID, WorkName, Manager, PreEndedTime, WorkState, '工作组' FROM TeamWorkManage";
    const bool oracle = m_nDatabaseType == 2;
    const CString number = SqlQuote(ProjectNo);
    const CString pattern = SqlLikeLiteral(ProjectNo) + "-%";
    CString sql;
    if (m_nProjectScope == 0 && m_nUserScope == 0) {
        if (oracle)
            sql.Format("%s WHERE Manager='%s' AND TaskNo IN (SELECT ProjectNo FROM ProjectManage WHERE "
                       "rtrim(ProjectNo)='%s' OR rtrim(ProjectNo) LIKE '%s'%s)",
                       select, SqlQuote(UserName), number, pattern, kSqlLikeEscape);
        else
            sql.Format("%s WHERE Manager='%s' AND TaskNo IN (SELECT ProjectNo FROM ProjectManage WHERE ProjectNo='%s' "
                       "OR ProjectNo LIKE '%s'%s)",
                       select, SqlQuote(UserName), number, pattern, kSqlLikeEscape);
    } else if (m_nProjectScope == 0) {
        sql.Format("%s WHERE TaskNo IN (SELECT ProjectNo FROM ProjectManage WHERE ProjectNo='%s' OR ProjectNo LIKE "
                   "'%s'%s)",
                   select, number, pattern, kSqlLikeEscape);
    } else if (m_nUserScope == 0) {
        sql.Format("%s WHERE Manager='%s'", select, SqlQuote(UserName));
    } else {
        sql = select;
    }
    return sql;
}

// Appends rows without clearing. The serial is the current item count plus one, so the rows of the
// second statement continue the numbering of the first. On a COM error the statement is reported
// with the error, and rows already added stay in the list.
void CTaskQueryDlg::ReadRows(const CString& sql) {
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            CString texts[kColumns];
            texts[0].Format("%d", m_list.GetItemCount() + 1);
            for (int c = 1; c < kColumns; ++c)
                texts[c] = VariantToString(rs->GetCollect(static_cast<long>(c - 1)));
            auto* record = new CItemText;
            for (int c = 0; c < kColumns; ++c)
                record->SetField(c, texts[c]);
            m_records.Add(record);
            const int row = m_list.InsertItem(m_list.GetItemCount(), texts[0], 0);
            for (int c = 1; c < kColumns; ++c)
                m_list.SetItemText(row, c, texts[c]);
            // The pointer refers to the record owned by m_records. RenumberRows reads it back to
            // rebuild the record after a sort.
            m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
            rs->MoveNext();
        }
        // The recordset is closed only when the app's close mode is nonzero.
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
}

void CTaskQueryDlg::Refill() {
    CWaitCursor wait;
    // Rows are removed before the records are freed, so no row is left pointing at a freed record.
    m_list.DeleteAllItems();
    DeleteItemTexts(m_records);
    // With an empty user name the list stays empty and the caption keeps its old text, even when
    // the all-users scope is chosen.
    if (UserName.IsEmpty())
        return;
    CString caption;
    caption.Format("任务查询 - %s", UserName);
    SetWindowText(caption);
    ReadRows(ProjectTaskStatement());
    ReadRows(WorkTaskStatement());
}

void CTaskQueryDlg::OnScopeChanged() {
    // Reads the radios and the edit box first, so Refill filters by what is shown.
    UpdateData(TRUE);
    Refill();
}

void CTaskQueryDlg::OnPickUser() {
    // Reads the edit box first, so the picker starts from the name as typed. Cancelling leaves the
    // name and the list unchanged.
    UpdateData(TRUE);
    CUserBrowseDlg picker(this);
    picker.m_strLogName = UserName;
    if (picker.DoModal() != IDOK)
        return;
    UserName = picker.m_strLogName;
    SetDlgItemText(kUserEdit, UserName);
    Refill();
}

// Rewrites the serial column as 1..n in display order. It then rebuilds each row's record from the
// row's cells, emptying m_strText first so that SetField starts from nothing. Rows without item
// data get only the serial.
void CTaskQueryDlg::RenumberRows() {
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        CString serial;
        serial.Format("%d", row + 1);
        m_list.SetItemText(row, 0, serial);
        auto* record = reinterpret_cast<CItemText*>(m_list.GetItemData(row));
        if (!record)
            continue;
        record->m_strText.Empty();
        for (int c = 0; c < kColumns; ++c)
            record->SetField(c, m_list.GetItemText(row, c));
    }
}

void CTaskQueryDlg::OnColumnClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    // Sorts by the clicked column, then renumbers, so the serial column always follows the new
    // order.
    SortListByItemText(m_list, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    RenumberRows();
}

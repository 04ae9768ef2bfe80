/*
 * Manages the change labels of one attached drawing. OnInitDialog reads the order's preparer and
 * state, sets m_bReadOnly from them, loads the labels and fetches the drawing into the viewer. Add
 * and modify open CECOChangeLableItemDlg with the viewer's current extents and m_order, then copy
 * the result into the list row. Delete asks for confirmation, then removes the label in a
 * transaction checked by the order's write guard. Drawing() keys every query on m_strECOGroup,
 * m_strECONo and m_strDocType, so those must be set before DoModal.
 */
#include "changeorders/ECOChangeLableMaintainDlg.h"

#include "changeorders/ChangeLabelList.h"
#include "changeorders/ECOChangeLableItemDlg.h"
#include "changeorders/PartDrawingSource.h"
#include "controls/ItemTextSort.h"
#include "controls/ListHelpers.h"
#include "controls/ProgressDlg.h"
#include "controls/RedlineViewDlg.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataExchange.h"

namespace {

using EcoMaintainDlg = CECOChangeLableMaintainDlg;

// The three key boxes given here go in the right column; the shared builder places the list, the
// add, modify, delete and check controls and the viewer by the ids passed.
const vq::DialogTemplate kMaintainTemplate{
    "设计更改标记管理",
    ChangeLabelMaintainControls(
        {vq::Label("更改单据类型", vq::kRightColumn),
         vq::EditBox(EcoMaintainDlg::kGroupId, vq::kRightColumn, ES_AUTOHSCROLL | ES_READONLY),
         vq::Label("更改单编号", vq::kRightColumn),
         vq::EditBox(EcoMaintainDlg::kNumberId, vq::kRightColumn, ES_AUTOHSCROLL | ES_READONLY),
         vq::Label("文档编号", vq::kRightColumn),
         vq::EditBox(EcoMaintainDlg::kDocTypeId, vq::kRightColumn, ES_AUTOHSCROLL | ES_READONLY)},
        EcoMaintainDlg::kListId, EcoMaintainDlg::kAddId, EcoMaintainDlg::kModifyId, EcoMaintainDlg::kDeleteId,
        EcoMaintainDlg::kCheckId, EcoMaintainDlg::kViewerId, true),
    CSize(680, 680), WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX};
const vq::TemplateRegistration kMaintainRegistration(CECOChangeLableMaintainDlg::IDD, kMaintainTemplate);

// Six columns per label row, in the order of the SELECT in LoadLabels.
constexpr int kEcoLabelColumns = 6;

} // namespace

BEGIN_MESSAGE_MAP(CECOChangeLableMaintainDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(CECOChangeLableMaintainDlg::kAddId, &CECOChangeLableMaintainDlg::OnAddLabel)
    ON_BN_CLICKED(CECOChangeLableMaintainDlg::kModifyId, &CECOChangeLableMaintainDlg::OnModifyLabel)
    ON_BN_CLICKED(CECOChangeLableMaintainDlg::kDeleteId, &CECOChangeLableMaintainDlg::OnDeleteLabel)
    ON_BN_CLICKED(CECOChangeLableMaintainDlg::kCheckId, &CECOChangeLableMaintainDlg::OnCheckMark)
    ON_NOTIFY(LVN_ITEMCHANGED, CECOChangeLableMaintainDlg::kListId,
              &CECOChangeLableMaintainDlg::OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, CECOChangeLableMaintainDlg::kListId, &CECOChangeLableMaintainDlg::OnDblClick)
    ON_NOTIFY(LVN_COLUMNCLICK, CECOChangeLableMaintainDlg::kListId,
              &CECOChangeLableMaintainDlg::OnColumnClick)
    ON_VIEWER_MOUSEDOWN(CECOChangeLableMaintainDlg::kViewerId, &CECOChangeLableMaintainDlg::OnViewerMouseDown)
END_MESSAGE_MAP()

CECOChangeLableMaintainDlg::CECOChangeLableMaintainDlg(CWnd* parent) : CDialog(IDD, parent) {}

CECOChangeLableMaintainDlg::~CECOChangeLableMaintainDlg() {
    DeleteItemTexts(m_arrRows);
}

void CECOChangeLableMaintainDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_listLabels);
    DDX_Control(pDX, kViewerId, m_viewer);
    // m_bCheckMark is only current after UpdateData(TRUE), which is why OnCheckMark and
    // OnItemChanged call it before reading the flag.
    DDX_Check(pDX, kCheckId, m_bCheckMark);
    DDX_Text(pDX, kGroupId, m_strECOGroup);
    DDX_Text(pDX, kNumberId, m_strECONo);
    DDX_Text(pDX, kDocTypeId, m_strDocType);
}

// Builds a fresh key object on each call, so it always carries the current values of the three key
// fields.
CECODocumentDrawing CECOChangeLableMaintainDlg::Drawing() const {
    CECODocumentDrawing drawing;
    drawing.m_strECOGroup = m_strECOGroup;
    drawing.m_strECONo = m_strECONo;
    drawing.m_strDocType = m_strDocType;
    return drawing;
}

// true selects the maintain layout of the shared label list, and the arrow images back
// column-click sorting.
void CECOChangeLableMaintainDlg::SetUpList() {
    SetUpChangeLabelList(m_listLabels, m_imageRows, true);
    SetUpSortArrows(m_listLabels, m_imageArrows);
}

// The connection settings are copied before any query. Inside the progress block the order
// matters: LoadOrderState supplies the preparer and state, CheckEditRights turns them into
// m_bReadOnly, and LoadLabels then reads m_bReadOnly to decide whether delete is enabled. The
// blank drawing stays in the viewer if the download fails.
BOOL CECOChangeLableMaintainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_nDatabaseType = theApp.m_nDatabaseType;
    SetUpList();
    UpdateData(FALSE);

    {
        CLabelProgress progress("正在自动显示零部件设计图纸......");
        LoadOrderState();
        CheckEditRights();
        LoadLabels();
        progress.SetPos(6);
        const CString blank = BlankDrawingPath();
        if (!blank.IsEmpty())
            m_viewer.SetDrawingFile(blank);
        DownloadDocument();
        progress.SetPos(10);
    }

    // Read-only disables add, but m_bEditOverride == 1 enables add, modify and delete again. The
    // modify button is relabelled whenever the dialog is read-only, override or not.
    if (m_bReadOnly) {
        GetDlgItem(kAddId)->EnableWindow(FALSE);
        if (m_bEditOverride == 1)
            for (int id : {kAddId, kModifyId, kDeleteId})
                GetDlgItem(id)->EnableWindow(TRUE);
        SetDlgItemText(kModifyId, "属性...");
    }
    m_size.Start(*this);
    return TRUE;
}

// Looks up the display name of the logged-in user; database type 2 compares against the
// right-trimmed log name. The dialog becomes read-only unless that name matches SaveUser
// case-insensitively and the state is 临时 or 更改, so the preparer of an order in any other state
// gets read-only. An empty SaveUser, as when no order row was read, always means read-only.
void CECOChangeLableMaintainDlg::CheckEditRights() {
    CString sql;
    sql.Format(m_nDatabaseType == 2 ? "SELECT UserName FROM UserInformation WHERE rtrim(UserLogName)='%s'"
                                    : "SELECT UserName FROM UserInformation WHERE UserLogName='%s'",
               SqlQuote(theApp.m_strLoginUser));
    const CString userName = theApp.GetSqlString(sql);
    // The check only ever makes the dialog read-only; a caller's read-only stays.
    const bool preparer = !m_strOrderSaveUser.IsEmpty() && m_strOrderSaveUser.CompareNoCase(userName) == 0;
    if (!preparer || (m_strOrderState != "临时" && m_strOrderState != "更改"))
        m_bReadOnly = 1;
}

// ECOModifyManage is queried when the group is 修改单, and ECOChangeManage otherwise. m_order is
// reset to these keys before the query. A COM error is reported with its statement and leaves the
// two fields unchanged.
void CECOChangeLableMaintainDlg::LoadOrderState() {
    CString sql;
    sql.Format(m_strECOGroup == "修改单" ? "SELECT SaveUser, State FROM ECOModifyManage WHERE ECONo='%s'"
                                         : "SELECT SaveUser, State FROM ECOChangeManage WHERE ECONo='%s'",
               SqlQuote(m_strECONo));
    m_order = CChangeOrderState(m_strECOGroup, m_strECONo);
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            m_strOrderSaveUser = VariantToString(rs->GetCollect(0L));
            m_strOrderState = VariantToString(rs->GetCollect(1L));
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
    // What the writes of the window depend on: the order as it stood when the window opened. Read
    // with who prepared it when, which tells it from a notice made again under its number; the
    // window decides its rights on this read too.
    if (m_order.Read()) {
        m_strOrderSaveUser = m_order.SaveUser();
        m_strOrderState = m_order.State();
    }
}

// Reloads the six columns under the drawing's key condition. Modify is enabled whenever a row
// exists, and delete only when the dialog is not read-only. Neither button is disabled here, so an
// empty reload leaves them as they were.
void CECOChangeLableMaintainDlg::LoadLabels() {
    CWaitCursor wait;
    m_listLabels.DeleteAllItems();
    DeleteItemTexts(m_arrRows);
    const CString sql = "SELECT ChangeLabel, ChangeArea, ChangeCount, FileSerial, Changer, ChangeDate FROM "
                        "ECOFileChangeLabel WHERE " +
                        Drawing().KeyCondition();
    ReadChangeLabelRows(m_listLabels, sql, m_pConnection, m_nAdoCloseMode, kEcoLabelColumns, m_arrRows);
    if (m_listLabels.GetItemCount() > 0) {
        GetDlgItem(kModifyId)->EnableWindow(TRUE);
        if (!m_bReadOnly)
            GetDlgItem(kDeleteId)->EnableWindow(TRUE);
    }
}

// Returns 1 with the fetched copy shown, or 0 when the path came back empty, leaving the viewer
// unchanged.
int CECOChangeLableMaintainDlg::DownloadDocument() {
    m_strFetched = Drawing().DownloadDocument(m_copies.Path());
    if (m_strFetched.IsEmpty())
        return 0;
    m_viewer.SetDrawingFile(m_strFetched);
    return 1;
}

// Zooms only if the check box was on at the last UpdateData, so callers refresh it first.
// Out-of-range rows and unreadable areas give 0.
int CECOChangeLableMaintainDlg::ShowLabelArea(int row) {
    if (!m_bCheckMark || row < 0 || row >= m_listLabels.GetItemCount())
        return 0;
    double area[4];
    if (!Drawing().ReadLabelArea(m_listLabels.GetItemText(row, 0), area))
        return 0;
    m_viewer.ZoomToArea(area[0], area[1], area[2], area[3]);
    return 1;
}

// The viewer's current extents become the new label's rectangle, and DependOnOrder hands over the
// order read at open so the item dialog's write is checked against it. A row is appended only on
// IDOK. If that row is row 0, the list was empty and modify and delete were still off, so they are
// enabled when editing is allowed.
void CECOChangeLableMaintainDlg::OnAddLabel() {
    CECOChangeLableItemDlg item;
    m_viewer.GetViewExtents(item.m_dLeftX, item.m_dLeftY, item.m_dRightX, item.m_dRightY);
    item.m_strECOGroup = m_strECOGroup;
    item.m_strECONo = m_strECONo;
    item.m_strDocType = m_strDocType;
    item.m_bReadOnly = m_bReadOnly;
    item.m_bEditOverride = m_bEditOverride;
    item.DependOnOrder(m_order);
    if (item.DoModal() != IDOK)
        return;
    const int row = m_listLabels.InsertItem(m_listLabels.GetItemCount(), item.m_strChangeLabel, 0);
    ShowLabelRow(m_listLabels, row, item, m_arrRows);
    if (row == 0 && (!m_bReadOnly || m_bEditOverride)) {
        GetDlgItem(kModifyId)->EnableWindow(TRUE);
        GetDlgItem(kDeleteId)->EnableWindow(TRUE);
    }
}

// Works on the first selected row. When the dialog is editable, the user can choose to take the
// current view as the new position (m_bUseViewRect), and the extents are passed either way. The
// row is redrawn only on IDOK.
void CECOChangeLableMaintainDlg::OnModifyLabel() {
    const int row = GetFirstSelectedItem(m_listLabels);
    if (row < 0) {
        AfxMessageBox("请选择更改标记项...");
        return;
    }
    m_listLabels.EnsureVisible(row, FALSE);
    CECOChangeLableItemDlg item;
    if (!m_bReadOnly && vq::ShowMessageBox("操作提示", "是否按照当前图形显示区域来设置更改标记位置?",
                                           MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        item.m_bUseViewRect = 1;
    m_viewer.GetViewExtents(item.m_dLeftX, item.m_dLeftY, item.m_dRightX, item.m_dRightY);
    item.m_bNewLabel = 0;
    item.m_strChangeLabel = m_listLabels.GetItemText(row, 0);
    item.m_strECOGroup = m_strECOGroup;
    item.m_strECONo = m_strECONo;
    item.m_strDocType = m_strDocType;
    item.m_bReadOnly = m_bReadOnly;
    item.m_bEditOverride = m_bEditOverride;
    item.DependOnOrder(m_order);
    if (item.DoModal() != IDOK)
        return;
    ShowLabelRow(m_listLabels, row, item, m_arrRows);
}

// The row leaves the list only after DeleteLabelRow succeeds. Then both buttons go off if the list
// is empty; otherwise row 0 is selected and focused, and the resulting notification may zoom to
// it.
void CECOChangeLableMaintainDlg::OnDeleteLabel() {
    const int row = GetFirstSelectedItem(m_listLabels);
    if (row < 0) {
        AfxMessageBox("请选择更改标记项...");
        return;
    }
    m_listLabels.EnsureVisible(row, FALSE);
    if (vq::ShowMessageBox("操作提示", "是否真的要删除选中的更改标记项?", MB_YESNO | MB_ICONEXCLAMATION) !=
        IDYES)
        return;
    if (!DeleteLabelRow(row))
        return;
    m_listLabels.DeleteItem(row);
    if (m_listLabels.GetItemCount() == 0) {
        GetDlgItem(kModifyId)->EnableWindow(FALSE);
        GetDlgItem(kDeleteId)->EnableWindow(FALSE);
    } else {
        m_listLabels.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

// The guard is taken for the named action, and GuardLabelAsListed binds it to the listed row's
// values in ECOFileChangeLabel for these keys. The DELETE uses the same key condition plus the
// label text of that row.
bool CECOChangeLableMaintainDlg::DeleteLabelRow(int row) {
    CWaitCursor wait;
    CWriteGuard guard = m_order.Guard("删除选中的更改标记项", true);
    GuardLabelAsListed(guard, m_listLabels, row, "ECOFileChangeLabel",
                       {{"ECOGroup", m_strECOGroup}, {"ECONo", m_strECONo}, {"DocType", m_strDocType}});
    const CString sql = "DELETE FROM ECOFileChangeLabel WHERE " + Drawing().KeyCondition() +
                        " AND ChangeLabel='" + SqlQuote(m_listLabels.GetItemText(row, 0)) + "'";
    // Refused as a conflict with another client's write, the notice and the label are read again
    // as that client left them, and the box says what it changed; nothing is deleted.
    return JudgeAgainAfterConflict(
        [&] {
            CSqlTransaction transaction;
            // Short-circuit order: an inactive transaction, a failed guard check or a failed
            // DELETE each skip the commit, so nothing is committed unless all pass.
            return transaction.IsActive() && guard.Check() && theApp.ExecuteSql(sql) && transaction.Commit();
        },
        [&](CString& changed) { return guard.Check(changed); });
}

// Reads the box first. Turning it on zooms at once to the first selected row, while turning it off
// leaves the view as it is.
void CECOChangeLableMaintainDlg::OnCheckMark() {
    UpdateData(TRUE);
    const int row = GetFirstSelectedItem(m_listLabels);
    if (m_bCheckMark && row >= 0)
        ShowLabelArea(row);
}

// m_nSelected records the notified row for later use by the double-click handler, while the zoom
// itself uses the first selected row.
void CECOChangeLableMaintainDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (!IsRowNewlySelected(pNMHDR))
        return;
    m_nSelected = reinterpret_cast<const NMLISTVIEW*>(pNMHDR)->iItem;
    UpdateData(TRUE);
    if (m_bCheckMark)
        ShowLabelArea(GetFirstSelectedItem(m_listLabels));
}

// Zooms to the last notified row, then opens OnModifyLabel, which works on the first selected row.
void CECOChangeLableMaintainDlg::OnDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (m_listLabels.GetItemCount() == 0)
        return;
    ShowLabelArea(m_nSelected);
    OnModifyLabel();
}

// Sorting moves rows, so the remembered index is recomputed from the selection afterwards.
void CECOChangeLableMaintainDlg::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CWaitCursor wait;
    SortListByItemText(m_listLabels, reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    m_nSelected = GetFirstSelectedItem(m_listLabels);
}

void CECOChangeLableMaintainDlg::OnViewerMouseDown(short button, short, double x, double y) {
    if (button == 2)
        TrackViewerCommandMenu(m_viewer, x, y, this, false);
}

// Without the Qt view's layout, the right-column controls shift by dx, the viewer grows by dx and
// dy, and the list widens by dx.
void CECOChangeLableMaintainDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    int dx = 0, dy = 0;
    if (!m_viewer.GetSafeHwnd() || !m_size.Follow(*this, dx, dy))
        return;
    // A view that lays the window out (the Qt view) has already placed the controls.
    if (!m_viewer.GetViewData()) {
        OffsetControls(*this,
                       {IDCANCEL, kAddId, kModifyId, kDeleteId, kCheckId, kGroupId, kNumberId, kDocTypeId},
                       dx, 0);
        MoveEdges(m_viewer, 0, 0, dx, dy);
        MoveEdges(m_listLabels, 0, 0, dx, 0);
    }
    m_viewer.UpdateView();
    Invalidate();
}

void CECOChangeLableMaintainDlg::PostNcDestroy() {
    DeleteItemTexts(m_arrRows);
    CDialog::PostNcDestroy();
}

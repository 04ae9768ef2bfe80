/*
 * Lets the user add, modify and delete the change labels of a part's current revision while its
 * drawing is shown. OnInitDialog resolves the part through m_drawing, copies the code and revision
 * back into the edit fields, fills the list from PartChangeLabel and loads the drawing. Add and
 * modify open CChangeLableItemDlg with the viewer's current extents and update the list row from
 * it. Delete removes the database row under a write guard and a transaction, and only then the
 * list row. m_nCurRow tracks the selected row, and the check box decides whether selecting a row
 * zooms the viewer to its area.
 */
#include "changeorders/PartChangeLableMaintainDlg.h"

#include "changeorders/ChangeLabelList.h"
#include "changeorders/ChangeLableItemDlg.h"
#include "controls/ItemTextSort.h"
#include "controls/ListHelpers.h"
#include "controls/ProgressDlg.h"
#include "controls/RedlineViewDlg.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/SqlTransaction.h"
#include "core/VqDesignTaskApp.h"
#include "core/WriteGuard.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataExchange.h"

#include <cstdlib>

namespace {

using PartMaintainDlg = CPartChangeLableMaintainDlg;

// The shared maintenance layout gets the part code and revision boxes, plus this dialog's ids for
// the list, buttons, check box and viewer.
const vq::DialogTemplate kPartMaintainTemplate{
    "零部件更改标记管理",
    ChangeLabelMaintainControls(
        {vq::Label("零部件图号", vq::kRightColumn),
         vq::EditBox(PartMaintainDlg::kPartCodeId, vq::kRightColumn, ES_AUTOHSCROLL | ES_READONLY),
         vq::Label("当前版本号", vq::kRightColumn),
         vq::EditBox(PartMaintainDlg::kRevisionId, vq::kRightColumn, ES_AUTOHSCROLL | ES_READONLY)},
        PartMaintainDlg::kListId, PartMaintainDlg::kAddId, PartMaintainDlg::kModifyId,
        PartMaintainDlg::kDeleteId, PartMaintainDlg::kCheckId, PartMaintainDlg::kViewerId, false),
    CSize(680, 680), WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX};
const vq::TemplateRegistration kPartMaintainRegistration(CPartChangeLableMaintainDlg::IDD,
                                                         kPartMaintainTemplate);

// Matches the six columns LoadLabels selects.
constexpr int kPartLabelColumns = 6;

} // namespace

BEGIN_MESSAGE_MAP(CPartChangeLableMaintainDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(CPartChangeLableMaintainDlg::kAddId, &CPartChangeLableMaintainDlg::OnAddLabel)
    ON_BN_CLICKED(CPartChangeLableMaintainDlg::kModifyId, &CPartChangeLableMaintainDlg::OnModifyLabel)
    ON_BN_CLICKED(CPartChangeLableMaintainDlg::kDeleteId, &CPartChangeLableMaintainDlg::OnDeleteLabel)
    ON_BN_CLICKED(CPartChangeLableMaintainDlg::kCheckId, &CPartChangeLableMaintainDlg::OnCheckLabel)
    ON_NOTIFY(LVN_ITEMCHANGED, CPartChangeLableMaintainDlg::kListId,
              &CPartChangeLableMaintainDlg::OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, CPartChangeLableMaintainDlg::kListId, &CPartChangeLableMaintainDlg::OnDblClick)
    ON_NOTIFY(LVN_COLUMNCLICK, CPartChangeLableMaintainDlg::kListId,
              &CPartChangeLableMaintainDlg::OnColumnClick)
    ON_VIEWER_MOUSEDOWN(CPartChangeLableMaintainDlg::kViewerId,
                        &CPartChangeLableMaintainDlg::OnViewerMouseDown)
END_MESSAGE_MAP()

CPartChangeLableMaintainDlg::CPartChangeLableMaintainDlg(CWnd* parent) : CDialog(IDD, parent) {}

CPartChangeLableMaintainDlg::~CPartChangeLableMaintainDlg() {
    DeleteItemTexts(m_arrRows);
}

void CPartChangeLableMaintainDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_listLabels);
    DDX_Control(pDX, kViewerId, m_viewer);
    // m_bCheckLabel is read from the box by OnCheckLabel through UpdateData, and by OnItemChanged
    // directly.
    DDX_Check(pDX, kCheckId, m_bCheckLabel);
    DDX_Text(pDX, kPartCodeId, m_strPartCode);
    DDX_Text(pDX, kRevisionId, m_strRevision);
}

BOOL CPartChangeLableMaintainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_pFtpConnection = theApp.m_pFtpConnection;
    // The connections are copied from the application, then m_drawing is replaced by a fresh
    // CPartDrawingSource, whose constructor takes the same connections.
    m_drawing = CPartDrawingSource();

    SetUpSortArrows(m_listLabels, m_imageArrows);
    SetUpChangeLabelList(m_listLabels, m_imageRows, true);

    // Without a part number, or when resolving fails, add and the check box are disabled and
    // nothing is loaded.
    if (m_strPartNumber.IsEmpty()) {
        AfxMessageBox("零部件图号不能为空...");
        DisableCommands();
        return TRUE;
    }
    m_strPartCode = m_strPartNumber;
    // ResolveDrawing fails only when its query throws; a part with no title row still passes.
    if (!ResolveDrawing()) {
        AfxMessageBox("不能正常读取零部件的所属产品和当前版本等信息...");
        DisableCommands();
        return TRUE;
    }
    // Shows the resolved code and revision, which may differ from m_strPartNumber for a borrowed
    // part.
    UpdateData(FALSE);

    {
        CLabelProgress progress("正在自动显示零部件设计图纸......");
        LoadLabels();
        progress.SetPos(6);
        // The blank drawing goes in first, so the viewer still shows it if the fetch fails.
        const CString blank = BlankDrawingPath();
        if (!blank.IsEmpty())
            m_viewer.SetDrawingFile(blank);
        FetchDrawing();
        progress.SetPos(10);
    }

    m_size.Start(*this);
    return TRUE;
}

void CPartChangeLableMaintainDlg::DisableCommands() {
    GetDlgItem(kAddId)->EnableWindow(FALSE);
    GetDlgItem(kCheckId)->EnableWindow(FALSE);
}

int CPartChangeLableMaintainDlg::ResolveDrawing() {
    // Copies the fields into m_drawing and back again, so a borrowed code, the stored case of the
    // code and the current revision reach the edit boxes. The revision passed in is replaced when
    // a title row is found.
    m_drawing.m_strPartCode = m_strPartCode;
    m_drawing.m_strRevision = m_strRevision;
    const int resolved = m_drawing.ResolveDrawing();
    m_strPartCode = m_drawing.m_strPartCode;
    m_strRevision = m_drawing.m_strRevision;
    return resolved;
}

// Returns the first file whose document type contains the design-drawing text, and records its
// name and type in m_drawing.
CString CPartChangeLableMaintainDlg::FindDesignDrawing(const CString& revision) {
    return m_drawing.FindDesignDrawing(revision);
}

int CPartChangeLableMaintainDlg::FetchDrawing() {
    // false leaves the revision out of the local name, so part P with f.dwg gives _M_P_f.dwg; the
    // viewer changes only on success.
    m_strFetched = m_drawing.FetchDrawing(m_copies.Path(), m_strRevision, false);
    if (m_strFetched.IsEmpty())
        return 0;
    m_viewer.SetDrawingFile(m_strFetched);
    return 1;
}

void CPartChangeLableMaintainDlg::LoadLabels() {
    CWaitCursor wait;
    // Clears the list, the row texts and the selection before the reload, then enables modify and
    // delete according to the new row count.
    m_listLabels.DeleteAllItems();
    DeleteItemTexts(m_arrRows);
    m_nCurRow = -1;
    CString sql;
    sql.Format(
        "SELECT ChangeLabel, ChangeArea, ChangeCount, FileSerial, Changer, ChangeDate FROM PartChangeLabel "
        "WHERE PartCode='%s' AND RevNo='%s'",
        SqlQuote(m_strPartCode), SqlQuote(m_strRevision));
    ReadChangeLabelRows(m_listLabels, sql, m_pConnection, m_nAdoCloseMode, kPartLabelColumns, m_arrRows);
    EnableRowButtons();
}

void CPartChangeLableMaintainDlg::EnableRowButtons() {
    // Modify and delete are usable only when there is at least one row.
    const BOOL rows = m_listLabels.GetItemCount() > 0;
    GetDlgItem(kModifyId)->EnableWindow(rows);
    GetDlgItem(kDeleteId)->EnableWindow(rows);
}

void CPartChangeLableMaintainDlg::OnAddLabel() {
    CChangeLableItemDlg item;
    // The viewer's current extents prefill the new label's rectangle.
    m_viewer.GetViewExtents(item.m_dLeftX, item.m_dLeftY, item.m_dRightX, item.m_dRightY);
    item.m_strPartCode = m_strPartCode;
    item.m_strRevNo = m_strRevision;
    if (item.DoModal() != IDOK)
        return;
    // The new row is appended at the end with image 0, then filled from the dialog's values.
    const int row = m_listLabels.InsertItem(m_listLabels.GetItemCount(), item.m_strChangeLabel, 0);
    ShowLabelRow(m_listLabels, row, item, m_arrRows);
    // The first row makes modify and delete usable; later rows leave them enabled.
    if (m_listLabels.GetItemCount() == 1)
        EnableRowButtons();
}

void CPartChangeLableMaintainDlg::OnModifyLabel() {
    // Works on the first selected row, not on m_nCurRow.
    const int row = GetFirstSelectedItem(m_listLabels);
    if (row < 0) {
        AfxMessageBox("请选择更改标记项...");
        return;
    }
    CChangeLableItemDlg item;
    // Answering yes sets m_bUseViewRect, so the item dialog gets the extents read below for the
    // label's position.
    if (vq::ShowMessageBox("操作提示", "是否按照当前图形显示区域来设置更改标记位置?",
                           MB_YESNO | MB_ICONWARNING) == IDYES)
        item.m_bUseViewRect = 1;
    m_viewer.GetViewExtents(item.m_dLeftX, item.m_dLeftY, item.m_dRightX, item.m_dRightY);
    item.m_bNewLabel = 0;
    // The existing label is edited by its name in column 0, for this part and revision.
    item.m_strChangeLabel = m_listLabels.GetItemText(row, 0);
    item.m_strPartCode = m_strPartCode;
    item.m_strRevNo = m_strRevision;
    if (item.DoModal() != IDOK)
        return;
    ShowLabelRow(m_listLabels, row, item, m_arrRows);
}

void CPartChangeLableMaintainDlg::OnDeleteLabel() {
    const int row = GetFirstSelectedItem(m_listLabels);
    if (row < 0) {
        AfxMessageBox("请选择更改标记项...");
        return;
    }
    if (vq::ShowMessageBox("操作提示", "是否真的要删除选中的更改标记项?", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // The list row is removed only after the database delete succeeds.
    if (!DeleteLabelRow(row))
        return;
    m_listLabels.DeleteItem(row);
    // Rows after the deleted one shift up, so the stored selection is dropped.
    m_nCurRow = -1;
    if (m_listLabels.GetItemCount() == 0)
        EnableRowButtons();
}

bool CPartChangeLableMaintainDlg::DeleteLabelRow(int row) {
    CWaitCursor wait;
    CWriteGuard guard("删除");
    GuardLabelAsListed(guard, m_listLabels, row, "PartChangeLabel",
                       {{"PartCode", m_strPartCode}, {"RevNo", m_strRevision}});
    CString sql;
    sql.Format("DELETE FROM PartChangeLabel WHERE PartCode='%s' AND RevNo='%s' AND ChangeLabel='%s'",
               SqlQuote(m_strPartCode), SqlQuote(m_strRevision), SqlQuote(m_listLabels.GetItemText(row, 0)));
    // Refused as a conflict with another client's write, the label is read again as that client
    // left it, and the box says what it changed; nothing is deleted.
    return JudgeAgainAfterConflict(
        [&] {
            CSqlTransaction transaction;
            // Short-circuit order matters here: the transaction must be active, the guard check
            // passes inside it before the delete runs, and Commit is reached only after the delete
            // succeeds. Any false result leaves the transaction uncommitted.
            return transaction.IsActive() && guard.Check() && theApp.ExecuteSql(sql) && transaction.Commit();
        },
        [&](CString& changed) { return guard.Check(changed); });
}

void CPartChangeLableMaintainDlg::ShowLabelArea(int row) {
    // Does nothing unless the box was on when last read, or when the row lies outside the list.
    if (!m_bCheckLabel || row < 0 || row >= m_listLabels.GetItemCount())
        return;
    double area[4];
    if (ReadPartLabelArea(m_pConnection, m_nAdoCloseMode, m_strPartCode, m_strRevision,
                          m_listLabels.GetItemText(row, 0), area))
        m_viewer.ZoomToArea(area[0], area[1], area[2], area[3]);
}

void CPartChangeLableMaintainDlg::OnCheckLabel() {
    // Reads the box state before zooming to the first selected row.
    UpdateData(TRUE);
    ShowLabelArea(GetFirstSelectedItem(m_listLabels));
}

void CPartChangeLableMaintainDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    if (!IsRowNewlySelected(pNMHDR))
        return;
    m_nCurRow = reinterpret_cast<const NMLISTVIEW*>(pNMHDR)->iItem;
    // Reads the box directly, so no other field is refreshed from the screen.
    m_bCheckLabel = static_cast<CButton*>(GetDlgItem(kCheckId))->GetCheck();
    ShowLabelArea(m_nCurRow);
}

void CPartChangeLableMaintainDlg::OnDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // A double-click edits the selected row; with no selection, OnModifyLabel asks for one.
    if (m_listLabels.GetItemCount() > 0)
        OnModifyLabel();
}

void CPartChangeLableMaintainDlg::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CWaitCursor wait;
    // Sorts by the clicked column's item text. The selected row's index may change, so m_nCurRow
    // is taken again from the selection.
    SortListByItemText(m_listLabels, reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    m_nCurRow = GetFirstSelectedItem(m_listLabels);
}

void CPartChangeLableMaintainDlg::OnViewerMouseDown(short button, short, double x, double y) {
    // Button value 2 opens the viewer command menu at the pointer; other buttons do nothing here.
    if (button == 2)
        TrackViewerCommandMenu(m_viewer, x, y, this, false);
}

void CPartChangeLableMaintainDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    int dx = 0, dy = 0;
    // Sizing waits for the viewer window and for m_size to report a change since the last layout.
    if (!m_viewer.GetSafeHwnd() || !m_size.Follow(*this, dx, dy))
        return;
    // A view that lays the window out (the Qt view) has already placed the controls.
    if (!m_viewer.GetViewData()) {
        // Buttons and edit boxes move sideways with the width change. The viewer grows in both
        // directions, and the list grows only in width.
        OffsetControls(*this, {IDCANCEL, kAddId, kModifyId, kDeleteId, kCheckId, kPartCodeId, kRevisionId},
                       dx, 0);
        MoveEdges(m_viewer, 0, 0, dx, dy);
        MoveEdges(m_listLabels, 0, 0, dx, 0);
    }
    m_viewer.UpdateView();
    Invalidate();
}

void CPartChangeLableMaintainDlg::PostNcDestroy() {
    // Also frees the row texts when the window is destroyed.
    DeleteItemTexts(m_arrRows);
    CDialog::PostNcDestroy();
}

/*
 * Shows two revisions of one part side by side: the current revision's change labels and drawing
 * on top, and a chosen comparison revision's below. OnInitDialog resolves the part through
 * m_drawing and fills the upper list and viewer. OnSelectRevision fills the lower pair. Selecting
 * a label row zooms its viewer to the label's stored area, and with the association box checked it
 * zooms the other viewer to the same area. m_nRow holds each list's selected row, m_strFetched
 * holds the local copy each viewer shows, and OnSize splits height changes between the two
 * viewers.
 */
#include "changeorders/PartChangeLableBrowseDlg.h"

#include "changeorders/ChangeLabelList.h"
#include "changeorders/ChangeLableItemDlg.h"
#include "controls/ListHelpers.h"
#include "controls/ProgressDlg.h"
#include "controls/RedlineViewDlg.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartRevisionTreeDlg.h"
#include "parts/TaskRevSelectDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataExchange.h"

#include <cstdlib>

namespace {

using PartBrowseDlg = CPartChangeLableBrowseDlg;

// Both label lists come from this one helper, so the upper and lower lists share the right column
// and the same size.
vq::ControlTemplate LabelList(int id) {
    return ChangeLabelListTemplate(id, vq::kRightColumn, 220, 200);
}

// Layout: two viewers fill the left side. The right column holds the current revision with the
// revision browse button and the upper list, then the comparison revision with its picker, the
// association check box and the lower list.
const vq::DialogTemplate kPartBrowseTemplate{
    "更改标记比较浏览",
    {vq::CustomWindow(PartBrowseDlg::kUpperViewerId, vq::kFill, 0, CRect(0, 0, 560, 260)),
     vq::CustomWindow(PartBrowseDlg::kLowerViewerId, vq::kFill, 0, CRect(0, 0, 560, 260)),
     vq::Label("当前版本:", vq::kRightColumn),
     vq::EditBox(PartBrowseDlg::kCurrentRevId, vq::kRightColumn | vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::PushButton(PartBrowseDlg::kRevBrowseId, "版本浏览...", vq::kRightColumn | vq::kBeside),
     vq::Label("更改标记列表:", vq::kRightColumn),
     vq::PushButton(PartBrowseDlg::kUpperPropId, "属性...", vq::kRightColumn | vq::kBeside),
     LabelList(PartBrowseDlg::kUpperListId), vq::Label("比较版本:", vq::kRightColumn),
     vq::EditBox(PartBrowseDlg::kCompareRevId, vq::kRightColumn | vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::PushButton(PartBrowseDlg::kPickRevId, "...", vq::kRightColumn | vq::kBeside),
     vq::CheckBox(PartBrowseDlg::kAssociateId, "自动进行更改区域关联显示", vq::kRightColumn),
     vq::Label("更改标记列表:", vq::kRightColumn),
     vq::PushButton(PartBrowseDlg::kLowerPropId, "属性...", vq::kRightColumn | vq::kBeside),
     LabelList(PartBrowseDlg::kLowerListId), vq::PushButton(IDCANCEL, "退出", vq::kRightColumn)},
    CSize(820, 640),
    WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX};
// Ties the template to IDD, the resource id the constructor passes to CDialog.
const vq::TemplateRegistration kPartBrowseRegistration(CPartChangeLableBrowseDlg::IDD, kPartBrowseTemplate);

// Matches the three columns LoadLabels selects: label, area and count.
constexpr int kBrowseColumns = 3;

} // namespace

BEGIN_MESSAGE_MAP(CPartChangeLableBrowseDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(CPartChangeLableBrowseDlg::kPickRevId, &CPartChangeLableBrowseDlg::OnSelectRevision)
    ON_BN_CLICKED(CPartChangeLableBrowseDlg::kRevBrowseId, &CPartChangeLableBrowseDlg::OnBrowseRevisions)
    ON_BN_CLICKED(CPartChangeLableBrowseDlg::kUpperPropId, &CPartChangeLableBrowseDlg::OnUpperProperty)
    ON_BN_CLICKED(CPartChangeLableBrowseDlg::kLowerPropId, &CPartChangeLableBrowseDlg::OnLowerProperty)
    ON_NOTIFY(LVN_ITEMCHANGED, CPartChangeLableBrowseDlg::kUpperListId,
              &CPartChangeLableBrowseDlg::OnUpperItemChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, CPartChangeLableBrowseDlg::kLowerListId,
              &CPartChangeLableBrowseDlg::OnLowerItemChanged)
    ON_NOTIFY(NM_DBLCLK, CPartChangeLableBrowseDlg::kUpperListId, &CPartChangeLableBrowseDlg::OnUpperDblClick)
    ON_NOTIFY(NM_DBLCLK, CPartChangeLableBrowseDlg::kLowerListId, &CPartChangeLableBrowseDlg::OnLowerDblClick)
    ON_VIEWER_MOUSEDOWN(CPartChangeLableBrowseDlg::kUpperViewerId,
                        &CPartChangeLableBrowseDlg::OnUpperViewerMouseDown)
    ON_VIEWER_MOUSEDOWN(CPartChangeLableBrowseDlg::kLowerViewerId,
                        &CPartChangeLableBrowseDlg::OnLowerViewerMouseDown)
END_MESSAGE_MAP()

CPartChangeLableBrowseDlg::CPartChangeLableBrowseDlg(CWnd* parent) : CDialog(IDD, parent) {}

CPartChangeLableBrowseDlg::~CPartChangeLableBrowseDlg() {
    // Releases the row texts that ReadChangeLabelRows stores in m_arrRows.
    DeleteItemTexts(m_arrRows);
}

void CPartChangeLableBrowseDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kLowerListId, m_listLower);
    DDX_Control(pDX, kUpperListId, m_listUpper);
    // m_bAssociate is only written to the box here, by UpdateData(FALSE); ShowLabelArea reads the
    // box directly instead.
    DDX_Check(pDX, kAssociateId, m_bAssociate);
    DDX_Control(pDX, kUpperViewerId, m_viewerUpper);
    DDX_Control(pDX, kLowerViewerId, m_viewerLower);
    // Both revision boxes are read-only, so these fields only flow out to the screen;
    // OnSelectRevision also sets the comparison box with SetDlgItemText.
    DDX_Text(pDX, kCurrentRevId, m_strCurrentRev);
    DDX_Text(pDX, kCompareRevId, m_strCompareRev);
}

void CPartChangeLableBrowseDlg::SetUpList(CSortListCtrl& list) {
    // Shared by both lists so that they look and sort alike.
    SetUpSortArrows(list, m_imageArrows);
    SetUpChangeLabelList(list, m_imageRows, false);
}

BOOL CPartChangeLableBrowseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    // The connections are copied from the application, then m_drawing is replaced by a fresh
    // CPartDrawingSource, whose constructor takes the same connections from theApp.
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_pFtpConnection = theApp.m_pFtpConnection;
    m_drawing = CPartDrawingSource();
    SetUpList(m_listUpper);
    SetUpList(m_listLower);

    // Without a part number nothing can be resolved: only the comparison picker is disabled, and
    // the dialog stays open and empty.
    if (m_strPartNumber.IsEmpty()) {
        AfxMessageBox("零部件图号不能为空...");
        GetDlgItem(kPickRevId)->EnableWindow(FALSE);
        return TRUE;
    }
    m_drawing.m_strPartCode = m_strPartNumber;
    // ResolveDrawing may replace the part code with a borrowed code and its stored spelling, and
    // it fills in the current revision and product code. It fails only when its query throws; a
    // part without a title row still passes.
    if (!m_drawing.ResolveDrawing()) {
        AfxMessageBox("不能正常读取零部件的所属产品和当前版本等信息...");
        return TRUE;
    }
    // The upper side always shows the resolved current revision.
    m_strCurrentRev = m_drawing.m_strRevision;
    UpdateData(FALSE);
    {
        CLabelProgress progress("正在自动显示零部件设计图纸......");
        LoadLabels(kUpper, m_strCurrentRev);
        progress.SetPos(6);
        // The blank drawing, when installed, goes to both viewers first. The lower viewer then
        // shows it until a comparison revision is loaded, and the upper one keeps it if the fetch
        // fails.
        const CString blank = BlankDrawingPath();
        if (!blank.IsEmpty()) {
            m_viewerUpper.SetDrawingFile(blank);
            m_viewerLower.SetDrawingFile(blank);
        }
        FetchDrawing(kUpper, m_strCurrentRev);
        progress.SetPos(10);
    }
    // Records the laid-out size so that later OnSize calls get the change from it; the early
    // returns above skip this.
    m_size.Start(*this);
    return TRUE;
}

void CPartChangeLableBrowseDlg::LoadLabels(int list, const CString& revision) {
    // Reloading clears the list and forgets its selected row, so ShowProperty does nothing until a
    // new row is picked.
    CSortListCtrl& labels = List(list);
    labels.DeleteAllItems();
    m_nRow[list] = -1;
    CString sql;
    // Both values go through SqlQuote before they are placed inside the quoted literals.
    sql.Format("SELECT ChangeLabel, ChangeArea, ChangeCount FROM PartChangeLabel WHERE PartCode='%s' AND "
               "RevNo='%s'",
               SqlQuote(m_drawing.m_strPartCode), SqlQuote(revision));
    // Fills the list with kBrowseColumns columns per row and keeps the row texts in m_arrRows.
    ReadChangeLabelRows(labels, sql, m_pConnection, m_nAdoCloseMode, kBrowseColumns, m_arrRows);
}

int CPartChangeLableBrowseDlg::FetchDrawing(int viewer, const CString& revision) {
    // true puts the revision in the local file name. For example, part P, revision B and file
    // f.dwg give _M_P[B]_f.dwg, so the two viewers' copies of different revisions never share a
    // file.
    m_strFetched[viewer] = m_drawing.FetchDrawing(m_copies.Path(), revision, true);
    if (m_strFetched[viewer].IsEmpty()) {
        // A stopped fetch told nothing: the viewer says why it stays empty.
        if (m_drawing.FetchStopped())
            Viewer(viewer).ShowNotice("版本 " + revision + " 的设计图纸未载入：文件传输已取消。");
        return 0;
    }
    // The viewer changes only on success; on failure it keeps what it showed and 0 is returned.
    Viewer(viewer).SetDrawingFile(m_strFetched[viewer]);
    return 1;
}

void CPartChangeLableBrowseDlg::OnSelectRevision() {
    CTaskRevSelectDlg dlg;
    dlg.m_nTaskMode = 0;
    dlg.m_strCode = m_drawing.m_strPartCode;
    dlg.m_strCurrentRev = m_drawing.m_strRevision;
    if (dlg.DoModal() != IDOK)
        return;
    // A comparison against the current revision is refused, with case folded, so b against B is
    // refused too.
    if (dlg.m_strSelectedRev.CompareNoCase(m_drawing.m_strRevision) == 0) {
        AfxMessageBox("不能与当前版本相同，请选择其他版本...");
        return;
    }
    // Sets both the member and the edit box, then reloads the lower list and viewer for the new
    // revision; a failed fetch leaves the lower viewer as it was.
    m_strCompareRev = dlg.m_strSelectedRev;
    SetDlgItemText(kCompareRevId, m_strCompareRev);
    CLabelProgress progress("正在自动显示零部件设计图纸......");
    LoadLabels(kLower, m_strCompareRev);
    progress.SetPos(6);
    FetchDrawing(kLower, m_strCompareRev);
    progress.SetPos(10);
}

void CPartChangeLableBrowseDlg::OnBrowseRevisions() {
    // Opens the revision tree for the part and its product; nothing in this dialog changes
    // afterwards.
    CPartRevisionTreeDlg dlg;
    dlg.m_strPartCode = m_drawing.m_strPartCode;
    dlg.m_strProductCode = m_drawing.m_strProductDwgCode;
    dlg.DoModal();
}

void CPartChangeLableBrowseDlg::ItemChanged(int list, NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    // Only a row that has just become selected counts; other item-state changes are ignored.
    if (!IsRowNewlySelected(pNMHDR))
        return;
    m_nRow[list] = reinterpret_cast<const NMLISTVIEW*>(pNMHDR)->iItem;
    ShowLabelArea(list, m_nRow[list]);
}

void CPartChangeLableBrowseDlg::ShowLabelArea(int list, int row) {
    // The check box is read directly each time, so its current state applies without UpdateData.
    m_bAssociate = static_cast<CButton*>(GetDlgItem(kAssociateId))->GetCheck();
    CSortListCtrl& labels = List(list);
    // Guards the double-click path, which passes m_nRow, and that is -1 before any selection.
    if (row < 0 || row >= labels.GetItemCount())
        return;
    double area[4];
    // The area is looked up by part, by this list's revision and by the label in column 0; a
    // failed lookup leaves both views as they are.
    if (!ReadPartLabelArea(m_pConnection, m_nAdoCloseMode, m_drawing.m_strPartCode, Revision(list),
                           labels.GetItemText(row, 0), area))
        return;
    Viewer(list).ZoomToArea(area[0], area[1], area[2], area[3]);
    // The other viewer is zoomed only when association is on and that side has a revision; the
    // lower revision stays empty until one is picked.
    const int other = list == kUpper ? kLower : kUpper;
    if (m_bAssociate && !Revision(other).IsEmpty())
        Viewer(other).ZoomToArea(area[0], area[1], area[2], area[3]);
}

void CPartChangeLableBrowseDlg::ShowProperty(int list) {
    CSortListCtrl& labels = List(list);
    // Needs rows and a selected row; m_nRow is -1 after each reload.
    if (labels.GetItemCount() == 0 || m_nRow[list] == -1)
        return;
    // The item dialog opens read-only on the existing label of this list's revision.
    CChangeLableItemDlg item;
    item.m_bNewLabel = 0;
    item.m_bReadOnly = 1;
    item.m_strChangeLabel = labels.GetItemText(m_nRow[list], 0);
    item.m_strPartCode = m_drawing.m_strPartCode;
    item.m_strRevNo = Revision(list);
    item.DoModal();
}

void CPartChangeLableBrowseDlg::OnUpperDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // Zooms first, then opens the properties, both for the row last selected.
    ShowLabelArea(kUpper, m_nRow[kUpper]);
    ShowProperty(kUpper);
}

void CPartChangeLableBrowseDlg::OnLowerDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    ShowLabelArea(kLower, m_nRow[kLower]);
    ShowProperty(kLower);
}

void CPartChangeLableBrowseDlg::OnUpperViewerMouseDown(short button, short, double x, double y) {
    // Button value 2 opens the viewer command menu at the pointer; other buttons do nothing here.
    if (button == 2)
        TrackViewerCommandMenu(m_viewerUpper, x, y, this, false);
}

void CPartChangeLableBrowseDlg::OnLowerViewerMouseDown(short button, short, double x, double y) {
    if (button == 2)
        TrackViewerCommandMenu(m_viewerLower, x, y, this, false);
}

void CPartChangeLableBrowseDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    int dx = 0, dy = 0;
    // Sizing waits for the viewer window and for m_size to report a change; dx and dy are the
    // change since the last layout.
    if (!m_viewerUpper.GetSafeHwnd() || !m_size.Follow(*this, dx, dy))
        return;
    // The height change is split between the viewers. With dy of 101, half is 50: the upper
    // viewer's bottom moves 50, and the lower viewer's top moves 50 and its bottom 101.
    const int half = dy / 2;
    // A view that lays the window out (the Qt view) has already placed the controls.
    if (!m_viewerUpper.GetViewData()) {
        // The right-column controls move only sideways, with the width change.
        OffsetControls(*this,
                       {IDCANCEL, kRevBrowseId, kCurrentRevId, kUpperPropId, kLowerPropId, kUpperListId, kLowerListId,
                        kAssociateId, kCompareRevId, kPickRevId},
                       dx, 0);
        MoveEdges(m_viewerUpper, 0, 0, dx, half);
        MoveEdges(m_viewerLower, 0, half, dx, dy);
    }
    // Both viewers are refreshed in every case, including when the view has placed them itself.
    m_viewerUpper.UpdateView();
    m_viewerLower.UpdateView();
    Invalidate();
}

void CPartChangeLableBrowseDlg::PostNcDestroy() {
    DeleteItemTexts(m_arrRows);
    CDialog::PostNcDestroy();
}

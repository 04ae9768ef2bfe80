/*
 * Shows, for one change order given by m_strECOGroup and m_strECONo, the AutoCAD drawings attached
 * to it, the change labels recorded on a picked drawing, and that drawing in a viewer.
 * OnInitDialog fills the file list from ECORelateFile. Picking a file row sets m_strDocType,
 * fetches that drawing into m_copies' folder, shows it and reloads the labels for that document.
 * Picking a label zooms the viewer to the label's stored rectangle, and a double-click or the
 * properties button opens the label read-only in CECOChangeLableItemDlg. The manage button hands
 * the same keys to CECOChangeLableMaintainDlg and reloads the labels when it closes, so a file
 * must have been picked first.
 */
#include "changeorders/ECOChangeLableBrowseDlg.h"

#include "changeorders/ChangeLabelList.h"
#include "changeorders/ECOChangeLableItemDlg.h"
#include "changeorders/ECOChangeLableMaintainDlg.h"
#include "changeorders/ECODocumentDrawing.h"
#include "changeorders/PartDrawingSource.h"
#include "controls/ListHelpers.h"
#include "controls/ProgressDlg.h"
#include "controls/RedlineViewDlg.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"

namespace {

using EcoBrowseDlg = CECOChangeLableBrowseDlg;

// Builds one list control template placed with vq::kBeside at the given size, so both lists share
// the same placement rule.
vq::ControlTemplate List(int id, int width, int height) {
    return ChangeLabelListTemplate(id, vq::kBeside, width, height);
}

// The label list sits beside the file list and the viewer fills the space below them, while the
// buttons and the two read-only key boxes stack in the right column. The properties button starts
// disabled until EnableProperties finds labels.
const vq::DialogTemplate kBrowseTemplate{
    "设计更改标记浏览",
    {vq::Label("更改附加文件列表"), List(EcoBrowseDlg::kFileListId, 420, 130),
     vq::Label("更改标记列表", vq::kBeside), List(EcoBrowseDlg::kLabelListId, 220, 130),
     vq::CustomWindow(EcoBrowseDlg::kViewerId, vq::kFill, 0, CRect(0, 0, 680, 420)),
     vq::PushButton(IDCANCEL, "退出", vq::kRightColumn),
     vq::PushButton(EcoBrowseDlg::kManageId, "更改标记...", vq::kRightColumn),
     vq::PushButton(EcoBrowseDlg::kPropertiesId, "属性...", vq::kRightColumn, WS_DISABLED),
     vq::Label("更改单据类型", vq::kRightColumn),
     vq::EditBox(EcoBrowseDlg::kGroupId, vq::kRightColumn, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("更改单编号", vq::kRightColumn),
     vq::EditBox(EcoBrowseDlg::kNumberId, vq::kRightColumn, ES_AUTOHSCROLL | ES_READONLY)},
    CSize(900, 660),
    WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX};
// Ties kBrowseTemplate to IDD, the resource id the constructor passes to CDialog.
const vq::TemplateRegistration kBrowseRegistration(CECOChangeLableBrowseDlg::IDD, kBrowseTemplate);

// Columns read per label row: ChangeLabel, ChangeArea and ChangeCount, in the order of the SELECT
// in LoadLabels.
constexpr int kLabelColumns = 3;

} // namespace

// LVN_ITEMCHANGED arrives for every state change of a row, not only selection, so both list
// handlers filter for a new selection themselves.
BEGIN_MESSAGE_MAP(CECOChangeLableBrowseDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(CECOChangeLableBrowseDlg::kManageId, &CECOChangeLableBrowseDlg::OnManageLabels)
    ON_BN_CLICKED(CECOChangeLableBrowseDlg::kPropertiesId, &CECOChangeLableBrowseDlg::OnLabelProperties)
    ON_NOTIFY(LVN_ITEMCHANGED, CECOChangeLableBrowseDlg::kFileListId,
              &CECOChangeLableBrowseDlg::OnFileListClick)
    ON_NOTIFY(LVN_ITEMCHANGED, CECOChangeLableBrowseDlg::kLabelListId,
              &CECOChangeLableBrowseDlg::OnLabelChanged)
    ON_NOTIFY(NM_DBLCLK, CECOChangeLableBrowseDlg::kLabelListId, &CECOChangeLableBrowseDlg::OnLabelDblClick)
    ON_VIEWER_MOUSEDOWN(CECOChangeLableBrowseDlg::kViewerId, &CECOChangeLableBrowseDlg::OnViewerMouseDown)
END_MESSAGE_MAP()

CECOChangeLableBrowseDlg::CECOChangeLableBrowseDlg(CWnd* parent) : CDialog(IDD, parent) {}

// The row records are freed both here and in PostNcDestroy, so both paths run DeleteItemTexts on
// the same array.
CECOChangeLableBrowseDlg::~CECOChangeLableBrowseDlg() {
    DeleteItemTexts(m_arrRows);
}

// The key boxes are read-only, so DDX_Text only displays m_strECOGroup and m_strECONo, and an
// UpdateData(TRUE) copies that same text back.
void CECOChangeLableBrowseDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kLabelListId, m_listLabels);
    DDX_Control(pDX, kFileListId, m_listFiles);
    DDX_Control(pDX, kViewerId, m_viewer);
    DDX_Text(pDX, kGroupId, m_strECOGroup);
    DDX_Text(pDX, kNumberId, m_strECONo);
}

// Adds grid lines, full-row selection and the system file icons, then five columns. Column 0 holds
// the document type, and columns 1 to 4 receive the query fields FileType, FileBulk, Other1 and
// Other4.
void CECOChangeLableBrowseDlg::SetUpLists() {
    m_listFiles.SetExtendedStyle(m_listFiles.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_listFiles.SetImageList(CSysImageList::GetImageList(FALSE), LVSIL_NORMAL);
    m_listFiles.SetImageList(CSysImageList::GetImageList(TRUE), LVSIL_SMALL);
    int column = 0;
    for (const auto& [text, width] : {std::pair<const char*, int>{"文件说明", 140},
                                      {"文件类型", 120},
                                      {"大小", 60},
                                      {"文件日期", 110},
                                      {"备注", 110}})
        m_listFiles.InsertColumn(column++, text, LVCFMT_LEFT, width);

    // false selects the browse layout of the shared label list setup, while the maintain dialog
    // passes true.
    SetUpChangeLabelList(m_listLabels, m_imageRows, false);
}

// The connection and close mode are copied from theApp before LoadRelatedFiles needs them. A blank
// drawing is loaded first so the viewer shows something until a file is picked. m_size.Start runs
// last, once the controls exist, and OnSize does nothing while the viewer has no window.
BOOL CECOChangeLableBrowseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    SetUpLists();
    const CString blank = BlankDrawingPath();
    if (!blank.IsEmpty())
        m_viewer.SetDrawingFile(blank);
    LoadRelatedFiles();
    m_size.Start(*this);
    return TRUE;
}

// Rebuilds the file list for this order and resets m_nFileSelected to -1, so the next pick of any
// row, row 0 included, counts as new. A COM error is reported and leaves the rows inserted so far
// in the list.
void CECOChangeLableBrowseDlg::LoadRelatedFiles() {
    CWaitCursor wait;
    m_nFileSelected = -1;
    m_listFiles.DeleteAllItems();
    CString sql;
    sql.Format(
        "SELECT DocType, FileName, FileType, FileBulk, Other1, Other4 FROM ECORelateFile WHERE ECOGroup='%s' "
        "AND ECONo='%s'",
        SqlQuote(m_strECOGroup), SqlQuote(m_strECONo));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // Rows with DocType _VQ_ECO are skipped, and so are rows whose name lacks ".DWG" in any
        // case. For example, "part.dwg" is kept and "notes.pdf" is skipped.
        for (; !rs->IsEOF(); rs->MoveNext()) {
            const CString docType = VariantToString(rs->GetCollect(0L));
            CString fileName = VariantToString(rs->GetCollect(1L));
            // The change-order sheet itself and documents that are no AutoCAD drawings are left out.
            if (docType.CompareNoCase("_VQ_ECO") == 0)
                continue;
            // The match is made case-insensitive by upper-casing a copy, and Find accepts ".DWG"
            // anywhere in the name.
            CString upper = fileName;
            upper.MakeUpper();
            if (upper.Find(".DWG") < 0)
                continue;
            const int row = m_listFiles.InsertItem(m_listFiles.GetItemCount(), docType,
                                                   CSysImageList::GetIconIndex(fileName));
            // f - 1 maps field 2 (FileType) to column 1 and field 5 (Other4) to column 4. FileName
            // itself only chooses the icon.
            for (long f = 2; f < 6; ++f)
                m_listFiles.SetItemText(row, static_cast<int>(f - 1), VariantToString(rs->GetCollect(f)));
        }
        // Closing depends on the app's setting, and the smart pointer releases the recordset
        // either way.
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

// Fetches the attached drawing keyed by the order and m_strDocType into m_copies' folder. It
// returns 1 after showing the local copy, or 0 when the path came back empty, in which case the
// viewer keeps the drawing it had.
int CECOChangeLableBrowseDlg::DownloadDocument() {
    CECODocumentDrawing drawing;
    drawing.m_strECOGroup = m_strECOGroup;
    drawing.m_strECONo = m_strECONo;
    drawing.m_strDocType = m_strDocType;
    m_strFetched = drawing.DownloadDocument(m_copies.Path());
    if (m_strFetched.IsEmpty())
        return 0;
    m_viewer.SetDrawingFile(m_strFetched);
    return 1;
}

// Only a newly selected row different from the current file is handled, so repeated notifications
// for the same row don't download again. m_strDocType must be set before DownloadDocument and
// LoadLabels, which both key on it. EnableProperties then reads the count that LoadLabels just
// produced.
void CECOChangeLableBrowseDlg::OnFileListClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* info = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    if (!IsRowNewlySelected(pNMHDR) || info->iItem == m_nFileSelected)
        return;
    m_nFileSelected = info->iItem;
    m_strDocType = m_listFiles.GetItemText(m_nFileSelected, 0);
    CLabelProgress progress("正在自动显示附加文件更改标记......");
    DownloadDocument();
    progress.SetPos(6);
    LoadLabels();
    EnableProperties();
    progress.SetPos(10);
}

// The button is usable only while labels exist; with none, OnLabelProperties would return at once
// anyway.
void CECOChangeLableBrowseDlg::EnableProperties() {
    GetDlgItem(kPropertiesId)->EnableWindow(m_listLabels.GetItemCount() > 0);
}

// Clears the selection index, the rows and their CItemText records before reading, so rows of the
// previous document never remain. ReadChangeLabelRows then fills both the list and m_arrRows with
// three columns for the current m_strDocType.
void CECOChangeLableBrowseDlg::LoadLabels() {
    CWaitCursor wait;
    m_nLabelSelected = -1;
    m_listLabels.DeleteAllItems();
    DeleteItemTexts(m_arrRows);
    CString sql;
    sql.Format("SELECT ChangeLabel, ChangeArea, ChangeCount FROM ECOFileChangeLabel WHERE ECOGroup='%s' AND "
               "ECONo='%s' AND DocType='%s'",
               SqlQuote(m_strECOGroup), SqlQuote(m_strECONo), SqlQuote(m_strDocType));
    ReadChangeLabelRows(m_listLabels, sql, m_pConnection, m_nAdoCloseMode, kLabelColumns, m_arrRows);
}

// UpdateData(TRUE) reads the key boxes back before they build the drawing key. A row out of range,
// such as -1 with nothing selected, gives 0, as does a label whose area can't be read. Otherwise
// the viewer zooms to the four stored coordinates and the method returns 1.
int CECOChangeLableBrowseDlg::ShowLabelArea(int row) {
    UpdateData(TRUE);
    if (row < 0 || row >= m_listLabels.GetItemCount())
        return 0;
    CECODocumentDrawing drawing;
    drawing.m_strECOGroup = m_strECOGroup;
    drawing.m_strECONo = m_strECONo;
    drawing.m_strDocType = m_strDocType;
    double area[4];
    if (!drawing.ReadLabelArea(m_listLabels.GetItemText(row, 0), area))
        return 0;
    m_viewer.ZoomToArea(area[0], area[1], area[2], area[3]);
    return 1;
}

// Uses the same filter as the file list: only a newly selected row that differs from
// m_nLabelSelected zooms.
void CECOChangeLableBrowseDlg::OnLabelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const auto* info = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    if (!IsRowNewlySelected(pNMHDR) || info->iItem == m_nLabelSelected)
        return;
    m_nLabelSelected = info->iItem;
    ShowLabelArea(m_nLabelSelected);
}

// A double-click goes through the same checks as the button, so on an empty list it does nothing.
void CECOChangeLableBrowseDlg::OnLabelDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    OnLabelProperties();
}

// Opens the picked label as an existing one (m_bNewLabel 0) and read-only. An empty list returns
// silently, while a list with no selection shows a prompt.
void CECOChangeLableBrowseDlg::OnLabelProperties() {
    if (m_listLabels.GetItemCount() == 0)
        return;
    if (m_nLabelSelected < 0) {
        AfxMessageBox("请选择指定的更改标记...");
        return;
    }
    CECOChangeLableItemDlg item;
    item.m_bNewLabel = 0;
    item.m_bReadOnly = 1;
    item.m_strChangeLabel = m_listLabels.GetItemText(m_nLabelSelected, 0);
    item.m_strECOGroup = m_strECOGroup;
    item.m_strECONo = m_strECONo;
    item.m_strDocType = m_strDocType;
    item.DoModal();
}

// A picked file is required because the maintain dialog works on m_strDocType. Whatever that
// dialog returns, the labels are reloaded afterwards, since it writes to the database directly,
// and the properties button follows the new count.
void CECOChangeLableBrowseDlg::OnManageLabels() {
    if (m_nFileSelected < 0) {
        AfxMessageBox("请先选择制定的附加文件...");
        return;
    }
    CECOChangeLableMaintainDlg dlg;
    dlg.m_strECOGroup = m_strECOGroup;
    dlg.m_strECONo = m_strECONo;
    dlg.m_strDocType = m_strDocType;
    dlg.m_bEditOverride = m_bEditOverride;
    dlg.DoModal();
    LoadLabels();
    EnableProperties();
}

// Button 2 opens the viewer's command menu at the clicked drawing coordinates; other buttons are
// ignored.
void CECOChangeLableBrowseDlg::OnViewerMouseDown(short button, short, double x, double y) {
    if (button == 2)
        TrackViewerCommandMenu(m_viewer, x, y, this, false);
}

void CECOChangeLableBrowseDlg::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    int dx = 0, dy = 0;
    if (!m_viewer.GetSafeHwnd() || !m_size.Follow(*this, dx, dy))
        return;
    // A view that lays the window out (the Qt view) has already placed the controls.
    if (!m_viewer.GetViewData()) {
        OffsetControls(*this, {IDCANCEL, kManageId, kPropertiesId, kGroupId, kNumberId, kLabelListId}, dx, 0);
        MoveEdges(m_viewer, 0, 0, dx, dy);
        MoveEdges(m_listFiles, 0, 0, dx, 0);
    }
    m_viewer.UpdateView();
    Invalidate();
}

// The row records are freed again when the window is destroyed, in addition to the destructor.
void CECOChangeLableBrowseDlg::PostNcDestroy() {
    DeleteItemTexts(m_arrRows);
    CDialog::PostNcDestroy();
}

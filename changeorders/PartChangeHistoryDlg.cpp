/*
 * Shows the change history of one part. On opening, the dialog takes the connection and login user
 * from the application object and builds the columns and the state list. If a part code is already
 * set, it runs a query that fills the list and, alongside it, an array of CItemText records owned
 * by the dialog, one per row, each row's item data pointing at its record. The chosen state
 * decides which SQL the query runs. The row buttons and a double click act on columns 1 to 3 of
 * the selected row. A column click sorts and renumbers the rows, export writes the list as padded
 * GBK text, and Cancel stores the product-class check.
 */
#include "changeorders/PartChangeHistoryDlg.h"

#include "changeorders/ECOAuditResultDlg.h"
#include "changeorders/NoticeFormView.h"
#include "controls/DocViewLauncher.h"
#include "controls/ItemTextSort.h"
#include "controls/ListHelpers.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "parts/ChangeOrderSheet.h"
#include "parts/PartBorrowQueryDlg.h"
#include "parts/PartRevSelectDlg.h"
#include "platform/base/File.h"
#include "platform/base/MessageBox.h"
#include "platform/base/TextCodec.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/os/ShellOpen.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"

namespace {

using ChangeHistoryDlg = CPartChangeHistoryDlg;

// The part code, name and manager edits are read-only, and the manager button and the all-products
// and responsible checks start disabled. Only the state list, the Start, Export and row buttons,
// and the product-class check are left for the user to work.
const vq::DialogTemplate kPartChangeHistoryTemplate{
    "零部件更改历史",
    {vq::GroupFrame("", ChangeHistoryDlg::kFrameId),
     vq::CheckBox(ChangeHistoryDlg::kProductCheckId, "产品"),
     vq::Label("零部件图号:", vq::kBeside),
     vq::EditBox(ChangeHistoryDlg::kPartCodeId, vq::kBeside, ES_READONLY),
     vq::PushButton(ChangeHistoryDlg::kPartButtonId, "...", vq::kBeside),
     vq::Label("零部件图名:", vq::kBeside),
     vq::EditBox(ChangeHistoryDlg::kPartNameId, vq::kBeside, ES_READONLY),
     vq::Label("负责人:", vq::kBeside),
     vq::EditBox(ChangeHistoryDlg::kManagerId, vq::kBeside, ES_READONLY),
     vq::PushButton(ChangeHistoryDlg::kManagerButtonId, "...", vq::kBeside, WS_DISABLED),
     vq::ReportList(ChangeHistoryDlg::kListId, vq::kFill, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
     vq::PushButton(IDCANCEL, "退出", vq::kRightColumn),
     vq::DropDownList(ChangeHistoryDlg::kStateComboId, vq::kRightColumn),
     vq::CheckBox(ChangeHistoryDlg::kAllProductsId, "所有产品", vq::kRightColumn, WS_DISABLED),
     vq::CheckBox(ChangeHistoryDlg::kResponsibleId, "负 责 制", vq::kRightColumn, WS_DISABLED),
     vq::CheckBox(ChangeHistoryDlg::kSearchModeId, "查询模式", vq::kRightColumn),
     vq::DefPushButton(ChangeHistoryDlg::kStartId, "开始...", vq::kRightColumn),
     vq::PushButton(ChangeHistoryDlg::kExportId, "导出...", vq::kRightColumn),
     vq::PushButton(ChangeHistoryDlg::kDrawingPropId, "图纸属性...", vq::kRightColumn),
     vq::PushButton(ChangeHistoryDlg::kBorrowId, "涉及借用...", vq::kRightColumn),
     vq::PushButton(ChangeHistoryDlg::kOrderPropId, "单据属性...", vq::kRightColumn),
     vq::PushButton(ChangeHistoryDlg::kAuditResultId, "评审结果...", vq::kRightColumn),
     vq::CheckBox(ChangeHistoryDlg::kByProductClassId, "产品大类", vq::kRightColumn)},
    CSize(882, 584)};

// Ties this template to CPartChangeHistoryDlg::IDD, the id the constructor hands to CDialog.
const vq::TemplateRegistration kPartChangeHistoryRegistration(CPartChangeHistoryDlg::IDD,
                                                              kPartChangeHistoryTemplate);

struct ColumnSpec {
    const char* header;
    int width;
};
// Column 0 is the row number; columns 1 to 7 take, in order, the seven columns every query in
// BuildQuerySql selects: group, notice number, part code, part name, date, IsChanged or State, and
// revision.
constexpr ColumnSpec kColumns[] = {{"序号", 50},   {"类  型", 80},   {"编  号", 135},    {"图  号", 100},
                                   {"图  名", 100}, {"更改日期", 120}, {"状态/更新", 90}, {"版本", 50}};
// Must equal the entries of kColumns and the export titles, and be one more than the query's
// columns and kExportWidths' entries.
constexpr int kColumnCount = 8;

const char* const kSelectRelease =
    "SELECT ECOGroup, ECONo, PartCode, PartName, SaveDate, IsChanged, RevNo FROM ECOPartRelease WHERE PartCode='%s'";

// Widths in bytes of the export's columns; the last column is not padded.
constexpr std::size_t kExportWidths[] = {6, 10, 25, 30, 30, 15, 10};

// A text in the export's code page, padded with blanks to width bytes (as "%-*s" pads).
std::string PaddedGbk(const CString& text, std::size_t width) {
    // Converting first makes the width count GBK bytes, not characters: "图名" is 4 bytes, so with
    // width 30 it gets 26 blanks. A text already as wide or wider is kept whole, with no blank
    // after it.
    std::string bytes = vq::Utf8ToGbk(text.str());
    if (bytes.size() < width)
        bytes.append(width - bytes.size(), ' ');
    return bytes;
}

// Pads fields 0 to 6 to kExportWidths' seven widths, then adds field 7 unpadded and ends the line
// with CRLF.
std::string ExportLine(const CString (&fields)[kColumnCount]) {
    std::string line;
    for (int c = 0; c < kColumnCount - 1; ++c)
        line += PaddedGbk(fields[c], kExportWidths[c]);
    return line + vq::Utf8ToGbk(fields[kColumnCount - 1].str()) + "\r\n";
}

} // namespace

BEGIN_MESSAGE_MAP(CPartChangeHistoryDlg, CDialog)
    ON_BN_CLICKED(CPartChangeHistoryDlg::kStartId, &CPartChangeHistoryDlg::OnStart)
    ON_CBN_CLOSEUP(CPartChangeHistoryDlg::kStateComboId, &CPartChangeHistoryDlg::OnStateCloseUp)
    ON_BN_CLICKED(CPartChangeHistoryDlg::kOrderPropId, &CPartChangeHistoryDlg::OnOrderProperty)
    ON_BN_CLICKED(CPartChangeHistoryDlg::kAuditResultId, &CPartChangeHistoryDlg::OnAuditResult)
    ON_BN_CLICKED(CPartChangeHistoryDlg::kBorrowId, &CPartChangeHistoryDlg::OnBorrow)
    ON_BN_CLICKED(CPartChangeHistoryDlg::kDrawingPropId, &CPartChangeHistoryDlg::OnDrawingProperty)
    ON_BN_CLICKED(CPartChangeHistoryDlg::kExportId, &CPartChangeHistoryDlg::OnExport)
    ON_NOTIFY(NM_DBLCLK, CPartChangeHistoryDlg::kListId, &CPartChangeHistoryDlg::OnDblClick)
    ON_NOTIFY(LVN_COLUMNCLICK, CPartChangeHistoryDlg::kListId, &CPartChangeHistoryDlg::OnColumnClick)
END_MESSAGE_MAP()

CPartChangeHistoryDlg::CPartChangeHistoryDlg(CWnd* parent) : CDialog(IDD, parent) {}

CPartChangeHistoryDlg::~CPartChangeHistoryDlg() {
    DeleteItemTexts(m_arrRows);
}

void CPartChangeHistoryDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
    DDX_Control(pDX, kStateComboId, m_comboState);
    DDX_Text(pDX, kPartCodeId, m_strPartCode);
    DDX_Text(pDX, kPartNameId, m_strPartName);
    DDX_Text(pDX, kManagerId, m_strManager);
    // The combo index is the state filter: 0 "未更新", 1 "已更新", 2 "所有正式" and 3 "编制中", in the order
    // OnInitDialog adds them. BuildQuerySql compares that index with kNotUpdated, kUpdated and
    // kPreparing.
    DDX_CBIndex(pDX, kStateComboId, m_nStateFilter);
    DDX_Check(pDX, kByProductClassId, m_bByProductClass);
    DDX_Check(pDX, kProductCheckId, m_bProduct);
    DDX_Check(pDX, kAllProductsId, m_bAllProducts);
    DDX_Check(pDX, kResponsibleId, m_bResponsible);
    DDX_Check(pDX, kSearchModeId, m_bSearchMode);
}

BOOL CPartChangeHistoryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_imageArrows.Create(344, 16, 10, RGB(0, 0, 0));
    m_list.m_header.SetImageList(&m_imageArrows);
    m_pConnection = theApp.m_pConnPDM;
    m_strManager = theApp.m_strLoginUser;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int c = 0; c < kColumnCount; ++c)
        m_list.InsertColumn(c, kColumns[c].header, LVCFMT_LEFT, kColumns[c].width);
    // The order of these AddString calls fixes the indexes the state filter takes, so inserting or
    // reordering a string changes which query an index selects.
    for (const char* state : {"未更新", "已更新", "所有正式"})
        m_comboState.AddString(state);
    m_comboState.AddString("编制中");
    // Defaults to 0 when the setting is missing; OnCancel writes the check back under the same
    // section and key.
    m_bByProductClass = ReadSettingInt("选择产品", "按产品大类", "0");
    // Pushes the members into the controls, among them a part code set before the dialog opened
    // and the manager taken from the login user.
    UpdateData(FALSE);
    // The part is fixed for the whole life of the dialog.
    GetDlgItem(kPartButtonId)->EnableWindow(FALSE);
    GetDlgItem(kProductCheckId)->EnableWindow(FALSE);
    GetDlgItem(kSearchModeId)->EnableWindow(FALSE);
    // Without a part code the list stays empty and the three row buttons stay disabled until a
    // query finds rows.
    if (!m_strPartCode.IsEmpty())
        RunQuery();
    else
        EnableRowButtons(FALSE);

    m_resize.Create(this);
    m_resize.Add(kFrameId, 0, 0, 100, 0);
    m_resize.Add(kListId, 0, 0, 100, 100);
    for (int id : {IDCANCEL, kStateComboId, kAllProductsId, kResponsibleId, kSearchModeId, kStartId, kExportId,
                   kDrawingPropId, kBorrowId, kOrderPropId, kAuditResultId, kByProductClassId})
        m_resize.Add(id, 100, 100, 0, 0);
    m_resize.SetMinimumTrackingSize();
    CenterWindow();
    return TRUE;
}

// Example: for kUpdated and part X the SQL is the release select for PartCode='X' plus "AND
// IsChanged='是'". kPreparing instead lists modification notices not yet in "正式" whose parts
// include the code, filling the group with "修改单", the code and name from the dialog, State in
// column 6 and an empty revision. Any other index, "所有正式" or -1 among them, reads every release
// row of the part.
CString CPartChangeHistoryDlg::BuildQuerySql(int stateFilter) const {
    const CString code = SqlQuote(m_strPartCode);
    CString sql;
    switch (stateFilter) {
    case kNotUpdated:
    case kUpdated:
        sql.Format(CString(kSelectRelease) + " AND %s", code,
                   stateFilter == kNotUpdated ? "IsChanged='否'" : "IsChanged='是'");
        break;
    case kPreparing:
        sql.Format("SELECT '修改单', ECONo, '%s', '%s', SaveDate, State, '' FROM ECOModifyManage WHERE "
                   "State<>'正式' AND ECONo IN (SELECT ECONo FROM ECOModifyPart WHERE PartCode='%s')",
                   code, SqlQuote(m_strPartName), code);
        break;
    default:
        sql.Format(kSelectRelease, code);
        break;
    }
    return sql;
}

void CPartChangeHistoryDlg::OnStart() {
    RunQuery();
}

void CPartChangeHistoryDlg::LookUpPartName() {
    CString sql;
    sql.Format("SELECT TName FROM VqkorvelAll_title WHERE TCode='%s'", SqlQuote(m_strPartCode));
    // The name is read from the title table by the part code and trimmed before it is shown.
    m_strPartName = theApp.GetSqlString(sql);
    m_strPartName.Trim();
    UpdateData(FALSE);
}

void CPartChangeHistoryDlg::RunQuery() {
    // Reads the controls first, so the query uses the state now in the combo, even one declined
    // earlier in OnStateCloseUp.
    UpdateData(TRUE);
    if (m_strPartName.IsEmpty())
        LookUpPartName();
    CWaitCursor wait;
    // Clears both the list and its records before reading, so the item data never points at a
    // deleted record.
    m_list.DeleteAllItems();
    DeleteItemTexts(m_arrRows);
    EnableRowButtons(FALSE);
    const CString sql = BuildQuerySql(m_nStateFilter);
    bool complete = true;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            auto* record = new CItemText;
            CString number;
            // Rows are numbered from 1 in the order the recordset returns them.
            number.Format("%d", m_list.GetItemCount() + 1);
            record->SetFirstField(number);
            // Recordset field f goes to record field f + 1 and list column f + 1.
            for (long f = 0; f < kColumnCount - 1; ++f)
                record->SetField(static_cast<int>(f) + 1, VariantToString(rs->GetCollect(f)));
            m_arrRows.Add(record);
            const int row = m_list.InsertItem(m_list.GetItemCount(), number);
            // The item data ties each row to its record, so the records follow their rows through
            // a sort and RenumberRows can reach them.
            m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
            for (int c = 1; c < kColumnCount; ++c)
                m_list.SetItemText(row, c, record->GetField(c));
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        // Rows read before the error stay in the list; the error is reported with the SQL that
        // failed.
        complete = false;
        theApp.ReportSqlError(e, sql);
    }
    // After a failed read the rows shown are not the whole history: the row buttons wait for the
    // next query.
    if (complete && m_list.GetItemCount() > 0)
        EnableRowButtons(TRUE);
    // Selects the first row, even after a failed read, so the row commands have a row to act on.
    if (m_list.GetItemCount() > 0) {
        m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(0, FALSE);
    }
}

void CPartChangeHistoryDlg::EnableRowButtons(BOOL enable) {
    for (int id : {kBorrowId, kOrderPropId, kAuditResultId})
        GetDlgItem(id)->EnableWindow(enable);
}

void CPartChangeHistoryDlg::OnStateCloseUp() {
    const int index = m_comboState.GetCurSel();
    // Nothing happens when the state is unchanged, nothing is selected or there is no part. If the
    // user answers No, the combo shows the new state but m_nStateFilter keeps the old one until
    // the next RunQuery reads the controls.
    if (index == m_nStateFilter || index < 0 || m_strPartCode.IsEmpty())
        return;
    if (vq::ShowMessageBox("操作提示", "数据发生变化，是否更新显示...", MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        RunQuery();
}

// Returns -1 after telling the user to select a row.
int CPartChangeHistoryDlg::SelectedRowOrTell() {
    const int row = GetFirstSelectedItem(m_list);
    if (row < 0)
        AfxMessageBox("请选择列表项...");
    return row;
}

void CPartChangeHistoryDlg::OnOrderProperty() {
    const int row = SelectedRowOrTell();
    if (row < 0)
        return;
    // Column 1 holds the group and column 2 the notice number; the notice opens read-only.
    const CString group = m_list.GetItemText(row, 1);
    const CString number = m_list.GetItemText(row, 2);
    ShowNoticeReadOnly(group, number);
}

void CPartChangeHistoryDlg::OnAuditResult() {
    const int row = SelectedRowOrTell();
    if (row < 0)
        return;
    CECOAuditResultDlg dlg;
    dlg.m_strECONo = m_list.GetItemText(row, 2);
    dlg.m_strECOGroup = m_list.GetItemText(row, 1);
    dlg.DoModal();
}

void CPartChangeHistoryDlg::OnBorrow() {
    const int row = SelectedRowOrTell();
    if (row < 0)
        return;
    CPartBorrowQueryDlg dlg;
    dlg.m_strPartCode = m_list.GetItemText(row, 3);
    dlg.DoModal();
}

void CPartChangeHistoryDlg::OnDrawingProperty() {
    const int row = SelectedRowOrTell();
    if (row < 0)
        return;
    // Drawing properties open at revision "A", with the change-history option off.
    CPartRevSelectDlg dlg;
    dlg.m_strPartCode = m_list.GetItemText(row, 3);
    dlg.m_strInitialRevision = "A";
    dlg.m_bChangeHistory = FALSE;
    dlg.DoModal();
}

// The order's sheet is fetched into the dialog's own folder, which goes with the dialog; once its
// program has been started with it, it stays while that program may still read it
// (vq::HandedToViewer).
void CPartChangeHistoryDlg::OnDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    const int row = GetFirstSelectedItem(m_list);
    if (row < 0)
        return;
    // Fetches the sheet of the row's group and number into m_copies' folder; an empty path means
    // no sheet was found for the order, and the user is told so.
    const CString path =
        FetchChangeOrderSheet(m_copies.Path(), m_list.GetItemText(row, 1), m_list.GetItemText(row, 2));
    if (path.IsEmpty()) {
        AfxMessageBox("没有对应的更改单，检查是否采用新的更改单编制方式填写...");
        return;
    }
    OpenDocumentFile(path);
}

void CPartChangeHistoryDlg::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    const int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    // Ignores a sub-item outside the eight columns.
    if (column < 0 || column >= kColumnCount)
        return;
    CWaitCursor wait;
    // Sorting moves the row numbers with the rows, so RenumberRows counts them from the top again
    // afterwards.
    SortListByItemText(m_list, column);
    RenumberRows();
}

// After a sort column 0 counts the rows from the top again, in the list and in the records.
void CPartChangeHistoryDlg::RenumberRows() {
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        CString number;
        number.Format("%d", row + 1);
        m_list.SetItemText(row, 0, number);
        if (auto* record = reinterpret_cast<CItemText*>(m_list.GetItemData(row)))
            record->SetFirstField(number);
    }
}

// The text holds a heading with the part code, a separator line, a title row followed by a blank
// line, then one line per row in the order the list now shows.
std::string CPartChangeHistoryDlg::ExportText() const {
    CString head;
    head.Format("产品或零部件图号: %s\r\n\r\n", m_strPartCode);
    std::string out = vq::Utf8ToGbk(head.str());
    out += vq::Utf8ToGbk("-----------------------图纸更改历史记录------------------------\r\n\r\n");
    const CString titles[kColumnCount] = {"序号", "类型", "编号", "图号", "图名", "更改日期", "已更新", "版本"};
    out += ExportLine(titles) + "\r\n";
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        CString fields[kColumnCount];
        for (int c = 0; c < kColumnCount; ++c)
            fields[c] = m_list.GetItemText(row, c);
        out += ExportLine(fields);
    }
    return out;
}

void CPartChangeHistoryDlg::OnExport() {
    if (m_list.GetItemCount() == 0) {
        AfxMessageBox("列表中无查询结果...");
        return;
    }
    CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "综合查询结果文件 (*.txt)|*.txt||", this);
    if (dialog.DoModal() != IDOK)
        return;
    CString ext = dialog.GetFileExt();
    ext.MakeUpper();
    // The extension check ignores case; any type other than TXT is refused with a message.
    if (ext != "TXT") {
        AfxMessageBox("该文件必须是TXT类型的文本文件!");
        return;
    }
    const CString path = dialog.GetPathName();
    {
        CWaitCursor wait;
        // On a failed write the user is told the path and is not offered to open the file.
        if (!vq::ReplaceFileContent(path, ExportText())) {
            AfxMessageBox("不能打开文件 " + path);
            return;
        }
    }
    if (vq::ShowMessageBox("操作提示", "存储完毕，是否打开该文件?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        vq::ShellOpenFile(path);
}

void CPartChangeHistoryDlg::OnCancel() {
    // Reads the check from the control first, so the value written is the one shown; it is stored
    // as its number, for example "1".
    UpdateData(TRUE);
    CString value;
    value.Format("%d", m_bByProductClass);
    WriteSetting("选择产品", "按产品大类", value);
    CDialog::OnCancel();
}

void CPartChangeHistoryDlg::PostNcDestroy() {
    DeleteItemTexts(m_arrRows);
    CDialog::PostNcDestroy();
}

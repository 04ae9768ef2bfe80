/*
 * Shows the work parts stored in TeamWorkPart, either for one work or for every work under a task,
 * in a single-selection list, and returns the chosen part's code and name in m_strPartCode and
 * m_strPartName. The caller sets the scope and the preset part before the dialog opens.
 * OnInitDialog builds the columns and calls FillPartList, which turns each row into a CItemText
 * record owned by m_records and linked to its list item. Selection changes keep m_nCurrentRow and
 * the two boxes in step. OK takes either the current row or text typed in manual-input mode. Clear
 * association ends with IDOK and both results empty.
 */
#include "teamwork/SelectWorkPartDlg.h"

#include "controls/ItemTextSort.h"
#include "core/ComError.h"
#include "core/ItemText.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"
#include "teamwork/WorkPartIds.h"

using namespace teamwork::part_ids;

namespace {

// The two boxes are created read-only and become editable only while the manual-input box is
// checked. The list allows one selected row at a time.
const vq::DialogTemplate kSelectWorkPartTemplate{
    "选择工作零部件",
    {vq::ReportList(kWorkPartList, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL),
     vq::Label("零部件图号"), vq::EditBox(kPickedCode, vq::kNoLayoutFlags, ES_AUTOHSCROLL | ES_READONLY),
     vq::Label("零部件图名", vq::kBeside),
     vq::EditBox(kPickedName, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::CheckBox(kManualInput, "手工输入", vq::kBeside), vq::DefPushButton(IDOK, "确定"),
     vq::PushButton(IDCANCEL, "取消", vq::kBeside),
     vq::PushButton(kClearAssociation, "撤消关联", vq::kBeside)},
    CSize(560, 360)};
const vq::TemplateListing kSelectWorkPartTemplateListing(kSelectWorkPartTemplate);

// One count sizes the header table, the five selected columns, the text array per row and the
// record fields, so every loop below runs over it.
constexpr int kWorkPartColumns = 5;

// The row records keep their fields apart with a character that part codes and names do not hold.
constexpr char kFieldSeparator = '\x1f';

// Only the exact text "0" reads as not used. Any other value reads as used, and that includes an
// empty text.
CString UsedFlagText(const CString& flag) {
    return flag == "0" ? CString("未") : CString("已");
}

// Two stored states get a display text. Any other state is shown as stored.
CString StateText(const CString& state) {
    if (state == "分配")
        return "上级分配";
    if (state == "自动")
        return "独自设计";
    return state;
}

} // namespace

BEGIN_MESSAGE_MAP(CSelectWorkPartDlg, CDialog)
    ON_NOTIFY(LVN_ITEMCHANGED, kWorkPartList, &CSelectWorkPartDlg::OnItemchangedList)
    ON_NOTIFY(LVN_COLUMNCLICK, kWorkPartList, &CSelectWorkPartDlg::OnColumnclickList)
    ON_NOTIFY(NM_DBLCLK, kWorkPartList, &CSelectWorkPartDlg::OnDblclkListOK)
    ON_BN_CLICKED(kManualInput, &CSelectWorkPartDlg::OnManualInput)
    ON_BN_CLICKED(kClearAssociation, &CSelectWorkPartDlg::OnClearAssociation)
END_MESSAGE_MAP()

CSelectWorkPartDlg::CSelectWorkPartDlg(CWnd* parent) : CDialog(kSelectWorkPartTemplate, parent) {}

CSelectWorkPartDlg::~CSelectWorkPartDlg() {
    DeleteItemTexts(m_records);
}

void CSelectWorkPartDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kWorkPartList, m_list);
    DDX_Check(pDX, kManualInput, m_bManualInput);
}

// The preset part's row is made current while filling. When no row matched, the first row is
// taken.
BOOL CSelectWorkPartDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    m_nDatabaseType = theApp.m_nDatabaseType;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_arrowImages.Create(344, 16, 10, RGB(0, 0, 0));
    m_list.m_header.SetImageList(&m_arrowImages);
    m_rowImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    // Every row is inserted with image 0. That index is valid only if this icon loaded.
    if (HICON icon = vq::LoadIconResource(6007))
        m_rowImages.Add(icon);
    m_list.SetImageList(&m_rowImages, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const std::pair<const char*, int> columns[kWorkPartColumns] = {
        {"图号", 140}, {"图名", 140}, {"负责人", 70}, {"已提交", 70}, {"类型", 90}};
    for (int c = 0; c < kWorkPartColumns; ++c)
        m_list.InsertColumn(c, columns[c].first, LVCFMT_LEFT, columns[c].second);
    FillPartList();
    if (m_list.GetItemCount() > 0) {
        if (m_nCurrentRow == -1)
            m_nCurrentRow = 0;
        m_list.SetItemState(m_nCurrentRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(m_nCurrentRow, FALSE);
        ShowRowInBoxes(m_nCurrentRow);
    } else {
        // With an empty list, OK stays off until manual input is switched on.
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
    return TRUE;
}

void CSelectWorkPartDlg::PostNcDestroy() {
    DeleteItemTexts(m_records);
    CDialog::PostNcDestroy();
}

void CSelectWorkPartDlg::FillPartList() {
    CWaitCursor wait;
    m_list.DeleteAllItems();
    DeleteItemTexts(m_records);
    // Without a scope the list is simply left empty and no query runs.
    if (m_strScopeCode.IsEmpty())
        return;
    CString sql;
    // With m_bTaskScope off, the scope code is a WorkID. With it on, the code is a task number,
    // and the parts of all its works are read. Database type 2 trims WorkID before comparing.
    if (!m_bTaskScope)
        sql.Format("SELECT PartCode, PartName, UserName, UsedFlag, State FROM TeamWorkPart WHERE WorkID='%s'",
                   SqlQuote(m_strScopeCode));
    else if (m_nDatabaseType == 2)
        sql.Format(
            "SELECT PartCode, PartName, UserName, UsedFlag, State FROM TeamWorkPart WHERE rtrim(WorkID) IN "
            "(SELECT WorkID FROM TeamWorkManage WHERE TaskNo='%s')",
            SqlQuote(m_strScopeCode));
    else
        sql.Format("SELECT PartCode, PartName, UserName, UsedFlag, State FROM TeamWorkPart WHERE WorkID IN "
                   "(SELECT WorkID FROM TeamWorkManage WHERE TaskNo='%s')",
                   SqlQuote(m_strScopeCode));
    // On a COM error the message is shown, and the rows read before the error stay listed.
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            CString texts[kWorkPartColumns];
            for (int c = 0; c < kWorkPartColumns; ++c)
                texts[c] = VariantToString(rs->GetCollect(static_cast<long>(c)));
            // The raw flag and state are converted before they are stored, so display and sorting
            // both use the readable texts.
            texts[3] = UsedFlagText(texts[3]);
            texts[4] = StateText(texts[4]);
            auto* record = new CItemText;
            record->m_cSeparator = kFieldSeparator;
            for (int c = 0; c < kWorkPartColumns; ++c)
                record->SetField(c, texts[c]);
            m_records.Add(record);
            const int row = m_list.InsertItem(m_list.GetItemCount(), texts[0], 0);
            for (int c = 1; c < kWorkPartColumns; ++c)
                m_list.SetItemText(row, c, texts[c]);
            // The item data points at the record, and sorting carries that pointer with the row.
            // The record itself stays owned by m_records.
            m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
            // The code is matched case-insensitively. If two rows share the preset code, the later
            // row wins.
            if (texts[0].CompareNoCase(m_strPartCode) == 0)
                m_nCurrentRow = row;
            rs->MoveNext();
        }
        if (m_nAdoCloseMode && rs->GetState() == adStateOpen)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
}

// Out-of-range rows are ignored, so passing -1 does nothing.
void CSelectWorkPartDlg::ShowRowInBoxes(int row) {
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    SetDlgItemText(kPickedCode, m_list.GetItemText(row, 0));
    SetDlgItemText(kPickedName, m_list.GetItemText(row, 1));
}

void CSelectWorkPartDlg::OnItemchangedList(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // Only a row that becomes selected becomes the current row; a row that loses the selection
    // stays current, so that OK still takes it.
    if (!(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED) ||
        (change->uOldState & LVIS_SELECTED))
        return;
    if (change->iItem == m_nCurrentRow)
        return;
    m_nCurrentRow = change->iItem;
    // The check box is read first. While manual input is on, typed text is not overwritten by the
    // newly selected row.
    UpdateData(TRUE);
    if (!m_bManualInput)
        ShowRowInBoxes(m_nCurrentRow);
}

void CSelectWorkPartDlg::OnColumnclickList(NMHDR* header, LRESULT* result) {
    *result = 0;
    // The current row is followed through the sort by its record.
    const DWORD_PTR current =
        m_nCurrentRow >= 0 && m_nCurrentRow < m_list.GetItemCount() ? m_list.GetItemData(m_nCurrentRow) : 0;
    SortListByItemText(m_list, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    // When no row was current, there is nothing to find again after the sort.
    if (current) {
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            if (m_list.GetItemData(row) == current)
                m_nCurrentRow = row;
    }
}

// A double-click goes through the same checks as the OK button.
void CSelectWorkPartDlg::OnDblclkListOK(NMHDR*, LRESULT* result) {
    OnOK();
    *result = 0;
}

void CSelectWorkPartDlg::SetBoxesEditable(bool editable) {
    // A control that cannot be reached as a CEdit is skipped.
    for (int id : {kPickedCode, kPickedName})
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id)))
            edit->SetReadOnly(!editable);
}

void CSelectWorkPartDlg::OnManualInput() {
    UpdateData(TRUE);
    SetBoxesEditable(m_bManualInput != 0);
    // Manual input enables OK even on an empty list. Turning manual input off again on an empty
    // list disables it.
    GetDlgItem(IDOK)->EnableWindow(m_bManualInput || m_list.GetItemCount() > 0);
}

// For example, with manual input on, an empty list (current row -1) and "A1" typed as the code,
// the checks pass and "A1" is returned.
void CSelectWorkPartDlg::OnOK() {
    UpdateData(TRUE);
    // A part typed by hand can be confirmed also when no row was ever current (empty list).
    if (m_nCurrentRow == -1 && !m_bManualInput) {
        AfxMessageBox("请先选择零部件...");
        return;
    }
    CString code, name;
    if (m_bManualInput) {
        GetDlgItemText(kPickedCode, code);
        GetDlgItemText(kPickedName, name);
    } else {
        code = m_list.GetItemText(m_nCurrentRow, 0);
        name = m_list.GetItemText(m_nCurrentRow, 1);
    }
    if (code.IsEmpty()) {
        AfxMessageBox("图号不能为空...");
        return;
    }
    m_strPartCode = code;
    m_strPartName = name;
    EndDialog(IDOK);
}

// This still ends with IDOK. Callers tell it apart from a choice only by the empty code.
void CSelectWorkPartDlg::OnClearAssociation() {
    m_strPartCode.Empty();
    m_strPartName.Empty();
    EndDialog(IDOK);
}

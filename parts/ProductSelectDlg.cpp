/*
 * A list picker whose m_nMode decides what it lists: products (0), projects (1), project templates
 * (2), an empty work-order list (3), reports (4), views (5) or, for any other value, the
 * engineering tables of one drawing code. OnInitDialog sets the columns and fills the report list
 * from the database. It then gives every row a CItemText record in its item data, so that
 * CompareProductRows can sort by any column; m_arrItemTexts owns those records and FreeItemTexts
 * releases them. Column clicks toggle the sort and the header arrow, and typing in the edit box
 * jumps to a row while column 0 is sorted ascending. OK copies the selected rows' columns into the
 * result arrays and strings. LoadControlledProducts is the rights query that the product tree
 * dialog also uses.
 */
#include "parts/ProductSelectDlg.h"

#include "core/ComError.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/ui/DataExchange.h"

namespace {

// Both radio buttons start hidden, and product mode shows them only when a filter style was given.
// There is no IDOK button, so Enter reaches OnOK, while the visible OK button goes through
// OnOkButton.
const vq::DialogTemplate kProductSelectTemplate{
    "选择产品",
    {vq::Label("总图号:", vq::kNoLayoutFlags, 0, 1252), vq::EditBox(1076, vq::kBeside),
     vq::RadioButton(1007, "显示所有", true, vq::kHidden),
     vq::RadioButton(1050, "显示型号", false, vq::kBeside | vq::kHidden), vq::ReportList(1003, vq::kFill),
     vq::PushButton(1236, "确定"), vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};
const vq::TemplateListing kProductSelectTemplateListing(kProductSelectTemplate);

// The fields of the row records are separated by a character that no text holds.
constexpr char kProductFieldSeparator = '\x1f';

// sortData holds the column for an ascending sort and -column-1 for a descending one. Column 0
// descending is -1, and column 2 descending is -3, which decodes back to 2. Rows without a record
// compare equal, and the comparison follows the locale's collation, ignoring case.
int CompareProductRows(LPARAM a, LPARAM b, LPARAM sortData) {
    int column = static_cast<int>(sortData >= 0 ? sortData : -sortData - 1);
    const auto* left = reinterpret_cast<const CItemText*>(a);
    const auto* right = reinterpret_cast<const CItemText*>(b);
    if (!left || !right)
        return 0;
    int result = left->GetField(column).CollateNoCase(right->GetField(column));
    return sortData >= 0 ? result : -result;
}

} // namespace

BEGIN_MESSAGE_MAP(CProductSelectDlg, CDialog)
    ON_BN_CLICKED(1236, &CProductSelectDlg::OnOkButton)
    ON_BN_CLICKED(1007, &CProductSelectDlg::OnShowModeChanged)
    ON_BN_CLICKED(1050, &CProductSelectDlg::OnShowModeChanged)
    ON_EN_CHANGE(1076, &CProductSelectDlg::OnSearchChanged)
    ON_NOTIFY(LVN_COLUMNCLICK, 1003, &CProductSelectDlg::OnColumnClick)
    ON_NOTIFY(LVN_ITEMCHANGED, 1003, &CProductSelectDlg::OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, 1003, &CProductSelectDlg::OnDblClick)
END_MESSAGE_MAP()

CProductSelectDlg::CProductSelectDlg(CWnd* parent) : CDialog(kProductSelectTemplate, parent) {}

CProductSelectDlg::~CProductSelectDlg() {
    FreeItemTexts();
}

// The radio group starting at 1007 maps to m_nShowMode: 0 shows all products, 1 only the filter
// style.
void CProductSelectDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1003, m_list);
    DDX_Control(pDX, 1076, m_editSearch);
    DDX_Text(pDX, 1076, m_strSearch);
    DDX_Radio(pDX, 1007, m_nShowMode);
}

void CProductSelectDlg::FreeItemTexts() {
    DeleteItemTexts(m_arrItemTexts);
}

// From here on the record belongs to m_arrItemTexts and lives until the next FreeItemTexts.
CItemText* CProductSelectDlg::NewItemText(const std::vector<CString>& fields) {
    auto* record = new CItemText;
    record->m_cSeparator = kProductFieldSeparator;
    for (std::size_t i = 0; i < fields.size(); ++i)
        record->SetField(static_cast<int>(i), fields[i]);
    m_arrItemTexts.Add(record);
    return record;
}

BOOL CProductSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    // A login set by the caller is kept; otherwise the application's login is used.
    if (m_strLoginUser.IsEmpty())
        m_strLoginUser = theApp.m_strLoginUser;
    // Single selection unless the caller asked for several rows.
    if (!m_bMultiSelect)
        m_list.ModifyStyle(0, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);

    // A non-zero product-rights setting restricts everyone but admin to controlled products
    // (m_nRightMode 2).
    m_nProductRight = atoi(ReadSetting("系统权限配置", "产品权限", "0"));
    if (m_nProductRight != 0 && m_strLoginUser.CompareNoCase("admin") != 0)
        m_nRightMode = 2;

    // Header arrows come from bitmap 344: OnColumnClick uses image 0 for an ascending sort and
    // image 1 for a descending one.
    m_imageArrows.Create(344, 16, 10, RGB(0, 0, 0));
    m_list.m_header.SetImageList(&m_imageArrows);
    m_imageRows.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (HICON icon = vq::LoadIconResource((m_nMode == 1 || m_nMode == 2) ? 6007 : 158))
        m_imageRows.Add(icon);
    m_list.SetImageList(&m_imageRows, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

    CString caption;
    auto columns = [&](std::initializer_list<std::pair<const char*, int>> list) {
        int i = 0;
        for (const auto& [text, width] : list)
            m_list.InsertColumn(i++, text, LVCFMT_LEFT, width);
    };
    auto hideSearch = [&] {
        if (CWnd* label = GetDlgItem(1252))
            label->ShowWindow(SW_HIDE);
        m_editSearch.ShowWindow(SW_HIDE);
    };
    switch (m_nMode) {
    case 0:
        caption = "选择产品";
        SetDlgItemText(1252, "总图号:");
        columns({{"总装图号", 120}, {"产品名称", 140}, {"产品型号", 110}, {"产品规格", 110}});
        // With a filter style the radios appear, and the filtered view is the default.
        if (!m_strFilterStyle.IsEmpty()) {
            GetDlgItem(1007)->ShowWindow(SW_SHOW);
            GetDlgItem(1050)->ShowWindow(SW_SHOW);
            m_nShowMode = 1;
            CheckRadioButton(1007, 1050, 1050);
        }
        // Fill, optionally narrow, then sort. The row of m_strCode is searched after sorting,
        // because sorting moves rows.
        FillProducts();
        AskShowAll();
        SortByColumn(0, true);
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            if (m_list.GetItemText(i, 0).CompareNoCase(m_strCode) == 0) {
                m_nCurrent = i;
                break;
            }
        }
        if (m_nRightMode == 2)
            caption.Format("选择产品 - [%s]控制", m_strLoginUser);
        break;
    case 1:
        caption = "选择项目";
        SetDlgItemText(1252, "项目编号:");
        columns({{"项目编号", 120}, {"项目名称", 160}, {"负责人", 100}, {"完成日期", 110}});
        FillFromStatement(
            "SELECT ProjectNo, ProjectName, ProjectManager, PreendedTime FROM ProjectManage WHERE "
            "ProjectPath='项目管理'",
            {0, 1, 2, 3}, true);
        break;
    case 2:
        caption = "选择项目模板";
        SetDlgItemText(1252, "项目编号:");
        columns({{"项目编号", 120}, {"项目名称", 160}, {"创建人", 100}, {"创建日期", 110}});
        FillFromStatement(
            "SELECT ProjectNo, ProjectName, ProjectManager, PreendedTime FROM ProjectTemplet WHERE "
            "ProjectPath='项目管理' ORDER BY ProjectName",
            {0, 1, 2, 3}, true);
        break;
    case 3:
        // No table supplies work-order numbers: the list stays empty.
        caption = "选择施工单号";
        SetDlgItemText(1252, "施工单号:");
        columns({{"施工单号", 110}, {"产品名称", 140}, {"所属产品", 100}, {"备注", 110}});
        m_list.DeleteAllItems();
        FreeItemTexts();
        m_nRowCount = 0;
        break;
    case 4:
        caption = "选择报表";
        hideSearch();
        columns({{"报表名称", 120}, {"模板图名", 100}, {"第二页有无标题栏", 120}, {"行数", 60}});
        // Report fields are taken by position from SELECT *: columns 0, 1, 2 and 4.
        FillFromStatement("SELECT * FROM Report", {0, 1, 2, 4}, false);
        // Report mode preselects nothing; after the switch, -1 is turned into row 0.
        m_nCurrent = -1;
        break;
    case 5: {
        caption = "选择视图";
        hideSearch();
        columns({{"视图名称", 130}, {"视图提示", 130}, {"备注", 120}});
        FillFromStatement("Select ViewName, ViewPrompt From ViewManage", {0, 1}, false);
        // The fixed views come first; the stored ones follow as "用户定义".
        const char* fixed[3][3] = {{"设计视图", "所有产品信息...", "系统设置"},
                                   {"产品视图", "所有产品组信息...", "系统设置"},
                                   {"零部件视图", "所有零部件信息...", "系统设置"}};
        // This loop runs before the fixed rows are inserted, so only the stored views get the
        // default prompt and "用户定义".
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            if (m_list.GetItemText(i, 1).IsEmpty())
                m_list.SetItemText(i, 1, "未指定提示符...");
            m_list.SetItemText(i, 2, "用户定义");
        }
        // Inserting at row 0 from the last entry down leaves the fixed views in the order 设计视图,
        // 产品视图, 零部件视图, above the stored ones.
        for (int i = 2; i >= 0; --i) {
            m_list.InsertItem(0, fixed[i][0], 0);
            m_list.SetItemText(0, 1, fixed[i][1]);
            m_list.SetItemText(0, 2, fixed[i][2]);
        }
        // The insertions shifted every stored row down by three, so the current row is searched
        // again.
        m_nCurrent = -1;
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            if (m_list.GetItemText(i, 0).CompareNoCase(m_strCode) == 0) {
                m_nCurrent = i;
                break;
            }
        }
        m_nRowCount = m_list.GetItemCount();
        break;
    }
    default: {
        caption = "选择工程表格名称";
        hideSearch();
        columns({{"表格名称", 130}, {"对应图纸图号", 130}, {"所在产品", 120}});
        CString sql;
        sql.Format("Select ContentName, TCode, Other1 From VqEngineerTable WHERE TCode='%s'",
                   SqlQuote(m_strDrawingCode));
        FillFromStatement(sql, {0, 1, 2}, false);
        break;
    }
    }

    // Gives each row a fresh record built from its displayed texts. This includes rows inserted
    // without item data, such as the fixed views, so every row can be sorted; the new records
    // replace any item data set while filling.
    RebuildItemData();
    m_nRowCount = m_list.GetItemCount();
    CString count;
    count.Format(" 共 %d 项", m_nRowCount);
    SetWindowText(caption + count);

    // With no match the first row is selected; on an empty list SelectRow selects nothing.
    if (m_nCurrent < 0)
        m_nCurrent = 0;
    SelectRow(m_nCurrent, true);
    // Column 0 shows the ascending arrow and the others show none, matching m_nSortColumn 0.
    for (int c = 0; c < m_list.GetColumnCount(); ++c)
        m_list.m_header.SetColumnImage(c, c == 0 ? 0 : -1);
    m_nSortColumn = 0;
    return TRUE;
}

void CProductSelectDlg::RebuildItemData() {
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        std::vector<CString> fields;
        for (int c = 0; c < m_list.GetColumnCount(); ++c)
            fields.push_back(m_list.GetItemText(i, c));
        m_list.SetItemData(i, reinterpret_cast<DWORD_PTR>(NewItemText(fields)));
    }
}

// Replaces the list with the rows of sql. fields gives, in order, the recordset column indexes
// shown in the list columns; it must not be empty, because the first one becomes the item text. A
// row matches m_strCode by its first column or, with matchName, by its second, and the last
// matching row becomes m_nCurrent. Without a connection the list stays empty. A COM error is
// reported and the rows read so far remain.
void CProductSelectDlg::FillFromStatement(const CString& sql, const std::vector<int>& fields,
                                          bool matchName) {
    m_list.DeleteAllItems();
    FreeItemTexts();
    m_nRowCount = 0;
    if (!m_pConnection)
        return;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            int row = m_list.GetItemCount();
            std::vector<CString> texts;
            for (int f : fields)
                texts.push_back(VariantToString(rs->GetCollect(static_cast<long>(f))));
            m_list.InsertItem(row, texts[0], 0);
            for (std::size_t c = 1; c < texts.size(); ++c)
                m_list.SetItemText(row, static_cast<int>(c), texts[c]);
            if (!m_strCode.IsEmpty() &&
                (texts[0].CompareNoCase(m_strCode) == 0 ||
                 (matchName && texts.size() > 1 && texts[1].CompareNoCase(m_strCode) == 0)))
                m_nCurrent = row;
            rs->MoveNext();
        }
        // The recordset is closed explicitly only when the application's close mode asks for it.
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    m_nRowCount = m_list.GetItemCount();
}

void CProductSelectDlg::LoadRights() {
    LoadControlledProducts(m_pConnection, m_strLoginUser, m_arrRightCodes);
}

namespace {
// Appends the first column of every row of the statement; a database error propagates.
void AppendFirstColumn(const _ConnectionPtr& connection, const CString& sql, CStringArray& codes) {
    _RecordsetPtr rs;
    rs.CreateInstance();
    rs->Open(sql, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    while (!rs->IsEOF()) {
        codes.Add(VariantToString(rs->GetCollect(0L)));
        rs->MoveNext();
    }
    rs->Close();
}
} // namespace

// Collects into codes the drawing codes login may see: first those granted with ManageType '控制' in
// ProductRight, then every product of the groups login manages. If the first query fails, the
// error is reported and the second is not run. A code may appear twice, which the membership tests
// that use the list tolerate.
void CProductSelectDlg::LoadControlledProducts(const _ConnectionPtr& connection, const CString& login,
                                               CStringArray& codes) {
    codes.RemoveAll();
    CString sql;
    try {
        sql.Format("SELECT ProductDwgCode FROM ProductRight WHERE UserLogName='%s' AND ManageType='控制'",
                   SqlQuote(login));
        AppendFirstColumn(connection, sql, codes);
    } catch (_com_error& e) {
        ReportComError(e);
        return;
    }
    try {
        sql.Format(
            "SELECT ProductDwgCode FROM Product WHERE ProductStyle IN (SELECT ProductStyle FROM ProductGroup "
            "WHERE Manager='%s')",
            SqlQuote(login));
        AppendFirstColumn(connection, sql, codes);
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
}

// Reads all four product columns, filtered by style (and by stand, when one is given) only in the
// style view with a filter style. A record is made for every row read, before the rights test, so
// rows left out still hold one in m_arrItemTexts until the next FreeItemTexts.
void CProductSelectDlg::FillProducts() {
    if (m_nRightMode == 2)
        LoadRights();
    CString sql = "SELECT ProductDwgCode,ProductName,ProductStyle,ProductStand FROM Product";
    if (m_nShowMode == 1 && !m_strFilterStyle.IsEmpty()) {
        if (m_strFilterStand.IsEmpty())
            sql.AppendFormat(" WHERE ProductStyle='%s'", SqlQuote(m_strFilterStyle));
        else
            sql.AppendFormat(" WHERE ProductStyle='%s' AND ProductStand='%s'", SqlQuote(m_strFilterStyle),
                             SqlQuote(m_strFilterStand));
    }
    m_list.DeleteAllItems();
    FreeItemTexts();
    m_nRowCount = 0;
    if (!m_pConnection)
        return;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            std::vector<CString> texts;
            for (long f = 0; f < 4; ++f)
                texts.push_back(VariantToString(rs->GetCollect(f)));
            CItemText* record = NewItemText(texts);
            bool allowed = m_nRightMode != 2;
            for (int i = 0; !allowed && i < m_arrRightCodes.GetSize(); ++i)
                allowed = m_arrRightCodes[i].CompareNoCase(texts[0]) == 0;
            if (allowed) {
                int row = m_list.GetItemCount();
                m_list.InsertItem(row, texts[0], 0);
                for (int c = 1; c < 4; ++c)
                    m_list.SetItemText(row, c, texts[static_cast<std::size_t>(c)]);
                m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
                if (!m_strCode.IsEmpty() && texts[0].CompareNoCase(m_strCode) == 0)
                    m_nCurrent = row;
            }
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    m_nRowCount = m_list.GetItemCount();
}

// Narrows the list to m_strStyle, and to m_strStand when that is set. It does nothing when asking
// is off, when neither is known, or when the user answers yes. An empty list is narrowed without
// asking. Column 2 is the style and column 3 the stand.
void CProductSelectDlg::AskShowAll() {
    if (!m_bAskShowAll || (m_strStyle.IsEmpty() && m_strStand.IsEmpty()))
        return;
    if (m_list.GetItemCount() > 0 &&
        vq::ShowMessageBox("操作提示", "是否显示所有产品信息?", MB_YESNO | MB_ICONQUESTION) == IDYES)
        return;
    // Walking backwards keeps the indexes of the rows not yet visited valid after each DeleteItem.
    for (int i = m_list.GetItemCount() - 1; i >= 0; --i) {
        bool keep = m_list.GetItemText(i, 2).CompareNoCase(m_strStyle) == 0;
        if (keep && !m_strStand.IsEmpty())
            keep = m_list.GetItemText(i, 3).CompareNoCase(m_strStand) == 0;
        if (!keep)
            m_list.DeleteItem(i);
    }
    m_nRowCount = m_list.GetItemCount();
}

// Encodes the direction into sortData as CompareProductRows expects; column 1 descending, for
// example, sends -2.
void CProductSelectDlg::SortByColumn(int column, bool ascending) {
    CWaitCursor wait;
    m_list.SortItems(&CompareProductRows, static_cast<DWORD_PTR>(ascending ? column : -column - 1));
}

void CProductSelectDlg::SelectRow(int row, bool deselectOthers) {
    // Item -1 applies the state change to every row, clearing all selections.
    if (deselectOthers)
        m_list.SetItemState(-1, 0, LVIS_SELECTED);
    // An out-of-range row leaves nothing selected and m_nCurrent unchanged.
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row, FALSE);
    m_nCurrent = row;
}

// Other modes only read the radio value. Product mode refills under the new view, narrows, and
// gives the new rows records.
void CProductSelectDlg::OnShowModeChanged() {
    UpdateData(TRUE);
    if (m_nMode != 0)
        return;
    FillProducts();
    AskShowAll();
    RebuildItemData();
    m_nRowCount = m_list.GetItemCount();
}

void CProductSelectDlg::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    *pResult = 0;
    int column = info->iSubItem;
    m_nSortColumn = column;
    int image = m_list.m_header.GetColumnImage(column);
    // A first click on a column, or a click on a column sorted descending, sorts ascending. A
    // click on a column showing the ascending arrow sorts descending.
    bool ascending = image != 0; // no arrow or the descending arrow: ascending
    // Search assumes column 0 in ascending order, so the edit box is enabled only then.
    m_editSearch.EnableWindow(column == 0 && ascending);
    for (int c = 0; c < 4 && c < m_list.GetColumnCount(); ++c)
        m_list.m_header.SetColumnImage(c, -1);
    m_list.m_header.SetColumnImage(column, ascending ? 0 : 1);
    SortByColumn(column, ascending);
    // Sorting moved rows, so the current row is taken again from the first selected one.
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    if (pos)
        m_nCurrent = m_list.GetNextSelectedItem(pos);
    if (m_nCurrent >= 0 && m_nCurrent < m_list.GetItemCount())
        m_list.EnsureVisible(m_nCurrent, FALSE);
}

void CProductSelectDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // Only a row gaining focus becomes current; other state changes leave m_nCurrent alone.
    if (info->iItem >= 0 && (info->uNewState & LVIS_FOCUSED))
        m_nCurrent = info->iItem;
    *pResult = 0;
}

void CProductSelectDlg::OnDblClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    OnOkButton();
}

void CProductSelectDlg::OnSearchChanged() {
    Search();
}

// Text at or before row 0 selects row 0. Otherwise the scan starts at row 1 and selects the first
// row whose column 0 is at or after the typed text in collation order, or the last row if none is.
// Example: with rows "A100", "B200", "C300", text "B" selects row 1 and text "Z" selects row 2.
void CProductSelectDlg::Search() {
    if (m_nSortColumn != 0 || m_list.GetItemCount() == 0)
        return;
    GetDlgItemText(1076, m_strSearch);
    if (m_strSearch.CollateNoCase(m_list.GetItemText(0, 0)) <= 0) {
        SelectRow(0, true);
        return;
    }
    int row = m_list.GetItemCount() - 1;
    for (int i = 1; i < m_list.GetItemCount(); ++i) {
        if (m_list.GetItemText(i, 0).CollateNoCase(m_strSearch) >= 0) {
            row = i;
            break;
        }
    }
    SelectRow(row, true);
}

// Enter: a search while the list is sorted by column 0; otherwise the same as the OK button,
// so that IDOK always comes with the chosen row in the result members.
void CProductSelectDlg::OnOK() {
    // Enter in the search box only searches; from anywhere else it accepts.
    if (m_nSortColumn == 0 && GetFocus() == &m_editSearch) {
        Search();
        return;
    }
    OnOkButton();
}

// Every selected row is added to the four arrays in list order, while the single result strings
// take the first selected row. With no selection a message is shown and the dialog stays open.
void CProductSelectDlg::OnOkButton() {
    m_arrCodes.RemoveAll();
    m_arrNames.RemoveAll();
    m_arrStyles.RemoveAll();
    m_arrStands.RemoveAll();
    int first = -1;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (!(m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        if (first < 0)
            first = i;
        m_arrCodes.Add(m_list.GetItemText(i, 0));
        m_arrNames.Add(m_list.GetItemText(i, 1));
        m_arrStyles.Add(m_list.GetItemText(i, 2));
        m_arrStands.Add(m_list.GetItemText(i, 3));
    }
    if (first < 0) {
        AfxMessageBox("请选择列表内容...");
        return;
    }
    m_strCode = m_list.GetItemText(first, 0);
    m_strName = m_list.GetItemText(first, 1);
    m_strStyle = m_list.GetItemText(first, 2);
    m_strStand = m_list.GetItemText(first, 3);
    EndDialog(IDOK);
}

// The rows are removed before their records are freed, so no item data is left pointing at a freed
// record.
void CProductSelectDlg::OnDestroy() {
    CDialog::OnDestroy();
    m_list.DeleteAllItems();
    FreeItemTexts();
}

/*
 * Lets the user pick a product, browse its structure in a tree and collect several parts into a
 * numbered list. Picking a product rebuilds the tree, either as a hierarchy expanded on demand
 * (tree mode 0) or as a flat list of the product's titled parts. Selecting a childless node loads
 * its children, and the context menu can expand every level under a cycle guard. Nodes show "name
 * [code]", and code and name are parsed back from that text. On OK the listed parts, or the
 * selected tree node when the list is empty, fill the result arrays, and the product-class
 * checkbox is saved to settings.
 */
#include "parts/MultiPartSelectDlg.h"

#include "controls/StatusProgress.h"
#include "controls/SysImageList.h"
#include "core/ComError.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "parts/ProductSelectDlg.h"
#include "parts/ProductStructItem.h"
#include "parts/SelectProductTreeDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Menu.h"

#include <vector>

namespace {

const vq::DialogTemplate kMultiPartSelectTemplate{
    "多选零部件",
    {vq::Label("产品总图号:"), vq::EditBox(1052, vq::kBeside, ES_AUTOHSCROLL | ES_READONLY),
     vq::PushButton(1056, "...", vq::kBeside), vq::CheckBox(1009, "产品大类", vq::kBeside),
     vq::Tree(1051, vq::kFill), vq::Label("图号:"), vq::EditBox(1076, vq::kBeside),
     vq::CheckBox(1177, "模糊", vq::kBeside), vq::PushButton(1185, "定位", vq::kBeside),
     vq::PushButton(1142, "->"), vq::PushButton(1008, "<-", vq::kBeside, WS_DISABLED),
     vq::ReportList(1211, vq::kFill, LVS_REPORT | LVS_SHOWSELALWAYS, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
     vq::PushButton(1224, "标志...", vq::kHidden, WS_DISABLED), vq::DefPushButton(IDOK, "确定"),
     vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};

[[maybe_unused]] const vq::TemplateRegistration kMultiSelectRegistered(IDD_MULTI_PART_SELECT,
                                                                       kMultiPartSelectTemplate);

// Report list columns; column 0 holds the 1-based row number that RenumberRows keeps contiguous.
constexpr int kCodeColumn = 1;
constexpr int kNameColumn = 2;
constexpr int kFlagColumn = 3;

// Builds the "name [code]" text each structure node carries; CodeOfText, NameOfText and the Locate
// pattern all depend on this form.
CString NodeText(const CString& name, const CString& code) {
    CString text;
    text.Format("%s [%s]", name, code);
    return text;
}

// A path of drawing numbers passed, each followed by "||", holds the number when it begins with it
// or contains it between two separators. Codes compare without regard to letter case, as the
// database does, so that a cycle spelled in two cases still ends.
bool PathHolds(CString path, CString code) {
    // For path "P1||A2||", code "a2" matches "||A2||" and code "P1" matches at the start, but "2"
    // matches neither, since both tests need a separator or the path start on each side.
    path.MakeUpper();
    code.MakeUpper();
    return path.Find(code + "||") == 0 || path.Find("||" + code + "||") >= 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CMultiPartSelectDlg, CDialog)
    ON_BN_CLICKED(1056, &CMultiPartSelectDlg::OnPickProduct)
    ON_BN_CLICKED(1185, &CMultiPartSelectDlg::OnLocate)
    ON_BN_CLICKED(1142, &CMultiPartSelectDlg::OnAddPart)
    ON_BN_CLICKED(1008, &CMultiPartSelectDlg::OnRemoveParts)
    ON_NOTIFY(TVN_SELCHANGED, 1051, &CMultiPartSelectDlg::OnTreeSelChanged)
    ON_NOTIFY(NM_RCLICK, 1051, &CMultiPartSelectDlg::OnTreeRightClick)
END_MESSAGE_MAP()

CMultiPartSelectDlg::CMultiPartSelectDlg(CWnd* parent) : CDialog(kMultiPartSelectTemplate, parent) {}

// FreeRecords empties the array after deleting, so this call after OnDestroy finds nothing left to
// delete.
CMultiPartSelectDlg::~CMultiPartSelectDlg() {
    FreeRecords();
}

void CMultiPartSelectDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1051, m_tree);
    DDX_Control(pDX, 1211, m_list);
    DDX_Text(pDX, 1052, m_strProductCode);
    DDX_Text(pDX, 1076, m_strLocateCode);
    DDX_Check(pDX, 1177, m_bFuzzy);
    DDX_Check(pDX, 1009, m_bByProductClass);
}

// Takes what lies between " [" and the last character. For "Bolt [A12]" (length 10), open is 4,
// first is 6 and count is 3, giving "A12". Text without " [", such as the top node's label, yields
// an empty code.
CString CMultiPartSelectDlg::CodeOfText(const CString& text) {
    const int open = text.Find(" [");
    if (open < 0)
        return CString();
    const int first = open + 2;
    const int count = text.GetLength() - 1 - first; // up to, without, the last character
    return count > 0 ? text.Mid(first, count) : CString();
}

// The name is everything before the first " ["; text without one is returned whole.
CString CMultiPartSelectDlg::NameOfText(const CString& text) {
    const int open = text.Find(" [");
    return open < 0 ? text : text.Left(open);
}

BOOL CMultiPartSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "序号", LVCFMT_LEFT, 40);
    m_list.InsertColumn(kCodeColumn, "图号", LVCFMT_LEFT, 100);
    m_list.InsertColumn(kNameColumn, "图名", LVCFMT_LEFT, 100);
    m_list.InsertColumn(kFlagColumn, "标志", LVCFMT_LEFT, 40);

    m_imageList.Create(132, 16, 0, RGB(255, 0, 255));
    m_imageList.SetBkColor(GetSysColor(COLOR_WINDOW));
    m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);

    // Every query in this dialog runs on the application's PDM connection copied here.
    m_pConnection = theApp.m_pConnPDM;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;

    // Tree mode 0 loads the structure level by level; any other value lists the product's titled
    // parts flat under it.
    m_nTreeMode = ReadSettingInt("VQPDM功能配置", "结构树方式", "0");
    m_bByProductClass = ReadSettingInt("选择产品", "按产品大类", "0");
    UpdateData(FALSE);

    // Selecting the placeholder is ignored: m_bLoading is still set.
    m_hTopItem = m_tree.InsertItem("请先选择产品...", 0, 0);
    m_tree.Expand(m_hTopItem, TVE_EXPAND);
    m_tree.SelectItem(m_hTopItem);
    return TRUE;
}

void CMultiPartSelectDlg::OnDestroy() {
    FreeRecords();
    CDialog::OnDestroy();
}

// Records are the CProductStructItem objects attached as item data to the product node and
// flat-list nodes. They are owned here, not by the tree, so clearing the tree is paired with this
// call.
void CMultiPartSelectDlg::FreeRecords() {
    for (CObject* record : m_arrRecords)
        delete record;
    m_arrRecords.RemoveAll();
}

// One of two product pickers is shown, depending on the product-class box; a cancelled picker
// leaves the field and the tree untouched. The tree is reloaded only when the chosen code differs,
// ignoring case, from the one last loaded.
void CMultiPartSelectDlg::OnPickProduct() {
    UpdateData(TRUE);
    CString code;
    if (m_bByProductClass) {
        CSelectProductTreeDlg picker(this);
        picker.m_strCode = m_strProductCode;
        if (picker.DoModal() != IDOK)
            return;
        code = picker.m_strCode;
    } else {
        CProductSelectDlg picker(this);
        picker.m_nMode = 0;
        picker.m_strCode = m_strProductCode;
        if (picker.DoModal() != IDOK)
            return;
        code = picker.m_strCode;
    }
    m_strProductCode = code;
    UpdateData(FALSE);
    if (m_strProductCode.CompareNoCase(m_strLoadedProduct) != 0) {
        m_strLoadedProduct = m_strProductCode;
        LoadProductTree();
    }
}

void CMultiPartSelectDlg::LoadProductTree() {
    CWaitCursor wait;
    // m_bLoading stays set while the old items are deleted, so selection changes raised during
    // deletion do not trigger on-demand loading.
    m_bLoading = TRUE;
    FreeRecords();
    m_tree.DeleteAllItems();
    m_tree.Invalidate();
    m_bLoading = FALSE;

    // The tree is rebuilt from here: the top node, then one product node carrying its record as
    // item data, then its parts.
    m_hTopItem = m_tree.InsertItem("所有产品结构信息...", 0, 0);
    const CString code = m_strProductCode;
    CString name;
    auto* product = new CProductStructItem;
    product->m_strCode = code;
    m_arrRecords.Add(product);
    try {
        CString sql =
            "SELECT ProductStyle,ProductName,ProductStand,ProductBak FROM Product WHERE ProductDwgCode='" +
            SqlQuote(code) + "'";
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) { // with several rows the last one wins
            product->m_strStyle = VariantToString(rs->GetCollect(0L));
            name = VariantToString(rs->GetCollect(1L));
            product->m_strStand = VariantToString(rs->GetCollect(2L));
            product->m_strRemark = VariantToString(rs->GetCollect(3L));
            rs->MoveNext();
        }
        rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    product->m_strName = name;
    HTREEITEM productNode = m_tree.InsertItem(NodeText(name, code), 0, 0, m_hTopItem);
    m_tree.SetItemData(productNode, reinterpret_cast<DWORD_PTR>(product));
    if (m_nTreeMode == 0)
        LoadChildren(productNode, code);
    else
        LoadFlatParts(productNode);
    m_tree.Expand(m_hTopItem, TVE_EXPAND);
    // Selecting the top node now passes the m_bLoading check, but the top node already has a
    // child, so nothing is loaded.
    m_tree.SelectItem(m_hTopItem);
}

// Appends one level of children under node, without item data, each as "name [code]". Only detail
// rows whose code also appears as a title are kept, in DItem order. A second call on the same node
// adds the rows again, so callers load only childless nodes or clear them first.
void CMultiPartSelectDlg::LoadChildren(HTREEITEM node, const CString& code) {
    // An empty code, as from a node without " [", loads nothing and shows no progress.
    if (code.IsEmpty())
        return;
    CStatusProgress progress(IDS_STATUS_WAIT, TRUE);
    progress.SetText("显示");
    progress.SetPos(20);
    CString sql;
    sql.Format(
        "SELECT DCode, DName FROM VqkorvelAll_detail WHERE UpCode='%s' AND DCode IN (SELECT TCode FROM "
        "VqkorvelAll_title) ORDER BY DItem",
        SqlQuote(code));
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        progress.SetPos(50);
        while (!rs->IsEOF()) {
            const CString childCode = VariantToString(rs->GetCollect(0L));
            const CString childName = VariantToString(rs->GetCollect(1L));
            m_tree.InsertItem(NodeText(childName, childCode), 0, 0, node);
            rs->MoveNext();
        }
        rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
    }
    progress.SetPos(100);
    m_tree.Expand(node, TVE_EXPAND);
    Invalidate();
}

// Lists every titled part of the product directly under the product node, sorted by code.
// Ownership of each record moves into m_arrRecords as its node is inserted.
void CMultiPartSelectDlg::LoadFlatParts(HTREEITEM productNode) {
    const CString product = m_strProductCode;
    CObArray parts;
    try {
        const CString sql = "SELECT TCode,TName,Tother1 FROM VqkorvelAll_title WHERE ProductDwgCode='" +
                            SqlQuote(product) + "'";
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            const CString code = VariantToString(rs->GetCollect(0L));
            if (code.CompareNoCase(product) != 0) { // not the product's own title row
                auto* item = new CProductStructItem;
                item->m_strCode = code;
                item->m_strName = VariantToString(rs->GetCollect(1L));
                item->m_strTitleOther1 = VariantToString(rs->GetCollect(2L));
                parts.Add(item);
            }
            rs->MoveNext();
        }
        rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
    }
    // Rows read before a query error are still sorted and shown.
    SortStringPtrArray(parts, [](CObject* const* a, CObject* const* b) {
        return CompareStringPtr(&static_cast<CProductStructItem*>(*a)->m_strCode,
                                &static_cast<CProductStructItem*>(*b)->m_strCode);
    });
    for (CObject* object : parts) {
        auto* item = static_cast<CProductStructItem*>(object);
        m_arrRecords.Add(item);
        HTREEITEM node = m_tree.InsertItem(NodeText(item->m_strName, item->m_strCode), 0, 0, productNode);
        m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(item));
    }
}

// Loads the whole subtree below node depth-first. path carries the codes from the starting node
// down, each followed by "||"; a code already on it means the structure loops, so the loop is
// reported and that branch stops. Example: from P, with child A whose child is P, the path reaches
// "P||A||" and the second P is reported. The node is expected to be childless on entry, because
// LoadChildren appends.
void CMultiPartSelectDlg::LoadAllBelow(HTREEITEM node, CString path) {
    CWaitCursor wait;
    const CString code = CodeOfText(m_tree.GetItemText(node));
    if (!path.IsEmpty() && PathHolds(path, code)) {
        m_cycleNotice.Report(code, path);
        return;
    }
    path += code + "||";
    LoadChildren(node, code);
    m_tree.Expand(node, TVE_EXPAND);
    for (HTREEITEM child = m_tree.GetChildItem(node); child; child = m_tree.GetNextSiblingItem(child))
        LoadAllBelow(child, path);
}

// Only opens levels already in the tree; nothing is read from the database.
void CMultiPartSelectDlg::ExpandBelow(HTREEITEM node) {
    m_tree.Expand(node, TVE_EXPAND);
    for (HTREEITEM child = m_tree.GetChildItem(node); child; child = m_tree.GetNextSiblingItem(child))
        ExpandBelow(child);
}

// Depth-first, pre-order search of parent's descendants, not parent itself, against upper-cased
// node text. A match must start after position 0, that is after a non-empty name.
HTREEITEM CMultiPartSelectDlg::FindBelow(HTREEITEM parent, const CString& pattern) const {
    for (HTREEITEM child = m_tree.GetChildItem(parent); child; child = m_tree.GetNextSiblingItem(child)) {
        CString text = m_tree.GetItemText(child);
        text.MakeUpper();
        if (text.Find(pattern) > 0)
            return child;
        if (HTREEITEM found = FindBelow(child, pattern))
            return found;
    }
    return nullptr;
}

void CMultiPartSelectDlg::Locate(const CString& code) {
    CWaitCursor wait;
    // An exact search looks for " [CODE]". Fuzzy search drops the closing bracket, so it matches
    // codes that begin with the text: "a1" finds "Bolt [A12]" only in fuzzy mode.
    CString pattern = " [" + code;
    if (!m_bFuzzy)
        pattern += "]";
    pattern.MakeUpper();
    HTREEITEM start = m_tree.GetSelectedItem();
    // Only what lies below the selected node is searched, or the whole tree when nothing is
    // selected.
    HTREEITEM found = FindBelow(start ? start : TVI_ROOT, pattern);
    if (!found)
        return;
    m_tree.SelectItem(found);
    m_tree.Expand(found, TVE_EXPAND);
    m_tree.EnsureVisible(found);
}

void CMultiPartSelectDlg::OnLocate() {
    UpdateData(TRUE);
    Locate(m_strLocateCode);
}

void CMultiPartSelectDlg::OnTreeSelChanged(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (m_bLoading)
        return;
    HTREEITEM node = m_tree.GetSelectedItem();
    if (!node)
        return;
    // Only a node with no children yet is loaded, so revisiting a node does not duplicate its
    // children.
    if (!m_tree.ItemHasChildren(node))
        LoadChildren(node, CodeOfText(m_tree.GetItemText(node)));
    m_tree.Expand(node, TVE_EXPAND);
}

void CMultiPartSelectDlg::OnTreeRightClick(NMHDR*, LRESULT* pResult) {
    *pResult = 1;
    CPoint point;
    GetCursorPos(&point);
    // The screen position is kept for placing the menu, while point is converted to client
    // coordinates for the hit test.
    CPoint screen = point;
    m_tree.ScreenToClient(&point);
    HTREEITEM node = m_tree.HitTest(point);
    if (!node)
        return;
    m_tree.SelectItem(node);

    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 1, "展开(&E)");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 2, "展开所有(&A)...");
    // TPM_RETURNCMD makes the call return the chosen id, 0 when dismissed, instead of sending a
    // command message, so ids 1 and 2 need no handler.
    const UINT command =
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this);
    if (command == 1) {
        // Expand opens only the levels already loaded.
        ExpandBelow(node);
        m_tree.EnsureVisible(node);
    } else if (command == 2) {
        if (vq::ShowMessageBox("操作提示", "全部自动展开选定节点下的所有产品结构树，时间可能较长，是否等待?",
                               MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        // The top node carries no drawing number: its product nodes are the ones expanded.
        std::vector<HTREEITEM> targets;
        if (node == m_hTopItem) {
            for (HTREEITEM child = m_tree.GetChildItem(node); child; child = m_tree.GetNextSiblingItem(child))
                targets.push_back(child);
        } else {
            targets.push_back(node);
        }
        // Cycle reports are collected afresh for each full expansion.
        m_cycleNotice.Reset();
        for (HTREEITEM target : targets) {
            // Existing children are removed first, because LoadAllBelow appends children and would
            // otherwise list them twice.
            while (HTREEITEM child = m_tree.GetChildItem(target))
                m_tree.DeleteItem(child);
            LoadAllBelow(target, CString());
        }
        m_tree.EnsureVisible(node);
        AfxMessageBox("自动展开选定节点下的产品结构树完毕...");
    }
}

void CMultiPartSelectDlg::OnAddPart() {
    HTREEITEM node = m_tree.GetSelectedItem();
    // The top node carries no part; any other node, loaded or not, may be added.
    if (!node || node == m_hTopItem) {
        AfxMessageBox("请选择零部件!");
        return;
    }
    const CString text = m_tree.GetItemText(node);
    const CString name = NameOfText(text);
    const CString code = CodeOfText(text);
    const int rows = m_list.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        // Duplicates are detected by code, ignoring case, so each code is listed once.
        if (m_list.GetItemText(row, kCodeColumn).CompareNoCase(code) == 0) {
            AfxMessageBox("该零部件已被选入...");
            return;
        }
    }
    CString number;
    number.Format("%d", rows + 1);
    const int row = m_list.InsertItem(rows, number);
    m_list.SetItemText(row, kCodeColumn, code);
    m_list.SetItemText(row, kNameColumn, name);
    m_list.SetItemText(row, kFlagColumn, "");
    // m_nChosenCount mirrors the list's row count after each add or remove.
    m_nChosenCount = m_list.GetItemCount();
    // The first row added enables the remove button, which the template creates disabled.
    if (rows == 0)
        GetDlgItem(1008)->EnableWindow(TRUE);
}

// Rewrites column 0 as 1, 2, 3 and so on, so the numbers stay contiguous after removals.
void CMultiPartSelectDlg::RenumberRows() {
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        CString number;
        number.Format("%d", row + 1);
        m_list.SetItemText(row, 0, number);
    }
}

void CMultiPartSelectDlg::OnRemoveParts() {
    std::vector<int> selected;
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    while (pos)
        selected.push_back(m_list.GetNextSelectedItem(pos));
    // Deleting from the highest index down keeps the lower stored indices valid: with rows 1 and 3
    // selected, row 3 goes first, then row 1.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        m_list.DeleteItem(*it);
    m_nChosenCount = m_list.GetItemCount();
    if (m_nChosenCount == 0)
        GetDlgItem(1008)->EnableWindow(FALSE);
    else
        RenumberRows();
}

// A tree node must be selected even when the list holds parts. With an empty list, that node
// becomes the single result, with an empty flag.
void CMultiPartSelectDlg::OnOK() {
    UpdateData(TRUE);
    HTREEITEM node = m_tree.GetSelectedItem();
    if (!node || node == m_hTopItem) {
        AfxMessageBox("请选择零部件!");
        return;
    }
    const CString text = m_tree.GetItemText(node);
    m_strSelName = NameOfText(text);
    m_strSelCode = CodeOfText(text);
    m_strSelFlag.Empty();

    // The three arrays are parallel: entry i of each describes one chosen part.
    m_arrSelCode.RemoveAll();
    m_arrSelName.RemoveAll();
    m_arrSelFlag.RemoveAll();
    const int rows = m_list.GetItemCount();
    if (rows > 0) {
        for (int row = 0; row < rows; ++row) {
            m_arrSelCode.Add(m_list.GetItemText(row, kCodeColumn));
            m_arrSelName.Add(m_list.GetItemText(row, kNameColumn));
            m_arrSelFlag.Add(m_list.GetItemText(row, kFlagColumn));
        }
    } else {
        m_arrSelCode.Add(m_strSelCode);
        m_arrSelName.Add(m_strSelName);
        m_arrSelFlag.Add(CString());
    }
    m_strResultProduct = m_strProductCode;
    CString value;
    value.Format("%d", m_bByProductClass);
    // The product-class choice is saved only when the dialog is accepted.
    WriteSetting("选择产品", "按产品大类", value);
    EndDialog(IDOK);
}

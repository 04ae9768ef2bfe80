/*
 * Shows the product classification as a tree of classes, their stands, then groups and products
 * from ProductGroupTree. The user picks one product or, in multiple selection, every product below
 * a node. FillTree reads the classes the login may see, all stands and all group rows into member
 * arrays, builds the nodes and empties those arrays again; InsertGroupNodes hangs the group rows
 * under each stand. Every node carries a heap TreeItemData kept in m_arrItemData. OnSelChanged
 * copies the selected record's code and name, and OnOK takes class and stand from the node's
 * ancestors before closing.
 */
#include "parts/SelectProductTreeDlg.h"

#include "controls/StatusProgress.h"
#include "core/ComError.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/DataExchange.h"

#include <unordered_map>
#include <unordered_set>

namespace {

const vq::DialogTemplate kSelectProductTreeTemplate{"选择产品信息",
                                                    {vq::Tree(1001, vq::kFill), vq::PushButton(1206, "展开"),
                                                     vq::DefPushButton(IDOK, "确定", vq::kBeside),
                                                     vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};
const vq::TemplateListing kSelectProductTreeTemplateListing(kSelectProductTreeTemplate);

// Background of the drawn images, also passed to the image list as its mask colour.
constexpr COLORREF kTreeMagenta = RGB(255, 0, 255);

// The node images of the classification tree in pairs (node, selected node): root, class,
// stand, group, product; each a coloured square, framed while selected, on magenta.
void ClassificationImages(CDC& dc) {
    const COLORREF colors[] = {RGB(90, 90, 90), RGB(0, 90, 160), RGB(0, 140, 70), RGB(220, 150, 0),
                               RGB(170, 0, 120)};
    dc.FillSolidRect(0, 0, 10 * 16, 16, kTreeMagenta);
    for (int kind = 0; kind < 5; ++kind) {
        for (int selected = 0; selected < 2; ++selected) {
            const int x = (kind * 2 + selected) * 16;
            dc.FillSolidRect(x + 3, 3, 10, 10, colors[kind]);
            if (selected)
                dc.Draw3dRect(x + 1, 1, 14, 14, RGB(0, 0, 0), RGB(0, 0, 0));
        }
    }
}

// Runs during static initialisation, so bitmap 347 (ten 16-pixel images in a row) is registered
// before any dialog builds its image list from it.
[[maybe_unused]] const bool kTreeImagesRegistered = [] {
    vq::RegisterBitmapResource(347, 10 * 16, 16, ClassificationImages);
    return true;
}();

// Joins the parts with the separator 0x1f and upper-cases the result, so map lookups and path
// searches ignore case. Here only the first part is ever non-empty.
CString UpperKey(const CString& a, const CString& b, const CString& c) {
    CString key = a + "\x1f" + b + "\x1f" + c;
    key.MakeUpper();
    return key;
}

} // namespace

BEGIN_MESSAGE_MAP(CSelectProductTreeDlg, CDialog)
    ON_BN_CLICKED(1206, &CSelectProductTreeDlg::OnExpand)
    ON_NOTIFY(TVN_SELCHANGED, 1001, &CSelectProductTreeDlg::OnSelChanged)
END_MESSAGE_MAP()

CSelectProductTreeDlg::CSelectProductTreeDlg(CWnd* parent) : CDialog(kSelectProductTreeTemplate, parent) {}

CSelectProductTreeDlg::~CSelectProductTreeDlg() {
    FreeItemData();
}

void CSelectProductTreeDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1001, m_tree);
}

void CSelectProductTreeDlg::FreeItemData() {
    DeleteTreeItemData(m_arrItemData);
}

void CSelectProductTreeDlg::OnDestroy() {
    FreeItemData();
    CDialog::OnDestroy();
}

// Connection, login and close mode are copied before FillTree, which uses all three. When FillTree
// found the product of m_strCode, that node replaces the root as the selection and is scrolled
// into view.
BOOL CSelectProductTreeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    m_strLoginUser = theApp.m_strLoginUser;
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_imageList.Create(347, 16, 0, kTreeMagenta);
    m_imageList.SetBkColor(::GetSysColor(COLOR_WINDOW));
    m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);
    FillTree();
    if (m_bFoundPreselected) {
        m_tree.SelectItem(m_preselected);
        m_tree.EnsureVisible(m_preselected);
    }
    return TRUE;
}

// The record is owned through m_arrItemData, not by the tree. Its address becomes the node's item
// data, read back by OnSelChanged, CollectProducts and OnOK. Each image given is the even,
// unselected index of a pair.
CTreeCursor CSelectProductTreeDlg::AddNode(CTreeCursor parent, const CString& text, int image,
                                           const char* kind, const CString& code, const CString& recordText) {
    CTreeCursor node = m_tree.InsertItem(parent, text, image);
    auto* record = new TreeItemData;
    record->kind = kind;
    record->code = code;
    record->text = recordText;
    m_arrItemData.Add(record);
    m_tree.SetItemData(node, reinterpret_cast<DWORD_PTR>(record));
    return node;
}

// Appends column 0 and column 1 of each row without clearing pairs. Returns false with no
// connection or after the SQL error is shown; rows read before the error stay.
bool CSelectProductTreeDlg::ReadPairs(const CString& sql, CStringPairArray& pairs) {
    if (!m_pConnection)
        return false;
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            pairs.Add({VariantToString(rs->GetCollect(0L)), VariantToString(rs->GetCollect(1L))});
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        theApp.ReportSqlError(e, sql);
        return false;
    }
    return true;
}

void CSelectProductTreeDlg::FillTree() {
    // An absent setting reads as 0, which shows product names. A value of 1 shows numbers; any
    // other value shows "name [number]".
    m_nDisplayType = atoi(ReadSetting("产品数据区", "显示类型", ""));
    FreeItemData();
    m_tree.DeleteAllItems();
    Invalidate();
    m_bFoundPreselected = FALSE;
    m_root = AddNode(CTreeCursor(), "所有产品大类信息...", 0, "_Tree", "", "");

    CStatusProgress progress(IDS_STATUS_WAIT, TRUE);
    progress.SetText("显示");
    progress.SetPos(5);

    CString sql = "SELECT ProductStyle, Description FROM ProductGroup";
    // The login "admin", in any letter case, sees every class. Any other login sees only the
    // classes it manages, manages above, or designs for, with its name passed through SqlQuote.
    if (m_strLoginUser.CompareNoCase("admin") != 0) {
        const CString login = SqlQuote(m_strLoginUser);
        sql.AppendFormat(
            " WHERE Manager='%s' OR UpperManager='%s' OR ProductStyle IN (SELECT ProductStyle FROM "
            "ProductDesigner WHERE UserName='%s')",
            login, login, login);
    }
    sql += " ORDER BY ProductStyle";
    ReadPairs(sql, m_classPairs);
    progress.SetPos(20);
    ReadPairs("SELECT ProductStyle, ProductStand FROM ProductStand ORDER BY ProductStyle, ProductStand",
              m_standPairs);
    progress.SetPos(35);

    const CString groupSql =
        "SELECT ProductStyle, ProductStand, UpGroupNo, UpGroupType, GroupNo, GroupName, GroupType "
        "FROM ProductGroupTree ORDER BY ProductStyle, ProductStand, UpGroupNo";
    if (m_pConnection) {
        try {
            _RecordsetPtr rs;
            rs.CreateInstance();
            rs->Open(groupSql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
            while (!rs->IsEOF()) {
                ProductGroupRecord r;
                r.style = VariantToString(rs->GetCollect(0L));
                r.stand = VariantToString(rs->GetCollect(1L));
                // Stored as "UpGroupNo [UpGroupType]" so it compares with the "GroupNo
                // [GroupType]" keys that InsertGroupNodes builds for each node.
                r.upKey.Format("%s [%s]", VariantToString(rs->GetCollect(2L)),
                               VariantToString(rs->GetCollect(3L)));
                r.groupNo = VariantToString(rs->GetCollect(4L));
                r.groupName = VariantToString(rs->GetCollect(5L));
                r.groupType = VariantToString(rs->GetCollect(6L));
                m_groupRecords.push_back(r);
                rs->MoveNext();
            }
            if (m_nAdoCloseMode)
                rs->Close();
        } catch (_com_error& e) {
            // After a failed read the tree is still built, from the rows read before the failure.
            ReportComError(e);
            AfxMessageBox(groupSql);
        }
    }
    progress.SetPos(50);

    for (int c = 0; c < m_classPairs.GetSize(); ++c) {
        const StringPairRecord cls = m_classPairs[c];
        CTreeCursor classNode = AddNode(m_root, cls.name, 2, "_Style", cls.code, cls.name);
        // A stand goes under the first class that matches it only: it leaves the array there.
        for (int s = 0; s < m_standPairs.GetSize();) {
            if (m_standPairs[s].code.CompareNoCase(cls.code) != 0) {
                ++s;
                continue;
            }
            const CString stand = m_standPairs[s].name;
            m_standPairs.RemoveAt(s);
            CTreeCursor standNode = AddNode(classNode, stand, 4, "_Stand", stand, "规格");
            InsertGroupNodes(standNode, cls.code, stand);
        }
    }
    // The reads append, so emptying these here lets the next FillTree start from nothing.
    m_classPairs.RemoveAll();
    m_standPairs.RemoveAll();
    m_groupRecords.clear();
    m_tree.Expand(m_root, TVE_EXPAND);
    m_tree.SelectItem(m_root);
    progress.SetPos(100);
    progress.Hide();
}

// Walks the classification rows below one stand without recursion. A row whose key already
// stands on the way up from it (a loop in the table) is shown but not opened again, so that
// the walk ends.
void CSelectProductTreeDlg::InsertGroupNodes(CTreeCursor standNode, const CString& style,
                                             const CString& stand) {
    // The rows of this class and stand by parent key, in record order.
    std::unordered_map<CString, std::vector<std::size_t>, std::hash<CString>> children;
    for (std::size_t i = 0; i < m_groupRecords.size(); ++i) {
        const ProductGroupRecord& r = m_groupRecords[i];
        if (r.style.CompareNoCase(style) == 0 && r.stand.CompareNoCase(stand) == 0)
            children[UpperKey(r.upKey, "", "")].push_back(i);
    }
    if (children.empty())
        return;

    CTreeStack stack;
    stack.Init();
    CTreeCursor parent = standNode;
    CString key;
    // Top-level rows of a stand give the stand with type "_S" as their parent; stand "S1" gives
    // the key "S1 [_S]".
    key.Format("%s [%s]", stand, "_S");
    // path holds the upper-cased keys from the stand down to the node being opened, each closed by
    // "||". A key found in it is therefore an ancestor.
    CString path = "||" + UpperKey(key, "", "") + "||";
    while (!(key.IsEmpty() && stack.IsEmpty())) {
        auto found = key.IsEmpty() ? children.end() : children.find(UpperKey(key, "", ""));
        std::vector<std::pair<CTreeCursor, CString>> added;
        if (found != children.end()) {
            for (std::size_t index : found->second) {
                const ProductGroupRecord& r = m_groupRecords[index];
                const bool group = r.groupType == "_G";
                CString text;
                if (group)
                    text = r.groupNo;
                else if (m_nDisplayType == 0)
                    text = r.groupName;
                else if (m_nDisplayType == 1)
                    text = r.groupNo;
                else
                    text.Format("%s [%s]", r.groupName, r.groupNo);
                CTreeCursor node = AddNode(parent, text, group ? 6 : 8, group ? "_Group" : "_Product",
                                           r.groupNo, r.groupName);
                // Only a product whose number equals m_strCode, ignoring case, is marked. With
                // several matches the last one built is kept.
                if (!group && !m_strCode.IsEmpty() && r.groupNo.CompareNoCase(m_strCode) == 0) {
                    m_bFoundPreselected = TRUE;
                    m_preselected = node;
                }
                CString childKey;
                childKey.Format("%s [%s]", r.groupNo, r.groupType);
                if (path.Find("||" + UpperKey(childKey, "", "") + "||") < 0)
                    added.emplace_back(node, childKey);
            }
        }
        // The last child is opened next, and the others wait on the stack with the parent's path.
        // With children A, B, C of S, A and B are pushed and C is opened with path ||S||C||.
        // Popping B later rebuilds ||S||B||.
        if (!added.empty()) {
            for (std::size_t i = 0; i + 1 < added.size(); ++i)
                stack.Push(added[i].first, added[i].second, path, 0);
            parent = added.back().first;
            key = added.back().second;
            path += UpperKey(key, "", "") + "||";
        } else {
            // With nothing to open below, the next waiting sibling is taken and its own chain
            // rebuilt from the stored path.
            CTreeStackItem top = stack.GetTop();
            stack.Drop();
            parent = top.m_cursor;
            key = top.m_code;
            path = top.m_name + UpperKey(key, "", "") + "||";
        }
    }
}

// In single selection the OK button is enabled only while a product node is selected. Code and
// name follow any node with a record, so choosing a class puts its class code in m_strCode. A node
// without a record leaves both unchanged.
void CSelectProductTreeDlg::OnSelChanged(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    m_current = m_tree.GetSelectedItem();
    const auto* record =
        m_current.m_item ? reinterpret_cast<const TreeItemData*>(m_tree.GetItemData(m_current)) : nullptr;
    if (!m_bMultiSelect) {
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(record && record->kind == "_Product");
    }
    if (record) {
        m_strCode = record->code;
        m_strName = record->text;
    }
}

// Expands the node and, recursively, every descendant; the recursion is as deep as the tree.
void CSelectProductTreeDlg::ExpandBelow(CTreeCursor node) {
    if (!node.m_item)
        return;
    m_tree.Expand(node, TVE_EXPAND);
    for (CTreeCursor child = node.GetChild(); child.m_item; child = child.GetNext())
        ExpandBelow(child);
}

void CSelectProductTreeDlg::OnExpand() {
    CWaitCursor wait;
    m_current = m_tree.GetSelectedItem();
    ExpandBelow(m_current);
    if (m_current.m_item)
        m_tree.EnsureVisible(m_current);
}

// Children are pushed in reverse so the first child is taken next, giving products in tree order.
// A code already in m_arrCodes, ignoring case, is skipped, so its first node's name is kept. The
// arrays are appended to, and OnOK empties them first.
void CSelectProductTreeDlg::CollectProducts(CTreeCursor node) {
    // Depth first without recursion: a node, then each child with its descendants.
    std::vector<HTREEITEM> pending{node.m_item};
    while (!pending.empty()) {
        CTreeCursor n(pending.back(), &m_tree);
        pending.pop_back();
        const auto* record = reinterpret_cast<const TreeItemData*>(m_tree.GetItemData(n));
        if (record && record->kind == "_Product") {
            bool known = false;
            for (int i = 0; i < m_arrCodes.GetSize() && !known; ++i)
                known = m_arrCodes[i].CompareNoCase(record->code) == 0;
            if (!known) {
                m_arrCodes.Add(record->code);
                m_arrNames.Add(record->text);
            }
        }
        std::vector<HTREEITEM> children;
        for (CTreeCursor c = n.GetChild(); c.m_item; c = c.GetNext())
            children.push_back(c.m_item);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// Class and stand come from the last selected node and its ancestors up to, but not including, the
// root; outside a stand either may stay empty. Multiple selection gathers every product below the
// selected node; single selection needs m_strCode. If either finds nothing, a message is shown and
// the dialog stays open.
void CSelectProductTreeDlg::OnOK() {
    m_strStyle.Empty();
    m_strStand.Empty();
    for (CTreeCursor n = m_current; n.m_item && !(n == m_root); n = n.GetParent()) {
        const auto* record = reinterpret_cast<const TreeItemData*>(m_tree.GetItemData(n));
        if (!record)
            continue;
        if (record->kind == "_Style")
            m_strStyle = record->code;
        else if (record->kind == "_Stand")
            m_strStand = record->code;
    }
    if (m_bMultiSelect) {
        m_current = m_tree.GetSelectedItem();
        m_arrCodes.RemoveAll();
        m_arrNames.RemoveAll();
        if (m_current.m_item)
            CollectProducts(m_current);
        if (m_arrCodes.GetSize() == 0) {
            AfxMessageBox("无产品信息，请重新选择...");
            return;
        }
        EndDialog(IDOK);
        return;
    }
    if (m_strCode.IsEmpty()) {
        AfxMessageBox("未选择到产品信息，请重新选择...");
        return;
    }
    EndDialog(IDOK);
}

/*
 * Lets the user pick one revision of a part from a tree and hands back that revision's title block
 * and detail lines. OnInitDialog resolves a borrowed part code and the current revision through
 * single-value queries. It reads each revision's path, builds the tree from those paths and then
 * sets up the title and line lists. Selecting a revision node reads its title row and detail rows
 * from the table family chosen by whether it is the current revision. OnOK copies the shown values
 * into m_titleItem and into one new CProductStructItem per line in m_arrLines, then closes.
 */
#include "parts/PartRevSelectDlg.h"
#include "parts/RevisionPaths.h"

#include "core/ComError.h"
#include "core/DialogSeams.h"
#include "core/ItemText.h"
#include "core/Revision.h"
#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartBorrowQueryDlg.h"
#include "parts/ProductStructItem.h"
#include "platform/base/MessageBox.h"
#include "platform/base/WaitCursor.h"
#include "platform/db/SqlText.h"
#include "platform/ui/DC.h"
#include "platform/ui/DataExchange.h"

#include <cstdlib>

namespace {

const vq::DialogTemplate kPartRevSelectTemplate{
    "选择零部件版本",
    {vq::Tree(1009), vq::ReportList(1033, vq::kBeside, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
     vq::ReportList(1030, vq::kFill, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
     vq::PushButton(1381, "更改历史..."), vq::PushButton(1317, "使用性...", vq::kBeside),
     vq::DefPushButton(IDOK, "确定", vq::kBeside), vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};
const vq::TemplateListing kPartRevSelectTemplateListing(kPartRevSelectTemplate);

// Sort callback for the line list. Its parameters are the item data pointers that LoadLines sets
// to CItemText records, which are compared by the integer value of field 0, the item number. So
// "10" sorts after "9", and text that atoi cannot read counts as 0.
int CompareItemNumbers(LPARAM a, LPARAM b, LPARAM) {
    const auto* left = reinterpret_cast<const CItemText*>(a);
    const auto* right = reinterpret_cast<const CItemText*>(b);
    if (!left || !right)
        return 0;
    return std::atoi(left->GetField(0)) - std::atoi(right->GetField(0));
}

} // namespace

BEGIN_MESSAGE_MAP(CPartRevSelectDlg, CDialog)
    ON_NOTIFY(TVN_SELCHANGED, 1009, &CPartRevSelectDlg::OnSelChangedTree)
    ON_BN_CLICKED(1317, &CPartRevSelectDlg::OnWhereUsed)
    ON_BN_CLICKED(1381, &CPartRevSelectDlg::OnChangeHistory)
END_MESSAGE_MAP()

CPartRevSelectDlg::CPartRevSelectDlg(CWnd* parent) : CDialog(kPartRevSelectTemplate, parent) {
    m_treeStack.Init();
}

CPartRevSelectDlg::~CPartRevSelectDlg() {
    FreeLineRecords();
}

void CPartRevSelectDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1033, m_titleList);
    DDX_Control(pDX, 1030, m_lineList);
    DDX_Control(pDX, 1009, m_tree);
}

// LoadLines calls this after clearing the list rows and before reading new ones, so no row keeps
// an item data pointer to a freed record.
void CPartRevSelectDlg::FreeLineRecords() {
    DeleteItemTexts(m_arrLineRecords);
}

void CPartRevSelectDlg::PostNcDestroy() {
    FreeLineRecords();
    CDialog::PostNcDestroy();
}

BOOL CPartRevSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CWaitCursor wait;
    m_pConnection = theApp.m_pConnPDM;
    // m_nAdoCloseMode decides whether each recordset opened by this dialog is closed explicitly
    // after use.
    m_nAdoCloseMode = theApp.m_nAdoCloseMode;
    m_imageList.Create(130, 16, 0, RGB(255, 0, 255));
    m_imageList.SetBkColor(::GetSysColor(COLOR_WINDOW));
    m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);

    // Borrowing lookup; database errors are shown by the application's SQL service.
    CString sql;
    // When the part borrows another code, every later query uses the borrowed code instead; the
    // product code is replaced only when the borrowed-parts table has a row.
    sql.Format("SELECT BorrowedCode FROM BorrowingRelation WHERE Code='%s'", SqlQuote(m_strPartCode));
    CString value = theApp.GetSqlString(sql);
    if (!value.IsEmpty())
        m_strPartCode = value;
    sql.Format("SELECT ProductCode FROM BorrowedParts WHERE PartCode='%s'", SqlQuote(m_strPartCode));
    value = theApp.GetSqlString(sql);
    if (!value.IsEmpty())
        m_strProductCode = value;
    m_strCurrentRev = "A";
    sql.Format("SELECT CurrentRev FROM VqkorvelAll_title WHERE TCode='%s' AND ProductDwgCode='%s'",
               SqlQuote(m_strPartCode), SqlQuote(m_strProductCode));
    value = theApp.GetSqlString(sql);
    if (!value.IsEmpty())
        m_strCurrentRev = value;
    // With m_strInitialRevision empty on entry, the current revision is the one preselected in the
    // tree.
    if (m_strInitialRevision.IsEmpty())
        m_strInitialRevision = m_strCurrentRev;

    // The tree is built before the lists have columns. BuildTree selects only the root, and its
    // text makes OnSelChangedTree return without loading anything.
    LoadRevisions();
    BuildTree();

    for (int i = 0; i < 5; ++i) {
        CString key;
        key.Format("标题其他%d", i + 1);
        m_strTitleLabel[i] = ReadSetting("产品属性", key, m_strTitleLabel[i]);
    }
    const char* lineKeys[] = {"明细备注", "明细类型", "明细规格", "明细其他1", "明细其他2"};
    for (int i = 0; i < 5; ++i)
        m_strLineLabel[i] = ReadSetting("产品属性", lineKeys[i], m_strLineLabel[i]);
    m_nDecimalQuantity = ReadSettingInt("初设数据配置", "件数为小数", "0");

    m_titleList.SetExtendedStyle(m_titleList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_titleList.InsertColumn(0, "标题栏项", LVCFMT_LEFT, 80);
    m_titleList.InsertColumn(1, "属性值", LVCFMT_LEFT, 180);
    // This row order is the order LoadTitle writes fields in and OnOK reads rows by, so all three
    // must change together; there are 24 rows.
    const CString rows[] = {"图号",
                            "图名",
                            "材料",
                            "重量",
                            "比例",
                            "图幅",
                            "尺寸",
                            "类型",
                            "标准",
                            "布局",
                            "装订线",
                            "设计者",
                            "设计时间",
                            "存库时间",
                            m_strTitleLabel[0],
                            m_strTitleLabel[1],
                            "当前版本号",
                            "最新版本号",
                            "参数",
                            m_strTitleLabel[2],
                            m_strTitleLabel[3],
                            m_strTitleLabel[4],
                            "负责人",
                            "状态"};
    int n = 0;
    for (const CString& label : rows)
        m_titleList.InsertItem(n++, label);

    m_lineList.SetExtendedStyle(m_lineList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    const char* headings[] = {"序号", "图号", "图名", "材料", "重量", "总重", "数量"};
    // Twelve widths: the first seven columns take the fixed headings and columns 7 to 11 the five
    // configurable line labels, matching the 12 fields LoadLines reads.
    const int widths[] = {40, 90, 90, 50, 40, 40, 40, 90, 40, 40, 50, 50};
    for (int i = 0; i < 12; ++i)
        m_lineList.InsertColumn(i, i < 7 ? CString(headings[i]) : m_strLineLabel[i - 7], LVCFMT_LEFT,
                                widths[i]);

    // Selecting the preselected revision sends a selection change that loads its title and lines,
    // so this must come after both lists are set up.
    if (m_bItemFound) {
        m_tree.SelectItem(m_itemToSelect);
        m_tree.Expand(m_itemToSelect, TVE_EXPAND);
    }

    m_resize.Create(this, TRUE, 400);
    m_resize.Add(1009, 0, 0, 200, 200);
    m_resize.Add(1030, 0, 200, 400, 200);
    m_resize.Add(1033, 200, 0, 200, 200);
    for (int id : {1381, 1317, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
        m_resize.Add(id, 100, 400, 0, 0);
    m_resize.SetMinimumTrackingSize();

    if (!m_bChangeHistory)
        GetDlgItem(1381)->EnableWindow(FALSE);
    return TRUE;
}

void CPartRevSelectDlg::LoadRevisions() {
    m_arrRevPaths.RemoveAll();
    m_arrRevNumbers.RemoveAll();
    ReadRevisionPaths(m_pConnection, m_nAdoCloseMode, PartRevisionPathsSql(m_strPartCode), m_arrRevPaths,
                      m_arrRevNumbers);
}

// Collects the numbers whose stored path equals path, and rows with equal paths must stand
// together in m_arrRevPaths. The scan stops at the first mismatch after a match, so a later match
// would be missed. Only the empty path clears and fills m_arrTopRevisions, so the top list
// survives the child lookups of AddRevisionSubtree.
void CPartRevSelectDlg::FilterRevisionsByPath(const CString& path) {
    m_arrChildRevisions.RemoveAll();
    if (path.IsEmpty())
        m_arrTopRevisions.RemoveAll();
    m_nFoundCount = 0;
    for (int i = 0; i < m_arrRevPaths.GetSize(); ++i) {
        if (m_arrRevPaths[i] == path) {
            (path.IsEmpty() ? m_arrTopRevisions : m_arrChildRevisions).Add(m_arrRevNumbers[i]);
            ++m_nFoundCount;
        } else if (m_nFoundCount > 0) {
            break;
        }
    }
}

CTreeCursor CPartRevSelectDlg::InsertRevision(CTreeCursor parent, const CString& number) {
    // Image 2 marks the current revision. The node text is GetNextRevision(number, 1), and
    // OnSelChangedTree passes it through GetNextRevision with 2 before comparing it with stored
    // revisions.
    const int image = number.CompareNoCase(m_strCurrentRev) == 0 ? 2 : 0;
    CTreeCursor item = m_tree.InsertItem(parent, GetNextRevision(number, 1), image);
    // When several nodes match, the last one inserted is the one OnInitDialog selects.
    if (number.CompareNoCase(m_strInitialRevision) == 0) {
        m_itemToSelect = item;
        m_bItemFound = 1;
    }
    return item;
}

void CPartRevSelectDlg::BuildTree() {
    // The root and the no-revision node both contain 版本信息 past their first character, and
    // OnSelChangedTree and OnOK use that to tell them from revision nodes.
    m_rootItem = m_tree.InsertItem(CTreeCursor(), "图纸 " + m_strPartCode + " 的版本信息...", 4);
    FilterRevisionsByPath("");
    if (m_arrTopRevisions.GetSize() == 0) {
        m_tree.InsertItem(m_rootItem, "无版本信息，请创建!", 6);
        m_nNoRevision = 1;
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    } else {
        // Copied because AddRevisionSubtree calls FilterRevisionsByPath, which rewrites the member
        // arrays.
        const CStringArray tops = m_arrTopRevisions;
        for (int i = 0; i < tops.GetSize(); ++i) {
            CTreeCursor item = InsertRevision(m_rootItem, tops[i]);
            m_strPathPrefix = tops[i];
            AddRevisionSubtree(item);
        }
    }
    m_tree.Expand(m_rootItem, TVE_EXPAND);
    m_tree.SelectItem(m_rootItem);
}

void CPartRevSelectDlg::AddRevisionSubtree(CTreeCursor item) {
    m_treeStack.Init();
    CString path = m_strPathPrefix + "\\";
    CTreeCursor parent = item;
    for (;;) {
        if (path.IsEmpty() && m_treeStack.IsEmpty())
            return;
        FilterRevisionsByPath(path);
        const CStringArray children = m_arrChildRevisions;
        const int count = static_cast<int>(children.GetSize());
        if (count == 0) {
            m_spareItem = m_treeStack.GetTop();
            parent = m_spareItem.m_cursor;
            path = m_spareItem.m_code;
            m_treeStack.Drop();
            continue;
        }
        // Every child but the last is inserted now and pushed with its own path to visit later;
        // the last one becomes the parent of the next round.
        for (int i = 0; i < count - 1; ++i) {
            CTreeCursor child = InsertRevision(parent, children[i]);
            m_treeStack.Push(child, path + children[i] + "\\", "", 0);
        }
        parent = InsertRevision(parent, children[count - 1]);
        path += children[count - 1] + "\\";
    }
}

void CPartRevSelectDlg::OnSelChangedTree(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (m_nNoRevision)
        return;
    CTreeCursor selected = m_tree.GetSelectedItem();
    if (!selected.m_item)
        return;
    m_strRevision = selected.GetText();
    if (m_strRevision.Find("版本信息") > 0)
        return;
    m_strRevision = GetNextRevision(m_strRevision, 2);
    // The current revision is read from the VqkorvelAll tables and any other from the VqkorvelVer
    // tables, which LoadTitle and LoadLines also filter by revision.
    m_strTableFamily = m_strRevision.CompareNoCase(m_strCurrentRev) == 0 ? "VqkorvelAll" : "VqkorvelVer";
    CWaitCursor wait;
    LoadTitle();
    LoadLines();
}

void CPartRevSelectDlg::LoadTitle() {
    // Values are blanked first so a revision without a title row shows empty cells instead of the
    // previous revision's values.
    for (int row = 0; row < m_titleList.GetItemCount(); ++row)
        m_titleList.SetItemText(row, 1, "");
    CString sql =
        "SELECT * FROM " + m_strTableFamily + "_title WHERE Tcode='" + SqlQuote(m_strPartCode) + "'";
    if (m_strTableFamily.CompareNoCase("VqkorvelVer") == 0)
        sql += " AND LateRev='" + SqlQuote(m_strRevision) + "'";
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!rs->IsEOF()) {
            FieldsPtr fields = rs->GetFields();
            // At most 27 fields are read and fields 14 to 16 are skipped, so up to 24 values fill
            // the rows in order. Fields 0 to 13 go to rows 0 to 13, and each field i from 17 on
            // goes to row i minus 3.
            const long count = std::min<long>(27, fields->GetCount());
            int row = 0;
            for (long i = 0; i < count; ++i) {
                if (i >= 14 && i <= 16) // note, product and parameter drawing are not shown
                    continue;
                CString value = VariantToString(fields->GetItem(i)->GetValue());
                // Fields 19 and 20 land on rows 16 and 17, the current and latest revision rows,
                // and are shown in the same form as the tree nodes.
                if (i == 19 || i == 20)
                    value = GetNextRevision(value, 1);
                m_titleList.SetItemText(row++, 1, value);
            }
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        // Nothing in this dialog re-enables OK after a database error.
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
}

void CPartRevSelectDlg::LoadLines() {
    m_lineList.DeleteAllItems();
    FreeLineRecords();
    CString sql = "SELECT Ditem,Dcode,Dname,Dmaterial,Dweight,Dtweight,Dquantity,"
                  "Dremark,Dstyle,Dstand,Dother1,Dother2 FROM " +
                  m_strTableFamily + "_detail WHERE UpCode='" + SqlQuote(m_strPartCode) + "'";
    if (m_strTableFamily.CompareNoCase("VqkorvelVer") == 0)
        sql += " AND ParentRev='" + SqlQuote(m_strRevision) + "'";
    try {
        _RecordsetPtr rs;
        rs.CreateInstance();
        rs->Open(sql, m_pConnection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!rs->IsEOF()) {
            auto* record = new CItemText;
            CString texts[12];
            for (long i = 0; i < 12; ++i)
                texts[i] = VariantToString(rs->GetCollect(i));
            // With decimal quantities, the total weight column shows the weight and the quantity
            // column shows 1, and the record keeps the same substituted values.
            if (m_nDecimalQuantity) {
                texts[5] = texts[4];
                texts[6] = "1";
            }
            const int row = m_lineList.InsertItem(m_lineList.GetItemCount(), texts[0]);
            for (int i = 0; i < 12; ++i) {
                record->SetField(i, texts[i]);
                if (i > 0)
                    m_lineList.SetItemText(row, i, texts[i]);
            }
            m_lineList.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
            m_arrLineRecords.Add(record);
            rs->MoveNext();
        }
        if (m_nAdoCloseMode)
            rs->Close();
    } catch (_com_error& e) {
        ReportComError(e);
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    }
    // Sorting relies on the item data set above, because CompareItemNumbers reads the records.
    m_lineList.SortItems(&CompareItemNumbers, 0);
}

// Returns 0 for an empty size or for one without a * past its first character. Otherwise width
// times height is divided by 31080 in integer arithmetic and scaled by 0.0625. For "841*1189",
// 999949 / 31080 gives 32, and times 0.0625 that is 2.0.
float CPartRevSelectDlg::SheetArea(const CString& size) {
    const int star = size.Find('*');
    if (size.IsEmpty() || star <= 0)
        return 0;
    const long long width = std::atoi(size.Left(star));
    const long long height = std::atoi(size.Mid(star + 1));
    return static_cast<float>(static_cast<double>(width * height / 31080) * 0.0625);
}

void CPartRevSelectDlg::OnOK() {
    // While the root is the last node selected, m_strRevision holds its text, so OK asks for a
    // revision instead of closing.
    if (m_strRevision.Find("版本信息") > 0) {
        AfxMessageBox("请选择版本号...");
        return;
    }
    // Rows are addressed by position: the labels of the configurable rows may repeat fixed ones.
    auto value = [this](int row) { return m_titleList.GetItemText(row, 1); };
    m_titleItem.m_strText1 = value(0);  // 图号
    m_titleItem.m_strText2 = value(1);  // 图名
    m_titleItem.m_strText3 = value(2);  // 材料
    m_titleItem.m_strText4 = value(14); // title label 1
    m_titleItem.m_strText5 = value(15); // title label 2
    m_titleItem.m_strText6 = value(4);  // 比例
    m_titleItem.m_strText7 = value(5);  // 图幅
    m_titleItem.m_strText8 = value(6);  // 尺寸
    m_titleItem.m_fNumber9 = SheetArea(value(6));
    m_titleItem.m_strText10 = value(19); // title labels 3, 4, 5
    m_titleItem.m_strText11 = value(20);
    m_titleItem.m_strText12 = value(21);
    // Row 16 shows the current revision in tree form, so it is turned back with GetNextRevision
    // and 2, as OnSelChangedTree does.
    m_titleItem.m_strText13 = GetNextRevision(value(16), 2); // 当前版本号

    m_arrLines.RemoveAll();
    for (int row = 0; row < m_lineList.GetItemCount(); ++row) {
        auto* line = new CProductStructItem;
        // Each line's owner and parent code is the selected part's code from title row 0; the
        // total weight column is not copied.
        line->m_strOwnerCode = m_titleItem.m_strText1;
        line->m_strUpCode = m_titleItem.m_strText1;
        line->m_strUpName = m_titleItem.m_strText2;
        line->m_nItem = std::atoi(m_lineList.GetItemText(row, 0));
        line->m_strCode = m_lineList.GetItemText(row, 1);
        line->m_strName = m_lineList.GetItemText(row, 2);
        line->m_strMaterial = m_lineList.GetItemText(row, 3);
        line->m_dWeight = std::atof(m_lineList.GetItemText(row, 4));
        line->m_nQuantity = std::atoi(m_lineList.GetItemText(row, 6));
        line->m_nNumber17 = line->m_nQuantity;
        line->m_strRemark = m_lineList.GetItemText(row, 7);
        line->m_strStyle = m_lineList.GetItemText(row, 8);
        line->m_strStand = m_lineList.GetItemText(row, 9);
        line->m_strOther1 = m_lineList.GetItemText(row, 10);
        line->m_strOther2 = m_lineList.GetItemText(row, 11);
        line->m_nFlag24 = 1;
        line->m_nFlag26 = 0;
        m_arrLines.Add(line);
    }
    EndDialog(IDOK);
}

void CPartRevSelectDlg::OnWhereUsed() {
    CPartBorrowQueryDlg dlg(this);
    dlg.m_strPartCode = m_strPartCode;
    dlg.DoModal();
}

void CPartRevSelectDlg::OnChangeHistory() {
    vq::OpenPartChangeHistory(m_strPartCode, m_strRevision, 1);
}

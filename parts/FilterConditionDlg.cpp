/*
 * Shows a modal picker for one filter condition: a radio group chooses which part field to
 * compare, held as the index m_nItem, and a list box chooses the operator text, held in
 * m_strOperator. Callers set both before DoModal to preselect them and read them back after IDOK.
 * Double-clicking an operator accepts at once through the same OnOK path.
 */
#include "parts/FilterConditionDlg.h"

#include "parts/PartFilterCondition.h"
#include "platform/ui/DataExchange.h"

namespace {

const vq::DialogTemplate kFilterConditionTemplate{
    "选择过滤条件",
    {vq::GroupFrame("比较项"), vq::RadioButton(1395, "图号", true),
     vq::RadioButton(1453, "图名", false, vq::kBeside), vq::RadioButton(1454, "备注", false, vq::kBeside),
     vq::RadioButton(1045, "类型", false, vq::kBeside), vq::RadioButton(1122, "规格", false),
     vq::RadioButton(1047, "其他1", false, vq::kBeside), vq::RadioButton(1048, "其他2", false, vq::kBeside),
     vq::Label("条件:"), vq::ListBox(1000, vq::kFill), vq::DefPushButton(IDOK, "确定"),
     vq::PushButton(IDCANCEL, "取消", vq::kBeside)}};
const vq::TemplateListing kFilterConditionTemplateListing(kFilterConditionTemplate);

} // namespace

BEGIN_MESSAGE_MAP(CFilterConditionDlg, CDialog)
    ON_LBN_DBLCLK(1000, &CFilterConditionDlg::OnDblClkOperators)
END_MESSAGE_MAP()

CFilterConditionDlg::CFilterConditionDlg(CWnd* parent) : CDialog(kFilterConditionTemplate, parent) {}

void CFilterConditionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1000, m_listOperators);
    DDX_Radio(pDX, 1395, m_nItem);
}

BOOL CFilterConditionDlg::OnInitDialog() {
    // Any out-of-range index falls back to 0, the first field, so the radio group starts with a
    // valid button.
    if (m_nItem < 0 || m_nItem >= kPartFilterItemCount)
        m_nItem = 0;
    CDialog::OnInitDialog();
    for (int i = 0; i < kPartFilterOperatorCount; ++i) {
        m_listOperators.AddString(kPartFilterOperators[i]);
        // The preset operator is matched without regard to letter case; with no match, nothing in
        // the list is selected.
        if (m_strOperator.CompareNoCase(kPartFilterOperators[i]) == 0)
            m_listOperators.SetCurSel(i);
    }
    return TRUE;
}

void CFilterConditionDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    int selected = m_listOperators.GetCurSel();
    // With no list selection, the operator passed in is kept unchanged.
    if (selected >= 0)
        m_strOperator = m_listOperators.GetText(selected);
    EndDialog(IDOK);
}

void CFilterConditionDlg::OnDblClkOperators() {
    OnOK();
}

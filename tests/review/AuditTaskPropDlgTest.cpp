// The step properties dialog: the linked steps, the marks, renaming and the rewritten links.
#include "projects/AuditTaskPropDlg.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScriptedUser.h"
#include "projects/FlowView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace audit_task_prop_dlg_test {

namespace {

using Texts = std::vector<std::string>;
using D = CAuditTaskPropDlg;

// Collects the texts of the list box with the given id, in display order, so that a whole list can
// be compared with one EXPECT_EQ.
Texts Lines(CDialog& d, int id) {
    auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(id));
    Texts out;
    for (int i = 0; i < list->GetCount(); ++i)
        out.push_back(list->GetText(i).str());
    return out;
}

// Copies the array into std::strings so that link arrays can be compared as a whole, order
// included.
Texts Items(const CStringArray& a) {
    Texts out;
    for (const CString& s : a)
        out.push_back(s.str());
    return out;
}

// Each link reads "predecessor->*<-successor". For step A, X->*<-A makes X its only predecessor,
// while A->*<-B and A->*<-C make B and C its successors. AB->*<-C and B->*<-AB do not touch A, so
// they count as other steps' links.
void Fill(CAuditTaskPropDlg& dlg, const char* name, const char* kind) {
    dlg.m_strName = name;
    dlg.m_strKind = kind;
    for (const char* link : {"A->*<-B", "AB->*<-C", "X->*<-A", "B->*<-AB", "A->*<-C"})
        dlg.m_arrLinks.Add(link);
    for (const char* step : {"A", "B", "AB", "C", "X"})
        dlg.m_arrTaskNames.Add(step);
}

} // namespace

// In the task kind, double clicking a successor removes it. On OK the links that do not touch the
// step come first, followed by the step's own links rebuilt from the lists. After C is removed
// this gives X->*<-A and A->*<-B.
TEST(AuditTaskPropDlg, RenamingKeepsOtherStepsLinksAndRewritesItsOwn) {
    CAuditTaskPropDlg dlg;
    Fill(dlg, "A", kFlowKindTask);
    vq::ScriptedUser user;
    user.Dialog("任务流程属性")
        .Do([](CDialog& d) {
            EXPECT_EQ(Lines(d, D::kPredecessorsId), (Texts{"X"}));
            EXPECT_EQ(Lines(d, D::kSuccessorsId), (Texts{"B", "C"}));
            EXPECT_FALSE(d.GetDlgItem(D::kMultiLevelId)->IsWindowVisible());
        })
        // Double click removes a line in this kind.
        .Select(D::kSuccessorsId, 1)
        .DoubleClick(D::kSuccessorsId, 1)
        .Do([](CDialog& d) { EXPECT_EQ(Lines(d, D::kSuccessorsId), (Texts{"B"})); })
        .Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK) << user.Error();
    // The name field is not editable in this kind, so the name comes back unchanged.
    EXPECT_EQ(dlg.m_strName, "A") << "the name is read-only in a task flow";
    EXPECT_EQ(Items(dlg.m_arrLinks), (Texts{"AB->*<-C", "B->*<-AB", "X->*<-A", "A->*<-B"}));
    // The step-name array is emptied on OK; it is used only while the dialog checks names.
    EXPECT_TRUE(dlg.m_arrTaskNames.IsEmpty());
}

// The template kind refuses names in order. An empty name is refused, then "ab" because it matches
// AB regardless of case, then a name containing [m]. Each refusal answers its box and keeps the
// window open.
TEST(AuditTaskPropDlg, NamesOfOtherStepsAreRefusedInAnyCase) {
    CAuditTaskPropDlg dlg;
    Fill(dlg, "A", kFlowKindTemplate);
    vq::ScriptedUser user;
    user.Dialog("任务流程属性")
        .Set(D::kNameId, "")
        .Click(IDOK)
        .Message("该任务名称不能为空，请重新输入!", IDOK)
        .Set(D::kNameId, "ab")
        .Click(IDOK)
        .Message("该任务名称已存在,请重新输入!", IDOK)
        .Set(D::kNameId, "新[m]")
        .Click(IDOK)
        .Message("评审任务名不能含[M]，请重新输入!", IDOK)
        .Set(D::kNameId, "Q")
        // No line is removed in the template kind.
        .Select(D::kPredecessorsId, 0)
        .DoubleClick(D::kPredecessorsId, 0)
        .Do([](CDialog& d) { EXPECT_EQ(Lines(d, D::kPredecessorsId), (Texts{"X"})); })
        .Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK) << user.Error();
    EXPECT_EQ(dlg.m_strName, "Q");
    // The rename to Q is traced through the links. X->*<-A becomes X->*<-Q, A->*<-B becomes
    // Q->*<-B, and A->*<-C becomes Q->*<-C. Each is appended after the two links of other steps,
    // and C stays because nothing was removed.
    EXPECT_EQ(Items(dlg.m_arrLinks), (Texts{"AB->*<-C", "B->*<-AB", "X->*<-Q", "Q->*<-B", "Q->*<-C"}));
    // Renaming to itself in another case is accepted.
    CAuditTaskPropDlg same;
    Fill(same, "A", kFlowKindTemplate);
    user.Dialog("任务流程属性").Set(D::kNameId, "a").Click(IDOK);
    ASSERT_EQ(same.DoModal(), IDOK) << user.Error();
    EXPECT_EQ(same.m_strName, "a");
}

// Marks in brackets are removed from the shown name and turned into check boxes. With mixed review
// allowed the [M] box is shown; the [N] box is ticked but hidden in this kind.
TEST(AuditTaskPropDlg, MarksBecomeCheckBoxesWhereAllowed) {
    CAuditTaskPropDlg dlg;
    dlg.m_strName = "审核[n][M]";
    dlg.m_strKind = kFlowKindTemplate;
    dlg.m_arrLinks.Add("校对->*<-审核[n][M]");
    dlg.m_bAllowMixed = 1;
    vq::ScriptedUser user;
    user.Dialog("任务流程属性")
        .Do([](CDialog& d) {
            EXPECT_EQ(d.GetDlgItem(D::kNameId)->GetWindowTextValue(), "审核");
            EXPECT_EQ(d.IsDlgButtonChecked(D::kMixedId), 1u);
            EXPECT_EQ(d.IsDlgButtonChecked(D::kMultiLevelId), 1u);
            EXPECT_TRUE(d.GetDlgItem(D::kMixedId)->IsWindowVisible());
            EXPECT_FALSE(d.GetDlgItem(D::kMultiLevelId)->IsWindowVisible());
        })
        .Check(D::kMixedId, 0)
        .Click(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK) << user.Error();
    // The hidden multi-level mark stays ticked and is written back.
    EXPECT_EQ(dlg.m_strName, "审核[N]");
    EXPECT_EQ(Items(dlg.m_arrLinks), (Texts{"校对->*<-审核[N]"}));
}

} // namespace audit_task_prop_dlg_test
} // namespace

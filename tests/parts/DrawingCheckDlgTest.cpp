// The drawing completeness query in both dialects: the tree and the two lists with stored,
// archived, standard, filtered and missing drawings, cycles, the lists again from the check
// marks, the audit verdict, the export, the work-task picker, and the demo data.
#include "parts/DrawingCheckDlg.h"
#include "core/ComError.h"
#include "core/VqDesignTaskApp.h"
#include "parts/PartFilterCondition.h"
#include "platform/base/MessageBox.h"
#include "platform/base/TextCodec.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/ProcessBarrier.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
namespace drawing_check_dlg_test {

namespace {

// Serves as both the WorkID and the UpCode of the top TeamWorkPartTree row, and as the task number
// given to the dialog.
constexpr const char* kWork = "XM-01-01#001";

// Texts of one column in row order; an empty list gives an empty vector.
std::vector<std::string> Column(CListCtrl& list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemText(i, column).str());
    return texts;
}

std::vector<std::string> Codes(CDialog& d, int id) {
    // Assumes the control with this id is a CListCtrl, since the dynamic_cast result is
    // dereferenced unchecked.
    return Column(*dynamic_cast<CListCtrl*>(d.GetDlgItem(id)), CDrawingCheckDlg::kCode);
}

// Node texts of the tree in pre-order, each indented by its depth.
void WalkTree(CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<std::string>& out) {
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
        out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree.GetItemText(child).str());
        WalkTree(tree, child, depth + 1, out);
    }
}

std::vector<std::string> TreeTexts(CDialog& d) {
    std::vector<std::string> out;
    // 1051 is the structure tree; starting at TVI_ROOT at depth 0 leaves its root text unindented.
    WalkTree(*dynamic_cast<CTreeCtrl*>(d.GetDlgItem(1051)), TVI_ROOT, 0, out);
    return out;
}

// Depth-first, pre-order search for the first node whose whole text, bracketed name included,
// equals text; a later node with the same text is never returned, and nullptr means no match.
HTREEITEM FindNode(CTreeCtrl& tree, HTREEITEM item, const CString& text) {
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
        if (tree.GetItemText(child) == text)
            return child;
        if (HTREEITEM found = FindNode(tree, child, text))
            return found;
    }
    return nullptr;
}

class DrawingCheckTest : public ::testing::TestWithParam<int> {
protected:
    // theApp carries the connection, dialect and login user the dialog reads; zhangsan is the
    // author of the verdicts these tests give.
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strLoginUser = "zhangsan";
    }
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
    }
    // Values are placed between quotes unescaped, so callers pass no quote characters; remark
    // defaults to empty.
    void Detail(const char* up, int item, const char* code, const char* name, const char* remark = "") {
        CString sql;
        sql.Format(
            "INSERT INTO VqkorvelTeam_detail (UpCode, Ditem, Dcode, Dname, Dremark) VALUES ('%s', %d, '%s', "
            "'%s', '%s')",
            up, item, code, name, remark);
        ws.Execute(sql);
    }
    void TeamTitle(const char* code, const char* name, const char* old = "") {
        CString sql;
        // Tother4 carries the old code shown in the list's old-code column, as OLD-110 for A-110
        // below.
        sql.Format("INSERT INTO VqkorvelTeam_title (TCode, TName, Tother4) VALUES ('%s', '%s', '%s')", code,
                   name, old);
        ws.Execute(sql);
    }
    // A-100 designed by the work: A-110 stored, A-120 missing (also below A-110), a standard
    // part, A-130 archived only, A-111 a washer, A-121 stored below A-120.
    void AddStructure() {
        CString sql;
        // The top row's WorkID and UpCode are both the task, and Other1 gives A-100 its old code
        // OLD-A.
        sql.Format("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName, Other1) VALUES ('%s', '%s', "
                   "'A-100', "
                   "'减速器', 'OLD-A')",
                   kWork, kWork);
        ws.Execute(sql);
        Detail("A-100", 1, "A-110", "轴组件");
        Detail("A-100", 2, "A-120", "箱体");
        Detail("A-100", 3, "GB/T 97 8", "平垫圈", "外购");
        Detail("A-100", 4, "A-130", "端盖");
        Detail("A-110", 1, "A-111", "弹簧垫圈");
        Detail("A-110", 2, "A-120", "箱体");
        Detail("A-120", 1, "A-121", "箱座");
        TeamTitle("A-110", "轴组件", "OLD-110");
        TeamTitle("A-121", "箱座");
        ws.Execute("INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('A-130', '端盖')");
    }

    vqtest::DbWorkspace ws{GetParam()};
};

TEST_P(DrawingCheckTest, StoredAndMissingDrawingsWithFilterOn) {
    AddStructure();
    // The one condition drops every part whose name contains 垫圈: the washer A-111 and the GB
    // washer.
    ASSERT_TRUE(StorePartFilterList({{"图名", "垫圈", "含"}}));
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    std::vector<std::string> tree, list1, list2, old1, parents1, numbers;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询")
        .Do([&](CDialog& d) {
            tree = TreeTexts(d);
            list1 = Codes(d, 1244);
            list2 = Codes(d, 1245);
            auto& l1 = *dynamic_cast<CListCtrl*>(d.GetDlgItem(1244));
            old1 = Column(l1, CDrawingCheckDlg::kOldCode);
            parents1 = Column(l1, CDrawingCheckDlg::kParentCode);
            numbers = Column(l1, CDrawingCheckDlg::kNumber);
            // The verdict button 1524 stays disabled while m_nReviewFlag keeps its default.
            EXPECT_FALSE(d.GetDlgItem(1524)->IsWindowEnabled());
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // A-120 and its A-121 appear under both A-100 and A-110, once for each place they are used.
    EXPECT_EQ(tree,
              (std::vector<std::string>{"所有设计结构树...", "  A-100 [减速器]", "    A-110 [轴组件]",
                                        "      A-111 [弹簧垫圈]", "      A-120 [箱体]",
                                        "        A-121 [箱座]", "    A-120 [箱体]", "      A-121 [箱座]",
                                        "    GB/T 97 8 [平垫圈]", "    A-130 [端盖]"}));
    // Each stored code is listed once although A-121 occurs twice in the tree, numbered 1 to 3.
    EXPECT_EQ(list1, (std::vector<std::string>{"A-100", "A-110", "A-121"}));
    EXPECT_EQ(old1, (std::vector<std::string>{"OLD-A", "OLD-110", ""}));
    EXPECT_EQ(parents1, (std::vector<std::string>{"A-100", "A-100", "A-120"}));
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
    // A-130 is archived, the washer matches the filter, the GB part is a standard part.
    EXPECT_EQ(list2, (std::vector<std::string>{"A-120"}));
}

TEST_P(DrawingCheckTest, ConditionsOnItemsWithoutPartTextFilterNothingAndAreNamed) {
    AddStructure();
    // Neither 规格 nor 类型 is part text the filter can test, so no part is dropped: the washer A-111
    // stays in list 2, while the GB part is still left out as standard.
    ASSERT_TRUE(StorePartFilterList({{"规格", "M8", "不含"}, {"类型", "x", "含"}}));
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    std::vector<std::string> list2;
    CString note;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询")
        .Do([&](CDialog& d) {
            list2 = Codes(d, 1245);
            note = d.GetDlgItem(1243)->GetWindowTextValue();
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(list2, (std::vector<std::string>{"A-120", "A-111"}));
    // The label counts the two inapplicable conditions.
    EXPECT_EQ(note, "2个过滤条件不适用");
}

TEST_P(DrawingCheckTest, FailedVerdictInsertKeepsTheOldVerdict) {
    if (vqtest::DbWorkspace::OnPostgreSQL())
        GTEST_SKIP() << "the refusing trigger is written for SQLite";
    // The earlier verdict by lisi is what must survive the refused insert.
    ws.Execute(
        "INSERT INTO ProductAuditResult (ProductDwgCode, UserName, SavedTime, ResultGroup, Result) VALUES "
        "('XM-01-01#001', 'lisi', '2026-01-01 00:00:00', '完整性', '通过')");
    // One statement with a body: it does not go through the script splitter.
    theApp.m_pConnPDM->Execute("CREATE TRIGGER RefuseVerdict BEFORE INSERT ON ProductAuditResult WHEN "
                               "NEW.UserName='zhangsan' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    dlg.m_nReviewFlag = 1;
    vq::ScriptedUser user;
    // Clicking 10002 makes the insert fail; two messages follow, one with the database error and
    // one with the statement, both answered IDOK.
    user.Dialog("图纸完整性查询")
        .Click(1524)
        .Dialog("操作提示")
        .Click(10002)
        .MessageContaining("refused", IDOK)
        .MessageContaining("INSERT INTO ProductAuditResult", IDOK)
        .Dialog("图纸完整性查询")
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Only the old row remains, so the failed insert left the stored verdict as it was.
    EXPECT_EQ(ws.QueryText("SELECT Result || '/' || UserName FROM ProductAuditResult"), "通过/lisi");
}

TEST_P(DrawingCheckTest, BorrowingAndAssociationModesStartFromTheHandedInDrawings) {
    AddStructure();
    TeamTitle("Z-9", "外来件");
    CString sql;
    // A-121 and the extra Z-9 get files that TeamWorkResult records as handed in by the work; Z-9
    // is not in the structure.
    sql.Format("UPDATE VqkorvelTeam_title SET FileID='F1' WHERE TCode='A-121';"
               "UPDATE VqkorvelTeam_title SET FileID='F2' WHERE TCode='Z-9';"
               "INSERT INTO TeamWorkResult (FileID, WorkID) VALUES ('F1', '%s'), ('F2', '%s')",
               kWork, kWork);
    ws.Execute(sql);
    struct Seen {
        std::vector<std::string> list1, list2;
        std::string caption, label1, label2;
        bool filterVisible = true;
    };
    // Each run builds a fresh dialog and script for one check mode and returns what the dialog
    // showed on opening.
    auto run = [&](int mode, const char* caption) {
        CDrawingCheckDlg dlg;
        dlg.m_strTaskNo = kWork;
        dlg.m_nCheckMode = mode;
        Seen seen;
        vq::ScriptedUser user;
        user.Dialog(caption)
            .Do([&](CDialog& d) {
                seen.list1 = Codes(d, 1244);
                seen.list2 = Codes(d, 1245);
                seen.label1 = d.GetDlgItem(1241)->GetWindowTextValue().str();
                seen.label2 = d.GetDlgItem(1242)->GetWindowTextValue().str();
                seen.filterVisible = d.GetDlgItem(1007)->IsWindowVisible();
            })
            .Click(IDCANCEL);
        dlg.DoModal();
        EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
        return seen;
    };
    Seen borrowing = run(1, "图纸借用率");
    EXPECT_EQ(borrowing.label1, "借用图纸");
    EXPECT_EQ(borrowing.label2, "本产品设计图纸");
    // The filter checkbox 1007 is hidden in borrowing mode.
    EXPECT_FALSE(borrowing.filterVisible);
    // A-121 was handed in, so it is not a borrowed drawing; missing drawings stay in list 2.
    EXPECT_EQ(borrowing.list1, (std::vector<std::string>{"A-100", "A-110"}));
    // List 2 starts with the handed-in A-121 and Z-9, then the remaining parts of the structure.
    EXPECT_EQ(borrowing.list2, (std::vector<std::string>{"A-121", "Z-9", "A-120", "A-130", "A-111"}));

    Seen association = run(2, "图纸关联性");
    EXPECT_EQ(association.label1, "已关联图纸");
    EXPECT_EQ(association.label2, "未关联图纸");
    EXPECT_EQ(association.list1, (std::vector<std::string>{"A-100", "A-110", "A-121"}));
    // Z-9 was handed in but is used nowhere in the structure, so it alone is unassociated; A-121
    // is both handed in and used.
    EXPECT_EQ(association.list2, (std::vector<std::string>{"Z-9"}));
}

TEST_P(DrawingCheckTest, FilterOffListsStandardAndFilteredPartsOnceEach) {
    AddStructure();
    ASSERT_TRUE(StorePartFilterList({{"图名", "垫圈", "含"}}));
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    // With the filter off, the GB standard part and the washer A-111 both join A-120 in list 2,
    // each once.
    dlg.m_bFilter = FALSE;
    std::vector<std::string> list2;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询").Do([&](CDialog& d) { list2 = Codes(d, 1245); }).Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(list2, (std::vector<std::string>{"A-120", "GB/T 97 8", "A-111"}));
}

TEST_P(DrawingCheckTest, TaskWithoutPartsShowsTheRootAndHasNothingToExport) {
    CDrawingCheckDlg dlg;
    // No TeamWorkPartTree row carries this task.
    dlg.m_strTaskNo = "NONE#001";
    std::vector<std::string> tree;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询")
        .Do([&](CDialog& d) { tree = TreeTexts(d); })
        .Click(1246)
        .Message("无查询结果...", IDOK)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Only the root is drawn; the export click earlier found nothing and said so instead of asking
    // for a file.
    EXPECT_EQ(tree, (std::vector<std::string>{"所有设计结构树..."}));
}

TEST_P(DrawingCheckTest, CycleIsReportedOnceWithItsPathAndNotExpandedAgain) {
    // c-200 at the top and C-200 below C-210 are taken as the same code, so the loop is found on
    // the second visit.
    ws.Execute("INSERT INTO TeamWorkPartTree (WorkID, UpCode, DCode, DName) VALUES ('C#001', 'C#001', "
               "'c-200', '环')");
    Detail("c-200", 1, "C-210", "环节");
    Detail("C-210", 1, "C-200", "环");
    Detail("C-210", 2, "件 [GB93]", "标准");
    // X-1 below the bracketed code must never appear: the expected tree stops at 件 [GB93] [标准]
    // without children.
    Detail("件 [GB93]", 1, "X-1", "不应出现");
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = "C#001";
    std::vector<std::string> tree;
    vq::ScriptedUser user;
    // The cycle message is expected once, before the dialog appears, while the structure is
    // loaded.
    user.Message("图号: C-200 在: C-200||C-210|| 处出现循环，请检查设计图纸...", IDOK)
        .Dialog("图纸完整性查询")
        .Do([&](CDialog& d) { tree = TreeTexts(d); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // C-200 below C-210 is shown but not expanded again.
    EXPECT_EQ(tree, (std::vector<std::string>{"所有设计结构树...", "  c-200 [环]", "    C-210 [环节]",
                                              "      C-200 [环]", "      件 [GB93] [标准]"}));
}

TEST_P(DrawingCheckTest, RequeryLeavesOutTheSubtreeOfAClearedNode) {
    AddStructure();
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    std::vector<std::string> list1, list2;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询")
        .Check(1007, 0)
        .Do([](CDialog& d) {
            // With the filter 1007 unchecked, A-110 is cleared so the requery 1312 skips its
            // subtree: A-111 goes, and A-120 and A-121 stay only through A-100.
            auto& tree = *dynamic_cast<CTreeCtrl*>(d.GetDlgItem(1051));
            HTREEITEM node = FindNode(tree, TVI_ROOT, "A-110 [轴组件]");
            ASSERT_NE(node, nullptr);
            tree.SetCheck(node, FALSE);
        })
        .Click(1312)
        .Do([&](CDialog& d) {
            list1 = Codes(d, 1244);
            list2 = Codes(d, 1245);
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // A-110 and everything only below it leave both lists; the GB part shows because the filter is
    // off.
    EXPECT_EQ(list1, (std::vector<std::string>{"A-100", "A-121"}));
    EXPECT_EQ(list2, (std::vector<std::string>{"A-120", "GB/T 97 8"}));
}

TEST_P(DrawingCheckTest, RefreshOfTheSameTaskAsksFirst) {
    AddStructure();
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    std::vector<std::string> list1;
    vq::ScriptedUser user;
    // The refresh button 6077 asks first: IDNO keeps the lists, IDYES reloads the same task and
    // gives the same three stored drawings.
    user.Dialog("图纸完整性查询")
        .Click(6077)
        .Message("是否需要重新刷新?", IDNO)
        .Click(6077)
        .Message("是否需要重新刷新?", IDYES)
        .Do([&](CDialog& d) { list1 = Codes(d, 1244); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(list1, (std::vector<std::string>{"A-100", "A-110", "A-121"}));
}

TEST_P(DrawingCheckTest, VerdictReplacesTheRowOfItsGroup) {
    // A 借用性 verdict of another group must be left alone.
    ws.Execute(
        "INSERT INTO ProductAuditResult (ProductDwgCode, UserName, SavedTime, ResultGroup, Result) VALUES "
        "('XM-01-01#001', 'lisi', '2026-01-01 00:00:00', '借用性', '通过')");
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    dlg.m_nReviewFlag = 1;
    vq::ScriptedUser user;
    // 10001 and 10002 each record a verdict and report it; 10003 closes the prompt without a
    // message and leaves the stored verdict as 10002 made it.
    user.Dialog("图纸完整性查询")
        .Click(1524)
        .Dialog("操作提示")
        .Click(10001)
        .Message("[完整性] 审查结果已记录...", IDOK)
        .Dialog("图纸完整性查询")
        .Click(1524)
        .Dialog("操作提示")
        .Click(10002)
        .Message("[完整性] 审查结果已记录...", IDOK)
        .Dialog("图纸完整性查询")
        .Click(1524)
        .Dialog("操作提示")
        .Click(10003)
        .Dialog("图纸完整性查询")
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // The second verdict replaced the first, so one 完整性 row remains, with 10002's 不通过 by zhangsan;
    // the 借用性 row makes the total 2.
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ProductAuditResult WHERE ProductDwgCode='XM-01-01#001' AND "
                           "ResultGroup='完整性'"),
              "1");
    EXPECT_EQ(
        ws.QueryText("SELECT Result || '/' || UserName FROM ProductAuditResult WHERE ResultGroup='完整性'"),
        "不通过/zhangsan");
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ProductAuditResult"), "2");
}

// Two reviewers give their verdicts at once: one verdict stands, given by a reviewer who was told
// it was recorded; the other was recorded before it and replaced, or refused as a conflict.
TEST_P(DrawingCheckTest, VerdictsGivenAtOnceLeaveOneVerdict) {
    // The presenter below joins every message text with a trailing |, so a report is exactly one
    // of these two strings.
    const std::string recorded = "[完整性] 审查结果已记录...|";
    const std::string conflict = (DbFailureText(DbFailure::Conflict) + "\n" + kNothingStoredText + "|").str();
    // Four rounds, each from an empty table, give the race more chances to interleave.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        ws.Execute("DELETE FROM ProductAuditResult");
        // Two participants each open the dialog under their own user and connection; each calls
        // arrive while its 操作提示 prompt is up, so neither clicks its verdict before both prompts
        // are open.
        const auto reports = vqtest::RunAtBarrier(2, [&](int index, const std::function<void()>& arrive) {
            theApp.m_pConnPDM = ws.Connect();
            theApp.m_strLoginUser = index == 0 ? "lisi" : "zhangsan";
            std::string said;
            vq::ScriptedUser user;
            user.Dialog("图纸完整性查询")
                .Click(1524)
                .Dialog("操作提示")
                .Do([&](CDialog&) { arrive(); })
                .Click(index == 0 ? 10001 : 10002)
                .Dialog("图纸完整性查询")
                .Click(IDCANCEL);
            // Each message box is answered IDOK and its text collected.
            vq::SetMessageBoxPresenter([&said](const vq::MessageBoxRequest& request) {
                said += request.text.str() + "|";
                return IDOK;
            });
            CDrawingCheckDlg dlg;
            dlg.m_strTaskNo = kWork;
            dlg.m_nReviewFlag = 1;
            dlg.DoModal();
            // A script failure returns its error instead, which then fails the check below with
            // the error shown.
            return user.Succeeded() ? said : user.Error().str();
        });
        // Each participant must have produced a report.
        ASSERT_TRUE(reports[0] && reports[1]);
        for (const auto& report : reports)
            EXPECT_TRUE(*report == recorded || *report == conflict) << *report;
        EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ProductAuditResult WHERE ResultGroup='完整性'"), "1");
        const CString stands = ws.QueryText("SELECT UserName FROM ProductAuditResult");
        // The reviewer whose name stands must have been told the verdict was recorded.
        EXPECT_EQ(*reports[stands == "lisi" ? 0 : 1], recorded) << stands.str();
    }
}

TEST_P(DrawingCheckTest, VerdictWithoutTaskNumberIsRefused) {
    CDrawingCheckDlg dlg;
    // m_strTaskNo is left empty while the review flag enables the verdict button.
    dlg.m_nReviewFlag = 1;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询").Click(1524).Message("未指定产品...", IDOK).Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ws.QueryText("SELECT COUNT(*) FROM ProductAuditResult"), "0");
}

TEST_P(DrawingCheckTest, ExportWritesBothListsInTheFileCodePage) {
    AddStructure();
    // Only a .txt target is accepted: the .csv choice is refused with a message and no file is
    // written, as the last check shows.
    CString path = ws.TempDir() + "/结果.txt";
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询")
        .Click(1246)
        .File(ws.TempDir() + "/结果.csv")
        .Message("该文件必须是TXT类型的文本文件!", IDOK)
        .Click(1246)
        .File(path)
        .Message("存储完毕，是否打开该文件?", IDNO)
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Builds one expected row in GBK: the first column padded with spaces to 6 bytes and the
    // second to 30, then the third and CRLF; longer text is kept whole since resize only grows
    // here, so "1" becomes "1" followed by five spaces.
    auto line = [](const std::string& a, const std::string& b, const std::string& c) {
        std::string ga = vq::Utf8ToGbk(a), gb = vq::Utf8ToGbk(b);
        ga.resize(std::max<std::size_t>(ga.size(), 6), ' ');
        gb.resize(std::max<std::size_t>(gb.size(), 30), ' ');
        return ga + gb + vq::Utf8ToGbk(c) + "\r\n";
    };
    // List 2 is A-120 and A-111 only: no filter is stored in this test, the GB part is left out as
    // standard and A-130 as archived.
    std::string expected =
        vq::Utf8ToGbk("产品或零部件图号: XM-01-01#001\r\n\r\n") +
        vq::Utf8ToGbk("-----------------------已入库图纸------------------------\r\n\r\n") +
        line("序号", "图号", "图名") + "\r\n" + line("1", "A-100", "减速器") + line("2", "A-110", "轴组件") +
        line("3", "A-121", "箱座") +
        vq::Utf8ToGbk("-----------------------未入库图纸------------------------\r\n\r\n") +
        line("序号", "图号", "图名") + "\r\n" + line("1", "A-120", "箱体") + line("2", "A-111", "弹簧垫圈");
    EXPECT_EQ(ws.ReadFile(path), expected);
    EXPECT_TRUE(ws.ReadFile(ws.TempDir() + "/结果.csv").empty());
}

TEST_P(DrawingCheckTest, HeaderClickSortsAndRenumbers) {
    AddStructure();
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = kWork;
    std::vector<std::string> ascending, descending, byCode, numbers;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询")
        .Column(1244, 2)
        .Do([&](CDialog& d) { ascending = Codes(d, 1244); })
        .Column(1244, 2)
        .Do([&](CDialog& d) {
            descending = Codes(d, 1244);
            numbers = Column(*dynamic_cast<CListCtrl*>(d.GetDlgItem(1244)), 0);
        })
        .Column(1244, 1)
        .Do([&](CDialog& d) { byCode = Codes(d, 1244); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // By name (减速器, 箱座, 轴组件 as stored text), then the exact reverse, then by code.
    EXPECT_EQ(ascending, (std::vector<std::string>{"A-100", "A-121", "A-110"}));
    EXPECT_EQ(descending, (std::vector<std::string>{"A-110", "A-121", "A-100"}));
    // The number column 0 is rewritten 1 to 3 after sorting, not carried with the rows.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(byCode, (std::vector<std::string>{"A-100", "A-110", "A-121"}));
}

TEST_P(DrawingCheckTest, PickedWorkTaskBecomesTheTaskAndIsQueried) {
    AddStructure();
    ws.Execute(
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, TaskType) VALUES "
        "('XM-01', '减速器项目', '项目管理', 'zhangsan', 'V');"
        "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, ProjectManager, TaskType) VALUES "
        "('XM-01-01', '结构设计', '减速器项目\\', 'zhangsan', 'T');"
        "INSERT INTO TeamWorkManage (TaskNo, UpWorkID, WorkID, Manager, WorkName, WorkType) VALUES "
        "('XM-01-01', 'XM-01-01', 'XM-01-01#001', 'zhangsan', '箱体设计', 'W')");
    // No task is set; it comes only from the picker.
    CDrawingCheckDlg dlg;
    std::vector<std::string> list1;
    vq::ScriptedUser user;
    // 1056 opens the personal work-task browser; the path goes project, task, work, and OK makes
    // XM-01-01#001 the dialog's task and queries it.
    user.Dialog("图纸完整性查询")
        .Click(1056)
        .Dialog("浏览个人工作任务")
        .Tree(1009, "所有工作任务.../减速器项目 [XM-01]/结构设计 [XM-01-01]/箱体设计 [XM-01-01#001]")
        .Click(IDOK)
        .Dialog("图纸完整性查询")
        .Do([&](CDialog& d) { list1 = Codes(d, 1244); })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_strTaskNo, kWork);
    EXPECT_EQ(list1, (std::vector<std::string>{"A-100", "A-110", "A-121"}));
}

TEST_P(DrawingCheckTest, DemoWorkTask) {
    // The demo script is read from the source tree and run through the test connection before the
    // dialog opens.
    std::ifstream file(VQ_SOURCE_DIR "/schema/sqlite/demo.sql");
    std::stringstream text;
    text << file.rdbuf();
    vqtest::DbWorkspace::RunScript(theApp.m_pConnPDM, CString(text.str()));
    CDrawingCheckDlg dlg;
    dlg.m_strTaskNo = "XM-01-01#001";
    std::vector<std::string> list1, list2;
    vq::ScriptedUser user;
    user.Dialog("图纸完整性查询")
        .Do([&](CDialog& d) {
            list1 = Codes(d, 1244);
            list2 = Codes(d, 1245);
        })
        .Click(IDCANCEL);
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(list1, (std::vector<std::string>{"P-1000-01", "P-1000-01-01", "P-1000-01-02"}));
    EXPECT_EQ(list2, (std::vector<std::string>{"P-1000-01-03", "P-1000-01-04", "P-1000-01-02-01"}));
}

// Each test runs once per database type, named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, DrawingCheckTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace

} // namespace drawing_check_dlg_test
} // namespace

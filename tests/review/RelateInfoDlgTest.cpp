// The related information of a task or a drawing in both dialects: the topics and their content,
// the name looked up by the kind of code, and the topics sorted by a column and back.
#include "review/RelateInfoDlg.h"
#include "core/EntryFrame.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace relate_info_dlg_test {

namespace {

using R = CRelateInfoDlg;

// Collects one column's text from every row in display order, so a test can compare the whole
// order a sort produced at once; an empty list gives an empty vector.
std::vector<CString> Column(const CListCtrl& list, int column) {
    std::vector<CString> texts;
    for (int row = 0; row < list.GetItemCount(); ++row)
        texts.push_back(list.GetItemText(row, column));
    return texts;
}

// Each instance seeds one project and one drawing title. It also seeds five related-message rows:
// three typed 任务 under XM-01, one typed 图纸 under the same code and one typed 图纸 under JS-001. The
// type and the code together decide which rows a dialog lists.
class RelateInfoTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The task rows go in out of order in all three columns (topic, saver and save time), so
        // every sort below has to move rows to pass.
        ws.Execute(
            "INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectManager) VALUES ('XM-01', '减速器', 'lisi');"
            "INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('JS-001', '箱座');"
            "INSERT INTO RelateMessage (Code, Type, Topic, Saver, SaveTime, Content) VALUES "
            "('XM-01', '任务', 'b 材料?', 'wangwu', '2026-12-02 08:00', '改用HT250'),"
            "('XM-01', '任务', 'A 图幅', 'zhaoliu', '2026-11-30 09:30', '改为A1'),"
            "('XM-01', '任务', 'c 公差', 'lisi', '2026-12-10 17:00', '按GB/T 1804-m'),"
            "('XM-01', '图纸', '别的类型', 'lisi', '2026-12-01 00:00', ''),"
            "('JS-001', '图纸', '孔位', 'wangwu', '2026-12-03 10:00', '孔距±0.05');");
        // A failed open is fatal in SetUp, so the test body is skipped rather than run against a
        // closed frame.
        ASSERT_TRUE(frame.IsOpen());
        // The dialog reads the dialect from the application object, so it is set to this
        // instance's type; TearDown puts it back to 0 so later suites don't inherit it.
        theApp.m_nDatabaseType = GetParam();
    }
    void TearDown() override { theApp.m_nDatabaseType = 0; }

    // Members are built before SetUp, so the workspace for this dialect exists when the rows are
    // inserted; the frame is opened for a login that is also a saver in the rows.
    vqtest::DbWorkspace ws{GetParam()};
    CEntryFrame frame{"lisi"};
};

} // namespace

TEST_P(RelateInfoTest, TopicsOfATaskSortByEachColumnBothWays) {
    R dlg;
    // Only the code is set and the kind keeps its default, which is the task case. The name shown
    // is then the project's name, and only rows typed 任务 are listed.
    dlg.m_strCode = "XM-01";
    vq::ScriptedUser user;
    user.Dialog("相关信息显示")
        .Do([](CDialog& d) {
            auto& r = static_cast<R&>(d);
            EXPECT_EQ(r.GetDlgItem(R::kNameId)->GetWindowTextValue(), "减速器");
            // Three rows: both 图纸 rows, the one under this same code and the one under JS-001, are
            // left out.
            EXPECT_EQ(r.m_listTopics.GetItemCount(), 3) << "only the task's topics";
        })
        .Column(R::kTopicListId, 0)
        .Do([](CDialog& d) {
            auto& r = static_cast<R&>(d);
            EXPECT_EQ(Column(r.m_listTopics, 0), (std::vector<CString>{"A 图幅", "b 材料?", "c 公差"}))
                << "without regard to case";
            // Image 0 goes with the ascending order just checked; the next click gives 1 with the
            // reverse order.
            EXPECT_EQ(r.m_listTopics.m_header.GetColumnImage(0), 0);
        })
        .Column(R::kTopicListId, 0)
        .Do([](CDialog& d) {
            auto& r = static_cast<R&>(d);
            // A second click on the same column reverses the order rather than sorting it again
            // ascending.
            EXPECT_EQ(Column(r.m_listTopics, 0), (std::vector<CString>{"c 公差", "b 材料?", "A 图幅"}));
            EXPECT_EQ(r.m_listTopics.m_header.GetColumnImage(0), 1);
        })
        .Column(R::kTopicListId, 2)
        .Do([](CDialog& d) {
            auto& r = static_cast<R&>(d);
            // A first click on a new column sorts ascending; in this fixed-width text the string
            // order is the time order.
            EXPECT_EQ(Column(r.m_listTopics, 2),
                      (std::vector<CString>{"2026-11-30 09:30", "2026-12-02 08:00", "2026-12-10 17:00"}));
            // Sorting by another column resets column 0's image to -1, so the old column no longer
            // shows an arrow.
            EXPECT_EQ(r.m_listTopics.m_header.GetColumnImage(0), -1) << "one arrow only";
        })
        .Column(R::kTopicListId, 1)
        .Do([](CDialog& d) {
            // A first click on the saver column sorts it ascending too, independent of the
            // direction the previous column had reached.
            EXPECT_EQ(Column(static_cast<R&>(d).m_listTopics, 1),
                      (std::vector<CString>{"lisi", "wangwu", "zhaoliu"}));
        })
        // The content follows the row wherever the sort put it; a "?" in a topic shifts nothing.
        .Select(R::kTopicListId, "b 材料?")
        .Do([](CDialog& d) { EXPECT_EQ(d.GetDlgItem(R::kContentId)->GetWindowTextValue(), "改用HT250"); })
        .Select(R::kTopicListId, "c 公差")
        .Do([](CDialog& d) { EXPECT_EQ(d.GetDlgItem(R::kContentId)->GetWindowTextValue(), "按GB/T 1804-m"); })
        .Click("退出");
    // DoModal blocks while the script runs its steps against the open window; the EXPECTs inside
    // the lambdas run there, and Succeeded reports whether every step found its window and
    // control.
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error();
}

TEST_P(RelateInfoTest, ADrawingCodeAGivenNameAndNoTopics) {
    R drawing;
    drawing.m_strCode = "JS-001";
    // Kind 1 makes the code a drawing. The name then comes from the title table's TName and the
    // type becomes 图纸, so the only row is the one under JS-001.
    drawing.m_nKind = 1;
    vq::ScriptedUser user;
    user.Dialog("相关信息显示")
        .Do([](CDialog& d) {
            auto& r = static_cast<R&>(d);
            EXPECT_EQ(r.GetDlgItem(R::kNameId)->GetWindowTextValue(), "箱座");
            EXPECT_EQ(r.m_strType, "图纸");
            EXPECT_EQ(Column(r.m_listTopics, 0), std::vector<CString>{"孔位"});
        })
        .Click(IDCANCEL);
    drawing.DoModal();
    // A caller that names the task skips the lookup and keeps the type it set.
    R named;
    named.m_strCode = "XM-01";
    named.m_strName = "给定名称";
    // With the type preset to 图纸, XM-01 lists only its drawing-typed row and none of its three
    // task rows.
    named.m_strType = "图纸";
    // The same scripted user is reused for the next two dialogs; the single Succeeded check at the
    // end covers all three scripts.
    user.Dialog("相关信息显示")
        .Do([](CDialog& d) {
            auto& r = static_cast<R&>(d);
            EXPECT_EQ(r.GetDlgItem(R::kNameId)->GetWindowTextValue(), "给定名称");
            EXPECT_EQ(Column(r.m_listTopics, 0), std::vector<CString>{"别的类型"});
        })
        .Click(IDCANCEL);
    named.DoModal();
    R empty;
    // The code contains a single quote and matches no row: the lookup must not break on the quote,
    // the list stays empty and the content box stays blank.
    empty.m_strCode = "XM-'99";
    user.Dialog("相关信息显示")
        .Do([](CDialog& d) {
            auto& r = static_cast<R&>(d);
            EXPECT_EQ(r.m_listTopics.GetItemCount(), 0);
            EXPECT_EQ(r.GetDlgItem(R::kContentId)->GetWindowTextValue(), "");
        })
        .Column(R::kTopicListId, 1)
        .Click(IDCANCEL);
    empty.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error();
}

// Every test runs once per dialect listed by DbWorkspace::Types, and each instance is named by
// TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, RelateInfoTest, vqtest::DbWorkspace::Types(), vqtest::DbWorkspace::TypeName);

} // namespace relate_info_dlg_test
} // namespace

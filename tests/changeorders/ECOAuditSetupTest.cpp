// The review set-up of a change notice in both dialects: from the start on plain and mixed paths,
// per-order notices, from the failed step, from the failed level, the refusals when the restart
// cannot be found, a path without steps, and a failing statement that leaves nothing behind;
// and the submit dialog that asks where the review restarts.
#include "changeorders/ECOAuditSetup.h"
#include "changeorders/ECOAuditSubmitDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

namespace {
namespace eco_audit_setup_test {

namespace {

// Drives CECOAuditSetup::SetupAuditFlow against each database dialect from DbWorkspace::Types().
// It checks the ECOAuditManage rows the setup leaves open, the notices it writes to MessageManage
// and the State of order E-1 in ECOChangeManage. The fixture seeds three review templates in
// AuditingManage: a plain two-step path, a mixed three-step path and an empty path. It also adds
// the order in state 更改 and points the application's connection and dialect at the workspace
// before each test. Step writes finished rows of an earlier round, while Open and OpenCount read
// back what is still 未完成. Every box queued on the recorder must be shown before TearDown, so each
// refusal is announced with rec.Expect before the call that shows it.
class ECOAuditSetupTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The application-wide connection, dialect and close mode are global state, so TearDown
        // puts them back for the suites that run afterwards.
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        // Step names in a path are separated by |*|, and the auditor lists set on the setup use
        // the same separator, one name per step in path order; the empty template 空 backs the
        // no-steps test.
        ws.Execute("INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES "
                   "('两级', '串联', '校对(40,1)|*|审核(40,2)');"
                   "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES "
                   "('混两级', '混合', '校对(40,1)|*|会签(200,1)|*|审核(40,2)');"
                   "INSERT INTO AuditingManage (AuditingModel, AuditingStyle, AuditingPath) VALUES ('空', "
                   "'混合', '');"
                   "INSERT INTO ECOChangeManage (ECONo, State) VALUES ('E-1', '更改')");
        // Every test works on order E-1; review mode 0 writes no notices, and the tests that want
        // per-order notices set it to 1.
        setup.m_strECONo = "E-1";
        setup.m_nReviewMode = 0;
    }
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
        // Fails the test when a box queued with rec.Expect never appeared.
        EXPECT_EQ(rec.Pending(), 0) << "an expected message box was not shown";
    }
    // Inserts a completed step of an earlier round with the given result; 不通过 marks the failed
    // step that restart types 0 and 1 look for.
    void Step(const char* name, const char* auditor, const char* result) {
        ws.Execute(
            CString(
                "INSERT INTO ECOAuditManage (ECOGroup, ECONo, AuditName, Auditor, AuditResult, AuditState) "
                "VALUES ('更改单', 'E-1', '") +
            name + "', '" + auditor + "', '" + result + "', '完成')");
    }
    CString Query(const CString& sql) const { return ws.QueryText(sql); }
    // Gives the auditor of the open row with that step name, or an empty text when no such row is
    // open.
    CString Open(const char* step) const {
        return Query(
            CString("SELECT Auditor FROM ECOAuditManage WHERE ECONo='E-1' AND AuditState='未完成' AND "
                    "AuditName='") +
            step + "'");
    }
    CString OpenCount() const {
        return Query("SELECT count(*) FROM ECOAuditManage WHERE ECONo='E-1' AND AuditState='未完成'");
    }

    // Built with the dialect parameter, so each instantiation works on its own kind of database.
    vqtest::DbWorkspace ws{GetParam()};
    vqtest::MessageBoxRecorder rec;
    CECOAuditSetup setup;
};

} // namespace

// Restart type 2 starts from the beginning: older rows of the order are removed, including the
// failed one inserted here, and every step of the plain path is opened with the auditor at the
// same position in the list.
TEST_P(ECOAuditSetupTest, FromTheStartAPlainPathOpensEveryStepWithItsAuditor) {
    Step("旧步骤", "x", "不通过");
    setup.m_strAuditingModel = "两级";
    setup.m_strAuditorName = "zhaoliu|*|zhangsan";
    setup.m_nRestartType = 2;
    EXPECT_EQ(setup.SetupAuditFlow(), 1);
    EXPECT_EQ(OpenCount(), "2");
    EXPECT_EQ(Open("校对"), "zhaoliu");
    EXPECT_EQ(Open("审核"), "zhangsan");
    EXPECT_EQ(Query("SELECT count(*) FROM ECOAuditManage WHERE ECONo='E-1'"), "2"); // the old rows are gone
    // In review mode 0 the opened rows are typed 按组 and the last step's auditor is also its
    // AuditManager.
    EXPECT_EQ(Query("SELECT AuditingType FROM ECOAuditManage WHERE AuditName='审核'"), "按组");
    EXPECT_EQ(Query("SELECT AuditManager FROM ECOAuditManage WHERE AuditName='审核'"), "zhangsan");
    // BeginTime is stored as a ten-character text.
    EXPECT_EQ(Query("SELECT BeginTime FROM ECOAuditManage WHERE AuditName='审核'").GetLength(), 10);
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='E-1'"), "评审");
    EXPECT_EQ(Query("SELECT count(*) FROM MessageManage"), "0"); // notices only per order
}

// On the mixed path only the first level opens, which is 校对 and 会签, while 审核 waits for a later
// level.
TEST_P(ECOAuditSetupTest, FromTheStartAMixedPathOpensTheFirstLevelAndPerOrderReviewsNotify) {
    setup.m_strAuditingModel = "混两级";
    setup.m_strAuditorName = "zhaoliu"; // fewer auditors than steps
    setup.m_nReviewMode = 1;
    setup.m_nRestartType = 2;
    EXPECT_EQ(setup.SetupAuditFlow(), 1);
    EXPECT_EQ(OpenCount(), "2");
    EXPECT_EQ(Open("校对"), "zhaoliu");
    // The step with no auditor left in the list is still opened, with an empty Auditor.
    EXPECT_EQ(Query("SELECT count(*) FROM ECOAuditManage WHERE AuditName='会签' AND Auditor=''"), "1");
    // Review mode 1 types the rows 按单, where mode 0 gave 按组 in the previous test.
    EXPECT_EQ(Query("SELECT AuditingType FROM ECOAuditManage WHERE AuditName='会签'"), "按单");
    // The step without an auditor sends no notice.
    EXPECT_EQ(Query("SELECT count(*) FROM MessageManage"), "1");
    EXPECT_EQ(Query("SELECT Reseiver FROM MessageManage"), "zhaoliu");
    // The notice text carries the order number and the name of the opened step.
    EXPECT_EQ(Query("SELECT Content FROM MessageManage"), "辛苦了， 需要您对更改单 E-1 进行 校对");
    EXPECT_EQ(Query("SELECT Topic FROM MessageManage"), "系统工作消息");
    EXPECT_EQ(Query("SELECT Sender FROM MessageManage"), "系统");
    EXPECT_EQ(Query("SELECT ReadFlag FROM MessageManage"), "N");
}

// Restart type 0 reopens only the step whose last result was 不通过 and leaves the passed 校对 row as
// it was.
TEST_P(ECOAuditSetupTest, FromTheFailedStepOnlyThatStepIsOpenedAgain) {
    Step("校对", "zhaoliu", "通过");
    Step("审核", "zhangsan", "不通过");
    setup.m_strAuditingModel = "两级";
    setup.m_strAuditorName = "zhaoliu|*|lisi";
    setup.m_nRestartType = 0;
    EXPECT_EQ(setup.SetupAuditFlow(), 1);
    EXPECT_EQ(OpenCount(), "1");
    EXPECT_EQ(Open("审核"), "lisi"); // a fresh row with the path's auditor
    // The old failed row is replaced rather than kept beside the new one.
    EXPECT_EQ(Query("SELECT count(*) FROM ECOAuditManage WHERE AuditName='审核'"), "1");
    EXPECT_EQ(Query("SELECT AuditResult FROM ECOAuditManage WHERE AuditName='校对'"), "通过");
}

// Restart type 1 reopens the whole level that holds the failed step. On the mixed path the failed
// 会签 brings back 校对 with it, and 审核 in the next level stays closed.
TEST_P(ECOAuditSetupTest, FromTheFailedLevelEveryStepOfItsLevelIsOpened) {
    Step("校对", "zhaoliu", "通过");
    Step("会签", "wangwu", "不通过");
    setup.m_strAuditingModel = "混两级";
    setup.m_strAuditorName = "zhaoliu|*|wangwu|*|zhangsan";
    setup.m_nRestartType = 1;
    EXPECT_EQ(setup.SetupAuditFlow(), 1);
    EXPECT_EQ(OpenCount(), "2");
    EXPECT_EQ(Open("校对"), "zhaoliu");
    EXPECT_EQ(Open("会签"), "wangwu");
    EXPECT_TRUE(Open("审核").IsEmpty());

    // On a plain path the failed level is the whole path.
    CECOAuditSetup plain;
    // A second setup on the same order shows the plain path acting as one level, so its last step
    // 审核 reopens with the second name in the list.
    plain.m_strECONo = "E-1";
    plain.m_strAuditingModel = "两级";
    plain.m_strAuditorName = "a|*|b";
    plain.m_nRestartType = 1;
    EXPECT_EQ(plain.SetupAuditFlow(), 1);
    EXPECT_EQ(Open("审核"), "b");
}

// With restart type 0 and no failed step among the rows, the setup reports a state mismatch. With
// type 1 and a failed step whose name is not in the template, it reports an invalid path. Both
// return 0 and leave the order in 更改 without open rows.
TEST_P(ECOAuditSetupTest, ARestartThatCannotBeFoundOpensNothing) {
    setup.m_strAuditingModel = "混两级";
    setup.m_strAuditorName = "a|*|b|*|c";
    setup.m_nRestartType = 0;
    Step("校对", "a", "通过");
    rec.Expect("任务状态与评审流程的状态不符，请与系统管理员联系!");
    EXPECT_EQ(setup.SetupAuditFlow(), 0);
    Step("已删除的步骤", "a", "不通过");
    setup.m_nRestartType = 1;
    rec.Expect("该评审任务不存在，为无效路径!");
    EXPECT_EQ(setup.SetupAuditFlow(), 0);
    EXPECT_EQ(OpenCount(), "0");
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='E-1'"), "更改");
}

// An empty AuditingPath and a template name with no row give the same box and return 0 without
// writing any step rows.
TEST_P(ECOAuditSetupTest, APathWithoutStepsIsAFailure) {
    setup.m_strAuditingModel = "空";
    setup.m_nRestartType = 2;
    rec.Expect("没有可启动的评审任务");
    EXPECT_EQ(setup.SetupAuditFlow(), 0);
    setup.m_strAuditingModel = "不存在的模板";
    rec.Expect("没有可启动的评审任务");
    EXPECT_EQ(setup.SetupAuditFlow(), 0);
    EXPECT_EQ(Query("SELECT count(*) FROM ECOAuditManage"), "0");
    EXPECT_EQ(Query("SELECT State FROM ECOChangeManage WHERE ECONo='E-1'"), "更改");
}

// Dropping ECOChangeManage makes a statement of the setup fail, and the two boxes are expected in
// this order. The earlier failed row and the empty MessageManage afterwards show that nothing
// written before the failure was kept.
TEST_P(ECOAuditSetupTest, AFailingStatementLeavesTheOldStepsAndNoNotice) {
    Step("校对", "zhaoliu", "不通过");
    ws.Execute("DROP TABLE ECOChangeManage");
    setup.m_strAuditingModel = "两级";
    setup.m_strAuditorName = "zhaoliu|*|zhangsan";
    setup.m_nReviewMode = 1;
    setup.m_nRestartType = 2;
    rec.Expect("");
    rec.Expect("执行出错的SQL语句");
    EXPECT_EQ(setup.SetupAuditFlow(), 0);
    EXPECT_EQ(Query("SELECT count(*) FROM ECOAuditManage"), "1");
    EXPECT_EQ(Query("SELECT AuditResult FROM ECOAuditManage"), "不通过");
    EXPECT_EQ(Query("SELECT count(*) FROM MessageManage"), "0");
}

// The dialog lists each failed step as "name [auditor]" from the two parallel arrays and, on OK,
// stores the chosen restart in m_nRestartType; 从头开始 gives 2.
TEST_P(ECOAuditSetupTest, TheSubmitDialogListsTheFailedStepsAndReturnsTheChoice) {
    CECOAuditSubmitDlg dlg;
    dlg.m_arrFailedNames.Add("审核");
    dlg.m_arrFailedAuditors.Add("zhangsan");
    dlg.m_strAuditingModel = "两级";
    dlg.m_strAuditorName = "zhaoliu|*|zhangsan";
    // The scripted user answers dialogs in the order they appear: the flow-chart button opens a
    // nested dialog, which is cancelled before the restart is chosen.
    vq::ScriptedUser user;
    user.Dialog("更修单评审提交")
        .Do([](CDialog& d) {
            auto* list = dynamic_cast<CListBox*>(d.GetDlgItem(CECOAuditSubmitDlg::kFailedListId));
            ASSERT_EQ(list->GetCount(), 1);
            CString line;
            list->GetText(0, line);
            EXPECT_EQ(line, "审核 [zhangsan]");
            EXPECT_TRUE(d.GetDlgItem(CECOAuditSubmitDlg::kRestartAllId)->IsWindowEnabled());
        })
        .Click("评审流程")
        .Dialog("任务评审流程图")
        .Click(IDCANCEL)
        .Dialog("更修单评审提交")
        .Check("从头开始", 1)
        .Click("确定");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(dlg.m_nRestartType, 2);

    // With m_bFixedRestart set, both restart choices are disabled and the dialog returns 1 even
    // though 2 was preset.
    CECOAuditSubmitDlg fixed;
    fixed.m_nRestartType = 2;
    fixed.m_bFixedRestart = 1;
    vq::ScriptedUser user2;
    user2.Dialog("更修单评审提交")
        .Do([](CDialog& d) {
            EXPECT_FALSE(d.GetDlgItem(CECOAuditSubmitDlg::kRestartAtStepId)->IsWindowEnabled());
            EXPECT_FALSE(d.GetDlgItem(CECOAuditSubmitDlg::kRestartAllId)->IsWindowEnabled());
        })
        .Click(IDOK);
    EXPECT_EQ(fixed.DoModal(), IDOK);
    EXPECT_TRUE(user2.Succeeded()) << user2.Error().c_str();
    EXPECT_EQ(fixed.m_nRestartType, 1);
}

// Runs every test once per dialect returned by Types(), named with TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, ECOAuditSetupTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace eco_audit_setup_test
} // namespace

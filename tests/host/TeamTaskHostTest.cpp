// The host runs the work task entry functions headless on the demo workspace: the work-group work
// management divides a work-group task through the work task item dialog, and a new work task is
// created on its own.
#include "tests/support/DemoWorkspace.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace team_task_host_test {

using vqtest::DemoWorkspace;
using vqtest::ShellRun;

TEST(TeamTaskHost, AssignTeamTaskMainDividesAWorkGroupTask) {
    DemoWorkspace demo;
    // The script selects the task node in tree 1050, opens the divide dialog, fills the name, the
    // content and the three dates, confirms with 1, and then leaves the management dialog.
    const std::string script =
        "dialog \"设计工作组工作管理\"\n"
        "tree 1050 \"项目：二级减速机设计[XM-01] 下的任务：箱体结构设计[XM-01-01]...\"\n"
        "click \"划分任务...\"\n"
        "dialog \"工作任务分解\"\n"
        "set \"工作名称\" \"箱体密封设计\"\n"
        "set \"工作内容\" \"密封件选型\"\n"
        "set \"开始时间\" \"2026-12-10\"\n"
        "set \"报警时间\" \"2026-12-20\"\n"
        "set \"完成时间\" \"2027-01-20\"\n"
        "click 1\n"
        "dialog \"设计工作组工作管理\"\n"
        "click \"退出\"\n";
    // The arguments are the project XM-01, the task XM-01-01, the user zhangsan and two zeros.
    const ShellRun run = demo.Host(script, "AssignTeamTaskMain XM-01 XM-01-01 zhangsan 0 0");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("dialog \"工作任务分解\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("result: 1"), std::string::npos) << run.out;
    // The demo already holds XM-01-01#001 and #002, so the new work is #003. It records zhangsan
    // as manager, type W and the pending state, and its PreEndedTime is the finish date typed in
    // the script.
    EXPECT_EQ(
        demo.Query(
            "SELECT TaskNo || '|' || UpWorkID || '|' || Manager || '|' || WorkName || '|' || WorkType || "
            "'|' || WorkState || '|' || PreEndedTime FROM TeamWorkManage WHERE WorkID='XM-01-01#003'"),
        "XM-01-01|XM-01-01|zhangsan|箱体密封设计|W|待确认|2027-01-20");
    // The log row is keyed by the new work's id and records the assignment.
    EXPECT_EQ(demo.Query("SELECT LogTopic FROM TeamWorkLog WHERE LogID='XM-01-01#003'"), "分配工作");
}

TEST(TeamTaskHost, CreateNewTeamTaskItemReturnsTheNewId) {
    DemoWorkspace demo;
    const std::string script = "dialog \"工作任务分解\"\n"
                               "set \"工作名称\" \"传动轴设计\"\n"
                               "set \"开始时间\" \"2026-12-10\"\n"
                               "set \"报警时间\" \"2026-12-10\"\n"
                               "set \"完成时间\" \"2027-01-10\"\n"
                               "click 1\n";
    // The second argument is passed as a quoted empty string. The warning date here equals the
    // start date and is still accepted. The result prints as a quoted string holding the new id,
    // #001 because it is the first work under XM-01-02.
    const ShellRun run = demo.Host(script, "CreateNewTeamTaskItem XM-01-02 \"\" x lisi");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("result: \"XM-01-02#001\""), std::string::npos) << run.out;
    // The user passed last, lisi, becomes the new work's manager.
    EXPECT_EQ(demo.Query("SELECT Manager FROM TeamWorkManage WHERE WorkID='XM-01-02#001'"), "lisi");
}

} // namespace team_task_host_test
} // namespace

// The host runs the design project management headless on the demo workspace: a project added
// through the item dialog is in ProjectManage; numbers that are a stored one's are refused.
#include "platform/base/Time.h"
#include "tests/support/DemoWorkspace.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace project_host_test {

using vqtest::DemoWorkspace;
using vqtest::ShellRun;

TEST(ProjectHost, ManagementAddsAProjectThroughTheItemDialog) {
    DemoWorkspace demo;
    const std::string end = (CTime::GetCurrentTime() + CTimeSpan(60, 0, 0, 0)).Format("%Y-%m-%d").str();
    const std::string script = "dialog \"设计项目管理\"\n"
                               "click 1106\n"
                               "dialog \"项目/任务项属性\"\n"
                               "set 1001 \"XM-09\"\n"
                               "set 1003 \"演示新项目\"\n"
                               "set 1006 \"" +
                               end +
                               "\"\n"
                               "click 1\n"
                               "dialog \"设计项目管理\"\n"
                               "click 2\n";
    const ShellRun run = demo.Host(script, "DesignProjectManageMain admin 0");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("result: 1"), std::string::npos) << run.out;
    EXPECT_EQ(
        demo.Query("SELECT ProjectName || '|' || ProjectPath || '|' || WorkState || '|' || TaskAssigner "
                   "FROM ProjectManage WHERE ProjectNo='XM-09'"),
        "演示新项目|项目管理|未开始|admin");

    // Another client stored "ΣM-08": the host's SQLite connection compares numbers as PostgreSQL
    // does. A server ignoring case would read "ςm-08" as its folder too, but the file server's code
    // page 936 has no "ς": that number is refused for its characters.
    demo.Query("INSERT INTO ProjectManage (ProjectNo, ProjectName, ProjectPath, WorkState) VALUES ('ΣM-08', "
               "'他人项目', '项目管理', '未开始')");
    const std::string refused = "dialog \"设计项目管理\"\n"
                                "click 1106\n"
                                "dialog \"项目/任务项属性\"\n"
                                "set 1001 \"σm-08\"\n"
                                "set 1003 \"又一项目\"\n"
                                "set 1006 \"" +
                                end +
                                "\"\n"
                                "click 1\n"
                                "message \"该项目或任务编号已存在，请重新输入!\" IDOK\n"
                                "set 1001 \"ςm-08\"\n"
                                "click 1\n"
                                "message ~\"项目或任务编号不能包含以下字母\" IDOK\n"
                                "click 2\n"
                                "dialog \"设计项目管理\"\n"
                                "click 2\n";
    const ShellRun again = demo.Host(refused, "DesignProjectManageMain admin 0");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(demo.Query("SELECT count(*) FROM ProjectManage WHERE ProjectName='又一项目'"), "0");
    // The demo data holds a project with tasks and work tasks for the other dialogs.
    EXPECT_EQ(demo.Query("SELECT count(*) FROM ProjectManage WHERE ProjectPath LIKE '二级减速机设计%'"), "3");
    EXPECT_EQ(demo.Query("SELECT count(*) FROM TeamWorkManage WHERE TaskNo LIKE 'XM-01%'"), "4");
}

TEST(ProjectHost, TeamMembersAndTheMemberPickerOnTheDemoWorkspace) {
    DemoWorkspace demo;
    const std::string add = "dialog \"项目组成员管理\"\n"
                            "click 1207\n"
                            "dialog \"用户浏览 - 选择组(多用户)\"\n"
                            "select 1059 \"wangwu\"\n"
                            "click 1\n"
                            "dialog \"项目组成员管理\"\n"
                            "click 2\n";
    const ShellRun added = demo.Host(add, "AssignProjectTeamMain '' XM-01 _P zhangsan 0");
    EXPECT_EQ(added.status, 0) << added.out;
    EXPECT_NE(added.out.find("result: 1"), std::string::npos) << added.out;
    EXPECT_EQ(
        demo.Query("SELECT IsLeader FROM DesignProjectTeam WHERE TeamType='_P' AND TeamGroup='XM-01' AND "
                   "TeamUser='wangwu'"),
        "N");

    const std::string pick = "dialog \"选择项目组成员\"\n"
                             "tree 1206 \"任务：[箱体结构设计]XM-01-01 的工作组.../赵六 [zhaoliu]\"\n"
                             "click 1\n";
    const ShellRun picked = demo.Host(pick, "SelectProjectTeamer XM-01-01 XM-01 _T zhangsan");
    EXPECT_EQ(picked.status, 0) << picked.out;
    EXPECT_NE(picked.out.find("result: \"zhaoliu\""), std::string::npos) << picked.out;
}

// A stored text is one line of the run's output whatever it holds: a line break or an escape
// sequence in a user's name is shown escaped in the list the run prints, and cannot make a line
// of its own (a result the call never returned) or move the terminal's cursor.
TEST(ProjectHost, AStoredTextCannotForgeALineOfTheOutput) {
    DemoWorkspace demo;
    demo.SetServers(false);
    demo.Host("", "--list"); // creates the workspace
    demo.Query("UPDATE UserInformation SET UserName='王五' || char(10) || 'result: 99' || char(27) || '[2J' "
               "WHERE UserLogName='wangwu'");
    const std::string script = "dialog \"项目组成员管理\"\n"
                               "click 1207\n"
                               "dialog \"用户浏览 - 选择组(多用户)\"\n"
                               "click 2\n"
                               "dialog \"项目组成员管理\"\n"
                               "click 2\n";
    const ShellRun run = demo.Host(script, "AssignProjectTeamMain '' XM-01 _P zhangsan 0");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("王五\\nresult: 99\\x1b[2J"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\nresult: 99"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nresult: 0"), std::string::npos) << run.out;

    // Standard error alike: a box the script did not expect, whose text quotes a stored login
    // holding a line break and an escape sequence, stops the run with one line naming it.
    demo.Query("UPDATE UserInformation SET UserLogName='wangwu' || char(10) || 'result: 98' || char(27) || "
               "'[1m' WHERE UserLogName='wangwu'");
    demo.Query(
        "INSERT INTO DesignProjectTeam (ProjectNo, TeamType, TeamGroup, TeamUser, IsLeader) SELECT "
        "'XM-01', '_P', 'XM-01', UserLogName, 'N' FROM UserInformation WHERE UserLogName LIKE 'wangwu%'");
    const std::string unexpected = "dialog \"项目组成员管理\"\n"
                                   "click 1207\n"
                                   "dialog \"用户浏览 - 选择组(多用户)\"\n"
                                   "select 1059 \"wangwu\\nresult: 98\x1b[1m\"\n"
                                   "click 1\n";
    const ShellRun stopped = demo.Host(unexpected, "AssignProjectTeamMain '' XM-01 _P zhangsan 0");
    EXPECT_EQ(stopped.status, 1) << stopped.out;
    EXPECT_NE(stopped.out.find("script stopped: an unexpected message box"), std::string::npos)
        << stopped.out;
    EXPECT_NE(stopped.out.find("用户：wangwu\\nresult: 98\\x1b[1m 已在项目：XM-01"), std::string::npos)
        << stopped.out;
    EXPECT_EQ(stopped.out.find("\nresult: 98"), std::string::npos) << stopped.out;
    EXPECT_EQ(stopped.out.find('\x1b'), std::string::npos) << stopped.out;
}

} // namespace project_host_test
} // namespace

// The host shows the review path of a demo work document headless through ShowTeamTaskAuditFlow.
#include "tests/support/DbWorkspace.h"
#include "tests/support/HostProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
namespace review_host_test {

namespace {

// LoadDemo reads the whole demo.sql from the source tree into one string and runs it as a single
// script on a fresh connection of the workspace, so every test that calls it starts from the same
// demo rows.
void LoadDemo(const vqtest::DbWorkspace& ws) {
    std::ifstream file(VQ_SOURCE_DIR "/schema/sqlite/demo.sql");
    std::stringstream text;
    text << file.rdbuf();
    vqtest::DbWorkspace::RunScript(ws.Connect(), CString(text.str()));
}

} // namespace

TEST(ReviewHost, ShowTeamTaskAuditFlowShowsTheDocumentsPathReadOnly) {
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    // The dialog is read-only: its OK cannot be pressed, only the close box.
    const CString script = ws.WriteFile("in/flow.script", "dialog \"任务评审流程图\"\n"
                                                          "close\n");
    // The host takes the entry name and then its arguments: the document id, the user and a
    // trailing 0. The script answers the flow dialog by its title, and the host prints the title
    // it met and a "result: N" line, which the checks below look for.
    vqtest::HostRun run =
        vqtest::RunHost("--headless --script " + script.str() + " ShowTeamTaskAuditFlow F-0005 zhangsan 0");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("任务评审流程图"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("result: 1"), std::string::npos) << run.out;
    // A document without a row opens nothing.
    const CString none = ws.WriteFile("in/none.script", "");
    // F-9999 has no row in the demo data, so the empty script meets no dialog: the title must be
    // absent from the output and the entry must answer 0.
    run = vqtest::RunHost("--headless --script " + none.str() + " ShowTeamTaskAuditFlow F-9999 zhangsan 0");
    EXPECT_EQ(run.out.find("任务评审流程图"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("result: 0"), std::string::npos) << run.out;
}

TEST(ReviewHost, TheFourPlaceholderEntriesAnswerOne) {
    vqtest::DbWorkspace ws(0);
    const CString none = ws.WriteFile("in/none.script", "");
    // The workspace has no demo rows, the arguments "a b 0" are dummies and the script is empty,
    // yet each of the four entries must still print result 1.
    for (const char* entry : {"ShowProjectTaskAuditFlow", "ShowProjectTaskAuditResult",
                              "ShowTeamTaskAuditHistory", "ShowProjectTaskAuditHistory"}) {
        const vqtest::HostRun run =
            vqtest::RunHost("--headless --script " + none.str() + " " + entry + " a b 0");
        EXPECT_NE(run.out.find("result: 1"), std::string::npos) << entry << run.out;
    }
}

TEST(ReviewHost, SendDesignFileToAuditOpensTheFirstLevelOfADemoDocument) {
    vqtest::DbWorkspace ws(0);
    LoadDemo(ws);
    const CString none = ws.WriteFile("in/send.script", "");
    const vqtest::HostRun run =
        vqtest::RunHost("--headless --script " + none.str() + " SendDesignFileToAudit F-0005 zhangsan admin");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("result: 1"), std::string::npos) << run.out;
    // The demo template is mixed: its first level is the one step "校对", reviewed by zhaoliu.
    EXPECT_EQ(ws.QueryText("SELECT count(*) FROM TeamWorkAudit WHERE FileID='F-0005'"), "1");
    // The '/' concatenation lets one QueryText check the task, the auditor and the state of that
    // one row together.
    EXPECT_EQ(ws.QueryText("SELECT AuditTask || '/' || Auditor || '/' || State FROM TeamWorkAudit WHERE "
                           "FileID='F-0005'"),
              "校对/zhaoliu/未完成");
    // Submitting also moves the document's own result row into the review state.
    EXPECT_EQ(ws.QueryText("SELECT State FROM TeamWorkResult WHERE FileID='F-0005'"), "评审");
    EXPECT_EQ(ws.QueryText("SELECT Content FROM MessageManage WHERE Reseiver='zhaoliu' AND Topic='系统工作消息'"),
              "辛苦了，张三[admin]给您分配了工作组评审任务：校对任务箱体部件设计[XM-01-01#001], 任务负责人: zhangsan...");
    // An unknown document cannot be submitted: no rows, no notices.
    const CString refuse = ws.WriteFile("in/refuse.script", "message \"设计文档 F-9999 不存在，不能提交设计评审...\" IDOK\n");
    const vqtest::HostRun missing =
        vqtest::RunHost("--headless --script " + refuse.str() + " SendDesignFileToAudit F-9999 zhangsan admin");
    EXPECT_NE(missing.out.find("result: 0"), std::string::npos) << missing.out;
}

} // namespace review_host_test
} // namespace

// The host runs the drawing-number revision browser headless with a script.
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {
namespace revision_tree_host_test {

namespace {

// RunHost starts vqhost from the build tree through popen, with stderr merged into stdout so out
// holds both. If popen fails, status keeps the caller's value (-1 here). It is also -1 when the
// host did not exit normally, for example when a signal ended it.
std::string RunHost(const std::string& args, int* status) {
    const std::string cmd = std::string(VQ_BINARY_DIR) + "/host/vqhost " + args + " 2>&1";
    std::string out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf{};
    // fgets reads at most 4095 characters per call, so a longer line arrives in pieces, which are
    // appended in order.
    while (fgets(buf.data(), buf.size(), pipe))
        out += buf.data();
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

} // namespace

TEST(RevisionTreeHost, ScriptBrowsesTheRevisionsOfAPart) {
    vqtest::DbWorkspace ws(0);
    // The title row has CurrentRev and LateRev both 'A' and one document of revision A, and
    // PartRevManage has no row for P-1 yet.
    ws.Execute(
        "INSERT INTO VqkorvelAll_title (TCode, TName, ProductDwgCode, CurrentRev, LateRev) VALUES "
        "('P-1', '箱座', 'P', 'A', 'A');"
        "INSERT INTO Documents VALUES ('P-1', '零件图', 'p1.dwg', 'DWG', '10KB', '2026-11-02', '', 'A')");
    const CString script = ws.WriteFile("in/browse.script", "dialog \"浏览图号版本信息\"\n"
                                                            "tree 1009 \"图号 P-1 的版本信息.../A\"\n"
                                                            "click 1\n");
    int status = -1;
    const std::string out =
        RunHost("--headless --script " + script.str() + " BrowsePartReversionTree P-1 lisi", &status);
    // Status 0 means the host ran the whole script; the title and "result: 1" in the output show
    // the dialog was met and closed with control 1.
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("浏览图号版本信息"), std::string::npos) << out;
    EXPECT_NE(out.find("result: 1"), std::string::npos) << out;
    // The part had no revision yet: its first one has been recorded.
    EXPECT_EQ(ws.QueryText("SELECT RevNumber FROM PartRevManage WHERE PartCode='P-1'"), "A");
}

} // namespace revision_tree_host_test
} // namespace

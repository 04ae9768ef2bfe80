// The drawing download request query in both dialects: each filter alone and together, a user's
// "*" and literal "%"/"_" in the drawing number, equal and reversed time ranges, sorting with
// renumbering, the comma-separated export compared byte for byte, and the entry function.
#include "teamwork/TeamWorkPrintSearchDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/base/TextCodec.h"
#include "platform/base/Time.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"
#include "tests/support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
namespace team_work_print_search_dlg_test {

// Drives the drawing download request query dialog through a scripted user against two seeded
// request tables, once for each database dialect, and calls the C entry point declared here. SetUp
// stores four requests, three in November 2026 and one in December, with their drawing files. Each
// test sets the dates, applicant and drawing number in the dialog, presses the query button and
// reads chosen columns back through ListRows. November fixes the apply-time range used by most
// tests, so the December request stays out of their results. Export output is read back whole with
// ReadBytes and compared with the expected GBK bytes.
extern "C" int TeamWorkPrintSearchMain(CString drawingNo, CString login);

namespace {

using D = CTeamWorkPrintSearchDlg;
using Rows = std::vector<std::vector<std::string>>;

std::string ReadBytes(const CString& path) {
    // Binary mode keeps the CR LF line ends and the GBK bytes unchanged for the comparison; a file
    // that cannot be opened yields an empty string.
    std::ifstream in(path.str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows of the list, each with the given columns.
Rows ListRows(CDialog& d, std::initializer_list<int> columns) {
    // As the expectations below show, column 0 is the serial the dialog writes, 2 the drawing
    // number, 3 the name and 7 the applicant.
    auto* list = dynamic_cast<CListCtrl*>(d.GetDlgItem(D::kListId));
    Rows rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        std::vector<std::string> cells;
        for (int c : columns)
            cells.push_back(list->GetItemText(row, c).str());
        rows.push_back(cells);
    }
    return rows;
}

// Parameterised by the dialect. ws takes the same parameter, so the connection and theApp's
// dialect flag agree.
class PrintSearchTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        theApp.m_strLoginUser = "zhangsan";
        // AP1 and AP3 belong to the login user, AP2 to another applicant, and AP4 falls in
        // December. AP2's reason holds a comma, and its printer and print date are empty.
        ws.Execute("INSERT INTO TeamWorkPrintMain (ApplyNo, Applicator, ApplyDate, Checker, CheckDate, CheckReason, "
                   "Printer, PrintDate, Other1) VALUES "
                   "('AP1', 'zhangsan', '2026-11-10 09:00:00', 'lisi', '2026-11-10 10:00:00', '同意', 'wangwu', "
                   "'2026-11-11 08:00:00', '已下载'),"
                   "('AP2', 'lisi', '2026-11-12 14:30:00', 'admin', '2026-11-12 15:00:00', '同意, 按期归还', '', "
                   "'', '已批准'),"
                   "('AP3', 'zhangsan', '2026-11-20 16:00:00', '', '', '', '', '', '申请'),"
                   "('AP4', 'zhangsan', '2026-12-20 16:00:00', '', '', '', '', '', '申请')");
        // AP1 and AP2 share drawing P-1000-01. AP3's A_1 and AB1 differ only where an underscore
        // could act as a wildcard, and a quote and a "?" sit inside names.
        ws.Execute("INSERT INTO TeamWorkPrintFile (ApplyNo, FileID, Other1, Other2, Other3, Other4) VALUES "
                   "('AP1', 'P-1000', 'P-1000-01', '箱座', 'A', 'p1.dwg'),"
                   "('AP1', 'P-1000', 'P-1000-02', '箱盖 \"大\"', 'B', 'p2.dwg'),"
                   "('AP2', 'P-1000', 'P-1000-01', '箱座', 'A', 'p1.dwg'),"
                   "('AP3', 'P-2000', 'A_1', '特殊', 'A', 'x.dwg'),"
                   "('AP3', 'P-2000', 'AB1', '普通?', 'A', 'y.dwg'),"
                   "('AP4', 'P-2000', 'P-1000-03', '下月', 'A', 'z.dwg')");
    }
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
    }
    // November 2026 as the apply-time range.
    static void November(vq::ScriptedUser& user) {
        user.Set(D::kFromDateId, "2026-11-01").Set(D::kToDateId, "2026-11-30");
    }

    vqtest::DbWorkspace ws{GetParam()};
};

TEST_P(PrintSearchTest, OpensWithLastThirtyDaysAndWholeDaysAndRunsNoQuery) {
    CTeamWorkPrintSearchDlg dlg;
    dlg.Applicant = "zhangsan";
    CString from, to, fromTime, toTime;
    int rows = -1;
    vq::ScriptedUser user;
    user.Dialog("图纸申请下载情况查询")
        .Do([&](CDialog& d) {
            from = d.GetDlgItem(D::kFromDateId)->GetWindowTextValue();
            to = d.GetDlgItem(D::kToDateId)->GetWindowTextValue();
            fromTime = d.GetDlgItem(D::kFromTimeId)->GetWindowTextValue();
            toTime = d.GetDlgItem(D::kToTimeId)->GetWindowTextValue();
            rows = dynamic_cast<CListCtrl*>(d.GetDlgItem(D::kListId))->GetItemCount();
            CString applicant;
            d.GetDlgItemText(D::kApplicantId, applicant);
            EXPECT_EQ(applicant, "zhangsan");
        })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(to, now.Format("%Y-%m-%d"));
    // The default range ends today and starts 30 days earlier, and the time controls span the
    // whole day. Opening runs no query, so the list is still empty.
    EXPECT_EQ(from, (now - CTimeSpan(30, 0, 0, 0)).Format("%Y-%m-%d"));
    EXPECT_EQ(fromTime, "00:00:00");
    EXPECT_EQ(toTime, "23:59:59");
    EXPECT_EQ(rows, 0);
}

TEST_P(PrintSearchTest, EachFilterAloneAndTogether) {
    CTeamWorkPrintSearchDlg dlg;
    dlg.Applicant = "zhangsan";
    Rows mine, all, byNumber, both;
    vq::ScriptedUser user;
    user.Dialog("图纸申请下载情况查询");
    November(user);
    // With the applicant preset, the November query returns the login user's four files from AP1
    // and AP3. They are sorted on the drawing number column and renumbered 1 to 4, with A_1 placed
    // before AB1 in this order. Clearing the applicant then returns all five November rows.
    user.Click("查询")
        .Column(D::kListId, 2)
        .Do([&](CDialog& d) { mine = ListRows(d, {0, 2, 7}); })
        .Set(D::kApplicantId, "")
        .Click("查询")
        .Column(D::kListId, 2)
        .Do([&](CDialog& d) { all = ListRows(d, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}); })
        .Set(D::kDrawingNoId, "1000-01")
        .Click("查询")
        .Column(D::kListId, 7)
        .Do([&](CDialog& d) { byNumber = ListRows(d, {2, 7}); })
        .Set(D::kApplicantId, "LISI")
        .Click("查询")
        .Do([&](CDialog& d) { both = ListRows(d, {0, 2, 7}); })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(mine, (Rows{{"1", "A_1", "zhangsan"},
                          {"2", "AB1", "zhangsan"},
                          {"3", "P-1000-01", "zhangsan"},
                          {"4", "P-1000-02", "zhangsan"}}));
    // Row 3 is AP2's file: the empty printer and print date come out as empty cells, and the
    // reason keeps its comma.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3], (std::vector<std::string>{"P-1000", "P-1000-01", "箱座", "A", "p1.dwg", "已批准", "lisi",
                                                "2026-11-12 14:30:00", "admin", "2026-11-12 15:00:00",
                                                "同意, 按期归还", "", ""}));
    // "1000-01" matches inside P-1000-01, so both requests for that drawing appear, ordered by the
    // applicant column.
    EXPECT_EQ(byNumber, (Rows{{"P-1000-01", "lisi"}, {"P-1000-01", "zhangsan"}}));
    // The applicant typed as "LISI" still matches the lower-case stored applicant, and the single
    // remaining row is renumbered 1.
    EXPECT_EQ(both, (Rows{{"1", "P-1000-01", "lisi"}}));
}

TEST_P(PrintSearchTest, AsteriskMatchesAnyTextButPercentAndUnderscoreAreLiteral) {
    CTeamWorkPrintSearchDlg dlg;
    Rows star, underscore, quote;
    vq::ScriptedUser user;
    user.Dialog("图纸申请下载情况查询");
    November(user);
    // "P*02" matches through the asterisk and finds only P-1000-02. "A_" finds A_1 but not AB1, so
    // the underscore is matched as itself. A text with quotes and OR is taken as plain drawing
    // number text and matches nothing.
    user.Set(D::kApplicantId, "")
        .Set(D::kDrawingNoId, "P*02")
        .Click("查询")
        .Do([&](CDialog& d) { star = ListRows(d, {2}); })
        .Set(D::kDrawingNoId, "A_")
        .Click("查询")
        .Do([&](CDialog& d) { underscore = ListRows(d, {2}); })
        .Set(D::kDrawingNoId, "x' OR 'a'='a")
        .Click("查询")
        .Do([&](CDialog& d) { quote = ListRows(d, {2}); })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(star, (Rows{{"P-1000-02"}}));
    EXPECT_EQ(underscore, (Rows{{"A_1"}}));
    EXPECT_TRUE(quote.empty());
}

TEST_P(PrintSearchTest, EqualTimesMatchThePrefixAndAReversedRangeStopsTheQuery) {
    CTeamWorkPrintSearchDlg dlg;
    // The preset drawing number "P" matches every seeded file, so only the time bounds decide
    // which rows appear.
    dlg.DrawingNo = "P";
    Rows equal, reversed;
    vq::ScriptedUser user;
    // The time controls receive full date-time text whose date differs from the query dates. With
    // both bounds at 14:30:00 on 2026-11-12, only AP2, applied at exactly that second, is found.
    // Swapping the dates afterwards shows a message, and the list is left empty.
    user.Dialog("图纸申请下载情况查询")
        .Set(D::kFromDateId, "2026-11-12")
        .Set(D::kToDateId, "2026-11-12")
        .Set(D::kFromTimeId, "2000-02-01 14:30:00")
        .Set(D::kToTimeId, "2000-02-01 14:30:00")
        .Click("查询")
        .Do([&](CDialog& d) { equal = ListRows(d, {2, 7}); })
        .Set(D::kFromDateId, "2026-11-30")
        .Set(D::kToDateId, "2026-11-01")
        .Click("查询")
        .Message("开始时间与结束时间不匹配...", IDOK)
        .Do([&](CDialog& d) { reversed = ListRows(d, {2}); })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(equal, (Rows{{"P-1000-01", "lisi"}}));
    EXPECT_TRUE(reversed.empty()); // the former rows are gone and no unbounded query ran
}

TEST_P(PrintSearchTest, ColumnClicksSortAscendingThenDescendingAndRenumber) {
    CTeamWorkPrintSearchDlg dlg;
    Rows ascending, descending, byName;
    vq::ScriptedUser user;
    user.Dialog("图纸申请下载情况查询");
    November(user);
    // Clicking column 2 once sorts ascending and clicking it again sorts descending; the serial
    // column 0 is rewritten 1 to 5 after each sort, not carried along with its row.
    user.Click("查询")
        .Column(D::kListId, 2)
        .Do([&](CDialog& d) { ascending = ListRows(d, {0, 2}); })
        .Column(D::kListId, 2)
        .Do([&](CDialog& d) { descending = ListRows(d, {0, 2}); })
        .Column(D::kListId, 3)
        .Do([&](CDialog& d) { byName = ListRows(d, {3, 2}); })
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(ascending, (Rows{{"1", "A_1"}, {"2", "AB1"}, {"3", "P-1000-01"}, {"4", "P-1000-01"}, {"5", "P-1000-02"}}));
    EXPECT_EQ(descending, (Rows{{"1", "P-1000-02"}, {"2", "P-1000-01"}, {"3", "P-1000-01"}, {"4", "AB1"}, {"5", "A_1"}}));
    // A "?" inside a name keeps the fields after it in place.
    ASSERT_EQ(byName.size(), 5u);
    EXPECT_EQ(byName[0], (std::vector<std::string>{"普通?", "AB1"}));
}

TEST_P(PrintSearchTest, ExportQuotesSpecialCellsAndEndsLinesWithCrLf) {
    // Both request tables are emptied and refilled with two requests built to need CSV quoting: a
    // name with quotes, a reason with a comma and a reason with an embedded CR LF.
    ws.Execute("DELETE FROM TeamWorkPrintFile; DELETE FROM TeamWorkPrintMain");
    ws.Execute("INSERT INTO TeamWorkPrintMain (ApplyNo, Applicator, ApplyDate, Checker, CheckDate, CheckReason, "
               "Printer, PrintDate, Other1) VALUES "
               "('E1', 'zhangsan', '2026-11-10 09:00:00', 'lisi', '2026-11-10 10:00:00', '同意, 按期归还', '', '', "
               "'已批准'),"
               "('E2', 'lisi', '2026-11-12 14:30:00', '', '', '第一行\r\n第二行', '', '', "
               "'申请')");
    ws.Execute("INSERT INTO TeamWorkPrintFile (ApplyNo, FileID, Other1, Other2, Other3, Other4) VALUES "
               "('E1', 'P-1000', 'P-1', '箱盖 \"大\"', 'A', 'p1.dwg'),"
               "('E2', 'P-1000', 'P-2', '箱座', 'B', 'p2.dwg')");
    CTeamWorkPrintSearchDlg dlg;
    const CString path = ws.TempDir() + "/requests.csv";
    const CString unwritable = ws.TempDir() + "/no/such/folder/requests.csv";
    vq::ScriptedUser user;
    // An export before any query finds the list empty and only reports that there are no results.
    user.Dialog("图纸申请下载情况查询").Click("导出...").Message("无图纸下载申请查询结果...", IDOK);
    November(user);
    // After the query come three exports. A writable path writes the file and reports success. A
    // path in a missing folder reports that the file cannot be opened, naming the path. An empty
    // file name is followed by no message in the script.
    user.Click("查询")
        .Column(D::kListId, 2)
        .Click("导出...")
        .File(path, 1)
        .Message("图纸下载申请查询结果导出完毕...", IDOK)
        .Click("导出...")
        .File(unwritable, 1)
        .Message("不能打开文件 " + unwritable, IDOK)
        .Click("导出...")
        .File("", 1)
        .Click("退出");
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    // Serial first. A cell holding quotes is wrapped and its quotes are doubled, and cells holding
    // a comma or a CR LF are wrapped. The empty printer and print date leave two trailing commas,
    // and each line ends with CR LF; the whole text is compared after GBK encoding.
    const std::string expected =
        vq::Utf8ToGbk("1,P-1000,P-1,\"箱盖 \"\"大\"\"\",A,p1.dwg,已批准,zhangsan,2026-11-10 09:00:00,lisi,"
                      "2026-11-10 10:00:00,\"同意, 按期归还\",,\r\n"
                      "2,P-1000,P-2,箱座,B,p2.dwg,申请,lisi,2026-11-12 14:30:00,,,\"第一行\r\n第二行\",,\r\n");
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_P(PrintSearchTest, EntryFunctionPresetsTheDrawingNumberAndTheLoginAsApplicant) {
    // With no connection in theApp, the entry function connects through the workspace
    // configuration. It shows the dialog with the drawing number and the login preset as
    // applicant, and returns 1.
    theApp.m_pConnPDM = nullptr;
    CString number, applicant;
    vq::ScriptedUser user;
    user.Dialog("图纸申请下载情况查询")
        .Do([&](CDialog& d) {
            d.GetDlgItemText(D::kDrawingNoId, number);
            d.GetDlgItemText(D::kApplicantId, applicant);
        })
        .Click("退出");
    EXPECT_EQ(TeamWorkPrintSearchMain("P-1000", "lisi"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
    EXPECT_EQ(number, "P-1000");
    EXPECT_EQ(applicant, "lisi");
    // Once the configuration is cleared, it returns 0; the recorder is set to expect the message
    // box shown on that path.
    ws.ClearConfig();
    vqtest::MessageBoxRecorder rec;
    rec.Expect("");
    EXPECT_EQ(TeamWorkPrintSearchMain("P-1000", "lisi"), 0);
}

// Each TEST_P runs once for every dialect from DbWorkspace::Types() and is named by TypeName.
INSTANTIATE_TEST_SUITE_P(Dialects, PrintSearchTest, vqtest::DbWorkspace::Types(), vqtest::DbWorkspace::TypeName);

} // namespace

} // namespace team_work_print_search_dlg_test
} // namespace

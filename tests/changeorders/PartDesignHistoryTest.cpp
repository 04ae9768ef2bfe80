// The part design history in both dialects: the documents of a part in the work tasks that began
// within the date range (compared as text), a range of one day, the day after as start, a reversed
// range, picking a part, the row commands and the entry function.
#include "changeorders/PartDesignHistoryDlg.h"
#include "core/VqDesignTaskApp.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ScriptedUser.h"
#include "tests/support/DbWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
namespace part_design_history_test {

extern "C" int ShowPartECODesignHistory(CString partCode, CString login);

namespace {

using Dlg = CPartDesignHistoryDlg;

// Formats today shifted by the given number of days as year-month-day with no time, the same text
// the date fields show and the bound the default range uses; Day(-60) is the default start and
// Day(0) the default end.
CString Day(int daysFromToday) {
    return (COleDateTime::GetCurrentTime() + COleDateTimeSpan(daysFromToday, 0, 0, 0)).Format("%Y-%m-%d");
}

// The parameter is a database type from DbWorkspace::Types(), so every test runs once for each
// dialect.
class PartDesignHistoryTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The dialog reads its connection and dialect from the global app, so both must be set
        // before any dialog opens.
        theApp.m_pConnPDM = ws.Connect();
        theApp.m_nDatabaseType = GetParam();
        theApp.m_nAdoCloseMode = 1;
        ws.Execute("INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('P-1', '箱座');"
                   "INSERT INTO VqkorvelAll_title (TCode, TName) VALUES ('P-2', '箱盖');");
        // The query compares BeginTime as text with > start, and this value equals the start text
        // exactly, so it is not greater and is left out.
        AddTask("W-OLD", Day(-60));                   // exactly the start day, no time: not listed
        // The same day with a time appended sorts after the bare start text, so this task is
        // listed.
        AddTask("W-START", Day(-60) + " 08:00:00");   // on the start day with a time
        AddTask("W-TODAY", Day(0) + " 09:30:00");
        // The end bound is the day after the end, compared with <, and this value begins with that
        // bound, so it sorts after it and is left out.
        AddTask("W-NEXT", Day(1) + " 00:00:00");      // after the end day
        // These fixed days are the targets for the one-day and reversed ranges in the date test.
        AddTask("W-MID", "2026-03-05 10:00:00");
        AddTask("W-MID2", "2026-03-06 10:00:00");
        AddDocument("W-START", "F-START", "P-1");
        AddDocument("W-TODAY", "F-TODAY", "P-1");
        // Same task as F-TODAY but part P-2, so it only appears when P-2 is picked.
        AddDocument("W-TODAY", "F-OTHER", "P-2");
        AddDocument("W-OLD", "F-OLD", "P-1");
        AddDocument("W-NEXT", "F-NEXT", "P-1");
        AddDocument("W-MID", "F-MID", "P-1");
        AddDocument("W-MID2", "F-MID2", "P-1");
    }
    // Clears the globals so a later test cannot reuse a connection that belongs to this fixture's
    // workspace.
    void TearDown() override {
        theApp.m_pConnPDM = nullptr;
        theApp.m_nDatabaseType = 0;
        theApp.m_nAdoCloseMode = 0;
    }
    // Values are joined into the SQL text unescaped, so ids and times passed here must contain no
    // quote.
    void AddTask(const CString& id, const CString& begin) {
        ws.Execute("INSERT INTO TeamWorkManage (WorkID, WorkName, BeginTime, Manager) VALUES ('" + id + "', '任务" +
                   id + "', '" + begin + "', 'zhangsan')");
    }
    void AddDocument(const CString& work, const CString& file, const CString& part) {
        ws.Execute("INSERT INTO TeamWorkResult (WorkID, FileID, FilePrompt, FileName, PartCode, State, "
                   "AuditingModel, AuditorName, AuditingType) VALUES ('" +
                   work + "', '" + file + "', '零件图', 'a.dwg', '" + part + "', '评审', '三级评审', 'a|*|b', '按组')");
    }
    static CListCtrl& List(CDialog& d) { return *dynamic_cast<CListCtrl*>(d.GetDlgItem(Dlg::kListId)); }
    // Column 2 holds FileID, following the column order of the load query, and the texts are
    // sorted so the tests do not depend on the order rows come back in.
    static std::vector<CString> Files(CDialog& d) {
        std::vector<CString> texts;
        for (int row = 0; row < List(d).GetItemCount(); ++row)
            texts.push_back(List(d).GetItemText(row, 2));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // Reloads the list the way a person does: picks the part again through the part search.
    static void PickAgain(vq::ScriptedUser& user, const CString& code) {
        // Changed dates alone do not reload the list; the dialog queries again only when a part is
        // picked through this search.
        user.Click(Dlg::kPartButtonId)
            .Dialog("选择零部件")
            .Set(1038, code)
            .Click(1244)
            .Do([](CDialog& d) { dynamic_cast<CListCtrl*>(d.GetDlgItem(1051))->UserSelect(0); })
            .Click(IDOK)
            .Dialog("零部件设计历史");
    }

    // Built in the fixture's constructor with the same dialect as the parameter, before SetUp
    // runs.
    vqtest::DbWorkspace ws{GetParam()};
};

} // namespace

TEST_P(PartDesignHistoryTest, DefaultRangeListsTheLastSixtyDays) {
    vq::ScriptedUser user;
    user.Dialog("零部件设计历史")
        .Do([](CDialog& d) {
            CString name;
            d.GetDlgItem(Dlg::kPartNameId)->GetWindowText(name);
            EXPECT_EQ(name, "箱座");
            EXPECT_EQ(Files(d), (std::vector<CString>{"F-START", "F-TODAY"}));
            // The list has exactly two rows here, so if row 0 is not F-TODAY then row 1 is.
            const int row = List(d).GetItemText(0, 2) == "F-TODAY" ? 0 : 1;
            // Seven columns in query order: work id, work name, file id, prompt, begin time,
            // manager, state.
            for (int c = 0; c < 7; ++c)
                EXPECT_EQ(List(d).GetItemText(row, c),
                          (std::vector<CString>{"W-TODAY", "任务W-TODAY", "F-TODAY", "零件图", Day(0) + " 09:30:00",
                                                "zhangsan", "评审"})[c]);
            CString from, to;
            d.GetDlgItem(Dlg::kDateFromId)->GetWindowText(from);
            d.GetDlgItem(Dlg::kDateToId)->GetWindowText(to);
            EXPECT_EQ(from, Day(-60));
            EXPECT_EQ(to, Day(0));
        })
        .Click("退出");
    Dlg dlg;
    dlg.m_strPartCode = "P-1";
    // The script is set up before DoModal and acts on each dialog as it opens, so Succeeded can
    // only be checked after DoModal returns.
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartDesignHistoryTest, DateChangesTakeEffectWhenThePartIsPickedAgain) {
    vq::ScriptedUser user;
    user.Dialog("零部件设计历史").Set(Dlg::kDateFromId, "2026-03-05").Set(Dlg::kDateToId, "2026-03-05");
    // The new dates are in the fields but the list still shows the default range until the part is
    // picked again.
    user.Do([](CDialog& d) { EXPECT_EQ(Files(d), (std::vector<CString>{"F-START", "F-TODAY"})); });
    PickAgain(user, "P-1");
    // One day: the tasks that began on it.
    user.Do([](CDialog& d) { EXPECT_EQ(Files(d), (std::vector<CString>{"F-MID"})); });
    // The start one day after the end: the tasks that began on the start day.
    user.Set(Dlg::kDateFromId, "2026-03-06");
    // From 03-06 to 03-05 is reversed by one day, which gives a LIKE match on the start day, so
    // only F-MID2 remains.
    PickAgain(user, "P-1");
    user.Do([](CDialog& d) { EXPECT_EQ(Files(d), (std::vector<CString>{"F-MID2"})); });
    // Two days later still: no date limit, after saying so.
    user.Set(Dlg::kDateFromId, "2026-03-07");
    // Three days reversed: the dialog warns, then loads with no date condition, so all six P-1
    // documents appear, including F-OLD and F-NEXT.
    user.Click(Dlg::kPartButtonId)
        .Dialog("选择零部件")
        .Set(1038, "P-1")
        .Click(1244)
        .Do([](CDialog& d) { dynamic_cast<CListCtrl*>(d.GetDlgItem(1051))->UserSelect(0); })
        .Click(IDOK)
        .Message("开始日期与结束日期不匹配...", IDOK)
        .Dialog("零部件设计历史")
        .Do([](CDialog& d) {
            EXPECT_EQ(Files(d),
                      (std::vector<CString>{"F-MID", "F-MID2", "F-NEXT", "F-OLD", "F-START", "F-TODAY"}));
        })
        .Click("退出");
    Dlg dlg;
    dlg.m_strPartCode = "P-1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartDesignHistoryTest, EmptyPartOpensEmptyAndPickingFillsIt) {
    vq::ScriptedUser user;
    // No part code is set, so the dialog opens with an empty list.
    user.Dialog("零部件设计历史").Do([](CDialog& d) { EXPECT_EQ(List(d).GetItemCount(), 0); });
    // Without a row the row commands do nothing.
    user.Click("文档属性...").Click("评审流程...").Click("评审结果...");
    // Picking P-2 also fills in the part name, not only the list.
    PickAgain(user, "P-2");
    user.Do([](CDialog& d) {
            EXPECT_EQ(Files(d), (std::vector<CString>{"F-OTHER"}));
            CString name;
            d.GetDlgItem(Dlg::kPartNameId)->GetWindowText(name);
            EXPECT_EQ(name, "箱盖");
        })
        .Click("退出");
    Dlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartDesignHistoryTest, RowCommandsOpenTheirDialogs) {
    vq::ScriptedUser user;
    user.Dialog("零部件设计历史")
        .Select(Dlg::kListId, "W-TODAY")
        .Click("文档属性...")
        .Dialog("工作文档属性")
        .Click(IDCANCEL)
        .Dialog("零部件设计历史")
        .DoubleClick(Dlg::kListId, "W-TODAY")
        .Dialog("工作文档属性")
        .Click(IDCANCEL)
        .Dialog("零部件设计历史")
        .Click("评审流程...")
        .Dialog("任务评审流程图")
        .Click(IDCANCEL)
        .Dialog("零部件设计历史")
        // Without "红线批注工具" in the settings: the results with viewer and markup.
        .Click("评审结果...")
        .Dialog("设计文档评审结果")
        .Click(IDCANCEL)
        .Dialog("零部件设计历史")
        .Do([this](CDialog&) { ws.WriteSetting("设计过程管理", "红线批注工具", "2"); })
        .Click("评审结果...")
        .Dialog("工作文档评审结果")
        .Click(IDCANCEL)
        .Dialog("零部件设计历史")
        .Click("退出");
    Dlg dlg;
    dlg.m_strPartCode = "P-1";
    dlg.DoModal();
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

TEST_P(PartDesignHistoryTest, DateConditionAndStatement) {
    // Starts as true so the check below proves the call sets it to false.
    bool reversed = true;
    // The time of the end date is dropped: 03-31 23:00 becomes an upper bound of the next day,
    // 04-01.
    EXPECT_EQ(Dlg::DateCondition(COleDateTime(2026, 3, 5, 0, 0, 0), COleDateTime(2026, 3, 31, 23, 0, 0), &reversed),
              "A.BeginTime>'2026-03-05' AND A.BeginTime<'2026-04-01'");
    EXPECT_FALSE(reversed);
    // A start one day after the end gives a LIKE on the start day.
    EXPECT_EQ(Dlg::DateCondition(COleDateTime(2027, 1, 1, 0, 0, 0), COleDateTime(2026, 12, 31, 0, 0, 0), &reversed),
              "A.BeginTime LIKE '2027-01-01%' ESCAPE '\\'");
    // Two days reversed gives an empty condition and sets the flag, which the dialog uses to warn
    // before loading everything.
    EXPECT_EQ(Dlg::DateCondition(COleDateTime(2027, 1, 2, 0, 0, 0), COleDateTime(2026, 12, 31, 0, 0, 0), &reversed),
              "");
    EXPECT_TRUE(reversed);
    Dlg dlg;
    dlg.m_strPartCode = "P'1";
    // With an empty condition no date clause is appended, and the quote in the part code is
    // doubled.
    EXPECT_EQ(dlg.BuildLoadSql(""), "SELECT A.WorkID, A.WorkName, B.FileID, B.FilePrompt, A.BeginTime, A.Manager, "
                                    "B.State FROM TeamWorkManage A, TeamWorkResult B WHERE A.WorkID=B.WorkID AND "
                                    "B.PartCode='P''1'");
}

TEST_P(PartDesignHistoryTest, EntryReturnsOneWhateverTheUserDoes) {
    // The entry opens its own connection, so the fixture's connection is cleared first.
    theApp.m_pConnPDM = nullptr; // the entry opens its own connection
    vq::ScriptedUser user;
    user.Dialog("零部件设计历史")
        .Do([](CDialog& d) { EXPECT_EQ(Files(d), (std::vector<CString>{"F-START", "F-TODAY"})); })
        .Click("退出");
    // Returns 1 even though the user only exits.
    EXPECT_EQ(ShowPartECODesignHistory("P-1", "zhangsan"), 1);
    EXPECT_TRUE(user.Succeeded()) << user.Error().c_str();
}

// Test names get their suffix from TypeName, one for each dialect.
INSTANTIATE_TEST_SUITE_P(Dialects, PartDesignHistoryTest, vqtest::DbWorkspace::Types(),
                         vqtest::DbWorkspace::TypeName);

} // namespace part_design_history_test
} // namespace
